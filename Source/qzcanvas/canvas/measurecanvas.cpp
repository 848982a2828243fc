#include "qzcanvas/canvas/measurecanvas.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <typeinfo>
#include <vector>

#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/paint/fontedits.h"
#include "qzcanvas/paint/rasterimage.h"

namespace qz {

// ---- Fonts ----

TQzMeasureFont::TQzMeasureFont(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle)
    : TQzFont(AOwner, AFamily, AHeight, AStyle)
    , FService(&plat::TFontService::Default())
{
    if (auto* collection = dynamic_cast<TQzMeasureFontCollection*>(AOwner))
        FService = &collection->Service();
    Realize();
}

int TQzMeasureFont::StyleWeight(TQzFontStyles Style)
{
    if (Style.Contains(TQzFontStyle::qfsBold))
        return plat::FontWeightBold;
    if (Style.Contains(TQzFontStyle::qfsUltraLight))
        return 200;
    if (Style.Contains(TQzFontStyle::qfsLight))
        return plat::FontWeightLight;
    return plat::FontWeightNormal;
}

void TQzMeasureFont::SetStyle(TQzFontStyles v)
{
    const bool sameFace = StyleWeight(v) == StyleWeight(FStyle) && StyleItalic(v) == StyleItalic(FStyle);
    TQzFont::SetStyle(v);
    if (!sameFace)
        Realize();
}

void TQzMeasureFont::Realize()
{
    FFace = FService->Resolve(RealName, StyleWeight(FStyle), StyleItalic(FStyle));
    const plat::TFontMetrics m = FFace->Metrics(FHeight);
    // Whole pixels above and below the baseline, as browsers keep them: a
    // 14.4 px font is 12 + 3 px high, not 14.4, and the lines of a page of
    // such text do not drift from a browser's by a fraction each.
    Ascent = float(std::round(m.Ascent));
    Descent = float(std::round(m.Descent));
    LineHeight = Ascent + Descent + float(std::round(std::max(0.0, m.LineHeight - m.Ascent - m.Descent)));
    XHeight = float(m.XHeight);
    UnderlinePosition = float(m.UnderlinePosition);
    UnderlineThikness = float(m.UnderlineThickness);
    StrikeoutPosition = float(m.StrikeoutPosition);
    SpaceWidth = float(m.SpaceWidth);
    FixedCharWidth = float(m.AvgCharWidth);
    MinCharWidth = float(m.MinCharWidth);
    Fixed = m.Fixed;
    Custom = FFace->Custom();
}

// ---- Collections ----

TQzMeasureFontCollection::TQzMeasureFontCollection(TQzCanvasClass ACanvasClass, bool AShared)
    : TQzFontCollection(ACanvasClass, AShared)
    , FOwnService(AShared ? nullptr : std::make_unique<plat::TFontService>())
    , FService(AShared ? &plat::TFontService::Default() : FOwnService.get())
{
}

TQzMeasureFontCollection::~TQzMeasureFontCollection()
{
    // The fonts go before the service whose faces they hold.
    Clear();
}

void TQzMeasureFontCollection::AddFontStream(
    const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits)
{
    const auto guard = LockLookups();
    std::string bytes = Stream.ReadAll();
    auto custom = std::make_unique<TQzCustomFont>();
    custom->FontData.assign(bytes.begin(), bytes.end());
    if (Traits && !FontName.empty()) {
        FService->AddFontData(FontName, std::move(bytes), *Traits);
        custom->FontName = FontName;
        custom->Traits = *Traits;
    } else {
        const plat::TFontHandle face = FService->AddFontData(FontName, std::move(bytes));
        custom->FontName = FontName.empty() ? face->FamilyName() : FontName;
    }
    custom->FontNameLower = plat::LowerCase(custom->FontName);
    const plat::String family = custom->FontName;
    CustomFonts.AddObject(custom.release());
    CountFontCollectionEdit(family);
    // This collection's fonts of the family go at once; other collections
    // see the count move at their next lookup.
    RetireAddedFamilies();
}

void TQzMeasureFontCollection::CopyCustomFonts(TQzFontCollection& Source)
{
    const auto source = Source.LockLookups();
    const auto guard = LockLookups();
    int index = 0;
    while (TQzCustomFont* font = Source.CustomFonts.GetNext(index)) {
        TQzCustomFont* mine;
        if (CustomFonts.TryGetValue(font->FontNameLower, mine))
            continue;
        plat::TMemoryStream stream(std::string(font->FontData.begin(), font->FontData.end()));
        AddFontStream(font->FontName, stream, font->Traits ? &*font->Traits : nullptr);
    }
}

// ---- The canvas class ----

TQzStringList& TQzMeasureCanvas::InstalledFonts(TQzCanvasClass)
{
    static TQzStringList fonts(1024);
    return fonts;
}

TQzFontClass TQzMeasureCanvas::FontClass(TQzCanvasClass)
{
    return TQzFontClassType::Of<TQzMeasureFont>();
}

TQzImageClass TQzMeasureCanvas::ImageClass(TQzCanvasClass)
{
    return TQzImageClassType::Of<TQzRasterImage>();
}

TQzFontCollection* TQzMeasureCanvas::SharedFontCollection(TQzCanvasClass)
{
    static TQzMeasureFontCollection shared(TQzCanvasClassType::Of<TQzMeasureCanvas>(), true);
    return &shared;
}

std::unique_ptr<TQzFontCollection> TQzMeasureCanvas::CreateFontCollection(TQzCanvasClass Self)
{
    return std::make_unique<TQzMeasureFontCollection>(Self, false);
}

void TQzMeasureCanvas::GetFonts(TQzCanvasClass, plat::TStringList& List)
{
    for (const plat::String& name : plat::TFontService::Default().InstalledFamilies())
        List.Add(name);
}

void TQzMeasureCanvas::DecodeFontFamily(TQzCanvasClass, plat::String& Family)
{
    for (plat::StringView generic : { u"serif", u"sans-serif", u"monospace", u"cursive", u"fantasy", u"system-ui" })
        if (plat::SameTextASCII(Family, generic)) {
            try {
                Family = plat::TFontService::Default().Resolve(generic)->FamilyName();
            } catch (const plat::EFontError&) {
                // No usable font at all: the name stays as written.
            }
            return;
        }
}

namespace {

// The face a font measures with: a font of this canvas holds it, another
// is resolved by its name and style into Resolved.
const plat::TFontFace* MeasuringFace(TQzFont* Font, plat::TFontHandle& Resolved)
{
    // Layout measures every word of a page, nearly always with the
    // collection's own font and no features: that font's face is read
    // where it lies, without a type search or a handle copied.
    const plat::TFontFace* face = nullptr;
    if (typeid(*Font) == typeid(TQzMeasureFont))
        face = static_cast<const TQzMeasureFont*>(Font)->Face().get();
    else if (const auto* own = dynamic_cast<const TQzMeasureFont*>(Font))
        face = own->Face().get();
    if (face)
        return face;
    Resolved = plat::TFontService::Default().Resolve(
        Font->RealName, TQzMeasureFont::StyleWeight(Font->Style()), TQzMeasureFont::StyleItalic(Font->Style()));
    return Resolved.get();
}

std::vector<plat::TFontFeature> MeasuringFeatures(TQzFont* Font, const TQzTextStyle& TextStyle)
{
    std::vector<plat::TFontFeature> features;
    if (!Font->FontFeatureSettings.empty())
        features = plat::ParseFontFeatures(Font->FontFeatureSettings);
    if (!TextStyle.FontFeatures.empty())
        for (const plat::TFontFeature& f : plat::ParseFontFeatures(TextStyle.FontFeatures))
            features.push_back(f);
    return features;
}

// The face's width of the text, plus the letter spacing for every character
// and the word spacing for every blank.
float SpacedWidth(const plat::TFontFace& Face, plat::StringView Text, TQzFont* Font, const TQzTextStyle& TextStyle,
    std::span<const plat::TFontFeature> Features)
{
    double width = Face.MeasureTextWithFallback(Text, Font->Height(), Features);
    if (TextStyle.LetterSpacing != 0 || TextStyle.WordSpacing != 0) {
        int64_t characters = 0, blanks = 0;
        for (size_t i = 0; i < Text.size(); ++i) {
            const char16_t c = Text[i];
            if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && Text[i - 1] >= 0xD800 && Text[i - 1] <= 0xDBFF)
                continue; // the second half of a pair
            ++characters;
            if (c == u' ' || c == 0xA0)
                ++blanks;
        }
        width += double(TextStyle.LetterSpacing) * double(characters) + double(TextStyle.WordSpacing) * double(blanks);
    }
    return float(width);
}

} // namespace

