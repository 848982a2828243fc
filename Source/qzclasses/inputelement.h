#pragma once
// The input element. Text-like types ("text", "password", "date", "time",
// "number" and every type not listed below) are a control of the document's
// host (an edit box, a date-time picker, a number box) kept over the
// element's content box; check boxes, radio buttons and push buttons
// ("button", "submit", "reset", "color") have no control and are painted by
// the canvas. A document without a host, or a paged one, has no controls:
// its text inputs keep their value in the "value" attribute and paged output
// paints it (a password masked).
//
// The checked state is the element flag efChecked, the "checked" attribute
// and the :checked pseudo-class together; within a document at most one
// radio button of a name is checked after any write of Checked.

#include <memory>

#include "htmldraw/forms/baseinput.h"
#include "htmldraw/forms/widgets.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

enum TInputType : uint8_t { itText, itCheck, itRadio, itButton };

class TInputElement : public TBaseInputElement {
public:
    ~TInputElement() override;
    TQzNodeClass ClassType() const override;

    // Follows the "type" attribute at each attribute parse (an existing
    // control is kept).
    TInputType InputType = itText;

    // Without a control: "true" or "false" for check boxes and radio
    // buttons, else the "value" attribute; with one, its text (a picker's
    // date or time in the default format).
    plat::String Value() override;
    // The control takes the text (a picker raises EConvertError for text
    // that is no date or time), then the "value" attribute.
    void SetValue(const plat::String& AValue) override;
    bool Disabled() override;
    void SetDisabled(bool AValue) override;

    bool Checked() const { return Flags.Contains(efChecked); }
    // Moves the flag, the attribute and :checked together; a radio button
    // checked unchecks the others of its name; "change" follows (on the
    // unchecked one first).
    void SetChecked(bool AValue);
    // The caption a push button shows.
    const plat::String& Caption() const { return FCaption; }
    // Nil without one (not a text input, no host, paged, or not laid out).
    IQzControl* Control() const { return FControl.get(); }
    // The control exists and has the keyboard focus.
    bool Focused() const;

    void DrawCheck(const plat::TRectF& R);

    void ParseAttribute(plat::StringView Param, plat::StringView AValue) override;
    void StyleChanged(bool ForceRecalc) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void CalcBoxes(TFlow* Flow) override;
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    void UpdateControls() override;
    bool FollowsScrolling() const override { return true; }
    void UpdateScrolledControls() override { UpdateControls(); }
    void HideControls() override;
    void FillBackground(const TQzDrawInfo& DI) override;
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift) override;
    void Focus() override;

protected:
    void CreateControl();
    void UpdateControlFont();
    void DrawRadio(const plat::TRectF& R);
    // What the control's events do.
    void ControlChange();
    void ControlEnter();
    void ControlExit();
    void ControlMouseMove(plat::TShiftState Shift, int X, int Y);

private:
    std::unique_ptr<IQzControl> FControl;
    bool FDisabled = false;
    plat::String FCaption;
    // The group the element is listed in: its document and name.
    const TQzDocument* FGroupDocument = nullptr;
    plat::String FGroupName;

    plat::String LowerType() const;
    void UpdateInputType();
    void SetupEditBox(IQzEditBox& Edit);
    void SetupNumberBox(IQzNumberBox& Box);
    void SetInitialValue();
    void ConnectEvents();
    void UncheckGroup();
    // Keeps the element in the document's group of radio buttons of its
    // name (in none when it is no radio button or has no name).
    void Enlist();
    void Unlist();
    void SetFocusState(bool Focused);
    // The font size the control shows, in points.
    int ControlFontSize();
    void DrawPagedValue(plat::TRectF R);
    void DrawButtonFace(plat::TRectF R, const TQzTextStyle& TS);
};

} // namespace qz
