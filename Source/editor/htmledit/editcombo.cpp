/*
 * Links combo boxes to an editor and implements the font picker on top of that link. SetEditor
 * subscribes the combo, after which each caret move arrives in OnCaretMoved and the editor's end
 * in EditorDestroyed. An open list runs from DropDown through ListMouseMove and ListItemHover to
 * CloseUp, with Change applying a choice. The live preview hangs on LastState: DropDown takes the
 * snapshot, hovering writes fonts into the document, and EndPreview puts the snapshot back. Rows
 * are drawn by laying out a small HTML document for each one.
 */
#include "htmledit/editcombo.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmlpanel/balloonhint.h"
#include "htmlpars/text/escaping.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/fontaliases.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

// Starts with the favourite mark, so the sort in LoadFonts places it with the marked names. Code
// that reads an entry must test for it before calling Unmarked, or it would be taken for a family
// named "Z".
const plat::String kSeparator = u"!Z";

// "!Arial" gives "Arial", while "Arial" comes back as it is. The empty test comes first because
// the mark is read from the first character.
plat::String Unmarked(const plat::String& Entry)
{
    return !Entry.empty() && Entry[0] == u'!' ? Entry.substr(1) : Entry;
}

// Returns the first match or -1. The favourite mark counts as part of the text, so "Arial" does
// not find "!Arial".
int IndexOfText(const std::vector<plat::String>& Items, const plat::String& S)
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (plat::SameText(Items[i], S))
            return int(i);
    return -1;
}

} // namespace

// ---- TQzEditCombo ----

TQzEditCombo::TQzEditCombo(plat::IWindowHost* AHost)
    : TQzOwnerDrawCombo(AHost)
{
}

// The editor keeps a bare pointer to its subscribers, so the combo must take itself off the list.
// If the editor went first, EditorDestroyed has already cleared fEditor.
TQzEditCombo::~TQzEditCombo()
{
    if (fEditor)
        fEditor->Unsubscribe(this);
}

// Null is allowed and just detaches the combo.
void TQzEditCombo::SetEditor(THtmlEditor* Value)
{
    if (fEditor)
        fEditor->Unsubscribe(this);
    fEditor = Value;
    if (fEditor)
        fEditor->Subscribe(this);
}

void TQzEditCombo::EditorDestroyed(THtmlEditor& Sender)
{
    if (fEditor == &Sender) {
        fEditor = nullptr;
        // The snapshot was taken from this editor's document, so it is dropped and not restored.
        LastState.reset();
    }
}

void TQzEditCombo::OnCaretMoved(THtmlEditor* Sender)
{
    const bool enable = Sender && !Sender->ReadOnly();
    // Runs on each caret move, so SetEnabled is called just when the state really changes.
    if (Enabled() != enable)
        SetEnabled(enable);
}

void TQzEditCombo::DropDown()
{
    // Forgets the row of the previous opening, so hovering that same row again counts as a change.
    fLastListItem = -1;
    TQzOwnerDrawCombo::DropDown();
}

// Does nothing without a snapshot, so a second call is harmless: Change may end the preview before
// CloseUp does.
void TQzEditCombo::EndPreview()
{
    if (!LivePreview || !fEditor || !LastState)
        return;
    if (TQzDocument* d = fEditor->Document())
        d->HideSelection = false;
    fEditor->DisableHistory = false;
    // Emptied before the restore, so a nested call to EndPreview during it would return at once.
    std::unique_ptr<TQzEditorState> state = std::move(LastState);
    fEditor->History->RestoreState(*state, false);
}

bool TQzEditCombo::ListMouseMove(plat::TShiftState, int X, int Y)
{
    ListDefaultMouseMove(X, Y);
    // FInUpdate is set while a hover is being handled; moves that arrive then are ignored and
    // leave fLastListItem alone.
    if (!FInUpdate && FDropped) {
        const int i = ItemAtListPoint(X, Y);
        if (i != fLastListItem) {
            fLastListItem = i;
            ListItemHover(i);
        }
    }
    return true;
}

