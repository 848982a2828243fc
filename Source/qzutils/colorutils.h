#pragma once
// Arithmetic on 32-bit ARGB colours (alpha in bits 24-31, red 16-23, green
// 8-15, blue 0-7) for painting: lightening, darkening, HSV conversion, alpha
// scaling and the conversion of the platform's colour values.

#include <cstdint>

#include "platform/graphics/syscolors.h"

namespace qz {

// Hue in degrees 0..360, saturation and value 0..100.
struct THSV {
    double H = 0;
    double S = 0;
    double V = 0;
};

// Each of red, green and blue moves `percent` of the way to 255 (Lighten)
// or to 0 (Darken), rounded to the nearest step with halves up; alpha is
// kept. `percent` counts modulo 256; above 100 the channels stop at 255 or 0.
uint32_t LightenColor(uint32_t c, int percent);
uint32_t DarkenColor(uint32_t c, int percent);

// The alpha byte is ignored. A grey colour has saturation 0 and hue 300.
THSV RGBToHSV(uint32_t c);
// The colour of an HSV triple with alpha byte 0; channels are rounded with
// halves to even and kept within 0..255.
uint32_t HSVToRGB(double h, double s, double v);
uint32_t HSVToRGB(const THSV& hsv);

// Hue in degrees (0 to 360, six sectors of 60), saturation and brightness
// in percent: red in bits 16-23, green 8-15, blue 0-7, alpha byte 0. Each
// channel is rounded with halves to even and kept within 0..255; saturation
// 0 gives the grey of the brightness. Reports and their scripts pick chart
// colours with it.
uint32_t HSBtoRGBColor(double hue, double saturation, double brightness);

// `c` unchanged when `factor` is 1 within 1E-4; else alpha := alpha x factor
// rounded with halves to even and kept within 0..255, the colour bits kept.
uint32_t ScaleAlpha(uint32_t c, float factor);
// Bytes 0 and 2 exchanged, byte 1 kept, byte 3 cleared: ARGB to the
// platform's 0x00BBGGRR and back.
uint32_t SwapRedBlue(uint32_t c);
// Opaque ARGB of a platform colour; a system colour (negative) takes the
// current colour of index `c` AND 0xFF.
uint32_t ColorToOpaqueARGB(plat::TColor c);

} // namespace qz
