/*
 * Builds modal dialogs at run time out of the host's own windows and controls. A form creates its
 * window hidden, Add makes the controls in it, and ShowModal runs the host's modal loop and gives
 * back the result. A click on a button travels from the host control's hook to the control's
 * OnClick handler, then to Pressed and Close; Return and Escape join that path in DialogKey.
 * FModalResult is stored before the close query is asked, so that the query can read it, and goes
 * back to mrNone when the query refuses.
 */
#include "htmlpanel/runform.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/muldiv.h"
#include "platform/graphics/fonts.h"

namespace qz {

namespace {

// A static inside the function is built at its first use, so a form does not depend on the order
// in which other units start up. The map owns nothing: a form enters itself in its constructor and
// takes itself out in its destructor.
std::map<const plat::IHostWindow*, TQzForm*>& Forms()
{
    static std::map<const plat::IHostWindow*, TQzForm*> m;
    return m;
}

// The combo names cross here: fckCombo, which only offers its items, is the host's list, and
// fckEditCombo is the host's combo. The last return serves a value outside the enumeration.
plat::THostControlKind HostKind(TQzFormControlKind K)
{
    switch (K) {
    case fckLabel: return plat::hckLabel;
    case fckEdit: return plat::hckEdit;
    case fckSpin: return plat::hckNumber;
    case fckCheck: return plat::hckCheck;
    case fckRadio: return plat::hckRadio;
    case fckCombo: return plat::hckList;
    case fckMemo: return plat::hckMemo;
    case fckButton: return plat::hckButton;
    case fckFrame: return plat::hckFrame;
    case fckEditCombo: return plat::hckCombo;
    }
    return plat::hckEdit;
}

// Kinds whose text is a caption kept in FCaption with its mark. Text, SetText and Localize all
// branch on this, so a new kind has to be placed here as well as in HostKind.
bool HasCaption(TQzFormControlKind K)
{
    return K == fckLabel || K == fckCheck || K == fckRadio || K == fckButton || K == fckFrame;
}

} // namespace

// "&Save && Close" gives "Save & Close" and the key S.
plat::String StripAccessMark(const plat::String& Caption, char16_t* Key)
{
    plat::String r;
    char16_t key = 0;
    for (size_t i = 0; i < Caption.size(); ++i) {
        // A "&" at the very end has nothing to mark and stays in the text.
        if (Caption[i] != u'&' || i + 1 == Caption.size()) {
            r += Caption[i];
            continue;
        }
        ++i;
        // Only the first mark counts as the key, and the second "&" of a pair is plain text.
        if (Caption[i] != u'&' && key == 0)
            key = Caption[i];
        r += Caption[i];
    }
    if (Key)
        *Key = key;
    return r;
}

// ---- Controls ----

TQzFormControl::TQzFormControl(TQzForm& AForm, TQzFormControlKind AKind, const plat::String& AName,
    std::unique_ptr<plat::IHostControl> AHost)
    : Name(AName)
    , Kind(AKind)
    , FForm(AForm)
    , FHost(std::move(AHost))
{
    // The hooks hold this, so a control must stay at its address; the form keeps each one behind a
    // unique_ptr. OnChange and OnClick are looked up at the event, so they may be assigned at any
    // time after construction.
    FHost->OnChange = [this] {
        if (OnChange)
            OnChange(*this);
    };
    FHost->OnClick = [this] {
        if (OnClick)
            OnClick(*this);
        // The handler runs first, so it can still change ModalResult or disable the button before
        // Pressed looks at both.
        if (Kind == fckButton)
            FForm.Pressed(*this);
    };
}

TQzFormControl::~TQzFormControl()
{
    // The hooks point to this object, so they are cut before the host control is destroyed with
    // the members.
    FHost->OnChange = nullptr;
    FHost->OnClick = nullptr;
}

void TQzFormControl::SetCaption(const plat::String& Value)
{
    FCaption = Value;
    FHost->SetText(Value);
}

plat::String TQzFormControl::Text() const
{
    // The host gives only an index; the text comes from FItems. No choice (-1) or an index past
    // the list gives an empty string.
    if (Kind == fckCombo) {
        const int i = FHost->ItemIndex();
        return i >= 0 && i < int(FItems.size()) ? FItems[size_t(i)] : plat::String();
    }
    return HasCaption(Kind) ? FCaption : FHost->Text();
}

void TQzFormControl::SetText(const plat::String& Value)
{
    if (HasCaption(Kind))
        SetCaption(Value);
    else if (Kind == fckCombo) {
        // The search runs to the end, so of equal items the last is chosen: "A" in A, B, A selects
        // 2. A value not in the list clears the choice with -1.
        int at = -1;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == Value)
                at = int(i);
        FHost->SetItemIndex(at);
    } else
        FHost->SetText(Value);
}

