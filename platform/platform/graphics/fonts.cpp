#include "platform/graphics/fonts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <unordered_map>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <hb-ot.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/cairoface.h"
#include "platform/graphics/ftface.h"

#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fcfreetype.h>

namespace plat {

// The FreeType library and the one lock of a service. Faces keep it alive, so
// they can be freed (FT_Done_Face needs the library and its lock) after the
// service is gone.
struct TFreeTypeLibrary {
    std::recursive_mutex Lock;
    FT_Library Library = nullptr;

    TFreeTypeLibrary()
    {
        if (FT_Init_FreeType(&Library) != 0)
            throw EFontError(u"Cannot initialise FreeType");
    }
    ~TFreeTypeLibrary() { FT_Done_FreeType(Library); }
};

// Design-unit metrics, measured once when the face is loaded.
struct TDesignMetrics {
    double Ascent = 0, Descent = 0, LineHeight = 0, XHeight = 0;
    double UnderlinePosition = 0, UnderlineThickness = 0;
    double StrikeoutPosition = 0, StrikeoutThickness = 0;
    double SpaceWidth = 0, AvgCharWidth = 0, MinCharWidth = 0;
    bool Fixed = false;
};

// One shaped text in font units, as HarfBuzz gave it.
struct TUnitGlyph {
    uint32_t GlyphId, Cluster;
    int32_t XOffset, YOffset, XAdvance;
};
// A text with characters its face lacks, cut where the face changes and
// each piece shaped in its own face, in visual order. The pieces name
// their faces weakly: fallback faces are installed ones, which the
// process-wide service keeps, and two faces each falling back on the other
// must not keep each other.
struct TFallbackPiece {
    std::weak_ptr<const TFontFace> Face;
    bool Own = false; // the run's own face, which Face does not name
    int UnitsPerEm = 0;
    uint32_t TextStart = 0, TextLength = 0;
    std::vector<TUnitGlyph> Glyphs; // clusters index the whole text
    int64_t Width = 0;
};
struct TFallbackRun {
    std::vector<TFallbackPiece> Pieces;
    double WidthEm = 0; // the pieces' widths in ems
};

struct TUnitRun {
    std::vector<TUnitGlyph> Glyphs;
    int64_t Width = 0;
    // Set when a character of the text is missing from the face and
    // another face has it.
    std::shared_ptr<const TFallbackRun> Fallback;
    size_t GlyphCount() const
    {
        size_t n = Glyphs.size();
        if (Fallback)
            for (const TFallbackPiece& p : Fallback->Pieces)
                n += p.Glyphs.size();
        return n;
    }
};

// A text to shape as the cache looks it up: its features and characters,
// read where they lie. The cache keeps the same as one string: the
// features (two characters for the tag, two for the value), a NUL, then
// the text.
struct TShapeKeyView {
    std::span<const TFontFeature> Features;
    StringView Text;
};

// A feature's four units in the key: the tag's halves, then the value's.
std::array<char16_t, 4> KeyUnits(const TFontFeature& f)
{
    return { char16_t(f.Tag >> 16), char16_t(f.Tag), char16_t(f.Value >> 16), char16_t(f.Value) };
}

// One hash for both forms of a key (FNV-1a over its UTF-16 units), so a
// lookup needs no string built for it.
struct TShapeKeyHash {
    using is_transparent = void;
    static uint64_t Mix(uint64_t h, char16_t c) { return (h ^ c) * 0x100000001B3ull; }
    static constexpr uint64_t kSeed = 0xCBF29CE484222325ull;
    size_t operator()(StringView key) const
    {
        uint64_t h = kSeed;
        for (char16_t c : key)
            h = Mix(h, c);
        return size_t(h);
    }
    size_t operator()(const std::u16string& key) const { return (*this)(StringView(key)); }
    size_t operator()(const TShapeKeyView& key) const
    {
        uint64_t h = kSeed;
        for (const TFontFeature& f : key.Features)
            for (char16_t c : KeyUnits(f))
                h = Mix(h, c);
        h = Mix(h, 0);
        for (char16_t c : key.Text)
            h = Mix(h, c);
        return size_t(h);
    }
};

struct TShapeKeyEqual {
    using is_transparent = void;
    bool operator()(const std::u16string& a, const std::u16string& b) const { return a == b; }
    bool operator()(const TShapeKeyView& v, const std::u16string& key) const
    {
        const size_t head = v.Features.size() * 4 + 1;
        if (key.size() != head + v.Text.size() || key[head - 1] != 0)
            return false;
        for (size_t i = 0; i < v.Features.size(); ++i) {
            const std::array<char16_t, 4> units = KeyUnits(v.Features[i]);
            if (!std::equal(units.begin(), units.end(), key.data() + i * 4))
                return false;
        }
        return StringView(key).substr(head) == v.Text;
    }
    bool operator()(const std::u16string& key, const TShapeKeyView& v) const { return (*this)(v, key); }
};

// Shaped texts by their features and characters. Documents measure the same
// words again and again, and paint the runs they measured, so shaping each
// text once per face saves the most of both. Shaping is in font units, the
// same at every size. Bounded: when it holds too many glyphs it starts
// over.
class TShapeCache {
public:
    // Calls Use with the key's run, under a lock shared with other readers,
    // and answers whether the key was there.
    template <class TUse>
    bool Read(const TShapeKeyView& Key, TUse&& Use)
    {
        std::shared_lock<std::shared_mutex> guard(FLock);
        const auto it = FRuns.find(Key);
        if (it == FRuns.end())
            return false;
        Use(it->second);
        return true;
    }

    // Adds the key's run, shaped without the lock so that threads measuring
    // with the same face shape side by side, and calls Use with the run
    // kept. Shaping is a function of the key: a thread that finds the key
    // added meanwhile has the same run.
    template <class TUse>
    void Add(const TShapeKeyView& Key, TUnitRun Run, TUse&& Use)
    {
        std::unique_lock<std::shared_mutex> guard(FLock);
        if (const auto it = FRuns.find(Key); it != FRuns.end()) {
            Use(it->second);
            return;
        }
        const size_t glyphs = Run.GlyphCount();
        if (FGlyphs + glyphs > kMaxGlyphs) {
            FRuns.clear();
            FGlyphs = 0;
        }
        FGlyphs += glyphs;
        Use(FRuns.emplace(KeyString(Key), std::move(Run)).first->second);
    }

    // Texts longer than this are seldom met twice.
    static constexpr size_t kMaxText = 512;

private:
    static std::u16string KeyString(const TShapeKeyView& Key)
    {
        std::u16string key;
        key.reserve(Key.Features.size() * 4 + 1 + Key.Text.size());
        for (const TFontFeature& f : Key.Features) {
            const std::array<char16_t, 4> units = KeyUnits(f);
            key.append(units.begin(), units.end());
        }
        key.push_back(0);
        key.append(Key.Text);
        return key;
    }

    static constexpr size_t kMaxGlyphs = 1 << 18;
    // Shared by readers: a page's texts are measured on several threads,
    // nearly all of them words met before.
    std::shared_mutex FLock;
    std::unordered_map<std::u16string, TUnitRun, TShapeKeyHash, TShapeKeyEqual> FRuns;
    size_t FGlyphs = 0;
};

std::atomic<uint64_t> gFaceSerials { 0 };

struct TFontFace::TImpl {
    std::shared_ptr<TFreeTypeLibrary> Lib;
    mutable TShapeCache Shaped;
    // Never the same for two faces, as an address may be once one is freed.
    const uint64_t Serial = gFaceSerials.fetch_add(1, std::memory_order_relaxed) + 1;
    std::shared_ptr<const std::string> Bytes; // the font data of a face loaded from memory
    // A web font's tables as FreeType unpacked them, for HarfBuzz, which
    // reads plain TrueType and OpenType data only.
    std::shared_ptr<const std::string> Unpacked;
    FT_Face Face = nullptr;
    hb_font_t* Font = nullptr; // at a scale of one unit per font unit, immutable
    TDesignMetrics Design;
    // The face as cairo draws it, made on first use. Once made, it owns the
    // FreeType face: cairo may keep it in its caches after this face is
    // gone, so the FreeType face (and the bytes it reads) go with it.
    std::once_flag CairoOnce;
    cairo_font_face_t* Cairo = nullptr;

    // The faces characters missing here are drawn from, by character
    // (expired or null where none has it), under FallbackLock.
    std::mutex FallbackLock;
    std::unordered_map<char32_t, std::weak_ptr<const TFontFace>> FallbackFaces;
    // fontconfig's fallback list for the face, made on the first missing
    // character; read under the process-wide service's lock.
    FcFontSet* FallbackList = nullptr;
    bool FallbackListMade = false;

