// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include "qzcanvas/bitmap/blurpixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

namespace {

// sum / (2r + 1) in single precision, to the nearest integer with halves to
// even (adding and taking away 1.5 x 2^23 rounds a small Single in the
// default rounding mode), within 0..255.
inline uint8_t Mean(int32_t sum, float inv)
{
    constexpr float kRound = 12582912.0f;
    const float v = (float(sum) * inv + kRound) - kRound;
    return uint8_t(std::min(v, 255.0f));
}

// The running sums of the first output of a row: the edge pixel r + 1
// times and the r pixels after it.
void StartSums(const uint8_t* in, int r, int32_t s[4])
{
    for (int c = 0; c < 4; ++c) {
        s[c] = (r + 1) * in[c];
        for (int k = 1; k <= r; ++k)
            s[c] += in[4 * k + c];
    }
}

// One row of w pixels (4 bytes each) from `in` to `out`.
#if defined(__SSE2__)
// The four bytes of a pixel at once. Converting with the default rounding
// mode rounds to the nearest integer with halves to even, as Mean does, and
// packing clamps to 0..255.
inline __m128i LoadPixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero);
}

void BoxRow(const uint8_t* in, uint8_t* out, int w, int r, float inv)
{
    int32_t first[4];
    StartSums(in, r, first);
    __m128i s = _mm_set_epi32(first[3], first[2], first[1], first[0]);
    const __m128 scale = _mm_set1_ps(inv);
    for (int x = 0; x < w; ++x) {
        __m128i q = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), scale));
        q = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(q));
        std::memcpy(out + 4 * x, &v, 4);
        s = _mm_add_epi32(s, LoadPixel(in + 4 * std::min(x + r + 1, w - 1)));
        s = _mm_sub_epi32(s, LoadPixel(in + 4 * std::max(x - r, 0)));
    }
}
#else
void BoxRow(const uint8_t* in, uint8_t* out, int w, int r, float inv)
{
    int32_t s[4];
    StartSums(in, r, s);
    for (int x = 0; x < w; ++x) {
        const uint8_t* enter = in + 4 * std::min(x + r + 1, w - 1);
        const uint8_t* leave = in + 4 * std::max(x - r, 0);
        for (int c = 0; c < 4; ++c) {
            out[4 * x + c] = Mean(s[c], inv);
            s[c] += enter[c] - leave[c];
        }
    }
}
#endif

} // namespace

void BlurPixels(uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride, const plat::TRect& R, int32_t Radius)
{
    const int left = std::max(R.Left, 0), top = std::max(R.Top, 0);
    const int right = std::min(R.Right, Width), bottom = std::min(R.Bottom, Height);
    const int w = right - left, h = bottom - top;
    if (!Bits || w <= 0 || h <= 0)
        return;
    const int r = std::min({ Radius, w / 2 - 1, h / 2 - 1 });
    if (r <= 0)
        return;
    const float inv = 1.0f / float(2 * r + 1);
    const size_t rowBytes = size_t(w) * 4;
    auto row = [&](int y) {
        return reinterpret_cast<uint8_t*>(Bits) + (int64_t(top) + y) * int64_t(Stride) + int64_t(left) * 4;
    };
    // The rows after the horizontal pass; the vertical pass writes back.
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    std::vector<int32_t> sums(rowBytes);
    auto temp = [&](int y) { return rows.data() + size_t(y) * rowBytes; };
    for (int iteration = 0; iteration < 2; ++iteration) {
        for (int y = 0; y < h; ++y)
            BoxRow(row(y), temp(y), w, r, inv);
        // The columns all at once, a row at a time.
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] = (r + 1) * temp(0)[i];
        for (int k = 1; k <= r; ++k) {
            const uint8_t* t = temp(k);
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += t[i];
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* out = row(y);
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = Mean(sums[i], inv);
            const uint8_t* enter = temp(std::min(y + r + 1, h - 1));
            const uint8_t* leave = temp(std::max(y - r, 0));
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += enter[i] - leave[i];
        }
    }
}

} // namespace qz
