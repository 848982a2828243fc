// The conversions of bitmap data to the 32-bit form: unpacking of the
// smaller depths, colour spaces, masks and CMYK samples.
//
// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include <algorithm>

#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/bitmap/bitmapdata_p.h"
#include "qzutils/numutils.h"

namespace qz {

using namespace bitmapdata_detail;

// Brings rasters of smaller depths into 32-bit ARGB and moves alpha between images and masks.
// Convertto32 is the centre: the mask and colour-range operations call it first when the buffer
// has another depth, then check FBits again because some depths stay unconverted. A colour space
// is consulted only when it is not the identity, through tables for small depths and through
// TRunConverter for larger ones. Operations that change the depth fill a separate buffer and hand
// it to TakeBuffer at the end, since the old rows are still being read until then.
uint32_t TQzColorSpace::ConvertColor(uint32_t c)
{
    return c;
}

uint32_t TQzColorSpace::ConvertFloat(double a, double b, double c, double /*d*/)
{
    // Rounds to the nearest level: 0.5 gives 128 and 1 gives 255. Nothing clamps the result, so a
    // component outside 0 to 1 would spill into the neighbouring channel.
    auto t = [](double x) { return uint32_t(int64_t(x * 255 + 0.5)); };
    return 0xFF000000u + t(c) * 0x10000u + t(b) * 0x100u + t(a);
}

int TQzColorSpace::InComponentCount()
{
    return 3;
}

int TQzColorSpace::OutComponentCount()
{
    return 3;
}

bool TQzColorSpace::IsIdentity()
{
    return true;
}

// False sends the caller to its own table built from ConvertColor. An override that returns true
// must have filled the whole destination, because Convertto32 then skips its loop.
bool TQzColorSpace::Convert8to32(const uint8_t*, uint32_t*, int, int, int)
{
    return false;
}

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Converts each run of equal values once.
template <class F> class TRunConverter {
public:
    // Remembers just the last input and its result, so flat areas cost one conversion. This relies
    // on the conversion depending on its argument alone.
    explicit TRunConverter(F convert)
        : FConvert(convert)
    {
    }
    uint32_t operator()(uint32_t c)
    {
        // FHave is needed because FIn starts at 0: without it a first pixel of value 0 would match
        // and return the unconverted FOut.
        if (!FHave || c != FIn) {
            FIn = c;
            FOut = FConvert(c);
            FHave = true;
        }
        return FOut;
    }

private:
    F FConvert;
    bool FHave = false;
    uint32_t FIn = 0;
    uint32_t FOut = 0;
};

// The lambda keeps the bare pointer and uses it only when called, so building a converter for a
// null colour space is harmless as long as nobody calls it.
auto ColorSpaceRuns(TQzColorSpace* cs)
{
    return TRunConverter([cs](uint32_t c) { return cs->ConvertColor(c); });
}

// A 5-bit channel spread over 0..255 (0 gives 0, 31 gives 255).
inline uint32_t Expand5(uint32_t x)
{
    // Integer form of x * 255 / 31 with rounding. For 31: 31 * 527 + 23 = 16360, and shifted right
    // by 6 that is 255; for 16: 8455 gives 132.
    return (x * 527 + 23) >> 6;
}

inline uint32_t Rgb555ToArgb(uint32_t v)
{
    return kOpaque | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
}

// Blue, green, red bytes of four pixels from three little-endian words.
inline void Unpack24x4(const uint8_t* s, uint32_t out[4])
{
    // Twelve bytes hold exactly four pixels, so the second and third pixels straddle word borders
    // and are joined from two words. The top byte of each result is 0, and the caller adds the
    // alpha.
    uint32_t w0 = Load32(s), w1 = Load32(s + 4), w2 = Load32(s + 8);
    out[0] = w0 & 0xFFFFFF;
    out[1] = (w0 >> 24) | (w1 & 0xFFFF) << 8;
    out[2] = (w1 >> 16) | (w2 & 0xFF) << 16;
    out[3] = w2 >> 8;
}

} // namespace

