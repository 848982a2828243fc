#pragma once
// Fonts of the plain canvas. Every font is realised once at 1000 units to
// the em and scaled to its height, so one face serves every size; its
// metrics are those a device context reports for the face (the OS/2
// table's Windows ascent and descent, the line gap beyond them as external
// leading), with the corrections for faces whose ascent and descent add up
// to more than two ems. Advances are whole font units, as the device
// context gives them, and a run's width is the 16-bit width a placement
// reports.

#include <cstdint>
#include <vector>

#include "qzcanvasGDIP/fontgp.h"
#include "qzcanvasdx/fontdx.h"

namespace qz {

// The placement of a run at 1000 units: one whole-unit advance per glyph.
struct TGDIPlacement {
    std::vector<uint32_t> Glyphs;
    std::vector<int32_t> CharWidths;
    std::vector<double> OffsetsY;
    // Sum of the advances, not truncated.
    int64_t Width = 0;
};
// Kerning only (no ligatures or contextual forms), as a measure asks;
// WithLigatures adds the standard ligatures, as drawing asks.
TGDIPlacement GDIPlacement(const plat::TFontFace& Face, plat::StringView Text, bool WithLigatures);
// The extent of a run with neither kerning nor ligatures.
int64_t GDITextExtent(const plat::TFontFace& Face, plat::StringView Text);

class TQzFontGDI : public TQzFontDX {
public:
    TQzFontGDI(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle);

    void SetStyle(TQzFontStyles v) override;

    // The ascent at 1000 units, where the glyphs' baseline lies below the
    // top of the text cell (before the tall-font correction).
    int32_t CellAscent = 0;

private:
    void UpdateMetrics();
};

// Fonts loaded from memory are known by the family name inside them, for
// this process only; a font file that cannot be read registers nothing.
class TQzFontCollectionGDI : public TQzDXFontCollection {
public:
    using TQzDXFontCollection::TQzDXFontCollection;

    void AddFontFile(const plat::String& FontName, const plat::String& FileName,
        const plat::TFaceTraits* Traits = nullptr) override;
    // plat::EOSError when the stream holds no usable font. The font's own
    // name, weight and slant count here, not those asked for.
    void AddFontStream(
        const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits = nullptr) override;
};

} // namespace qz
