#pragma once
// The generated map the SVG benchmarks draw: countries on a grid of cells
// over a 2000 x 1000 view box.

#include <cmath>
#include <cstdio>
#include <string>

namespace qzbench {

// A country's outline: a closed polygon of 24 points around its cell's
// centre, its radius wobbling (about 200 bytes of path data).
inline std::string CountryOutline(int I, int Columns)
{
    const double cell = 2000.0 / Columns;
    const double cx = (I % Columns + 0.5) * cell, cy = (I / Columns + 0.5) * cell;
    std::string d = "M";
    char buf[64];
    for (int k = 0; k < 24; ++k) {
        const double a = k * 2 * 3.14159265358979 / 24;
        const double r = cell * (0.3 + 0.15 * std::sin(I * 7.0 + k * 1.3));
        std::snprintf(buf, sizeof buf, "%s%.1f %.1f", k ? " L" : "", cx + r * std::cos(a), cy + r * std::sin(a));
        d += buf;
    }
    return d + "Z";
}

// Its colour, "#rrggbb".
inline std::string CountryFill(int I)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", 60 + I * 37 % 180, 90 + I * 53 % 150, 80 + I * 29 % 160);
    return buf;
}

} // namespace qzbench
