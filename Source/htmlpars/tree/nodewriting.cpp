#include "htmlpars/text/escaping.h"
#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/tree/tagsets.h"
#include "qzutils/strutils.h"

// Writing a node tree as HTML, compact or indented, and its text. Every
// writer appends to one block buffer for the whole tree and escapes text only
// where the escape lengths say that it changes. The writers are virtual per
// node, so each child is written through its own class; trees read from text
// are nested boundedly deep (see the tree builder), so the recursion is too.

namespace qz {

namespace {

using detail::TagInfoOf;
using detail::THtmlTag;
using detail::TTagInfo;
using TT = THTMLTokenType;

constexpr plat::StringView kCRLF = u"\r\n";

// The class mark, not a dynamic_cast: the writer asks for every node it
// writes, and a page's are of classes far below THtmlNode (a copy of a
// whole page spent a sixth of its work casting).
THtmlNode* AsHtml(TQzNode* Node)
{
    return THtmlNode::AsHtmlNode(Node);
}

plat::StringView TrimLeftView(plat::StringView s)
{
    size_t i = 0;
    while (i < s.size() && s[i] <= u' ')
        ++i;
    return s.substr(i);
}

size_t TrimmedLength(plat::StringView s)
{
    s = TrimLeftView(s);
    size_t n = s.size();
    while (n > 0 && s[n - 1] <= u' ')
        --n;
    return n;
}

// Kinds whose content is no visible text.
bool IsHiddenKind(TT Kind)
{
    return Kind == TT::htScript || Kind == TT::htStyle || Kind == TT::htComment || Kind == TT::htDirective
        || Kind == TT::htCData;
}

void AddEscapedText(TFastString& FS, plat::StringView Text)
{
    const int extra = HTMLTextExtraLength(Text);
    if (extra == 0)
        FS.Add(Text);
    else
        FS.Add(EscapeHTMLText(plat::String(Text), extra));
}

TQzNode* FirstChild(const TQzNode* N)
{
    return N->Count() > 0 ? N->GetNode(0) : nullptr;
}

bool EndsWithCRLF(const TFastString& FS)
{
    return FS.EndsWith(kCRLF);
}

void WriteComment(TFastString& FS, const TQzNode& N)
{
    FS.Add(u"<!--").Add(N.Content()).Add(u"-->");
}

void WriteDirective(TFastString& FS, const TQzNode& N)
{
    FS.Add2Char(u'<', u'?').Add(N.Content()).Add2Char(u'?', u'>');
}

void WriteCData(TFastString& FS, const TQzNode& N)
{
    FS.Add(u"<![CDATA[").Add(N.Content()).Add(u"]]>");
}

// An untagged node: comment, processing instruction, CDATA section or text.
void WriteUntagged(TFastString& FS, const TQzNode& N)
{
    switch (N.TagType) {
    case TT::htComment: WriteComment(FS, N); break;
    case TT::htDirective: WriteDirective(FS, N); break;
    case TT::htCData: WriteCData(FS, N); break;
    default: AddEscapedText(FS, N.Content()); break;
    }
}

// The end of an element without children after "<tag" and its attributes:
// "/>" for a void tag, else "></tag>".
void EndEmptyElement(TFastString& FS, plat::StringView Tag, TTagInfo Info)
{
    if (Info.In(detail::tsVoid))
        FS.Add2Char(u'/', u'>');
    else
        FS.Add2Char(u'>', u'<').AddChar(u'/').Add(Tag).AddChar(u'>');
}

// "<tag/>" for a void tag, else "<tag></tag>".
void WriteEmptyElement(TFastString& FS, plat::StringView Tag, TTagInfo Info)
{
    FS.AddChar(u'<').Add(Tag);
    EndEmptyElement(FS, Tag, Info);
}

// Each child through its own writer; a node of no HTML class as its text.
void WriteChildrenHTML(TFastString& FS, const TQzNode* N)
{
    for (TQzNode* c = FirstChild(N); c; c = c->NextSibling())
        if (THtmlNode* h = AsHtml(c))
            h->FastInnerHTML(FS);
        else
            AddEscapedText(FS, c->TextContent());
}

// The attributes of a tag, each after a blank; a content-type meta element
// names the buffer's character set, and so does a charset meta element when
// the buffer has one (text saved in one encoding must not claim another).
void WriteAttributes(TFastString& FS, const TQzAttributes& Attrs, TTagInfo Info)
{
    if (Info.Is(THtmlTag::Meta) && plat::SameTextASCII(Attrs.GetAttribute(u"http-equiv"), u"content-type")) {
        FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html;");
        if (!FS.Charset.empty())
            FS.Add(u" charset=").Add(EscapeAttributeValue(FS.Charset));
        FS.AddChar(u'"');
        return;
    }
    const int charset = Info.Is(THtmlTag::Meta) && !FS.Charset.empty() ? Attrs.Indexof(u"charset") : -1;
    if (charset >= 0) {
        TQzAttributes named(Attrs.CaseSensitive());
        for (int i = 0; i < Attrs.Count(); ++i)
            named.Add(Attrs.GetItem(i).Name, i == charset ? FS.Charset : Attrs.GetValue(i));
        named.FastAsString(FS);
        return;
    }
    Attrs.FastAsString(FS);
}

// SVG's mixed-case element names, which the parser read in lower case:
// SVG written back out is read by XML readers, where case counts.
plat::StringView SVGTagSpelling(plat::StringView Tag)
{
    static constexpr plat::StringView kNames[] = { u"clipPath", u"foreignObject", u"linearGradient",
        u"radialGradient", u"textPath", u"feGaussianBlur", u"feOffset", u"feBlend", u"feColorMatrix",
        u"feComposite", u"feFlood", u"feMerge", u"feMergeNode", u"feImage", u"feMorphology", u"feTile",
        u"feTurbulence", u"animateTransform", u"animateMotion" };
    if (Tag.size() < 4)
        return Tag;
    for (plat::StringView n : kNames)
        if (n.size() == Tag.size() && plat::SameTextASCII(n, Tag))
            return n;
    return Tag;
}

plat::StringView WrittenTag(const plat::String& Tag, TTagInfo Info)
{
    return Info.Is(THtmlTag::Xbody) ? plat::StringView(u"body") : SVGTagSpelling(Tag);
}

// Where InnerText asks whether a block is the first thing its parent holds:
// a parent walking its children shares the answer with all of them, so that
// the blank text before the first of many blocks is passed over once.
struct TFirstContent {
    const TQzNode* Parent;
    const TQzNode* First = nullptr;
    bool Known = false;
};
thread_local TFirstContent* tFirstContent = nullptr;

const TQzNode* FirstNonBlankChild(const TQzNode* Parent)
{
    TQzNode* s = FirstChild(Parent);
    while (s && s->Tag().empty() && IsBlankStr(s->Content()))
        s = s->NextSibling();
    return s;
}

class TFirstContentScope {
public:
    explicit TFirstContentScope(const TQzNode* Parent)
        : FOwn { Parent }
        , FSaved(tFirstContent)
    {
    }
    ~TFirstContentScope() { tFirstContent = FSaved; }
    TFirstContentScope(const TFirstContentScope&) = delete;
    TFirstContentScope& operator=(const TFirstContentScope&) = delete;
    // Before each child is asked.
    void Enter() { tFirstContent = &FOwn; }

private:
    TFirstContent FOwn;
    TFirstContent* FSaved;
};

} // namespace

void THtmlNode::FastInnerHTML(TFastString& FS)
{
    if (Tag().empty()) {
        WriteUntagged(FS, *this);
        if (FParent)
            return;
        // An untagged root writes its children only.
        WriteChildrenHTML(FS, this);
        return;
    }
    const TTagInfo info = TagInfoOf(this);
    if (info.IsAny(THtmlTag::Script, THtmlTag::Style)) {
        FS.AddChar(u'<').Add(Tag());
        if (FAttributes)
            FS.AddChar(u' ').Add(FAttributes->AsString());
        FS.AddChar(u'>').Add(FContent).Add2Char(u'<', u'/').Add(Tag()).AddChar(u'>');
        return;
    }
    const plat::StringView tag = WrittenTag(Tag(), info);
    if (!FAttributes && !FNodes) {
        if (TagType == TT::htComment)
            WriteComment(FS, *this);
        else if (TagType == TT::htDirective)
            WriteDirective(FS, *this);
        else
            WriteEmptyElement(FS, tag, info);
        return;
    }
    FS.AddChar(u'<').Add(tag);
    if (FAttributes)
        WriteAttributes(FS, *FAttributes, info);
    if (Count() == 0) {
        EndEmptyElement(FS, tag, info);
        return;
    }
    FS.AddChar(u'>');
    WriteChildrenHTML(FS, this);
    FS.Add2Char(u'<', u'/').Add(tag).AddChar(u'>');
}

plat::String THtmlNode::InnerHTML()
{
    TFastString fs(65500);
    WriteChildrenHTML(fs, this);
    return fs.AsString();
}

plat::String THtmlNode::OuterHTML()
{
    TFastString fs(65500);
    FastInnerHTML(fs);
    return fs.AsString();
}

void THtmlNode::FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock)
{
    const int indent = Level * Spaces;
    const auto newLine = [&] { FS.Add(kCRLF).AddSpaces(indent); };
    const auto freshLine = [&] {
        if (!EndsWithCRLF(FS))
            FS.Add(kCRLF);
        FS.AddSpaces(indent);
    };
    const auto comment = [&] {
        if (AfterBlock && !EndsWithCRLF(FS))
            newLine();
        WriteComment(FS, *this);
        if (AfterBlock)
            FS.Add(kCRLF);
    };
    const auto directive = [&] {
        FS.TrimTrailingSpaces();
        if (!EndsWithCRLF(FS))
            FS.Add(kCRLF);
        WriteDirective(FS, *this);
        FS.Add(kCRLF);
        AfterBlock = true;
    };

    if (Tag().empty()) {
        switch (TagType) {
        case TT::htComment: comment(); break;
        case TT::htDirective: directive(); break;
        case TT::htCData: WriteCData(FS, *this); break;
        default:
            // Blank text after a block would only repeat the line break.
            if (AfterBlock && IsBlankStr(FContent))
                break;
            if (AfterBlock) {
                freshLine();
                AddEscapedText(FS, TrimLeftView(FContent));
            } else
                AddEscapedText(FS, FContent);
            AfterBlock = false;
            break;
        }
        if (FParent)
            return;
    }
    const TTagInfo info = TagInfoOf(this);
    if (info.IsAny(THtmlTag::Script, THtmlTag::Style)) {
        freshLine();
        FS.AddChar(u'<').Add(Tag());
        if (FAttributes)
            FS.AddChar(u' ').Add(FAttributes->AsString());
        FS.AddChar(u'>').Add(kCRLF).Add(TrimLeftView(FContent));
        freshLine();
        FS.Add2Char(u'<', u'/').Add(Tag()).AddChar(u'>');
        AfterBlock = true;
        return;
    }
    const plat::StringView tag = WrittenTag(Tag(), info);
    if (!FAttributes && !FNodes) {
        if (Tag().empty())
            return; // an untagged root wrote itself above
        if (TagType == TT::htComment)
            comment();
        else if (TagType == TT::htDirective)
            directive();
        else {
            if (AfterBlock)
                newLine();
            WriteEmptyElement(FS, tag, info);
        }
        return;
    }
    const bool isBlock = info.In(detail::tsFormatBlock);
    const int start = FS.TotalLength();
    if (FParent) {
        if (!Tag().empty()) {
            if (AfterBlock || isBlock)
                newLine();
            FS.AddChar(u'<').Add(tag);
        }
        if (FAttributes)
            WriteAttributes(FS, *FAttributes, info);
        AfterBlock = isBlock;
    }
    if (Count() > 0) {
        if (FParent)
            FS.AddChar(u'>');
        TQzNode* first = FirstChild(this);
        const bool isShort = Count() == 1 && first->Tag().empty()
            && size_t(FS.TotalLength() - start) + TrimmedLength(first->Content()) < 64;
        if (isShort)
            AfterBlock = false;
        for (TQzNode* c = first; c; c = c->NextSibling())
            if (THtmlNode* h = AsHtml(c))
                h->FastFormattedHTML(FS, Level + 1, Spaces, AfterBlock);
            else
                AddEscapedText(FS, c->TextContent());
        if (FParent && !Tag().empty()) {
            if (isBlock) {
                FS.TrimTrailingBlanks();
                if (!isShort)
                    newLine();
            }
            FS.Add2Char(u'<', u'/').Add(tag).AddChar(u'>');
        }
    } else if (FParent)
        EndEmptyElement(FS, tag, info);
    AfterBlock = isBlock;
}

