/*
 * Draws a check box or radio button as a canvas glyph beside a caption laid out as HTML, and turns
 * clicks and the space key into state changes. The caption document is built lazily: Paint calls
 * BuildDocument, which keeps the old one until the caption differs, while SetWordWrap drops it
 * outright. Toggle and the radio button's SetChecked store the state first and then call
 * StateChanged, which restyles the caption and repaints. Radio buttons find each other through a
 * group kept per parent window, so they must join and leave it as their parent changes.
 */
#include "htmlpanel/checkbox.h"

#include <cmath>
#include <vector>

#include "htmlcss/style/elementstyle.h"
#include "htmlpanel/parentgroups.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

using TRadioGroups = TQzParentGroups<TQzRadioButton>;

// Null when the document holds no such element; StateChanged then only repaints.
TElement* CaptionElement(TQzDocument& D, bool Radio)
{
    return dynamic_cast<TElement*>(D.FindNodebyAttr(u"div", u"class", Radio ? u"radio" : u"checkbox"));
}

} // namespace

TQzCheckControl::TQzCheckControl(plat::IWindowHost* AHost, bool ARadio)
    : TQzControl(AHost)
    , FRadio(ARadio)
{
    FWidth = 120;
    FHeight = 17;
}

TQzCheckControl::~TQzCheckControl()
{
    // The document's repaint handler calls back into this control, so the document is freed here,
    // while the control's other members still exist.
    FDestroying = true;
    FBHint.reset();
    FDoc.reset();
}

// Rounds to the nearest pixel: S(14) at scale 1.25 is 17.5 and gives 18.
int TQzCheckControl::S(float v) const { return int(std::lround(v * FScale)); }

void TQzCheckControl::SetCaption(const plat::String& Value)
{
    // The document is not touched here; the next BuildDocument sees that the caption differs from
    // FLastCaption, so several changes between two paints cost one rebuild.
    FCaption = Value;
    Invalidate();
}

void TQzCheckControl::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    // Wrapping is written into the document while it is built, and BuildDocument compares only the
    // caption, so the old document has to go.
    FDoc.reset();
    Invalidate();
}

void TQzCheckControl::BuildDocument()
{
    // Styles, font, colours and OnGetURL are read only during a build; changing them alone does
    // not start one.
    if (FDoc && FCaption == FLastCaption)
        return;
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->Control = this;
    // Points to CSS pixels, whatever the sign: a size of 9 or -9 gives 12.
    d->DefaultFontSize = float(std::abs(FFontSize)) * 96.0f / 72.0f;
    d->DefaultFontName = FFontName;
    // The caption goes in as markup, not as escaped text, so tags in it take effect.
    const plat::String html = (FRadio ? u"<div class=\"radio\">" : u"<div class=\"checkbox\">") + FCaption + u"</div>";
    plat::String css = FStyles.Text();
    // Appended after the program's own styles, so it wins over an earlier .checkbox rule of equal
    // weight. The radio button turns wrapping off at the document's root instead.
    if (!FWordWrap && !FRadio)
        css += u"\r\n.checkbox {white-space: nowrap}";
    d->ParseStyles(css);
    if (!FWordWrap && FRadio)
        SetRootNoWrap(*d, true);
    if (IsTrueTypeFont(FFontName))
        d->DefaultFontName = FFontName;
    if (!Transparent)
        d->DefaultBackgroundColor = FColor;
    d->Parse(html);
    if (!FRadio)
        d->DefaultTextColor = FFontColor;
    d->OnRepaint = [this](plat::TObject*) { Invalidate(); };
    if (OnGetURL)
        d->OnGetUrl = OnGetURL;
    FDoc = std::move(d);
    FLastCaption = FCaption;
}

void TQzCheckControl::Paint(TQzBitmapDX& Target)
{
    // A child window cannot show its parent: the control's colour stands
    // for the parent's background.
    Target.Pixels().Fill(FColor | 0xFF000000);
    BuildDocument();
    TQzDocument& d = *FDoc;
    d.SetDPI(int(std::lround(FScale * 96)));
    d.Surface->SetScaleFactor(FScale);
    d.CalcSize(plat::TRect(0, 0, FWidth - S(14), 0));
    // The document measures in unscaled units and S turns them into pixels: a height of 16 at
    // scale 1.5 is 24, which in a control 26 high starts at 1. A caption taller than the control
    // gets a negative top and is cut at both ends.
    const int h = S(d.CalcHeight());
    const int top = int(std::lround((FHeight - h) / 2.0));
    const plat::TRect caption(S(15), top, FWidth, top + h);
    d.Draw(Target.Canvas(), caption, caption, 0, 0, 0);
    // The glyph, vertically centred.
    if (TQzCanvasClass cls = ControlCanvasClass()) {
        std::unique_ptr<TQzCanvas> c = cls->Create();
        TQzCanvasScene scene;
        const int dy = (FHeight - S(14)) / 2;
        scene.Init(plat::TRect(0, dy, S(14), dy + S(14)), Target.Canvas());
        scene.Bitmap = &Target;
        c->BeginScene(scene);
        const plat::TRectF r(0, 2, float(S(14)), float(S(14)));
        // The pressed look needs the button down and the pointer inside, so dragging off the
        // control shows it released.
        const bool active = FLeftDown && FMouseIn;
        if (FRadio)
            c->DrawRadio(r, d.DPI(), FChecked, active, FMouseIn, !FEnabled);
        else
            c->DrawCheck(r, d.DPI(), FChecked, active, FMouseIn, !FEnabled);
        c->EndScene();
    }
    if (Focused()) {
        // The focus rectangle: a dotted frame around the caption.
        plat::TBitmap32& px = Target.Pixels();
        const int l = S(14), t = 0, r = FWidth - 1, b = FHeight - 1;
        for (int x = l; x <= r; x += 2)
            px.SetPixel(x, t, 0xFF000000), px.SetPixel(x, b, 0xFF000000);
        for (int y = t; y <= b; y += 2)
            px.SetPixel(l, y, 0xFF000000), px.SetPixel(r, y, 0xFF000000);
    }
}

