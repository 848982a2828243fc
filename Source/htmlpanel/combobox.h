#pragma once
// Combo boxes whose drop-down is a whole HTML page. The edit part shows one
// small document (ComboHTML); the list window shows the page (HTML), and
// its pointer messages go to the page's document first: pressing an
// element with an "id" picks it and closes the list, pressing inside an
// element without one keeps the list open. The platform's list gives one
// item only a limited height, so a page taller than 210 pixels is spread
// over two items of half its height.
//
// The colour combo is such a combo whose page is a colour palette and
// whose edit part is a swatch of the chosen colour.

#include <memory>

#include "htmlpanel/ownerdrawcombo.h"
#include "htmlpanel/panelstrings.h"

namespace qz {

class TQzComboBox : public TQzOwnerDrawCombo {
public:
    explicit TQzComboBox(plat::IWindowHost* AHost = nullptr);
    ~TQzComboBox() override;

    TQzPanelStrings& HTML() { return fHTML; }
    TQzPanelStrings& ComboHTML() { return fComboHTML; }
    void SetHTML(const plat::String& Value) { fHTML.SetText(Value); }
    void SetComboHTML(const plat::String& Value) { fComboHTML.SetText(Value); }
    // Entry N of the combo's images (integer image URLs).
    std::function<TQzBytes(int Index)> Images;
    // What the combo's image resolver reaches besides Images.
    TQzImageResolverContext ImageSources;

    // The drop-down page and the edit-part document.
    TQzDocument* Doc() const { return FDoc.get(); }
    TQzDocument* ComboDoc() const { return FComboDoc.get(); }
    // The element chosen in the page; cleared when the list drops down.
    TElement* Selected = nullptr;
    bool Hooked() const { return FHooked; }
    bool ListMode() const { return FListMode; }
    int LastX = 0, LastY = 0;
    // The height of each list item the page is spread over.
    int ListItemHeight() const { return FListItemHeight; }
    int InitialWidth() const { return FInitialWidth; }
    int InitialDropDownWidth() const { return FInitialDropDownWidth; }
    bool IsLoaded() const { return FLoaded; }

    virtual void CreatePageDocument();
    virtual void CreateComboDocument();
    virtual void HTMLChanged();
    virtual void ComboHTMLChanged();
    virtual void PageElementClick(TElement* Element);
    virtual void PageElementEnter(TElement* Element);
    virtual bool IsSelectable(TElement* Element);
    // The designed sizes are kept and the documents built; the change
    // events of HTML and ComboHTML rebuild from now on.
    virtual void Loaded();
    // Takes over the list window.
    void AddHook(plat::IHostWindow& List);
    TQzBytes DefaultGetImage(const plat::String& Url);

    void SetParent(plat::IHostWindow* Parent) override;
    void ChangeScale(int M, int D) override;
    void DropDown() override;
    void MouseMove(plat::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Resize() override;

protected:
    void MeasureItem(int Index, int& Height) override;
    void DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target) override;
    void ListCreated(plat::IHostWindow& List) override;
    bool ListMouseMove(plat::TShiftState Shift, int X, int Y) override;
    bool ListMouseButton(bool Down, bool Double, plat::TShiftState Shift, int X, int Y) override;
    // The element under a point of the list (a text node stands for its
    // parent); nil for none.
    TElement* PageElementAt(int X, int Y);
    void ApplyDPISizes();
    void BindChangeEvents();

    TQzPanelStrings fHTML, fComboHTML;
    std::unique_ptr<TQzDocument> FDoc, FComboDoc;
    int FListItemHeight = 16;
    int FInitialWidth = 0, FInitialDropDownWidth = 0;
    bool FHooked = false, FListMode = false, FLoaded = false, FInLoaded = false;
};

class TQzColorCombo : public TQzComboBox {
public:
    explicit TQzColorCombo(plat::IWindowHost* AHost = nullptr);

    // $AARRGGBB; $FF000000 is "Auto".
    uint32_t SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(uint32_t Value);
    const plat::String& ColorCSS() const { return FColorCSS; }
    const plat::String& ColorHTML() const { return FColorHTML; }

    virtual void ApplySelection(TElement* Element);
    void Loaded() override;
    void SetParent(plat::IHostWindow* Parent) override;

    // The palette's markup and style, and the swatch's first markup.
    static plat::String PaletteHTML();
    static plat::String PaletteCSS();
    static plat::String SwatchHTML();
    // "#rrggbb" (opaque) or "#rrggbbaa".
    static plat::String ColorText(uint32_t ARGB);

protected:
    void Change() override;

private:
    uint32_t FSelectedColor = 0;
    plat::String FColorCSS, FColorHTML;
    void EnsureItem();
};

} // namespace qz