    // Shaping plans kept by what picks them (the text's direction, script
    // and language, and the features). Each word measured anew asked
    // HarfBuzz's own plan cache, whose search and key comparison cost about
    // a tenth of shaping a word. A face meets few kinds of text: a short
    // list, searched under its lock.
    struct TPlan {
        hb_segment_properties_t Props;
        std::vector<TFontFeature> Features;
        hb_shape_plan_t* Plan;
    };
    std::mutex PlanLock;
    std::vector<TPlan> Plans;

    // The plan for the buffer's properties and the features; it lives as
    // long as the face.
    hb_shape_plan_t* PlanFor(const hb_segment_properties_t& props, std::span<const TFontFeature> features,
        std::span<const hb_feature_t> hbFeatures)
    {
        std::lock_guard<std::mutex> g(PlanLock);
        for (const TPlan& p : Plans)
            if (hb_segment_properties_equal(&p.Props, &props)
                && std::equal(p.Features.begin(), p.Features.end(), features.begin(), features.end()))
                return p.Plan;
        unsigned coords = 0;
        const int* coord = hb_font_get_var_coords_normalized(Font, &coords);
        hb_shape_plan_t* plan = hb_shape_plan_create_cached2(hb_font_get_face(Font), &props, hbFeatures.data(),
            unsigned(hbFeatures.size()), coord, coords, nullptr);
        Plans.push_back({ props, { features.begin(), features.end() }, plan });
        return plan;
    }

    // Plain words: ASCII text none of whose glyphs a substitution or a
    // positioning other than kerning pairs and mark attachment can reach.
    // HarfBuzz gives such a word the glyphs' own advances and the kerning
    // of each pair of neighbours, nothing else, so its width is summed
    // from those (see PlainUnits) at a fraction of what shaping it costs;
    // a page's words are nearly all plain. Words with a Latin letter and
    // words of digits and marks alone (of no script) take plans of their
    // own, so each kind has its tables.
    struct TPlainWords {
        // Each ASCII character's glyph advance times two, plus one for a
        // letter; -1 where only shaping tells (or where the face has no
        // plain words of the kind at all).
        std::array<int32_t, 128> Chars {};
        // The kerning of each pair of ASCII characters by the first one's
        // code times 128 and the second's, shaped once when first met:
        // kUnknownKern until then, kNoPair for a pair that a ligature may
        // join or whose kerning is out of range.
        std::unique_ptr<std::atomic<int16_t>[]> Kerns;
        hb_shape_plan_t* Plan = nullptr;
        hb_segment_properties_t Props {};
    };
    static constexpr int16_t kUnknownKern = std::numeric_limits<int16_t>::min();
    static constexpr int16_t kNoPair = kUnknownKern + 1;
    static constexpr int kPlainFirst = 0x21, kPlainEnd = 0x7F;
    std::once_flag PlainOnce;
    std::atomic<bool> PlainReady { false };
    TPlainWords LetterWords, MarkWords;

    void FindPlainGlyphs(TPlainWords& Words, bool Letters);
    static size_t PairIndex(char16_t a, char16_t b) { return size_t(a) << 7 | b; }
    // Learns the kerning of every pair of neighbours in a plain text.
    void ShapePlainPairs(TPlainWords& Words, StringView Text);

    ~TImpl()
    {
        for (const TPlan& p : Plans)
            hb_shape_plan_destroy(p.Plan);
        hb_font_destroy(Font);
        if (FallbackList)
            FcFontSetDestroy(FallbackList);
        if (Cairo)
            cairo_font_face_destroy(Cairo);
        else if (Face) {
            std::lock_guard<std::recursive_mutex> g(Lib->Lock);
            FT_Done_Face(Face);
        }
    }
};

namespace {

// What a cairo face keeps alive of the face it was made from.
struct TCairoFaceHold {
    std::shared_ptr<TFreeTypeLibrary> Lib;
    std::shared_ptr<const std::string> Bytes;
    FT_Face Face;
};

cairo_user_data_key_t CairoHoldKey;

void ReleaseCairoFaceHold(void* data)
{
    auto* hold = static_cast<TCairoFaceHold*>(data);
    {
        std::lock_guard<std::recursive_mutex> g(hold->Lib->Lock);
        FT_Done_Face(hold->Face);
    }
    delete hold;
}

} // namespace

cairo_font_face_t* CairoFontFace(const TFontFace& face)
{
    TFontFace::TImpl& impl = const_cast<TFontFace::TImpl&>(face.Impl());
    std::call_once(impl.CairoOnce, [&impl] {
        // Unhinted outlines: glyphs are drawn where the unhinted advances
        // the face measures put them.
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(impl.Face, FT_LOAD_NO_HINTING);
        auto* hold = new TCairoFaceHold { impl.Lib, impl.Bytes, impl.Face };
        if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS
            || cairo_font_face_set_user_data(cf, &CairoHoldKey, hold, ReleaseCairoFaceHold) != CAIRO_STATUS_SUCCESS) {
            delete hold;
            cairo_font_face_destroy(cf);
            throw EFontError(u"Cannot make a drawing face of the font");
        }
        impl.Cairo = cf;
    });
    return impl.Cairo;
}

struct TFontService::TCore {
    std::shared_ptr<TFreeTypeLibrary> Lib = std::make_shared<TFreeTypeLibrary>();
    // Installed faces by file and index, so each file is opened once.
    std::map<std::pair<std::string, int>, TFontHandle> Installed;
    // Resolved installed faces by "lower-case family|weight|italic".
    std::map<std::string, TFontHandle> Resolved;
    // Custom faces by lower-case family; web fonts among them may wait to
    // be unpacked.
    std::map<String, std::vector<std::shared_ptr<TFontFace>>> Custom;
};

namespace {

// One shaping buffer per thread: hb_buffer_t is not shared between threads.
hb_buffer_t* ThreadBuffer()
{
    // HarfBuzz makes its default language (which guessing a text's
    // properties reads) on first use and publishes it with atomics of its
    // own, which ThreadSanitizer does not see: threads shaping a process's
    // first texts at once were reported. Made once here, under a guard it
    // sees.
    static const hb_language_t language = hb_language_get_default();
    (void)language;
    struct TBuffer {
        hb_buffer_t* B = hb_buffer_create();
        ~TBuffer() { hb_buffer_destroy(B); }
    };
    thread_local TBuffer buffer;
    hb_buffer_clear_contents(buffer.B);
    return buffer.B;
}

// Shapes the text into the buffer; with an item given, only its
// characters (the rest is their context), in the direction given.
void Shape(const TFontFace& face, StringView text, std::span<const TFontFeature> features, hb_buffer_t* buf,
    size_t itemStart = 0, size_t itemLength = StringView::npos, hb_direction_t direction = HB_DIRECTION_INVALID)
{
    // HarfBuzz's text length is an int; longer text is cut there.
    int len = int(std::min<size_t>(text.size(), std::numeric_limits<int>::max()));
    const int start = int(std::min<size_t>(itemStart, size_t(len)));
    const int count = int(std::min<size_t>(itemLength, size_t(len - start)));
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), len, start, count);
    len = count;
    if (direction != HB_DIRECTION_INVALID)
        hb_buffer_set_direction(buf, direction);
    hb_buffer_guess_segment_properties(buf);
    std::vector<hb_feature_t> hbFeatures;
    hbFeatures.reserve(features.size());
    for (const TFontFeature& f : features)
        hbFeatures.push_back({ f.Tag, f.Value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END });
    if (len == 0)
        return;
    // What hb_shape does, with the plan looked up in the face's own list.
    TFontFace::TImpl& impl = const_cast<TFontFace::TImpl&>(face.Impl());
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(buf, &props);
    hb_shape_plan_execute(impl.PlanFor(props, features, hbFeatures), impl.Font, buf, hbFeatures.data(),
        unsigned(hbFeatures.size()));
}

double GlyphAdvance(hb_font_t* font, hb_codepoint_t c)
{
    hb_codepoint_t glyph;
    if (!hb_font_get_nominal_glyph(font, c, &glyph))
        return -1;
    return double(hb_font_get_glyph_h_advance(font, glyph));
}

