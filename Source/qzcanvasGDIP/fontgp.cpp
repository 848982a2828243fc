/*
 * Picks a face for a family, height and style, then derives the line height, ascent, descent,
 * decoration places and character widths from it. RealizeFont does this whole job; the constructor
 * runs it, and so does SetStyle when the face may change. It takes the cell from GDITextMetrics
 * and uses the platform's own metrics when that result is not Valid. The face has to be set before
 * the metrics, and both before the canvas measures with the font. The collection class supplies
 * the custom fonts, which are consulted before Resolver.
 */
#include "qzcanvasGDIP/fontgp.h"

#include <cmath>

#include <freetype/tttables.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/ftface.h"
#include "qzcanvasGDIP/canvasgp.h"

namespace qz {

namespace {

constexpr double kUnits = 1000;

int32_t ToUnits(double FontUnits, int UnitsPerEm)
{
    // Rounds to the nearest unit: 1854 at 2048 units to the em gives 905.27, so 905. UnitsPerEm
    // must not be 0.
    return int32_t(std::lround(FontUnits * kUnits / double(UnitsPerEm)));
}

int32_t WeightOf(TQzFontStyles Style)
{
    return Style.Contains(TQzFontStyle::qfsBold) ? 700 : 400;
}

bool Italic(TQzFontStyles Style)
{
    return Style.Contains(TQzFontStyle::qfsItalic);
}

} // namespace

TGDITextMetrics GDITextMetrics(const plat::TFontFace& Face)
{
    TGDITextMetrics m;
    // Held until the function returns, so the table pointers below are read under the lock.
    const auto lock = plat::FreeTypeLock(Face);
    FT_Face ft = plat::FreeTypeFace(Face);
    // A face without an em size would divide by zero in ToUnits; the caller sees Valid false
    // instead.
    if (!ft || ft->units_per_EM == 0)
        return m;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (!os2 || os2->version == 0xFFFFu)
        return m;
    const int upem = ft->units_per_EM;
    m.Valid = true;
    m.Ascent = ToUnits(os2->usWinAscent, upem);
    m.Descent = ToUnits(os2->usWinDescent, upem);
    m.Height = m.Ascent + m.Descent;
    // The line gap a device context reports is what the horizontal header's
    // line spacing adds beyond the Windows ascent and descent.
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
        // Descender is negative below the baseline, so subtracting it adds its depth. With a gap
        // of 67, Windows values 1854 and 434 and header values 1854 and -434, extra is 67, or 33
        // units at 2048 to the em. A negative result becomes 0.
        const double extra = double(hhea->Line_Gap)
            - (double(os2->usWinAscent) + os2->usWinDescent - (double(hhea->Ascender) - hhea->Descender));
        m.ExternalLeading = std::max(0, ToUnits(extra, upem));
    }
    m.FixedPitch = FT_IS_FIXED_WIDTH(ft);
    return m;
}

// One function shared by all fonts, asked when no custom collection has given a face.
TQzFontGP::TResolver TQzFontGP::Resolver = [](plat::StringView Family, int Weight, bool Italic) {
    return plat::TFontService::Default().Resolve(Family, Weight, Italic);
};

TQzFontGP::TQzFontGP(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle)
    : TQzFont(AOwner, AFamily, AHeight, AStyle)
{
    // A failure here leaves the constructor, so a constructed font has a face.
    RealizeFont();
}

void TQzFontGP::SetScale(float v)
{
    if (v == FScale)
        return;
    TQzFont::SetScale(v);
    FWidths.Clear();
}

void TQzFontGP::SetStyle(TQzFontStyles v)
{
    // The old style is copied before the base setter runs, because the comparison needs both.
    TQzFontStyles a = v, b = FStyle;
    for (TQzFontStyle d : { TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut }) {
        a.Exclude(d);
        b.Exclude(d);
    }
    TQzFont::SetStyle(v);
    if (a != b)
        RealizeFont();
}