int TQzFormControl::Value() const
{
    const std::string t = plat::StringToUTF8(FHost->Text());
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    // The whole text has to be a finite number: "12" gives 12, while "12x" and an empty text give
    // 0. The clamp comes before the conversion to int, so 3000000000 ends as 2147483647.
    if (t.empty() || !end || *end != 0 || !std::isfinite(d))
        return 0;
    return int(std::lround(std::clamp(d, -2147483648.0, 2147483647.0)));
}

void TQzFormControl::SetValue(int Value) { FHost->SetText(plat::IntToStr(Value)); }

void TQzFormControl::SetItems(const std::vector<plat::String>& Value)
{
    // The copy is what Text and SetText search, so items set directly through Host() would not be
    // found by them.
    FItems = Value;
    FHost->SetItems(Value);
}

// ---- Forms ----

TQzForm::TQzForm(plat::IWindowHost& AHost, const plat::String& AName, const plat::String& ACaption, int ClientWidth,
    int ClientHeight, bool AScaled)
    : Name(AName)
    , FHost(AHost)
    , FScaled(AScaled)
    , FPixelsPerInch(AHost.ScreenDPI() > 0 ? AHost.ScreenDPI() : 96)
{
    // Scale reads FScaled and FPixelsPerInch, so the window is made in the body, after both are
    // initialized.
    FWindow = FHost.CreateWindow(nullptr, Scale(ClientWidth), Scale(ClientHeight));
    FWindow->SetVisible(false);
    Forms()[FWindow.get()] = this;
    SetCaption(ACaption);
    // This is the path of the window's close box. Like Close, it stores the result before asking,
    // here mrCancel, and takes it back when the query refuses.
    FWindow->Events.OnCloseQuery = [this](plat::IHostWindow&, bool& CanClose) {
        FModalResult = mrCancel;
        if (OnCloseQuery)
            OnCloseQuery(*this, CanClose);
        if (!CanClose)
            FModalResult = mrNone;
    };
    FWindow->Events.OnDialogKey
        = [this](plat::IHostWindow&, uint16_t Key, plat::TShiftState Shift) { return DialogKey(Key, Shift); };
    FWindow->Events.OnResize = [this](plat::IHostWindow&) {
        if (OnResize)
            OnResize(*this);
    };
}

TQzForm::~TQzForm()
{
    // The controls go before their window.
    FControls.clear();
    // The key is the window's address, so the entry goes while FWindow still holds it.
    Forms().erase(FWindow.get());
}

TQzForm* TQzForm::FromWindow(const plat::IHostWindow& W)
{
    auto it = Forms().find(&W);
    return it == Forms().end() ? nullptr : it->second;
}

void TQzForm::SetCaption(const plat::String& Value)
{
    FCaption = Value;
    FWindow->SetTitle(Value);
}

int TQzForm::Scale(int DesignValue) const
{
    // At 144 DPI a design length of 10 becomes 15.
    return FScaled ? plat::MulDiv(DesignValue, FPixelsPerInch, 96) : DesignValue;
}

void TQzForm::SetClientSize(int Width, int Height) { FWindow->SetSize(Scale(Width), Scale(Height)); }

TQzFormControl& TQzForm::Add(TQzFormControlKind Kind, const plat::String& AName, int L, int T, int W, int H)
{
    // Names are unique within a form, which lets FindControl stop at the first match.
    if (FindControl(AName))
        throw EQzFormError(u"Control " + AName + u" is already in form " + Name);
    auto c = std::make_unique<TQzFormControl>(*this, Kind, AName, FWindow->CreateControl(HostKind(Kind)));
    // Width and height are scaled by themselves, not as a difference of scaled edges, so controls
    // of equal design size stay equal in pixels wherever they stand.
    c->Host().SetBounds(plat::TRect(Scale(L), Scale(T), Scale(L) + Scale(W), Scale(T) + Scale(H)));
    c->Host().SetVisible(true);
    FControls.push_back(std::move(c));
    // The vector holds pointers, so this reference, like FDefault and FCancel, stays good when
    // later controls make the vector grow.
    return *FControls.back();
}