TDesignMetrics MeasureDesign(FT_Face ft, hb_font_t* font)
{
    TDesignMetrics m;
    m.Ascent = ft->ascender;
    m.Descent = -double(ft->descender);
    m.LineHeight = ft->height;
    double em = ft->units_per_EM;
    // FreeType gives the underline's centre, negative below the baseline.
    m.UnderlineThickness = ft->underline_thickness > 0 ? ft->underline_thickness : em / 14;
    m.UnderlinePosition = ft->underline_position != 0 ? -double(ft->underline_position) : m.UnderlineThickness;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        // OS/2 gives the top of the stroke.
        m.StrikeoutThickness = os2->yStrikeoutSize;
        m.StrikeoutPosition = os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0;
    } else {
        m.StrikeoutThickness = m.UnderlineThickness;
        m.StrikeoutPosition = m.Ascent * 0.3;
    }
    // The OS/2 table's x-height where it has one (version 2 on), else the
    // top of the glyph of x, else about half the ascent, as browsers guess.
    if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sxHeight > 0)
        m.XHeight = os2->sxHeight;
    else if (FT_UInt x = FT_Get_Char_Index(ft, 'x');
             x && FT_Load_Glyph(ft, x, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 && ft->glyph->metrics.height > 0)
        m.XHeight = double(ft->glyph->metrics.horiBearingY);
    else
        m.XHeight = m.Ascent * 0.56;
    m.SpaceWidth = std::max(0.0, GlyphAdvance(font, U' '));
    double sum = 0, minW = 0, first = -1;
    int count = 0;
    bool allEqual = true;
    for (hb_codepoint_t c = 0x21; c <= 0x7E; ++c) {
        double a = GlyphAdvance(font, c);
        if (a <= 0)
            continue;
        if (count == 0)
            first = minW = a;
        allEqual = allEqual && a == first;
        minW = std::min(minW, a);
        sum += a;
        ++count;
    }
    m.MinCharWidth = minW;
    m.AvgCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth
        : count > 0                                                          ? sum / count
                                                                             : m.SpaceWidth;
    m.Fixed = FT_IS_FIXED_WIDTH(ft) || (count > 1 && allEqual);
    return m;
}

int FaceWeight(FT_Face ft)
{
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0) {
        int w = os2->usWeightClass;
        // Some old fonts give the weight class as 1..9.
        return std::clamp(w < 10 ? w * 100 : w, 1, 1000);
    }
    return (ft->style_flags & FT_STYLE_FLAG_BOLD) ? FontWeightBold : FontWeightNormal;
}

// CSS font matching among the faces of one family: the slant first, then
// the nearest weight in the direction the CSS rules prefer.
const std::shared_ptr<TFontFace>& BestFace(
    const std::vector<std::shared_ptr<TFontFace>>& faces, int weight, bool italic)
{
    auto rank = [&](const std::shared_ptr<TFontFace>& f) {
        // A face standing for a range of weights is as near as the range.
        int w = std::clamp(weight, f->Weight(), f->WeightMax());
        int order, distance;
        if (w == weight)
            order = 0, distance = 0;
        else if (weight >= 400 && weight <= 500) {
            if (w > weight && w <= 500)
                order = 1, distance = w - weight;
            else if (w < weight)
                order = 2, distance = weight - w;
            else
                order = 3, distance = w - weight;
        } else if (weight < 400)
            order = w < weight ? 1 : 2, distance = std::abs(w - weight);
        else
            order = w > weight ? 1 : 2, distance = std::abs(w - weight);
        return std::make_tuple(f->Italic() != italic, order, distance);
    };
    return *std::min_element(faces.begin(), faces.end(),
        [&](const std::shared_ptr<TFontFace>& a, const std::shared_ptr<TFontFace>& b) { return rank(a) < rank(b); });
}

// FreeType's own error texts, through its documented error-list macros.
struct TFreeTypeError {
    int Code;
    const char* Text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) { e, s },
#define FT_ERROR_START_LIST const TFreeTypeError FreeTypeErrors[] = {
#define FT_ERROR_END_LIST { 0, nullptr } };
#include FT_ERRORS_H
// clang-format on

const char* FreeTypeErrorText(FT_Error err)
{
    for (const TFreeTypeError& e : FreeTypeErrors)
        if (e.Code == err && e.Text)
            return e.Text;
    return "unknown error";
}

struct TFcPattern {
    FcPattern* P;
    ~TFcPattern() { FcPatternDestroy(P); }
};

} // namespace

TFontFace::~TFontFace() = default;

TFontMetrics TFontFace::Metrics(double pixelHeight) const
{
    const TDesignMetrics& d = FImpl->Design;
    double s = pixelHeight / FUnitsPerEm;
    TFontMetrics m;
    m.Ascent = d.Ascent * s;
    m.Descent = d.Descent * s;
    m.LineHeight = d.LineHeight * s;
    m.XHeight = d.XHeight * s;
    m.UnderlinePosition = d.UnderlinePosition * s;
    m.UnderlineThickness = d.UnderlineThickness * s;
    m.StrikeoutPosition = d.StrikeoutPosition * s;
    m.StrikeoutThickness = d.StrikeoutThickness * s;
    m.SpaceWidth = d.SpaceWidth * s;
    m.AvgCharWidth = d.AvgCharWidth * s;
    m.MinCharWidth = d.MinCharWidth * s;
    m.Fixed = d.Fixed;
    return m;
}

namespace {

uint16_t BigU16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t BigU32(const uint8_t* p)
{
    return uint32_t(BigU16(p)) << 16 | BigU16(p + 2);
}

// What a positioning lookup does to the advances of a run of base glyphs.
enum class TPositioning {
    Offsets, // mark attachment: it moves marks and changes no advance
    Pairs, // kerning: each pair of neighbours on its own
    Other, // anything else, or a table that cannot be read
};

// The kind of the GPOS lookup at Index. A pair lookup adjusts pairs on
// their own only when it adjusts the first glyph of a pair alone (with
// the second also adjusted, HarfBuzz goes on after the pair, not from its
// second glyph) and skips no base glyph or ligature to find the second.
TPositioning PositioningOf(std::string_view Gpos, unsigned Index)
{
    const auto* d = reinterpret_cast<const uint8_t*>(Gpos.data());
    const auto in = [&](size_t at, size_t n) { return at + n <= Gpos.size(); };
    if (!in(0, 10))
        return TPositioning::Other;
    const size_t list = BigU16(d + 8);
    if (!in(list, 2) || Index >= BigU16(d + list) || !in(list + 2 + 2 * size_t(Index), 2))
        return TPositioning::Other;
    const size_t lookup = list + BigU16(d + list + 2 + 2 * size_t(Index));
    if (!in(lookup, 6))
        return TPositioning::Other;
    const unsigned type = BigU16(d + lookup), flags = BigU16(d + lookup + 2), count = BigU16(d + lookup + 4);
    constexpr unsigned kIgnoreBaseGlyphs = 2, kIgnoreLigatures = 4, kExtension = 9;
    std::optional<TPositioning> kind;
    for (unsigned i = 0; i < count; ++i) {
        if (!in(lookup + 6 + 2 * size_t(i), 2))
            return TPositioning::Other;
        size_t sub = lookup + BigU16(d + lookup + 6 + 2 * size_t(i));
        unsigned subType = type;
        if (type == kExtension) {
            if (!in(sub, 8) || BigU16(d + sub) != 1)
                return TPositioning::Other;
            subType = BigU16(d + sub + 2);
            sub += BigU32(d + sub + 4);
        }
        TPositioning k = TPositioning::Other;
        if (subType >= 4 && subType <= 6)
            k = TPositioning::Offsets;
        else if (subType == 2 && !(flags & (kIgnoreBaseGlyphs | kIgnoreLigatures)) && in(sub, 8)
            && (BigU16(d + sub) == 1 || BigU16(d + sub) == 2) && BigU16(d + sub + 6) == 0)
            k = TPositioning::Pairs;
        if (k == TPositioning::Other || (kind && *kind != k))
            return TPositioning::Other;
        kind = k;
    }
    return kind.value_or(TPositioning::Offsets);
}

// Calls Use with each glyph of the coverage table at At and its index
// there; false when the table cannot be read.
template <class TUse>
bool ForEachCovered(std::string_view Table, size_t At, TUse&& Use)
{
    const auto* d = reinterpret_cast<const uint8_t*>(Table.data());
    const auto in = [&](size_t at, size_t n) { return at + n <= Table.size(); };
    if (!in(At, 4))
        return false;
    const unsigned format = BigU16(d + At), count = BigU16(d + At + 2);
    if (format == 1 && in(At + 4, 2 * size_t(count))) {
        for (unsigned i = 0; i < count; ++i)
            Use(hb_codepoint_t(BigU16(d + At + 4 + 2 * size_t(i))), i);
        return true;
    }
    if (format == 2 && in(At + 4, 6 * size_t(count))) {
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* range = d + At + 4 + 6 * size_t(i);
            for (unsigned g = BigU16(range), last = BigU16(range + 2); g <= last; ++g)
                Use(hb_codepoint_t(g), BigU16(range + 4) + (g - BigU16(range)));
        }
        return true;
    }
    return false;
}

