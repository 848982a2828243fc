/*
 * Shows a caption of HTML as a label by keeping a document built from it. Changes to caption, font
 * or styles rebuild that document, AdjustBounds measures it and sizes the label, Paint draws it,
 * and pointer events are handed to it. FLastCaption tells AdjustBounds whether the document still
 * matches the caption. While FInEvent is set AdjustBounds does not rebuild, since that would
 * destroy the document in the middle of its own event; AfterMouseEvent catches up.
 */
#include "htmlpanel/label.h"

#include <cmath>

#include "htmldraw/document/global.h"
#include "htmldraw/element/flow.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

int RoundInt(float v) { return int(std::lround(v)); }

} // namespace

TQzLabel::TQzLabel(plat::IWindowHost* AHost)
    : TQzControl(AHost)
    , FHint(std::make_unique<TQzBalloonHint>(&Host()))
{
    FStyles.OnChange = [this] { StylesChanged(); };
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    Transparent = true;
}

TQzLabel::~TQzLabel()
{
    // Set first, so that Paint does nothing from here on. The hint goes before the document, and
    // HideTitleHint tests for a missing hint, so a late exit event does no harm.
    FDestroying = true;
    FHint.reset();
    FDoc.reset();
}

void TQzLabel::SetCaption(const plat::String& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    AdjustBounds();
    Invalidate();
}

void TQzLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    AdjustBounds();
}

void TQzLabel::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TQzLabel::SetOnGetURL(TGetUrlEvent Value)
{
    FOnGetURL = std::move(Value);
    if (FDoc)
        FDoc->OnGetUrl = FOnGetURL;
}

void TQzLabel::StylesChanged()
{
    if (!FDoc)
        return;
    // Styles are read when a document is created, so a change needs a new one. Without a document
    // there is nothing to do: the next one picks the styles up.
    BuildDocument();
    if (HasParent())
        Repaint();
}

void TQzLabel::CreateDocument()
{
    FDoc.reset();
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->Control = this;
    d->OnClick = [this](plat::TObject* Sender) {
        auto* e = dynamic_cast<TElement*>(Sender);
        if (e && e->Tag() == u"a" && OnUrlClick)
            OnUrlClick(e);
    };
    d->OnRepaint = [this](plat::TObject*) { Invalidate(); };
    d->EnableSelection = true;
    d->DefaultBackgroundColor = FColor;
    d->DefaultTextColor = FFontColor;
    // These wrappers read the label's handlers when the event comes, so handlers assigned later
    // still work. OnGetUrl is copied instead, which is why SetOnGetURL also updates a live
    // document.
    d->OnURLEnter = [this](TElement* e) {
        if (OnURLEnter)
            OnURLEnter(e);
    };
    d->OnURLExit = [this](TElement* e) {
        if (OnURLExit)
            OnURLExit(e);
    };
    d->OnElementEnter = [this](TElement* e) { ShowTitleHint(e); };
    d->OnElementExit = [this](TElement* e) { HideTitleHint(e); };
    d->OnGetImage = [this](TQzDocument*, const plat::String& u, TElement*) { return DefaultGetImage(u); };
    if (FOnGetURL)
        d->OnGetUrl = FOnGetURL;
    if (IsTrueTypeFont(FFontName))
        d->DefaultFontName = FFontName;
    // Turns the font's height at the current DPI into 96-DPI units: a height of -24 at 144 DPI
    // gives 16. The sign is dropped because font heights may be negative.
    d->DefaultFontSize = float(std::abs(FontHeight())) * 96.0f / float(FCurrentDPI);
    d->SetDPI(FCurrentDPI);
    d->Surface->SetScaleFactor(float(FCurrentDPI) / 96.0f);
    d->ParseStyles(FStyles.Text());
    FDoc = std::move(d);
    SetRootNoWrap(*FDoc, !FWordWrap);
}

