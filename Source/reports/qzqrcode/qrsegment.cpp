/*
 * Packs text, bytes or an ECI number into segments, the runs of bits a symbol is encoded from.
 * Most makers check their input, append it group by group to a TBitBuffer and copy out the words
 * in use; the byte maker fills its words directly. MakeSegments puts the whole text in one mode,
 * and GetTotalBits prices a list of segments at a given version. The first bit is the top bit of
 * word 0 throughout, and bits past the length stay clear, because appending ORs into them.
 */
#include <limits>

#include "platform/text/codepage.h"
#include "qzqrcode/qrcode.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// A character's position is its value in the symbol: "0" is 0, "A" is 10, the space 36 and ":" 44.
// Reordering the string would change what is encoded.
constexpr std::u16string_view kAlphanumeric = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// The index of each character of the alphanumeric set by its code, -1 for
// every other code.
const std::array<int8_t, 91>& AlphanumericLookup()
{
    // The highest code in the set is "Z", 90, hence 91 entries.
    static const std::array<int8_t, 91> table = [] {
        std::array<int8_t, 91> t {};
        t.fill(-1);
        for (size_t i = 0; i < kAlphanumeric.size(); ++i)
            t[kAlphanumeric[i]] = int8_t(i);
        return t;
    }();
    return table;
}

int AlphanumericIndex(char16_t c)
{
    return c < 91 ? AlphanumericLookup()[c] : -1;
}

} // namespace

// --- the bit buffer ---------------------------------------------------------------------

TBitBuffer::TBitBuffer()
    : FData(64, 0)
    , FBitBufferInitialized(true)
{
}

// Makes room before an append writes. New words must be zero, since AppendBits only sets the one
// bits.
void TBitBuffer::Reserve(int64_t Bits)
{
    if (!FBitBufferInitialized)
        throw EInvalidOperationQRCodeGenLibException(u"BitBuffer not initialized");
    if (Bits > std::numeric_limits<int32_t>::max())
        throw EInvalidOperationQRCodeGenLibException(u"Maximum length reached");
    // Doubling relies on the 64 words from the constructor, as an empty vector would never grow.
    // They hold 2048 bits; asking for 2049 gives 128 words.
    while (int64_t(FData.size()) * 32 < Bits)
        FData.resize(FData.size() * 2, 0);
}

bool TBitBuffer::GetBit(int Index) const
{
    if (!FBitBufferInitialized)
        throw EInvalidOperationQRCodeGenLibException(u"BitBuffer not initialized");
    if (Index < 0 || Index >= FBitLength)
        throw EIndexOutOfRangeQRCodeGenLibException(u"Index out of range");
    return (uint32_t(FData[size_t(Index >> 5)]) >> (31 - (Index & 31))) & 1;
}

TQRCodeGenLibByteArray TBitBuffer::GetBytes() const
{
    if (!FBitBufferInitialized)
        throw EInvalidOperationQRCodeGenLibException(u"BitBuffer not initialized");
    TQRCodeGenLibByteArray r(size_t(FBitLength / 8));
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = uint8_t(uint32_t(FData[i >> 2]) >> (24 - 8 * (i & 3)));
    return r;
}

void TBitBuffer::AppendBits(uint32_t AValue, int ALength)
{
    // The cap of 31 also keeps the shift defined, as a 32-bit value cannot be shifted by 32. A
    // length of 0 admits only the value 0.
    if (ALength < 0 || ALength > 31 || (AValue >> ALength) != 0)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Value out of range");
    Reserve(int64_t(FBitLength) + ALength);
    for (int i = ALength - 1; i >= 0; --i, ++FBitLength)
        if ((AValue >> i) & 1)
            FData[size_t(FBitLength >> 5)] |= int32_t(1u << (31 - (FBitLength & 31)));
}

