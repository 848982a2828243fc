#pragma once
// A list box whose items are HTML fragments. In active mode every item has
// a document of its own, kept while the item lives: it measures the item's
// height, paints it, follows the pointer (hover styles, links, hints) and
// takes clicks, and the selected item's document carries the class
// "selected". In inactive mode documents are made only to measure or paint
// an item and freed at once. Items have variable heights; the list scrolls
// by whole items.

#include <memory>
#include <vector>

#include "htmlpanel/control.h"
#include "htmlpanel/panelstrings.h"

namespace qz {

class TQzListBox : public TQzControl {
public:
    explicit TQzListBox(plat::IWindowHost* AHost = nullptr);
    ~TQzListBox() override;

    // ---- Items ----
    int Count() const { return int(FItems.size()); }
    const plat::String& Item(int Index) const { return FItems[size_t(Index)]; }
    void AddItem(const plat::String& Html);
    void SetItem(int Index, const plat::String& Html);
    void DeleteItem(int Index);
    void Clear();
    int ItemIndex() const { return FItemIndex; }
    // What selecting an item by its number does (the list's own message):
    // the class "selected" moves, the list repaints.
    void SetItemIndex(int Value);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int Value);
    // The item rectangle in client pixels (empty when scrolled away).
    plat::TRect ItemRect(int Index);
    // The item under a client point, -1 for none.
    int ItemAtPos(int X, int Y);
    int ItemHeight(int Index);

    // ---- Properties ----
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Activated = false;
    uint32_t SelectedBGColor = QzColorHighlight, SelectedTextColor = QzColorHighlightText;
    // Entry N of the list's images.
    std::function<TQzBytes(int Index)> Images;
    TGetImageEvent OnGetImage;
    TGetUrlEvent OnGetURL;
    TElementNotifyEvent OnUrlClick, OnUrlEnter, OnUrlExit;
    TQzCanvasClass CanvasClass = nullptr;
    TQzPanelStrings& Styles() { return FStyles; }
    float Scale() const { return FScale; }
    plat::String HintStr() const { return FHintStr; }
    TQzDocument* LastMouseDoc() const { return FLastMouseDoc; }
    // What the default resolver reaches.
    TQzImageResolverContext ImageSources;

    // The item's document: the cached one in active mode (made on first
    // request), a new one in inactive mode, freed at the next request.
    TQzDocument* GetDoc(int Index);
    // The cached document of an item, nil when none (active mode).
    TQzDocument* CachedDoc(int Index) const;
    int MeasureItem(int Index);
    void DrawItem(int Index, const plat::TRect& Rect, bool Selected, TQzBitmapDX& Target);
    TQzBytes DefaultGetImage(const plat::String& Url);
    // Every item measured again (a new width or font).
    void RequestAlign();

    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseMove(plat::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    bool MouseWheel(plat::TShiftState Shift, int Delta, plat::TPoint Pos) override;
    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;
    void Click() override;
    plat::String HintText() override;
    void Resize() override;
    void ChangeScale(int M, int D) override;
    void SetParent(plat::IHostWindow* Parent) override;
    void SetFont(const plat::String& Name, int SizePt, uint32_t Color) override;

protected:
    void Paint(TQzBitmapDX& Target) override;

private:
    std::vector<plat::String> FItems;
    std::vector<std::unique_ptr<TQzDocument>> FDocs;
    std::vector<int> FHeights;
    std::unique_ptr<TQzDocument> FTemp;
    int FItemIndex = -1, FTopIndex = 0;
    bool FActive = true;
    TQzPanelStrings FStyles;
    plat::String FDefaultFontName, FHintStr;
    float FScale = 1;
    TQzDocument* FLastMouseDoc = nullptr;
    TQzDocument* NewDoc(int Index);
    void ApplyColors(TQzDocument& D, bool Selected);
    void FreeDoc(int Index);
    void MoveSelectedClass(int NewIndex);
    void UpdateScrollBar();
    // The whole rows that show from the top one (at least one).
    int RowsShown();
    int ItemOfDoc(const TQzDocument* D) const;
};

} // namespace qz