// Adds to Reached the glyphs of Words at which a lookup of a GSUB or GPOS
// table may apply in a text of Words' glyphs alone. A subtable applies at a
// glyph of its first coverage only (a ligature's first component, a
// context's first input glyph, an attached mark), and then only when the
// glyphs it wants after or before it are there: a ligature whose other
// components, or a context whose other coverages, hold none of Words'
// glyphs applies to no such text (accents composed with their letter, a
// dotless i before an accent). False when the lookup cannot be read.
bool AddLookupStarts(std::string_view Table, bool Gsub, unsigned Index, const hb_set_t* Words, hb_set_t* Reached,
    std::vector<std::pair<hb_codepoint_t, hb_codepoint_t>>& Joined)
{
    const auto* d = reinterpret_cast<const uint8_t*>(Table.data());
    const auto in = [&](size_t at, size_t n) { return at + n <= Table.size(); };
    if (!in(0, 10))
        return false;
    const size_t list = BigU16(d + 8);
    if (!in(list, 2) || Index >= BigU16(d + list) || !in(list + 2 + 2 * size_t(Index), 2))
        return false;
    const size_t lookup = list + BigU16(d + list + 2 + 2 * size_t(Index));
    if (!in(lookup, 6))
        return false;
    const unsigned type = BigU16(d + lookup), flags = BigU16(d + lookup + 2), count = BigU16(d + lookup + 4);
    const unsigned extension = Gsub ? 7 : 9, context = Gsub ? 5 : 7, chained = Gsub ? 6 : 8;
    constexpr unsigned kLigature = 4, kIgnoreBaseGlyphs = 2, kIgnoreLigatures = 4;
    // A ligature of a lookup that skips no base glyph or ligature joins
    // neighbours: it applies at its first glyph only when its second
    // follows.
    const bool neighbours = !(flags & (kIgnoreBaseGlyphs | kIgnoreLigatures));
    // Whether the coverage at At holds a glyph of Words.
    const auto meets = [&](size_t At, bool& Meets) {
        Meets = false;
        return ForEachCovered(Table, At, [&](hb_codepoint_t g, unsigned) { Meets = Meets || hb_set_has(Words, g); });
    };
    for (unsigned i = 0; i < count; ++i) {
        if (!in(lookup + 6 + 2 * size_t(i), 2))
            return false;
        size_t sub = lookup + BigU16(d + lookup + 6 + 2 * size_t(i));
        unsigned subType = type;
        if (type == extension) {
            if (!in(sub, 8) || BigU16(d + sub) != 1)
                return false;
            subType = BigU16(d + sub + 2);
            sub += BigU32(d + sub + 4);
        }
        if (subType == 0 || subType > 8 || subType == extension || !in(sub, 6))
            return false;
        const unsigned format = BigU16(d + sub);
        if (Gsub && subType == kLigature && format == 1) {
            bool read = true;
            const size_t sets = BigU16(d + sub + 4);
            const bool covered = ForEachCovered(Table, sub + BigU16(d + sub + 2), [&](hb_codepoint_t g, unsigned at) {
                if (!read || !hb_set_has(Words, g))
                    return;
                if (at >= sets || !in(sub + 6 + 2 * size_t(at), 2)) {
                    read = false;
                    return;
                }
                const size_t set = sub + BigU16(d + sub + 6 + 2 * size_t(at));
                if (!in(set, 2))
                    read = false;
                for (unsigned k = 0, n = read ? BigU16(d + set) : 0; k < n && read; ++k) {
                    const size_t lig = in(set + 2 + 2 * size_t(k), 2) ? set + BigU16(d + set + 2 + 2 * size_t(k)) : 0;
                    const unsigned parts = lig && in(lig, 4) ? BigU16(d + lig + 2) : 0;
                    if (!lig || parts == 0 || !in(lig + 4, 2 * size_t(parts - 1))) {
                        read = false;
                        break;
                    }
                    bool all = true;
                    for (unsigned c = 1; c < parts && all; ++c)
                        all = hb_set_has(Words, BigU16(d + lig + 4 + 2 * size_t(c - 1)));
                    if (all && parts >= 2 && neighbours)
                        Joined.emplace_back(g, BigU16(d + lig + 4));
                    else if (all)
                        hb_set_add(Reached, g);
                }
            });
            if (!covered || !read)
                return false;
            continue;
        }
        // Where the offset of the first coverage lies, and those of the
        // others a context wants.
        size_t first = sub + 2;
        std::vector<size_t> others;
        if (format == 3 && (subType == context || subType == chained)) {
            std::vector<size_t> all;
            size_t at = sub + 2;
            for (int part = 0; part < (subType == context ? 1 : 3); ++part) {
                if (!in(at, 2))
                    return false;
                const unsigned n = BigU16(d + at);
                // A context's count is followed by that of its lookups.
                const size_t offsets = at + (subType == context ? 4 : 2);
                if (!in(offsets, 2 * size_t(n)))
                    return false;
                for (unsigned k = 0; k < n; ++k)
                    all.push_back(offsets + 2 * size_t(k));
                // The first coverage is the first of the input's.
                if (part == (subType == context ? 0 : 1)) {
                    if (n == 0)
                        return false;
                    first = offsets;
                }
                at = offsets + 2 * size_t(n);
            }
            for (size_t o : all)
                if (o != first)
                    others.push_back(o);
        }
        bool wanted = true;
        for (size_t o : others) {
            bool m = false;
            if (!meets(sub + BigU16(d + o), m))
                return false;
            wanted = wanted && m;
        }
        if (!wanted)
            continue;
        if (!in(first, 2) || !ForEachCovered(Table, sub + BigU16(d + first), [&](hb_codepoint_t g, unsigned) {
                if (hb_set_has(Words, g))
                    hb_set_add(Reached, g);
            }))
            return false;
    }
    return true;
}

// A table of the face as HarfBuzz reads it; empty when it has none.
struct TFaceTable {
    hb_blob_t* Blob;
    std::string_view Data;
    TFaceTable(hb_face_t* Face, hb_tag_t Tag)
        : Blob(hb_face_reference_table(Face, Tag))
    {
        unsigned length = 0;
        const char* data = hb_blob_get_data(Blob, &length);
        if (data)
            Data = std::string_view(data, length);
    }
    ~TFaceTable() { hb_blob_destroy(Blob); }
    TFaceTable(const TFaceTable&) = delete;
    TFaceTable& operator=(const TFaceTable&) = delete;
};

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

void TFontFace::TImpl::FindPlainGlyphs(TPlainWords& Words, bool Letters)
{
    TPlainWords& w = Words;
    w.Chars.fill(-1);
    hb_face_t* face = hb_font_get_face(Font);
    // Apple's layout tables shape by rules of their own.
    const auto has = [face](const char* tag) {
        hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
        const unsigned length = hb_blob_get_length(blob);
        hb_blob_destroy(blob);
        return length > 0;
    };
    for (const char* tag : { "morx", "mort", "kerx", "trak" })
        if (has(tag))
            return;
    // What HarfBuzz guesses for a text of the kind.
    hb_buffer_t* sample = ThreadBuffer();
    hb_buffer_add_utf8(sample, Letters ? "a" : "0", 1, 0, 1);
    hb_buffer_guess_segment_properties(sample);
    hb_buffer_get_segment_properties(sample, &w.Props);
    hb_buffer_clear_contents(sample);
    w.Plan = PlanFor(w.Props, {}, {});
    // The old kerning table shares a pair's kerning between its glyphs; it
    // is applied unless the positioning table kerns the text's script and
    // language, found as HarfBuzz finds them.
    if (has("kern")) {
        hb_tag_t scripts[HB_OT_MAX_TAGS_PER_SCRIPT], languages[HB_OT_MAX_TAGS_PER_LANGUAGE];
        unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT, languageCount = HB_OT_MAX_TAGS_PER_LANGUAGE;
        hb_ot_tags_from_script_and_language(
            w.Props.script, w.Props.language, &scriptCount, scripts, &languageCount, languages);
        unsigned script = 0, language = 0, feature = 0;
        hb_tag_t chosen = 0;
        // A script not found falls back to the default one, or to none.
        hb_ot_layout_table_select_script(face, HB_OT_TAG_GPOS, scriptCount, scripts, &script, &chosen);
        if (!hb_ot_layout_has_positioning(face) || script == HB_OT_LAYOUT_NO_SCRIPT_INDEX)
            return;
        hb_ot_layout_script_select_language(face, HB_OT_TAG_GPOS, script, languageCount, languages, &language);
        if (!hb_ot_layout_language_find_feature(face, HB_OT_TAG_GPOS, script, language, HB_TAG('k', 'e', 'r', 'n'), &feature))
            return;
    }

    // The glyphs plain words may be made of.
    hb_set_t* words = hb_set_create();
    std::array<hb_codepoint_t, 128> glyphOf;
    glyphOf.fill(HB_SET_VALUE_INVALID);
    for (char16_t c = kPlainFirst; c < kPlainEnd; ++c) {
        hb_codepoint_t glyph = 0;
        // A mark has no advance of its own once positioned, and pairs
        // look past it.
        if ((Letters || !IsAsciiLetter(c)) && hb_font_get_nominal_glyph(Font, c, &glyph)
            && hb_ot_layout_get_glyph_class(face, glyph) != HB_OT_LAYOUT_GLYPH_CLASS_MARK) {
            hb_set_add(words, glyph);
            glyphOf[c] = glyph;
        }
    }
    // Those of them a lookup may apply at: a substitution, or a
    // positioning that may change advances otherwise than pair by pair.
    hb_set_t* reached = hb_set_create();
    std::vector<std::pair<hb_codepoint_t, hb_codepoint_t>> joined;
    bool readable = true;
    for (const hb_tag_t table : { HB_OT_TAG_GSUB, HB_OT_TAG_GPOS }) {
        const TFaceTable data(face, table);
        hb_set_t* lookups = hb_set_create();
        hb_ot_shape_plan_collect_lookups(w.Plan, table, lookups);
        // HarfBuzz applies the features of fractions only about a
        // fraction slash, which no ASCII text has: lookups of theirs
        // alone apply to no plain word.
        std::vector<hb_tag_t> tags(64);
        std::vector<hb_tag_t> kept;
        for (unsigned start = 0, n = 64; n == 64; start += n) {
            n = 64;
            hb_ot_layout_table_get_feature_tags(face, table, start, &n, tags.data());
            for (unsigned i = 0; i < n; ++i)
                if (tags[i] != HB_TAG('f', 'r', 'a', 'c') && tags[i] != HB_TAG('n', 'u', 'm', 'r')
                    && tags[i] != HB_TAG('d', 'n', 'o', 'm'))
                    kept.push_back(tags[i]);
        }
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        kept.push_back(HB_TAG_NONE);
        hb_set_t* applied = hb_set_create();
        hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, kept.data(), applied);
        hb_set_intersect(lookups, applied);
        hb_set_destroy(applied);
        const bool gsub = table == HB_OT_TAG_GSUB;
        for (hb_codepoint_t l = HB_SET_VALUE_INVALID; readable && hb_set_next(lookups, &l);)
            if (gsub || PositioningOf(data.Data, l) == TPositioning::Other)
                readable = AddLookupStarts(data.Data, gsub, l, words, reached, joined);
        hb_set_destroy(lookups);
    }
    if (!readable) {
        hb_set_destroy(words);
        hb_set_destroy(reached);
        return;
    }

    for (char16_t c = kPlainFirst; c < kPlainEnd; ++c)
        if (glyphOf[c] != HB_SET_VALUE_INVALID && !hb_set_has(reached, glyphOf[c]))
            w.Chars[c] = int32_t(hb_font_get_glyph_h_advance(Font, glyphOf[c])) * 2 + IsAsciiLetter(c);
    hb_set_destroy(words);
    hb_set_destroy(reached);
    w.Kerns = std::make_unique<std::atomic<int16_t>[]>(size_t(128 * 128));
    for (size_t i = 0; i < 128 * 128; ++i)
        w.Kerns[i].store(kUnknownKern, std::memory_order_relaxed);
    for (const auto& [first, second] : joined)
        for (char16_t a = kPlainFirst; a < kPlainEnd; ++a)
            for (char16_t b = kPlainFirst; b < kPlainEnd; ++b)
                if (glyphOf[a] == first && glyphOf[b] == second)
                    w.Kerns[PairIndex(a, b)].store(kNoPair, std::memory_order_relaxed);
}

