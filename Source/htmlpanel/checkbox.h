#pragma once
// A check box and a radio button drawn by the program: the glyph by the
// control canvas (DrawCheck, DrawRadio) and the caption by a small HTML
// document whose "div" carries :checked once the state changes, so style
// sheets can restyle the caption. An HTML hint shows in a balloon while the
// pointer is over the control. Radio buttons of one parent window form a
// group: checking one unchecks the others.

#include <memory>

#include "htmlpanel/balloonhint.h"
#include "htmlpanel/control.h"
#include "htmlpanel/panelstrings.h"

namespace qz {

class TQzCheckControl : public TQzControl {
public:
    ~TQzCheckControl() override;

    const plat::String& Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value);
    bool Checked() const { return FChecked; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent = false;
    TQzPanelStrings& Styles() { return FStyles; }
    TQzPanelStrings& HTMLHint() { return FHTMLHint; }
    TGetUrlEvent OnGetURL;
    TQzDocument* Doc() const { return FDoc.get(); }
    TQzBalloonHint* BalloonHint() const { return FBHint.get(); }
    float Scale() const { return FScale; }
    // S(v): v at the control's scale.
    int S(float v) const;

    void ShowHTMLHint();
    // Builds the caption document when missing or the caption changed.
    void BuildDocument();

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(plat::TShiftState Shift, int X, int Y) override;
    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;
    void ChangeScale(int M, int D) override;

protected:
    TQzCheckControl(plat::IWindowHost* AHost, bool ARadio);
    void Paint(TQzBitmapDX& Target) override;
    // The state changed: the caption's :checked follows.
    void StateChanged();
    // What the control's mouse moves mean in the caption document.
    virtual plat::TPoint DocPoint(int X, int Y) const = 0;

    bool FRadio;
    bool FChecked = false;
    plat::String FCaption, FLastCaption;
    bool FWordWrap = true;
    float FScale = 1;
    TQzPanelStrings FStyles, FHTMLHint;
    std::unique_ptr<TQzDocument> FDoc;
    std::unique_ptr<TQzBalloonHint> FBHint;
};

class TQzCheckBox : public TQzCheckControl {
public:
    explicit TQzCheckBox(plat::IWindowHost* AHost = nullptr);
    // The program sets the state; only Toggle changes :checked.
    void SetChecked(bool Value);
    virtual void Toggle();
    void Click() override;
    void MouseLeave() override;

protected:
    plat::TPoint DocPoint(int X, int Y) const override;
};

class TQzRadioButton : public TQzCheckControl {
public:
    explicit TQzRadioButton(plat::IWindowHost* AHost = nullptr);
    ~TQzRadioButton() override;
    // Checking unchecks the other radio buttons of the same parent.
    virtual void SetChecked(bool Value);
    void SetParent(plat::IHostWindow* Parent) override;
    void Click() override;
    // What the platform's measure request answers: the control's size.
    plat::TPoint MeasureItem() const { return plat::TPoint(FWidth, FHeight); }

protected:
    plat::TPoint DocPoint(int X, int Y) const override { return plat::TPoint(X, Y); }
};

} // namespace qz
