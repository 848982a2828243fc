#include "qzqrcode/qrcode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "qzcanvas/svg/svgwriter.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The tables of the standard, rows in the order L, M, Q, H, indexed by
// version (index 0 unused).
constexpr int8_t kEccCodewordsPerBlock[4][41] = {
    { -1, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30,
        30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
    { -1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28,
        28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28 },
    { -1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30, 28, 30, 30, 30, 30, 28, 30,
        30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
    { -1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28, 30, 24, 30, 30, 30, 30, 30,
        30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
};
constexpr int8_t kNumErrorCorrectionBlocks[4][41] = {
    { -1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8, 8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18,
        19, 19, 20, 21, 22, 24, 25 },
    { -1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31,
        33, 35, 37, 38, 40, 43, 45, 47, 49 },
    { -1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20, 23, 23, 25, 27, 29, 34, 34, 35, 38, 40,
        43, 45, 48, 51, 53, 56, 59, 62, 65, 68 },
    { -1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25, 25, 34, 30, 32, 35, 37, 40, 42, 45, 48,
        51, 54, 57, 60, 63, 66, 70, 74, 77, 81 },
};

// The table row of a level: the standard orders them L, M, Q, H.
int Row(TQRCodeEcc E)
{
    switch (E) {
    case TQRCodeEcc::eccLow:
        return 0;
    case TQRCodeEcc::eccMedium:
        return 1;
    case TQRCodeEcc::eccQuartile:
        return 2;
    case TQRCodeEcc::eccHigh:
        return 3;
    }
    throw EInvalidOperationQRCodeGenLibException(u"Invalid state encountered.");
}

inline bool Bit(const TQRCodeGenLibInt32Array& A, int i)
{
    return (uint32_t(A[size_t(i >> 5)]) >> (i & 31)) & 1;
}

} // namespace

int TQrCode::GetNumDataCodeWords(int AVersion, TQRCodeEcc AEcl)
{
    const int r = Row(AEcl);
    return TQrTemplate::GetNumRawDataModules(AVersion) / 8
        - kEccCodewordsPerBlock[r][AVersion] * kNumErrorCorrectionBlocks[r][AVersion];
}

IQrCode TQrCode::EncodeText(StringView AText, TQRCodeEcc AEcl, int ACodePage)
{
    return EncodeSegments(TQrSegment::MakeSegments(AText, ACodePage), AEcl);
}

IQrCode TQrCode::EncodeBinary(const TQRCodeGenLibByteArray& AData, TQRCodeEcc AEcl)
{
    return EncodeSegments({ TQrSegment::MakeBytes(AData) }, AEcl);
}

IQrCode TQrCode::EncodeSegments(const TQRSegmentArray& ASegs, TQRCodeEcc AEcl)
{
    return EncodeSegments(ASegs, AEcl, 1, 40, -1, true);
}

IQrCode TQrCode::EncodeSegments(
    const TQRSegmentArray& ASegs, TQRCodeEcc AEcl, int AMinVersion, int AMaxVersion, int AMask, bool ABoostEcl)
{
    if (!(1 <= AMinVersion && AMinVersion <= AMaxVersion && AMaxVersion <= 40) || AMask < -1 || AMask > 7)
        throw EArgumentInvalidQRCodeGenLibException(u"Invalid value");
    int version = AMinVersion;
    int used = 0;
    for (;; ++version) {
        used = TQrSegment::GetTotalBits(ASegs, version);
        if (used != -1 && used <= GetNumDataCodeWords(version, AEcl) * 8)
            break;
        if (version >= AMaxVersion)
            throw EArgumentOutOfRangeQRCodeGenLibException(u"Data too long");
    }
    if (ABoostEcl)
        for (TQRCodeEcc e : { TQRCodeEcc::eccMedium, TQRCodeEcc::eccQuartile, TQRCodeEcc::eccHigh })
            if (used <= GetNumDataCodeWords(version, e) * 8)
                AEcl = e;
    TBitBuffer bb;
    for (const IQrSegment& s : ASegs) {
        bb.AppendBits(uint32_t(s->FMode), 4);
        bb.AppendBits(uint32_t(s->FNumChars), TQrSegment::NumCharCountBits(s->FMode, version));
        bb.AppendBits(s->FData, s->FBitLength);
    }
    const int capacity = GetNumDataCodeWords(version, AEcl) * 8;
    bb.AppendBits(0, std::min(4, capacity - bb.BitLength()));
    bb.AppendBits(0, (8 - bb.BitLength() % 8) % 8);
    for (uint32_t pad = 0xEC; bb.BitLength() < capacity; pad ^= 0xEC ^ 0x11)
        bb.AppendBits(pad, 8);
    return std::make_shared<TQrCode>(version, AEcl, bb.GetBytes(), AMask);
}

TQrCode::TQrCode(int AVersion, TQRCodeEcc AEcl, const TQRCodeGenLibByteArray& ADataCodewords, int AMask)
    : FVersion(AVersion)
    , FSize(AVersion * 4 + 17)
    , FErrorCorrectionLevel(AEcl)
{
    if (AVersion < 1 || AVersion > 40)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Value out of range");
    if (AMask < -1 || AMask > 7)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Mask out of range");
    if (int(ADataCodewords.size()) != GetNumDataCodeWords(AVersion, AEcl))
        throw EArgumentInvalidQRCodeGenLibException(u"Invalid value");
    FTemplate = TQrTemplate::GetInstance(AVersion);
    FModules = FTemplate->FTemplate;
    const TQRCodeGenLibByteArray all = AddEccAndInterleave(ADataCodewords);
    const std::vector<int32_t>& where = FTemplate->FDataOutputBitIndexes;
    for (size_t i = 0; i < where.size(); ++i)
        if ((all[i >> 3] >> (7 - (i & 7))) & 1)
            FModules[size_t(where[i] >> 5)] |= int32_t(1u << (where[i] & 31));
    HandleConstructorMasking(AMask);
    FBackgroundColor = 0xFFFFFFFFu;
    FForegroundColor = 0xFF000000u;
}

TQRCodeGenLibByteArray TQrCode::AddEccAndInterleave(const TQRCodeGenLibByteArray& AData) const
{
    const int r = Row(FErrorCorrectionLevel);
    const int numBlocks = kNumErrorCorrectionBlocks[r][FVersion];
    const int eccLen = kEccCodewordsPerBlock[r][FVersion];
    const int rawCodewords = TQrTemplate::GetNumRawDataModules(FVersion) / 8;
    const int numShort = numBlocks - rawCodewords % numBlocks;
    const int shortLen = rawCodewords / numBlocks;
    const IReedSolomonGenerator rs = TReedSolomonGenerator::GetInstance(eccLen);
    TQRCodeGenLibByteArray result(static_cast<size_t>(rawCodewords));
    std::vector<uint8_t> ecc(static_cast<size_t>(eccLen));
    // Data bytes column by column (a short block has no last column), then
    // the ECC bytes column by column.
    for (int i = 0, k = 0; i < numBlocks; ++i) {
        const int datLen = shortLen - eccLen + (i < numShort ? 0 : 1);
        rs->GetRemainder(AData.data(), k, datLen, ecc.data());
        for (int j = 0, l = i; j < datLen; ++j, l += numBlocks) {
            if (j == shortLen - eccLen)
                l -= numShort;
            result[size_t(l)] = AData[size_t(k + j)];
        }
        for (int j = 0, l = int(AData.size()) + i; j < eccLen; ++j, l += numBlocks)
            result[size_t(l)] = ecc[size_t(j)];
        k += datLen;
    }
    return result;
}

void TQrCode::SetModule(int x, int y, bool Dark)
{
    const int i = y * FSize + x;
    const uint32_t m = 1u << (i & 31);
    if (Dark)
        FModules[size_t(i >> 5)] |= int32_t(m);
    else
        FModules[size_t(i >> 5)] &= int32_t(~m);
}

bool TQrCode::GetModule(int Ax, int Ay) const
{
    return Ax >= 0 && Ax < FSize && Ay >= 0 && Ay < FSize && Bit(FModules, Ay * FSize + Ax);
}

void TQrCode::DrawFormatBits(int AMask)
{
    const int data = int(FErrorCorrectionLevel) << 3 | AMask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        SetModule(8, i, bit(i));
    SetModule(8, 7, bit(6));
    SetModule(8, 8, bit(7));
    SetModule(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        SetModule(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i)
        SetModule(FSize - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        SetModule(8, FSize - 15 + i, bit(i));
    SetModule(8, FSize - 8, true);
}

void TQrCode::ApplyMask(int AMask)
{
    const TQRCodeGenLibInt32Array& m = FTemplate->FMasks[size_t(AMask)];
    for (size_t i = 0; i < FModules.size(); ++i)
        FModules[i] ^= m[i];
}

void TQrCode::HandleConstructorMasking(int AMask)
{
    if (AMask == -1) {
        int best = INT_MAX;
        for (int m = 0; m < 8; ++m) {
            DrawFormatBits(m);
            ApplyMask(m);
            const int p = GetPenaltyScore();
            if (p < best) {
                AMask = m;
                best = p;
            }
            ApplyMask(m);
        }
    }
    FMask = AMask;
    DrawFormatBits(AMask);
    ApplyMask(AMask);
}

int TQrCode::GetPenaltyScore() const
{
    const int n = FSize;
    // The modules as bytes, once by rows and once by columns.
    std::vector<uint8_t> rows(size_t(n * n)), cols(size_t(n * n));
    int dark = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint8_t v = Bit(FModules, y * n + x) ? 1 : 0;
            rows[size_t(y * n + x)] = v;
            cols[size_t(x * n + y)] = v;
            dark += v;
        }
    int result = 0;
    const auto lines = [&](const std::vector<uint8_t>& M) {
        for (int l = 0; l < n; ++l) {
            const uint8_t* line = &M[size_t(l * n)];
            int run = 0;
            uint8_t colour = 2;
            unsigned window = 0;
            for (int i = 0; i < n; ++i) {
                const uint8_t v = line[i];
                if (v == colour) {
                    ++run;
                    if (run == 5)
                        result += 3;
                    else if (run > 5)
                        ++result;
                } else {
                    colour = v;
                    run = 1;
                }
                window = ((window << 1) & 0x7FF) | v;
                if (i >= 10 && (window == 0x05D || window == 0x5D0))
                    result += 40;
            }
        }
    };
    lines(rows);
    lines(cols);
    for (int y = 0; y + 1 < n; ++y) {
        const uint8_t* a = &rows[size_t(y * n)];
        const uint8_t* b = a + n;
        for (int x = 0; x + 1 < n; ++x) {
            const int s = a[x] + a[x + 1] + b[x] + b[x + 1];
            if (s == 0 || s == 4)
                result += 3;
        }
    }
    const int total = n * n;
    const int k = (std::abs(dark * 20 - total * 10) + total - 1) / total - 1;
    return result + k * 10;
}

void TQrCode::ValidateImageDimensions(int AScale, int ABorder) const
{
    if (AScale <= 0 || ABorder < 0)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Value out of range");
    if ((int64_t(FSize) + 2 * int64_t(ABorder)) * int64_t(AScale) > INT_MAX)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Scale or border too large");
}

String TQrCode::ToSvgString(
    unsigned ABorder, int AWidth, const String& AClass, const String& AStyle, uint32_t AColor)
{
    FForegroundColor = AColor;
    const int64_t a = int64_t(FSize) + 2 * int64_t(ABorder);
    TQzSVGWriter w(1024);
    w.s(u"<svg stroke=\"none\" shape-rendering=\"crispEdges\"");
    if (!AClass.empty())
        w.s(u" class=\"").s(AClass).s(u"\"");
    if (!AStyle.empty())
        w.s(u" style=\"").s(AStyle).s(u"\"");
    const String as = plat::IntToStr(a);
    const String ws = plat::IntToStr(AWidth);
    w.s(u" viewBox=\"0 0 ").s(as).s(u" ").s(as).s(u"\" width=\"").s(ws).s(u"\" height=\"").s(ws).s(u"\">\r\n");
    w.Rect(0, 0, double(a), double(a), FBackgroundColor, 0, 0);
    w.BeginPath(FForegroundColor, 0, 0);
    for (int y = 0; y < FSize; ++y)
        for (int x = 0; x < FSize; ++x)
            if (Bit(FModules, y * FSize + x)) {
                w.Move(x + double(ABorder), y + double(ABorder));
                w.HRel(1).VRel(1).HRel(-1).Z();
            }
    w.EndPath();
    w.s(u"</svg>");
    return w.AsString();
}

} // namespace qz
