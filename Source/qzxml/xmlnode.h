#pragma once
// The XML document object: a node of the markup tree that reads XML through
// the item parser in XML mode, keeps the processing instructions that stand
// before its root element, writes itself back as XML text (UTF-16 or UTF-8,
// plain or indented) and reads and writes values by path. Tags and
// attribute names are case-sensitive.
//
// Node kinds:
//   element                   tag        htIdent (htUnknown when made by name)
//   text                      empty      htString / htUnknown, text in Content
//   comment                   empty      htComment, text in Content
//   processing instruction    empty      htDirective, text in Content
//   CDATA section             empty      htCData, text in Content
// The first text of an element (and any blank text between its children)
// is kept in the element's own Content; later text becomes text children.
//
// Reading, writing, copying and freeing never recurse over the tree, so they
// hold up on documents nested arbitrarily deep.

#include <cstdint>
#include <memory>
#include <string_view>

#include "htmlpars/parse/htmlencoding.h"
#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/tree/node.h"
#include "platform/core/exceptions.h"
#include "platform/core/lists.h"
#include "platform/core/object.h"
#include "platform/typeinfo/typeinfo.h"
#include "platform/text/ustring.h"

namespace qz {

// Errors of XML reading and of the XML node's operations.
class EQzXML : public plat::Exception {
public:
    using Exception::Exception;
};

class TQzXMLNode : public TQzNode {
public:
    TQzXMLNode() = default;
    // Reads XML text into the node (LoadXML).
    explicit TQzXMLNode(const plat::String& XML);
    // TagObject set, then the text read.
    static std::unique_ptr<TQzXMLNode> CreateWithTag(const plat::String& XML, plat::TObject* ATagObject);
    // Tag AName and content AValue, with the parent link AParent; the node
    // does not join AParent's children and its kind stays htUnknown.
    static std::unique_ptr<TQzXMLNode> CreateFromName(plat::String AName, plat::String AValue, TQzXMLNode* AParent);
    // Reads a file: the text is decoded by its first bytes and Encoding
    // (EF BB BF: the rest as UTF-8; heUTF8: all as UTF-8; FF FE / FE FF: the
    // rest as UTF-16 LE / BE; heUTF16: all as UTF-16 LE; a first byte that
    // is not 0: the system code page; else UTF-16 LE). EQzXML "Incorrect XML
    // file %s" below three bytes; file errors pass on.
    static std::unique_ptr<TQzXMLNode> CreateFromFile(const plat::String& FileName, THtmlEncoding Encoding);
    // Builds the tree from JSON text (qzxml/xmljson.cpp); raises
    // EQzJSONParserException.
    static std::unique_ptr<TQzXMLNode> CreatefromJSON(const plat::String& JSON);
    // The same for JSON as UTF-8 bytes (decoded as plat::UTF8ToString
    // decodes), read without decoding the whole text first: the same tree,
    // and the same errors at the same places.
    static std::unique_ptr<TQzXMLNode> CreatefromUTF8JSON(std::string_view JSON);
    ~TQzXMLNode() override;

    TQzNodeClass ClassType() const override;
    // TQzXMLNode for every tag.
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;
    // A case-sensitive list.
    void CreateAttributes() override;

    // Reads the element whose start tag is the parser's current item into
    // this node, up to its end tag. EQzXML "Tag order error: /%s expected,
    // /%s found at position %d" for an end tag of another element (the
    // 1-based position of its "<" in the text read); the text may end
    // before the end tags. Child elements are read in this loop, whatever
    // their class, unless they read their own content (ReadsOwnContent), so
    // that a tree of any depth is read without recursion.
    virtual void ParseElement(THtmlParser& HP);
    // A class that overrides ParseElement answers True, so that its nodes
    // are read by their own ParseElement rather than by their parent's loop.
    virtual bool ReadsOwnContent() const { return false; }
    // What the constructor from XML text does, for a node made through its
    // class: processing instructions before the root element are kept, any
    // other item there is dropped, and the first element is read into this
    // node; a text without elements leaves it empty. The text is read as
    // it stands: an xml declaration naming utf-8 re-reads nothing (that is
    // for text CreateFromFile decoded in the system code page). Parser
    // errors pass on.
    virtual void LoadXML(const plat::String& XML);

