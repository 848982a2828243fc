/*
 * Keeps a host control in step with its element: font, place, width and visibility are compared
 * first and set only where they differ. Sizes go through the document's canvas when there is one
 * and are rounded unscaled otherwise. The frame drawing stands apart and needs only a canvas.
 */
#include "qzclasses/fieldcontrols.h"

#include <cmath>
#include <cstdlib>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

namespace {

// The platform fonts' pixels per inch.
constexpr float kFontPPI = 96;

} // namespace

float FieldFontPixels(TElement& E)
{
    TElementStyle* s = E.Style();
    return s ? s->IntFontSize : 0;
}

int FieldFontPoints(TElement& E)
{
    // A font of 16 pixels gives 16 * 72 / 96 = 12 points, before the canvas scales it.
    const float points = FieldFontPixels(E) * 72 / kFontPPI;
    if (E.Document && E.Document->Surface)
        return E.Document->Surface->Scale(points);
    return int(std::lround(points));
}

float FieldScale(TElement& E)
{
    // A factor of zero or less counts as 1, so the result is always positive and may be divided
    // by.
    if (E.Document && E.Document->Surface && E.Document->Surface->ScaleFactor() > 0)
        return E.Document->Surface->ScaleFactor();
    return 1;
}

bool HasVisibleBorder(TElementStyle& S)
{
    if (!S.BorderPresent())
        return false;
    return S.BorderTopWidthPx() > 0 || S.BorderRightWidthPx() > 0 || S.BorderBottomWidthPx() > 0
        || S.BorderLeftWidthPx() > 0;
}

void DrawFieldFrame(TQzCanvas& C, const plat::TRectF& R)
{
    // Edges are rounded before the sizes are taken, so all four strips share the same whole
    // coordinates; halves go up, 10.5 to 11.
    const float l = std::floor(R.Left + 0.5f), t = std::floor(R.Top + 0.5f), r = std::floor(R.Right + 0.5f),
                b = std::floor(R.Bottom + 0.5f);
    if (r - l < 2 || b - t < 2)
        return;
    TQzBrush* grey = C.GetBrush(0xFF808080);
    C.SetSmoothingMode(false);
    C.FillRectangle(grey, l, t, r - l, 1);
    C.FillRectangle(grey, l, b - 1, r - l, 1);
    // The sides leave out the corner pixels the top and bottom strips already cover: a box 10 high
    // gets sides of 8.
    C.FillRectangle(grey, l, t + 1, 1, b - t - 2);
    C.FillRectangle(grey, r - 1, t + 1, 1, b - t - 2);
    C.SetSmoothingMode(true);
}

bool WholeAttribute(const TElement& E, plat::StringView Name, int& V)
{
    if (!E.HasAttribute(Name))
        return false;
    int32_t n = 0;
    if (!plat::TryStrToInt(plat::Trim(E.GetAttribute(Name)), n))
        return false;
    V = n;
    return true;
}

void SyncControlFont(IQzControl& C, TElement& E)
{
    const int points = FieldFontPoints(E);
    if (C.FontSize() != points)
        C.SetFontSize(points);
    if (TElementStyle* s = E.Style()) {
        const plat::String family = s->FontFamily();
        if (C.FontName() != family)
            C.SetFontName(family);
    }
}

bool FollowContentBox(IQzControl& C, TElement& E, plat::TPoint P)
{
    // Exactly: a scroll moves the control with the window's pixels, also
    // when its box is fixed and stays, by as little as one pixel.
    if (C.Left() == P.X && C.Top() == P.Y)
        return false;
    const int width
        = E.Document && E.Document->Surface ? E.Document->Surface->Scale(E.InnerWidth) : int(std::lround(E.InnerWidth));
    // Place and width come from the element, while the height stays the control's own.
    C.SetBounds(P.X, P.Y, width, C.Height());
    return true;
}

void FollowVisibility(IQzControl& C, bool Visible)
{
    if (Visible && !C.Visible())
        C.Show();
    else if (!Visible && C.Visible())
        C.Hide();
}

} // namespace qz