void TBitBuffer::AppendBits(const TQRCodeGenLibInt32Array& AValues, int ALength)
{
    if (ALength < 0 || int64_t(ALength) > int64_t(AValues.size()) * 32)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"Value out of range");
    // With 40 bits, word 1 holds 8 of them and its other 24 must be zero; stray ones would be ORed
    // into the place of the next append.
    if (ALength % 32 != 0 && (uint32_t(AValues[size_t(ALength / 32)]) << (ALength % 32)) != 0)
        throw EArgumentInvalidQRCodeGenLibException(u"Last word must have low bits clear");
    Reserve(int64_t(FBitLength) + ALength);
    // Whole words can be copied only at a word boundary. The other branch splits each word over
    // two, and with a shift of 0 it would shift by 32, which is undefined.
    const int shift = FBitLength & 31;
    if (shift == 0) {
        for (int i = 0; i < (ALength + 31) / 32; ++i)
            FData[size_t(FBitLength / 32 + i)] = AValues[size_t(i)];
    } else {
        for (int i = 0; i < (ALength + 31) / 32; ++i) {
            const uint32_t w = uint32_t(AValues[size_t(i)]);
            const size_t at = size_t(FBitLength / 32 + i);
            FData[at] |= int32_t(w >> shift);
            // At the end of the buffer the spill has no word to go to, but it is then all zero:
            // Reserve made room for every bit up to the length.
            if (at + 1 < FData.size())
                FData[at + 1] |= int32_t(w << (32 - shift));
        }
    }
    FBitLength += ALength;
}

// --- segments ---------------------------------------------------------------------------

TQrSegment::TQrSegment(TMode AMode, int ANumChars, TQRCodeGenLibInt32Array AData, int ABitLength)
    : FMode(AMode)
    , FNumChars(ANumChars)
    , FBitLength(ABitLength)
    , FData(std::move(AData))
{
    // This reads the member FData, because the parameter has been moved from by now.
    if (ANumChars < 0 || ABitLength < 0 || int64_t(ABitLength) > int64_t(FData.size()) * 32)
        throw EArgumentInvalidQRCodeGenLibException(u"Invalid value");
}

namespace {

IQrSegment FromBuffer(TQrSegment::TMode Mode, int NumChars, const TBitBuffer& BB)
{
    TQRCodeGenLibInt32Array data(BB.FData.begin(), BB.FData.begin() + (BB.FBitLength + 31) / 32);
    return std::make_shared<TQrSegment>(Mode, NumChars, std::move(data), BB.FBitLength);
}

} // namespace