void TFontFace::TImpl::ShapePlainPairs(TPlainWords& Words, StringView Text)
{
    // Kerning adjusts the first glyph of a pair alone, so each glyph's
    // advance in the shaped word is its own and the kerning of it with the
    // next one; the last glyph keeps its own. A shaping that does not
    // answer so teaches nothing. A thread shaping the same pairs meanwhile
    // finds the same.
    hb_buffer_t* buf = ThreadBuffer();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(Text.data()), int(Text.size()), 0, int(Text.size()));
    hb_buffer_set_segment_properties(buf, &Words.Props);
    hb_shape_plan_execute(Words.Plan, Font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    if (n != Text.size() || pos[n - 1].x_advance != Words.Chars[Text[n - 1]] >> 1)
        return;
    for (unsigned i = 0; i + 1 < n; ++i) {
        std::atomic<int16_t>& slot = Words.Kerns[PairIndex(Text[i], Text[i + 1])];
        const int64_t kern = int64_t(pos[i].x_advance) - (Words.Chars[Text[i]] >> 1);
        if (slot.load(std::memory_order_relaxed) == kUnknownKern)
            slot.store(kern > kNoPair && kern <= std::numeric_limits<int16_t>::max() ? int16_t(kern) : kNoPair,
                std::memory_order_relaxed);
    }
}

namespace {

enum class TPlainSum { Plain, NotPlain, NoLetter };

// The width in font units of a text of the kind of Words (of a word with a
// letter when Letters).
template <bool Letters>
[[gnu::always_inline]] inline TPlainSum SumPlainUnits(
    TFontFace::TImpl& Impl, TFontFace::TImpl::TPlainWords& Words, StringView Text, int64_t& Units)
{
    using TImpl = TFontFace::TImpl;
    // One pass sums what the tables know; a pair not met before is
    // learnt from the word shaped, and the sum taken again.
    const int32_t* chars = Words.Chars.data();
    const std::atomic<int16_t>* kerns = Words.Kerns.get();
    for (int pass = 0; pass < 2; ++pass) {
        char16_t before = Text[0];
        int32_t letters = before < 0x80 ? chars[before] : -1;
        if (letters < 0)
            return TPlainSum::NotPlain;
        int64_t units = letters >> 1;
        // The pairs not met before lie from the one at firstUnknown to the
        // one ending at lastUnknown.
        size_t firstUnknown = 0, lastUnknown = 0;
        for (size_t i = 1; i < Text.size(); ++i) {
            const char16_t c = Text[i];
            const int32_t plain = c < 0x80 ? chars[c] : -1;
            if (plain < 0)
                return TPlainSum::NotPlain;
            letters |= plain;
            int32_t kern = kerns[TImpl::PairIndex(before, c)].load(std::memory_order_relaxed);
            if (kern <= TImpl::kNoPair) {
                if (kern == TImpl::kNoPair)
                    return TPlainSum::NotPlain;
                if (!lastUnknown)
                    firstUnknown = i - 1;
                lastUnknown = i;
                kern = 0;
            }
            units += (plain >> 1) + kern;
            before = c;
        }
        if (Letters && !(letters & 1))
            return TPlainSum::NoLetter;
        if (!lastUnknown) {
            Units = units;
            return TPlainSum::Plain;
        }
        // Shaping costs by the glyph: only the part of the word with the
        // pairs to learn is shaped, a text as plain as the word.
        if (pass == 0)
            Impl.ShapePlainPairs(Words, Text.substr(firstUnknown, lastUnknown + 1 - firstUnknown));
    }
    return TPlainSum::NotPlain;
}

// The width in font units of a plain word (see TImpl::TPlainWords), or
// false for a text HarfBuzz must shape.
[[gnu::always_inline]] inline bool PlainUnits(const TFontFace& Face, StringView Text, int64_t& Units)
{
    TFontFace::TImpl& impl = const_cast<TFontFace::TImpl&>(Face.Impl());
    if (!impl.PlainReady.load(std::memory_order_acquire)) {
        std::call_once(impl.PlainOnce, [&impl] {
            impl.FindPlainGlyphs(impl.LetterWords, true);
            impl.FindPlainGlyphs(impl.MarkWords, false);
        });
        impl.PlainReady.store(true, std::memory_order_release);
    }
    switch (SumPlainUnits<true>(impl, impl.LetterWords, Text, Units)) {
    case TPlainSum::Plain:
        return true;
    case TPlainSum::NoLetter:
        return SumPlainUnits<false>(impl, impl.MarkWords, Text, Units) == TPlainSum::Plain;
    default:
        return false;
    }
}

// The buffer's glyphs, shaped, into Glyphs; their width in font units.
int64_t TakeGlyphs(hb_buffer_t* buf, std::vector<TUnitGlyph>& Glyphs)
{
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    Glyphs.resize(n);
    int64_t width = 0;
    for (unsigned i = 0; i < n; ++i) {
        Glyphs[i] = { info[i].codepoint, info[i].cluster, pos[i].x_offset, pos[i].y_offset, pos[i].x_advance };
        width += pos[i].x_advance;
    }
    return width;
}

// Characters that belong to the one before them: marks, joiners,
// variation selectors, emoji modifiers and tags. They go with the face of
// that character when it has them, so that a cluster is shaped whole.
bool JoinsPrevious(char32_t c)
{
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)
        || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// A private-use character is a picture only the face that defines it
// knows (an icon font's): another face's glyph at that number is another
// picture, so it stays the face's missing glyph, as Chromium draws it.
bool PrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// The text cut by the face each character is found in, each piece shaped
// in its face (with the whole text as its context); null when the face
// lacks no character another face has.
std::shared_ptr<const TFallbackRun> ShapeFallback(
    const TFontFace& face, StringView text, std::span<const TFontFeature> features, hb_direction_t direction)
{
    struct TCut {
        const TFontFace* Face;
        TFontHandle Handle; // null for the face itself
        size_t Start, End;
    };
    std::vector<TCut> cuts;
    bool other = false;
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        size_t n = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            n = 2;
        }
        const TFontFace* chosen = &face;
        TFontHandle handle;
        if (c >= 0x20 && !cuts.empty() && cuts.back().Face != &face && JoinsPrevious(c)
            && cuts.back().Face->HasChar(c)) {
            chosen = cuts.back().Face;
            handle = cuts.back().Handle;
        } else if (c >= 0x20 && !face.HasChar(c) && !PrivateUse(c)) {
            if (JoinsPrevious(c) && !cuts.empty() && cuts.back().Face->HasChar(c)) {
                chosen = cuts.back().Face;
                handle = cuts.back().Handle;
            } else if (TFontHandle found = TFontService::Default().FallbackFace(face, c)) {
                chosen = found.get();
                handle = std::move(found);
            }
        }
        if (!cuts.empty() && cuts.back().Face == chosen)
            cuts.back().End = i + n;
        else
            cuts.push_back({ chosen, std::move(handle), i, i + n });
        other = other || chosen != &face;
        i += n;
    }
    if (!other)
        return nullptr;
    auto run = std::make_shared<TFallbackRun>();
    for (const TCut& cut : cuts) {
        TFallbackPiece piece;
        piece.Face = cut.Handle;
        piece.Own = cut.Face == &face;
        piece.UnitsPerEm = cut.Face->UnitsPerEm();
        piece.TextStart = uint32_t(cut.Start);
        piece.TextLength = uint32_t(cut.End - cut.Start);
        hb_buffer_t* buf = ThreadBuffer();
        Shape(*cut.Face, text, features, buf, cut.Start, cut.End - cut.Start, direction);
        piece.Width = TakeGlyphs(buf, piece.Glyphs);
        run->WidthEm += double(piece.Width) / piece.UnitsPerEm;
        run->Pieces.push_back(std::move(piece));
    }
    if (HB_DIRECTION_IS_BACKWARD(direction))
        std::reverse(run->Pieces.begin(), run->Pieces.end());
    return run;
}

