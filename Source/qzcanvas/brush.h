#pragma once
// The fill description every drawing call takes: a solid colour, a linear or
// radial gradient, or an image. Back ends derive from it and make native
// brushes; callers construct brushes through the canvas class's BrushClass.
// Colours are $AARRGGBB.

#include <cstdint>
#include <memory>

#include "platform/geometry.h"
#include "platform/object.h"
#include "qzcanvas/drawtypes.h"
#include "qzcanvas/matrix.h"

namespace qz {

class TQzBrush;
class TQzImage;

enum class TQzBrushKind : uint8_t { qbSolid, qbGradient, qbRadial, qbImage };

// The class handle of a brush class: constructs instances of the class it
// names. TQzBrushClassType::Of<T>() names T, which has the three
// constructors of TQzBrush.
class TQzBrushClassType {
public:
    virtual std::unique_ptr<TQzBrush> Create(uint32_t AColor) const = 0;
    virtual std::unique_ptr<TQzBrush> CreateGradient(const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor,
        float AAngle, const plat::TRectF& AFillRect) const = 0;
    virtual std::unique_ptr<TQzBrush> CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy,
        float AFX, float AFY, float ARadius, const TQzMatrixData& AMatrix) const = 0;

    template <class T> static const TQzBrushClassType* Of();

protected:
    ~TQzBrushClassType() = default;
    static std::unique_ptr<TQzBrush> Stamp(std::unique_ptr<TQzBrush> brush, const TQzBrushClassType* cls);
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
    plat::TRectF FillRect;
    TCardinalArray GradientColors;
    TSingleArray GradientPositions;
    TQzImage* Image = nullptr; // not owned

protected:
    uint32_t FColor = 0;

private:
    friend class TQzBrushClassType;
    TQzBrushClass FClassType;
};

template <class T> const TQzBrushClassType* TQzBrushClassType::Of()
{
    static_assert(std::is_base_of_v<TQzBrush, T>, "a brush class derives from TQzBrush");
    struct THandle final : TQzBrushClassType {
        std::unique_ptr<TQzBrush> Create(uint32_t AColor) const override
        {
            return Stamp(std::make_unique<T>(AColor), this);
        }
        std::unique_ptr<TQzBrush> CreateGradient(const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor,
            float AAngle, const plat::TRectF& AFillRect) const override
        {
            return Stamp(std::make_unique<T>(R, StartColor, EndColor, AAngle, AFillRect), this);
        }
        std::unique_ptr<TQzBrush> CreateRadialGradient(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX,
            float AFY, float ARadius, const TQzMatrixData& AMatrix) const override
        {
            return Stamp(std::make_unique<T>(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix), this);
        }
    };
    static const THandle handle {};
    return &handle;
}

} // namespace qz
