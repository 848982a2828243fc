#pragma once
// The QR code encoder: QR Code Model 2 symbols of versions 1 to 40 at the
// four error correction levels, with numeric, alphanumeric, byte and ECI
// segments, Reed-Solomon error correction over GF(2^8) (modulus 0x11D), the
// eight data masks and the function patterns, format and version
// information the standard fixes.
//
// Symbols are immutable after construction except for the foreground
// colour the SVG writer takes. The symbol templates of each version
// (function patterns, data positions, masks) and the Reed-Solomon
// generators of each degree are built once and cached for the process;
// encoding may run on any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class EQRCodeGenLibException : public plat::Exception {
public:
    using Exception::Exception;
};
PLAT_DECLARE_EXCEPTION(EInvalidOperationQRCodeGenLibException, EQRCodeGenLibException)
PLAT_DECLARE_EXCEPTION(EIndexOutOfRangeQRCodeGenLibException, EQRCodeGenLibException)
PLAT_DECLARE_EXCEPTION(EArgumentInvalidQRCodeGenLibException, EQRCodeGenLibException)
PLAT_DECLARE_EXCEPTION(EArgumentOutOfRangeQRCodeGenLibException, EQRCodeGenLibException)
PLAT_DECLARE_EXCEPTION(ENullReferenceQRCodeGenLibException, EQRCodeGenLibException)

// The ordinal of each level is its two-bit format code.
enum class TQRCodeEcc : uint8_t { eccMedium, eccLow, eccHigh, eccQuartile };

// Bit arrays of modules hold module i (x + y * size) in bit i mod 32 of
// element i div 32.
using TQRCodeGenLibInt32Array = std::vector<int32_t>;
using TQRCodeGenLibByteArray = std::vector<uint8_t>;

// A growing sequence of bits; each 32-bit word fills from its most
// significant bit down.
struct TBitBuffer {
    TBitBuffer();
    bool GetBit(int Index) const;
    // The bits as bytes, most significant bit first (the length must be a
    // multiple of 8).
    TQRCodeGenLibByteArray GetBytes() const;
    // 0 <= ALength <= 31 and AValue < 2^ALength, else "Value out of range".
    void AppendBits(uint32_t AValue, int ALength);
    // ALength bits of a bit array in the same order; its low bits past
    // ALength must be clear.
    void AppendBits(const TQRCodeGenLibInt32Array& AValues, int ALength);
    int BitLength() const { return FBitLength; }

    TQRCodeGenLibInt32Array FData;
    int FBitLength = 0;
    bool FBitBufferInitialized = false;

private:
    void Reserve(int64_t Bits);
};

class TQrSegment;
using IQrSegment = std::shared_ptr<const TQrSegment>;
using TQRSegmentArray = std::vector<IQrSegment>;

class TQrSegment {
public:
    enum TMode : int32_t { Numeric = 1, AlphaNumeric = 2, Byte = 4, Eci = 7, Kanji = 8 };

    // "Invalid value" when a count is negative or the bits pass the data.
    TQrSegment(TMode AMode, int ANumChars, TQRCodeGenLibInt32Array AData, int ABitLength);

    static IQrSegment MakeNumeric(plat::StringView ADigits);
    static IQrSegment MakeAlphaNumeric(plat::StringView AText);
    static IQrSegment MakeBytes(const TQRCodeGenLibByteArray& AData);
    static IQrSegment MakeEci(int AAssignValue);
    // No segment for an empty text; else one: numeric, alphanumeric, or the
    // text's bytes in ACodePage.
    static TQRSegmentArray MakeSegments(plat::StringView AText, int ACodePage);
    static bool IsNumeric(plat::StringView AText);
    static bool IsAlphaNumeric(plat::StringView AText);
    // The bits of the segments at AVersion; -1 when a count does not fit its
    // field or the total passes the 32-bit maximum.
    static int GetTotalBits(const TQRSegmentArray& ASegments, int AVersion);
    // The width of the character count field.
    static int NumCharCountBits(TMode AMode, int AVersion);

    TMode FMode;
    int FNumChars;
    int FBitLength;
    TQRCodeGenLibInt32Array FData;
};

