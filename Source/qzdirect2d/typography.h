#pragma once
// OpenType feature lists ("typographies") of the default back end's text:
// the default list every font without features of its own shares, and the
// list of a font whose feature settings name some.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/graphics/fonts.h"
#include "platform/text/ustring.h"

namespace qz {

// A tag of four characters and its parameter.
plat::TFontFeature MakeFontFeature(std::string_view Tag, uint32_t Parameter);

class TQzTypography {
public:
    void AddFontFeature(const plat::TFontFeature& Feature) { FFeatures.push_back(Feature); }
    std::span<const plat::TFontFeature> Features() const { return FFeatures; }
    bool Has(uint32_t Tag) const;

private:
    std::vector<plat::TFontFeature> FFeatures;
};

// The default features, in this order: lnum 0, pnum 0, onum 0, tnum 0,
// kern 1, liga 1, clig 1, calt 1, ccmp 1.
const TQzTypography& DefaultTypography();
// Makes the default typography anew (the probe's step).
void CreateDefaultTypography();

// The features of a font's settings ("tag" or "tag=value"; the value 1 when
// missing or not a number; "auto" and tags not of four characters skipped),
// followed by each default feature whose tag they lack. No setting left:
// the default typography itself.
const TQzTypography& FontTypography(std::span<const plat::String> Settings, TQzTypography& Storage);

} // namespace qz