// Width and height stay as they are; depth, stride and buffer change together in TakeBuffer. A
// depth outside the supported list returns early with the buffer untouched, so callers that need
// 32 bits must look at FBits afterwards.
void TQzBitmapData::Convertto32(TQzColorSpace* AColorSpace)
{
    // An identity colour space is treated like none, which lets the loops below use the plain
    // paths and leaves a 32-bit buffer alone.
    TQzColorSpace* cs = (AColorSpace && !AColorSpace->IsIdentity()) ? AColorSpace : nullptr;
    if (FBits == 32) {
        if (!cs)
            return;
        auto conv = ColorSpaceRuns(cs);
        for (int y = 0; y < FHeight; ++y) {
            uint8_t* p = GetScanLine(y);
            for (int x = 0; x < FWidth; ++x, p += 4)
                Store32(p, conv(Load32(p)));
        }
        return;
    }
    if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 16 && FBits != 24)
        return;

    const int w = FWidth, outStride = w * 4;
    TQzBytes out(size_t(outStride) * size_t(FHeight));
    auto dstRow = [&](int y) { return out.data() + size_t(y) * outStride; };

    switch (FBits) {
    case 1: {
        // The colour space receives the raw sample here, 0 or 1. At 4 bits it receives 0 to 15,
        // and at 8 bits the value repeated in all four bytes.
        const uint32_t c0 = cs ? cs->ConvertColor(0) : kOpaque, c1 = cs ? cs->ConvertColor(1) : 0xFFFFFFFFu;
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* s = GetScanLine(y);
            uint8_t* d = dstRow(y);
            int x = 0;
            for (; x + 8 <= w; x += 8, ++s)
                for (int b = 0; b < 8; ++b, d += 4)
                    Store32(d, (*s >> (7 - b)) & 1 ? c1 : c0);
            // The last width % 8 pixels come from the high bits of one more byte. With a width of
            // 10, two pixels are read from bits 7 and 6 of the second byte.
            for (int b = 0; x < w; ++x, ++b, d += 4)
                Store32(d, (*s >> (7 - b)) & 1 ? c1 : c0);
        }
        break;
    }
    case 4: {
        uint32_t table[16];
        for (uint32_t v = 0; v < 16; ++v)
            table[v] = cs ? cs->ConvertColor(v) : kOpaque + v * 0x010101u;
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* s = GetScanLine(y);
            uint8_t* d = dstRow(y);
            // An even x takes the low nibble and an odd x the high one, so byte 0x21 yields sample
            // 1, then sample 2.
            for (int x = 0; x < w; ++x, d += 4)
                Store32(d, table[(x & 1) ? s[x >> 1] >> 4 : s[x >> 1] & 15]);
        }
        break;
    }
    case 8: {
        // The colour space may convert the whole plane at once. It gets the real FStride, because
        // source rows can carry padding while the output rows have none.
        if (cs && cs->Convert8to32(FData.data(), reinterpret_cast<uint32_t*>(out.data()), w, FHeight, FStride))
            break;
        uint32_t table[256];
        for (uint32_t v = 0; v < 256; ++v)
            table[v] = cs ? cs->ConvertColor(v * 0x01010101u) : kOpaque + v * 0x010101u;
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* s = GetScanLine(y);
            uint8_t* d = dstRow(y);
            for (int x = 0; x < w; ++x, d += 4)
                Store32(d, table[s[x]]);
        }
        break;
    }
    case 16: {
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* s = GetScanLine(y);
            uint8_t* d = dstRow(y);
            if (cs) {
                auto conv = ColorSpaceRuns(cs);
                for (int x = 0; x < w; ++x, s += 2, d += 4)
                    Store32(d, conv(Rgb555ToArgb(uint32_t(s[0]) | uint32_t(s[1]) << 8)));
            } else {
                for (int x = 0; x < w; ++x, s += 2, d += 4)
                    Store32(d, Rgb555ToArgb(uint32_t(s[0]) | uint32_t(s[1]) << 8));
            }
        }
        break;
    }
    case 24: {
        auto conv = ColorSpaceRuns(cs);
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* s = GetScanLine(y);
            uint8_t* d = dstRow(y);
            int x = 0;
            if (!cs) {
                uint32_t px[4];
                // Four pixels at a time, only while four whole ones remain, so the three words
                // read never pass the row's last pixel. The loop below finishes the rest, or does
                // the whole row when a colour space is given.
                for (; x + 4 <= w; x += 4, s += 12, d += 16) {
                    Unpack24x4(s, px);
                    for (int i = 0; i < 4; ++i)
                        Store32(d + 4 * i, kOpaque | px[i]);
                }
            }
            for (; x < w; ++x, s += 3, d += 4)
                Store32(d, cs ? conv(Load24(s)) : kOpaque | Load24(s));
        }
        break;
    }
    default: break;
    }
    TakeBuffer(std::move(out), 32, outStride);
}