class TQrTemplate;
using IQrTemplate = std::shared_ptr<const TQrTemplate>;

class TQrTemplate {
public:
    // The cached template of a version ("Version out of range").
    static IQrTemplate GetInstance(int AVersion);
    static int GetNumRawDataModules(int AVersion);
    explicit TQrTemplate(int AVersion);

    int FVersion;
    int FSize;
    TQRCodeGenLibInt32Array FTemplate;
    std::vector<int32_t> FDataOutputBitIndexes;
    std::array<TQRCodeGenLibInt32Array, 8> FMasks;

private:
    void DrawFunctionPatterns(TQRCodeGenLibInt32Array& IsFunction);
    void SetFunction(TQRCodeGenLibInt32Array& IsFunction, int x, int y, bool Dark);
};

class TReedSolomonGenerator;
using IReedSolomonGenerator = std::shared_ptr<const TReedSolomonGenerator>;

class TReedSolomonGenerator {
public:
    // The cached generator of a degree ("Degree out of range").
    static IReedSolomonGenerator GetInstance(int ADegree);
    explicit TReedSolomonGenerator(int ADegree);
    // The remainder of the data (ADataLen bytes from ADataOff) in AResult,
    // degree bytes.
    void GetRemainder(const uint8_t* AData, int ADataOff, int ADataLen, uint8_t* AResult) const;
    static uint8_t Multiply(int Ax, int Ay);
    int Degree() const { return FDegree; }

    int FDegree;
    // Row i: i times each coefficient of the generator, highest first.
    std::vector<uint8_t> FPolynomialMultiply;
};

class TQrCode;
using IQrCode = std::shared_ptr<TQrCode>;

class TQrCode {
public:
    static IQrCode EncodeText(plat::StringView AText, TQRCodeEcc AEcl, int ACodePage);
    static IQrCode EncodeBinary(const TQRCodeGenLibByteArray& AData, TQRCodeEcc AEcl);
    static IQrCode EncodeSegments(const TQRSegmentArray& ASegs, TQRCodeEcc AEcl);
    static IQrCode EncodeSegments(const TQRSegmentArray& ASegs, TQRCodeEcc AEcl, int AMinVersion, int AMaxVersion,
        int AMask, bool ABoostEcl);
    // From complete data code words; AMask -1 chooses the mask of the
    // lowest penalty.
    TQrCode(int AVersion, TQRCodeEcc AEcl, const TQRCodeGenLibByteArray& ADataCodewords, int AMask);

    int GetVersion() const { return FVersion; }
    int GetSize() const { return FSize; }
    int GetMask() const { return FMask; }
    TQRCodeEcc GetErrorCorrectionLevel() const { return FErrorCorrectionLevel; }
    TQRCodeGenLibInt32Array GetModules() const { return FModules; }
    // False outside the symbol.
    bool GetModule(int Ax, int Ay) const;
    plat::String ToSvgString(unsigned ABorder, int AWidth, const plat::String& AClass, const plat::String& AStyle,
        uint32_t AColor);
    // "Scale or border too large" when the image would pass 32 bits.
    void ValidateImageDimensions(int AScale, int ABorder) const;

    // The data code words a level holds at a version.
    static int GetNumDataCodeWords(int AVersion, TQRCodeEcc AEcl);
    // The penalty of the current modules.
    int GetPenaltyScore() const;

    uint32_t FBackgroundColor = 0xFFFFFFFFu;
    uint32_t FForegroundColor = 0xFF000000u;

private:
    void DrawFormatBits(int AMask);
    void ApplyMask(int AMask);
    void HandleConstructorMasking(int AMask);
    TQRCodeGenLibByteArray AddEccAndInterleave(const TQRCodeGenLibByteArray& AData) const;
    void SetModule(int x, int y, bool Dark);

    int FVersion;
    int FSize;
    int FMask = 0;
    TQRCodeEcc FErrorCorrectionLevel;
    TQRCodeGenLibInt32Array FModules;
    IQrTemplate FTemplate;
};

// The code page a text goes into a byte segment in: ISO-8859-1, the
// standard's own, when every character is in it; else UTF-8.
int QrCodePageForText(plat::StringView AText);

} // namespace qz