// Layout works in units of 1/96 inch and the surface scales to the screen. A font size of 9
// becomes 9 * 96 / 72 = 12 units, and at 144 DPI the scale factor is 1.5. The sign of FFontSize is
// dropped.
std::unique_ptr<TQzDocument> TQzEditCombo::RowDocument(const plat::String& Html)
{
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->Control = this;
    d->DefaultBackgroundColor = FColor;
    d->DefaultTextColor = FFontColor;
    d->DefaultFontName = FFontName;
    d->DefaultFontSize = float(std::abs(FFontSize)) * 96.0f / 72.0f;
    d->SetDPI(FCurrentDPI);
    d->Surface->SetScaleFactor(float(FCurrentDPI) / 96.0f);
    d->Parse(Html);
    return d;
}

void TQzEditCombo::DrawRow(const plat::String& Html, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target)
{
    std::unique_ptr<TQzDocument> d = RowDocument(Html);
    // The closed combo's own field keeps its normal colours even when selected. The defaults
    // change after the document was parsed, so its styles must be calculated again.
    if (State.Contains(odSelected) && !State.Contains(odComboBoxEdit)) {
        d->DefaultBackgroundColor = QzColorHighlight;
        d->DefaultTextColor = QzColorHighlightText;
        d->DefaultColorOnly = true;
        d->RecalcStyles();
    }
    // Converts device pixels to layout units and back: at 144 DPI a row 300 pixels wide is laid
    // out at 200, and a height of 20 returns as 30. In a row 40 pixels high the text then starts 5
    // pixels down; text taller than the row starts at its top.
    d->CalcSize(plat::TRect(0, 0, int(std::lround(Rect.Width() * 96.0 / FCurrentDPI)), 0));
    plat::TRect r = Rect;
    const int h = int(std::lround(d->CalcHeight() * FCurrentDPI / 96.0));
    if (h < r.Height())
        r.Top += (r.Height() - h) / 2;
    DrawControlDocument(*d, Target, Rect, r);
}

void TQzEditCombo::DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target)
{
    // A negative index stands for the chosen item. If nothing is chosen either, an empty row is
    // drawn.
    const int i = Index < 0 ? FItemIndex : Index;
    try {
        DrawRow(i >= 0 && i < Count() ? EscapeHTMLText(Item(i)) : plat::String(), Rect, State, Target);
    } catch (...) {
        // A row that cannot be drawn stays blank; the list keeps working.
    }
}

// ---- TQzFontCombo ----

TQzFontCombo::TQzFontCombo(plat::IWindowHost* AHost)
    : TQzEditCombo(AHost)
    , fFavoriteFonts { u"Arial", u"Calibri", u"Courier New", u"Segoe UI", u"Tahoma", u"Times New Roman", u"Verdana" }
    , fHintWindow(std::make_unique<TQzBalloonHint>(AHost))
{
    DropDownCount = 16;
    fHintWindow->AlwaysBottom = true;
}

TQzFontCombo::~TQzFontCombo()
{
    FDestroying = true;
    fHintWindow->HideHint();
}

// Rebuilds the whole list, so indexes may shift; the selection is carried over by text. An entry
// that is gone leaves nothing selected. Needs a parent and does nothing without one.
void TQzFontCombo::LoadFonts()
{
    if (!Parent())
        return;
    const plat::String selected = FItemIndex >= 0 ? Item(FItemIndex) : plat::String();
    std::vector<plat::String> items;
    plat::TStringList names;
    if (TQzCanvasClass canvas = ControlCanvasClass())
        canvas->GetFonts(names);
    std::vector<plat::String> installed;
    for (int i = 0; i < names.Count(); ++i)
        installed.push_back(names[i]);
    // A favourite is offered only where text in it shows in its own face or
    // in the one the project's aliases put in its place (a document naming
    // Segoe UI shows in Liberation Sans); a name that would fall back to
    // whatever fontconfig has left is not a choice.
    const auto shows = [&](const plat::String& Family) {
        if (IndexOfText(installed, Family) >= 0)
            return true;
        // Without a direct match, the family counts as shown if one of its aliases is installed.
        if (!plat::LoadFontAliases())
            return false;
        for (const plat::String& f : plat::FontAliasFamilies(Family))
            if (IndexOfText(installed, f) >= 0)
                return true;
        return false;
    };
    for (const plat::String& f : fFavoriteFonts)
        if (shows(f))
            items.push_back(u"!" + f);
    items.push_back(kSeparator);
    items.insert(items.end(), installed.begin(), installed.end());
    std::stable_sort(items.begin(), items.end(),
        [](const plat::String& a, const plat::String& b) { return plat::CompareText(a, b) < 0; });
    ClearItems();
    FItems = std::move(items);
    // Must stay as long as FItems, one height for each row.
    FItemHeights.assign(FItems.size(), -1);
    FItemIndex = selected.empty() ? -1 : IndexOfText(FItems, selected);
    Invalidate();
}

