#pragma once
// Dialogs built at run time: a top-level window of the host with named
// controls at given places (labels, edits, spin edits, check boxes, radio
// buttons, drop-down lists, memos, push buttons and frames, all the host's
// own controls), shown modally until a button with a modal result, Return
// (the default button), Escape (the cancel button) or the window's close
// box ends it; Tab moves through the controls in the order they were made. Drawn controls (a TQzPanel) go into Window() beside them.
//
// Places are given in the design's pixels at 96 DPI and scaled by the
// screen's DPI, unless the form was made unscaled (its maker measured the
// screen's font itself). Captions mark their access key with "&" ("&&" is
// an ampersand); the names stay as given so that a translation table can
// be keyed by them (Localize).
//
// A headless test answers a form as a user would: a function queued on the
// headless host's ModalUsers gets the window, finds the form (FromWindow)
// and types, clicks and presses Return or Escape through the host's
// controls and window.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/host/host.h"
#include "platform/text/ustring.h"

namespace qz {

class EQzFormError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

// The platform's modal results.
inline constexpr plat::TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

enum TQzFormControlKind : uint8_t { fckLabel, fckEdit, fckSpin, fckCheck, fckRadio, fckCombo, fckMemo, fckButton, fckFrame,
    fckEditCombo };

// The caption as shown, without its access mark; Key (when given) gets the
// marked character, 0 when there is none.
plat::String StripAccessMark(const plat::String& Caption, char16_t* Key = nullptr);

class TQzForm;

class TQzFormControl {
public:
    TQzFormControl(TQzForm& AForm, TQzFormControlKind AKind, const plat::String& AName,
        std::unique_ptr<plat::IHostControl> AHost);
    ~TQzFormControl();

    const plat::String Name;
    const TQzFormControlKind Kind;
    TQzForm& Form() const { return FForm; }
    plat::IHostControl& Host() const { return *FHost; }

    // Labels, buttons, check boxes, radio buttons and frames: the caption
    // with its "&" mark.
    plat::String Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value);
    // Edits and memos (a memo's lines joined by line feeds); a combo's
    // chosen item.
    plat::String Text() const;
    void SetText(const plat::String& Value);
    // A spin edit's number; 0 while its text is no number.
    int Value() const;
    void SetValue(int Value);
    bool Checked() const { return FHost->Checked(); }
    void SetChecked(bool Value) { FHost->SetChecked(Value); }
    int ItemIndex() const { return FHost->ItemIndex(); }
    void SetItemIndex(int Value) { FHost->SetItemIndex(Value); }
    std::vector<plat::String> Items() const { return FItems; }
    void SetItems(const std::vector<plat::String>& Value);
    bool Enabled() const { return FHost->Enabled(); }
    void SetEnabled(bool Value) { FHost->SetEnabled(Value); }
    bool Visible() const { return FHost->Visible(); }
    void SetVisible(bool Value) { FHost->SetVisible(Value); }
    // Client pixels of the form's window.
    plat::TRect Bounds() const { return FHost->Bounds(); }
    void SetBounds(const plat::TRect& R) { FHost->SetBounds(R); }

    // Buttons: pressing one with a result ends the form with it (when its
    // close query allows).
    plat::TModalResult ModalResult = mrNone;
    // A user's click (a check box or radio button has changed already) and
    // a change of text, number, choice or check by the user or program.
    std::function<void(TQzFormControl& Sender)> OnClick, OnChange;

private:
    TQzForm& FForm;
    std::unique_ptr<plat::IHostControl> FHost;
    plat::String FCaption;
    std::vector<plat::String> FItems;
};

class TQzForm {
public:
    // A hidden form of ClientWidth x ClientHeight design pixels.
    TQzForm(plat::IWindowHost& AHost, const plat::String& AName, const plat::String& ACaption, int ClientWidth,
        int ClientHeight, bool AScaled = true);
    ~TQzForm();
    TQzForm(const TQzForm&) = delete;
    TQzForm& operator=(const TQzForm&) = delete;

    const plat::String Name;
    plat::IWindowHost& Host() const { return FHost; }
    plat::IHostWindow& Window() const { return *FWindow; }
    // The form of a window made by a TQzForm; nil for any other.
    static TQzForm* FromWindow(const plat::IHostWindow& W);

