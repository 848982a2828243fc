#pragma once
// The platform's integer and floating-point points and rectangles. A
// rectangle is the half-open area Left <= x < Right, Top <= y < Bottom;
// nothing keeps it normalised, so Right may lie left of Left.

#include <cstdint>

namespace plat {

namespace detail {

template <class T> struct TPointOf {
    T X = 0;
    T Y = 0;

    constexpr TPointOf() = default;
    constexpr TPointOf(T x, T y)
        : X(x)
        , Y(y)
    {
    }
    friend constexpr bool operator==(const TPointOf&, const TPointOf&) = default;
};

template <class T> struct TRectOf {
    T Left = 0;
    T Top = 0;
    T Right = 0;
    T Bottom = 0;

    constexpr TRectOf() = default;
    constexpr TRectOf(T left, T top, T right, T bottom)
        : Left(left)
        , Top(top)
        , Right(right)
        , Bottom(bottom)
    {
    }
    // Negative for an inverted rectangle.
    constexpr T Width() const { return Right - Left; }
    constexpr T Height() const { return Bottom - Top; }
    // No area: inverted or of zero width or height.
    constexpr bool IsEmpty() const { return !(Left < Right && Top < Bottom); }
    friend constexpr bool operator==(const TRectOf&, const TRectOf&) = default;
};

} // namespace detail

struct TPoint : detail::TPointOf<int32_t> {
    using TPointOf::TPointOf;
};

struct TPointF : detail::TPointOf<float> {
    using TPointOf::TPointOf;
};

struct TRect : detail::TRectOf<int32_t> {
    using TRectOf::TRectOf;
};

struct TRectF : detail::TRectOf<float> {
    using TRectOf::TRectOf;
};

} // namespace plat