plat::String THtmlNode::InnerText()
{
    const TTagInfo info = TagInfoOf(this);
    const bool hidden = IsHiddenKind(TagType);
    // The parent's shared answer for the block test below, taken before the
    // children are asked (they share their own).
    TFirstContent* shared = tFirstContent && tFirstContent->Parent == FParent ? tFirstContent : nullptr;
    plat::String text;
    if (info.Is(THtmlTag::Br))
        text = kCRLF;
    else if (!hidden && !info.IsAny(THtmlTag::A, THtmlTag::Img))
        text = FContent;
    if (!hidden && !info.Is(THtmlTag::Noscript) && Count() > 0) {
        TFirstContentScope scope(this);
        for (TQzNode* c = FirstChild(this); c; c = c->NextSibling()) {
            scope.Enter();
            if (THtmlNode* h = AsHtml(c))
                text += h->InnerText();
            else
                text += c->TextContent();
        }
    }
    if (!text.empty() && info.In(detail::tsTextBlock)) {
        bool first = false;
        if (FParent && TagInfoOf(FParent).In(detail::tsTextBlockParent)) {
            const TQzNode* f;
            if (shared) {
                if (!shared->Known) {
                    shared->First = FirstNonBlankChild(FParent);
                    shared->Known = true;
                }
                f = shared->First;
            } else
                f = FirstNonBlankChild(FParent);
            first = f == this;
        }
        if (first)
            text = plat::TrimLeft(text);
        else
            text = plat::String(kCRLF) + plat::Trim(text);
    }
    // A cell is followed by a TAB unless it is the last tagged child.
    if (info.IsAny(THtmlTag::Td, THtmlTag::Th) && FParent) {
        const TQzNode* s = NextSibling();
        while (s && s->Tag().empty())
            s = s->NextSibling();
        if (s)
            text += u'\t';
    }
    return text;
}