TQzFormControl& TQzForm::AddLabel(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H)
{
    TQzFormControl& c = Add(fckLabel, AName, L, T, W, H);
    c.SetCaption(ACaption);
    return c;
}

TQzFormControl& TQzForm::AddEdit(const plat::String& AName, int L, int T, int W, int H, const plat::String& AText)
{
    TQzFormControl& c = Add(fckEdit, AName, L, T, W, H);
    c.SetText(AText);
    return c;
}

TQzFormControl& TQzForm::AddSpin(const plat::String& AName, int L, int T, int W, int H, int Min, int Max, int AValue)
{
    TQzFormControl& c = Add(fckSpin, AName, L, T, W, H);
    c.Host().SetRange(Min, Max, 0);
    c.SetValue(AValue);
    return c;
}

TQzFormControl& TQzForm::AddCheck(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
    bool AChecked)
{
    TQzFormControl& c = Add(fckCheck, AName, L, T, W, H);
    c.SetCaption(ACaption);
    c.SetChecked(AChecked);
    return c;
}

TQzFormControl& TQzForm::AddRadio(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
    int Group, bool AChecked)
{
    TQzFormControl& c = Add(fckRadio, AName, L, T, W, H);
    // The group is set before the check, so the button is already in its own group when it gets
    // checked.
    c.Host().SetGroup(Group);
    c.SetCaption(ACaption);
    c.SetChecked(AChecked);
    return c;
}

TQzFormControl& TQzForm::AddCombo(const plat::String& AName, int L, int T, int W, int H,
    const std::vector<plat::String>& AItems)
{
    TQzFormControl& c = Add(fckCombo, AName, L, T, W, H);
    c.SetItems(AItems);
    return c;
}

TQzFormControl& TQzForm::AddEditCombo(const plat::String& AName, int L, int T, int W, int H,
    const std::vector<plat::String>& AItems)
{
    TQzFormControl& c = Add(fckEditCombo, AName, L, T, W, H);
    c.SetItems(AItems);
    return c;
}

TQzFormControl& TQzForm::AddMemo(const plat::String& AName, int L, int T, int W, int H)
{
    return Add(fckMemo, AName, L, T, W, H);
}

TQzFormControl& TQzForm::AddButton(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H,
    plat::TModalResult AResult, bool Default, bool Cancel)
{
    TQzFormControl& c = Add(fckButton, AName, L, T, W, H);
    c.SetCaption(ACaption);
    c.ModalResult = AResult;
    // A later default or cancel button replaces the earlier one, and one button may be both.
    if (Default)
        FDefault = &c;
    if (Cancel)
        FCancel = &c;
    return c;
}

TQzFormControl& TQzForm::AddFrame(const plat::String& AName, const plat::String& ACaption, int L, int T, int W, int H)
{
    TQzFormControl& c = Add(fckFrame, AName, L, T, W, H);
    c.SetCaption(ACaption);
    return c;
}

TQzFormControl* TQzForm::FindControl(const plat::String& AName) const
{
    for (const auto& c : FControls)
        if (c->Name == AName)
            return c.get();
    return nullptr;
}

TQzFormControl& TQzForm::Control(const plat::String& AName) const
{
    if (TQzFormControl* c = FindControl(AName))
        return *c;
    throw EQzFormError(u"No control " + AName + u" in form " + Name);
}

