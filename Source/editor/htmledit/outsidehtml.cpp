// HTML from outside the document: its cleaning, and the one entry through
// which a paste, a drop or a toolbar's fragment enters the tree at the
// caret (plain text into the caret's text, inline content into its line,
// blocks by splitting its paragraph, heading or item).

#include "htmledit/outsidehtml.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <unordered_map>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmlpars/tree/htmlnode.h"
#include "qzeditcore/htmlanalyzer.h"
#include "qzutils/urlutils.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editorstate.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"

namespace qz {

using plat::String;
using plat::StringView;
using editdetail::EndCharOf;
using editdetail::FirstCharOf;
using editdetail::IsInside;

namespace {

bool OneOf(StringView S, std::initializer_list<StringView> L)
{
    return std::find(L.begin(), L.end(), S) != L.end();
}

String FormatOf(StringView Tag)
{
    const String t = plat::LowerCaseASCII(Tag);
    if (t == u"em" || t == u"cite")
        return u"i";
    if (t == u"strong")
        return u"b";
    if (t == u"strike" || t == u"del")
        return u"s";
    if (t == u"ins")
        return u"u";
    return t;
}

// Elements that run, load or embed something, or hold no text of the page
// (a document's head, its title, its style sheets): they go with all they
// hold. The animation elements of SVG can set an address to script.
bool DroppedWhole(StringView T)
{
    return OneOf(T,
        { u"script", u"style", u"link", u"meta", u"base", u"head", u"title", u"iframe", u"frame", u"frameset",
            u"object", u"embed", u"applet", u"param", u"noscript", u"noembed", u"noframes", u"template", u"xml",
            u"xmp", u"plaintext", u"portal", u"xbody", u"set", u"animate", u"animatemotion", u"animatetransform" });
}

// The wrappers of a whole copied document: their content stays.
bool Unwrapped(StringView T)
{
    return OneOf(T, { u"html", u"body" });
}

// Attributes whose value the page follows or loads.
bool IsAddressAttribute(StringView A)
{
    return OneOf(A,
        { u"href", u"src", u"action", u"formaction", u"background", u"poster", u"lowsrc", u"dynsrc", u"cite",
            u"data", u"longdesc", u"codebase", u"classid", u"usemap", u"xlink:href", u"srcset", u"ping",
            u"manifest" });
}

bool InertAddresses(StringView Name, StringView Value)
{
    if (Name != u"srcset")
        return IsInertURL(Value);
    // Candidates "address width" separated by commas.
    size_t i = 0;
    while (i <= Value.size()) {
        const size_t comma = std::min(Value.find(u',', i), Value.size());
        StringView item = Value.substr(i, comma - i);
        while (!item.empty() && item.front() <= u' ')
            item.remove_prefix(1);
        const size_t sp = std::min(item.find(u' '), item.size());
        if (!IsInertURL(item.substr(0, sp)))
            return false;
        i = comma + 1;
    }
    return true;
}

// The declaration (lower-cased, blanks gone) loads or runs something, or
// places its box outside the flow of the editing area.
bool EscapingDeclaration(const String& Name, const String& Value)
{
    for (StringView bad : { u"url(", u"expression(", u"javascript:", u"vbscript:", u"@import", u"/*", u"image(",
             u"image-set(", u"element(" })
        if (Value.find(bad) != String::npos || Name.find(bad) != String::npos)
            return true;
    if (OneOf(Name, { u"behavior", u"-moz-binding", u"binding", u"-ms-behavior" }))
        return true;
    return Name == u"position" && Value != u"static" && Value != u"relative";
}

// The text as CSS reads it, its escapes ("\75 rl(", "\201C") written out:
// what a declaration does is judged from that, so that an escape neither
// hides a loading function nor costs a quotation mark its declaration.
String UnescapedCSS(StringView S)
{
    auto hex = [](char16_t C) { return (C >= u'0' && C <= u'9') || ((C | 0x20) >= u'a' && (C | 0x20) <= u'f'); };
    String r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] != u'\\' || i + 1 >= S.size()) {
            r += S[i];
            continue;
        }
        ++i;
        uint32_t code = 0;
        size_t digits = 0;
        while (digits < 6 && i < S.size() && hex(S[i])) {
            code = code * 16 + uint32_t(S[i] <= u'9' ? S[i] - u'0' : (S[i] | 0x20) - u'a' + 10);
            ++i;
            ++digits;
        }
        if (digits == 0) {
            // An escaped line break continues a string; anything else
            // stands for itself.
            if (S[i] != u'\n' && S[i] != u'\r' && S[i] != u'\f')
                r += S[i];
            continue;
        }
        if (i < S.size() && (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\n'))
            ++i;
        --i;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code >= 0x10000) {
            r += char16_t(0xD800 + ((code - 0x10000) >> 10));
            r += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else
            r += char16_t(code);
    }
    return r;
}

// The style attribute's declarations less those that escape; empty when
// none stays. An escaped character (a quotation mark inside a string among
// them) ends nothing, as in CSS.
String CleanStyle(StringView Style)
{
    std::vector<String> kept;
    size_t start = 0;
    char16_t quote = 0;
    int depth = 0;
    for (size_t i = 0; i <= Style.size(); ++i) {
        const char16_t c = i < Style.size() ? Style[i] : u';';
        if (c == u'\\' && i + 1 < Style.size()) {
            ++i;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            if (i < Style.size())
                continue;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        } else if (c == u'(') {
            ++depth;
            continue;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
            continue;
        }
        if (c != u';' || (depth > 0 && i < Style.size()))
            continue;
        const String decl = plat::Trim(String(Style.substr(start, i - start)));
        start = i + 1;
        const size_t colon = decl.find(u':');
        if (decl.empty() || colon == String::npos)
            continue;
        String name, value;
        for (char16_t ch : plat::LowerCaseASCII(UnescapedCSS(decl.substr(0, colon))))
            if (ch > u' ')
                name += ch;
        for (char16_t ch : plat::LowerCaseASCII(UnescapedCSS(decl.substr(colon + 1))))
            if (ch > u' ')
                value += ch;
        if (quote || name.empty() || EscapingDeclaration(name, value))
            continue;
        kept.push_back(decl);
    }
    String r;
    for (const String& d : kept)
        r += (r.empty() ? u"" : u"; ") + d;
    return r;
}

// Where the run of S from At that ends at a Stop character outside
// strings and brackets ends (S.size() when none).
size_t SheetPartEnd(StringView S, size_t At, StringView Stops)
{
    int depth = 0;
    for (size_t i = At; i < S.size(); ++i) {
        const char16_t c = S[i];
        if (c == u'"' || c == u'\'') {
            while (++i < S.size() && S[i] != c)
                if (S[i] == u'\\')
                    ++i;
        } else if (c == u'\\')
            ++i;
        else if (depth == 0 && Stops.find(c) != StringView::npos)
            return i;
        else if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
            --depth;
    }
    return S.size();
}

// The at-rules whose block holds rules; what another holds (fonts, the
// printed page, rules of an unknown kind) is not the page's content.
bool HoldsRules(StringView Prelude)
{
    const size_t end = std::min(Prelude.find_first_of(u" \t\r\n("), Prelude.size());
    return OneOf(plat::LowerCaseASCII(Prelude.substr(0, end)),
        { u"@media", u"@supports", u"@layer", u"@container", u"@keyframes", u"@-webkit-keyframes",
            u"@-moz-keyframes" });
}

// The rules of S[From, To), comments gone, cleaned and joined by Between;
// a block that is not closed ends with the text, as in a page.
String CleanSheetRules(StringView S, size_t From, size_t To, StringView Between)
{
    const StringView part = S.substr(From, To - From);
    String r;
    for (size_t i = 0; i < part.size();) {
        const size_t open = SheetPartEnd(part, i, u"{;}");
        const String prelude = plat::Trim(String(part.substr(i, open - i)));
        if (open >= part.size() || part[open] != u'{') {
            // A statement (an import, a character set) or a stray end.
            i = open + 1;
            continue;
        }
        const size_t close = SheetPartEnd(part, open + 1, u"}");
        const StringView body = part.substr(open + 1, close - open - 1);
        i = close + 1;
        if (prelude.empty())
            continue;
        String kept;
        if (prelude.front() == u'@') {
            if (HoldsRules(prelude)) {
                kept = CleanSheetRules(part, open + 1, close, u" ");
                if (!kept.empty())
                    kept = u"{ " + kept + u" }";
            }
        } else if (SheetPartEnd(body, 0, u"{") == body.size()) {
            // Rules nested in a rule are not read: it goes whole rather
            // than keep what was not cleaned.
            kept = CleanStyle(body);
            if (!kept.empty())
                kept = u"{ " + kept + u" }";
        }
        if (!kept.empty())
            r += (r.empty() ? String() : String(Between)) + prelude + u" " + kept;
    }
    return r;
}

// CleanStyle through a memory of the styles already cleaned: a pasted page
// repeats a few style attributes on every run of its text (converted RTF
// writes one per span). What it keeps is bounded, and a full memory starts
// afresh.
const String& CleanedStyle(const String& Style)
{
    constexpr size_t kKept = 1024;
    thread_local std::unordered_map<String, String> done;
    if (const auto it = done.find(Style); it != done.end())
        return it->second;
    if (done.size() >= kKept)
        done.clear();
    return done.emplace(Style, CleanStyle(Style)).first->second;
}

void CleanAttributes(TQzNode& N)
{
    TQzAttributes* a = N.Attributes();
    if (!a)
        return;
    std::vector<String> drop;
    std::vector<std::pair<String, String>> restyle;
    for (int i = 0; i < a->Count(); ++i) {
        const String name = plat::LowerCaseASCII(a->GetName(i));
        const String& value = a->GetValue(i);
        if (name.starts_with(u"on") || name == u"srcdoc" || name == u"http-equiv"
            || (IsAddressAttribute(name) && !InertAddresses(name, value)))
            drop.emplace_back(a->GetName(i));
        else if (name == u"style") {
            const String& s = CleanedStyle(value);
            if (s.empty())
                drop.emplace_back(a->GetName(i));
            else if (s != value)
                restyle.emplace_back(String(a->GetName(i)), s);
        }
    }
    for (const String& d : drop)
        a->ClearAttr(d);
    for (auto& [name, value] : restyle)
        N.SetAttr(name, value);
}

// Top: N is the fragment's root or a document wrapper at its top. Reread
// is set where the tree is not the one its markup reads to: a wrapper went
// from inside other markup (what it held may then stand where the parser
// would not put it, a cell in a table without a row), or a tag's name is
// not read back as written. The tree is then read again from its markup.
void CleanChildren(THtmlNode& N, bool Top, bool& Reread)
{
    for (int i = 0; i < N.Count();) {
        THtmlNode* c = N.GetNode(i);
        if (!c) {
            N.DeleteChild(N.TQzNode::GetNode(i));
            continue;
        }
        using TT = THTMLTokenType;
        const String tag = plat::LowerCaseASCII(c->Tag());
        if (c->TagType == TT::htComment || c->TagType == TT::htDirective || c->TagType == TT::htCData
            || c->TagType == TT::htScript || c->TagType == TT::htStyle || tag == u"!" || tag.starts_with(u"?")
            || DroppedWhole(tag)) {
            N.DeleteChild(c);
            continue;
        }
        if (tag.empty()) {
            ++i;
            continue;
        }
        // "<br/ >" names a "br/" that holds what follows; written out it
        // reads as a "br" before it.
        if (tag.find(u'/') != String::npos)
            Reread = true;
        CleanChildren(*c, Top && Unwrapped(tag), Reread);
        if (Unwrapped(tag)) {
            if (!Top)
                Reread = true;
            // Its (cleaned) children take its place and are passed over.
            const int n = c->Count();
            c->MoveChildrentoParent(true);
            N.DeleteChild(c);
            i += n;
            continue;
        }
        CleanAttributes(*c);
        ++i;
    }
    // Texts that stood apart only by what went are one text, as the
    // markup left reads: the tree is the one its markup parses to.
    for (int i = 1; i < N.Count();) {
        TQzNode* a = N.TQzNode::GetNode(i - 1);
        TQzNode* b = N.TQzNode::GetNode(i);
        if (!a->Tag().empty() || !b->Tag().empty()) {
            ++i;
            continue;
        }
        a->SetContent(a->Content() + b->Content());
        N.DeleteChild(b);
    }
}

bool IsCollapsible(char16_t C)
{
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

// Edited text guards a blank at its ends with a no-break space, as if a
// block's edge stood there; where pasted inline content is to follow it
// the blank shows as it stands, and stays the plain space it was.
void UnguardBlank(TTextElement* T, size_t At)
{
    String c = T->Content();
    if (At >= c.size() || c[At] != u'\u00A0')
        return;
    c[At] = u' ';
    T->SetContent(c);
    T->Text = T->Content();
}

// The first line element of Block's subtree, nil when none.
TElement* FirstLineElementOf(TElement* Block)
{
    return Block->IsLineElement() ? Block : editdetail::FirstLineElementIn(Block);
}

// The last line element of E's subtree (E itself when it is one).
TElement* LastLineElementOf(TElement* E)
{
    TElement* e = editdetail::LastDescendant(E);
    while (e && !e->IsLineElement()) {
        TElement* prev = e->PreviousLineElement();
        e = prev && IsInside(E, prev) ? prev : nullptr;
    }
    return e;
}

// The top-level nodes of the fragment: the root's children, or the root
// itself when it is the fragment's single top element.
std::vector<THtmlNode*> TopNodes(THtmlNode* Root)
{
    std::vector<THtmlNode*> r;
    if (!Root->Tag().empty())
        r.push_back(Root);
    else
        for (int i = 0; i < Root->Count(); ++i)
            if (THtmlNode* n = Root->GetNode(i))
                r.push_back(n);
    return r;
}

String HtmlOf(THtmlNode* N)
{
    return N->Parent() ? N->OuterHTML() : (N->Tag().empty() ? N->InnerHTML() : N->OuterHTML());
}

// The blocks that become items when they land in a list: tables, lists and
// their parts keep their tags.
bool BecomesItem(StringView Tag)
{
    return THtmlAnalyzer::IsBlockTag(Tag)
        && !OneOf(Tag,
            { u"table", u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"caption", u"ul", u"ol", u"dl", u"dd",
                u"dt", u"hr", u"li" });
}

bool IsPlainFormatting(StringView Tag)
{
    return OneOf(Tag,
        { u"b", u"i", u"u", u"s", u"sub", u"sup", u"code", u"em", u"strong", u"cite", u"strike", u"del", u"ins" });
}

// Unwraps the fragment's top-level formatting elements (without attributes
// of their own) that the caret already stands inside, the equivalent tags
// counted as one. The root itself, a fragment that is only formatting,
// keeps its tag.
void RemoveFormattingAround(THtmlNode* Root, TElement* Caret)
{
    const auto around = [Caret](StringView Tag) {
        for (TElement* p = Caret->Parent(); p; p = p->Parent())
            if (SameFormatTag(p->Tag(), Tag))
                return true;
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < Root->Count() && !changed; ++i) {
            THtmlNode* c = Root->GetNode(i);
            if (!c || !IsPlainFormatting(plat::LowerCaseASCII(c->Tag())) || (c->Attributes() && c->Attributes()->Count() > 0)
                || !around(plat::LowerCaseASCII(c->Tag())))
                continue;
            c->MoveChildrentoParent(true);
            Root->DeleteChild(c);
            changed = true;
        }
    }
}

// Rows or cells copied without their table (a browser's copy of part of a
// table) get one: alone they would stand in a paragraph. Such a copy is
// small; it is put in its table through the parser, as markup that came
// with one would be read. Open and Close: the table's tags around it.
bool NeedsTable(THtmlNode& Tree, StringView& Open, StringView& Close)
{
    StringView first;
    for (int i = 0; i < Tree.Count() && first.empty(); ++i)
        first = Tree.GetNode(i)->Tag();
    if (Tree.FindNode(u"table"))
        return false;
    if (OneOf(first, { u"tr", u"tbody", u"thead", u"tfoot" }))
        Open = u"<table>", Close = u"</table>";
    else if (OneOf(first, { u"td", u"th" }))
        Open = u"<table><tr>", Close = u"</tr></table>";
    else
        return false;
    return true;
}

std::unique_ptr<THtmlNode> ParsedTree(const String& Html)
{
    auto root = std::make_unique<THtmlNode>();
    root->Parse(Html);
    return root;
}

// Whether the tree's markup is empty: a tagged child always writes some,
// and what is left (texts, most often none) is soon written.
bool WritesNothing(THtmlNode& Root)
{
    for (int i = 0; i < Root.Count(); ++i)
        if (const TQzNode* c = Root.TQzNode::GetNode(i); c && !c->Tag().empty())
            return false;
    return Root.InnerHTML().empty();
}

// Outside HTML parsed once and cleaned: the analysis and the insertion
// read this tree itself, which is the one its cleaned markup parses to.
struct TCleanFragment {
    std::unique_ptr<THtmlNode> Tree;
    // The cleaned markup when the tree had to be read again from it.
    String Markup;
    bool Reread = false;
    // The blanks that opened the cleaned markup: read as nothing, they are
    // not in the tree.
    String Opening;

