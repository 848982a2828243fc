#pragma once
// The barcode generator. A text is encoded into a bar string, one character
// per element read left to right: "0".."3" spaces, "5".."8" full bars and
// "A".."D" short bars (PostNet), of the module widths M0..M3. The SVG of a
// symbol is one path of the bars; it carries no human-readable text and no
// quiet zone, bars are black and spaces transparent.
//
// Text a symbology cannot carry (a character outside its set, a letter in a
// digits-only kind, a text longer than its fixed length or its cap) raises
// EBarcodeException "Invalid barcode: " and the text: a symbol is never
// drawn for other data than the text asked for.

#include <array>
#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class EBarcodeException : public plat::Exception {
public:
    using Exception::Exception;
};

enum class TBarcodeKind : uint8_t {
    bkCode25interleaved,
    bkCode25industrial,
    bkCode25matrix,
    bkCode39,
    bkCode39Extended,
    bkCode128A,
    bkCode128B,
    bkCode128C,
    bkCode93,
    bkCode93Extended,
    bkCodeMSI,
    bkCodePostNet,
    bkCodeCodabar,
    bkCodeEAN8,
    bkCodeEAN13,
    bkCodeUPC_A,
    bkCodeUPC_E0,
    bkCodeUPC_E1,
    bkCodeUPC_Supp2,
    bkCodeUPC_Supp5,
    bkCodeEAN128A,
    bkCodeEAN128B,
    bkCodeEAN128C,
};
constexpr int BarcodeKindCount = 23;

enum class TBarcodeChecksum : uint8_t { bsNone, bsModule10 };

using TBarLineProps = std::array<uint8_t, 4>;

// The kind's name ("bkCode39").
plat::String BarcodeKindName(TBarcodeKind Kind);
// "bk" + Name with every "-" removed, letter case ignored ("code-39",
// "CodeEAN13"); bkCode128A for an empty or unknown name.
TBarcodeKind BarcodeKindFromName(plat::StringView Name);

class TBarCode {
public:
    TBarCode() = default;

    // The symbol as an svg element of the given height; x and y are not used.
    plat::String AsSVG(TBarcodeKind Kind, const plat::String& Code, int x, int y, int height);
    // The width in pixels of all elements of the symbol.
    int BarWidth(TBarcodeKind Kind, const plat::String& Code);
    // The bar string of the symbol.
    plat::String BarString(TBarcodeKind Kind, const plat::String& Code);
    // The text the symbol carries, check characters included where a
    // scanner reports them (EAN/UPC, MSI, Code 39 with its check), the way a
    // human-readable line would print it.
    plat::String EncodedText(TBarcodeKind Kind, const plat::String& Code);
    // The same by kind value; a value above 22 raises "Invalid barcode type".
    plat::String BarString(int KindValue, const plat::String& Code);

    // Recomputed at every encoding.
    TBarLineProps M {};
    int BarUnit = 1;
    // Clamped in place by every encoding (kinds of fixed widths excepted).
    float BarRatio = 1.5f;
    TBarcodeChecksum CheckSum = TBarcodeChecksum::bsModule10;
    uint32_t BarColor = 0;
    uint32_t BackgroundColor = 0xFFFFFF;

private:
    void ComputeModules(TBarcodeKind Kind);
    int Width(const plat::String& Bars) const;
};

// The longest text each kind takes (digits for the digit kinds, characters
// before any full-ASCII expansion otherwise).
int BarcodeMaxLength(TBarcodeKind Kind);

} // namespace qz