// Gives 18 pixels at 96 DPI and 27 at 144. DropDown repeats this formula to find the bottom of the
// list, so both must change together.
void TQzFontCombo::MeasureItem(int, int& Height)
{
    // Rows of one height: the list scrolls by whole rows.
    Height = int(std::lround(18.0 * FCurrentDPI / 96.0));
}

void TQzFontCombo::DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target)
{
    const int i = Index < 0 ? FItemIndex : Index;
    if (i < 0 || i >= Count()) {
        Target.Pixels().FillRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FColor | 0xFF000000u);
        return;
    }
    const plat::String& entry = Item(i);
    // Tested before the mark is looked at, since the separator carries it too. It is drawn as a
    // line one pixel high across the middle.
    if (entry == kSeparator) {
        Target.Pixels().FillRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, QzColorWindow);
        const int y = Rect.Top + (Rect.Bottom - Rect.Top) / 2;
        Target.Pixels().FillRect(Rect.Left, y, Rect.Right, y + 1, 0xFF000080);
        return;
    }
    const bool favourite = entry[0] == u'!';
    const plat::String family = Unmarked(entry);
    // Grey is left out for a selected row, where an inline colour would override the highlight
    // text colour set by DrawRow.
    const bool grey = !favourite && !State.Contains(odSelected) && !State.Contains(odComboBoxEdit);
    // The name keeps the combo's font; the sample at the right edge is set in the family itself.
    // The name is escaped once as HTML text and once as a CSS string.
    const plat::String html = u"<div style=\"white-space: nowrap; position: relative;" + plat::String(grey ? u" color: gray;" : u"")
        + u"\">" + EscapeHTMLText(family) + u"<span style=\"position: absolute; right: 2px; top: 0; font-family: '"
        + EscapeCSSText(family) + u"'\">ABC abc</span></div>";
    try {
        DrawRow(html, Rect, State, Target);
    } catch (...) {
    }
}

void TQzFontCombo::DropDown()
{
    TQzEditCombo::DropDown();
    const int itemHeight = int(std::lround(18.0 * FCurrentDPI / 96.0));
    // In the parent's coordinates, assuming a full list: Top 10, Height 24 and 16 rows of 18 give
    // 322. UpdateFontHint takes Top off again.
    fListBottom = Top() + Height() + itemHeight * DropDownCount;
    fHintEnabled = true;
    LastHintIndex = -1;
    SelectedText.clear();
    if (fEditor) {
        try {
            if (TQzDocument* d = fEditor->Document())
                SelectedText = d->SelectedText().substr(0, 30);
            // Without a selection the word at the caret serves as the sample, cut to 30 characters
            // as well.
            if (SelectedText.empty())
                SelectedText = fEditor->WordAtCursor().substr(0, 30);
            SelectedSize = int(std::lround(fEditor->TextStyle.FontSizePixels()));
        } catch (const plat::Exception&) {
            // No caret to read from: the sample and its default size.
        }
    }
    if (SelectedSize < 10)
        SelectedSize = 12;
    if (SelectedText.size() < 2)
        SelectedText = u"ABCDEFG abcdefg";
    UpdateFontHint(0);
    // Must come before the first hover writes a font. An existing snapshot is kept, as a new one
    // could already contain previewed fonts. History is switched off so that hovered fonts leave
    // no undo steps.
    if (LivePreview && fEditor && !LastState && fEditor->Document()) {
        LastState = std::make_unique<TQzEditorState>(*fEditor, fEditor->Document());
        fEditor->Document()->HideSelection = true;
        fEditor->DisableHistory = true;
    }
}

