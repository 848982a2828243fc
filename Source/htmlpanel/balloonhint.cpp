/*
 * Shows an HTML hint in a popup window shaped like a balloon. ShowHint measures the text through
 * HintSize, picks a place above or below the point and creates the window, whose paint handler
 * later calls PaintHint and copies the result to the back buffer. Measuring and painting both
 * begin with PrepareDocument, so they share one cached document. The chosen side is kept in
 * FPopsBelow because painting happens after ShowHint has worked it out.
 */
#include "htmlpanel/balloonhint.h"

#include <cmath>

#include "htmlcss/style/elementstyle.h"
#include "htmlpanel/control.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

int RoundInt(float v) { return int(std::lround(v)); }

// Mixes the three colour bytes separately and forces alpha to 255, whatever the inputs carry. A
// byte going from 0 to 255 at t = 0.5 gives 127.5, rounded to 128.
uint32_t Lerp(uint32_t A, uint32_t B, float t)
{
    uint32_t r = 0xFF000000;
    for (int sh = 0; sh < 24; sh += 8) {
        const float a = float((A >> sh) & 0xFF), b = float((B >> sh) & 0xFF);
        r |= uint32_t(std::lround(a + (b - a) * t)) << sh;
    }
    return r;
}

// Inside the rounded box (corner radius 4) of R, or the 10 x 10 stem.
bool InShape(int x, int y, const plat::TRect& R, bool Stem, bool StemOnTop)
{
    constexpr int rad = 4;
    if (x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom) {
        // Clamps the pixel to the nearest corner centre; along the straight sides one distance is
        // 0, so the test passes. For a box at 0,0 the centre is 4,4: pixel 1,1 gives 9 + 9 = 18 >
        // 16 and is outside, while 1,2 gives 13 and is inside.
        const int cx = x < R.Left + rad ? R.Left + rad : x >= R.Right - rad ? R.Right - rad - 1 : x;
        const int cy = y < R.Top + rad ? R.Top + rad : y >= R.Bottom - rad ? R.Bottom - rad - 1 : y;
        const int dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy <= rad * rad)
            return true;
    }
    if (!Stem)
        return false;
    const int mid = (R.Left + R.Right) / 2;
    // The stem's tip lies 10 px outside the box's edge.
    const int depth = StemOnTop ? R.Top - y : y - (R.Bottom - 1);
    if (depth < 0 || depth >= 10)
        return false;
    // The stem narrows from 11 pixels at depth 0, the box's own edge row, to a single pixel at
    // depth 9.
    const int half = (10 - depth) / 2;
    return x >= mid - half && x <= mid + half;
}

} // namespace

TQzBalloonHint::TQzBalloonHint(plat::IWindowHost* AHost)
    : FHost(AHost ? *AHost : plat::WindowHost())
{
}

// The window's paint handler holds a pointer to this object, so the window has to go first.
TQzBalloonHint::~TQzBalloonHint() { HideHint(); }

void TQzBalloonHint::PrepareDocument()
{
    // The parsed document is reused until the text changes. Style text and the two handlers are
    // read only when it is rebuilt, while the DPI below is applied on every call.
    if (Description != FLastDescription)
        FDoc.reset();
    if (!FDoc) {
        auto d = std::make_unique<TQzDocument>(QzDefaultCanvasClass, false);
        d->DefaultTextColor = 0xAA000000;
        d->DefaultBackgroundColor = 0x00FFFFFF;
        d->DefaultFontSize = 12;
        // The selector as the hint always had it: it matches nothing, so
        // the margin and nowrap never apply.
        d->ParseStyles(u".hint: {margin: 8 8; white-space: nowrap}\r\n" + FStyles.Text());
        d->Parse(u"<div class=\"hint\">" + Description + u"</div>");
        d->OnRepaint = [](plat::TObject*) { };
        d->DoubleBuffered = false;
        if (OnGetURL)
            d->OnGetUrl = OnGetURL;
        if (OnGetImage)
            d->OnGetImage = OnGetImage;
        FLastDescription = Description;
        d->SetTransparent(true);
        FDoc = std::move(d);
    }
    FDoc->SetDPI(CurrentDPI);
    FDoc->Surface->SetScaleFactor(float(CurrentDPI) / 96.0f);
}

plat::TPoint TQzBalloonHint::HintSize()
{
    const int imgW = HasImage() ? ImageWidth + 4 : 0, imgH = HasImage() ? ImageHeight + 4 : 0;
    PrepareDocument();
    const float sf = FDoc->Surface->ScaleFactor();
    // The first pass, with an empty rectangle, finds the natural size; the second lays the text
    // out in the size derived from it. Content of 100 x 20 at scale 1.5 gives W = 155 and H = 32,
    // so a balloon without an image measures 159 x 46.
    FDoc->CalcSize(plat::TRect());
    const int W = RoundInt(std::max(FDoc->CalcWidth(), FDoc->ContentWidth) * sf) + 5;
    const int H = RoundInt(std::max(FDoc->CalcHeight(), FDoc->ContentHeight) * sf) + 2;
    FDoc->CalcSize(plat::TRect(0, 0, W, H));
    return plat::TPoint(imgW + W + 4, (Style == bhsBalloon ? 10 : 0) + std::max(imgH, H + 4));
}