void ShapeUnits(const TFontFace& face, StringView text, std::span<const TFontFeature> features, TUnitRun& run)
{
    hb_buffer_t* buf = ThreadBuffer();
    Shape(face, text, features, buf);
    run.Width = TakeGlyphs(buf, run.Glyphs);
    // Glyph 0 is the face's missing glyph; control characters have none
    // to fall back on.
    const bool missing = std::any_of(run.Glyphs.begin(), run.Glyphs.end(),
        [&](const TUnitGlyph& g) { return g.GlyphId == 0 && g.Cluster < text.size() && text[g.Cluster] >= 0x20; });
    if (missing)
        run.Fallback = ShapeFallback(face, text, features, hb_buffer_get_direction(buf));
}

// Calls Use with the text's run in font units.
template <class TUse>
void WithUnitRun(const TFontFace& face, StringView text, std::span<const TFontFeature> features, TUse&& Use)
{
    if (text.size() > TShapeCache::kMaxText) {
        TUnitRun run;
        ShapeUnits(face, text, features, run);
        Use(run);
        return;
    }
    TShapeCache& cache = face.Impl().Shaped;
    const TShapeKeyView key { features, text };
    if (cache.Read(key, Use))
        return;
    TUnitRun run;
    ShapeUnits(face, text, features, run);
    cache.Add(key, std::move(run), Use);
}

} // namespace

namespace {

// The widths of short texts measured last on this thread, by face and
// characters, for texts without features. Layout measures every word of a
// page, nearly all of them met before: the shared cache answers them too,
// but behind its lock and a search of its table, which cost several times
// what this look-up does. A slot holds one text; a new one takes its place.
class TWidthFront {
public:
    static constexpr size_t kMaxText = 12;

    // The slot for the face's text, which holds its width when Holds says so.
    struct TSlot {
        uint64_t Serial = 0;
        int64_t Units = 0;
        uint16_t Length = 0;
        std::array<char16_t, kMaxText> Text {};

        bool Holds(uint64_t ASerial, StringView AText) const
        {
            return Serial == ASerial && Length == AText.size()
                && std::equal(AText.begin(), AText.end(), Text.begin());
        }
        void Keep(uint64_t ASerial, StringView AText, int64_t AUnits)
        {
            Serial = ASerial;
            Units = AUnits;
            Length = uint16_t(AText.size());
            std::copy(AText.begin(), AText.end(), Text.begin());
        }
    };

    TSlot& SlotOf(uint64_t Serial, StringView Text)
    {
        if (!FSlots)
            FSlots = std::make_unique<TSlot[]>(kSlots);
        uint64_t h = (0xCBF29CE484222325ull ^ Serial) * 0x100000001B3ull;
        for (char16_t c : Text)
            h = (h ^ c) * 0x100000001B3ull;
        return FSlots[(h ^ (h >> 29)) & (kSlots - 1)];
    }

private:
    // 96 KB a thread: the renderer measures on a few threads at once, and
    // twice the room saves a third of a percent of a long page's layout.
    static constexpr size_t kSlots = 2048;
    // Made on a thread's first measure: threads that never measure keep
    // no room for it.
    std::unique_ptr<TSlot[]> FSlots;
};

thread_local TWidthFront tWidthFront;

} // namespace

namespace {

// The width of the text in pixels, with the characters the face lacks in
// their fallback faces or not.
template <bool Fallback>
[[gnu::always_inline]] inline double MeasureWidth(
    const TFontFace& Face, StringView Text, double PixelHeight, std::span<const TFontFeature> Features)
{
    if (Text.empty())
        return 0;
    const double scale = PixelHeight / Face.UnitsPerEm();
    int64_t units = 0;
    if (Features.empty() && PlainUnits(Face, Text, units))
        return double(units) * scale;
    // The front keeps the widths of texts in this face alone: a text with
    // a fallback piece is answered by the shared cache each time.
    const uint64_t serial = Face.Impl().Serial;
    TWidthFront::TSlot* slot = nullptr;
    if (Features.empty() && Text.size() <= TWidthFront::kMaxText) {
        slot = &tWidthFront.SlotOf(serial, Text);
        if (slot->Holds(serial, Text))
            return double(slot->Units) * scale;
    }
    double width = 0;
    WithUnitRun(Face, Text, Features, [&](const TUnitRun& run) {
        if (slot && !run.Fallback)
            slot->Keep(serial, Text, run.Width);
        if constexpr (Fallback)
            width = run.Fallback ? run.Fallback->WidthEm * PixelHeight : double(run.Width) * scale;
        else
            width = double(run.Width) * scale;
    });
    return width;
}

void PlaceGlyphs(std::span<const TUnitGlyph> Units, double Scale, double& Pen, TShapedGlyph* Out)
{
    int64_t pen = 0;
    for (const TUnitGlyph& u : Units) {
        *Out++ = { u.GlyphId, u.Cluster, Pen + double(pen + u.XOffset) * Scale, -double(u.YOffset) * Scale,
            double(u.XAdvance) * Scale };
        pen += u.XAdvance;
    }
    Pen += double(pen) * Scale;
}

} // namespace

double TFontFace::MeasureText(StringView text, double pixelHeight, std::span<const TFontFeature> features) const
{
    return MeasureWidth<false>(*this, text, pixelHeight, features);
}

double TFontFace::MeasureTextWithFallback(
    StringView text, double pixelHeight, std::span<const TFontFeature> features) const
{
    return MeasureWidth<true>(*this, text, pixelHeight, features);
}

TGlyphRun TFontFace::ShapeText(StringView text, double pixelHeight, std::span<const TFontFeature> features) const
{
    TGlyphRun run;
    if (text.empty())
        return run;
    WithUnitRun(*this, text, features, [&](const TUnitRun& units) {
        run.Glyphs.resize(units.Glyphs.size());
        run.Width = 0;
        PlaceGlyphs(units.Glyphs, pixelHeight / FUnitsPerEm, run.Width, run.Glyphs.data());
    });
    return run;
}

TGlyphRun TFontFace::ShapeTextWithFallback(
    StringView text, double pixelHeight, std::span<const TFontFeature> features) const
{
    TGlyphRun run;
    if (text.empty())
        return run;
    WithUnitRun(*this, text, features, [&](const TUnitRun& units) {
        if (!units.Fallback) {
            run.Glyphs.resize(units.Glyphs.size());
            PlaceGlyphs(units.Glyphs, pixelHeight / FUnitsPerEm, run.Width, run.Glyphs.data());
            return;
        }
        run.Glyphs.resize(units.GlyphCount() - units.Glyphs.size());
        size_t at = 0;
        for (const TFallbackPiece& p : units.Fallback->Pieces) {
            TGlyphRunFace span { at, p.Glyphs.size(), p.TextStart, p.TextLength, p.Face.lock() };
            const double scale = pixelHeight / p.UnitsPerEm;
            if (p.Own || span.Face)
                PlaceGlyphs(p.Glyphs, scale, run.Width, run.Glyphs.data() + at);
            else {
                // A fallback face is gone only with the process-wide
                // service: its glyphs are left out rather than drawn in
                // another face, and their room kept.
                span.GlyphCount = 0;
                run.Width += double(p.Width) * scale;
            }
            at += span.GlyphCount;
            run.Faces.push_back(std::move(span));
        }
        run.Glyphs.resize(at);
    });
    return run;
}