// Does nothing at other depths, so 1-bit, 8-bit and 32-bit masks pass through unchanged. At 2
// bits, byte 0xE4 becomes the samples 0, 1, 2, 3. The new rows have no padding: the stride equals
// the width.
void TQzBitmapData::UnpackTo8()
{
    if (FBits != 2 && FBits != 4)
        return;
    const int bits = FBits, perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    TQzBytes out(size_t(FWidth) * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* s = GetScanLine(y);
        uint8_t* d = out.data() + size_t(y) * FWidth;
        // The leftmost sample sits in the lowest bits of its byte.
        for (int x = 0; x < FWidth; ++x)
            d[x] = uint8_t((s[x / perByte] >> ((x % perByte) * bits)) & mask);
    }
    TakeBuffer(std::move(out), 8, FWidth);
}

// Changes the mask object too: it may come back resized and unpacked. Colour bytes of this buffer
// are kept and the old alpha is overwritten.
void TQzBitmapData::ApplyMask(TQzBitmapData& AMask)
{
    // Resize has no 2-bit form: a 2-bit mask of another size is unpacked to
    // 8 bits first so it can be scaled like any other.
    if (AMask.FBits == 2 && (AMask.FWidth != FWidth || AMask.FHeight != FHeight))
        AMask.UnpackTo8();
    AMask.Resize(FWidth, FHeight);
    if (FBits != 32)
        Convertto32(nullptr);
    if (FBits != 32)
        return;
    AMask.UnpackTo8();
    // Resize leaves depths it cannot scale at their old size; reading such a mask by this buffer's
    // coordinates could run past its rows.
    if (AMask.FWidth != FWidth || AMask.FHeight != FHeight)
        return;
    for (int y = 0; y < FHeight; ++y) {
        // Byte 3 of each little-endian pixel is the alpha.
        uint8_t* d = GetScanLine(y) + 3;
        const uint8_t* m = AMask.GetScanLine(y);
        switch (AMask.FBits) {
        case 1:
            // A set bit in a 1-bit mask means transparent, whereas in an 8-bit mask a larger value
            // means more opaque.
            for (int x = 0; x < FWidth; ++x, d += 4)
                *d = GetMSBSample(m, x, 1) ? 0 : 255;
            break;
        case 8:
            for (int x = 0; x < FWidth; ++x, d += 4)
                *d = m[x];
            break;
        case 32:
            // A 32-bit mask gives its first byte, the blue channel, as alpha; its own alpha is not
            // used.
            for (int x = 0; x < FWidth; ++x, d += 4)
                *d = m[size_t(x) * 4];
            break;
        default: return;
        }
    }
}

void TQzBitmapData::Convertto32Mask(TQzBitmapData& AMask)
{
    AMask.Resize(FWidth, FHeight);
    // The direct path below joins colour and alpha in one pass and exists for 24 bits only. A
    // 2-bit mask that Resize left alone is dealt with inside ApplyMask.
    if (FBits != 24) {
        ApplyMask(AMask);
        return;
    }
    if (AMask.FBits != 1 && AMask.FBits != 8)
        throw plat::Exception(u"Mask bits %d", { AMask.FBits });
    const int outStride = FWidth * 4;
    TQzBytes out(size_t(outStride) * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* s = GetScanLine(y);
        const uint8_t* m = AMask.GetScanLine(y);
        uint8_t* d = out.data() + size_t(y) * outStride;
        for (int x = 0; x < FWidth; ++x, s += 3, d += 4) {
            uint32_t alpha = AMask.FBits == 1 ? (GetMSBSample(m, x, 1) ? 0 : 255) : m[x];
            Store32(d, Load24(s) | alpha << 24);
        }
    }
    TakeBuffer(std::move(out), 32, outStride);
}

// This buffer plays the mask, so it may itself be unpacked to 8 bits on the way. The filled image
// has the same size, which is why only its buffer, depth and stride need to be taken over.
void TQzBitmapData::ApplyColorMask(uint32_t AColor)
{
    TQzBitmapData image(FWidth, FHeight, 32);
    image.Clear(AColor);
    image.ApplyMask(*this);
    TakeBuffer(std::move(image.FData), 32, image.FStride);
}