    // --- properties
    // XPathValue of the path from this node, and XPathSet.
    plat::String Node(plat::StringView Name) { return XPathValue(Name); }
    void SetNode(plat::StringView Name, const plat::String& Value) { XPathSet(Name, Value); }
    // The same read under the name the charts and reports use
    // ("legend/@x-color" gives that attribute's text).
    plat::String GetNode1(plat::StringView Path) { return XPathValue(Path); }
    using TQzNode::Nodes;
    TQzXMLNode* Nodes(int Index) const { return GetNode(Index); }
    bool HasChildNodes() const { return Count() > 0; }
    bool IsTextElement() const { return TagType != THTMLTokenType::htComment && !FContent.empty(); }
    // Read: Content, and for an element with children the Content of each
    // untagged child after it. Write: an untagged node sets its Content;
    // an element with empty Content and children the Content of its first
    // untagged child (its own when there is none); else its own Content.
    plat::String Value() const;
    void SetValue(const plat::String& AValue);
    // The parent as an XML node (nil when it is none). Writing the parent
    // link changes no child list.
    TQzXMLNode* Parent() const { return dynamic_cast<TQzXMLNode*>(FParent); }
    // The tag after its first ":", or the tag; the tag before it, or empty.
    plat::String LocalName() const;
    plat::String Prefix() const;
    plat::String XML() const { return Code(); }
    plat::TObject* TagObject() const;
    void SetTagObject(plat::TObject* Value);
    // The processing instructions before the root element, without "<?"
    // and "?>"; nil until the first one.
    plat::TStringList* ProcessingInstructins() const;


    // --- structure
    // A new last child tagged AName (kind htIdent) of the class
    // GetElementClass answers; "a/b" appends a new a and a new b in it and
    // returns b (existing children are not reused).
    TQzXMLNode* Add(plat::StringView AName);
    // Appends / inserts a node that stands in no list and takes ownership
    // of it.
    TQzXMLNode* AddNode(TQzXMLNode* Node);
    TQzXMLNode* InsertNode(int Index, TQzXMLNode* Node);
    // Frees the child at index; EListError outside the children.
    void Delete(int index);
    // Takes a child out of the child list and hands it over; a node that is
    // not a child stays where it is, loses its parent link, and nil comes
    // back.
    std::unique_ptr<TQzXMLNode> Extract(TQzXMLNode* Node);
    // EQzXML "Node index %d out of range" without children or for an index
    // at or above their count; EListError for a negative one.
    TQzXMLNode* GetNode(int Index) const;
    // The first child with the tag ("a/b" follows a path), exactly.
    TQzXMLNode* NodebyName(plat::StringView NodeName) const;
    // The first child whose attribute AttrName exists with exactly AttrValue.
    TQzXMLNode* NodebyAttr(plat::StringView AttrName, plat::StringView AttrValue) const;
    // Value of NodebyName, empty when there is none.
    plat::String SafeNodeValue(plat::StringView NodeName) const;
    // NodebyName that creates each missing step as Add does.
    TQzXMLNode* GetCreateNode(plat::StringView NodeName);
    // Sets a value by path from this node (htmlpars/xpath/xpath.h): "@a" steps set
    // the attribute, ".." the parent, "current" does nothing; tag and "*"
    // steps follow every matching child, setting the first match of the
    // last step (every match of a "//" step). A plain tag step that matches
    // no child appends one, so missing elements of a path are created; a
    // "//" step creates it on its context node only when nothing below
    // matched; "*" and conditioned steps create nothing.
    void XPathSet(plat::StringView APath, const plat::String& AValue);
    // A deep copy made of TQzXMLNode nodes: tags, kinds, content and
    // attributes (case-sensitive, in order) of every node.
    std::unique_ptr<TQzXMLNode> Clone() const;
    // Replaces the attributes and children by copies of Source's (each
    // copied node of its own class, with its kind, content and attributes)
    // and takes Source's tag; Content and processing instructions stay.
    void Assign(const TQzXMLNode& Source);
    // When XN has attributes, this node's become a copy of them; otherwise
    // they stay.
    void CopyAttributesFrom(const TQzXMLNode* XN);
    // Attribute names lower-cased (Unicode rules); the list stays sorted,
    // and of names that become equal the first is kept.
    void LowerAttributes();
    // Every descendant's tag loses its namespace prefix (the text up to
    // the first ":"); this node and attribute names keep theirs.
    void RemoveNamespaces();
    // The children sorted by attribute values, case-sensitive (see
    // TQzNodeList::SortbyAttr).
    void SortbyAttr(plat::StringView AttrName, bool Asc);
    void AddProcessingInstruction(const plat::String& PI);
    // The attribute AttrName of the first instruction that starts with
    // PIName and a blank, read as an element's attributes; empty when there
    // is none or it cannot be read.
    plat::String GetPIAttribute(plat::StringView PIName, plat::StringView AttrName) const;

