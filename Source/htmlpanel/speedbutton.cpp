/*
 * Implements a button whose caption is HTML, laid out by a TQzDocument made for each painting, and
 * which can stay down as one of a group. The mouse methods move FState between up, down and
 * exclusive, while SetDown keeps FDown in step with it and raises the other buttons with the same
 * parent and GroupIndex. SetParent and the destructor keep the list of a parent's buttons, on
 * which that search relies. Paint first brings FState in line with FEnabled, then has PaintFace
 * draw the face and lays the caption into the rectangle it leaves.
 */
#include "htmlpanel/speedbutton.h"

#include <cmath>

#include "htmldraw/document/global.h"
#include "htmlpanel/parentgroups.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

// The bottom and right edges are drawn last, so BottomRight also gets the top right and bottom
// left corners.
void Frame(plat::TBitmap32& B, const plat::TRect& R, uint32_t TopLeft, uint32_t BottomRight)
{
    B.FillRect(R.Left, R.Top, R.Right, R.Top + 1, TopLeft);
    B.FillRect(R.Left, R.Top, R.Left + 1, R.Bottom, TopLeft);
    B.FillRect(R.Left, R.Bottom - 1, R.Right, R.Bottom, BottomRight);
    B.FillRect(R.Right - 1, R.Top, R.Right, R.Bottom, BottomRight);
}

// A positive D makes the rectangle smaller: (0, 0, 23, 22) with 2 gives (2, 2, 21, 20).
plat::TRect Inflate(const plat::TRect& R, int D) { return plat::TRect(R.Left + D, R.Top + D, R.Right - D, R.Bottom - D); }

using TButtonGroups = TQzParentGroups<TQzSpeedButton>;

constexpr uint32_t kHighlight = 0xFFFFFFFF, kShadow = 0xFFA0A0A0, kDarkShadow = 0xFF696969, kLight = 0xFFE3E3E3;

} // namespace

TQzSpeedButton::TQzSpeedButton(plat::IWindowHost* AHost)
    : TQzControl(AHost)
{
    FWidth = 23, FHeight = 22;
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    // Images and Glyph are read at each call, so they may be assigned after construction.
    ImageSources.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
    ImageSources.Glyph = [this] { return Glyph; };
}

TQzSpeedButton::~TQzSpeedButton()
{
    FDestroying = true;
    TButtonGroups::Leave(FParent, this);
}

void TQzSpeedButton::SetParent(plat::IHostWindow* Parent)
{
    // Leaving needs the old FParent, so it comes before the base class takes the new parent.
    TButtonGroups::Leave(FParent, this);
    TQzControl::SetParent(Parent);
    TButtonGroups::Join(Parent, this);
}

void TQzSpeedButton::SetCaption(const plat::String& Value)
{
    FCaption = Value;
    Invalidate();
}

void TQzSpeedButton::SetDown(bool Value)
{
    // Only a grouped button stays down.
    if (GroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    FDown = Value;
    FState = Value ? bsExclusive : bsUp;
    Invalidate();
    if (!Value)
        return;
    // The others are changed directly, without a nested SetDown, so at most one button of a group
    // is down after this.
    for (TQzSpeedButton* other : TButtonGroups::Of(FParent))
        if (other != this && other->FDown && other->GroupIndex == GroupIndex) {
            other->FDown = false;
            other->FState = bsUp;
            other->Invalidate();
        }
}

void TQzSpeedButton::SetEnabled(bool Value)
{
    TQzControl::SetEnabled(Value);
    // Only disabling sets the state here; after enabling, the next Paint turns bsDisabled back
    // into up or exclusive.
    if (!Value)
        FState = bsDisabled;
}

TQzBytes TQzSpeedButton::DefaultGetImage(const plat::String& Url) { return ResolveControlImage(irSpeedButton, Url, ImageSources); }

void TQzSpeedButton::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    if (Button != plat::mbLeft || !FEnabled)
        return;
    // A button that is already down keeps its exclusive look while pressed.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TQzSpeedButton::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging || Button != plat::mbLeft)
        return;
    FDragging = false;
    // The release can come from outside the button, so its place is checked; only one inside
    // changes a grouped button.
    const bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
    if (GroupIndex == 0) {
        FState = bsUp;
        Invalidate();
        return;
    }
    // An up button goes down. A down one comes up only with AllowAllUp; otherwise SetDown finds
    // nothing to change.
    if (inside)
        SetDown(!(FDown && AllowAllUp));
    // MouseDown left bsDown behind, and SetDown may have returned early or not been called, so the
    // state is taken from FDown again.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
}

void TQzSpeedButton::MouseEnter()
{
    TQzControl::MouseEnter();
    // Only flat and themed faces change under the pointer, so others need no repaint.
    if (Flat || Themed)
        Invalidate();
}

void TQzSpeedButton::MouseLeave()
{
    TQzControl::MouseLeave();
    if (Flat || Themed)
        Invalidate();
}

void TQzSpeedButton::Click() { TQzControl::Click(); }