    explicit TCleanFragment(const String& Html)
        : Tree(ParsedTree(Html))
    {
        CleanChildren(*Tree, true, Reread);
        if (Reread) {
            Markup = Tree->InnerHTML();
            Tree = ParsedTree(Markup);
            return;
        }
        // Those written escaped (controls below the tab) stay.
        if (TQzNode* first = Tree->Count() > 0 ? Tree->TQzNode::GetNode(0) : nullptr; first && first->Tag().empty()) {
            const String& text = first->Content();
            size_t n = 0;
            while (n < text.size() && text[n] >= u'\t' && text[n] <= u' ')
                ++n;
            Opening = text.substr(0, n);
            if (n == text.size())
                Tree->DeleteChild(first);
            else if (n > 0)
                first->SetContent(text.substr(n));
        }
    }
    String CleanMarkup() const { return Reread ? Markup : Opening + Tree->InnerHTML(); }
    bool Empty() const { return Reread ? Markup.empty() : Opening.empty() && WritesNothing(*Tree); }
    void PutInTable()
    {
        StringView open, close;
        if (NeedsTable(*Tree, open, close))
            Tree = ParsedTree(String(open) + CleanMarkup() + String(close));
    }
};

// The inserted markup read into the span that carries it in, unstyled:
// the span goes before the layout, which styles what it held where it
// lands. Styled inside the span as well, a large paste was styled twice.
void ReadInserted(TQzDocument& Doc, TElement* Span, const String& Html)
{
    Span->THtmlNode::SetInnerHTML(Html);
    Doc.SetNeedRecalc(true);
    Doc.NeedRepaint = true;
    Doc.IndexesStale = true;
}

// Suspends the undo history while it lives: the step an edit records
// first covers all it does after.
struct THistoryHold {
    bool& Flag;
    bool Was;
    explicit THistoryHold(bool& F) : Flag(F), Was(F) { }
    void Hold() { Flag = true; }
    ~THistoryHold() { Flag = Was; }
};

} // namespace