    // --- text output. The writers escape through qzxml/xmlescaping.h, so
    // the output is well-formed XML 1.0 whatever the nodes' text holds.
    // Each processing instruction as "<?" + text + "?>" and CR LF, then the
    // node.
    plat::String Code() const;
    // Empty for an untagged node; else Content (escaped as Code escapes
    // it, so that the result is markup), then the Code of each child.
    plat::String InnerCode() const;
    // Processing instructions as in Code, then the node indented (two
    // blanks per level, each element on a line of its own), as a root.
    plat::String FormattedCode() const;
    // The node in UTF-8; AddHeader puts the xml declaration (UTF-8,
    // standalone) and LF first. No processing instructions.
    std::string UTF8Code(bool AddHeader) const;
    // Indented in UTF-8: CR LF before every element, the root included,
    // after the declaration when AddHeader.
    std::string UTF8FormattedCode(bool AddHeader) const;
    // Code in the system code page, no byte-order mark.
    void SaveToFileANSI(const plat::String& FileName) const;
    // The UTF-8 byte-order mark, then UTF8Code(true) / UTF8FormattedCode(true).
    void SaveToFileUTF8(const plat::String& FileName) const;
    void SaveToFileUTF8Format(const plat::String& FileName) const;

    // --- objects and records (qzxml/xmlobjects.cpp), through the class
    // descriptions of platform/typeinfo/typeinfo.h. The members of O go into a new
    // child Add(TagName) (AsChild; "Object" for an empty name) or into this
    // node, whose tag becomes TagName (or "Object" when both are empty);
    // the receiving node comes back. Fields with a known type and then
    // properties, public or published, of O's class and then of each base
    // class: integers, enumerations, floats (dates and times in the fixed
    // attribute forms), strings and characters as attributes; arrays and
    // records as child elements; objects and interfaces (one level deep)
    // only with ClassProp. UpperCaseName upper-cases member names (A-Z).
    // EQzXML "Unknown array type" for an array whose element type is not
    // described.
    TQzXMLNode* AddObject(
        const plat::TObject& O, plat::StringView TagName, bool AsChild, bool ClassProp, bool UpperCaseName);
    // The same for the record R described by RecTypeInfo (a record of the
    // registry); names always upper-cased.
    TQzXMLNode* AddRecord(
        const void* R, const plat::TTypeInfo& RecTypeInfo, plat::StringView TagName, bool AsChild, bool ClassProp);

private:
    friend class TXMLWriter;
    // The JSON import's tree builder (qzxml/xmljson.cpp), which makes the
    // nodes' parts in place.
    class TJSONBuilder;
    // LoadXML of text decoded from bytes as `Encoding` says (heDefault: in
    // the system code page, the one reading an xml declaration that names
    // utf-8, before the root or inside it, re-reads the rest as UTF-8).
    void LoadDecodedXML(const plat::String& XML, THtmlEncoding Encoding);
    // Tag, kind and attributes of the parser's current start tag.
    void ReadStartTag(THtmlParser& HP);
    // Its kind and attributes, for a node that has its tag already.
    void ReadTagParts(THtmlParser& HP);
    void AddText(THtmlParser& HP);
    // S is this node's tag, content, or an attribute's name or value.
    bool IsOwnText(const plat::String& S) const;
    // A new last child of the class GetElementClass gives for Tag.
    TQzXMLNode* NewChild(plat::StringView Tag);
    // The same for a tag whose TagHash is known, and whose shared record
    // (detail::SharedTagName) the caller may know too.
    TQzXMLNode* NewChild(const plat::String& Tag, int32_t Hash, const TQzTagName* Shared = nullptr);
    TQzXMLNode* ChildByName(plat::StringView Tag) const;
    TQzXMLNode* ReceivingNode(plat::StringView TagName, bool AsChild);

    // The flags live in the base's FClassFlags, so that a node takes no
    // more room than the base (88 bytes, 96 with the pool's block header).
    enum : uint8_t {
        kPreserveSpace = 1,
        // The node has a block of rare members (TRare, in xmlnode.cpp).
        kHasRare = 2,
    };
    bool PreserveSpace() const { return FClassFlags & kPreserveSpace; }
    void SetPreserveSpace(bool Value)
    {
        FClassFlags = uint8_t(Value ? FClassFlags | kPreserveSpace : FClassFlags & ~kPreserveSpace);
    }

    // What few nodes have (the tag object, the processing instructions)
    // is kept in a table of the process beside the tree, made on first
    // use: FindRare is nil while there is none.
    struct TRare;
    TRare* FindRare() const;
    TRare& Rare();
    // Takes the node's block out of the table and frees it.
    void DropRare() noexcept;
};

// A new node (the caller owns it) or Node, receiving O's members through
// AddObject with the node's own tag, not as a child.
std::unique_ptr<TQzXMLNode> ObjectToXMLNode(const plat::TObject& O, bool ClassProp, bool UpperCaseName);
TQzXMLNode* ObjectToXMLNode(const plat::TObject& O, bool ClassProp, TQzXMLNode& Node, bool UpperCaseName);

} // namespace qz
