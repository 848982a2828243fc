/*
 * Keeps the state of a combo box, a list box and a memo without windows, and registers factories
 * for them by class name. The list box holds captions, heights and selection flags in three
 * parallel vectors, so code that adds or clears items must change all three together. Heights are
 * measured when an item is added or the window is made again; ItemRect and Paint work from the
 * stored heights. The memo stores only its text and splits it into lines on request.
 */
#include "htmldraw/forms/listwidgets.h"

#include <algorithm>
#include <memory>

namespace qz {

namespace {

bool InRange(int Index, size_t Count)
{
    return Index >= 0 && size_t(Index) < Count;
}

// The lines of a text: CR LF, CR and LF each end a line; a text that ends
// with a break has no empty line after it.
std::vector<plat::String> SplitLines(const plat::String& Text)
{
    std::vector<plat::String> lines;
    plat::String line;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a", CR LF, CR
        // LF, "b" gives "a", "" and "b".
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        lines.push_back(std::move(line));
        // A moved-from string has no specified content, so it is emptied before the next line is
        // collected.
        line.clear();
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

template <class T> THeadlessControlFactory FactoryOf()
{
    return [] { return std::unique_ptr<IQzControl>(std::make_unique<T>()); };
}

} // namespace

// ---- Combo box ----

plat::String THeadlessComboBox::Text() const
{
    if (FStyle == csDropDownList)
        return InRange(FItemIndex, FItems.size()) ? FItems[size_t(FItemIndex)] : plat::String();
    return THeadlessControl<IQzComboBox>::Text();
}

void THeadlessComboBox::SetItems(const std::vector<plat::String>& Value)
{
    FItems = Value;
    FItemIndex = -1;
}

void THeadlessComboBox::SetItemIndex(int Value)
{
    FItemIndex = InRange(Value, FItems.size()) ? Value : -1;
}

void THeadlessComboBox::UserSelect(int Index)
{
    // Picking the current item again raises no OnChange.
    if (!Enabled() || !InRange(Index, FItems.size()) || Index == FItemIndex)
        return;
    FItemIndex = Index;
    Changed();
}

// ---- List box ----

THeadlessListBox::THeadlessListBox()
{
    SetBounds(0, 0, 121, 97);
}

int THeadlessListBox::MeasureItem(int Index)
{
    int h = FItemHeight;
    if (OnMeasureItem)
        OnMeasureItem(*this, Index, h);
    return h;
}

void THeadlessListBox::SetItems(const std::vector<plat::String>& Value)
{
    FItems.clear();
    FHeights.clear();
    FSelected.clear();
    FItemIndex = -1;
    for (const plat::String& s : Value)
        AddItem(s);
}

void THeadlessListBox::AddItem(const plat::String& Value)
{
    FItems.push_back(Value);
    FSelected.push_back(false);
    // The unmeasured height goes in first, so the vectors already match in length when the
    // OnMeasureItem handler runs and may ask for this item's rectangle.
    FHeights.push_back(FItemHeight);
    FHeights.back() = MeasureItem(int(FItems.size()) - 1);
}

void THeadlessListBox::SetItemIndex(int Value)
{
    FItemIndex = InRange(Value, FItems.size()) ? Value : -1;
    // With MultiSelect only the focused item moves and the flags stay as they are.
    if (!FMultiSelect)
        for (size_t i = 0; i < FSelected.size(); ++i)
            FSelected[i] = int(i) == FItemIndex;
}

void THeadlessListBox::SetMultiSelect(bool Value)
{
    FMultiSelect = Value;
    // Reapplying the index clears every flag but that of the focused item; at -1 all are cleared.
    if (!Value)
        SetItemIndex(FItemIndex);
}

bool THeadlessListBox::Selected(int Index) const
{
    return InRange(Index, FSelected.size()) && FSelected[size_t(Index)];
}

void THeadlessListBox::SetSelected(int Index, bool Value)
{
    if (!InRange(Index, FSelected.size()))
        return;
    if (!FMultiSelect) {
        // Deselecting matters only for the current item: with ItemIndex 2, clearing 2 gives -1,
        // while clearing 5 keeps 2.
        SetItemIndex(Value ? Index : (Index == FItemIndex ? -1 : FItemIndex));
        return;
    }
    FSelected[size_t(Index)] = Value;
}

plat::TRect THeadlessListBox::ClientRect() const
{
    // The single-line frame takes a pixel on each side.
    const int frame = HasBorder() ? 2 : 0;
    return plat::TRect(0, 0, std::max(0, Width() - frame), std::max(0, Height() - frame));
}

plat::TRect THeadlessListBox::ItemRect(int Index) const
{
    if (!InRange(Index, FItems.size()))
        return {};
    // Tops add up the heights before the item: with heights 13, 20 and 13, item 2 spans 33 to 46.
    int top = 0;
    for (int i = 0; i < Index; ++i)
        top += FHeights[size_t(i)];
    return plat::TRect(0, top, ClientRect().Right, top + FHeights[size_t(Index)]);
}

void THeadlessListBox::RecreateWnd()
{
    ++FRecreations;
    // Items and selection survive; a new ItemHeight reaches existing items only through this
    // measuring.
    for (size_t i = 0; i < FItems.size(); ++i)
        FHeights[i] = MeasureItem(int(i));
}

void THeadlessListBox::UserClickItem(int Index, bool Toggle)
{
    if (!Enabled() || !InRange(Index, FItems.size()))
        return;
    if (FMultiSelect && Toggle) {
        FSelected[size_t(Index)] = !FSelected[size_t(Index)];
        FItemIndex = Index;
    } else {
        for (size_t i = 0; i < FSelected.size(); ++i)
            FSelected[i] = int(i) == Index;
        FItemIndex = Index;
    }
    if (OnClick)
        OnClick(*this);
}

void THeadlessListBox::Paint(plat::TObject* Canvas)
{
    if (!OnDrawItem)
        return;
    const int bottom = ClientRect().Bottom;
    for (int i = 0; i < int(FItems.size()); ++i) {
        const plat::TRect r = ItemRect(i);
        // An item cut off by the bottom edge is still drawn: with a client height of 95 and rows
        // of 13, item 7 at 91 is painted and item 8 at 104 ends the loop.
        if (r.Top >= bottom)
            break;
        TQzOwnerDrawState state;
        if (Selected(i))
            state.Include(odSelected);
        if (i == FItemIndex && Focused())
            state.Include(odFocused);
        OnDrawItem(*this, i, Canvas, r, state);
    }
}

// ---- Memo ----

std::vector<plat::String> THeadlessMemo::Lines() const
{
    return SplitLines(Text());
}

void THeadlessMemo::AddLine(const plat::String& Value)
{
    plat::String text;
    for (const plat::String& line : Lines())
        text += line + u"\r\n";
    std::vector<plat::String> added = SplitLines(Value);
    // An empty Value still counts as one line; this also guarantees a final CR LF for the resize
    // below to remove.
    if (added.empty())
        added.emplace_back();
    for (const plat::String& line : added)
        text += line + u"\r\n";
    // The memo's text has no break after its last line.
    text.resize(text.size() - 2);
    // The text is set once, so OnChange comes at most once however many lines were added.
    SetText(text);
}

void RegisterHeadlessListControls(bool Register)
{
    RegisterHeadlessControlClass(CComboBoxClass, Register ? FactoryOf<THeadlessComboBox>() : nullptr);
    RegisterHeadlessControlClass(CListBoxClass, Register ? FactoryOf<THeadlessListBox>() : nullptr);
    RegisterHeadlessControlClass(CMemoClass, Register ? FactoryOf<THeadlessMemo>() : nullptr);
}

} // namespace qz