void TQzLabel::BuildDocument()
{
    // Read before CreateDocument discards the old document, so that the zoom setting survives a
    // rebuild.
    const bool zoom = FDoc ? FDoc->AdaptiveZoom : false;
    CreateDocument();
    FDoc->AdaptiveZoom = zoom;
    FDoc->Parse(FCaption.empty() ? plat::String(u" ") : FCaption);
    SetRootNoWrap(*FDoc, !FWordWrap);
}

// With CalcRect it lays the document out and writes the needed size into R without drawing;
// otherwise it draws into Target, if there is one.
void TQzLabel::DoDrawText(plat::TRect& R, bool CalcRect, TQzBitmapDX* Target)
{
    // Measuring counts an empty caption as a blank; drawing draws nothing.
    if (!CalcRect && FCaption.empty())
        return;
    if (!FDoc)
        CreateDocument();
    TQzDocument& d = *FDoc;
    const float sf = d.Surface->ScaleFactor();
    if (CalcRect) {
        d.RecalcStyles();
        // The width is given here, so just the height is measured. Document units are scaled to
        // pixels: 20.4 at a scale of 1.5 is 30.6, rounded to 31.
        if (!FAutoSize || FWordWrap) {
            d.CalcSize(R);
            R.Bottom = R.Top + RoundInt(d.CalcHeight() * sf);
        } else {
            // The first layout, in an empty rectangle, finds the content's natural widths; the
            // second uses the widest of them as the room.
            d.CalcSize(plat::TRect());
            // Widths go up to the next whole pixel: a line breaks as soon as
            // its words pass the room, so a width rounded down would wrap
            // the widest line.
            if (d.SelfFlow)
                d.CalcSize(plat::TRect(0, 0, int(std::ceil(std::max(d.ContentWidth, d.SelfFlow->MaxContentWidth) - 0.001f)), FHeight));
            // The small deduction absorbs float noise: 100.0004 stays 100 pixels, while 100.2
            // still goes up to 101.
            R.Right = R.Left + int(std::ceil(d.ContentWidth * sf - 0.001f));
            R.Bottom = R.Top + RoundInt(d.ContentHeight * sf);
            d.CalcSize(R);
        }
        return;
    }
    if (Target)
        d.Draw(Target->Canvas(), R);
}

void TQzLabel::AdjustBounds()
{
    if (FInAdjust)
        return;
    FInAdjust = true;
    // Clears the flag on every way out, including an exception; left set, it would block all later
    // adjusting.
    struct TOff {
        bool& F;
        ~TOff() { F = false; }
    } off { FInAdjust };
    const plat::String text = FCaption.empty() ? plat::String(u" ") : FCaption;
    // For an unchanged caption the document is kept and marked as changed, which spares a new
    // parse.
    if (FDoc && text == FLastCaption) {
        if (IsTrueTypeFont(FFontName) && FDoc->DefaultFontName != FFontName)
            FDoc->DefaultFontName = FFontName;
        FDoc->SetChanged(true);
    } else if (!FInEvent) {
        BuildDocument();
        FLastCaption = text;
    }
    if (FDoc) {
        SetRootNoWrap(*FDoc, !FWordWrap);
        FDoc->DefaultBackgroundColor = FColor;
    }
    if (FAutoSize) {
        plat::TRect r(0, 0, FWidth, FHeight);
        DoDrawText(r, true);
        // With word wrap the width belongs to the caller and just the height follows the text;
        // without it both follow.
        SetSize(FWordWrap ? FWidth : r.Width(), r.Height());
    }
}

TQzBytes TQzLabel::DefaultGetImage(const plat::String& Url) { return ResolveControlImage(irLabel, Url, ImageSources); }

void TQzLabel::Paint(TQzBitmapDX& Target)
{
    if (FDestroying)
        return;
    // A child window cannot show its parent through it: a transparent
    // label shows its own colour without a document background.
    Target.Pixels().Fill(FColor | 0xFF000000);
    if (FDoc)
        FDoc->SetTransparent(Transparent);
    plat::TRect r = ClientRect();
    DoDrawText(r, false, &Target);
}

