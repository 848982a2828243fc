/*
 * Builds the tables that depend only on a version or a degree, not on the data: the fixed modules,
 * the order of the data modules and the masks, and the multiples of each Reed-Solomon generator.
 * GetInstance checks the range and asks a build-once cache, which runs the constructor on first
 * use and then shares the result. The template constructor must draw the function patterns first,
 * because the bitmap of occupied modules they leave behind decides both the data order and the
 * masks.
 */
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "qzqrcode/qrcode.h"

namespace qz {

namespace {

// A cache of objects built once by index. A slot being built is marked
// pending: others asking for it release the lock and try again, so one
// build runs per slot while other slots build at the same time.
template <class T, size_t N> class TBuildOnceCache {
public:
    // Index is not checked here; both GetInstance functions do so first. Make runs without the
    // lock, so it may be slow without holding up other slots.
    template <class Build> std::shared_ptr<const T> Get(int Index, Build&& Make)
    {
        for (;;) {
            {
                std::lock_guard lock(FLock);
                if (FSlots[size_t(Index)])
                    return FSlots[size_t(Index)];
                if (!FPending[size_t(Index)]) {
                    FPending[size_t(Index)] = true;
                    // Leaving the loop here makes this thread the builder of the slot; the lock is
                    // released on the way out.
                    break;
                }
            }
            std::this_thread::yield();
        }
        std::shared_ptr<const T> made;
        try {
            made = Make();
        } catch (...) {
            // Without clearing the mark after a failed build, waiting threads would spin for ever;
            // now one of them tries the build again.
            std::lock_guard lock(FLock);
            FPending[size_t(Index)] = false;
            throw;
        }
        std::lock_guard lock(FLock);
        // Slot and mark change under one lock, so no thread can find the slot empty and unmarked
        // and build it twice.
        FSlots[size_t(Index)] = made;
        FPending[size_t(Index)] = false;
        return made;
    }

private:
    std::mutex FLock;
    std::array<std::shared_ptr<const T>, N> FSlots {};
    std::array<bool, N> FPending {};
};

// Slots are indexed by the version itself, 1 to 40, so slot 0 stays empty.
TBuildOnceCache<TQrTemplate, 42>& TemplateCache()
{
    static TBuildOnceCache<TQrTemplate, 42> cache;
    return cache;
}

TBuildOnceCache<TReedSolomonGenerator, 32>& GeneratorCache()
{
    static TBuildOnceCache<TReedSolomonGenerator, 32> cache;
    return cache;
}

// Module bits count from the lowest bit of a word, the reverse of TBitBuffer.
inline void SetBit(TQRCodeGenLibInt32Array& A, int i, bool On)
{
    const uint32_t m = 1u << (i & 31);
    if (On)
        A[size_t(i >> 5)] |= int32_t(m);
    else
        A[size_t(i >> 5)] &= int32_t(~m);
}

inline bool GetBit(const TQRCodeGenLibInt32Array& A, int i)
{
    return (uint32_t(A[size_t(i >> 5)]) >> (i & 31)) & 1;
}

// The centres of the alignment patterns on each axis.
std::vector<int> AlignmentPositions(int Version)
{
    if (Version == 1)
        return {};
    const int size = Version * 4 + 17;
    const int count = Version / 7 + 2;
    // Version 7 has size 45 and 3 centres: 35 / 4 * 2 with integer division gives a step of 16, so
    // 6, 22 and 38. Version 32 is an exception, as the formula would give 28.
    const int step = Version == 32 ? 26 : (Version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> r(static_cast<size_t>(count));
    r[0] = 6;
    // Filling from the far end leaves any uneven gap next to the first centre, 6.
    for (int i = count - 1, pos = size - 7; i >= 1; --i, pos -= step)
        r[size_t(i)] = pos;
    return r;
}

bool MaskBit(int Mask, int x, int y)
{
    switch (Mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

} // namespace

// --- the template -----------------------------------------------------------------------

IQrTemplate TQrTemplate::GetInstance(int AVersion)
{
    if (AVersion < 1 || AVersion > 40)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Version out of range");
    return TemplateCache().Get(AVersion, [&] { return std::make_shared<const TQrTemplate>(AVersion); });
}

int TQrTemplate::GetNumRawDataModules(int AVersion)
{
    if (AVersion < 1 || AVersion > 40)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Version out of range");
    // Counts the modules left for data and error correction. Version 1 has 208, or 26 bytes;
    // version 2 has 384 - 25 = 359, or 44 bytes and 7 bits over.
    int r = (16 * AVersion + 128) * AVersion + 64;
    if (AVersion >= 2) {
        const int align = AVersion / 7 + 2;
        r -= (25 * align - 10) * align - 55;
        if (AVersion >= 7)
            r -= 36;
    }
    return r;
}

void TQrTemplate::SetFunction(TQRCodeGenLibInt32Array& IsFunction, int x, int y, bool Dark)
{
    const int i = y * FSize + x;
    SetBit(FTemplate, i, Dark);
    // Light modules are marked as well, or data would be placed on them.
    SetBit(IsFunction, i, true);
}

void TQrTemplate::DrawFunctionPatterns(TQRCodeGenLibInt32Array& IsFunction)
{
    // The timing lines run the full width and go first, so that the finders overwrite their ends.
    for (int i = 0; i < FSize; ++i) {
        SetFunction(IsFunction, 6, i, i % 2 == 0);
        SetFunction(IsFunction, i, 6, i % 2 == 0);
    }
    const auto finder = [&](int cx, int cy) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || x >= FSize || y < 0 || y >= FSize)
                    continue;
                // The distance from the centre names the ring: 0, 1 and 3 are dark, 2 is light,
                // and 4 is the light separator, clipped at the symbol's edge.
                const int dist = std::max(std::abs(dx), std::abs(dy));
                SetFunction(IsFunction, x, y, dist != 2 && dist != 4);
            }
    };
    finder(3, 3);
    finder(FSize - 4, 3);
    finder(3, FSize - 4);
    const std::vector<int> align = AlignmentPositions(FVersion);
    const size_t n = align.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // Not over the three finder patterns.
            if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0))
                continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    SetFunction(IsFunction, align[i] + dx, align[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    // The format areas are reserved light; the symbol draws them per mask.
    for (int i = 0; i <= 8; ++i) {
        // Index 6 is skipped because those two modules belong to the timing lines.
        if (i != 6) {
            SetFunction(IsFunction, 8, i, false);
            SetFunction(IsFunction, i, 8, false);
        }
    }
    for (int i = 0; i < 8; ++i) {
        SetFunction(IsFunction, FSize - 1 - i, 8, false);
        SetFunction(IsFunction, 8, FSize - 1 - i, false);
    }
    // This module is always dark. It must follow the loop above, which has just set it light.
    SetFunction(IsFunction, 8, FSize - 8, true);
    if (FVersion >= 7) {
        // Twelve rounds of polynomial division leave a 12-bit remainder, which goes below the
        // 6-bit version: version 7 gives 0x07C94. The 18 bits are drawn twice, mirrored across the
        // diagonal.
        int rem = FVersion;
        for (int i = 0; i < 12; ++i)
            rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        const int bits = FVersion << 12 | rem;
        for (int i = 0; i < 18; ++i) {
            const bool bit = (bits >> i) & 1;
            const int a = FSize - 11 + i % 3, b = i / 3;
            SetFunction(IsFunction, a, b, bit);
            SetFunction(IsFunction, b, a, bit);
        }
    }
}

TQrTemplate::TQrTemplate(int AVersion)
    : FVersion(AVersion)
    , FSize(AVersion * 4 + 17)
{
    const size_t words = size_t((FSize * FSize + 31) / 32);
    FTemplate.assign(words, 0);
    TQRCodeGenLibInt32Array isFunction(words, 0);
    DrawFunctionPatterns(isFunction);
    // The data bits' modules in transmission order: two columns at a time
    // from the right, zigzagging up and down, column 6 (timing) skipped.
    const int count = GetNumRawDataModules(AVersion) / 8 * 8;
    // Only whole bytes are listed: version 2 lists 352 of its 359 modules. The last 7 carry no
    // data but are still masked.
    FDataOutputBitIndexes.reserve(size_t(count));
    for (int right = FSize - 1; right >= 1; right -= 2) {
        // Moving to 5 makes the remaining pairs 5-4, 3-2 and 1-0, so column 0 is not missed.
        if (right == 6)
            right = 5;
        for (int vert = 0; vert < FSize; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                // The first pair runs upward and the direction then alternates, also across the
                // skipped column: in version 1, 20 is up, 18 down, 8 up and 5 down.
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? FSize - 1 - vert : vert;
                const int i = y * FSize + x;
                if (!GetBit(isFunction, i) && int(FDataOutputBitIndexes.size()) < count)
                    FDataOutputBitIndexes.push_back(i);
            }
    }
    for (int m = 0; m < 8; ++m) {
        FMasks[size_t(m)].assign(words, 0);
        for (int y = 0; y < FSize; ++y)
            for (int x = 0; x < FSize; ++x) {
                const int i = y * FSize + x;
                // No mask bit falls on a function module, so applying a mask leaves the patterns
                // as drawn.
                if (!GetBit(isFunction, i) && MaskBit(m, x, y))
                    SetBit(FMasks[size_t(m)], i, true);
            }
    }
}

// --- Reed-Solomon -----------------------------------------------------------------------

IReedSolomonGenerator TReedSolomonGenerator::GetInstance(int ADegree)
{
    if (ADegree < 1 || ADegree > 30)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Degree out of range");
    return GeneratorCache().Get(ADegree, [&] { return std::make_shared<const TReedSolomonGenerator>(ADegree); });
}

uint8_t TReedSolomonGenerator::Multiply(int Ax, int Ay)
{
    if ((Ax >> 8) != 0 || (Ay >> 8) != 0)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Byte out of range");
    int z = 0;
    // Shift-and-add from the top bit of Ay, where adding is XOR. Reducing at each shift keeps z
    // within 8 bits: 0x80 times 2 gives 0x100 ^ 0x11D = 0x1D.
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((Ay >> i) & 1) * Ax;
    }
    return uint8_t(z);
}