    plat::String Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value);
    // The screen's pixels per inch the form is scaled to, and a design
    // length in pixels (rounded as MulDiv rounds; as given when unscaled).
    int PixelsPerInch() const { return FPixelsPerInch; }
    bool Scaled() const { return FScaled; }
    int Scale(int DesignValue) const;
    // Client size in design pixels; pixels are ClientWidth/ClientHeight of
    // Window().
    void SetClientSize(int Width, int Height);

    // The controls, at design places (Left, Top, Width, Height). A name
    // given twice raises EQzFormError.
    TQzFormControl& AddLabel(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H);
    TQzFormControl& AddEdit(const plat::String& AName, int L, int T, int W, int H, const plat::String& AText = {});
    // Max <= Min: no limits.
    TQzFormControl& AddSpin(const plat::String& AName, int L, int T, int W, int H, int Min, int Max, int AValue);
    TQzFormControl& AddCheck(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
        bool AChecked = false);
    // Radio buttons of one group exclude each other.
    TQzFormControl& AddRadio(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
        int Group = 0, bool AChecked = false);
    // A drop-down list: the user picks one of Items and types nothing.
    TQzFormControl& AddCombo(const plat::String& AName, int L, int T, int W, int H,
        const std::vector<plat::String>& AItems = {});
    // A combo box the user may also type into; Text() is what it shows.
    TQzFormControl& AddEditCombo(const plat::String& AName, int L, int T, int W, int H,
        const std::vector<plat::String>& AItems = {});
    TQzFormControl& AddMemo(const plat::String& AName, int L, int T, int W, int H);
    // Default: pressed by Return; Cancel: pressed by Escape.
    TQzFormControl& AddButton(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
        plat::TModalResult AResult = mrNone, bool Default = false, bool Cancel = false);
    // A frame with a caption drawn around the controls placed over it.
    TQzFormControl& AddFrame(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H);

    // EQzFormError "No control X in form Y" when absent.
    TQzFormControl& Control(const plat::String& AName) const;
    TQzFormControl* FindControl(const plat::String& AName) const;
    const std::vector<std::unique_ptr<TQzFormControl>>& Controls() const { return FControls; }
    TQzFormControl* DefaultButton() const { return FDefault; }
    TQzFormControl* CancelButton() const { return FCancel; }

    // The control with the focus when the form shows.
    void SetActiveControl(TQzFormControl* C) { FActive = C; }

    // Centred on the screen, modal until it closes; the result it closed
    // with (mrCancel when the user closed the window).
    plat::TModalResult ShowModal();
    bool Showing() const { return FShowing; }
    plat::TModalResult ModalResult() const { return FModalResult; }
    // Ends the form with Result, when OnCloseQuery allows; gives back
    // whether it closed.
    bool Close(plat::TModalResult Result);
    // Asked before the form closes; ModalResult() tells how.
    std::function<void(TQzForm& Sender, bool& CanClose)> OnCloseQuery;
    std::function<void(TQzForm& Sender)> OnResize;

    // The form's font (the platform's dialog font: Tahoma, 8 points) in
    // pixels on this screen, and text measured in it.
    plat::String FontName() const { return u"Tahoma"; }
    int FontPixelHeight() const;
    int TextWidth(const plat::String& Text) const;
    // Ascent plus descent, whole pixels.
    int TextHeight() const;
    int FontAscent() const;

    // Puts Translate's answer for the caption and for every control's
    // caption in their place (keys: the captions as given).
    void Localize(const std::function<plat::String(const plat::String& Key)>& Translate);

private:
    friend class TQzFormControl;
    TQzFormControl& Add(TQzFormControlKind Kind, const plat::String& AName, int L, int T, int W, int H);
    void Pressed(TQzFormControl& C);
    bool DialogKey(uint16_t Key, plat::TShiftState Shift);
    // Tab order: the controls that take the focus, in the order made.
    void MoveFocus(bool Forward);
    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> FWindow;
    plat::String FCaption;
    bool FScaled;
    int FPixelsPerInch;
    std::vector<std::unique_ptr<TQzFormControl>> FControls;
    TQzFormControl *FDefault = nullptr, *FCancel = nullptr, *FActive = nullptr;
    plat::TModalResult FModalResult = mrNone;
    bool FShowing = false;
};

} // namespace qz