// Both ends of each range are inclusive, and a pixel must lie inside all three. Only the alpha is
// cleared; the colour bytes stay. A range whose first value exceeds its second matches nothing.
void TQzBitmapData::ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1, uint8_t B2)
{
    if (FData.empty())
        return;
    if (FBits != 32)
        Convertto32(nullptr);
    if (FBits != 32)
        return;
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = GetScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 4)
            if (p[0] >= B1 && p[0] <= B2 && p[1] >= G1 && p[1] <= G2 && p[2] >= R1 && p[2] <= R2)
                p[3] = 0;
    }
}

void TQzBitmapData::ConverttoMask()
{
    QZ_BITMAP_ASSERT(FBits == 32);
    TQzBytes out(size_t(FWidth) * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y) {
        // Starts at the alpha byte of the first pixel and steps a whole pixel at a time.
        const uint8_t* s = GetScanLine(y) + 3;
        uint8_t* d = out.data() + size_t(y) * FWidth;
        for (int x = 0; x < FWidth; ++x, s += 4)
            d[x] = *s;
    }
    TakeBuffer(std::move(out), 8, FWidth);
}

namespace {

// Red, green and blue of the corners of the CMYK hypercube, indexed by
// C * 8 + M * 4 + Y * 2 + K.
constexpr double kCMYKCorners[16][3] = {
    { 1, 1, 1 },
    { 0.1373, 0.1216, 0.1255 },
    { 1, 0.949, 0 },
    { 0.1098, 0.102, 0 },
    { 0.9255, 0, 0.549 },
    { 0.1412, 0, 0 },
    { 0.9294, 0.1098, 0.1412 },
    { 0.1333, 0, 0 },
    { 0, 0.6784, 0.9373 },
    { 0, 0.0588, 0.1412 },
    { 0, 0.651, 0.3137 },
    { 0, 0.0745, 0 },
    { 0.1804, 0.1922, 0.5725 },
    { 0, 0, 0.0078 },
    { 0.2118, 0.2119, 0.2235 },
    { 0, 0, 0 },
};

// Interpolates between the sixteen corner colours, with cyan in the lowest byte and black in the
// highest. For sample 0x000000FF only corner 8 has weight 1, giving 0, 0.6784, 0.9373 and so
// 0xFF00ACEF.
uint32_t CMYKToARGB(uint32_t sample)
{
    // The corner weights are the products w(C) * w(M) * w(Y) * w(K), built up
    // factor by factor in that order (the same values as multiplying each
    // corner's four factors from left to right), then summed in corner order.
    double f[4][2];
    for (int i = 0; i < 4; ++i) {
        double v = double((sample >> (8 * i)) & 0xFF) / 255;
        f[i][0] = 1 - v;
        f[i][1] = v;
    }
    double weights[16];
    weights[0] = 1;
    // Doubles the table in place once per ink. Going down from the last entry keeps unread weights
    // intact, and the odd slot is written first because for j = 0 the even slot is weights[0]
    // itself. The first factor, cyan, ends up as the highest index bit.
    for (int i = 0, n = 1; i < 4; ++i, n *= 2)
        for (int j = n - 1; j >= 0; --j) {
            weights[2 * j + 1] = weights[j] * f[i][1];
            weights[2 * j] = weights[j] * f[i][0];
        }
    double rgb[3] = { 0, 0, 0 };
    for (int corner = 0; corner < 16; ++corner)
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] += weights[corner] * kCMYKCorners[corner][ch];
    uint32_t out = kOpaque;
    // The sum can land slightly above 1 through rounding, and without the limit a channel could
    // overflow into the next. The scaled value is truncated, not rounded.
    for (int ch = 0; ch < 3; ++ch)
        out |= uint32_t(std::min(rgb[ch], 1.0) * 255) << (16 - 8 * ch);
    return out;
}

} // namespace

// Works in place and replaces all four bytes, so the black sample is gone afterwards and a second
// call would misread the colours as inks.
void TQzBitmapData::CMYKtoRGBA()
{
    if (FBits != 32)
        return;
    TRunConverter conv(CMYKToARGB);
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = GetScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 4)
            Store32(p, conv(Load32(p)));
    }
}

} // namespace qz
