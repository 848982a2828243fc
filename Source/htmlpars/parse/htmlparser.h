#pragma once
// The item parser over the HTML tokenizer: start tags with their attribute
// lists, closing tags, text runs, comments, processing instructions, CDATA
// sections, <!...> declarations and complete script and style elements, one
// item at a time for the tree builders. It also follows the text's
// encoding: byte-order marks, a meta charset declaration, and the detection
// of a file's encoding.

#include <array>
#include <cstdint>
#include <memory>

#include "htmlpars/tree/attributes.h"
#include "htmlpars/parse/htmlencoding.h"
#include "htmlpars/parse/htmltokenizer.h"
#include "platform/text/ustring.h"
#include "qzdictionary/stringdictionary.h"
#include "qzutils/objectlist.h"

namespace qz {

class THtmlNode;

class THtmlParser {
public:
    // Skips a byte-order mark (U+FEFF, or the UTF-8 mark read as 8-bit
    // text, which also switches to UTF-8).
    THtmlParser(plat::String Source, bool AXMLMode);
    // The same over text read where it stands, without a copy; it must
    // outlive the parser (a change of encoding reads a copy of the rest).
    THtmlParser(TBorrowedText Source, bool AXMLMode);
    THtmlParser(const THtmlParser&) = delete;
    THtmlParser& operator=(const THtmlParser&) = delete;
    ~THtmlParser();

    // Reads the next item into the fields below; False when the text holds
    // no further item, or ends inside a tag (the item is then incomplete).
    // In XMLMode an unquoted attribute value raises EHtmlParserException.
    bool NextItem();

    bool CaseSensitive() const { return FCaseSensitive; }
    // Also the tokenizer's tag-name case.
    void SetCaseSensitive(bool Value);

    // Switches to UTF-8 (other encodings are not acted on): when the text
    // read so far or the unread rest holds UTF-8 as 8-bit text, that text is
    // read again as UTF-8 (see ReDecodeText). NewCodePage is not used.
    void ChangeEncoding(THtmlEncoding NewEncoding, uint32_t NewCodePage);

    // A text of the tree built so far, read again in the encoding now known
    // (UTF-8, or the code page of heANSI); other encodings leave it. False
    // when it does not change. Nothing is lost (see ReDecodeAnsiText).
    bool ReDecodeText(plat::String& S) const;
    // The same into `Out`, which is untouched when nothing changes.
    bool ReDecodeTextTo(plat::StringView S, plat::String& Out) const;

    // Re-reads the texts of the nodes from `Root` down (content and
    // attribute values) through HP.ReDecodeText when the encoding changes.
    // The markup unit installs the node tree's walk when it starts, unless
    // one is installed already; without one only the parser's own texts
    // (the unread rest and the current item) are read again. Setting gives
    // back the walk that was installed.
    using TReDecodeTreeProc = void (*)(THtmlNode& Root, const THtmlParser& HP);
    static TReDecodeTreeProc SetReDecodeTreeProc(TReDecodeTreeProc Proc);
    static TReDecodeTreeProc ReDecodeTreeProc();

    // Up to 4,096 bytes of the file decide: a byte-order mark, UTF-16
    // without one, UTF-8, else heDefault with ACodePage from a charset
    // written in the text (0 when none). File errors pass through.
    static THtmlEncoding GetFileEncoding(const plat::String& AFileName, uint32_t& ACodePage);
    // The Windows code page of a charset text (given in lower case), found
    // by the first name it contains; 0 when none.
    static uint32_t CharsettoCodepage(plat::StringView ACharset);

    plat::String attrname, attrvalue;
    std::unique_ptr<THTMLTokenizer> Tokenizer;
    bool XMLMode;
    bool FEncodingProcessed = false;
    // Nesting depth kept by the tree builder.
    int32_t FStackLevel = 0;

    // The current item.
    THTMLTokenType TagType = THTMLTokenType::htUnknown;
    plat::String Tag; // tag items only
    int32_t TagHash = 0; // Tag's TagHash (TQzNode::TagHash)
    // Tag's record in TagList when an XML start tag was read straight from
    // the text (case-sensitive XML), else nil: a tree builder that keeps what it
    // made for a record looks nothing up for the tag again.
    const TQzStringRec* TagRecord = nullptr;
    // Text of text-like items, body of script and style. It takes the
    // tokenizer's token text over rather than copying it, so a node may
    // move it out as well.
    plat::String Value;
    bool TagClosed = false; // nothing more to read for it
    bool IsCloseTag = false;
    bool RepeatCurrent = false; // the next NextItem returns this item again
    // Attributes of the current tag, nil when it has none. A node takes
    // the list over by moving it out (or its entries, TakeAttributes);
    // otherwise it is emptied and reused.
    std::unique_ptr<TQzAttributes> Attributes;
    // The entries of Attributes in a list of their own, without the spare
    // room the parser's list keeps for later tags; Attributes stays for
    // reuse, emptied. Nil when the tag has none.
    std::unique_ptr<TQzAttributes> TakeAttributes();

    // Not owned. Root: the node whose tree is being built; GlobalRoot: the
    // root that answers element classes.
    THtmlNode* Root = nullptr;
    THtmlNode* GlobalRoot = nullptr;

    THtmlEncoding Encoding = THtmlEncoding::heDefault;
    uint32_t Codepage = 0;
    // 0-based index at which the last token of the last item starts.
    int32_t StartPos = 0;

    // Interned tag names (filled by the tokenizer) and HTML attribute names
    // (XML ones are not: nothing looks them up), as owned TQzStringRec
    // records.
    TQzObjectDictionary TagList;
    TQzObjectDictionary AttrList;
    // Mis-nested inline elements of the tree builder (not owned).
    TQzObjectList IncorrectStack;
    bool IgnoreMetaEncoding = false;

private:
    THtmlParser(std::unique_ptr<THTMLTokenizer> ATokenizer, bool AXMLMode);
    bool ReadToken(bool AllowString);
    // Whether the plain forms are read straight from the text (the
    // tokenizer's plain readers), where they come out as the tokens would
    // give them.
    bool ReadsPlain() const;
    void ReadAttributes();
    void ReadAttribute();
    // The name as the list keeps it (HTML names lower-cased and interned)
    // into attrname; AddAttribute adds it with its value.
    void TakeAttributeName(plat::StringView Name);
    void AddAttribute(plat::StringView Name, plat::StringView Value);
    TQzAttributes& EnsureAttributes();
    // A style or script element whose closing tag follows its body.
    void ReadElementEnd(plat::StringView ATag);
    void MetaCharset();
    // The unread rest read again in the encoding just set; the scanner
    // restarts on it when it changes.
    bool ReDecodeRest();
    // The text already read: the current item's attribute values and the
    // tree under Root.
    void ReDecodeAll();

    bool FCaseSensitive = false;
    // Attribute names interned lately, by length and end characters: a
    // document uses few names, so most are known without hashing them and
    // looking them up again. Each is AttrList's own record.
    static constexpr size_t kRecentAttrNames = 32; // a power of two
    std::array<const TQzStringRec*, kRecentAttrNames> FRecentAttrNames {};
    // The last token read was not the end of the text.
    bool FMore = true;
};

} // namespace qz