// Draws the face for the current state and returns what is left inside its edges for the caption.
plat::TRect TQzSpeedButton::PaintFace(plat::TBitmap32& B)
{
    plat::TRect r(0, 0, B.Width(), B.Height());
    const bool pressed = FState == bsDown || FState == bsExclusive;
    const bool hot = FMouseIn && FEnabled;
    if (Themed) {
        // Our own drawing of the desktop's button faces: the toolbar button
        // (flat) or the push button, in the disabled, pressed, hot and
        // normal states.
        // A transparent button shows its parent's background: the parent's
        // colour is all a child window knows of it here.
        B.FillRect(0, 0, r.Right, r.Bottom, FColor | 0xFF000000u);
        if (Flat) {
            if (pressed)
                B.FillRect(0, 0, r.Right, r.Bottom, 0xFFCCE8FF), Frame(B, r, 0xFF99D1FF, 0xFF99D1FF);
            else if (hot)
                B.FillRect(0, 0, r.Right, r.Bottom, 0xFFE5F3FF), Frame(B, r, 0xFFCCE8FF, 0xFFCCE8FF);
        } else {
            uint32_t fill = 0xFFE1E1E1, line = 0xFFADADAD;
            if (FState == bsDisabled)
                fill = 0xFFCCCCCC, line = 0xFFBFBFBF;
            else if (pressed)
                fill = 0xFFCCE4F7, line = 0xFF005499;
            else if (hot)
                fill = 0xFFE5F1FB, line = 0xFF0078D7;
            B.FillRect(0, 0, r.Right, r.Bottom, fill);
            Frame(B, r, line, line);
        }
        return Inflate(r, 2);
    }
    if (Flat) {
        if (pressed || (hot && FEnabled)) {
            if (!Transparent)
                B.FillRect(0, 0, r.Right, r.Bottom, FColor | 0xFF000000u);
            // Raised inner edge when up, sunken outer edge when down.
            if (pressed)
                Frame(B, r, kShadow, kHighlight);
            else
                Frame(B, r, kHighlight, kShadow);
        } else if (!Transparent)
            B.FillRect(0, 0, r.Right, r.Bottom, FColor | 0xFF000000u);
        r = Inflate(r, 1);
    } else {
        B.FillRect(0, 0, r.Right, r.Bottom, QzColorBtnFace);
        if (pressed) {
            Frame(B, r, kDarkShadow, kHighlight);
            Frame(B, Inflate(r, 1), kShadow, kLight);
        } else {
            Frame(B, r, kHighlight, kDarkShadow);
            Frame(B, Inflate(r, 1), kLight, kShadow);
        }
        r = Inflate(r, 2);
        // A pressed button moves its content one pixel right and down: on a 23 x 22 face (2, 2,
        // 21, 20) becomes (3, 3, 22, 21).
        if (pressed)
            r.Left += 1, r.Top += 1, r.Right += 1, r.Bottom += 1;
    }
    // An exclusive button (not a flat one under the pointer) shows the
    // face/highlight dither.
    if (FState == bsExclusive && !(Flat && hot))
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left + ((y ^ r.Top) & 1); x < r.Right; x += 2)
                B.FillRect(x, y, x + 1, y + 1, kHighlight);
    return r;
}

void TQzSpeedButton::Paint(TQzBitmapDX& Target)
{
    // The scale factor and the caption's height are computed from the DPI, so 0 would make both
    // vanish.
    if (FCurrentDPI == 0)
        FCurrentDPI = 96;
    if (FEnabled) {
        if (FState == bsDisabled)
            FState = FDown && GroupIndex != 0 ? bsExclusive : bsUp;
    } else
        FState = bsDisabled;
    plat::TRect r = PaintFace(Target.Pixels());
    // Set before the early return, so that the rectangle is current even without a caption.
    FCaptionRect = r;
    if (FCaption.empty() || r.IsEmpty())
        return;
    // A caption that fails to parse or draw leaves the bare face; the exception does not get out
    // of the painting.
    try {
        TQzDocument d(ControlCanvasClass(), false);
        d.Control = this;
        d.DefaultTextColor = FEnabled ? FFontColor : 0xFF6D6D6D;
        if (IsTrueTypeFont(FFontName))
            d.DefaultFontName = FFontName;
        // The sign of the size is dropped and points become pixels at 96 DPI: 9 gives 12. The
        // screen's DPI comes in separately through SetDPI and the scale factor.
        d.DefaultFontSize = float(std::abs(FFontSize)) * 96.0f / 72.0f;
        d.SetDPI(FCurrentDPI);
        d.Surface->SetScaleFactor(float(FCurrentDPI) / 96.0f);
        d.OnGetImage = [this](TQzDocument* s, const plat::String& u, TElement* e) {
            return OnGetImage ? OnGetImage(s, u, e) : DefaultGetImage(u);
        };
        d.ParseStyles(u"body {text-align: center}");
        d.Parse(FCaption);
        d.CalcSize(plat::TRect(0, 0, r.Width(), 0));
        const int h = int(std::lround(d.CalcHeight() * FCurrentDPI / 96.0));
        // Centres the caption vertically: a height of 20 in 40 takes 10 off the top and the
        // bottom. A taller caption keeps the whole rectangle and starts at its top.
        if (h < r.Height()) {
            const int shrink = (r.Height() - h) / 2;
            r.Top += shrink, r.Bottom -= shrink;
        }
        FCaptionRect = r;
        d.DoubleBuffered = false;
        // Without this the document's background would cover the face just drawn.
        d.SetTransparent(true);
        d.Draw(Target.Canvas(), r, r, 0, 0, 0);
    } catch (...) {
    }
}

} // namespace qz
