/*
 * Turns a family string, a height and a style into a face of the font service and the metrics that
 * layout reads. The constructor, and any style change that alters weight or slant, run
 * CreateTextFormat, which decodes the family, looks the face up and ends in CalcFontMetrics. A
 * failed lookup falls back to Arial at a small fixed size. The collections tell that lookup
 * whether a family was loaded from memory, and hold their lookup lock while they add or search.
 */
#include "qzcanvasdx/fontdx.h"

#include "qzcanvasdx/canvasdx.h"
#include "qzdirect2d/d2dhelper.h"

namespace qz {

// Cuts one trailing word at most. "Arial Black" with weight 400 gives "Arial" and 900; "Foo Bold
// Narrow" gives "Foo Bold", ultra-condensed, with the weight passed in. The leading space keeps "
// BOLD" from matching the end of " EXTRABOLD", and a name that is nothing but such a word is left
// whole.
TDXFamilyName DecodeDXFamily(plat::StringView Family, int32_t Weight)
{
    TDXFamilyName r { plat::String(Family), Weight, DXStretchNormal };
    struct TWord {
        const char16_t* Word;
        int32_t Weight; // 0: the stretch changes
    };
    static const TWord words[] = { { u" NARROW", 0 }, { u" BLACK", 900 }, { u" BOLD", 700 }, { u" EXTRABOLD", 800 },
        { u" MEDIUM", 500 }, { u" LIGHT", 300 }, { u" EXTRALIGHT", 200 }, { u" REGULAR", 400 } };
    const plat::String upper = plat::UpperCaseASCII(Family);
    for (const TWord& w : words) {
        const plat::StringView word(w.Word);
        if (upper.size() > word.size() && plat::StringView(upper).substr(upper.size() - word.size()) == word) {
            r.Name = plat::String(Family.substr(0, Family.size() - word.size()));
            if (w.Weight == 0)
                r.Stretch = DXStretchUltraCondensed;
            else
                r.Weight = w.Weight;
            break;
        }
    }
    return r;
}

int32_t TQzFontDX::StyleWeight(TQzFontStyles Style)
{
    if (Style.Contains(TQzFontStyle::qfsBold))
        return 700;
    if (Style.Contains(TQzFontStyle::qfsUltraLight))
        return 200;
    if (Style.Contains(TQzFontStyle::qfsLight))
        return 300;
    return 400;
}

TQzFontDX::TQzFontDX(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle)
    : TQzFont(AOwner, AFamily, AHeight, AStyle)
{
    CreateTextFormat();
}

void TQzFontDX::SetStyle(TQzFontStyles v)
{
    // Worked out before the base call, which takes the new style over. Underline and strikeout
    // affect neither value, so changing them alone keeps the face and its metrics.
    const bool same = StyleWeight(v) == StyleWeight(FStyle)
        && v.Contains(TQzFontStyle::qfsItalic) == FStyle.Contains(TQzFontStyle::qfsItalic);
    TQzFont::SetStyle(v);
    if (!same)
        CreateTextFormat();
}

namespace {

bool Installed(plat::StringView Family)
{
    TQzCanvasClass dx = TQzCanvasClassType::Of<TQzCanvasDX>();
    return dx->HasFont(Family);
}

} // namespace

void TQzFontDX::CreateTextFormat()
{
    const TDXFamilyName decoded = DecodeDXFamily(RealName.empty() ? FFamily : RealName, StyleWeight(FStyle));
    Weight = decoded.Weight;
    Stretch = decoded.Stretch;
    const bool italic = FStyle.Contains(TQzFontStyle::qfsItalic);
    plat::String name = decoded.Name;
    // A list of families uses its first.
    if (const size_t comma = name.find(u','); comma != plat::String::npos)
        name = plat::Trim(plat::StringView(name).substr(0, comma));

    // Null when the owner is not such a collection; the lookup then starts with the shared one.
    auto* own = dynamic_cast<TQzDXFontCollection*>(FOwner);
    auto* shared = static_cast<TQzDXFontCollection*>(TQzCanvasDX::SharedFontCollection(nullptr));
    FFace = nullptr;
    try {
        if (own && own->HasCustomFont(name)) {
            FFace = own->Service().Resolve(name, Weight, italic);
            Source = own == shared ? TSource::Shared : TSource::Own;
        } else if (own != shared && shared->HasCustomFont(name)) {
            FFace = shared->Service().Resolve(name, Weight, italic);
            Source = TSource::Shared;
        } else {
            Source = TSource::System;
            plat::TFontService& system = D2DHelperCreated() ? D2DHelper().FontService() : plat::TFontService::Default();
            if (plat::SameTextASCII(name, u"Helvetica") && !Installed(name)) {
                name = u"Arial";
                RealName = name;
            }
            FFace = system.Resolve(name, Weight, italic);
        }
    } catch (const plat::EFontError&) {
        FFace = nullptr;
    }
    // Also reached after an exception above. The lookup here is outside the try, so its failure
    // goes to the caller.
    if (!FFace) {
        // The fallback: Arial at a fixed size of 10.
        FFace = plat::TFontService::Default().Resolve(u"Arial", Weight, italic);
        RealName = u"Arial";
        FHeight = 10;
        FSize = 10 * 72.0f / 96;
    }
    // Goes by the family asked for, so it holds even when Arial stands in for it.
    IsTimes = plat::StringView(plat::LowerCase(FFamily)).starts_with(u"times");
    Custom = FFace->Custom();
    CalcFontMetrics();
}

const TQzTypography& TQzFontDX::Typography() const
{
    // The result is kept with the settings string it was made from and is rebuilt when the two
    // differ.
    if (!FTypography || FTypographyFor != FontFeatureSettings) {
        std::vector<plat::String> settings;
        for (const plat::TFontFeature& f : plat::ParseFontFeatures(FontFeatureSettings)) {
            // The tag's four characters are unpacked from the high byte down: 0x6B65726E with
            // value 1 becomes "kern=1".
            const char tag[5] = { char(f.Tag >> 24), char(f.Tag >> 16), char(f.Tag >> 8), char(f.Tag), 0 };
            settings.push_back(plat::UTF8ToString(tag) + u"=" + plat::UTF8ToString(std::to_string(f.Value)));
        }
        FTypographyFor = FontFeatureSettings;
        FTypography = &FontTypography(settings, FOwnTypography);
    }
    return *FTypography;
}

void TQzFontDX::CalcFontMetrics()
{
    if (FHeight <= 0) {
        FSize = FHeight = 0;
        SpaceWidth = Ascent = Descent = 0;
        return;
    }
    const double px = double(FSize) * 96 / 72;
    const plat::TFontMetrics m = FFace->Metrics(FHeight);
    const plat::TFontMetrics mp = FFace->Metrics(px);
    Fixed = false;
    // The service gives the underline's centre below the baseline already.
    Underline = float(mp.UnderlinePosition);
    UnderlineHeight = std::max(1, int32_t(mp.UnderlineThickness));
    Strike = float(mp.StrikeoutPosition);
    UnderlinePosition = Underline;
    UnderlineThikness = float(mp.UnderlineThickness);
    StrikeoutPosition = Strike;
    Ascent = float(m.Ascent);
    Descent = float(m.Descent);
    // The line gap: what the face's line height adds to ascent and descent.
    LineSpacing = float(std::max(0.0, m.LineHeight - m.Ascent - m.Descent));
    // With ascent 9, descent 3 and a face line height of 14, the gap is 2 and this is 14; with a
    // line height of 11, the gap is 0 and this is 12.
    LineHeight = Ascent + Descent + LineSpacing;
    const TQzTextStyle plain;
    // Measured with this font itself, so the face and the metrics above are set first.
    MinCharWidth = TQzCanvasDX::MeasureString(nullptr, u"i", this, plain, 1, 1, -1);
    SpaceWidth = TQzCanvasDX::MeasureString(nullptr, u"     ", this, plain, 1, 1, -1) / 5;
    FixedCharWidth = float(m.AvgCharWidth);
}

void TQzDXFontCollection::AddFontStream(
    const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits)
{
    const auto guard = LockLookups();
    const std::string bytes = Stream.ReadAll();
    int index = 0;
    while (TQzCustomFont* font = CustomFonts.GetNext(index)) {
        // Sizes are compared first because std::equal reads as many bytes from the second buffer
        // as the first one holds.
        if (font->FontData.size() != bytes.size()
            || !std::equal(font->FontData.begin(), font->FontData.end(), bytes.begin()))
            continue;
        if (plat::SameText(font->FontName, FontName))
            return; // already here
        break;
    }
    plat::TMemoryStream copy(bytes);
    TQzMeasureFontCollection::AddFontStream(FontName, copy, Traits);
}

bool TQzDXFontCollection::HasCustomFont(plat::StringView FontName) const
{
    const auto guard = LockLookups();
    TQzCustomFont* font;
    // Only whether the entry exists counts; font is a required output that goes unused.
    return const_cast<TQzCustomFonts&>(CustomFonts).TryGetValue(plat::LowerCase(FontName), font);
}

} // namespace qz
