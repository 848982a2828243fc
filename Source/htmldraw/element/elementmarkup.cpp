// What an element does with markup: the attribute pass of the tree builder
// (style, script and link elements feeding the document), attributes from
// text, replacing or extending the element from HTML text, the serialiser,
// and the sibling walks that pass over empty text.
//
// Every edit that makes elements gives them indexes out of document order
// (the tree builder numbers new nodes from the document's counter), so each
// one marks the document's indexes stale.

#include "htmlcss/sheet/cssmedia.h"
#include "htmldraw/document/document.h"
#include "htmldraw/document/linkedsheets.h"
#include "htmldraw/document/linkedtext.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmlpars/parse/htmlparser.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

// Literals are compared as views: a view knows its length when compiled,
// where a plain char16_t literal has its length counted at each comparison.
using namespace std::string_view_literals;

namespace qz {

namespace {

// Text after its opening mark, and without its closing mark when it ends
// with it: a sheet cut short keeps what it has.
plat::String StripMarks(plat::String Text)
{
    struct TMarks {
        plat::StringView Open, Close;
    };
    for (const TMarks m : { TMarks { u"<!--", u"-->" }, TMarks { u"<![CDATA[", u"]]>" } }) {
        if (!StrStartsWith(Text, m.Open))
            continue;
        Text.erase(0, m.Open.size());
        if (Text.ends_with(m.Close))
            Text.resize(Text.size() - m.Close.size());
        break;
    }
    return Text;
}

// The folder part of a file name, with its separator ("" without one).
plat::String FolderOf(const plat::String& FileName)
{
    const size_t slash = FileName.find_last_of(u"/\\");
    return slash == plat::String::npos ? plat::String() : FileName.substr(0, slash + 1);
}

// A template holds markup for scripts to copy: its sheets, scripts and
// links do nothing where they stand.
bool InsideTemplate(const TQzNode& N)
{
    for (const TQzNode* p = N.Parent(); p; p = p->Parent())
        if (p->Tag() == u"template"sv)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The attribute pass

void TElement::ParseAttributes(THtmlParser& HP)
{
    // The attributes of a nested body are the page's.
    if (Tag() == u"xbody"sv && FContainer != this && Document && Document != this) {
        Document->ParseAttributes(HP);
        return;
    }
    TStyledHTMLNode::ParseAttributes(HP);
    const bool takes = Document && (Tag() == u"style"sv || Tag() == u"script"sv || Tag() == u"link"sv)
        && !InsideTemplate(*this);
    // While the page is read its encoding is the parser's.
    const int pageCodePage = !takes ? 0
        : HP.GlobalRoot == Document ? LinkedFileCodePage({}, HP.Encoding, int(HP.Codepage))
                                    : Document->LinkedFallbackCodePage();
    if (takes) {
        if (Tag() == u"style"sv)
            TakeStyle();
        else if (Tag() == u"script"sv)
            TakeScript(pageCodePage);
    }
    const TQzAttributes* a = Attributes();
    if (!a)
        return;
    if (Tag() == u"link"sv && takes)
        TakeLink(pageCodePage);
    for (int i = 0; i < a->Count(); ++i)
        ParseAttribute(a->GetName(i), a->GetValue(i));
}

void TElement::TakeStyle()
{
    const plat::String& type = GetAttribute(u"type");
    if (!type.empty() && !plat::SameTextASCII(type, u"text/css"))
        return;
    Document->ParseStyles(StripMarks(plat::Trim(Content())));
}

void TElement::TakeScript(int PageCodePage)
{
    TQzScriptAdapter* adapter = Document->ScriptAdapter();
    if (!adapter)
        return;
    const plat::String& type = GetAttribute(u"type");
    const plat::String& src = GetAttribute(u"src");
    if (src.empty()) {
        adapter->AddScript(Content(), type);
        return;
    }
    // A script file the page names runs only when the host allows it.
    if (!Document->EffectiveScriptPolicy().AllowExternalScripts)
        return;
    const int fallback = LinkedFileCodePage(GetAttribute(u"charset"), THtmlEncoding::heANSI, PageCodePage);
    const plat::String text = Document->GetLinkedText(src, this, false, fallback);
    if (!text.empty())
        adapter->AddScript(text, type);
}

void TElement::TakeLink(int PageCodePage)
{
    if (GetAttribute(u"type") != u"text/css" && GetAttribute(u"rel") != u"stylesheet")
        return;
    const plat::String& href = GetAttribute(u"href");
    if (href.empty() || StrStartsWith(GetAttribute(u"rel"), u"alternate"))
        return;
    // The page's file reaches what the document's file policy lets it.
    const int fallback = LinkedFileCodePage(GetAttribute(u"charset"), THtmlEncoding::heANSI, PageCodePage);
    const plat::String text = Document->GetLinkedText(href, this, true, fallback);
    if (text.empty())
        return;
    ParseLinkedSheet(
        *Document, text, CombineURL(FolderOf(Document->CurrentFile()), href), GetAttribute(u"media"), fallback);
}

void TElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TStyledHTMLNode::ParseAttribute(Param, Value);
    if (Param == u"link"sv && Tag() == u"body"sv && Document)
        Document->Styles->Parse(u"a {color: " + plat::String(Value) + u";}", -1, false);
}

void TElement::ParseAttributesString(const plat::String& s)
{
    // The blank keeps the "/" of the tag's end out of a last unquoted value.
    THtmlParser hp(u"<p " + s + u" />", false);
    if (hp.NextItem())
        ParseAttributes(hp);
}

void TElement::ParseStyles(const plat::String& StyleText)
{
    (void)StyleText;
}

// ---------------------------------------------------------------------------
// Replacing and extending from HTML text

void TElement::MarkMarkupChanged()
{
    if (!Document)
        return;
    Document->SetNeedRecalc(true);
    Document->NeedRepaint = true;
    Document->IndexesStale = true;
}

void TElement::SetInnerHTML(const plat::String& s)
{
    Flags.Exclude(efSelfStyleProcessed);
    try {
        TStyledHTMLNode::SetInnerHTML(s);
    } catch (...) {
        MarkMarkupChanged();
        throw;
    }
    if (SelfFlow)
        SelfFlow->Reset();
    RefreshStyle();
    MarkMarkupChanged();
}

void TElement::SetInnerText(const plat::String& Value)
{
    // A new text child is numbered after everything in the document.
    const bool keepsText = Count() > 0 && GetNode(0)->Tag().empty();
    TStyledHTMLNode::SetInnerText(Value);
    if (!Document)
        return;
    Document->SetNeedRecalc(true);
    Document->NeedRepaint = true;
    if (!keepsText)
        Document->IndexesStale = true;
}

void TElement::SetOuterHTML(const plat::String& s)
{
    Flags.Exclude(efSelfStyleProcessed);
    SelfFlow.reset();
    if (TElementStyle* st = Style()) {
        // The animation thread reads the previous values of transitions.
        const TQzAnimationGuard animations = Document ? Document->LockAnimations() : TQzAnimationGuard();
        st->ForgetProps();
        st->FLastProps.clear();
    }
    try {
        TStyledHTMLNode::SetOuterHTML(s);
    } catch (...) {
        StyleChanged(true);
        MarkMarkupChanged();
        throw;
    }
    StyleChanged(true);
    MarkMarkupChanged();
}

THtmlNode* TElement::AddHTML(const plat::String& HTML)
{
    THtmlNode* first = TStyledHTMLNode::AddHTML(HTML);
    if (Document) {
        Document->IndexesStale = true;
        Document->RecalcStyles();
    }
    return first;
}

THtmlNode* TElement::InsertHTML(const plat::String& HTML)
{
    TQzNodeClass cls = GetElementClass(u"div", nullptr);
    std::unique_ptr<TQzNode> made = cls ? cls->Create() : nullptr;
    TElement* holder = ElementCast(made.get());
    if (!holder)
        return nullptr;
    made.release();
    holder->SetTag(u"div");
    InsertAfter(nullptr, holder);
    // Read as AddHTML reads: the tree-building rules stay inside the new
    // nodes, so that a tag they would send to this element or above (a
    // block inside a paragraph) does not end the reading.
    const auto read = [&] {
        THtmlParser hp(HTML, false);
        hp.Root = holder;
        hp.GlobalRoot = dynamic_cast<THtmlNode*>(Root());
        holder->InternalParse(hp);
    };
    THtmlNode* first = nullptr;
    // A fragment whose reading fails stays as far as it was read.
    const auto place = [&] {
        first = holder->Count() > 0 ? holder->GetNode(0) : nullptr;
        holder->MoveChildrentoParent(true);
        DeleteChild(holder);
        if (Document)
            Document->IndexesStale = true;
    };
    try {
        read();
    } catch (...) {
        place();
        throw;
    }
    place();
    if (Document)
        Document->RecalcStyles();
    return first;
}

// ---------------------------------------------------------------------------
// Writing

void TElement::FastInnerHTML(TFastString& FS)
{
    if (Document && Document->SerializingSelection)
        FastSelectedHTML(FS);
    else
        TStyledHTMLNode::FastInnerHTML(FS);
}

// ---------------------------------------------------------------------------
// Siblings

namespace {

bool IsBlankText(const TTextElement& T)
{
    return T.Flags.Contains(efLineBreak) || T.Empty || plat::Trim(T.Text).empty();
}

} // namespace

TElement* TElement::NextNonEmptySibling() const
{
    for (TElement* e = Next(); e; e = e->Next()) {
        if (!e->IsText())
            return e;
        if (auto* t = dynamic_cast<TTextElement*>(e); t && !IsBlankText(*t))
            return e;
    }
    return nullptr;
}

TElement* TElement::PreviousNonEmptySibling() const
{
    for (TElement* e = Previous(); e; e = e->Previous()) {
        auto* t = dynamic_cast<TTextElement*>(e);
        if (!t || !IsBlankText(*t))
            return e;
    }
    return nullptr;
}

} // namespace qz