TReedSolomonGenerator::TReedSolomonGenerator(int ADegree)
    : FDegree(ADegree)
{
    // The generator (x - r^0)(x - r^1)...(x - r^(degree-1)), r = 0x02; its
    // coefficients highest first, the leading 1 left out.
    std::vector<uint8_t> coef(size_t(ADegree), 0);
    // Starts from the constant polynomial 1, whose coefficient is the last.
    coef[size_t(ADegree - 1)] = 1;
    int root = 1;
    for (int i = 0; i < ADegree; ++i) {
        // Each pass multiplies by (x - root). It must go upward, as coef[j + 1] is needed before
        // its own update. Degree 2 goes from {0, 1} to {1, 1} to {3, 2}.
        for (size_t j = 0; j < coef.size(); ++j) {
            coef[j] = Multiply(coef[j], root);
            if (j + 1 < coef.size())
                coef[j] ^= coef[j + 1];
        }
        root = Multiply(root, 0x02);
    }
    FPolynomialMultiply.resize(size_t(256 * ADegree));
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < ADegree; ++j)
            FPolynomialMultiply[size_t(i * ADegree + j)] = Multiply(i, coef[size_t(j)]);
}

void TReedSolomonGenerator::GetRemainder(const uint8_t* AData, int ADataOff, int ADataLen, uint8_t* AResult) const
{
    // Long division with AResult as a shift register: each data byte joins the leading byte to
    // pick a row, and the rest moves up by one. Empty data leaves all zeros.
    std::fill(AResult, AResult + FDegree, uint8_t(0));
    for (int i = 0; i < ADataLen; ++i) {
        const uint8_t factor = AData[ADataOff + i] ^ AResult[0];
        const uint8_t* row = &FPolynomialMultiply[size_t(factor) * size_t(FDegree)];
        for (int j = 0; j + 1 < FDegree; ++j)
            AResult[j] = AResult[j + 1] ^ row[j];
        // Nothing shifts into the last byte, so it takes the row's value alone; at degree 1 this
        // is the whole step.
        AResult[FDegree - 1] = row[FDegree - 1];
    }
}

} // namespace qz
