#pragma once
// The fill description every drawing call takes: a solid colour, a linear or
// radial gradient, or an image. Back ends derive from it and make native
// brushes; callers construct brushes through the canvas class's BrushClass.
// Colours are $AARRGGBB.

#include <cstdint>
#include <memory>

#include "platform/core/cacheentry.h"
#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/path/matrix.h"

namespace qz {

class TQzBrush;
class TQzImage;

enum class TQzBrushKind : uint8_t { qbSolid, qbGradient, qbRadial, qbImage };

// How a gradient paints past its ends: the canvas's own way (the bitmap
// canvas mirrors it, as HTML gradients have always painted), or as named.
enum class TQzGradientSpread : uint8_t { gsDefault, gsPad, gsReflect, gsRepeat };

// The handle of a brush class; Of<T>() names T, which has the three
// constructors of TQzBrush.
class TQzBrushClassType : public TQzClassHandle<TQzBrushClassType, TQzBrush> {
public:
    virtual std::unique_ptr<TQzBrush> Create(uint32_t AColor) const = 0;
    virtual std::unique_ptr<TQzBrush> CreateGradient(const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor,
        float AAngle, const plat::TRectF& AFillRect) const = 0;
    virtual std::unique_ptr<TQzBrush> CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy,
        float AFX, float AFY, float ARadius, const TQzMatrixData& AMatrix) const = 0;

    template <class T> class TFor;

protected:
    ~TQzBrushClassType() = default;
};
using TQzBrushClass = const TQzBrushClassType*;

class TQzBrush : public plat::TObject {
public:
    // A solid brush.
    explicit TQzBrush(uint32_t AColor);
    // A linear gradient over R at AAngle degrees (made non-negative); the
    // colours come from SetGradientColors, StartColor and EndColor are not
    // kept.
    TQzBrush(
        const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const plat::TRectF& AFillRect);
    TQzBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
        const TQzMatrixData& AMatrix);

    // The class handle this brush was made through.
    TQzBrushClass ClassType() const { return FClassType; }

    virtual uint32_t Color() const { return FColor; }
    virtual void SetColor(uint32_t AColor) { FColor = AColor; }
    // Copies the stops; a stop at 1.0 with the last colour completes a list
    // that ends before 1.
    virtual void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors);
    virtual std::unique_ptr<TQzBrush> Clone() const;

    // The colour the linear gradient gives at (X, Y) of FillRect.
    uint32_t CalcGradientColor(float X, float Y);

    TQzBrushKind Kind = TQzBrushKind::qbSolid;
    float OffsetX = 0, OffsetY = 0, CX = 0, CY = 0, FX = 0, FY = 0, Radius = 0;
    TQzMatrixData Matrix;
    float Angle = 0; // degrees, never negative
    plat::TRectF GradientRect;
    // GradientRect holds the gradient line itself, from (Left, Top) to
    // (Right, Bottom), rather than the rectangle Angle is read in: an SVG
    // gradient's line need not run corner to corner.
    bool GradientLine = false;
    TQzGradientSpread Spread = TQzGradientSpread::gsDefault;
    plat::TRectF FillRect;
    TCardinalArray GradientColors;
    TSingleArray GradientPositions;
    // The image an image brush paints, held by its cache entry: a brush kept
    // past a paint call (a copy, a recorded fill) finds it gone once its
    // cache let it go, and paints nothing instead of reading freed pixels.
    plat::TEntryRef<TQzImage> Image;

protected:
    uint32_t FColor = 0;

private:
    friend class TQzClassHandle<TQzBrushClassType, TQzBrush>;
    TQzBrushClass FClassType;
};

template <class T> class TQzBrushClassType::TFor final : public TQzBrushClassType {
public:
    std::unique_ptr<TQzBrush> Create(uint32_t AColor) const override { return Stamp(std::make_unique<T>(AColor)); }
    std::unique_ptr<TQzBrush> CreateGradient(const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor,
        float AAngle, const plat::TRectF& AFillRect) const override
    {
        return Stamp(std::make_unique<T>(R, StartColor, EndColor, AAngle, AFillRect));
    }
    std::unique_ptr<TQzBrush> CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX,
        float AFY, float ARadius, const TQzMatrixData& AMatrix) const override
    {
        return Stamp(std::make_unique<T>(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix));
    }
};

} // namespace qz
