#include <array>
#include <vector>

#include "htmlpars/tree/tagsets.h"
#include "platform/text/codepage.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"
#include "qzxml/xmlnode.h"

// Reading XML text and files into XML nodes.

namespace qz {

namespace {

using TT = THTMLTokenType;

// An xml declaration that names utf-8: the rest of the text is UTF-8. Only
// text decoded in the system code page is read again: any other text holds
// its characters already, and reading them as bytes would change them.
void FollowDeclaration(THtmlParser& HP)
{
    if (HP.Encoding != THtmlEncoding::heDefault)
        return;
    const plat::String text = plat::LowerCaseASCII(HP.Value);
    if (text.starts_with(u"xml ") && text.find(u"utf-8") != plat::String::npos)
        HP.ChangeEncoding(THtmlEncoding::heUTF8, 0);
}

// 1-based position of the "<" of the tag item the parser read last.
int TagPosition(const THtmlParser& HP)
{
    const plat::String& text = HP.Tokenizer->Parser->Text();
    size_t i = std::min(size_t(HP.StartPos), text.size());
    while (i > 0 && text[i] != u'<')
        --i;
    return int(i) + 1;
}

plat::String UTF16Text(std::string_view bytes, bool bigEndian)
{
    plat::String s(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b0 = uint8_t(bytes[2 * i]), b1 = uint8_t(bytes[2 * i + 1]);
        s[i] = bigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0);
    }
    return s;
}

// The text of a file, and how it was decoded (heDefault: in the system code
// page).
std::pair<plat::String, THtmlEncoding> DecodeFile(std::string_view bytes, THtmlEncoding Encoding)
{
    using E = THtmlEncoding;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return { plat::UTF8ToString(bytes.substr(3)), E::heUTF8 };
    if (Encoding == E::heUTF8)
        return { plat::UTF8ToString(bytes), E::heUTF8 };
    if (bytes.starts_with("\xFF\xFE"))
        return { UTF16Text(bytes.substr(2), false), E::heUTF16 };
    if (bytes.starts_with("\xFE\xFF"))
        return { UTF16Text(bytes.substr(2), true), E::heUTF16 };
    if (Encoding == E::heUTF16)
        return { UTF16Text(bytes, false), E::heUTF16 };
    if (bytes[0] != 0)
        return { plat::AnsiToString(bytes), E::heDefault };
    return { UTF16Text(bytes, false), E::heUTF16 };
}

// The shared records of the tags a parse meets, by their records in the
// parser's dictionary: most elements of a document repeat a few tags, whose
// records are then found without hashing or comparing their names.
class TTagNames {
public:
    // The record the process shares for the parser's current tag (Tag and
    // TagHash), when it has one and the tag came with its dictionary
    // record; else nil.
    const TQzTagName* Shared(const THtmlParser& HP)
    {
        const TQzStringRec* rec = HP.TagRecord;
        if (!rec)
            return nullptr;
        TEntry& e = FEntries[(reinterpret_cast<uintptr_t>(rec) >> 4) % FEntries.size()];
        if (e.Record != rec || e.Hash != HP.TagHash) {
            const TQzTagName* shared = detail::SharedTagName(HP.Tag, HP.TagHash);
            if (!shared)
                return nullptr;
            e = { rec, HP.TagHash, shared };
        }
        return e.Tag;
    }

private:
    struct TEntry {
        const TQzStringRec* Record = nullptr;
        int32_t Hash = 0;
        const TQzTagName* Tag = nullptr;
    };
    std::array<TEntry, 64> FEntries {};
};

// xml:space="preserve" in the list (its names are case-sensitive and
// distinct). Most tags have a few attributes and none of them that one:
// their names are looked at rather than searched.
bool HasPreserveSpace(const TQzAttributes& Attrs)
{
    for (int i = 0; i < Attrs.Count(); ++i)
        if (Attrs.GetName(i) == u"xml:space")
            return Attrs.GetValue(i) == u"preserve";
    return false;
}

// The code units a string holds without a buffer of its own.
const size_t kInPlace = plat::String().capacity();

// A text that fits in a string's own room is copied, so that the parser
// keeps its buffer for the next one; a longer one takes that buffer.
void TakeText(plat::String& To, plat::String& Text)
{
    if (Text.size() <= kInPlace)
        To.assign(Text);
    else
        To = std::move(Text);
}

} // namespace

