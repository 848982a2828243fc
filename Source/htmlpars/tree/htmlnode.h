#pragma once
// The HTML node: a markup node that reads itself from HTML text and writes
// itself back, with the id, class and style attributes and the class-list
// hooks that the styled node fills in. Element kinds as the tree builder
// makes them:
//   element from a start tag      tag        htIdent    text in children
//   element made by a repair rule tag        htUnknown  children
//   script / style                the tag    htScript / htStyle, raw body in Content
//   text                          empty      htUnknown  Content
//   comment                       "!"        htComment  Content
//   processing instruction        "?"        htDirective Content
//   CDATA section                 empty      htCData    Content

#include "htmlpars/text/colors.h"
#include "htmlpars/tree/node.h"
#include "qzutils/faststring.h"

namespace qz {

class THtmlParser;
namespace detail {
struct TTagInfo;
struct TCellSearch;
} // namespace detail

class THtmlNode : public TQzNode {
public:
    // The node as an HTML node, nil for nil and for nodes of other classes:
    // a bit its constructors set, since the walks ask at every child.
    static THtmlNode* AsHtmlNode(TQzNode* Node)
    {
        return Node && Node->IsHtmlNodeClass() ? static_cast<THtmlNode*>(Node) : nullptr;
    }

    THtmlNode() { FClassFlags |= kHtmlNodeClass; }
    // Tag `ATag`; kind htIdent unless the tag is empty.
    explicit THtmlNode(plat::String ATag);

    TQzNodeClass ClassType() const override;

    // The parent as an HTML node (nil when it is none).
    THtmlNode* Parent() const { return AsHtmlNode(FParent); }
    // A child as an HTML node (nil when it is none, or without a child list).
    THtmlNode* GetNode(int Index) const;
    THtmlNode* FindNode(plat::StringView NodeName) const
    {
        return AsHtmlNode(TQzNode::FindNode(NodeName));
    }

    // Tree building: reads this node's content from the parser. Nil when the
    // node ended normally, else the node (this one or an ancestor) that must
    // end.
    virtual THtmlNode* InternalParse(THtmlParser& HP);
    // Run when InternalParse has read the node's content.
    virtual void AfterParse();
    // For a start tag the fixed rules do not place: the node that must end
    // so that the tag is read by its parent; nil when it belongs here.
    virtual THtmlNode* FindParentForTag(plat::StringView Tag, THtmlNode* Root);
    // Takes the parser's attribute list, when it holds one.
    virtual void ParseAttributes(THtmlParser& HP);
    // Reads `s` as the attributes of a tag.
    void ParseAttributes(plat::StringView s);
    // Replaces the children by the tree read from `html`.
    virtual void Parse(const plat::String& html);
    // Appends the nodes read from `html`; the first of them, or nil.
    virtual THtmlNode* AddHTML(const plat::String& html);

    // Writing and text.
    virtual plat::String InnerHTML();
    virtual void SetInnerHTML(const plat::String& s);
    virtual plat::String OuterHTML();
    virtual void SetOuterHTML(const plat::String& s);
    virtual plat::String InnerText();
    // Keeps the first child when it is untagged (else makes a text child of
    // the tree's text class), deletes every other child and sets that child's
    // Content.
    virtual void SetInnerText(const plat::String& Value);
    virtual plat::String RawInnerText();
    // Appends the node itself as HTML.
    virtual void FastInnerHTML(TFastString& FS);
    virtual void FastInnerText(TFastString& FS);
    // The node as indented HTML; `AfterBlock` is shared by the whole walk.
    virtual void FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock);
    // The text of HTML markup.
    static plat::String HTMLtoText(const plat::String& html);

    // True here; rendered elements answer their document's setting. Inner
    // HTML is read case-sensitively exactly when the root answers False.
    virtual bool IgnoreTagCase();

    // id, class (ClassName is a synonym of StyleClass) and style.
    const plat::String& Id() const { return GetAttribute(u"id"); }
    void SetId(plat::StringView Value) { SetAttr(u"id", Value); }
    const plat::String& StyleClass() const { return GetAttribute(u"class"); }
    // A non-empty value through SetAttribute; the empty value removes the
    // attribute.
    virtual void SetStyleClass(const plat::String& Value);
    const plat::String& ClassName() const { return StyleClass(); }
    void SetClassName(const plat::String& Value) { SetStyleClass(Value); }
    const plat::String& SelfStyle() const { return GetAttribute(u"style"); }
    // Through SetAttribute, the empty value too.
    virtual void SetSelfStyle(const plat::String& Value);

    // Style hooks of the styled node: nothing, nothing, nothing, False here.
    virtual void CSS(plat::StringView Value);
    virtual void AddClass(plat::StringView CSSClass);
    virtual void RemoveClass(plat::StringView CSSClass);
    virtual bool HasClass(plat::StringView CSSClass);
    void ToggleClass(plat::StringView CSSClass);

    // Editing.
    // Moves the child `OldNode` to the index of the child `NewNode`.
    void MoveNode(TQzNode* OldNode, TQzNode* NewNode);
    // Every child, in order, goes into the parent's list before this node
    // (`ABefore`) or after it, with the parent set through SetParent; this
    // node keeps no children. Nothing happens without a parent.
    virtual void MoveChildrentoParent(bool ABefore);
    // Every child except E, and except an ancestor of E (which cannot go
    // below itself), in order, into E's children from `Index` on (-1:
    // appended), with E set through SetParent.
    void MoveChildrento(TQzNode* E, int Index);

    // Walking from the root with NextNode up to this node: the nodes with a
    // tag, the root not counted.
    int AbsoluteTagIndex() const;
    // From this node to the end of the tree, every tagged node other than a
    // comment or processing instruction gets "_id" := a running counter from
    // 0; a "datapacket" element (any case) without "id" gets that as "id".
    void EnumerateElements();

    // How system colour names become colours, process-wide.
    static void SetThemeColorPrc(TThemeColorProc Proc) { SetThemeColorProc(Proc); }

    // The item parser's re-decoding of the tree built so far (the markup
    // unit installs it): the content and every attribute value of Root and
    // of each node below it, read again in the encoding the parser now knows.
    static void ReDecodeTree(THtmlNode& Root, const THtmlParser& HP);

private:
    // A closing tag that is not this node's own: the open element it
    // closes, or nil when it is ignored.
    THtmlNode* CloseWalk(THtmlParser& HP);
    // The steps of InternalParse (see there).
    THtmlNode* ReopenFormatting(THtmlParser& HP);
    THtmlNode* StartTagReader(THtmlParser& HP, const detail::TTagInfo& Item, const detail::TTagInfo& Self,
        detail::TCellSearch& Cells, THtmlNode*& R);
    TQzNode* NewStartTagChild(THtmlParser& HP, const detail::TTagInfo& Self, TQzNodeClass Class);
    void AddRawBodyChild(THtmlParser& HP);
    void AddMarkupChild(THtmlParser& HP);
    // The temporary last child that SetInnerHTML and AddHTML read into.
    THtmlNode* AddScratchChild();
};

} // namespace qz
