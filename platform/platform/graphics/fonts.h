#pragma once
// The font service: installed families (fontconfig), the program's own
// "custom" fonts loaded from files or memory, resolving a family with a
// weight and a slant to a face, per-size metrics, and text measuring and
// shaping (HarfBuzz) for the drawing model and the back ends.
//
// A face is handed out as a TFontHandle, a shared pointer that a paint
// object's font keeps for as long as it needs the face. Faces are immutable
// once made: every operation of TFontFace may be called from any thread.
// Lengths are pixels at the given pixel height (the em size, the CSS
// font-size in px); they are unhinted and fractional, the same at every
// resolution, so a back end must draw with hinted metrics off to match them.
// Only scalable TrueType/OpenType faces (.ttf, .otf, .ttc) are taken.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/text/ustring.h"

// fontconfig's pattern, named here without its header.
struct _FcPattern;

namespace plat {

using FcPatternPtr = _FcPattern*;

constexpr int FontWeightLight = 300;
constexpr int FontWeightNormal = 400;
constexpr int FontWeightBold = 700;

// One OpenType feature setting: a four-letter tag and its value (0 off,
// 1 on, >1 an alternate's number).
struct TFontFeature {
    uint32_t Tag = 0;
    uint32_t Value = 1;
    friend bool operator==(const TFontFeature&, const TFontFeature&) = default;
};

// The tag of four ASCII letters ("liga"); shorter text is padded with blanks.
uint32_t MakeFontTag(std::string_view tag);

// Reads feature settings in CSS font-feature-settings form (""liga" 0,
// "smcp"", ""ss01" on", "normal") or HarfBuzz's short form ("-liga", "+smcp",
// "kern=0"), items separated by commas. Items that cannot be read are skipped.
std::vector<TFontFeature> ParseFontFeatures(StringView text);

// Metrics of a face at one pixel height.
struct TFontMetrics {
    double Ascent = 0; // above the baseline
    double Descent = 0; // below the baseline, positive
    double LineHeight = 0; // ascent + descent + line gap
    double XHeight = 0; // height of a lower-case x above the baseline
    double UnderlinePosition = 0; // centre of the underline, below the baseline
    double UnderlineThickness = 0;
    double StrikeoutPosition = 0; // centre of the strike-out line, above the baseline
    double StrikeoutThickness = 0;
    double SpaceWidth = 0; // advance of U+0020
    double AvgCharWidth = 0; // the font's own average (OS/2), else the mean over printable ASCII
    double MinCharWidth = 0; // the smallest advance among the printable ASCII characters
    bool Fixed = false; // fixed pitch
};

// One glyph of a shaped run. X and Y are the glyph's origin relative to the
// run's start on the baseline, in pixels, y downwards; Advance is how far the
// pen moves. Cluster is the 0-based UTF-16 index of the first character the
// glyph stands for. Glyphs come in visual order.
struct TShapedGlyph {
    uint32_t GlyphId = 0;
    uint32_t Cluster = 0;
    double X = 0;
    double Y = 0;
    double Advance = 0;
};

class TFontFace;

// The code points First .. Last, both included.
struct TCharRange {
    char32_t First = 0;
    char32_t Last = 0;
    friend bool operator==(const TCharRange&, const TCharRange&) = default;
};

// Glyphs of a run that come from another face than the one that shaped it
// (see TFontFace::ShapeTextWithFallback): glyphs FirstGlyph .. FirstGlyph +
// GlyphCount - 1, standing for the characters TextStart .. TextStart +
// TextLength - 1, are glyphs of Face.
struct TGlyphRunFace {
    size_t FirstGlyph = 0;
    size_t GlyphCount = 0;
    uint32_t TextStart = 0;
    uint32_t TextLength = 0;
    std::shared_ptr<const TFontFace> Face;
};

struct TGlyphRun {
    std::vector<TShapedGlyph> Glyphs;
    double Width = 0; // sum of the advances
    // Empty when every glyph is of the face that shaped the run; otherwise
    // every glyph is in one of them, in glyph order.
    std::vector<TGlyphRunFace> Faces;
};

// What a style sheet says a face it registers is (CSS font-face
// descriptors): the weights it stands for (one, or a variable font's range)
// and its slant. Matching takes these rather than the font's own data, as
// browsers do.
struct TFaceTraits {
    int WeightMin = FontWeightNormal;
    int WeightMax = FontWeightNormal;
    bool Italic = false;
    friend bool operator==(const TFaceTraits&, const TFaceTraits&) = default;
};

class TFontFace {
public:
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // The family the face answers to: the name it was registered under for a
    // custom font, the font's own family for an installed one.
    const String& FamilyName() const { return FFamily; }
    // The file the face was read from; empty for a face loaded from memory.
    const String& FileName() const { return FFileName; }
    int FaceIndex() const { return FFaceIndex; }
    // OpenType weight (100 thin .. 400 regular .. 700 bold .. 900 black);
    // the lightest of a registered range.
    int Weight() const { return FWeight; }
    // The heaviest weight the face stands for: Weight() but for a face
    // registered with a range.
    int WeightMax() const { return FWeightMax; }
    bool Italic() const { return FItalic; }
    // Loaded by the program rather than installed.
    bool Custom() const { return FCustom; }
    int UnitsPerEm() const { return FUnitsPerEm; }