void TQzLabel::SetFont(const plat::String& Name, int SizePt, uint32_t Color)
{
    TQzControl::SetFont(Name, SizePt, Color);
    // The base class has stored the new font by now, and CreateDocument reads it from there.
    // Before the first build, AdjustBounds does this work.
    if (FDoc)
        BuildDocument();
    AdjustBounds();
}

void TQzLabel::SetColor(uint32_t Value)
{
    TQzControl::SetColor(Value);
    AdjustBounds();
}

void TQzLabel::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    if (!FDoc)
        return;
    // A handler run by the document may delete this label. The local copy keeps the flag readable
    // after that, and members are touched again only while it is still true.
    const std::shared_ptr<bool> alive = FAlive;
    FInEvent = true;
    FDoc->OnMouseDown(X, Y, true, Shift);
    if (*alive)
        AfterMouseEvent();
}

void TQzLabel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseUp(Button, Shift, X, Y);
    if (!FDoc)
        return;
    const std::shared_ptr<bool> alive = FAlive;
    FInEvent = true;
    FDoc->OnMouseDown(X, Y, false, Shift);
    if (*alive)
        AfterMouseEvent();
}

void TQzLabel::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseMove(Shift, X, Y);
    if (!FDoc)
        return;
    const std::shared_ptr<bool> alive = FAlive;
    FInEvent = true;
    FDoc->OnMouseMove(X, Y, Shift);
    if (*alive)
        AfterMouseEvent();
}

void TQzLabel::AfterMouseEvent()
{
    FInEvent = false;
    // A handler changed the caption: the document is rebuilt now that the
    // event has returned.
    const plat::String text = FCaption.empty() ? plat::String(u" ") : FCaption;
    if (text != FLastCaption) {
        BuildDocument();
        // Recorded before AdjustBounds, which then finds a match and does not build the document a
        // second time.
        FLastCaption = text;
        AdjustBounds();
        Invalidate();
    }
}

void TQzLabel::MouseLeave()
{
    TQzControl::MouseLeave();
    // A point far outside the label tells the document that the pointer is no longer over its
    // content.
    if (FDoc)
        FDoc->OnMouseMove(-1000, -1000, {});
}

void TQzLabel::Resize()
{
    // During AdjustBounds the layout has just been made for the new size, so it is not repeated.
    if (FDoc && !FInAdjust)
        FDoc->CalcSize(plat::TRect(0, 0, FWidth, FHeight));
}

void TQzLabel::ChangeScale(int M, int D)
{
    if (FDoc) {
        // Scales the present DPI by M / D: 96 with M 144 and D 96 gives 144, and so a surface
        // scale of 1.5.
        FDoc->SetDPI(int(std::lround(double(FCurrentDPI) * M / D)));
        FDoc->Surface->SetScaleFactor(float(FDoc->DPI()) / 96.0f);
        FDoc->RecalcStyles();
    }
    TQzControl::ChangeScale(M, D);
    if (FDoc) {
        FDoc->CalcSize(plat::TRect(0, 0, FWidth, FHeight));
        AdjustBounds();
        Invalidate();
    }
}

void TQzLabel::SysColorChange()
{
    if (FDoc)
        FDoc->RecalcStyles();
    Invalidate();
}

void TQzLabel::ShowTitleHint(TElement* Element)
{
    if (!Element || !FHint)
        return;
    const plat::String& title = Element->GetAttribute(u"title");
    if (title.empty() || FLeftDown || FHost.KeyPressed(1))
        return;
    FHint->Description = title;
    FHint->OnGetImage = [this](TQzDocument*, const plat::String& u, TElement*) { return DefaultGetImage(u); };
    FHint->ShowHint(FHost.CursorPos());
    // Remembered so that leaving some other element does not close this hint.
    HintElement = Element;
}

void TQzLabel::HideTitleHint(TElement* Element)
{
    if (FHint && HintElement == Element && FHint->ShowingHint()) {
        FHint->HideHint();
        HintElement = nullptr;
    }
}

} // namespace qz
