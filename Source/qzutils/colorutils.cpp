/*
 * Takes packed colours apart into channels, works on each and packs them again; no function keeps
 * state. Lightening and darkening stay in integers through MapChannels, while the HSV and alpha
 * work runs in doubles and ends in ToByte, which rounds and clamps. Both conversions from a hue
 * pick a sector, then place the brightest, the lowest and one sliding value on the three channels.
 */
#include "qzutils/colorutils.h"

#include <algorithm>
#include <cmath>

#include "qzutils/numtext.h"

namespace qz {

namespace {

// x * num / 100 to the nearest integer, halves up (x, num >= 0).
int MulDiv100(int x, int num)
{
    return (x * num + 50) / 100;
}

int Channel(uint32_t c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// Nearest integer with halves to even, kept within 0..255 (NaN gives 0).
uint32_t ToByte(double x)
{
    // Negated so that NaN lands here too and never reaches the rounding.
    if (!(x > 0))
        return 0;
    if (x >= 255)
        return 255;
    return uint32_t(numtext::RoundHalfEven(x));
}

template <class F> uint32_t MapChannels(uint32_t c, F f)
{
    uint32_t r = uint32_t(f(Channel(c, 16)));
    uint32_t g = uint32_t(f(Channel(c, 8)));
    uint32_t b = uint32_t(f(Channel(c, 0)));
    return (c & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

uint32_t RGB(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

} // namespace

uint32_t LightenColor(uint32_t c, int percent)
{
    // Keeps the factor within 0..255, so MulDiv100 gets no negative one: -1 counts as 255.
    percent &= 0xFF;
    // Channel 100 at 50 percent moves by (155 * 50 + 50) / 100 = 78, to 178.
    return MapChannels(c, [percent](int x) { return std::min(255, x + MulDiv100(255 - x, percent)); });
}

uint32_t DarkenColor(uint32_t c, int percent)
{
    percent &= 0xFF;
    return MapChannels(c, [percent](int x) { return std::max(0, x - MulDiv100(x, percent)); });
}

THSV RGBToHSV(uint32_t c)
{
    int r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
    int max = std::max({ r, g, b });
    int min = std::min({ r, g, b });
    double delta = max - min;
    double s = max == 0 ? 0 : delta * 255 / max;
    double h;
    // A grey has delta 0, so this branch avoids the division; its -1 becomes -60, then 300 below.
    if (s == 0)
        h = -1;
    else if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = (b - r) / delta + 2;
    else
        h = (r - g) / delta + 4;
    h *= 60;
    if (h < 0)
        h += 360;
    return THSV { h, s * 100 / 255, max * 100.0 / 255 };
}

uint32_t HSVToRGB(double h, double s, double v)
{
    uint32_t value = ToByte(v * 255 / 100);
    if (s == 0)
        return RGB(value, value, value);
    // NaN would pass through clamp, so it is replaced first; the bounds keep the rounded value
    // within 64 bits. The hue then counts sixths of a degree, 360 to a sector: 90 degrees is 540,
    // sector 1 with f 180.
    double h6 = std::isnan(h) ? 0 : std::clamp(h * 6, -1e15, 1e15);
    int64_t sector6 = numtext::RoundHalfEven(h6);
    int64_t f = sector6 % 360;
    int64_t sector = sector6 / 360;
    uint32_t p = ToByte(v * 2.55 * (100 - s) / 100);
    uint32_t q = ToByte(v * 2.55 * (100 - s * double(f) / 360) / 100);
    uint32_t t = ToByte(v * 2.55 * (100 - s * double(360 - f) / 360) / 100);
    switch (sector) {
    case 0: return RGB(value, t, p);
    case 1: return RGB(q, value, p);
    case 2: return RGB(p, value, t);
    case 3: return RGB(p, q, value);
    case 4: return RGB(t, p, value);
    default: return RGB(value, p, q);
    }
}

uint32_t HSBtoRGBColor(double hue, double saturation, double brightness)
{
    const double v = brightness / 100;
    if (saturation == 0)
        return RGB(ToByte(v * 255), ToByte(v * 255), ToByte(v * 255));
    const double s = saturation / 100;
    double h = std::isnan(hue) ? 0 : std::fmod(hue, 360.0);
    if (h < 0)
        h += 360;
    h /= 60;
    // A tiny negative hue plus 360 can round to 360 itself; held in sector 5 with f 1, q equals p
    // and the result is still pure red in hue.
    const int sector = std::min(5, int(std::floor(h)));
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return RGB(ToByte(r * 255), ToByte(g * 255), ToByte(b * 255));
}

uint32_t HSVToRGB(const THSV& hsv)
{
    return HSVToRGB(hsv.H, hsv.S, hsv.V);
}

uint32_t ScaleAlpha(uint32_t c, float factor)
{
    if (std::fabs(double(factor) - 1.0) <= 1e-4)
        return c;
    // Alpha 255 at factor 0.5 is 127.5, stored as 128.
    uint32_t alpha = ToByte(double(c >> 24) * double(factor));
    return (c & 0x00FFFFFFu) | (alpha << 24);
}

uint32_t SwapRedBlue(uint32_t c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t ColorToOpaqueARGB(plat::TColor c)
{
    uint32_t bgr = c < 0 ? plat::GetSysColor(int(uint32_t(c) & 0xFF)) : uint32_t(c);
    // The swap clears the top byte, so alpha goes in afterwards.
    return SwapRedBlue(bgr) | 0xFF000000u;
}

} // namespace qz
