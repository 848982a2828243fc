/*
 * Builds the feature lists that text is drawn with. One shared default list is made on first
 * demand and kept from then on; a font's own settings are parsed into storage the caller supplies
 * and topped up from that default. The reference FontTypography returns points either into that
 * storage or at the shared list, so the storage must outlive its use.
 */
#include "qzdirect2d/typography.h"

#include <memory>

namespace qz {

plat::TFontFeature MakeFontFeature(std::string_view Tag, uint32_t Parameter)
{
    return { plat::MakeFontTag(Tag), Parameter };
}

bool TQzTypography::Has(uint32_t Tag) const
{
    for (const plat::TFontFeature& f : FFeatures)
        if (f.Tag == Tag)
            return true;
    return false;
}

namespace {

std::unique_ptr<TQzTypography>& DefaultHolder()
{
    static std::unique_ptr<TQzTypography> typography;
    return typography;
}

} // namespace

void CreateDefaultTypography()
{
    // Made once: fonts keep a pointer to it, and a second probe (after a
    // reset) would otherwise free it under them. Its features never change.
    if (DefaultHolder())
        return;
    auto t = std::make_unique<TQzTypography>();
    for (const auto& [tag, value] : { std::pair { "lnum", 0u }, { "pnum", 0u }, { "onum", 0u }, { "tnum", 0u },
             { "kern", 1u }, { "liga", 1u }, { "clig", 1u }, { "calt", 1u }, { "ccmp", 1u } })
        t->AddFontFeature(MakeFontFeature(tag, value));
    DefaultHolder() = std::move(t);
}

const TQzTypography& DefaultTypography()
{
    if (!DefaultHolder())
        CreateDefaultTypography();
    return *DefaultHolder();
}

const TQzTypography& FontTypography(std::span<const plat::String> Settings, TQzTypography& Storage)
{
    Storage = TQzTypography();
    for (const plat::String& entry : Settings) {
        const size_t eq = entry.find(u'=');
        const plat::String tag = plat::Trim(plat::StringView(entry).substr(0, eq));
        if (tag.size() != 4 || plat::SameTextASCII(tag, u"auto"))
            continue;
        uint32_t value = 1;
        if (eq != plat::String::npos) {
            const std::string digits = plat::StringToUTF8(plat::Trim(plat::StringView(entry).substr(eq + 1)));
            // At most nine digits pass, so the number fits 32 bits and stoul cannot raise:
            // "ss01=2" gives 2, while "ss01=-1" and "ss01=on" keep 1.
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 10)
                value = uint32_t(std::stoul(digits));
        }
        Storage.AddFontFeature(MakeFontFeature(plat::StringToUTF8(tag), value));
    }
    if (Storage.Features().empty())
        return DefaultTypography();
    // The font's own entries win: with "liga=0" the default liga 1 is left out, and the other
    // eight defaults follow.
    for (const plat::TFontFeature& f : DefaultTypography().Features())
        if (!Storage.Has(f.Tag))
            Storage.AddFontFeature(f);
    return Storage;
}

} // namespace qz