bool TFontFace::HasChar(char32_t c) const
{
    hb_codepoint_t glyph;
    return hb_font_get_nominal_glyph(FImpl->Font, c, &glyph) && glyph != 0;
}

FT_Face FreeTypeFace(const TFontFace& face)
{
    return face.Impl().Face;
}

std::unique_lock<std::recursive_mutex> FreeTypeLock(const TFontFace& face)
{
    return std::unique_lock<std::recursive_mutex>(face.Impl().Lib->Lock);
}

uint32_t MakeFontTag(std::string_view tag)
{
    return hb_tag_from_string(tag.data(), int(tag.size()));
}

std::vector<TFontFeature> ParseFontFeatures(StringView text)
{
    // Asked for each measured word, nearly always with nothing or "normal":
    // those answer without a string made.
    std::vector<TFontFeature> out;
    const StringView all = TrimView(text);
    if (all.empty() || SameTextASCII(all, u"normal"))
        return out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == StringView::npos)
            end = text.size();
        const std::string item = StringToUTF8(TrimView(text.substr(start, end - start)));
        hb_feature_t f;
        if (!item.empty() && hb_feature_from_string(item.c_str(), int(item.size()), &f))
            out.push_back({ f.tag, f.value });
        start = end + 1;
    }
    return out;
}

TFontService::TFontService()
    : FCore(std::make_shared<TCore>())
{
}

TFontService::~TFontService() = default;

TFontService& TFontService::Default()
{
    static TFontService service;
    return service;
}

std::unique_lock<std::recursive_mutex> TFontService::Hold()
{
    return std::unique_lock<std::recursive_mutex>(FCore->Lib->Lock);
}

namespace {

bool IsWebFont(std::string_view start)
{
    return start.starts_with("wOFF") || start.starts_with("wOF2");
}

// The first bytes of a font file, enough for its signature.
std::string FileStart(const std::string& path)
{
    std::string start(4, '\0');
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        start.resize(std::fread(start.data(), 1, start.size(), f));
        std::fclose(f);
    } else
        start.clear();
    return start;
}

} // namespace

std::shared_ptr<TFontFace> TFontService::LoadFace(
    const std::string& path, std::shared_ptr<const std::string> bytes, int faceIndex)
{
    String where = bytes ? String(u"font data") : Format(u"font file \"%s\"", { path });
    if (faceIndex < 0)
        throw EFontError(Format(u"Cannot load %s: invalid face index %d", { where, faceIndex }));
    auto face = std::shared_ptr<TFontFace>(new TFontFace());
    face->FImpl = std::make_unique<TFontFace::TImpl>();
    TFontFace::TImpl& impl = *face->FImpl;
    impl.Lib = FCore->Lib;
    impl.Bytes = bytes;
    FT_Error err = bytes ? FT_New_Memory_Face(impl.Lib->Library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                       FT_Long(bytes->size()), faceIndex, &impl.Face)
                         : FT_New_Face(impl.Lib->Library, path.c_str(), faceIndex, &impl.Face);
    if (err != 0) {
        impl.Face = nullptr;
        throw EFontError(Format(u"Cannot load %s: %s", { where, FreeTypeErrorText(err) }));
    }
    FT_Face ft = impl.Face;
    if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft) || ft->units_per_EM == 0)
        throw EFontError(Format(u"Cannot load %s: not a TrueType or OpenType font", { where }));

    // WOFF and WOFF2 (a web page's @font-face) come in compressed; FreeType
    // unpacks them and answers a request for the whole font with the
    // unpacked data.
    if (IsWebFont(bytes ? std::string_view(*bytes) : FileStart(path))) {
        FT_ULong length = 0;
        std::string unpacked;
        if (FT_Load_Sfnt_Table(ft, 0, 0, nullptr, &length) == 0 && length > 0) {
            unpacked.resize(length);
            if (FT_Load_Sfnt_Table(ft, 0, 0, reinterpret_cast<FT_Byte*>(unpacked.data()), &length) != 0)
                unpacked.clear();
        }
        if (unpacked.empty())
            throw EFontError(Format(u"Cannot load %s: damaged or unsupported font", { where }));
        impl.Unpacked = std::make_shared<const std::string>(std::move(unpacked));
    }
    const std::string* data = impl.Unpacked ? impl.Unpacked.get() : bytes.get();
    // A file face is read by HarfBuzz where FreeType holds it (a mapping of
    // the file): a second mapping would make every page both read resident
    // twice. The HarfBuzz font goes before the FreeType face does.
    const FT_Stream stream = ft->stream;
    const bool shared = !data && stream && stream->base && stream->size > 0;
    hb_blob_t* blob = data ? hb_blob_create(data->data(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr)
        : shared           ? hb_blob_create(reinterpret_cast<const char*>(stream->base), unsigned(stream->size),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr)
                           : hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob)
        throw EFontError(Format(u"Cannot load %s", { where }));
    hb_face_t* hbFace = hb_face_create(blob, unsigned(faceIndex) & 0xFFFF);
    hb_blob_destroy(blob);
    impl.Font = hb_font_create(hbFace);
    unsigned glyphs = hb_face_get_glyph_count(hbFace);
    hb_face_destroy(hbFace);
    if (faceIndex >> 16)
        hb_font_set_var_named_instance(impl.Font, unsigned(faceIndex >> 16) - 1);
    hb_font_make_immutable(impl.Font);
    impl.Design = MeasureDesign(ft, impl.Font);
    // A face whose tables HarfBuzz cannot read (a damaged or cut file) has
    // no glyphs or no advances to measure text with.
    if (glyphs == 0 || (impl.Design.SpaceWidth <= 0 && impl.Design.MinCharWidth <= 0))
        throw EFontError(Format(u"Cannot load %s: damaged or unsupported font", { where }));

    face->FFamily = UTF8ToString(ft->family_name ? ft->family_name : "");
    face->FFileName = UTF8ToString(path);
    face->FFaceIndex = faceIndex;
    face->FWeight = face->FWeightMax = FaceWeight(ft);
    face->FItalic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->FUnitsPerEm = ft->units_per_EM;
    return face;
}

std::vector<String> TFontService::InstalledFamilies()
{
    std::lock_guard<std::recursive_mutex> g(FCore->Lib->Lock);
    std::vector<String> names;
    TFcPattern pat { FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr) };
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat.P, os);
    FcObjectSetDestroy(os);
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* format = nullptr;
            if (FcPatternGetString(fs->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch
                && std::string_view(reinterpret_cast<char*>(format)) != "TrueType"
                && std::string_view(reinterpret_cast<char*>(format)) != "CFF")
                continue;
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                names.push_back(UTF8ToString(reinterpret_cast<char*>(family)));
        }
        FcFontSetDestroy(fs);
    }
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return CompareText(a, b) < 0; });
    names.erase(
        std::unique(names.begin(), names.end(), [](const String& a, const String& b) { return SameText(a, b); }),
        names.end());
    return names;
}

TFontHandle TFontService::Resolve(StringView family, int weight, bool italic)
{
    String lower = LowerCase(family);
    {
        std::lock_guard<std::recursive_mutex> g(FCore->Lib->Lock);
        auto custom = FCore->Custom.find(lower);
        if (custom != FCore->Custom.end()) {
            // A face that fails to unpack goes, as one that failed to load
            // would never have come: the next best answers, or else the
            // installed fonts.
            std::vector<std::shared_ptr<TFontFace>>& faces = custom->second;
            while (!faces.empty()) {
                const std::shared_ptr<TFontFace> best = BestFace(faces, weight, italic);
                if (best->FImpl || Unpack(*best))
                    return best;
                std::erase(faces, best);
            }
            FCore->Custom.erase(custom);
        }
    }
    // What fontconfig answers and the faces of installed files are the same
    // for every service: they are found once in the process, in the
    // process-wide service's tables. A private service (each markup image's
    // document has one) otherwise asked fontconfig again for every family,
    // at about 4 M instructions a request.
    TFontService& installed = Default();
    std::lock_guard<std::recursive_mutex> g(installed.FCore->Lib->Lock);
    std::string key = StringToUTF8(lower) + "|" + std::to_string(weight) + "|" + (italic ? "i" : "r");
    auto found = installed.FCore->Resolved.find(key);
    if (found != installed.FCore->Resolved.end())
        return found->second;
    TFontHandle face = installed.ResolveInstalled(StringToUTF8(family), weight, italic);
    installed.FCore->Resolved.emplace(key, face);
    return face;
}

