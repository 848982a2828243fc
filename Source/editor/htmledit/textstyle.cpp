/*
 * Holds the formatting read from an element and applies changes of it to the editor's selection.
 * Assign fills the fields from computed style; a setter stores its new value, then makes the
 * change between StartUpdate and EndUpdate, mostly by way of Apply. StartUpdate finds something to
 * change, records the undo state and saves the selection; EndUpdate puts selection and caret back.
 * The two share selempty, fPlaces and the fSpan fields, so they must be paired and not nested.
 * Where there is nothing to change, the value stays in its field and fStyleChanged is set.
 */
#include "htmledit/textstyle.h"

#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmledit/blockplaces_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "qzcanvas/paint/font.h"

namespace qz {

namespace {

TElement* NearestBlock(TElement* E)
{
    return E ? ElementCast(E->NearestBlockParent()) : nullptr;
}

bool IsBlockDisplay(TDisplayStyle D)
{
    return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

TElement* UpToTags(TElement* E, std::initializer_list<plat::StringView> Tags)
{
    return E ? ElementCast(E->UpTo(Tags)) : nullptr;
}

} // namespace

void TQzEditorTextStyle::Init(THtmlEditor* Editor)
{
    fEditor = Editor;
    FontSizeValue.fEditor = Editor;
}

// Without an element or a style the fields keep their former values.
void TQzEditorTextStyle::Assign(TElement* E)
{
    if (!E || !E->BaseStyle())
        return;
    TBaseElementStyle& s = *E->BaseStyle();
    const TQzFontStyles ts = s.CalculatedTextStyle;
    fBold = ts.Contains(TQzFontStyle::qfsBold);
    fItalic = ts.Contains(TQzFontStyle::qfsItalic);
    fUnderline = ts.Contains(TQzFontStyle::qfsUnderline);
    fStrikeout = ts.Contains(TQzFontStyle::qfsStrikeOut);
    fColor = s.TextColor();
    fBgColor = s.BackgroundColor();
    TQzFont* font = nullptr;
    if (E->IsText())
        font = static_cast<TTextElement*>(E)->Font.Get();
    fFontName = font ? font->RealName : s.FontFamily();
    // Several fonts in the selection leave the name empty, so that choosing any one of them
    // afterwards differs from the field and is applied by SetFontName.
    TDocSelection* sel = E->Document ? E->Document->Selection.get() : nullptr;
    if (sel && !sel->Empty() && sel->SelectedFontCount(2) > 1)
        fFontName.clear();

    // The element whose border is reported: the selection's top element, else the block at E.
    // Where that is missing or is the body, E itself is asked, so the page's own border is not
    // shown as the text's.
    TElement* b = nullptr;
    if (sel && !sel->Empty())
        b = sel->TopElement();
    else if (E->IsText())
        b = NearestBlock(E);
    else
        b = IsBlockDisplay(s.Display()) ? E : NearestBlock(E);
    if (!b || (E->Document && b == E->Document->Body()))
        b = E;
    // The first side that has a line style decides, in the order top, right, bottom, left; 0 means
    // that none has one.
    fBorderColor = 0;
    if (TBaseElementStyle* bs = b->BaseStyle()) {
        if (bs->BorderTopStyle() != lsNone)
            fBorderColor = bs->BorderTopColor();
        else if (bs->BorderRightStyle() != lsNone)
            fBorderColor = bs->BorderRightColor();
        else if (bs->BorderBottomStyle() != lsNone)
            fBorderColor = bs->BorderBottomColor();
        else if (bs->BorderLeftStyle() != lsNone)
            fBorderColor = bs->BorderLeftColor();
    }

    fFontSize = s.FontSize();
    // The units listed are kept as written. Others, such as percent or em, depend on the
    // surroundings and are stored as pixels: 150% that computes to 24 pixels becomes 24px.
    switch (fFontSize.FMUnit) {
    case muPX:
    case muIN:
    case muMM:
    case muPt:
    case muCM:
    case muEX:
    case muPC:
        break;
    default: {
        const float px = fFontSize.AsPixels();
        fFontSize = TMeasure {};
        fFontSize.FValue = px;
        fFontSize.FMUnit = muPX;
        fFontSize.Flags.Include(mfNotAuto);
    }
    }
    fSubscript = s.VerticalAlign() == vaSub;
    fSuperscript = s.VerticalAlign() == vaSuper;
    fTextTransform = s.TextTransform();
    fParaAlign = s.TextAlign();
    // A replaced element shows its float as its alignment, since floating left or right is what
    // places it.
    if (E->IsReplacedElement()) {
        if (s.Float() == fLeft)
            fParaAlign = thLeft;
        else if (s.Float() == fRight)
            fParaAlign = thRight;
    }
    // One search for both tags, so at most one of the two list flags is set.
    TElement* list = UpToTags(E, { u"ul", u"ol" });
    fOrderedList = list && list->Tag() == u"ol";
    fUnorderedList = list && list->Tag() == u"ul";
    TElement* para = UpToTags(E, { u"p" });
    if (!para)
        para = NearestBlock(E);
    // An empty string stands for a zero margin as well as for no paragraph.
    fLeftMargin.clear();
    if (para && para->BaseStyle()) {
        TMeasure m = para->BaseStyle()->MarginLeft();
        if (m.FValue != 0)
            fLeftMargin = m.AsString();
    }
    TElement* cell = UpToTags(E, { u"td", u"th" });
    fVAlign = cell && cell->BaseStyle() ? cell->BaseStyle()->VerticalAlign() : vaTop;
    // The fields mirror an element again, so no value is waiting for a target any more.
    fStyleChanged = false;
}

// Copies the values but not fEditor or fStyleChanged: the object stays bound to its own editor.
void TQzEditorTextStyle::Assign(const TQzEditorTextStyle& TS)
{
    fFontName = TS.fFontName;
    fFontSize = TS.fFontSize;
    fBold = TS.fBold;
    fItalic = TS.fItalic;
    fUnderline = TS.fUnderline;
    fStrikeout = TS.fStrikeout;
    fSubscript = TS.fSubscript;
    fSuperscript = TS.fSuperscript;
    fColor = TS.fColor;
    fBgColor = TS.fBgColor;
    fBorderColor = TS.fBorderColor;
    selempty = TS.selempty;
    fTextTransform = TS.fTextTransform;
    fParaAlign = TS.fParaAlign;
    fLeftMargin = TS.fLeftMargin;
    fOrderedList = TS.fOrderedList;
    fUnorderedList = TS.fUnorderedList;
    fVAlign = TS.fVAlign;
}

float TQzEditorTextStyle::FontSizePixels()
{
    return fFontSize.AsPixels();
}

// Compares character formatting only; alignment, lists, margins and borders are not looked at.
// False when there is no element or style to compare with.
bool TQzEditorTextStyle::Same(TElement* E)
{
    if (!E || !E->BaseStyle())
        return false;
    TBaseElementStyle& s = *E->BaseStyle();
    const TQzFontStyles ts = s.CalculatedTextStyle;
    if (fBold != ts.Contains(TQzFontStyle::qfsBold) || fItalic != ts.Contains(TQzFontStyle::qfsItalic)
        || fUnderline != ts.Contains(TQzFontStyle::qfsUnderline)
        || fStrikeout != ts.Contains(TQzFontStyle::qfsStrikeOut))
        return false;
    if (fColor != s.TextColor() || fBgColor != s.BackgroundColor())
        return false;
    // Compared in whole pixels, so sizes of 15.6 and 16.3 pixels count as the same.
    if (std::lround(FontSizePixels()) != std::lround(s.FontSize().AsPixels()))
        return false;
    if (fSubscript != (s.VerticalAlign() == vaSub) || fSuperscript != (s.VerticalAlign() == vaSuper))
        return false;
    if (fTextTransform != s.TextTransform())
        return false;
    // The family must be chosen as in Assign, or a text would differ from the very style read from
    // it.
    TQzFont* font = E->IsText() ? static_cast<TTextElement*>(E)->Font.Get() : nullptr;
    const plat::String family = font ? font->RealName : s.FontFamily();
    return plat::SameText(family, fFontName);
}

using editdetail::BlockAround;

namespace {

// Decides how a setter works: with a line element at the caret it wraps the selection in tags,
// otherwise it puts CSS on the current element itself.
bool CurrentInLine(THtmlEditor& Ed)
{
    return Ed.Current() && Ed.Current()->IsLineElement();
}

// Escaped because a quote inside the CSS would otherwise end the attribute.
plat::String StyleAttribute(const plat::String& Css)
{
    return u"style=\"" + EscapeAttributeValue(Css) + u"\"";
}

} // namespace

// True means that the caret is disabled and the caller must reach EndUpdate, also when its change
// throws. After false the caret is enabled and EndUpdate must not be called.
bool TQzEditorTextStyle::StartUpdate(bool SelectWord)
{
    THtmlEditor& ed = *fEditor;
    if (!ed.Current()) {
        if (SelectWord)
            fStyleChanged = true;
        return false;
    }
    ed.DisableCaret();
    TDocSelection& sel = *ed.Selection();
    if (sel.Inverted())
        sel.Invert();
    // Read before a word is selected below: EndUpdate uses it to tell the user's selection, which
    // is restored, from the word selected here, which is dropped.
    selempty = sel.Empty();
    bool result = true;
    if (SelectWord && ed.Current()->IsLineElement()) {
        if (selempty)
            ed.SelectWordAtCursor();
        // Still empty when the caret touches no word; the change then has no text to work on.
        result = !sel.Empty();
    }
    if (!result && ed.Current()->IsLineElement() && !ed.Current()->IsText()) {
        // An image or another object at the caret is the selection.
        sel.SetStartElement(ed.Current());
        // Positions count from 1 and the end is exclusive, so 1 to 2 covers the object as a single
        // character.
        sel.StartPos = 1;
        sel.SetEndElement(ed.Current());
        sel.EndPos = 2;
        result = true;
    }
    if (!result) {
        ed.EnableCaret();
        if (SelectWord)
            fStyleChanged = true;
        return false;
    }
    fSpanState = nullptr;
    // Recorded before anything changes. An element that is not in a line is its own undo state;
    // otherwise it is the span of blocks, or failing that the block around the whole selection.
    // With SelectWord false and a line element current, nothing is recorded here.
    if (!ed.Current()->IsLineElement())
        ed.DocChanged(ed.Current(), eopOther);
    else if (SelectWord && !RecordSpan(sel))
        ed.DocChanged(BlockAround(sel.TopElement()), eopOther);
    // A word the call selected is let go again: nothing to keep. A
    // selection in some blocks is kept from the first block's start, so
    // that finding it again after a hovered colour, or a bold over many
    // paragraphs far down a long page, does not walk the page before it.
    if (selempty)
        return true;
    fPlaces.reset();
    const auto inPage = [&](TElement* Block) {
        return Block && Block != ed.Document() && Block != ed.Document()->Body();
    };
    // Each result feeds the next: if the current element is not in a line, or either end's block
    // is the body or the document, fPlaces stays empty and the selection's own SaveSelection takes
    // over.
    TElement* block = ed.Current()->IsLineElement() ? BlockAround(sel.RealStartElement()) : nullptr;
    TElement* last = inPage(block) ? BlockAround(sel.RealEndElement()) : nullptr;
    if (inPage(last)) {
        fPlaces = std::make_shared<editdetail::TQzBlockPlaces>();
        if (!fPlaces->SaveSelection(ed, block, last))
            fPlaces.reset();
    }
    if (!fPlaces)
        sel.SaveSelection();
    return true;
}

// Tries to record only those children of the common block that the selection touches. Every
// refusal comes before the history is changed, so on false the caller can still record the whole
// block.
bool TQzEditorTextStyle::RecordSpan(TDocSelection& Sel)
{
    THtmlEditor& ed = *fEditor;
    TElement* top = BlockAround(Sel.TopElement());
    TElement* start = Sel.RealStartElement();
    TElement* end = Sel.RealEndElement();
    // The html element stands for the body (as in a state of it).
    if (TElement* body = ed.Document() ? ed.Document()->Body() : nullptr; body && top && top == body->Parent())
        top = body;
    // (A page may be its own body.)
    if (!fSpanStep || ed.DisableHistory || !top || !start || !end
        || (top == ed.Document() && ed.Document()->Body() != top))
        return false;
    if (!QzChildrenParseAlone(*top))
        return false;
    // The children of the block that hold the selection's ends: a step of
    // them alone, rather than of the block (the body, for a selection over
    // many paragraphs of a page, whose markup is all the page's).
    const auto childOf = [&](TElement* E) -> TElement* {
        // Climbs to the ancestor that is a direct child of top; null when E is top itself or lies
        // outside it.
        TElement* c = E;
        while (c && c->Parent() != top)
            c = c->Parent();
        return c;
    };
    TElement* first = childOf(start);
    TElement* last = childOf(end);
    // A span needs two different children in document order, the first of them with a tag. A
    // selection within one child is left to the caller's state of the block.
    if (!first || !last || first == last || first->Tag().empty() || last->NodeIndex() < first->NodeIndex())
        return false;
    // Every node of the span comes back from its markup: one that is no
    // element would be lost.
    for (int i = first->NodeIndex(); i <= last->NodeIndex(); ++i)
        if (!ElementCast(top->GetNode(i)))
            return false;
    ed.DocChanged(nullptr, eopOther);
    // The state is made before the change and covers both ends: children 3 to 5 give 5 - 3 + 1 = 3
    // nodes.
    auto state = std::make_unique<TQzEditorState>(ed, first, last->NodeIndex() - first->NodeIndex() + 1);
    // The history owns the state. This pointer serves to recognise it, and EndUpdate uses it only
    // if it is still the last state on the stack.
    fSpanState = state.get();
    fSpanParent = top;
    // The count before the change: if 10 children have become 12 by EndUpdate, Replaces grows by
    // 2.
    fSpanChildren = top->Count();
    ed.History->Append(std::move(state));
    return true;
}

void TQzEditorTextStyle::EndUpdate()
{
    THtmlEditor& ed = *fEditor;
    // Texts wrapped or split among the span's own children changed how
    // many there are: the undo takes away as many as there are now.
    if (fSpanState && !ed.History->Stack.empty() && ed.History->Stack.back().get() == fSpanState)
        fSpanState->Replaces += fSpanParent->Count() - fSpanChildren;
    fSpanState = nullptr;
    // The selection is settled before the caret is enabled and placed again, so the caret is
    // worked out from its final state.
    if (selempty) {
        // The word StartUpdate selected goes away again.
        ed.Selection()->Clear();
        ed.ShiftElement = nullptr;
    } else if (!fPlaces || !fPlaces->RestoreSelection(ed))
        ed.Selection()->RestoreSelection();
    fPlaces.reset();
    ed.EnableCaret();
    ed.UpdateCaret();
    ed.SetModified(true);
}

void TQzEditorTextStyle::NotifyEditor()
{
    if (fEditor)
        fEditor->DoCaretMoved();
}

// Runs Change between StartUpdate and EndUpdate. When StartUpdate finds no target, Change is not
// run and only the editor's caret notice goes out.
template <class F> void TQzEditorTextStyle::Apply(F&& Change)
{
    if (!StartUpdate(true)) {
        NotifyEditor();
        return;
    }
    try {
        Change();
    } catch (...) {
        // The caret is disabled at this point, so the update must be ended before the error goes
        // on.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Shared by the four on/off styles. On is a whole declaration to add, Off just the name of the
// property to remove; Tag is used instead of both when the caret is in a line.
void TQzEditorTextStyle::SetFlag(bool& Field, bool Value, const char16_t* Tag, const char16_t* On,
    const char16_t* Off)
{
    if (Field == Value)
        return;
    // Stored before Apply, so the choice is kept even when there is no text to put it on.
    Field = Value;
    // Lets RecordSpan take the smaller undo step during this call.
    fSpanStep = true;
    // Resets the flag on every way out, a throw included, so that later setters go back to
    // recording the whole block.
    struct TSpanOff {
        bool& Flag;
        ~TSpanOff() { Flag = false; }
    } spanOff { fSpanStep };
    Apply([&] {
        THtmlEditor& ed = *fEditor;
        if (CurrentInLine(ed)) {
            if (Value)
                ed.TagSelection(Tag);
            else
                ed.UntagSelection(Tag);
            return;
        }
        if (Value)
            ed.Current()->AddCSS(On, true, 0);
        else
            ed.Current()->ClearCSS(Off, true);
        ed.Refresh(true);
    });
}

void TQzEditorTextStyle::SetBold(bool Value)
{
    SetFlag(fBold, Value, u"b", u"font-weight: bold", u"font-weight");
    // Taking the tag away need not make the text light, for instance in a heading that is bold by
    // its own style, so the real state is read back. Not so when the value is only waiting: the
    // document still has the old one.
    if (fEditor->Current() && fEditor->Current()->BaseStyle() && !fStyleChanged)
        fBold = fEditor->Current()->BaseStyle()->CalculatedTextStyle.Contains(TQzFontStyle::qfsBold);
}

void TQzEditorTextStyle::SetItalic(bool Value)
{
    SetFlag(fItalic, Value, u"i", u"font-style: italic", u"font-style");
}

void TQzEditorTextStyle::SetUnderline(bool Value)
{
    SetFlag(fUnderline, Value, u"u", u"text-decoration: underline", u"text-decoration");
}

void TQzEditorTextStyle::SetStrikeout(bool Value)
{
    SetFlag(fStrikeout, Value, u"s", u"text-decoration: line-through;", u"text-decoration");
}

// Turning on works on the selection; turning off looks first for the enclosing element with this
// tag and handles that element as a whole.
void TQzEditorTextStyle::SetScript(bool Value, const char16_t* Tag, const char16_t* Other)
{
    Apply([&] {
        THtmlEditor& ed = *fEditor;
        if (Value) {
            // The opposite tag goes first, so that sub and sup do not end up around the same text.
            ed.UntagSelection(Other);
            ed.TagSelection(Tag);
            return;
        }
        TElement* script = ed.Current() ? ElementCast(ed.Current()->UpTo(plat::StringView(Tag))) : nullptr;
        // No such element around the caret: the tag is removed by selection instead.
        if (!script || !script->Parent()) {
            ed.UntagSelection(Tag);
            return;
        }
        // Its own step: it may lie outside the block StartUpdate recorded.
        ed.DocChanged(BlockAround(script->Parent()), eopOther);
        // An element with attributes becomes a span, so that its class or style survives; a bare
        // one has nothing to keep and is merged into its parent.
        if (script->Attributes() && script->Attributes()->Count() > 0)
            script->SetTag(plat::StringView(u"span"));
        else
            ed.MergeIntoParent(script);
        ed.Refresh(true);
    });
}

void TQzEditorTextStyle::SetSubscript(bool Value)
{
    if (fSubscript == Value)
        return;
    fSubscript = Value;
    SetScript(Value, u"sub", u"sup");
}

void TQzEditorTextStyle::SetSuperscript(bool Value)
{
    if (fSuperscript == Value)
        return;
    fSuperscript = Value;
    SetScript(Value, u"sup", u"sub");
}

void TQzEditorTextStyle::SetColor(uint32_t Value)
{
    if (fColor == Value)
        return;
    fColor = Value;
    const plat::String css = u"color: " + ARGBToHTMLColor(Value);
    Apply([&] {
        THtmlEditor& ed = *fEditor;
        // An element outside a line takes the colour itself; in a line the text is wrapped, and
        // only while something is selected.
        if (!CurrentInLine(ed)) {
            ed.Current()->AddCSS(css, true, 0);
            ed.Refresh(true);
        } else if (ed.Selected())
            ed.TagSelection(u"span", StyleAttribute(css));
    });
}

void TQzEditorTextStyle::SetBgColor(uint32_t Value)
{
    if (fBgColor == Value)
        return;
    fBgColor = Value;
    const plat::String css = u"background-color: " + ARGBToHTMLColor(Value);
    Apply([&] {
        THtmlEditor& ed = *fEditor;
        // With cells selected the colour belongs to the cells, not to spans around their text.
        if (ed.Selection()->CellMode)
            ed.ApplySelectedCellsCSS(css);
        else
            ed.TagSelection(u"span", StyleAttribute(css));
    });
}

void TQzEditorTextStyle::SetFontName(const plat::String& Value)
{
    if (fFontName == Value)
        return;
    fFontName = Value;
    // The name is outside text: escaped for the CSS string it stands in,
    // and the declaration for the attribute it goes into.
    const plat::String css = u"font-family: '" + EscapeCSSText(Value) + u"'";
    Apply([&] {
        THtmlEditor& ed = *fEditor;
        if (!CurrentInLine(ed)) {
            ed.Current()->AddCSS(css, true, 0);
            ed.Refresh(true);
        } else
            ed.TagSelection(u"span", StyleAttribute(css));
    });
}

void TQzEditorTextStyle::SetTextTransform(TCSSTextTransform Value)
{
    if (fTextTransform == Value)
        return;
    fTextTransform = Value;
    // Values other than these three give "none".
    const plat::String word = Value == cttLowerCase ? u"lowercase"
        : Value == cttUpperCase                     ? u"uppercase"
        : Value == cttCapitalize                    ? u"capitalize"
                                                    : u"none";
    Apply([&] {
        // Going back to none sets the declaration through SetSelectionCSS, as font sizes do, while
        // the other values wrap the selection in a span.
        if (Value == cttNone)
            fEditor->SetSelectionCSS(u"text-transform: none");
        else
            fEditor->TagSelection(u"span", StyleAttribute(u"text-transform: " + word));
    });
}

// True also when there is nothing to compare. Each styled text from the start to the end element,
// both included, is held against the start's size, without rounding.
bool TQzEditorTextStyle::SameFontSizeInSelection()
{
    TDocSelection* sel = fEditor->Selection();
    if (!sel || sel->Empty() || !sel->RealStartElement())
        return true;
    TElement* start = sel->RealStartElement();
    TElement* end = sel->RealEndElement();
    if (!start->BaseStyle())
        return true;
    const float px = start->BaseStyle()->FontSize().AsPixels();
    for (TElement* e = start; e; e = e->NextElement()) {
        if (e->IsText() && e->BaseStyle() && e->BaseStyle()->FontSize().AsPixels() != px)
            return false;
        if (e == end)
            break;
    }
    return true;
}

// Gives the current element's font size in the unit asked for, going through pixels unless it is
// already in that unit. Throws when there is no current element or it has no style, so callers
// need one.
float TQzEditorTextStyle::GetFontSizeValue(TMeasureUnit AUnit)
{
    TElement* cur = fEditor ? fEditor->Current() : nullptr;
    if (!cur || !cur->BaseStyle())
        throw EHtmlEditorException(u"Editor selection is empty");
    TMeasure s = cur->BaseStyle()->FontSize();
    if (s.FMUnit == AUnit)
        return s.FValue;
    const float p = s.AsPixels();
    TQzDocument* doc = fEditor->Document();
    // Physical units go by the document's resolution, or 96 dots per inch without one: 16 pixels
    // are then 16 * 72 / 96 = 12 points.
    const float dpi = doc && doc->DPI() > 0 ? float(doc->DPI()) : 96.0f;
    // A text shares its parent's style: the reference is the parent's parent.
    TElement* parent = cur->Parent();
    if (cur->IsText() && parent)
        parent = parent->Parent();
    const float parentPx = parent && parent->BaseStyle() ? parent->BaseStyle()->FontSize().AsPixels() : 0;
    // Rounds to whole numbers for percent, vw and vh: 20 pixels under a parent of 16 are 125
    // percent. The em value stays a fraction, 1.25.
    auto half = [](float V) { return std::round(V); };
    switch (AUnit) {
    case muPercent:
        // Guards the division: without a parent size the answer is 0 here, whereas em falls back
        // to the rounded pixels.
        return parentPx > 0 ? half(p * 100 / parentPx) : 0;
    case muIN:
        return p / dpi;
    case muMM:
        return p * 25.4f / dpi;
    case muPt:
        return p * 72 / dpi;
    case muCM:
        return p * 2.54f / dpi;
    case muEM:
        return parentPx > 0 ? p / parentPx : std::round(p);
    case muEX:
        return p / 11;
    case muPC:
        return p * 6 / dpi;
    case muREM: {
        // The document's first node is taken as the root element; without an element or style
        // there, 16 pixels are assumed.
        TElement* root = doc ? ElementCast(doc->GetNode(0)) : nullptr;
        const float rootPx = root && root->BaseStyle() ? root->BaseStyle()->FontSize().AsPixels() : 16;
        return rootPx > 0 ? p / rootPx : p;
    }
    case muVW:
        // A width of zero cannot be divided by, so the pixels are returned as they are; the same
        // holds for the height.
        return fEditor->Width() > 0 ? half(p * 100 / float(fEditor->Width())) : p;
    case muVH:
        return fEditor->Height() > 0 ? half(p * 100 / float(fEditor->Height())) : p;
    default:
        return p;
    }
}

// Does the steps of Apply itself because the editor must be notified after success and failure
// too, not only when there is no target.
void TQzEditorTextStyle::SetFontSizeValue(float Value, TMeasureUnit AUnit)
{
    TElement* cur = fEditor->Current();
    if (cur && cur->BaseStyle()) {
        const TMeasure s = cur->BaseStyle()->FontSize();
        // An equal size at the caret is not enough: with 12 and 16 pixel texts selected, choosing
        // 16 must still reach the 12 pixel ones.
        if (s.FMUnit == AUnit && s.FValue == Value && SameFontSizeInSelection())
            return;
    }
    if (AUnit == muPX)
        fFontSize.SetPixels(Value);
    else {
        fFontSize.SetValue(Value);
        fFontSize.FMUnit = AUnit;
    }
    if (!StartUpdate(true)) {
        NotifyEditor();
        return;
    }
    try {
        fEditor->SetSelectionCSS(u"font-size:" + fFontSize.AsString() + u";");
    } catch (...) {
        EndUpdate();
        NotifyEditor();
        throw;
    }
    EndUpdate();
    NotifyEditor();
}

// Removes the property from the elements inside the current one, not from the current element
// itself. It records its own undo state and leaves selection and caret alone, so it needs no
// StartUpdate.
void TQzEditorTextStyle::ClearCSS(const plat::String& PropName)
{
    THtmlEditor& ed = *fEditor;
    TElement* cur = ed.Current();
    if (!cur)
        return;
    ed.DocChanged(cur, eopOther);
    TElement* last = editdetail::LastDescendant(cur);
    // Without descendants last is cur itself, which a walk starting after cur would never meet: it
    // would run on through the rest of the document.
    if (last != cur)
        for (TElement* e = cur->NextElement(); e; e = e->NextElement()) {
            // Only elements with declarations of their own have something to remove; inherited
            // values are not touched here.
            if (e->SelfStyleSheet())
                e->ClearCSS(PropName, true);
            if (e == last)
                break;
        }
    ed.Refresh(true);
}

} // namespace qz
