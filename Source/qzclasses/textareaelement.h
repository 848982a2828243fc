#pragma once
// The textarea element: a multi-line edit (memo) of the host over the
// element's content box, "cols" half-ems wide and "rows" lines high. Its
// text children give the memo's first text.

#include <memory>

#include "htmldraw/forms/baseinput.h"
#include "htmldraw/forms/listwidgets.h"

namespace qz {

class TTextAreaElement : public TBaseInputElement {
public:
    TTextAreaElement();
    ~TTextAreaElement() override;
    TQzNodeClass ClassType() const override;

    // The memo; nil until the first box pass in a document with a host.
    IQzMemo* Control() const { return FControl.get(); }
    // "cols" and "rows" as whole numbers; 0 when absent or none.
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }

    plat::String Value() override;
    void SetValue(const plat::String& AValue) override;
    bool Disabled() override;
    void SetDisabled(bool AValue) override;

    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    // Without a memo the text paints itself, line by line, cut at the box.
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    void UpdateControls() override;
    bool FollowsScrolling() const override { return true; }
    void UpdateScrolledControls() override { UpdateControls(); }
    // Hides the control (the element or an ancestor is no longer shown).
    void HideControls() override;
    void CalcBoxes(TFlow* Flow) override;
    void Focus() override;

    // The memo's change: "change".
    void ControlChange();

private:
    std::unique_ptr<IQzMemo> FControl;
    int FCols = 0;
    int FRows = 0;

    void CreateControl();
    // FCols and FRows from the attributes.
    void ReadSize();
    // No memo will show the field: it is printed or has no host.
    bool Memoless() const;
    // The children's text: the memo's first text.
    plat::String ChildText();
};

} // namespace qz
