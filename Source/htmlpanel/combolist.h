#pragma once
// A combo box whose items are HTML fragments. Every measure and every draw
// makes a document for the item and frees it afterwards (the list box's
// inactive mode): the items keep no documents. The selected item's
// document carries the class "selected" and the selected colours.

#include <memory>

#include "htmlpanel/ownerdrawcombo.h"
#include "htmlpanel/panelstrings.h"

namespace qz {

class TQzComboList : public TQzOwnerDrawCombo {
public:
    explicit TQzComboList(plat::IWindowHost* AHost = nullptr);
    ~TQzComboList() override;

    std::function<TQzBytes(int Index)> Images;
    TQzImageResolverContext ImageSources;
    TQzPanelStrings& Styles() { return FStyles; }
    uint32_t SelectedBGColor = QzColorHighlight, SelectedTextColor = QzColorHighlightText;
    const plat::String& DefaultFontName() const { return FDefaultFontName; }
    int InitialWidth() const { return FInitialWidth; }
    int InitialDropDownWidth() const { return FInitialDropDownWidth; }
    // Stores the width, takes it as the designed one while none is kept,
    // and applies the DPI sizes.
    void SetDropDownWidth(int Value) override;

    // A new document for the item (freed by the caller).
    std::unique_ptr<TQzDocument> ItemDocument(int Index);
    TQzBytes DefaultGetImage(const plat::String& Url);
    virtual void Loaded();

    void SetParent(plat::IHostWindow* Parent) override;
    void ChangeScale(int M, int D) override;
    void SetFont(const plat::String& Name, int SizePt, uint32_t Color) override;

    void MeasureItem(int Index, int& Height) override;
    void DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target) override;

private:
    TQzPanelStrings FStyles;
    plat::String FDefaultFontName;
    int FInitialWidth = 0, FInitialDropDownWidth = 0;
    bool FLoading = false;
    void ApplyDPISizes();
};

} // namespace qz