float TQzMeasureCanvas::MeasureString(TQzCanvasClass, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
    float, int32_t AFirstChar, int32_t ALength)
{
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    if (!Font || text.empty())
        return 0;
    plat::TFontHandle resolved;
    const plat::TFontFace* face = MeasuringFace(Font, resolved);
    return SpacedWidth(*face, text, Font, TextStyle, MeasuringFeatures(Font, TextStyle));
}

void TQzMeasureCanvas::MeasureTextRuns(
    plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle, TQzTextRuns& Runs)
{
    // The face and the features are the same for every run of a text:
    // they are found once, not once a word.
    const plat::TFontFace* face = nullptr;
    plat::TFontHandle resolved;
    std::vector<plat::TFontFeature> features;
    const int n = Runs.Count();
    TQzTextRun* const adjacent = Runs.Adjacent();
    for (int i = 0; i < n; ++i) {
        TQzTextRun* r = adjacent ? adjacent + i : Runs.GetRun(i);
        if (r->Flags.Contains(TQzTextRunFlag::trfSpace))
            continue;
        const plat::StringView text = canvasdetail::Chars(s, r->Start, r->Count);
        if (!Font || text.empty()) {
            r->LogicalWidth = 0;
            continue;
        }
        if (!face) {
            face = MeasuringFace(Font, resolved);
            features = MeasuringFeatures(Font, TextStyle);
        }
        r->LogicalWidth = SpacedWidth(*face, text, Font, TextStyle, features);
    }
}

void TQzMeasureCanvas::DrawPath(TQzPen*, TQzPath*) { }
void TQzMeasureCanvas::FillPath(TQzBrush*, TQzPath*) { }
void TQzMeasureCanvas::DrawString(
    plat::StringView, const plat::TRectF&, TQzFont*, const TQzTextStyle&, int32_t, int32_t)
{
}
void TQzMeasureCanvas::DrawShadow(TQzPath*, const TQzShadowProps&) { }

} // namespace qz