bool SameFormatTag(StringView A, StringView B)
{
    return FormatOf(A) == FormatOf(B);
}

String CleanOutsideHtml(const String& Html)
{
    std::unique_ptr<THtmlNode> tree = ParsedTree(Html);
    bool reread = false;
    CleanChildren(*tree, true, reread);
    return tree->InnerHTML();
}

String CleanOutsideStyleSheet(StringView Css)
{
    // Comments, and the markup comment a page's sheet is often wrapped
    // in, are blanks; strings stay whole.
    String text;
    text.reserve(Css.size());
    for (size_t i = 0; i < Css.size();) {
        const char16_t c = Css[i];
        if (c == u'"' || c == u'\'') {
            size_t e = i + 1;
            while (e < Css.size() && Css[e] != c)
                e += Css[e] == u'\\' ? 2 : 1;
            e = std::min(e + 1, Css.size());
            text.append(Css.substr(i, e - i));
            i = e;
        } else if (c == u'\\') {
            text.append(Css.substr(i, 2));
            i += 2;
        } else if (Css.substr(i, 2) == u"/*") {
            const size_t e = Css.find(u"*/", i + 2);
            i = e == StringView::npos ? Css.size() : e + 2;
            text += u' ';
        } else if (Css.substr(i, 4) == u"<!--" || Css.substr(i, 3) == u"-->") {
            i += Css[i] == u'<' ? 4 : 3;
            text += u' ';
        } else {
            text += c;
            ++i;
        }
    }
    return CleanSheetRules(text, 0, text.size(), u"\r\n");
}