void TQzBalloonHint::PaintHint(TQzBitmapDX& Target, bool APopsBelow)
{
    PrepareDocument();
    FDoc->NeedRepaint = true;
    plat::TBitmap32& px = Target.Pixels();
    const int w = px.Width(), h = px.Height();
    const bool stemOnTop = APopsBelow || AlwaysBottom;
    plat::TRect content(0, 0, w, h);
    // The ten rows taken from the box are where InShape puts the stem, so both must use the same
    // stemOnTop.
    if (Style == bhsBalloon) {
        if (stemOnTop)
            content.Top += 10;
        else
            content.Bottom -= 10;
    }
    uint32_t top = QzBalloonGradientTop, bottom = QzBalloonGradientBottom;
    // A background the hint's style sheet gives the root fills the balloon
    // (its colour as the page means it, opaque).
    if (TBaseElementStyle* s = FDoc->BaseStyle())
        if (s->BackgroundColor() != 0)
            top = bottom = s->BackgroundColor() | 0xFF000000;
    // Comes before the shape is drawn: pixels outside it keep this colour, which ShowHint sets as
    // the window's shape key.
    px.Fill(QzBalloonKeyColor);
    const bool stem = Style == bhsBalloon;
    for (int y = 0; y < h; ++y) {
        // The gradient spans the full height, stem included; a bitmap one row high would otherwise
        // divide by zero.
        const uint32_t c = Lerp(top, bottom, h > 1 ? float(y) / float(h - 1) : 0.f);
        uint32_t* row = px.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!InShape(x, y, content, stem, stemOnTop))
                continue;
            // A shape pixel belongs to the one-pixel frame when a direct neighbour lies outside
            // the shape or it touches the bitmap's border.
            const bool edge = !InShape(x - 1, y, content, stem, stemOnTop) || !InShape(x + 1, y, content, stem, stemOnTop)
                || !InShape(x, y - 1, content, stem, stemOnTop) || !InShape(x, y + 1, content, stem, stemOnTop)
                || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            row[x] = edge ? QzBalloonFrame : c;
        }
    }
    plat::TRect text = content;
    if (HasImage()) {
        // The list's entry (PNG) centred in a strip left of the text; an
        // entry that does not decode leaves the strip empty.
        const TQzBytes img = Images(ImageIndex);
        try {
            const plat::TBitmap32 b = plat::DecodePNG(img.data(), img.size());
            const int strip = ImageWidth + 8;
            const int bx = content.Left + (strip - b.Width()) / 2, by = content.Top + (content.Height() - b.Height()) / 2;
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x) {
                    const uint32_t c = b.Pixel(x, y);
                    // Fully transparent image pixels are skipped so that the balloon's background
                    // stays visible there.
                    if (c >> 24)
                        px.SetPixel(bx + x, by + y, c);
                }
        } catch (...) {
        }
        text.Left += ImageWidth + 8;
    }
    FDoc->DefaultTextColor = QzBalloonText | 0xFF000000;
    // Must follow the colour change and precede Draw, since the document was parsed with a
    // different default text colour.
    FDoc->RecalcStyles();
    text.Left += 2, text.Top += 2, text.Right -= 4, text.Bottom -= 4;
    FDoc->Draw(Target.Canvas(), text);
}

void TQzBalloonHint::ShowHint(plat::TPoint P)
{
    const plat::TPoint size = HintSize();
    const plat::TRect work = FHost.WorkArea(P);
    // Below the point when the hint fits there, else above it.
    constexpr int below = 20;
    // With a work area ending at 1040 and a hint 100 high, a point at 900 puts the hint at 920;
    // from 950 it would end at 1070, so it goes above, at 850.
    FPopsBelow = P.Y + below + size.Y <= work.Bottom;
    int x = std::min(P.X, work.Right - size.X), y = FPopsBelow ? P.Y + below : P.Y - size.Y;
    x = std::max(x, 0);
    HideHint();
    FWindow = FHost.CreatePopup(plat::TRect(x, y, x + size.X, y + size.Y));
    // Around the balloon's rounded box and its stem the window beneath
    // shows, not the key colour.
    FWindow->SetShapeKey(QzBalloonKeyColor);
    FWindow->Events.OnPaint = [this](plat::IHostWindow& W, const std::vector<plat::TRect>&) {
        plat::TBitmap32& back = W.BackBuffer();
        if (back.Empty())
            return;
        // The drawing bitmap survives between paints and is replaced only when the back buffer's
        // size changes.
        if (!FBitmap || FBitmap->Width() != back.Width() || FBitmap->Height() != back.Height())
            FBitmap = std::make_unique<TQzBitmapDX>(back.Width(), back.Height(), true);
        PaintHint(*FBitmap, FPopsBelow);
        back.CopyRect(FBitmap->Pixels(), 0, 0, back.Width(), back.Height(), 0, 0);
        W.Present({});
    };
    FWindow->SetVisible(true);
    FWindow->Invalidate();
}

// Drops only the window; the document and the bitmap stay for the next ShowHint.
void TQzBalloonHint::HideHint() { FWindow.reset(); }

} // namespace qz
