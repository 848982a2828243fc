/*
 * Turns a standard deviation into tap weights, then applies them to one row of pixels at a time.
 * The weights are worked out in floating point, trimmed and stored again as integers, so that the
 * row loop needs only integer arithmetic. A kernel has to be built before a row is blurred with
 * it.
 */
#include "qzutils/gausskernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/exceptions.h"

namespace qz {

void MakeGaussKernel(TGaussKernel& k, double sigma, int maxData, int granularity)
{
    if (!(sigma > 0.1 && sigma < 1000))
        plat::AssertFailure(u"Source\\qzutils", 6067);
    constexpr int R = TGaussKernel::MaxRadius;
    float* w = k.Weights + R; // w[-R..R]

    double sum = 0;
    for (int j = -R; j <= R; ++j) {
        float q = float(j / sigma);
        w[j] = float(std::exp(-double(q) * double(q) / 2));
        sum += w[j];
    }
    for (int j = -R; j <= R; ++j)
        w[j] = float(w[j] / sum);

    const double limit = double(granularity) / (2.0 * double(maxData));
    int radius = R;
    double tail = 0;
    // The test runs before a tap is added, so the last tap dropped may carry the tail past the
    // limit. With sigma 1, 255 and 1 the limit is 0.00196; dropping tap 3 lifts the tail from
    // 0.0003 to 0.009 and leaves radius 2.
    while (tail < limit && radius > 1) {
        tail += 2.0 * w[radius];
        --radius;
    }
    k.Radius = radius;

    double d = 0;
    for (int j = -radius; j <= radius; ++j)
        d += w[j];
    int32_t* fixed = k.FixedWeights + R;
    for (int j = -radius; j <= radius; ++j) {
        // Weights summing to exactly FixedOne would turn 255 into 254 after the 24-bit shift,
        // hence the rounding up.
        fixed[j] = int32_t(std::ceil(double(w[j]) * TGaussKernel::FixedOne / d));
        w[j] = float(w[j] / d);
    }
}

void BlurPixelRow(
    uint32_t* data, int last, const TGaussKernel& k, uint32_t* scratch, int a, int b, int skipFrom, int skipTo)
{
    a = std::max(a, 0);
    b = std::min(b, last);
    if (a > b)
        return;
    const int r = k.Radius;
    const int from = std::max(a - r, 0), to = std::min(last, b + r);
    // Results go to scratch while data is still being read, so neighbours stay unblurred. This
    // copy also gives skipped pixels their old value when the span is copied back.
    std::memcpy(scratch + from, data + from, size_t(to - from + 1) * sizeof(uint32_t));

    const int32_t* fixed = k.FixedWeights + TGaussKernel::MaxRadius;
    for (int i = a; i <= b; ++i) {
        if (skipFrom >= 0 && i >= skipFrom && i <= skipTo && i - a >= r && b - i >= r)
            continue;
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int t = -r; t <= r; ++t) {
            uint32_t px = data[std::clamp(i + t, a, b)];
            uint32_t wt = uint32_t(fixed[t]);
            s0 += wt * (px & 0xFF);
            s1 += wt * ((px >> 8) & 0xFF);
            s2 += wt * ((px >> 16) & 0xFF);
            s3 += wt * (px >> 24);
        }
        scratch[i] = (s0 >> 24) | ((s1 >> 24) << 8) | ((s2 >> 24) << 16) | ((s3 >> 24) << 24);
    }
    std::memcpy(data + a, scratch + a, size_t(b - a + 1) * sizeof(uint32_t));
}

} // namespace qz