TElement* THtmlEditor::AddHTMLAtCursor(const String& HTML)
{
    if (HTML.empty())
        return nullptr;
    if (!FDoc)
        throw EHtmlEditorException(u"Document is not created");
    // Trusted markup is read as it stands.
    std::optional<TCleanFragment> clean;
    if (CleanPastedHTML)
        clean.emplace(HTML);
    if (clean ? clean->Empty() : HTML.empty())
        return nullptr;

    THistoryHold hold(DisableHistory);
    bool recorded = false;
    auto record = [&](TElement* Top) {
        if (!recorded) {
            DocChanged(Top ? Top : FDoc.get(), eopOther);
            recorded = true;
        }
        hold.Hold();
    };
    if (Selected()) {
        // The deletion and the insertion are one step: its snapshot holds
        // the selection and the parent of the block where the caret ends.
        TElement* s = FDoc->Selection->RealStartElement();
        TElement* e = FDoc->Selection->RealEndElement();
        TElement* block = ElementCast(s->NearestBlockParent());
        TElement* from = block && block->Parent() ? block->Parent() : s;
        record(ElementCast(from->CommonParentWith(e)));
        DeleteSelection();
    }
    if (!fCurrent)
        CaretStart();
    if (!fCurrent) {
        // No place for a caret: the fragment goes at the body's end (what
        // the body holds without a caret place, a rule or an empty table,
        // stays).
        TElement* body = ElementCast(FDoc->Body());
        if (!body)
            return nullptr;
        record(body);
        const String markup = clean ? clean->CleanMarkup() : HTML;
        if (TrackChanges) {
            TElement* mark = FDoc->CreateElement(u"div");
            body->Add(mark);
            mark->SetAttribute(u"class", u"_added");
            mark->SetAttribute(u"title", ChangeTitle());
            mark->AddHTML(markup);
        } else
            body->AddHTML(markup);
        SetModified(true);
        Refresh(true);
        CaretEnd();
        ResetSelection();
        return body;
    }
    if (fCurrent->UpTo(u"xtemplate") || !CanEditElement(fCurrent))
        return nullptr;

    std::unique_ptr<THtmlNode> tree;
    if (clean) {
        clean->PutInTable();
        tree = std::move(clean->Tree);
    } else {
        tree = ParsedTree(HTML);
        if (StringView open, close; NeedsTable(*tree, open, close))
            tree = ParsedTree(String(open) + HTML + String(close));
    }
    THtmlAnalyzer a(std::move(tree));
    THtmlNode* root = a.Root();
    TElement* block = ElementCast(fCurrent->NearestBlockParent());
    TElement* result = nullptr;
    if (!fEditorOptions.Contains(eoDisableBlockJoinOnPaste) && block) {
        // A paragraph pasted into the middle of a paragraph adds its text
        // to it. At the block's start (a wrapped line's start is inside the
        // paragraph) the pasted block stands before it instead.
        TElement* first = FirstLineElementOf(block);
        const bool atStart = first == fCurrent && Caret.CurrentChar <= FirstCharOf(fCurrent);
        if (!atStart) {
            if (!root->Tag().empty()) {
                if (root->Tag() == block->Tag() && !THtmlAnalyzer::NodeHasBlocks(root)) {
                    root->SetTag(StringView());
                    if (TQzAttributes* at = root->Attributes())
                        at->Clear();
                }
            } else if (THtmlNode* f = a.FirstNode();
                       f && f != root && f->Tag() == block->Tag() && !THtmlAnalyzer::NodeHasBlocks(f)) {
                f->MoveChildrentoParent(true);
                root->DeleteChild(f);
            }
        }
    }
    if (root->Tag().empty() && root->Count() == 0)
        return nullptr;
    // Everything from here on changes the caret's block alone, or for
    // blocks its container: on a large page only that box is styled and
    // laid out again, once after the insertion and once more only where
    // the caret's placing edited the tree after that.
    struct TInsertBox {
        THtmlEditor& Ed;
        ~TInsertBox() { Ed.fInsertBox = Ed.fInsertFirst = nullptr, Ed.fInsertBegun = false; }
    } insertBox { *this };
    auto beginBox = [&](TElement* Box, TElement* First = nullptr) {
        fInsertBox = Box;
        fInsertFirst = First;
        fInsertBegun = Box && FDoc->BeginSubtreeEdit(Box, First);
    };

    if (a.PlainText()) {
        record(fCurrent->Parent());
        beginBox(block);
        InsertTextAtCaret(root->InnerText(), String());
        result = fCurrent;
    } else if (a.HasBlocks()) {
        // The step holds the caret's block alone, and the undo takes away
        // as many children of its container as stand there after: not the
        // container's markup (the body, for a paragraph of a large page).
        TElement* top = block && block->Parent() ? ElementCast(block->Parent()) : block;
        TQzEditorState* span = nullptr;
        const int children = top ? top->Count() : 0;
        if (!recorded && !DisableHistory && top && top != block && block != FDoc->Body() && !block->Tag().empty()) {
            DocChanged(nullptr, eopOther);
            auto state = std::make_unique<TQzEditorState>(*this, block, 1);
            span = state.get();
            History->Append(std::move(state));
            recorded = true;
            hold.Hold();
        } else
            record(top);
        // Of the body (the page), the caret's block and the blocks that
        // come after it: the rest of the page keeps its boxes and moves.
        beginBox(top, top == FDoc->Body() ? block : nullptr);
        // The blanks on the side of the text that faces a block (a copy's
        // line ends) collapse in the page: they add nothing. Before or
        // after inline content ("with <b>bold</b>") a blank is the space
        // between two words and stays.
        const TQzNode* afterLeading = nullptr;
        const TQzNode* beforeTrailing = nullptr;
        for (int i = 0; i < root->Count() && !afterLeading; ++i)
            if (!root->GetNode(i)->Tag().empty())
                afterLeading = root->GetNode(i);
        for (int i = root->Count(); i > 0 && !beforeTrailing; --i)
            if (!root->GetNode(i - 1)->Tag().empty())
                beforeTrailing = root->GetNode(i - 1);
        const auto facesBlock = [](const TQzNode* N) { return !N || THtmlAnalyzer::IsBlockOrHasBlocks(N); };
        // A kept run of them shows as one space, whatever line ends it holds.
        String leading = a.LeadingText(), trailing = a.TrailingText();
        size_t end = leading.size(), start = 0;
        while (end > 0 && IsCollapsible(leading[end - 1]))
            --end;
        const bool blankBefore = end < leading.size() && !facesBlock(afterLeading);
        if (end < leading.size())
            leading.replace(end, String::npos, blankBefore ? u" " : u"");
        while (start < trailing.size() && IsCollapsible(trailing[start]))
            ++start;
        // Where the blocks split the caret's block, the trailing text starts
        // the part after them, a line of its own: nothing stands before it.
        const bool blankAfter = start > 0 && !facesBlock(beforeTrailing) && !a.MustSplitBlock(fCurrent);
        if (start > 0)
            trailing.replace(0, start, blankAfter ? u" " : u"");
        if (!leading.empty() || !trailing.empty()) {
            InsertTextAtCaret(leading, trailing);
            if (CurrentIsText()) {
                const size_t at = size_t(std::max(Caret.CurrentChar, 1) - 1);
                if (blankBefore && at > 0)
                    UnguardBlank(CurrentText(), at - 1);
                if (blankAfter)
                    UnguardBlank(CurrentText(), at);
            }
            LayOutInsertBox();
        }
        // A fragment that is one block holds its text inside.
        if (root->Tag().empty()) {
            a.DeleteLeadingText();
            a.DeleteTrailingText();
        }
        // Loose items gather into a list; a list pasted whole is one.
        if (root->Tag().empty() && !fCurrent->UpTo({ u"ul", u"ol" }))
            a.CheckListItems();
        if (a.MustSplitBlock(fCurrent))
            result = InsertBlocks(a);
        else
            result = InsertInlineRun(root, root);
        if (span && !History->Stack.empty() && History->Stack.back().get() == span) {
            span->Replaces += top->Count() - children;
            // Blocks pasted before the caret's block now stand at its
            // place, and the undo knows the run it replaces by the tag of
            // what stands first there.
            if (const TQzNode* at = top->GetNode(span->Path.back()))
                span->Tag = at->Tag();
        }
    } else {
        RemoveFormattingAround(root, fCurrent);
        record(fCurrent->Parent());
        beginBox(block);
        result = InsertInlineRun(root, root);
    }
    SetModified(true);
    if (fInsertBegun && FDoc->LaidOutAsItStands()) {
        FDoc->BeginSubtreeEdit(nullptr);
        FDoc->ResetCache();
        Repaint();
        UpdateCaret();
    } else
        RefreshBox(fInsertBox, fInsertBegun);
    ResetSelection();
    if (AfterChange)
        AfterChange(this);
    return result;
}