void TQzCheckControl::StateChanged()
{
    if (!FDoc)
        return;
    if (TElement* e = CaptionElement(*FDoc, FRadio)) {
        // The div's state is set before the restyling, which starts at the div so that the
        // elements inside it can follow :checked too.
        e->SetPseudoClass(pcChecked, FChecked, false);
        RestyleTree(*e);
        FDoc->RecalcStyles();
    }
    Invalidate();
}

void TQzCheckControl::ShowHTMLHint()
{
    if (FHTMLHint.Count() == 0)
        return;
    if (!FBHint) {
        // The hint takes the hint text of this moment; later changes do not
        // reach it.
        FBHint = std::make_unique<TQzBalloonHint>(&FHost);
        FBHint->Styles().SetText(FStyles.Text());
        FBHint->Description = FHTMLHint.Text();
        if (OnGetURL)
            FBHint->OnGetURL = OnGetURL;
    }
    // The hint points at the middle of the control's lower edge; without a window there is no
    // screen position and nothing is shown.
    if (FWindow)
        FBHint->ShowHint(FWindow->ClientToScreen(plat::TPoint(FWidth / 2, FHeight)));
}

void TQzCheckControl::MouseEnter()
{
    TQzControl::MouseEnter();
    Invalidate();
    ShowHTMLHint();
}

void TQzCheckControl::MouseLeave()
{
    TQzControl::MouseLeave();
    // A point outside the caption makes the document drop its hover state.
    if (FDoc)
        FDoc->OnMouseMove(-100, -100, {});
    if (FBHint)
        FBHint->HideHint();
}

void TQzCheckControl::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseMove(Shift, X, Y);
    if (FDoc) {
        const plat::TPoint p = DocPoint(X, Y);
        FDoc->OnMouseMove(p.X, p.Y, Shift);
    }
}

void TQzCheckControl::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
}

void TQzCheckControl::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseUp(Button, Shift, X, Y);
    Invalidate();
}

void TQzCheckControl::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    TQzControl::KeyDown(Key, Shift);
    // The base class sees the key first, so a key it has set to 0 does not click. Clearing it here
    // marks the space as used.
    if (Key == plat::vk::Space && FEnabled) {
        Key = 0;
        Click();
    }
}

void TQzCheckControl::ChangeScale(int M, int D)
{
    if (FDoc) {
        FDoc->SetDPI(int(std::lround(double(FDoc->DPI()) * M / D)));
        FDoc->SetNeedRecalc(true);
    }
    TQzControl::ChangeScale(M, D);
    FScale = FScale * float(M) / float(D);
    Invalidate();
}

// ---- Check box ----

TQzCheckBox::TQzCheckBox(plat::IWindowHost* AHost)
    : TQzCheckControl(AHost, false)
{
}

void TQzCheckBox::SetChecked(bool Value)
{
    FChecked = Value;
    Invalidate();
}

void TQzCheckBox::Toggle()
{
    FChecked = !FChecked;
    StateChanged();
}

void TQzCheckBox::Click()
{
    // The state changes before the base click, so whatever runs there sees the new value.
    Toggle();
    TQzControl::Click();
}

void TQzCheckBox::MouseLeave()
{
    TQzCheckControl::MouseLeave();
    Invalidate();
}

plat::TPoint TQzCheckBox::DocPoint(int X, int Y) const
{
    const float h = FDoc ? FDoc->CalcHeight() : 0;
    return plat::TPoint(std::max(X - S(16), 0), Y - int(std::lround((FHeight - h) / 2.0)));
}

// ---- Radio button ----

TQzRadioButton::TQzRadioButton(plat::IWindowHost* AHost)
    : TQzCheckControl(AHost, true)
{
}

// The group holds plain pointers, so a button must leave before it is gone.
TQzRadioButton::~TQzRadioButton() { TRadioGroups::Leave(FParent, this); }

void TQzRadioButton::SetParent(plat::IHostWindow* Parent)
{
    // FParent still names the old parent here; after the base call the button could no longer be
    // found in its old group.
    TRadioGroups::Leave(FParent, this);
    TQzCheckControl::SetParent(Parent);
    TRadioGroups::Join(Parent, this);
}

void TQzRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    // Set before the others are unchecked. Each of them gets false, which skips this loop, so the
    // recursion goes one level deep and every changed button restyles its own caption. Setting
    // false by program may leave the whole group unchecked.
    FChecked = Value;
    if (Value)
        for (TQzRadioButton* r : TRadioGroups::Of(FParent))
            if (r != this && r->FChecked)
                r->SetChecked(false);
    StateChanged();
}

void TQzRadioButton::Click()
{
    // On a button already checked this returns early, yet the base click still runs.
    SetChecked(true);
    TQzControl::Click();
}

} // namespace qz
