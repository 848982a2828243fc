#pragma once
// The Gaussian kernel and the one-row convolution on which box shadows and
// the software blur are built.

#include <cstdint>

namespace qz {

struct TGaussKernel {
    static constexpr int MaxRadius = 30;
    static constexpr int Taps = 2 * MaxRadius + 1;
    // The fixed-point unit of FixedWeights.
    static constexpr int32_t FixedOne = 16777215;

    // Taps used on each side, 1..MaxRadius.
    int32_t Radius = 0;
    // Indexed -MaxRadius..MaxRadius through Weight and FixedWeight; the taps
    // beyond Radius hold unnormalised values and are never used.
    float Weights[Taps] = {};
    int32_t FixedWeights[Taps] = {};

    float Weight(int j) const { return Weights[j + MaxRadius]; }
    int32_t FixedWeight(int j) const { return FixedWeights[j + MaxRadius]; }
};

// Builds `k` for `sigma`, which must lie strictly between 0.1 and 1000 (else
// EAssertionFailed "Assertion failure (Source\qzutils, line 6067)"). The
// radius drops the outer taps while their weight stays below
// granularity / (2 x maxData); callers pass 255 and 1. The used taps sum to 1
// in Weights and to a little more than FixedOne in FixedWeights (each is
// rounded up).
void MakeGaussKernel(TGaussKernel& k, double sigma, int maxData, int granularity);

// Convolves pixels a..b (clamped to 0..last) of a row of 32-bit pixels, each
// byte separately: sum of FixedWeights x byte over the taps, shifted right by
// 24 bits. Taps beyond a or b take the pixel at a or b, never a pixel outside
// the span. With skipFrom >= 0, the pixels of skipFrom..skipTo that lie at
// least Radius inside both ends of the span keep their value (the inside of
// an opaque shadow). `scratch` must hold last + 1 pixels; its pixels from
// a - Radius to b + Radius (within the row) are overwritten.
void BlurPixelRow(
    uint32_t* data, int last, const TGaussKernel& k, uint32_t* scratch, int a, int b, int skipFrom, int skipTo);

} // namespace qz