void THtmlEditor::InsertTextAtCaret(const String& Before, const String& After)
{
    const String s = Before + After;
    if (!fCurrent->IsText() || fCurrent->IsLineBreak()) {
        TTextElement* t = AddTextElement(fCurrent, nullptr, s);
        MarkAdded(t);
        fCurrent = t;
        Caret.CurrentChar = int32_t(Before.size()) + 1;
        return;
    }
    if (TracksPaste(fCurrent)) {
        // The pasted text is a text of its own inside the added mark,
        // between the halves of the one it lands in.
        TTextElement* t = CurrentText();
        if (t->Content() == u"\u00A0" && IsEmptyBlock(ElementCast(t->NearestBlockParent())))
            t->SetAndPrepareContent(s); // the empty block's placeholder gives way
        else {
            TTextElement *l = nullptr, *r = nullptr;
            SplitTextAt(t, Caret.CurrentChar, l, r);
            t = l ? AddTextElement(nullptr, l, s) : AddTextElement(r, nullptr, s);
        }
        MarkAdded(t);
        fCurrent = t;
        Caret.CurrentChar = int32_t(Before.size()) + 1;
        return;
    }
    auto* t = CurrentText();
    String content = t->Content();
    int32_t at = std::max(Caret.CurrentChar, 1);
    if (content == u"\u00A0") {
        // The placeholder of an empty block gives way.
        content.clear();
        at = 1;
    }
    if (at > int32_t(content.size()))
        at = int32_t(content.size()) + 1;
    content.insert(size_t(at - 1), s);
    t->SetAndPrepareContent(content);
    Caret.CurrentChar = at + int32_t(Before.size());
}

