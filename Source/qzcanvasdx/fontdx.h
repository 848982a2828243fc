#pragma once
// Fonts of the default canvas: a face of the font service chosen by the
// family string (whose trailing style words set the weight and stretch),
// looked up in the document's own fonts, then the shared ones, then the
// installed ones; and the font collections that keep fonts loaded from
// memory.

#include <cstdint>
#include <memory>

#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/font.h"
#include "qzdirect2d/typography.h"

namespace qz {

// Stretch values as OpenType numbers them (1 ultra-condensed .. 5 normal).
constexpr int32_t DXStretchUltraCondensed = 1;
constexpr int32_t DXStretchNormal = 5;

// The lookup name, weight and stretch of a family string: the first of the
// trailing words " NARROW", " BLACK", " BOLD", " EXTRABOLD", " MEDIUM",
// " LIGHT", " EXTRALIGHT", " REGULAR" (in this order, any case) that ends
// the name is cut off and sets its value; the others keep theirs.
struct TDXFamilyName {
    plat::String Name;
    int32_t Weight = 400;
    int32_t Stretch = DXStretchNormal;
};
TDXFamilyName DecodeDXFamily(plat::StringView Family, int32_t Weight);

class TQzFontDX : public TQzFont {
public:
    TQzFontDX(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle);

    void SetStyle(TQzFontStyles v) override;

    const plat::TFontHandle& Face() const { return FFace; }
    // The font's OpenType features: its settings, else the defaults.
    const TQzTypography& Typography() const;
    // Weight 700 bold, else 200 ultra-light, 300 light, 400.
    static int32_t StyleWeight(TQzFontStyles Style);

    int32_t Weight = 400;
    int32_t Stretch = DXStretchNormal;
    float Underline = 0; // from the baseline down to the underline's middle
    float Strike = 0;
    float LineSpacing = 0;
    int32_t UnderlineHeight = 1;
    bool IsTimes = false;
    // Which of the three places the face came from.
    enum class TSource : uint8_t { Own, Shared, System };
    TSource Source = TSource::System;

private:
    void CreateTextFormat();
    void CalcFontMetrics();

    plat::TFontHandle FFace;
    mutable TQzTypography FOwnTypography;
    mutable const TQzTypography* FTypography = nullptr;
    mutable plat::String FTypographyFor;
};

// The collection of the default canvas. Fonts loaded from memory go to its
// font service: the process-wide one for the shared collection, one of its
// own for a document's, so that they hide shared and installed fonts of the
// same family for that document only.
class TQzDXFontCollection : public TQzMeasureFontCollection {
public:
    using TQzMeasureFontCollection::TQzMeasureFontCollection;

    // The same bytes added again under the same name add nothing; under
    // another name they are one more name of the same data.
    void AddFontStream(
        const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits = nullptr) override;
    // Whether a font of that family (any case) was loaded into this
    // collection.
    bool HasCustomFont(plat::StringView FontName) const;
};

} // namespace qz
