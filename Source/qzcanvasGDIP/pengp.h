#pragma once
// The GDI+ back end's pen and brush. Each keeps, beside the drawing
// model's fields, the native object it stands for: a platform pen (width,
// colour, dash style, caps, join, miter limit, alignment) and a platform
// brush (a solid colour, or a linear gradient made at the brush's rules).
// The canvas draws with those, so their rules are the back end's: a miter
// limit of 5, dash patterns in multiples of the width, a clear pen style
// that reaches the platform as a custom dash without a pattern (drawn
// solid), a gradient angle counted from the right.

#include <cstdint>
#include <vector>

#include "platform/graphics/drawing.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/pen.h"

namespace qz {

enum class TGPDashStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TGPLineCap : uint8_t { Flat, Square, Round, SquareAnchor };
enum class TGPPenAlignment : uint8_t { Center, Inset };

// The platform pen a TQzPenGP holds.
struct TGPPen {
    uint32_t Color = 0xFF000000u;
    float Width = 1;
    TGPDashStyle DashStyle = TGPDashStyle::Solid;
    TGPLineCap StartCap = TGPLineCap::Flat, EndCap = TGPLineCap::Flat, DashCap = TGPLineCap::Flat;
    plat::TLineJoin Join = plat::TLineJoin::Miter;
    float MiterLimit = 10;
    TGPPenAlignment Alignment = TGPPenAlignment::Center;
    float DashOffset = 0;
    // The custom style's dash and gap lengths, in multiples of the width.
    std::vector<float> DashPattern;

    // The stroke the drawing layer draws with: dashes of the style in
    // multiples of the width; a custom style draws its pattern, and is
    // solid without one.
    // The layer has one cap for both ends: the start cap.
    plat::TStrokeStyle Stroke() const;
};

class TQzPenGP : public TQzPen {
public:
    TQzPenGP(uint32_t AColor, float AWidth);

    bool AlignInset() const override { return Pen.Alignment == TGPPenAlignment::Inset; }
    void SetColor(uint32_t v) override;
    void SetWidth(float v) override;
    void SetAlignInset(bool v) override;
    // The style number is passed on as it is: qpsClear is the custom style.
    void SetStyle(TQzPenStyle v) override;
    void SetLineJoin(TQzLineJoin v) override;
    void SetDashOffset(float v) override;
    // Start and end cap, flat dash cap.
    void SetLineCap(TQzLineCap v) override;
    // The stored dashes become the platform pen's custom pattern. A
    // pattern with a length that is not positive is refused, as the
    // platform refuses it: the pen keeps its style.
    void SetDashes(const TSingleArray& ADashes) override;

    // The stroke of the platform pen, with the pen's stored dashes as its
    // custom pattern also when they were copied in without SetDashes.
    plat::TStrokeStyle Stroke() const;

    TGPPen Pen;
};

// The platform brush a TQzBrushGP holds: none for a radial brush until the
// canvas fills with it.
struct TGPBrush {
    enum class TKind : uint8_t { None, Solid, Linear, PathGradient } Kind = TKind::None;
    uint32_t Color = 0;
    // Linear: the rectangle (at least 1 x 1), the colours, the platform's
    // angle (degrees clockwise from the right).
    plat::TRectF Rect;
    uint32_t StartColor = 0, EndColor = 0;
    float Angle = 0;
    std::vector<plat::TGradientStop> Stops;
};

class TQzBrushGP : public TQzBrush {
public:
    explicit TQzBrushGP(uint32_t AColor);
    // The platform gradient over AFillRect at Angle - 90.
    TQzBrushGP(const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const plat::TRectF& AFillRect);
    TQzBrushGP(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
        const TQzMatrixData& AMatrix);

    void SetColor(uint32_t AColor) override;
    // A linear brush takes them as its interpolation colours.
    void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) override;

    // The paint the platform brush paints with.
    plat::TDrawPaint Paint() const;

    TGPBrush Brush;
};

} // namespace qz
