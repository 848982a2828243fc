// Inline formatting of the selection: putting selected characters into an
// element of a tag (cut exactly at the selection's bounds) and taking a
// tag's format off them again, or, in a cell selection, CSS on the cells.
// None of these records an undo step: the callers do, before they call.

#include <algorithm>
#include <cmath>
#include <map>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/blockplaces_p.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "htmlpars/tree/attributes.h"
#include "platform/text/ustring.h"

namespace qz {

using editdetail::TextOf;

namespace {

bool IsInlineFormatting(TElement* E)
{
    if (!E || E->IsText() || !E->BaseStyle())
        return false;
    const TDisplayStyle d = E->BaseStyle()->Display();
    return d == dsInline || d == dsInlineBlock;
}

plat::String AttributeText(TElement* E)
{
    return E->Attributes() ? E->Attributes()->AsString() : plat::String();
}

plat::String Lower(plat::StringView S)
{
    plat::String r(S);
    for (char16_t& c : r)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return r;
}

// The one format several tags write.
plat::String FormatOf(plat::StringView Tag)
{
    const plat::String t = Lower(Tag);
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

bool SameFormat(plat::StringView A, plat::StringView B)
{
    return FormatOf(A) == FormatOf(B);
}

plat::String Trim(plat::StringView S)
{
    size_t a = 0, b = S.size();
    while (a < b && (S[a] == u' ' || S[a] == u'\t'))
        ++a;
    while (b > a && (S[b - 1] == u' ' || S[b - 1] == u'\t' || S[b - 1] == u';'))
        --b;
    return plat::String(S.substr(a, b - a));
}

// Moves a childless E into the new wrapper W that stands right before it.
// A move marks the document's indexes stale, and renumbering the whole
// tree for every wrapped text would make formatting a selection cost the
// document's size once per text; but E's own index still lies after W's
// and before what follows, so it is kept and the mark taken back.
void MoveIntoWrapper(TQzDocument& Doc, TElement* W, TElement* E)
{
    const bool stale = Doc.IndexesStale;
    const int64_t index = E->Index;
    W->Add(E);
    if (E->Count() == 0 && W->Index < index) {
        E->Index = index;
        Doc.IndexesStale = stale;
    }
}

} // namespace

void THtmlEditor::StyleOfAttributes(TQzDocument& Doc, const plat::String& Attributes, plat::String& Name,
    plat::String& Value)
{
    Name.clear();
    Value.clear();
    if (Attributes.empty())
        return;
    // Parsed into a scratch element: the attribute text may quote and
    // escape its values as any start tag does.
    std::unique_ptr<TElement> tmp(Doc.CreateElement(u"span"));
    tmp->ParseAttributes(plat::StringView(Attributes));
    const plat::String style = tmp->GetAttribute(u"style");
    const size_t colon = style.find(u':');
    if (colon == plat::String::npos)
        return;
    Name = Trim(plat::StringView(style).substr(0, colon));
    Value = Trim(plat::StringView(style).substr(colon + 1));
}

TTextElement* THtmlEditor::WrapbyTag(TTextElement* E, const plat::String& Tag, const plat::String& Attributes,
    const plat::String& PropName, const plat::String& PropValue, int32_t StartPos, int32_t EndPos)
{
    try {
        bool whole = StartPos <= E->FirstChar() && EndPos >= E->LastChar();
        if (PropName.empty()) {
            for (TElement* p = E->Parent(); IsInlineFormatting(p); p = p->Parent())
                if (Lower(p->Tag()) == Lower(Tag) && AttributeText(p) == Attributes)
                    return E;
        } else if (whole) {
            // The span that already sets this property of this whole text
            // takes the new value instead of a second span around it.
            for (TElement* p = E->Parent(); IsInlineFormatting(p) && p->Count() == 1; p = p->Parent())
                if (p->Tag() == Tag && p->SelfStyleSheet() && !p->SelfStyleSheet()->ValuebyName(PropName).empty()) {
                    p->AddCSS(PropName + u":" + PropValue, true, 0);
                    return E;
                }
        }
        TElement* node = E;
        TElement* parent = E->Parent();
        if (parent && parent->Tag() == u"xtemplate") {
            // A template field is formatted whole, never cut.
            node = parent;
            parent = parent->Parent();
            whole = true;
        }
        if (!parent || !CanInsertTag(parent, Tag))
            return E;
        TElement* w = FDoc->CreateElement(Tag);
        parent->InsertBefore(node, w);
        if (!Attributes.empty())
            w->ParseAttributesString(Attributes);
        MoveIntoWrapper(*FDoc, w, node);
        if (whole)
            return E;
        plat::String text = TextOf(E);
        if (E->FirstChar() > 1) {
            const int32_t skip = E->FirstChar() - 1;
            text.erase(0, size_t(std::min<int32_t>(skip, int32_t(text.size()))));
            StartPos -= skip;
            EndPos -= skip;
        }
        const int32_t len = int32_t(text.size());
        StartPos = std::clamp(StartPos, 1, len + 1);
        EndPos = std::clamp(EndPos, StartPos - 1, len);
        TTextElement* result = E;
        if (StartPos > 1)
            AddTextElement(w, nullptr, text.substr(0, size_t(StartPos - 1)));
        if (EndPos < len)
            result = AddTextElement(nullptr, w, text.substr(size_t(EndPos)));
        E->SetAndPrepareContent(text.substr(size_t(StartPos - 1), size_t(EndPos - StartPos + 1)));
        return result;
    } catch (const plat::Exception& e) {
        throw EHtmlEditorException(u"WrapbyTag: " + e.Message());
    }
}

void THtmlEditor::WrapWholeElement(TElement* E, const plat::String& Tag, const plat::String& Attributes)
{
    TElement* parent = E->Parent();
    if (!parent || !CanInsertTag(parent, Tag))
        return;
    for (TElement* p = parent; IsInlineFormatting(p); p = p->Parent())
        if (Lower(p->Tag()) == Lower(Tag) && AttributeText(p) == Attributes)
            return;
    TElement* w = FDoc->CreateElement(Tag);
    parent->InsertBefore(E, w);
    if (!Attributes.empty())
        w->ParseAttributesString(Attributes);
    MoveIntoWrapper(*FDoc, w, E);
}

void THtmlEditor::MergeIntoParent(TElement* Wrapper)
{
    TElement* parent = Wrapper->Parent();
    bool stale = FDoc->IndexesStale;
    while (Wrapper->Count() > 0) {
        TElement* c = ElementCast(Wrapper->GetNode(0));
        if (!c) {
            Wrapper->DeleteChild(Wrapper->GetNode(0));
            continue;
        }
        // Each child takes an index between what precedes the wrapper and
        // the wrapper: right as long as it has no subtree of its own.
        stale |= c->Count() > 0;
        parent->InsertBefore(Wrapper, c);
        const TElement* before = c->PreviousElement();
        stale |= c->Index >= Wrapper->Index || (before && before->Index >= c->Index);
    }
    FDoc->IndexesStale = stale;
    MoveCaretOutOf(Wrapper);
    parent->DeleteChild(Wrapper);
}

namespace {

// The range of T the selection covers (1-based, both ends included).
void SelectedRange(TDocSelection& Sel, TTextElement* T, int32_t& From, int32_t& To, bool ByLength)
{
    From = T == Sel.RealStartElement() ? Sel.RealStartPos() : 1;
    To = T == Sel.RealEndElement() ? Sel.RealEndPos() - 1 : (ByLength ? int32_t(TextOf(T).size()) : T->LastChar());
}

// The line elements from the selection's real start to its real end.
std::vector<TElement*> SelectedLineElements(TDocSelection& Sel)
{
    std::vector<TElement*> r;
    TElement* end = Sel.RealEndElement();
    for (TElement* e = Sel.RealStartElement(); e; e = e->NextLineElement()) {
        r.push_back(e);
        if (e == end)
            break;
    }
    return r;
}

// The nearest box holding both blocks, and its children that hold each
// (First and Last); nil where one block holds the other.
TElement* RunAround(TElement* A, TElement* B, TElement*& First, TElement*& Last)
{
    First = Last = nullptr;
    for (TElement* box = A->Parent(); box; box = box->Parent()) {
        if (!B->HasAsParent(box))
            continue;
        const auto childOf = [&](TElement* E) {
            while (E && E->Parent() != box)
                E = E->Parent();
            return E;
        };
        First = childOf(A);
        Last = childOf(B);
        if (!First || !Last || First == Last || First->IsText() || Last->IsText())
            break;
        return box;
    }
    First = Last = nullptr;
    return nullptr;
}

// The blocks around the elements, each once, in order.
std::vector<TElement*> BlocksOf(const std::vector<TElement*>& Elements)
{
    std::vector<TElement*> r;
    for (TElement* e : Elements) {
        TElement* b = editdetail::BlockAround(e);
        if (b && (r.empty() || r.back() != b) && std::find(r.begin(), r.end(), b) == r.end())
            r.push_back(b);
    }
    return r;
}

} // namespace

void THtmlEditor::RefreshBlocks(const std::vector<TElement*>& Blocks)
{
    // Only the blocks whose inline content changed are styled again (a
    // whole restyle of a large page costs more than the change); the
    // layout then takes back the flows nothing touched.
    FDoc->ResetCache();
    FDoc->CheckIndexes();
    for (TElement* b : Blocks)
        b->RefreshStyle();
    FDoc->SetNeedRecalc(true);
    FDoc->CalcSize(FDoc->Scene.ViewPort);
    UpdateCaret();
}

void THtmlEditor::TagSelection(const plat::String& Tag, const plat::String& Attributes)
{
    if (!FDoc)
        return;
    try {
        TDocSelection& sel = *FDoc->Selection;
        static const plat::String cellTags[] = { u"span", u"font", u"b", u"i", u"u", u"s" };
        if (sel.CellMode && std::find(std::begin(cellTags), std::end(cellTags), Tag) != std::end(cellTags)) {
            plat::String name, value, css;
            StyleOfAttributes(*FDoc, Attributes, name, value);
            if (!name.empty())
                css = name + u": " + value + u";";
            if (Tag == u"b")
                css += u"font-weight: bold;";
            else if (Tag == u"i")
                css += u"font-style: italic;";
            else if (Tag == u"u")
                css += u"text-decoration: underline;";
            else if (Tag == u"s")
                css += u"text-decoration: line-through;";
            ApplySelectedCellsCSS(css);
            SetModified(true);
            Refresh(false);
            Repaint();
            UpdateCaret();
            return;
        }
        // Whether the caret comes back on the right of a boundary is read
        // from the selection as it was given.
        if (fCurrent)
            Caret.SelectRight = CaretStartsSelection();
        sel.ShrinktoText();
        if (sel.Empty())
            return;
        const std::vector<TElement*> elements = SelectedLineElements(sel);
        const std::vector<TElement*> blocks = BlocksOf(elements);
        // The wraps stay inside the blocks they are in: a run in one block
        // (a word coloured) restyles and lays out that block alone. The
        // caret and the selection are kept from the first block's start,
        // which the wraps do not move, so that finding them again does not
        // walk the page before it. Begun before the attributes are read in
        // a scratch element, whose edit would count as one of the tree
        // since its layout.
        const bool inBlocks = !blocks.empty() && std::none_of(blocks.begin(), blocks.end(), [&](TElement* b) {
            return b == FDoc.get() || b == FDoc->Body();
        });
        TElement* box = inBlocks && blocks.size() == 1 ? blocks[0] : nullptr;
        // Blocks in several children of one box (paragraphs of a page's
        // articles): that run of the box's children is laid out again, and
        // what follows it moves.
        TElement *runFirst = nullptr, *runLast = nullptr;
        if (inBlocks && !box)
            box = RunAround(blocks.front(), blocks.back(), runFirst, runLast);
        editdetail::TQzBlockPlaces places;
        if (inBlocks)
            places.Save(*this, blocks.front(), blocks.back());
        else {
            fCaretSavedPos = fCurrent ? AbsoluteCaretPosition() : -1;
            sel.SaveSelection();
        }
        const bool begun = box && FDoc->BeginSubtreeEdit(box, runFirst, runLast);
        plat::String name, value;
        StyleOfAttributes(*FDoc, Attributes, name, value);
        for (TElement* e : elements) {
            if (e->IsText())
                static_cast<TTextElement*>(e)->TextFlags.Exclude(tfTextPrepared);
            if (!e->IsText()) {
                if (e != sel.RealEndElement() || sel.RealEndPos() > 1)
                    WrapWholeElement(e, Tag, Attributes);
                continue;
            }
            if (e->IsLineBreak())
                continue;
            auto* t = static_cast<TTextElement*>(e);
            int32_t from = 0, to = 0;
            SelectedRange(sel, t, from, to, false);
            if (to >= from)
                WrapbyTag(t, Tag, Attributes, name, value, from, to);
        }
        SetModified(true);
        if (begun)
            RefreshBox(box, true, false);
        else
            RefreshBlocks(blocks);
        if (inBlocks)
            places.Restore(*this);
        else {
            RestoreCaret();
            sel.RestoreSelection();
        }
        Repaint();
        UpdateCaret();
    } catch (const EHtmlEditorException&) {
        FDoc->BeginSubtreeEdit(nullptr);
        throw;
    } catch (const plat::Exception& e) {
        FDoc->BeginSubtreeEdit(nullptr);
        throw EHtmlEditorException(u"TagSelection: " + e.Message());
    }
}

void THtmlEditor::UntagElement(TTextElement* E, TElement* Wrapper, std::vector<TTextElement*>* Pending)
{
    const plat::String tag = Wrapper->Tag(), attrs = AttributeText(Wrapper);
    // Out of sight of the already-wrapped test while the rest is wrapped.
    Wrapper->SetTag(plat::StringView(u"-"));
    std::vector<TElement*> inside;
    TElement* last = editdetail::LastDescendant(Wrapper);
    for (TElement* e = Wrapper->NextElement(); e; e = e->NextElement()) {
        inside.push_back(e);
        if (e == last)
            break;
    }
    for (TElement* e : inside) {
        if (e == E)
            continue;
        auto* t = e->IsText() ? static_cast<TTextElement*>(e) : nullptr;
        if (!t)
            continue;
        if (Pending) {
            // Selected text: left without the format.
            auto it = std::find(Pending->begin(), Pending->end(), t);
            if (it != Pending->end()) {
                Pending->erase(it);
                continue;
            }
        }
        if (!t->IsLineBreak())
            WrapbyTag(t, tag, attrs, plat::String(), plat::String(), 1, int32_t(TextOf(t).size()));
    }
    MergeIntoParent(Wrapper);
}

void THtmlEditor::UntagSelection(const plat::String& Tag, const plat::String& Attributes)
{
    if (!FDoc || !Selected())
        return;
    TDocSelection& sel = *FDoc->Selection;
    static const plat::String cellTags[] = { u"span", u"font", u"b", u"i", u"u", u"s" };
    if (sel.CellMode && std::find(std::begin(cellTags), std::end(cellTags), Tag) != std::end(cellTags)) {
        plat::String prop;
        if (Tag == u"b")
            prop = u"font-weight";
        else if (Tag == u"i")
            prop = u"font-style";
        else if (Tag == u"u" || Tag == u"s")
            prop = u"text-decoration";
        else {
            plat::String value;
            StyleOfAttributes(*FDoc, Attributes, prop, value);
        }
        if (!prop.empty())
            ClearSelectedCellsCSS(prop);
        SetModified(true);
        Refresh(false);
        Repaint();
        UpdateCaret();
        return;
    }
    SaveCaret();
    sel.SaveSelection();
    const plat::String cssForm = Tag == u"u" ? u"text-decoration: underline"
        : Tag == u"b"                        ? u"font-weight: bold"
        : Tag == u"i"                        ? u"font-style: italic"
                                             : u"";
    TElement* start = sel.RealStartElement();
    TElement* end = sel.RealEndElement();
    const int32_t startPos = sel.RealStartPos();
    int32_t endPos = sel.RealEndPos();
    std::vector<TTextElement*> pending;
    for (TElement* e = start; e; e = e->NextElement()) {
        if (e->IsText() && !e->IsLineBreak() && !TextOf(e).empty())
            pending.push_back(static_cast<TTextElement*>(e));
        if (e == end)
            break;
    }
    const std::vector<TElement*> blocks = BlocksOf({ pending.begin(), pending.end() });
    bool head = true, tail = true;
    while (!pending.empty()) {
        TTextElement* t = pending.front();
        TElement* wrapper = nullptr;
        for (TElement* p = t->Parent(); p; p = p->Parent()) {
            const bool same = SameFormat(p->Tag(), Tag) && AttributeText(p) == Attributes;
            // A block whose own style sets the format is not dissolved: that
            // would take the paragraph apart; the style is overridden below.
            const bool byStyle = !cssForm.empty() && p->GetAttribute(u"style") == cssForm && IsInlineFormatting(p);
            if (same || byStyle) {
                wrapper = p;
                break;
            }
            if (!IsInlineFormatting(p))
                break;
        }
        const int32_t from = t == start ? startPos : 1;
        const int32_t to = t == end ? endPos - 1 : int32_t(TextOf(t).size());
        if (wrapper) {
            if (to >= from)
                UntagElement(t, wrapper, &pending);
        } else if (Tag == u"b" || Tag == u"i" || Tag == u"u" || Tag == u"s") {
            // The format comes from a style further up: the selected part
            // gets a span that turns it off.
            const plat::String name = Tag == u"b" ? u"font-weight" : Tag == u"i" ? u"font-style" : u"text-decoration";
            const plat::String value = Tag == u"b" || Tag == u"i" ? u"normal" : u"none";
            if (to >= from && t->BaseStyle()) {
                const TQzFontStyles fs = t->BaseStyle()->CalculatedTextStyle;
                const bool on = Tag == u"b" ? fs.Contains(TQzFontStyle::qfsBold)
                    : Tag == u"i"           ? fs.Contains(TQzFontStyle::qfsItalic)
                    : Tag == u"u"           ? fs.Contains(TQzFontStyle::qfsUnderline)
                                            : fs.Contains(TQzFontStyle::qfsStrikeOut);
                if (on)
                    WrapbyTag(t, u"span", u"style=\"" + name + u": " + value + u"\"", name, value, from, to);
            }
            if (t == start)
                head = false;
            if (t == end)
                tail = false;
        } else {
            if (t == start)
                head = false;
            if (t == end)
                tail = false;
        }
        pending.erase(std::remove(pending.begin(), pending.end(), t), pending.end());
    }
    // The unselected head and tail of the end texts keep the format.
    TElement* tailElement = end;
    if (start->IsText() && !start->IsLineBreak() && startPos > 1 && head) {
        auto* s = static_cast<TTextElement*>(start);
        TTextElement* rest = WrapbyTag(s, Tag, Attributes, plat::String(), plat::String(), 1, startPos - 1);
        FDoc->Recalc();
        if (start == end) {
            tailElement = rest;
            endPos -= startPos - 1;
        }
    }
    if (tailElement && tailElement->IsText() && !tailElement->IsLineBreak() && tail) {
        auto* t = static_cast<TTextElement*>(tailElement);
        const int32_t len = int32_t(TextOf(t).size());
        // endPos is the first character left out: the tail is from there
        // to the end, also when it is the last character alone.
        if (endPos <= len)
            WrapbyTag(t, Tag, Attributes, plat::String(), plat::String(), endPos, len);
    }
    SetModified(true);
    RefreshBlocks(blocks);
    sel.RestoreSelection();
    Repaint();
    RestoreCaret();
}

void THtmlEditor::ApplySelectedCellsCSS(const plat::String& CSS)
{
    TDocSelection& sel = *FDoc->Selection;
    TElement* end = sel.RealEndElement();
    for (TElement* e = sel.RealStartElement(); e; e = e->NextElement()) {
        if ((e->Tag() == u"td" || e->Tag() == u"th") && sel.InSelection(e) && sel.IsTopSelectedCell(e)
            && CanEditElement(e))
            e->AddCSS(CSS, true, 0);
        if (e == end)
            break;
    }
    Repaint();
}

void THtmlEditor::ClearSelectedCellsCSS(const plat::String& PropName)
{
    TDocSelection& sel = *FDoc->Selection;
    TElement* end = sel.RealEndElement();
    for (TElement* e = sel.RealStartElement(); e; e = e->NextElement()) {
        if ((e->Tag() == u"td" || e->Tag() == u"th") && sel.InSelection(e) && sel.IsTopSelectedCell(e))
            e->ClearCSS(PropName, true);
        if (e == end)
            break;
    }
    Repaint();
}

void THtmlEditor::ApplyPendingStyle(TTextElement* E)
{
    TQzEditorTextStyle& ts = TextStyle;
    TQzEditorTextStyle& ls = LastStyle;
    auto wrapSpan = [&](const plat::String& Prop, const plat::String& Value) {
        WrapbyTag(E, u"span", u"style=\"" + EscapeAttributeValue(Prop + u": " + Value) + u"\"", Prop, Value,
            E->FirstChar(), E->LastChar());
    };
    if (!ts.fFontName.empty() && !plat::SameText(ts.fFontName, ls.fFontName))
        wrapSpan(u"font-family", u"'" + EscapeCSSText(ts.fFontName) + u"'");
    if (ts.FontSizePixels() != ls.FontSizePixels())
        wrapSpan(u"font-size", ts.fFontSize.AsString());
    if (ts.fColor != ls.fColor)
        wrapSpan(u"color", ARGBToHTMLColor(ts.fColor));
    if (ts.fBgColor != ls.fBgColor)
        wrapSpan(u"background-color", ARGBToHTMLColor(ts.fBgColor));
    const struct {
        bool Want, Have;
        const char16_t* Tag;
    } flags[] = {
        { ts.fBold, ls.fBold, u"b" },
        { ts.fItalic, ls.fItalic, u"i" },
        { ts.fUnderline, ls.fUnderline, u"u" },
        { ts.fStrikeout, ls.fStrikeout, u"s" },
        { ts.fSubscript, ls.fSubscript, u"sub" },
        { ts.fSuperscript, ls.fSuperscript, u"sup" },
    };
    for (const auto& f : flags) {
        if (f.Want == f.Have)
            continue;
        if (f.Want) {
            WrapbyTag(E, f.Tag, plat::String(), plat::String(), plat::String(), E->FirstChar(), E->LastChar());
            continue;
        }
        // Off: the nearest element of the tag around E goes; what else it
        // held keeps the format.
        for (TElement* p = E->Parent(); p && p->Parent(); p = p->Parent())
            if (SameFormat(p->Tag(), f.Tag)) {
                UntagElement(E, p, nullptr);
                break;
            }
    }
}

namespace {

using TStyleSet = std::vector<std::pair<plat::String, plat::String>>;

// Declarations "name: value; ..." as pairs, in order; quotes and
// parentheses keep what they hold together.
TStyleSet ParseDeclarations(const plat::String& CSS)
{
    TStyleSet r;
    plat::String cur;
    char16_t quote = 0;
    int depth = 0;
    auto flush = [&] {
        const size_t colon = cur.find(u':');
        if (colon != plat::String::npos) {
            plat::String n = Lower(Trim(plat::StringView(cur).substr(0, colon)));
            plat::String v = Trim(plat::StringView(cur).substr(colon + 1));
            if (!n.empty() && !v.empty())
                r.emplace_back(std::move(n), std::move(v));
        }
        cur.clear();
    };
    for (size_t i = 0; i < CSS.size(); ++i) {
        const char16_t c = CSS[i];
        if (quote) {
            if (c == u'\\' && i + 1 < CSS.size())
                cur += c, cur += CSS[++i];
            else {
                if (c == quote)
                    quote = 0;
                cur += c;
            }
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (c == u';' && depth == 0) {
            flush();
            continue;
        }
        cur += c;
    }
    flush();
    return r;
}

// A tag that carries the property becomes a span, which does not: the
// declaration then says all about it. Scripts become spans whatever the
// property.
void Demote(TElement* E, const plat::String& Prop)
{
    const plat::String t = Lower(E->Tag());
    if ((t == u"i" && Prop == u"font-style") || (t == u"b" && Prop == u"font-weight")
        || ((t == u"u" || t == u"s") && Prop == u"text-decoration") || t == u"sub" || t == u"sup")
        E->SetTag(plat::StringView(u"span"));
}

} // namespace

void THtmlEditor::SetSelectionCSS(const plat::String& CSS)
{
    if (!FDoc)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (sel.CellMode) {
        ApplySelectedCellsCSS(CSS);
        SetModified(true);
        Refresh(false);
        Repaint();
        UpdateCaret();
        return;
    }
    if (fCurrent && !fCurrent->IsLineElement()) {
        fCurrent->AddCSS(CSS, true, 0);
        Refresh(true);
        return;
    }
    SaveCaret();
    if (sel.Empty())
        return;
    sel.SaveSelection();
    const TStyleSet set = ParseDeclarations(CSS);
    if (set.empty())
        return;
    const plat::String attrs = u"style=\"" + EscapeAttributeValue(CSS) + u"\"";
    TElement* end = sel.RealEndElement();
    TElement* p = sel.RealStartElement();
    while (p) {
        if (p->IsText())
            static_cast<TTextElement*>(p)->TextFlags.Exclude(tfTextPrepared);
        while (p->Parent() && sel.FullSelected(p->Parent())) {
            TElement* parent = p->Parent();
            TElement* last = editdetail::LastDescendant(parent);
            for (TElement* e = p; e; e = e->NextElement()) {
                for (const auto& [name, value] : set) {
                    if (e->SelfStyleSheet())
                        e->ClearCSS(name, true);
                    Demote(e, name);
                }
                if (e == last)
                    break;
            }
            p = parent;
        }
        TElement* next = nullptr;
        const bool reachedEnd = editdetail::IsInside(p, end);
        if (!sel.FullSelected(p) || p->IsText()) {
            next = p->NextLineElement();
            int32_t from = 1, to = 1;
            if (p->IsText() && !p->IsLineBreak())
                SelectedRange(sel, static_cast<TTextElement*>(p), from, to, false);
            else if (p == end && sel.RealEndPos() <= 1)
                to = 0;
            if (to >= from && !p->IsLineBreak()) {
                if (p->IsText())
                    WrapbyTag(static_cast<TTextElement*>(p), u"span", attrs, set.front().first, set.front().second,
                        from, to);
                else
                    WrapWholeElement(p, u"span", attrs);
            }
        } else {
            for (const auto& [name, value] : set) {
                p->ClearCSSRecursive(name, true);
                Demote(p, name);
            }
            p->AddCSS(CSS, true, 0);
            next = editdetail::LastDescendant(p)->NextLineElement();
        }
        if (reachedEnd || !next)
            break;
        p = next;
    }
    SetModified(true);
    Refresh(false);
    RestoreCaret();
    sel.RestoreSelection();
    FDoc->RecalcIndexes();
    Repaint();
    UpdateCaret();
}

void THtmlEditor::GetFormatFromSelection()
{
    if (!FDoc || !Selected())
        return;
    TElement* e = FDoc->Selection->StartElement;
    if (e && e->IsText())
        e = e->Parent();
    if (!e || !e->BaseStyle())
        return;
    static const plat::StringView textProps[] = { u"font", u"font-family", u"color", u"text-decoration-color",
        u"text-decoration-style", u"text-decoration-line", u"text-decoration", u"text-shadow", u"text-transform",
        u"font-size", u"font-style", u"font-weight", u"vertical-align", u"background-color", u"white-space" };
    std::map<plat::String, plat::String> set;
    // The inline formatting around the selection's start, not the format
    // of its paragraph: the first element of another display ends the
    // climb unread.
    for (TElement* a = e; a && a->BaseStyle(); a = a->Parent()) {
        const TDisplayStyle d = a->BaseStyle()->Display();
        if (d != dsInline && d != dsNone && d != dsInlineFlex)
            break;
        // The winning declarations come first.
        for (const PCSSValue& v : a->BaseStyle()->FProps) {
            if (!v)
                continue;
            const plat::String name = Lower(v->Name());
            if (std::find(std::begin(textProps), std::end(textProps), plat::StringView(name)) == std::end(textProps)
                || set.count(name))
                continue;
            const plat::String text = CSSValueAsString(*v);
            const size_t colon = text.find(u':');
            if (colon != plat::String::npos)
                set[name] = Trim(plat::StringView(text).substr(colon + 1));
        }
    }
    TBaseElementStyle& s = *e->BaseStyle();
    auto fill = [&](const plat::String& Name, const plat::String& Value) {
        if (!set.count(Name))
            set[Name] = Value;
    };
    fill(u"color", ARGBToHTMLColor(s.TextColor()));
    fill(u"font-size", plat::FloatToStr(std::round(s.FontSize().AsPixels() * 100) / 100) + u"px");
    fill(u"font-family", u"'" + EscapeCSSText(s.FontFamily()) + u"'");
    if (!set.count(u"background-color") && !set.count(u"background"))
        set[u"background"] = u"none";
    fill(u"font-weight", u"normal");
    fill(u"font-style", u"normal");
    if (!set.count(u"text-decoration") && !set.count(u"text-decoration-line"))
        set[u"text-decoration"] = u"none";
    fill(u"vertical-align", u"inherit");
    FFormatPainter.clear();
    for (const auto& [name, value] : set)
        if (!value.empty())
            FFormatPainter += name + u":" + value + u";";
}

} // namespace qz