TElement* THtmlEditor::InsertInlineRun(THtmlNode* First, THtmlNode* Last)
{
    TElement* left = nullptr;
    TElement* right = nullptr;
    TElement* spare = nullptr;
    if (CurrentIsText() && !fCurrent->IsLineBreak()) {
        TTextElement* t = CurrentText();
        if (t->Content() == u"\u00A0") {
            t->SetAndPrepareContent(String());
            left = spare = t;
        } else {
            const String was = t->Content();
            TTextElement *l = nullptr, *r = nullptr;
            SplitTextAt(t, Caret.CurrentChar, l, r);
            // The split guards the blanks at its two new ends as if a
            // block's edge stood there; the run goes between them instead,
            // and they show as the plain spaces they were.
            if (l && r) {
                const size_t cut = l->Content().size();
                if (cut > 0 && cut < was.size() && was[cut - 1] == u' ')
                    UnguardBlank(l, cut - 1);
                if (cut < was.size() && was[cut] == u' ')
                    UnguardBlank(r, 0);
            }
            left = l;
            right = r;
        }
    } else
        left = spare = AddTextElement(fCurrent, nullptr, String());
    // A tracked paste stays in its holder, the added mark: an item where it
    // lands in a list.
    const TElement* at = left ? left : right;
    const bool list = at->Parent()->Tag() == u"ul" || at->Parent()->Tag() == u"ol";
    TElement* span = FDoc->CreateElement(list && TracksPaste(at) ? u"li" : u"span");
    if (left)
        left->Parent()->InsertAfter(left, span);
    else
        right->Parent()->InsertBefore(right, span);
    String inner;
    for (THtmlNode* n = First; n; n = static_cast<THtmlNode*>(n->NextSibling())) {
        inner += HtmlOf(n);
        if (n == Last)
            break;
    }
    ReadInserted(*FDoc, span, inner);
    return DissolveInserted(span, left, right, spare, false);
}