TFontHandle TFontService::ResolveInstalled(const std::string& family, int weight, bool italic)
{
    TFcPattern pat { FcPatternCreate() };
    FcPatternAddString(pat.P, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pat.P, FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pat.P, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat.P, FcMatchPattern);
    FcDefaultSubstitute(pat.P);

    auto load = [this](FcPattern* m) { return LoadInstalled(m); };

    FcResult result;
    if (FcPattern* m = FcFontMatch(nullptr, pat.P, &result)) {
        TFontHandle face = load(m);
        FcPatternDestroy(m);
        if (face)
            return face;
    }
    // The best match is not usable (a bitmap or Type 1 font): the next ones.
    if (FcFontSet* fs = FcFontSort(nullptr, pat.P, FcTrue, nullptr, &result)) {
        TFontHandle face;
        for (int i = 0; i < fs->nfont && !face; ++i)
            face = load(fs->fonts[i]);
        FcFontSetDestroy(fs);
        if (face)
            return face;
    }
    throw EFontError(Format(u"No usable font for family \"%s\"", { family }));
}

TFontHandle TFontService::LoadInstalled(FcPattern* m)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    std::pair<std::string, int> key(reinterpret_cast<char*>(file), index);
    auto it = FCore->Installed.find(key);
    if (it != FCore->Installed.end())
        return it->second;
    try {
        std::shared_ptr<TFontFace> face = LoadFace(key.first, nullptr, index);
        FcChar8* name = nullptr;
        if (FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch)
            face->FFamily = UTF8ToString(reinterpret_cast<char*>(name));
        FCore->Installed.emplace(key, face);
        return face;
    } catch (const EFontError&) {
        // Kept as unusable, so that a fallback search does not read it again.
        FCore->Installed.emplace(key, nullptr);
        return nullptr;
    }
}

TFontHandle TFontService::FallbackFace(const TFontFace& face, char32_t c)
{
    TFontFace::TImpl& impl = const_cast<TFontFace::TImpl&>(face.Impl());
    {
        std::lock_guard<std::mutex> g(impl.FallbackLock);
        if (const auto it = impl.FallbackFaces.find(c); it != impl.FallbackFaces.end())
            return it->second.lock();
    }
    // Installed faces are the process-wide service's, whichever service
    // made the face.
    TFontService& installed = Default();
    TFontHandle found;
    {
        std::lock_guard<std::recursive_mutex> g(installed.FCore->Lib->Lock);
        if (!impl.FallbackListMade) {
            impl.FallbackListMade = true;
            TFcPattern pat { FcPatternCreate() };
            const std::string family = StringToUTF8(face.FamilyName());
            FcPatternAddString(pat.P, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddDouble(pat.P, FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(face.Weight(), 1, 1000)));
            FcPatternAddInteger(pat.P, FC_SLANT, face.Italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcPatternAddBool(pat.P, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(nullptr, pat.P, FcMatchPattern);
            FcDefaultSubstitute(pat.P);
            FcResult result;
            impl.FallbackList = FcFontSort(nullptr, pat.P, FcFalse, nullptr, &result);
        }
        for (int i = 0; impl.FallbackList && i < impl.FallbackList->nfont && !found; ++i) {
            FcPattern* m = impl.FallbackList->fonts[i];
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(m, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, c))
                continue;
            TFontHandle candidate = installed.LoadInstalled(m);
            if (candidate && candidate.get() != &face && candidate->HasChar(c))
                found = std::move(candidate);
        }
    }
    std::lock_guard<std::mutex> g(impl.FallbackLock);
    impl.FallbackFaces.emplace(c, found);
    return found;
}

TFontHandle TFontService::AddFontFile(StringView family, const String& fileName, int faceIndex)
{
    std::lock_guard<std::recursive_mutex> g(FCore->Lib->Lock);
    return AddCustom(family, LoadFace(StringToUTF8(fileName), nullptr, faceIndex));
}

TFontHandle TFontService::AddFontData(StringView family, std::string bytes, int faceIndex)
{
    std::lock_guard<std::recursive_mutex> g(FCore->Lib->Lock);
    return AddCustom(family, LoadFace({}, std::make_shared<const std::string>(std::move(bytes)), faceIndex));
}

void TFontService::AddFontData(StringView family, std::string bytes, const TFaceTraits& traits)
{
    if (family.empty())
        throw EFontError(u"Cannot load font data: a font registered with its traits needs a family");
    std::lock_guard<std::recursive_mutex> g(FCore->Lib->Lock);
    auto packed = std::make_shared<const std::string>(std::move(bytes));
    std::shared_ptr<TFontFace> face;
    if (IsWebFont(*packed)) {
        face = std::shared_ptr<TFontFace>(new TFontFace());
        face->FPacked = std::move(packed);
    } else
        face = LoadFace({}, std::move(packed), 0);
    face->FWeight = std::clamp(std::min(traits.WeightMin, traits.WeightMax), 1, 1000);
    face->FWeightMax = std::clamp(std::max(traits.WeightMin, traits.WeightMax), 1, 1000);
    face->FItalic = traits.Italic;
    AddCustom(family, std::move(face));
}

bool TFontService::Unpack(TFontFace& face)
{
    try {
        const std::shared_ptr<TFontFace> loaded = LoadFace({}, face.FPacked, 0);
        face.FImpl = std::move(loaded->FImpl);
        face.FUnitsPerEm = loaded->FUnitsPerEm;
        face.FPacked.reset();
        return true;
    } catch (const EFontError&) {
        return false;
    }
}

TFontHandle TFontService::AddCustom(StringView family, std::shared_ptr<TFontFace> face)
{
    if (!family.empty())
        face->FFamily = String(family);
    face->FCustom = true;
    auto& faces = FCore->Custom[LowerCase(face->FFamily)];
    std::erase_if(faces, [&](const std::shared_ptr<TFontFace>& f) {
        return f->Weight() == face->Weight() && f->WeightMax() == face->WeightMax() && f->Italic() == face->Italic();
    });
    faces.push_back(face);
    return face;
}

// ---- Coverage ----

namespace {

// The runs of a character set, page by page (256 characters a page, a
// bitmap of eight 32-bit words each).
std::vector<TCharRange> CharSetRanges(const FcCharSet* set)
{
    std::vector<TCharRange> ranges;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(set, map, &next)) {
        for (int w = 0; w < FC_CHARSET_MAP_SIZE; ++w) {
            for (FcChar32 bits = map[w]; bits;) {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                const char32_t c = char32_t(base + FcChar32(w) * 32 + FcChar32(bit));
                if (!ranges.empty() && ranges.back().Last + 1 == c)
                    ranges.back().Last = c;
                else
                    ranges.push_back({ c, c });
            }
        }
    }
    return ranges;
}

struct TFcCharSetHold {
    FcCharSet* P = nullptr;
    ~TFcCharSetHold()
    {
        if (P)
            FcCharSetDestroy(P);
    }
};

} // namespace

std::vector<TCharRange> TFontFace::Coverage() const
{
    std::lock_guard<std::recursive_mutex> g(FImpl->Lib->Lock);
    if (!FCustom && !FFileName.empty()) {
        // fontconfig's cache holds the set of every installed face.
        const std::string file = StringToUTF8(FFileName);
        TFcPattern pat { FcPatternBuild(nullptr, FC_FILE, FcTypeString, file.c_str(), FC_INDEX, FcTypeInteger,
            FFaceIndex, nullptr) };
        FcObjectSet* os = FcObjectSetBuild(FC_CHARSET, nullptr);
        FcFontSet* fs = FcFontList(nullptr, pat.P, os);
        FcObjectSetDestroy(os);
        std::vector<TCharRange> ranges;
        bool found = false;
        if (fs) {
            FcCharSet* set = nullptr;
            if (fs->nfont > 0 && FcPatternGetCharSet(fs->fonts[0], FC_CHARSET, 0, &set) == FcResultMatch) {
                ranges = CharSetRanges(set);
                found = true;
            }
            FcFontSetDestroy(fs);
        }
        if (found)
            return ranges;
    }
    // A face of the program's own, read again: the face this one holds may
    // be cairo's to use by now, and FreeType faces are not shared.
    FT_Face ft = nullptr;
    const std::string path = StringToUTF8(FFileName);
    const std::string* bytes = FImpl->Unpacked ? FImpl->Unpacked.get() : FImpl->Bytes.get();
    const FT_Error err = bytes
        ? FT_New_Memory_Face(FImpl->Lib->Library, reinterpret_cast<const FT_Byte*>(bytes->data()),
              FT_Long(bytes->size()), FFaceIndex, &ft)
        : FT_New_Face(FImpl->Lib->Library, path.c_str(), FFaceIndex, &ft);
    if (err != 0)
        throw EFontError(Format(u"Cannot read the characters of %s", { FFamily }));
    TFcCharSetHold set { FcFreeTypeCharSet(ft, nullptr) };
    FT_Done_Face(ft);
    return set.P ? CharSetRanges(set.P) : std::vector<TCharRange> {};
}

std::vector<TCharRange> TFontService::FamilyCoverage(StringView family)
{
    return Resolve(family)->Coverage();
}

} // namespace plat