plat::TModalResult TQzForm::ShowModal()
{
    if (FShowing)
        throw EQzFormError(u"Form " + Name + u" is showing already");
    // The form is centred in the work area at the pointer: in one 1920 wide starting at 0, a
    // window 400 wide gets its left edge at 760.
    const plat::TRect screen = FHost.WorkArea(FHost.CursorPos());
    const plat::TRect r = FWindow->BoundsRect();
    FWindow->SetPosition(screen.Left + (screen.Width() - r.Width()) / 2, screen.Top + (screen.Height() - r.Height()) / 2);
    FModalResult = mrNone;
    FShowing = true;
    // The guard clears FShowing even when the modal loop throws; otherwise the form could not be
    // shown again.
    struct TDone {
        TQzForm& F;
        ~TDone() { F.FShowing = false; }
    } done { *this };
    if (FActive)
        FActive->Host().SetFocus();
    FHost.RunModal(*FWindow);
    FWindow->SetVisible(false);
    // The loop may end with no result stored, so the caller gets mrCancel and never mrNone.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

bool TQzForm::Close(plat::TModalResult Result)
{
    FModalResult = Result;
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(*this, can);
    if (!can) {
        FModalResult = mrNone;
        return false;
    }
    // Hiding the window is all that is done here to end the form; the result is already stored for
    // ShowModal to return.
    FWindow->SetVisible(false);
    return true;
}

void TQzForm::Pressed(TQzFormControl& C)
{
    // A button without a result only runs its OnClick and leaves the form open.
    if (C.ModalResult != mrNone && C.Enabled())
        Close(C.ModalResult);
}

bool TQzForm::DialogKey(uint16_t Key, plat::TShiftState Shift)
{
    if (Key == plat::vk::Tab) {
        MoveFocus(!Shift.Contains(plat::ssShift));
        return true;
    }
    if (Key == plat::vk::Return && FDefault && FDefault->Enabled()) {
        // Calling the host control's hook gives the key the same effect as a click, handler
        // included. Without an enabled default button, Return is left unhandled.
        FDefault->Host().OnClick();
        return true;
    }
    if (Key == plat::vk::Escape) {
        // With no usable cancel button Escape still closes the form, and Close asks the query
        // first.
        if (FCancel && FCancel->Enabled())
            FCancel->Host().OnClick();
        else
            Close(mrCancel);
        return true;
    }
    return false;
}

void TQzForm::MoveFocus(bool Forward)
{
    std::vector<TQzFormControl*> stops;
    int at = -1;
    for (const auto& c : FControls) {
        if (c->Kind == fckLabel || c->Kind == fckFrame || !c->Visible() || !c->Enabled())
            continue;
        // A radio group is one stop: its checked button.
        if (c->Kind == fckRadio && !c->Checked())
            continue;
        if (c->Host().Focused())
            at = int(stops.size());
        stops.push_back(c.get());
    }
    if (stops.empty())
        return;
    const int n = int(stops.size());
    // Adding n - 1 steps back without going negative: of 3 stops, going back from 0 gives (0 + 2)
    // % 3 = 2. When no stop has the focus, the move starts at the first or the last one.
    const int next = at < 0 ? (Forward ? 0 : n - 1) : (at + (Forward ? 1 : n - 1)) % n;
    stops[size_t(next)]->Host().SetFocus();
}

// Points are 1/72 inch, so 8 points at 144 DPI are 16 pixels. The screen's DPI counts here even
// for an unscaled form.
int TQzForm::FontPixelHeight() const { return plat::MulDiv(8, FPixelsPerInch, 72); }

int TQzForm::TextWidth(const plat::String& Text) const
{
    plat::TFontHandle f = plat::TFontService::Default().Resolve(FontName());
    // Without the font a character is taken as half the pixel height: 5 characters at 16 pixels
    // give 40.
    return f ? int(std::ceil(f->MeasureText(Text, FontPixelHeight()))) : int(Text.size()) * FontPixelHeight() / 2;
}

int TQzForm::TextHeight() const
{
    plat::TFontHandle f = plat::TFontService::Default().Resolve(FontName());
    if (!f)
        return FontPixelHeight() + 2;
    const plat::TFontMetrics m = f->Metrics(FontPixelHeight());
    return int(std::ceil(m.Ascent + m.Descent));
}

int TQzForm::FontAscent() const
{
    plat::TFontHandle f = plat::TFontService::Default().Resolve(FontName());
    return f ? int(std::ceil(f->Metrics(FontPixelHeight()).Ascent)) : FontPixelHeight();
}

void TQzForm::Localize(const std::function<plat::String(const plat::String& Key)>& Translate)
{
    if (!Translate)
        return;
    // The keys are the captions in place now, so a second call would look up the translated ones.
    // The form's caption is passed on even when empty; empty control captions are skipped.
    SetCaption(Translate(FCaption));
    for (const auto& c : FControls)
        if (HasCaption(c->Kind) && !c->Caption().empty())
            c->SetCaption(Translate(c->Caption()));
}

} // namespace qz