// Reading replaces this node's tag, content and attributes: a text that is
// one of them is read from a copy, any other where it stands. (Attribute
// names are no strings, so only the values can be.)
bool TQzXMLNode::IsOwnText(const plat::String& S) const
{
    if (&S == &FContent || &S == &Tag())
        return true;
    if (FAttributes)
        for (int i = 0; i < FAttributes->Count(); ++i)
            if (&S == &FAttributes->GetValue(i))
                return true;
    return false;
}

void TQzXMLNode::LoadXML(const plat::String& XML)
{
    LoadDecodedXML(XML, THtmlEncoding::heUTF16);
}

void TQzXMLNode::LoadDecodedXML(const plat::String& XML, THtmlEncoding Encoding)
{
    if (IsOwnText(XML)) {
        const plat::String copy = XML;
        LoadDecodedXML(copy, Encoding);
        return;
    }
    const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(XML.size());
    THtmlParser HP(TBorrowedText { XML }, true);
    HP.SetCaseSensitive(true);
    // A byte-order mark read as 8-bit text has switched it already.
    if (HP.Encoding == THtmlEncoding::heDefault)
        HP.Encoding = Encoding;
    while (HP.NextItem()) {
        if (HP.TagType == TT::htIdent) {
            if (HP.IsCloseTag)
                continue;
            ParseElement(HP);
            return;
        }
        if (HP.TagType == TT::htDirective) {
            FollowDeclaration(HP);
            AddProcessingInstruction(HP.Value);
        }
    }
}

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreateFromFile(const plat::String& FileName, THtmlEncoding Encoding)
{
    const std::string bytes = FileToRawString(FileName);
    if (bytes.size() < 3)
        throw EQzXML(u"Incorrect XML file %s", { FileName });
    auto node = std::make_unique<TQzXMLNode>();
    const auto [text, decoded] = DecodeFile(bytes, Encoding);
    node->LoadDecodedXML(text, decoded);
    return node;
}

void TQzXMLNode::ReadStartTag(THtmlParser& HP)
{
    // A child made for the item has its tag already.
    if (Tag() != HP.Tag || TagHash() != HP.TagHash)
        SetTag(HP.Tag, HP.TagHash);
    ReadTagParts(HP);
}

void TQzXMLNode::ReadTagParts(THtmlParser& HP)
{
    TagType = HP.TagType;
    if (HP.Attributes && HP.Attributes->Count() > 0) {
        FAttributes = HP.TakeAttributes();
        FAttributes->SetCaseSensitive(true);
        FAttributes->SetOwner(this);
    }
    SetPreserveSpace(FAttributes && HasPreserveSpace(*FAttributes));
}

void TQzXMLNode::AddText(THtmlParser& HP)
{
    if (!PreserveSpace() && IsBlankStr(HP.Value)) {
        // The blanks between an element's children are mostly one
        // indentation again and again: room for a few at once, rather than
        // growing from the first one by doubling.
        if (FContent.empty() && HP.Value.size() > kInPlace)
            FContent.reserve(HP.Value.size() * 4);
        FContent += HP.Value;
        return;
    }
    plat::String* to = &FContent;
    if (Count() > 0 || !FContent.empty()) {
        TQzXMLNode* text = NewChild(u"");
        text->TagType = HP.TagType;
        to = &text->FContent;
    }
    TakeText(*to, HP.Value);
}

void TQzXMLNode::ParseElement(THtmlParser& HP)
{
    ReadStartTag(HP);
    if (HP.TagClosed)
        return;
    // The elements read by this loop whose end tags are still to come.
    std::vector<TQzXMLNode*> open { this };
    TTagNames tags;
    while (HP.NextItem()) {
        TQzXMLNode* e = open.back();
        if (HP.TagType == TT::htIdent && HP.IsCloseTag) {
            if (HP.Tag != e->Tag())
                throw EQzXML(
                    u"Tag order error: /%s expected, /%s found at position %d", { e->Tag(), HP.Tag, TagPosition(HP) });
            open.pop_back();
            if (open.empty())
                return;
            continue;
        }
        if (HP.TagType == TT::htString) {
            e->AddText(HP);
            continue;
        }
        if (HP.TagType == TT::htDirective)
            FollowDeclaration(HP);
        TQzXMLNode* child
            = e->NewChild(HP.Tag, HP.Tag.empty() ? detail::TagHashOf(HP.Tag) : HP.TagHash, tags.Shared(HP));
        child->TagType = HP.TagType;
        if (HP.TagType != TT::htIdent) {
            TakeText(child->FContent, HP.Value);
            continue;
        }
        if (child->ReadsOwnContent()) {
            child->ParseElement(HP);
            continue;
        }
        child->ReadTagParts(HP);
        if (!HP.TagClosed)
            open.push_back(child);
    }
}

} // namespace qz
