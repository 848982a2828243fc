#include "qzcanvas/paint/brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz {

namespace {

// Negative angles turn by whole turns until they are not; by the remainder,
// so that a huge magnitude (where adding 360 changes nothing) ends too.
float NonNegativeAngle(float angle)
{
    if (!(angle < 0))
        return angle;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0)
        angle += 360;
    return angle + 0.0f; // no -0
}

} // namespace

TQzBrush::TQzBrush(uint32_t AColor)
    : FColor(AColor)
    , FClassType(TQzBrushClassType::Of<TQzBrush>())
{
}

TQzBrush::TQzBrush(const plat::TRectF& R, uint32_t, uint32_t, float AAngle, const plat::TRectF& AFillRect)
    : Kind(TQzBrushKind::qbGradient)
    , Angle(NonNegativeAngle(AAngle))
    , GradientRect(R)
    , FillRect(AFillRect)
    , FClassType(TQzBrushClassType::Of<TQzBrush>())
{
}

TQzBrush::TQzBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
    const TQzMatrixData& AMatrix)
    : Kind(TQzBrushKind::qbRadial)
    , OffsetX(AOffsetX)
    , OffsetY(AOffsetY)
    , CX(ACx)
    , CY(ACy)
    , FX(AFX)
    , FY(AFY)
    , Radius(ARadius)
    , Matrix(AMatrix)
    , FClassType(TQzBrushClassType::Of<TQzBrush>())
{
}

void TQzBrush::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors)
{
    // Stops come in pairs; a surplus on either side has no partner to pair with.
    const size_t n = std::min(Positions.size(), Colors.size());
    GradientPositions.assign(Positions.begin(), Positions.begin() + n);
    GradientColors.assign(Colors.begin(), Colors.begin() + n);
    if (n > 0 && !SameSingle(GradientPositions.back(), 1)) {
        GradientPositions.push_back(1.0f);
        GradientColors.push_back(GradientColors.back());
    }
}

std::unique_ptr<TQzBrush> TQzBrush::Clone() const
{
    std::unique_ptr<TQzBrush> b;
    switch (Kind) {
    case TQzBrushKind::qbGradient: b = FClassType->CreateGradient(GradientRect, 0, 0, Angle, FillRect); break;
    case TQzBrushKind::qbRadial:
        b = FClassType->CreateRadialGradient(OffsetX, OffsetY, CX, CY, FX, FY, Radius, Matrix);
        break;
    default: b = FClassType->Create(Color()); break;
    }
    b->Kind = Kind;
    b->OffsetX = OffsetX;
    b->OffsetY = OffsetY;
    b->CX = CX;
    b->CY = CY;
    b->FX = FX;
    b->FY = FY;
    b->Radius = Radius;
    b->Matrix = Matrix;
    b->Angle = Angle;
    b->GradientRect = GradientRect;
    b->GradientLine = GradientLine;
    b->Spread = Spread;
    b->FillRect = FillRect;
    // A gradient's own colour answers for a gradient without stops, and an
    // image brush paints its image: a copy needs both.
    b->FColor = FColor;
    b->Image = Image;
    if (!GradientColors.empty())
        b->SetGradientColors(GradientPositions, GradientColors);
    return b;
}

uint32_t TQzBrush::CalcGradientColor(float X, float Y)
{
    const size_t n = std::min(GradientColors.size(), GradientPositions.size());
    if (GradientColors.empty())
        return Color();
    if (n <= 1)
        return GradientColors[0];
    Angle = NonNegativeAngle(Angle);

    // The CSS gradient line: through the centre of the box in the direction
    // (sin a, -cos a) (0 degrees points up, 90 to the right), as long as the
    // box's extent in that direction, t running from 0 at the start corner to
    // 1 at the opposite one.
    const double a = double(Angle) * std::numbers::pi / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    const double w = double(FillRect.Right) - FillRect.Left, h = double(FillRect.Bottom) - FillRect.Top;
    const double len = std::fabs(w * s) + std::fabs(h * c);
    double t = 0;
    if (len > 0) {
        const double px = X - (double(FillRect.Left) + w / 2), py = Y - (double(FillRect.Top) + h / 2);
        t = (px * s - py * c) / len + 0.5;
    }

    const TSingleArray& p = GradientPositions;
    if (t <= p[0])
        return GradientColors[0];
    size_t i = 0;
    while (i + 1 < n && !(t < p[i + 1]))
        ++i;
    if (i + 1 >= n)
        return GradientColors[n - 1];
    if (SameSingle(p[i], p[i + 1]))
        return GradientColors[i];
    const double f = (t - p[i]) / (double(p[i + 1]) - p[i]);
    const uint32_t c0 = GradientColors[i], c1 = GradientColors[i + 1];
    uint32_t result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int a0 = int((c0 >> shift) & 0xFF), a1 = int((c1 >> shift) & 0xFF);
        const int v = std::clamp(a0 + int(std::nearbyint(f * (a1 - a0))), 0, 255);
        result |= uint32_t(v) << shift;
    }
    return result;
}

} // namespace qz