IQrSegment TQrSegment::MakeNumeric(StringView ADigits)
{
    if (!IsNumeric(ADigits))
        throw EArgumentInvalidQRCodeGenLibException(u"String contains non-numeric characters");
    TBitBuffer bb;
    for (size_t i = 0; i < ADigits.size();) {
        // Three digits take 10 bits, two take 7 and one takes 4, which is n * 3 + 1. "12345"
        // becomes 123 in 10 bits and 45 in 7, 17 in all.
        const size_t n = std::min<size_t>(3, ADigits.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v = v * 10 + uint32_t(ADigits[i + k] - u'0');
        bb.AppendBits(v, int(n) * 3 + 1);
        i += n;
    }
    return FromBuffer(Numeric, int(ADigits.size()), bb);
}

IQrSegment TQrSegment::MakeAlphaNumeric(StringView AText)
{
    if (!IsAlphaNumeric(AText))
        throw EArgumentInvalidQRCodeGenLibException(u"String contains unencodable characters in alphanumeric mode");
    TBitBuffer bb;
    size_t i = 0;
    // A pair is a two-digit number in base 45: "AB" is 10 * 45 + 11 = 461. The largest, 2024, fits
    // 11 bits; an odd last character takes 6.
    for (; i + 1 < AText.size(); i += 2)
        bb.AppendBits(uint32_t(AlphanumericIndex(AText[i]) * 45 + AlphanumericIndex(AText[i + 1])), 11);
    if (i < AText.size())
        bb.AppendBits(uint32_t(AlphanumericIndex(AText[i])), 6);
    return FromBuffer(AlphaNumeric, int(AText.size()), bb);
}

IQrSegment TQrSegment::MakeBytes(const TQRCodeGenLibByteArray& AData)
{
    // Keeps the bit length, eight times the size, within an int.
    if (AData.size() > size_t(std::numeric_limits<int32_t>::max() / 8))
        throw EArgumentInvalidQRCodeGenLibException(u"Invalid value");
    TQRCodeGenLibInt32Array data((AData.size() + 3) / 4, 0);
    for (size_t i = 0; i < AData.size(); ++i)
        data[i >> 2] |= int32_t(uint32_t(AData[i]) << (24 - 8 * (i & 3)));
    return std::make_shared<TQrSegment>(Byte, int(AData.size()), std::move(data), int(AData.size()) * 8);
}

IQrSegment TQrSegment::MakeEci(int AAssignValue)
{
    TBitBuffer bb;
    if (AAssignValue < 0)
        throw EArgumentOutOfRangeQRCodeGenLibException(u"ECI assignment value out of range");
    // The leading bits tell the length: 0 for one byte, 10 for two, 110 for three. So 200 is
    // written as 10 and then 200 in 14 bits.
    if (AAssignValue < (1 << 7))
        bb.AppendBits(uint32_t(AAssignValue), 8);
    else if (AAssignValue < (1 << 14)) {
        bb.AppendBits(2, 2);
        bb.AppendBits(uint32_t(AAssignValue), 14);
    } else if (AAssignValue < 1000000) {
        bb.AppendBits(6, 3);
        bb.AppendBits(uint32_t(AAssignValue), 21);
    } else
        throw EArgumentOutOfRangeQRCodeGenLibException(u"ECI assignment value out of range");
    return FromBuffer(Eci, 0, bb);
}

bool TQrSegment::IsNumeric(StringView AText)
{
    for (char16_t c : AText)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool TQrSegment::IsAlphaNumeric(StringView AText)
{
    for (char16_t c : AText)
        if (AlphanumericIndex(c) < 0)
            return false;
    return true;
}

TQRSegmentArray TQrSegment::MakeSegments(StringView AText, int ACodePage)
{
    if (AText.empty())
        return {};
    // Numeric must be tried first, since digits are alphanumeric too: "123" takes 10 bits here and
    // 17 there.
    if (IsNumeric(AText))
        return { MakeNumeric(AText) };
    if (IsAlphaNumeric(AText))
        return { MakeAlphaNumeric(AText) };
    const std::string bytes = ACodePage == plat::CP_UTF8 ? plat::StringToUTF8(AText)
                                                         : plat::StringToCodePage(AText, ACodePage);
    return { MakeBytes(TQRCodeGenLibByteArray(bytes.begin(), bytes.end())) };
}

int TQrSegment::NumCharCountBits(TMode AMode, int AVersion)
{
    const int range = AVersion <= 9 ? 0 : AVersion <= 26 ? 1 : 2;
    switch (AMode) {
    case Numeric:
        return std::array { 10, 12, 14 }[size_t(range)];
    case AlphaNumeric:
        return std::array { 9, 11, 13 }[size_t(range)];
    case Byte:
        return std::array { 8, 16, 16 }[size_t(range)];
    case Kanji:
        return std::array { 8, 10, 12 }[size_t(range)];
    case Eci:
        return 0;
    }
    throw EInvalidOperationQRCodeGenLibException(u"Invalid state encountered.");
}

int TQrSegment::GetTotalBits(const TQRSegmentArray& ASegments, int AVersion)
{
    int64_t total = 0;
    for (const IQrSegment& s : ASegments) {
        if (!s)
            throw ENullReferenceQRCodeGenLibException(u"Segment instance cannot be nil");
        const int ccBits = NumCharCountBits(s->FMode, AVersion);
        // A count of 256 bytes fails at version 9, whose field has 8 bits, and fits at version 10
        // with 16. An ECI segment has no field and passes with its count of 0.
        if (s->FNumChars >= (1 << ccBits))
            return -1;
        // The 4 is the mode indicator. "12345" at version 1 costs 4 + 10 + 17 = 31 bits.
        total += 4 + ccBits + int64_t(s->FBitLength);
        if (total > std::numeric_limits<int32_t>::max())
            return -1;
    }
    return int(total);
}

int QrCodePageForText(StringView AText)
{
    // Surrogates lie above 0xFF too, so characters outside the basic plane also lead to UTF-8.
    for (char16_t c : AText)
        if (c > 0xFF)
            return plat::CP_UTF8;
    return 28591;
}

} // namespace qz
