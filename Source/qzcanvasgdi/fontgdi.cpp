/*
 * Shapes text at a fixed 1000 units and derives a font's metrics on the same scale, so that a
 * height only multiplies the results. GDIPlacement and GDITextExtent differ in the font features
 * they ask the shaper for. The TQzFontGDI constructor runs UpdateMetrics, which reads the face's
 * metrics and measures sample runs with GDITextExtent. The collection class hands files and
 * streams to the base class under an empty name.
 */
#include "qzcanvasgdi/fontgdi.h"

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace qz {

namespace {

constexpr double kUnits = 1000;

const std::vector<plat::TFontFeature>& KerningOnly()
{
    static const std::vector<plat::TFontFeature> f = { { plat::MakeFontTag("kern"), 1 },
        { plat::MakeFontTag("liga"), 0 }, { plat::MakeFontTag("clig"), 0 }, { plat::MakeFontTag("calt"), 0 } };
    return f;
}

const std::vector<plat::TFontFeature>& KerningAndLigatures()
{
    static const std::vector<plat::TFontFeature> f
        = { { plat::MakeFontTag("kern"), 1 }, { plat::MakeFontTag("liga"), 1 }, { plat::MakeFontTag("calt"), 0 } };
    return f;
}

const std::vector<plat::TFontFeature>& Plain()
{
    static const std::vector<plat::TFontFeature> f = { { plat::MakeFontTag("kern"), 0 },
        { plat::MakeFontTag("liga"), 0 }, { plat::MakeFontTag("clig"), 0 }, { plat::MakeFontTag("calt"), 0 } };
    return f;
}

} // namespace

TGDIPlacement GDIPlacement(const plat::TFontFace& Face, plat::StringView Text, bool WithLigatures)
{
    TGDIPlacement p;
    const plat::TGlyphRun run = Face.ShapeText(Text, kUnits, WithLigatures ? KerningAndLigatures() : KerningOnly());
    p.Glyphs.reserve(run.Glyphs.size());
    p.CharWidths.reserve(run.Glyphs.size());
    for (const plat::TShapedGlyph& g : run.Glyphs) {
        p.Glyphs.push_back(g.GlyphId);
        // Each advance is rounded before it is added, so Width is exactly the sum of CharWidths:
        // two advances of 500.4 give 1000, not 1001.
        const int32_t w = int32_t(std::lround(g.Advance));
        p.CharWidths.push_back(w);
        p.OffsetsY.push_back(g.Y);
        p.Width += w;
    }
    return p;
}

int64_t GDITextExtent(const plat::TFontFace& Face, plat::StringView Text)
{
    int64_t w = 0;
    for (const plat::TShapedGlyph& g : Face.ShapeText(Text, kUnits, Plain()).Glyphs)
        w += std::lround(g.Advance);
    return w;
}

TQzFontGDI::TQzFontGDI(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle)
    : TQzFontDX(AOwner, AFamily, AHeight, AStyle)
{
    UpdateMetrics();
}

// A style change re-styles the face but keeps the metrics.
void TQzFontGDI::SetStyle(TQzFontStyles v)
{
    // These seven fields are saved before the base call and written back after it, so they come
    // out unchanged whatever that call does to them.
    const float ascent = Ascent, descent = Descent, line = LineHeight, minw = MinCharWidth, space = SpaceWidth,
                fixedw = FixedCharWidth;
    const bool fixed = Fixed;
    TQzFontDX::SetStyle(v);
    Ascent = ascent;
    Descent = descent;
    LineHeight = line;
    MinCharWidth = minw;
    SpaceWidth = space;
    FixedCharWidth = fixedw;
    Fixed = fixed;
}

void TQzFontGDI::UpdateMetrics()
{
    const double s = double(FHeight) / kUnits;
    const double m = kUnits; // the realised font's pixel height
    // Without a face the metrics keep the values they had before this call.
    if (!Face())
        return;
    RealName = Face()->FamilyName();
    const TGDITextMetrics tm = GDITextMetrics(*Face());
    // Fixed proportions stand in for missing metrics: a height of 20 gets an ascent of 16, a
    // descent of 4 and a line of 22.
    if (!tm.Valid) {
        Ascent = float(0.8 * m * s);
        Descent = float(0.2 * m * s);
        LineHeight = float(1.1 * m * s);
        MinCharWidth = float(m * s);
        SpaceWidth = MinCharWidth;
        CellAscent = int32_t(0.8 * m);
        return;
    }
    CellAscent = tm.Ascent;
    Fixed = tm.FixedPitch;
    Ascent = float(tm.Ascent * s);
    Descent = float(tm.Descent * s);
    LineHeight = float((tm.Height + tm.ExternalLeading) * s);
    const double iiii = double(GDITextExtent(*Face(), u"iiii"));
    MinCharWidth = float(iiii * s / 4);
    // One i is taken off and the rest shared among the twelve spaces: with 1000 for the four i's
    // and 3250 here, a space is (3250 - 250) / 12 = 250 units.
    const double spaced = double(GDITextExtent(*Face(), u"i            "));
    SpaceWidth = float((spaced - iiii / 4) * s / 12);
    if (Fixed)
        FixedCharWidth = SpaceWidth;
    // The cell is squeezed into the font's height: an ascent of 1500 in a Height of 2200 becomes
    // about 682 units, and the descent takes the remaining 318. CellAscent stays at 1500.
    if (tm.Ascent + tm.Descent > 2 * m) {
        Ascent = float(tm.Ascent * m / tm.Height * s);
        Descent = float(m * s - Ascent);
        LineHeight = Ascent + Descent;
    }
}

void TQzFontCollectionGDI::AddFontFile(const plat::String&, const plat::String& FileName, const plat::TFaceTraits*)
{
    std::error_code ec;
    const std::string path = plat::StringToUTF8(FileName);
    // With an error code passed in, a missing file or a directory gives false here and does not
    // throw.
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    try {
        plat::TFileStream file(FileName, plat::fmOpenRead);
        TQzDXFontCollection::AddFontStream(u"", file);
    } catch (const plat::Exception&) {
        // A file that cannot be read or is no font registers nothing.
    }
}

void TQzFontCollectionGDI::AddFontStream(const plat::String&, plat::TStream& Stream, const plat::TFaceTraits*)
{
    // A stream that was already read from is loaded from its start.
    Stream.SetPosition(0);
    try {
        TQzDXFontCollection::AddFontStream(u"", Stream);
    } catch (const plat::EFontError& e) {
        throw plat::EOSError(EINVAL, e.Message());
    }
}

} // namespace qz