void TQzFontCombo::UpdateFontHint(int Index)
{
    if (!fHintEnabled) {
        fHintWindow->HideHint();
        return;
    }
    // A skipped row leaves the hint as it was, still showing the last family.
    if (Index == LastHintIndex || Index < 0 || Index >= Count() || Item(Index) == kSeparator || !ShowFontHint)
        return;
    LastHintIndex = Index;
    const plat::String family = Unmarked(Item(Index));
    fHintWindow->Description
        = u"<p style=\"font-family: Arial; color: gray; font-size: 18px; min-width: 300px;\">" + EscapeHTMLText(family)
        + u"</p><hr style=\"border-color: silver\"><br><span style=\"font-size: " + plat::IntToStr(SelectedSize)
        + u"px; font-family: '" + EscapeCSSText(family) + u"'\">" + EscapeHTMLText(SelectedText) + u"</span>";
    if (!Window())
        return;
    plat::TPoint anchor = Window()->ClientToScreen(plat::TPoint(Width() / 2, fListBottom - Top()));
    // The document must be prepared before its height is read. On a screen 1080 high, an anchor at
    // 700 with a hint 100 high moves to 830.
    fHintWindow->PrepareDocument();
    if (anchor.Y > Host().ScreenRect().Height() / 2 && fHintWindow->Doc())
        anchor.Y += int(std::lround(fHintWindow->Doc()->CalcHeight())) + 30;
    fHintWindow->ShowHint(anchor);
}

void TQzFontCombo::ListItemHover(int Index)
{
    if (Index < 0 || !Focused() || FInUpdate)
        return;
    // Reset by the guard object on every way out, exceptions included; a flag left set would stop
    // hovering for good.
    FInUpdate = true;
    struct TOff {
        bool& F;
        ~TOff() { F = false; }
    } off { FInUpdate };
    if (FDropped && fHintEnabled && ShowFontHint && Index != LastHintIndex) {
        try {
            UpdateFontHint(Index);
        } catch (...) {
            // A hint that cannot be shown leaves the list working.
        }
    }
    // Needs LastState, so nothing is written that EndPreview could not take back.
    if (LivePreview && fEditor && LastState && FDropped && Index < Count() && Item(Index) != kSeparator)
        fEditor->TextStyle.SetFontName(Unmarked(Item(Index)));
}

void TQzFontCombo::CloseUp(bool Pick)
{
    // Cleared first, so a hover arriving during the close hides the hint instead of showing it
    // again.
    fHintEnabled = false;
    fHintWindow->HideHint();
    TQzEditCombo::CloseUp(Pick);
    EndPreview();
}

void TQzFontCombo::Change()
{
    // The separator is no choice: the index goes back to the last valid one.
    if (FItemIndex >= 0 && Item(FItemIndex) == kSeparator)
        FItemIndex = LastItemIndex;
    if (FItemIndex >= 0 && FItemIndex < Count()) {
        SelectedFont = Unmarked(Item(FItemIndex));
        if (fEditor) {
            // The preview ends before the chosen font is set. The other way round, the restore
            // would wipe out the choice, and history would still be off while it is applied.
            EndPreview();
            fEditor->TextStyle.SetFontName(SelectedFont);
            if (fEditor->Window())
                fEditor->Window()->SetFocus();
        }
    }
    LastItemIndex = FItemIndex;
    Invalidate();
    TQzEditCombo::Change();
}

void TQzFontCombo::OnCaretMoved(THtmlEditor* Sender)
{
    TQzEditCombo::OnCaretMoved(Sender);
    // While the combo has the focus the user may be choosing, so the caret does not change the
    // selection.
    if (!Sender || Focused())
        return;
    const plat::String& name = Sender->TextStyle.fFontName;
    const plat::String text = FItemIndex >= 0 ? Item(FItemIndex) : plat::String();
    if (text != name && text != u"!" + name) {
        // The favourite entry is preferred to the plain one. A family found in neither form clears
        // the selection.
        int i = IndexOfText(FItems, u"!" + name);
        if (i < 0)
            i = IndexOfText(FItems, name);
        SetItemIndex(i);
    }
    LastItemIndex = FItemIndex;
}

} // namespace qz