void THtmlEditor::LayOutInsertBox()
{
    if (fInsertBegun) {
        FDoc->ResetCache();
        FDoc->FinishSubtreeEdit(fInsertBox);
    } else {
        FDoc->RecalcIndexes();
        FDoc->RecalcStyles();
        FDoc->Recalc();
    }
    TElement* first = fInsertFirst && fInsertFirst->Parent() == fInsertBox ? fInsertFirst : nullptr;
    fInsertBegun = fInsertBox && FDoc->BeginSubtreeEdit(fInsertBox, first);
}

bool THtmlEditor::TracksPaste(const TElement* At) const
{
    return TrackChanges && At && !IsInAddedChange(const_cast<TElement*>(At));
}

TElement* THtmlEditor::DissolveInserted(TElement* Span, TElement* Left, TElement* Right, TElement* Spare, bool Blocks)
{
    RemoveDisallowedTags(Span);
    TElement* result = Span->Count() > 0 ? ElementCast(Span->GetNode(0)) : nullptr;
    TElement* lastChild = Span->Count() > 0 ? ElementCast(Span->GetNode(Span->Count() - 1)) : nullptr;
    if (TracksPaste(Span)) {
        Span->SetAttribute(u"class", u"_added");
        Span->SetAttribute(u"title", ChangeTitle());
    } else {
        Span->MoveChildrentoParent(true);
        RemoveElement(Span);
    }
    // The caret's place below is read from the new lines. The box stays
    // open for what the placing and the caller still change.
    LayOutInsertBox();
    TElement* to = lastChild ? LastLineElementOf(lastChild) : nullptr;
    int32_t toChar = to ? EndCharOf(to) : 1;
    if (!Blocks && !to && Right)
        to = Right, toChar = FirstCharOf(Right);
    if (!to && Left)
        to = Left, toChar = EndCharOf(Left);
    // An empty text the split left behind goes, unless the caret needs it.
    if (Spare && Spare != to && Spare->Parent() && static_cast<TTextElement*>(Spare)->Content().empty()) {
        if (fCurrent == Spare)
            fCurrent = nullptr;
        RemoveElement(Spare);
    }
    if (to) {
        fCurrent = to;
        Caret.CurrentChar = toChar;
    }
    return result;
}

