#pragma once
// Media types and the media set that the rules of an "@media" block carry:
// the types and width bounds of its query, tested against the document's
// medium and widths. A set is what its query says and nothing more: sheets
// that share the parsed rules share their sets, and each sheet keeps for
// itself whether a set applies at its own width.

#include <cstdint>
#include <vector>

#include "htmlcss/parse/csstoken.h"
#include "platform/core/enumset.h"
#include "platform/typeinfo/typeinfo.h"

namespace qz {

class TCSSTokenizer;

#define QZ_CSS_MEDIA(X)                                                                                                \
    X(cmAll) X(cmAural) X(cmBraille) X(cmHandheld) X(cmPrint) X(cmProjection) X(cmScreen) X(cmTV) X(cmUnknown)
#define QZ_CSS_MEDIA_VALUE(name) name,
enum TCSSMedia : uint8_t { QZ_CSS_MEDIA(QZ_CSS_MEDIA_VALUE) };
#undef QZ_CSS_MEDIA_VALUE

using TCSSMediaTypes = plat::TEnumSet<TCSSMedia>;

// The type information of TCSSMedia (value names looked up with the prefix
// "cm"), registered on first use.
const plat::TEnumTypeInfo& CSSMediaType();

// What the host says of the device, for the media features no width
// answers. Process-wide; read when a sheet's queries are parsed, so a host
// sets it before it loads pages. The defaults are a desktop's: light
// colours, motion allowed, a mouse (fine pointer that hovers), 1 dppx.
struct TCSSMediaEnvironment {
    bool DarkColorScheme = false;
    bool ReducedMotion = false;
    bool CanHover = true;
    // "fine", "coarse" or "none".
    enum TPointer : uint8_t { mpNone, mpCoarse, mpFine } Pointer = mpFine;
    // Device pixels per CSS pixel.
    float Resolution = 1;
};
TCSSMediaEnvironment& CSSMediaEnvironment();

// One query of a set's comma-separated list, as it is tested: the query
// holds where its types and features do, or, negated, where they do not.
struct TCSSMediaQuery {
    static constexpr int32_t kNoLower = INT32_MIN, kNoUpper = INT32_MAX;
    bool Negated = false;
    // The types named; none is every medium.
    TCSSMediaTypes Types;
    // Pixels, both ends held.
    int32_t MinWidth = kNoLower, MaxWidth = kNoUpper;
    int32_t MinHeight = kNoLower, MaxHeight = kNoUpper;
    int32_t MinDeviceWidth = kNoLower, MaxDeviceWidth = kNoUpper;
    enum TOrientation : uint8_t { moAny, moPortrait, moLandscape } Orientation = moAny;
    // A feature the environment answers does not hold, or no one knows it.
    bool Fails = false;

    // Without its negation; a Height of 0 (not known) meets every height
    // bound and orientation.
    bool Holds(TCSSMedia Medium, int32_t Width, int32_t Height, int32_t DeviceWidth) const;
};

class TCSSMediaSet {
public:
    // The types named by the queries; {cmAll} alone means every medium,
    // {cmUnknown} a type no medium has.
    TCSSMediaTypes Media;
    // The types named after "not" ({cmAll} when a negated query names none):
    // the set also applies to every medium outside them.
    TCSSMediaTypes NotMedia;
    // Pixels; 0 is no bound.
    int32_t MinWidth = 0;
    int32_t MaxWidth = 0;
    int32_t MinDeviceWidth = 0;
    int32_t MaxDeviceWidth = 0;
    // Set by the style sheet that parsed the query when a bound is not 0.
    bool HasSizeQueries = false;
    // Every query has a feature the environment does not have (a dark
    // colour scheme asked for on a light host): the set applies nowhere.
    bool NeverMatches = false;
    // Every token after "@media" up to the "{" (blanks included).
    TCSSTokens QueryTokens;
    // The queries as the parser read them, which Matches tests one by one;
    // a set made without the parser has none, and then the types and
    // bounds above decide.
    std::vector<TCSSMediaQuery> Queries;

    // The tokenizer's next token, kept in QueryTokens unless it is "{" or
    // ";"; the tokenizer's result.
    bool ReadToken(TCSSTokenizer& Tokenizer);
    // "@media " and the query as written.
    plat::String AsString() const;
    // The text inside one "(...)" of a query ("width >= 600px", "hover",
    // "400px <= width <= 700px", "prefers-color-scheme: dark",
    // "min-height: 40em", "orientation: portrait"): width, height and
    // orientation features become bounds of Query (the width ranges also
    // of the set); the others are answered from the environment. False
    // when the feature does not hold, and for a feature not known (Known
    // false then), as in a browser; aspect ratios bound nothing yet and
    // hold.
    bool ReadFeature(plat::StringView Text, bool& Known, TCSSMediaQuery& Query);
    // DeviceWidth 0 stands for Width; Height 0 is not known.
    bool Matches(TCSSMedia Medium, int32_t Width, int32_t DeviceWidth, int32_t Height = 0) const;
};

// The media set of every rule outside "@media": no type, no bounds, applies
// everywhere; lives until the process ends.
TCSSMediaSet& DefaultMediaSet();

} // namespace qz