void TQzFontGP::RealizeFont()
{
    const int weight = WeightOf(FStyle);
    const bool italic = Italic(FStyle);
    // RealName is overwritten below with the resolved family, so a later call starts from that
    // name and not from FFamily.
    plat::String name = plat::Trim(RealName.empty() ? FFamily : RealName);
    // Of a list such as "Roboto, Arial" just "Roboto" is looked up.
    if (const size_t comma = name.find(u','); comma != plat::String::npos)
        name = plat::Trim(plat::StringView(name).substr(0, comma));

    // Custom families: the document's own collection, then the shared one.
    FFace = nullptr;
    // The cast gives null for an owner that is no such collection, and the loop skips it. The
    // first collection that has the name ends the search.
    auto* shared = static_cast<TQzGPFontCollection*>(TQzCanvasGP::SharedFontCollection(nullptr));
    for (auto* c : { dynamic_cast<TQzDXFontCollection*>(FOwner), static_cast<TQzDXFontCollection*>(shared) })
        if (c && c->HasCustomFont(name)) {
            FFace = static_cast<TQzMeasureFontCollection*>(c)->Service().Resolve(name, weight, italic);
            break;
        }
    Custom = FFace != nullptr;
    if (!FFace) {
        // Resolver may refuse by throwing or by returning null; both lead to the Arial attempt.
        try {
            FFace = Resolver(name, weight, italic);
        } catch (const plat::EFontError&) {
            FFace = nullptr;
        }
        if (!FFace) {
            try {
                FFace = Resolver(u"Arial", weight, italic);
            } catch (const plat::EFontError&) {
                FFace = nullptr;
            }
        }
        if (!FFace)
            throw plat::Exception(u"Invalid font parameter");
    }
    RealName = FFace->FamilyName();

    // The lower bound of 1 keeps s above 0, since s is a divisor below. It is the pixels per unit:
    // 0.016 at height 16.
    const double h = std::max(FHeight, 1.0f);
    const double s = h / kUnits;
    const TGDITextMetrics tm = GDITextMetrics(*FFace);
    const plat::TFontMetrics fm = FFace->Metrics(h);
    // The platform's metrics are in pixels at h, so they are divided by s to match the units of
    // tm.
    double ascent = tm.Valid ? tm.Ascent : fm.Ascent / s;
    double descent = tm.Valid ? tm.Descent : fm.Descent / s;
    LineHeight = float(tm.Valid ? (tm.Height + tm.ExternalLeading) * s : fm.LineHeight);
    // The cell's ascent and descent shared out over the line spacing.
    if (ascent + descent != 0) {
        // At height 16 a cell of 905 and 212 with leading 33 gives a line height of 18.4; the
        // ascent becomes 14.91 and the descent 3.49, which add up to 18.4 again.
        const double sum = ascent + descent;
        ascent = LineHeight * ascent / sum;
        descent = LineHeight * descent / sum;
    }
    Ascent = float(ascent);
    Descent = float(descent);
    // Pixels at 96 to the inch become points: 16 gives 12.
    FSize = float(h * 72 / 96);
    // Custom fonts never count as fixed pitch, and their smallest width is estimated from the
    // height, not measured.
    if (Custom) {
        Fixed = false;
        MinCharWidth = FHeight / 3;
    } else {
        Fixed = tm.Valid ? tm.FixedPitch : fm.Fixed;
        if (Fixed)
            Ascent = std::ceil(Ascent);
        if (Ascent == 0)
            Ascent = float(fm.Ascent);
        if (Descent == 0)
            Descent = float(fm.Descent);
    }
    // At height 36 the line is 2 thick and sits 1 above half the descent; at height 16 it is 1
    // thick with no shift.
    UnderlinePosition = Descent / 2 - std::trunc(std::fabs(FHeight) / 18) / 2;
    UnderlineThikness = std::ceil(std::fabs(FHeight) / 18);
    // Works out to minus 0.3 of the ascent.
    StrikeoutPosition = 0.7f * Ascent - Ascent;
    const TQzTextStyle plain;
    // Measuring passes this font to the canvas, so it comes after the face and metrics are set.
    TQzCanvasClass gp = TQzCanvasClassType::Of<TQzCanvasGP>();
    if (!Custom)
        MinCharWidth = gp->MeasureString(u"i", this, plain, 1, 1, -1);
    // The difference leaves what the space adds between two letters.
    SpaceWidth = gp->MeasureString(u"Z Z", this, plain, 1, 1, -1) - gp->MeasureString(u"ZZ", this, plain, 1, 1, -1);
    if (!Custom)
        FixedCharWidth = SpaceWidth;
}

void TQzGPFontCollection::AddFontFile(
    const plat::String& FontName, const plat::String& FileName, const plat::TFaceTraits* Traits)
{
    try {
        TQzFontCollection::AddFontFile(FontName, FileName, Traits);
    } catch (const plat::EFontError&) {
        // A file that holds no usable font registers nothing.
    }
}

void TQzGPFontCollection::AddFontStream(
    const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits)
{
    // An empty name skips the duplicate check and goes straight to the base.
    if (!FontName.empty() && HasCustomFont(FontName))
        return;
    TQzMeasureFontCollection::AddFontStream(FontName, Stream, Traits);
}

void TQzGPFontCollection::CopyCustomFonts(TQzFontCollection& Source)
{
    // Keeps Source locked while its list is walked and its bytes are copied.
    const auto source = Source.LockLookups();
    int index = 0;
    while (TQzCustomFont* font = Source.CustomFonts.GetNext(index)) {
        if (font->FontData.empty() || HasCustomFont(font->FontNameLower))
            continue;
        // The stream gets its own copy of the bytes, so Source keeps its data.
        plat::TMemoryStream stream(std::string(font->FontData.begin(), font->FontData.end()));
        AddFontStream(font->FontName, stream, font->Traits ? &*font->Traits : nullptr);
    }
}

} // namespace qz
