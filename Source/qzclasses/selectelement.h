#pragma once
// The select element: a drop-down list (combo box) of the host, or, with a
// "size", a list box whose items are the options' captions drawn as HTML.
// The options stay children of the element (they are never painted); the
// element keeps their values and captions in document order, and which one
// the markup or Value chose.

#include <memory>
#include <vector>

#include "htmldraw/forms/baseinput.h"
#include "htmldraw/forms/listwidgets.h"
#include "qzclasses/internallistbox.h"

namespace qz {

class TSelectElement : public TBaseInputElement {
public:
    TSelectElement();
    ~TSelectElement() override;
    TQzNodeClass ClassType() const override;

    // Appends an option: caption AName, value AKey (AName when AKey is
    // empty), also to the control's items.
    void AddString(const plat::String& AName, const plat::String& AKey);
    // The list form selects its last item (so that it scrolls there);
    // nothing for a drop-down list.
    void ScrolltoBottom();

    // The combo box or list box; nil until the first box pass in a document
    // with a host.
    IQzControl* Control() const;
    IQzComboBox* Combo() const { return FCombo.get(); }
    TInternalListBox* ListBox() const { return FListBox.get(); }
    bool IsCombo() const { return FIsCombo; }
    int SelectedIndex() const { return FSelectedIndex; }
    int MaxItemWidth() const { return FMaxItemWidth; }
    const std::vector<plat::String>& Values() const { return FValues; }
    const std::vector<plat::String>& Texts() const { return FTexts; }

    plat::String Value() override;
    void SetValue(const plat::String& AValue) override;
    bool Disabled() override;
    void SetDisabled(bool AValue) override;
    plat::String DisplayValue() override;

    void AfterParse() override;
    void SetInnerHTML(const plat::String& s) override;
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    void UpdateControls() override;
    bool FollowsScrolling() const override { return true; }
    void UpdateScrolledControls() override { UpdateControls(); }
    // Hides the control (the element or an ancestor is no longer shown).
    void HideControls() override;
    void CalcBoxes(TFlow* Flow) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void Focus() override;

    // The control's change (a pick): "change", a restyle, and the
    // "selected" attributes move to the options of the new value.
    void ControlChange();

private:
    std::unique_ptr<IQzComboBox> FCombo;
    std::unique_ptr<TInternalListBox> FListBox;
    bool FIsCombo = true;
    std::vector<plat::String> FValues;
    std::vector<plat::String> FTexts;
    int FSelectedIndex = -1;
    int FMaxItemWidth = 0;

    void CreateControl();
    void CreateCombo();
    void CreateList();
    void FillItems();
    void MeasureItems();
    void AdjustWidth();
    // The rows of a list form: "size" as a whole number above 0; 0 for a
    // "size" that is none (the select is then a drop-down list).
    int Rows() const;
    // The option children, in document order.
    std::vector<TElement*> Options();
    // The control's font follows the element's.
    void SyncFontSize();
    // A list box as high as its rows.
    void FitRows();
};

} // namespace qz