plat::String THtmlNode::RawInnerText()
{
    if (IsHiddenKind(TagType) || TagInfoOf(this).Is(THtmlTag::Noscript))
        return {};
    plat::String text;
    for (TQzNode* c = FirstChild(this); c; c = c->NextSibling())
        if (THtmlNode* h = AsHtml(c))
            text += h->RawInnerText();
    return text;
}

void THtmlNode::FastInnerText(TFastString& FS)
{
    const TTagInfo info = TagInfoOf(this);
    if (info.Is(THtmlTag::Br))
        FS.Add(kCRLF);
    else if (info.Is(THtmlTag::A)) {
        for (plat::StringView name : { plat::StringView(u"href"), plat::StringView(u"title") })
            if (HasAttribute(name))
                FS.AddChar(u' ').Add(GetAttribute(name)).AddChar(u' ');
    } else if (info.Is(THtmlTag::Text))
        FS.AddChar(u' ');
    else if (!IsHiddenKind(TagType) && !info.Is(THtmlTag::Img))
        FS.Add(FContent);
    if (!info.Is(THtmlTag::Head)) {
        for (TQzNode* c = FirstChild(this); c; c = c->NextSibling())
            if (THtmlNode* h = AsHtml(c))
                h->FastInnerText(FS);
            else
                FS.Add(c->TextContent());
    }
    if (info.In(detail::tsFastTextLine))
        FS.Add(kCRLF);
}

plat::String THtmlNode::HTMLtoText(const plat::String& html)
{
    THtmlNode n;
    n.Parse(html);
    return n.InnerText();
}

} // namespace qz