TElement* THtmlEditor::InsertBlocks(THtmlAnalyzer& A)
{
    THtmlNode* root = A.Root();
    StringView top = root->Tag();
    if (top.empty() && root->Count() == 1)
        top = root->GetNode(0)->Tag();
    const bool single = A.SingleBlock();
    const bool whole = single
        && (fEditorOptions.Contains(eoDisableBlockJoinOnPaste) || OneOf(top, { u"table", u"tr", u"td", u"ul", u"ol" }));
    TElement* result = nullptr;
    if (!whole) {
        // A leading inline run joins the caret's line first.
        std::vector<THtmlNode*> nodes = TopNodes(root);
        size_t n = 0;
        while (n < nodes.size() && !THtmlAnalyzer::IsBlockOrHasBlocks(nodes[n]))
            ++n;
        if (n > 0 && nodes[0] != root) {
            result = InsertInlineRun(nodes[0], nodes[n - 1]);
            for (size_t i = 0; i < n; ++i)
                root->DeleteChild(nodes[i]);
            // The run's layout numbered what it added; the page is numbered
            // again only where something left it stale (on a large page a
            // whole numbering cost more than the rest of a small paste).
            FDoc->CheckIndexes();
        }
    }
    TElement* block = ElementCast(fCurrent->NearestBlockParent());
    if (!block || !block->Parent())
        throw EHtmlEditorException(u"Cannot split block - " + DefaultParaTag + u" element not found");
    // An empty block (its placeholder alone) gives way to the blocks, as
    // a browser's editor does.
    const bool replace = IsEmptyBlock(block);
    TElement* left = nullptr;
    TElement* right = nullptr;
    if (CurrentIsText() && !fCurrent->IsLineBreak()) {
        TTextElement *l = nullptr, *r = nullptr;
        SplitTextAt(CurrentText(), Caret.CurrentChar, l, r);
        left = l;
        right = r;
    } else
        left = fCurrent;
    // A tracked paste of blocks stays in a block of its own, the added mark.
    TElement* span = FDoc->CreateElement(TracksPaste(block) ? u"div" : u"span");
    if (!left && right == FirstLineElementOf(block))
        block->Parent()->InsertBefore(block, span);
    else {
        TElement* point = right;
        if (!point) {
            TElement* next = left->NextLineElement();
            point = next && IsInside(block, next) ? next : nullptr;
        }
        if (point) {
            TElement* second = SplitBlockBefore(block, point);
            if (!right)
                right = FirstLineElementOf(second);
        }
        block->Parent()->InsertAfter(block, span);
    }
    // Blocks landing in a list become its items.
    TElement* holder = span->Parent();
    if (holder->Tag() == u"ul" || holder->Tag() == u"ol") {
        for (THtmlNode* n : TopNodes(root))
            if (BecomesItem(n->Tag()))
                n->SetTag(StringView(u"li"));
    }
    ReadInserted(*FDoc, span, root->Tag().empty() ? root->InnerHTML() : root->OuterHTML());
    TElement* first = DissolveInserted(span, left, right, nullptr, true);
    if (!result)
        result = first;
    if (replace && block->Parent() && IsEmptyBlock(block)) {
        RemoveElement(block);
        left = right = nullptr;
    }
    // One block pasted into a block's text leaves the caret where the rest
    // of that text goes on, just after the paste. With nothing after the
    // caret the caret stays after the pasted block's last character, where
    // the placing above put it: back at the end of the text before, the
    // next letters typed would land before the paste (a browser's editor
    // puts them after it too).
    if (single && !whole && right && right->Parent())
        fCurrent = right, Caret.CurrentChar = FirstCharOf(right);
    return result;
}

void THtmlEditor::RemoveDisallowedTags(TElement* Node)
{
    FilterInserted(Node, Node->Parent());
}

void THtmlEditor::FilterInserted(TElement* Node, TElement* Receiver)
{
    for (int i = 0; i < Node->Count();) {
        TElement* c = ElementCast(Node->GetNode(i));
        if (!c) {
            ++i;
            continue;
        }
        // Deeper down the schema is asked about the parent each element
        // has within the inserted content.
        if (c->IsText() || CanInsertTag(Receiver, c->Tag())) {
            FilterInserted(c, c);
            ++i;
            continue;
        }
        c->MoveChildrentoParent(true);
        RemoveElement(c);
    }
}

} // namespace qz