    TFontMetrics Metrics(double pixelHeight) const;
    // Advance width of the shaped text (kerning and the default features
    // applied, then `features` on top).
    double MeasureText(StringView text, double pixelHeight, std::span<const TFontFeature> features = {}) const;
    TGlyphRun ShapeText(StringView text, double pixelHeight, std::span<const TFontFeature> features = {}) const;
    // The same with each character the face lacks taken from the installed
    // face that has it (TFontService::FallbackFace): the text is cut where
    // the face changes and each piece is shaped in its own face. A
    // character no installed face has stays this face's missing glyph. What
    // a back end draws with ShapeTextWithFallback it measures with
    // MeasureTextWithFallback; the plain forms stay with this face alone,
    // for back ends that place one face's glyph indices.
    double MeasureTextWithFallback(
        StringView text, double pixelHeight, std::span<const TFontFeature> features = {}) const;
    TGlyphRun ShapeTextWithFallback(
        StringView text, double pixelHeight, std::span<const TFontFeature> features = {}) const;
    // Whether the face maps the character to a glyph of its own.
    bool HasChar(char32_t c) const;
    // The characters the face has glyphs for, as fontconfig counts them
    // (the face's character set, what fc-query reports of its file), in
    // ascending runs, adjacent runs joined. An installed face's set comes
    // from fontconfig's cache; another face is read again for it.
    std::vector<TCharRange> Coverage() const;

    struct TImpl;
    const TImpl& Impl() const { return *FImpl; }

private:
    friend class TFontService;
    TFontFace() = default;

    String FFamily;
    String FFileName;
    int FFaceIndex = 0;
    int FWeight = FontWeightNormal;
    int FWeightMax = FontWeightNormal;
    bool FItalic = false;
    bool FCustom = false;
    int FUnitsPerEm = 0;
    std::unique_ptr<TImpl> FImpl;
    // A web font registered with its traits keeps its packed data here
    // until a request picks it; the service hands out loaded faces only.
    std::shared_ptr<const std::string> FPacked;
};

using TFontHandle = std::shared_ptr<const TFontFace>;

// Finds and loads faces and keeps them. One lock guards the service's tables
// and FreeType; all operations may be called from any thread. Faces stay
// valid after the service that made them is gone.
class TFontService {
public:
    TFontService();
    ~TFontService();
    TFontService(const TFontService&) = delete;
    TFontService& operator=(const TFontService&) = delete;

    // The process-wide service.
    static TFontService& Default();

    // Names of the installed scalable families, sorted, each once (compared
    // without regard to case). Custom fonts are not listed.
    std::vector<String> InstalledFamilies();

    // The face for a family name (any case), weight and slant. A custom
    // family of that name wins over installed fonts: its face nearest to the
    // weight and slant (CSS font matching) is taken. Otherwise fontconfig
    // matches, so the generic families "serif", "sans-serif", "monospace"
    // work and an unknown family falls back to the system's default font.
    // Never null; EFontError only when no usable font is installed at all.
    TFontHandle Resolve(StringView family, int weight = FontWeightNormal, bool italic = false);

    // Register a font for this process under `family` (the font's own family
    // name when empty); its weight and slant are read from the font. A face
    // of the same family, weight and slant registered before is replaced.
    // EFontError when the file cannot be read or is not a usable font.
    TFontHandle AddFontFile(StringView family, const String& fileName, int faceIndex = 0);
    TFontHandle AddFontData(StringView family, std::string bytes, int faceIndex = 0);
    // The same under a family (not empty) with the traits given, which
    // matching takes instead of the font's own. A WOFF or WOFF2 font is
    // unpacked only when Resolve first picks it, which is costly and which a
    // page's faces mostly never need; one that fails then is dropped as if
    // it had never been registered, and matching goes on without it. Other
    // fonts are read at once, and EFontError comes as from AddFontData.
    void AddFontData(StringView family, std::string bytes, const TFaceTraits& traits);

    // The installed face a character missing from `face` is drawn from:
    // the first of fontconfig's fallback list for the face's family, weight
    // and slant (FcFontSort) whose character set holds it. Null when no
    // installed face has it. Found once per face and character.
    TFontHandle FallbackFace(const TFontFace& face, char32_t c);

    // The coverage of the face Resolve picks for the family at normal
    // weight, upright: a family that is not installed answers with the face
    // that stands in for it.
    std::vector<TCharRange> FamilyCoverage(StringView family);

    // The lock every operation of the service takes, held until the result
    // goes: what changes fontconfig's configuration is done under it, so
    // that no match reads the configuration meanwhile.
    std::unique_lock<std::recursive_mutex> Hold();

    struct TCore;

private:
    std::shared_ptr<TFontFace> LoadFace(
        const std::string& path, std::shared_ptr<const std::string> bytes, int faceIndex);
    TFontHandle ResolveInstalled(const std::string& family, int weight, bool italic);
    // The face of a fontconfig answer, loaded once; null when unusable.
    TFontHandle LoadInstalled(FcPatternPtr pattern);
    TFontHandle AddCustom(StringView family, std::shared_ptr<TFontFace> face);
    bool Unpack(TFontFace& face);

    std::shared_ptr<TCore> FCore;
};

} // namespace plat
