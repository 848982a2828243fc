/*
 * Turns the features of an "@media" query into bounds and yes-or-no answers, then tests them
 * against a medium and a size. ReadFeature works while a sheet is parsed: it answers from the
 * device environment at once, but only records width, height and orientation in the query. Matches
 * compares those later, query by query through TCSSMediaQuery::Holds, or from the set's own types
 * and bounds when it has no queries. A change to the environment after parsing therefore leaves
 * the answers already given as they were.
 */
#include "htmlcss/sheet/cssmedia.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "htmlcss/parse/csstokenizer.h"

namespace qz {

const plat::TEnumTypeInfo& CSSMediaType()
{
    static std::once_flag once;
    // Registration must be complete before the lookup below is dereferenced; a second thread
    // arriving meanwhile waits here until it is.
    std::call_once(once, [] {
// The empty prefix joined to the stringised name gives a UTF-16 literal such as u"cmAll". The
// names come from the same list as the enum, so their order is that of its values.
#define QZ_CSS_MEDIA_NAME(name) u"" #name,
        plat::RegisterEnumType<TCSSMedia>(u"TCSSMedia", { QZ_CSS_MEDIA(QZ_CSS_MEDIA_NAME) });
#undef QZ_CSS_MEDIA_NAME
    });
    return *plat::EnumTypeInfo<TCSSMedia>();
}

bool TCSSMediaSet::ReadToken(TCSSTokenizer& Tokenizer)
{
    const bool result = Tokenizer.Next();
    // The token that ends the query stays out of the list but remains in Tokenizer.Token, where
    // the caller can still look at it.
    if (!Tokenizer.Eof && Tokenizer.Token.CType != ctBlockStart && Tokenizer.Token.CType != ctSemicolon)
        QueryTokens.push_back(Tokenizer.Token);
    return result;
}

plat::String TCSSMediaSet::AsString() const
{
    plat::String query;
    // Nothing is put between the names, because blanks are tokens of their own in this list.
    for (const TCSSToken& t : QueryTokens)
        query += t.Name;
    // The blank after the keyword is written once.
    return u"@media " + plat::TrimLeft(query);
}

TCSSMediaEnvironment& CSSMediaEnvironment()
{
    static TCSSMediaEnvironment environment;
    return environment;
}

namespace {

plat::StringView TrimView(plat::StringView S)
{
    // Control characters such as tabs and line breaks go too, not just the blank. The result is a
    // view into S, so the text behind S must outlive it.
    while (!S.empty() && S.front() <= u' ')
        S.remove_prefix(1);
    while (!S.empty() && S.back() <= u' ')
        S.remove_suffix(1);
    return S;
}

// A length in pixels or a resolution in dppx; false when S is neither.
bool ReadAmount(plat::StringView S, bool Resolution, double& Value)
{
    S = TrimView(S);
    size_t n = 0;
    // A sign counts only at the start and an exponent not at all: "1e3px" reads as 1 with the unit
    // "e3px", which is refused below.
    while (n < S.size() && ((S[n] >= u'0' && S[n] <= u'9') || S[n] == u'.' || (n == 0 && (S[n] == u'-' || S[n] == u'+'))))
        ++n;
    if (n == 0)
        return false;
    const std::string digits = plat::StringToUTF8(S.substr(0, n));
    char* end = nullptr;
    Value = std::strtod(digits.c_str(), &end);
    // A run such as "-" or "." has no number in it.
    if (end == digits.c_str())
        return false;
    const plat::String unit = plat::LowerCaseASCII(TrimView(S.substr(n)));
    // A resolution needs a unit, while a bare number passes as a length in pixels. Value may
    // already be written when false is returned, so it means something only on true.
    if (Resolution) {
        if (unit == u"dppx" || unit == u"x")
            return true;
        // 96 dots per inch make one dppx, so "192dpi" gives 2.
        if (unit == u"dpi")
            Value /= 96;
        else if (unit == u"dpcm")
            Value = Value * 2.54 / 96;
        else
            return false;
        return true;
    }
    // em in a query is the initial font size.
    if (unit == u"em" || unit == u"rem")
        Value *= 16;
    else if (unit == u"pt")
        Value = Value * 96 / 72;
    else if (unit == u"in")
        Value *= 96;
    else if (unit == u"cm")
        Value = Value * 96 / 2.54;
    else if (unit == u"mm")
        Value = Value * 96 / 25.4;
    else if (!unit.empty() && unit != u"px")
        return false;
    return true;
}

// Halves round away from zero: 599.5 becomes 600.
int32_t Pixels(double V)
{
    // One short of the ends: the strict comparisons step one pixel further.
    return int32_t(std::clamp(std::round(V), -2147483646.0, 2147483646.0));
}

// The comparison at S[I] ("<", "<=", ">", ">=", "="), moved over.
plat::StringView ReadComparison(plat::StringView S, size_t& I)
{
    const size_t start = I;
    if (I < S.size() && (S[I] == u'<' || S[I] == u'>'))
        ++I;
    while (I < S.size() && S[I] == u' ')
        ++I;
    if (I < S.size() && S[I] == u'=')
        ++I;
    plat::String op;
    for (size_t k = start; k < I; ++k)
        if (S[k] != u' ')
            op += S[k];
    // Literals are returned because a view of the local string would dangle after the call.
    return op == u"<" ? u"<" : op == u"<=" ? u"<=" : op == u">" ? u">" : op == u">=" ? u">=" : op == u"=" ? u"=" : u"";
}

} // namespace

bool TCSSMediaSet::ReadFeature(plat::StringView Text, bool& Known, TCSSMediaQuery& Query)
{
    Known = true;
    const TCSSMediaEnvironment& env = CSSMediaEnvironment();
    // This lowered copy must live to the end of the method: t, and the name and value cut from it
    // below, are views into it.
    const plat::String text = plat::LowerCaseASCII(TrimView(Text));
    const plat::StringView t = text;
    // The range form: "name op value", "value op name" or
    // "value op name op value".
    const size_t cmp = t.find_first_of(u"<>=");
    if (cmp != plat::StringView::npos && t.find(u':') == plat::StringView::npos) {
        // The parts between comparisons.
        std::vector<plat::String> parts;
        std::vector<plat::String> ops;
        size_t i = 0, start = 0;
        while (i < t.size()) {
            if (t[i] == u'<' || t[i] == u'>' || t[i] == u'=') {
                parts.emplace_back(TrimView(t.substr(start, i - start)));
                ops.emplace_back(ReadComparison(t, i));
                start = i;
            } else
                ++i;
        }
        parts.emplace_back(TrimView(t.substr(start)));
        // More than two comparisons are refused. The comma expression stores false in Known and
        // then returns the value after the comma.
        if (parts.size() < 2 || parts.size() > 3)
            return Known = false, false;
        double probe = 0;
        // The name is in the middle of three parts. With two, it is second when the first reads as
        // an amount ("600px <= width") and first otherwise. Both kinds of amount are tried, since
        // "2dppx" is no length.
        const size_t nameAt = parts.size() == 3 || ReadAmount(parts[0], true, probe) || ReadAmount(parts[0], false, probe)
            ? 1
            : 0;
        const plat::String& name = parts[nameAt];
        const bool resolution = name == u"resolution";
        const bool height = name == u"height" || name == u"device-height";
        // Aspect ratios bound nothing yet: they hold, as they did.
        if (name == u"aspect-ratio")
            return Known = false, true;
        if (name != u"width" && name != u"device-width" && !resolution && !height)
            return Known = false, false;
        bool holds = true;
        // Each comparison read as "name op value".
        for (size_t k = 0; k < ops.size(); ++k) {
            // Comparison k stands between parts k and k + 1. In "400px <= width < 700px" the name
            // is part 1: the first comparison is turned round to "width >= 400px", and the second
            // stands as it is.
            const bool nameFirst = k == nameAt;
            const plat::String& valueText = nameFirst ? parts[k + 1] : parts[k];
            plat::String op = ops[k];
            if (op.empty())
                return Known = false, false;
            if (!nameFirst)
                op = op == u"<" ? u">" : op == u"<=" ? u">=" : op == u">" ? u"<" : op == u">=" ? u"<=" : op;
            double v = 0;
            if (!ReadAmount(valueText, resolution, v))
                return Known = false, false;
            if (resolution) {
                const double r = env.Resolution;
                // Resolution has no bound in the query, so it is settled here; both sides of a
                // double comparison must hold.
                holds = holds
                    && (op == u"<" ? r < v : op == u"<=" ? r <= v : op == u">" ? r > v : op == u">=" ? r >= v : r == v);
                continue;
            }
            const int32_t px = Pixels(v);
            // Both height names share one pair of bounds. Bounds only ever tighten, and strict
            // comparisons become inclusive ones: "width < 700px" gives an upper bound of 699.
            int32_t& qLower = height ? Query.MinHeight : name == u"width" ? Query.MinWidth : Query.MinDeviceWidth;
            int32_t& qUpper = height ? Query.MaxHeight : name == u"width" ? Query.MaxWidth : Query.MaxDeviceWidth;
            if (op == u">=" || op == u"=")
                qLower = std::max(qLower, px);
            if (op == u">")
                qLower = std::max(qLower, px + 1);
            if (op == u"<=" || op == u"=")
                qUpper = std::min(qUpper, px);
            if (op == u"<")
                qUpper = std::min(qUpper, px - 1);
            // The set has no height bounds of its own; those live in the query alone.
            if (height)
                continue;
            int32_t& lower = name == u"width" ? MinWidth : MinDeviceWidth;
            int32_t& upper = name == u"width" ? MaxWidth : MaxDeviceWidth;
            if (op == u">=" || op == u"=")
                lower = std::max(lower, px);
            if (op == u">")
                lower = std::max(lower, px + 1);
            // In the set an upper bound of 0 means none, so the first one is stored as it is;
            // std::min against 0 would lose it.
            if (op == u"<=" || op == u"=")
                upper = upper == 0 ? px : std::min(upper, px);
            if (op == u"<")
                upper = upper == 0 ? px - 1 : std::min(upper, px - 1);
        }
        // For widths and heights this is still true: their bounds are tested in Holds, once the
        // size is known.
        return holds;
    }
    const size_t colon = t.find(u':');
    // Without a colon the whole text is the name and the value is empty, which is the form that
    // asks just whether the feature is there, as in "(hover)".
    const plat::StringView name = TrimView(t.substr(0, colon));
    const plat::StringView value = colon == plat::StringView::npos ? plat::StringView() : TrimView(t.substr(colon + 1));
    if (name == u"prefers-color-scheme")
        return value.empty() || (value == u"dark") == env.DarkColorScheme;
    // Comparing two truths covers both settings: "no-preference" on a host that allows motion is
    // false == false, which holds.
    if (name == u"prefers-reduced-motion")
        return value.empty() ? env.ReducedMotion : (value == u"reduce") == env.ReducedMotion;
    if (name == u"hover" || name == u"any-hover")
        return value.empty() ? env.CanHover : (value == u"hover") == env.CanHover;
    if (name == u"pointer" || name == u"any-pointer") {
        if (value.empty())
            return env.Pointer != TCSSMediaEnvironment::mpNone;
        const auto p = value == u"fine" ? TCSSMediaEnvironment::mpFine
            : value == u"coarse"        ? TCSSMediaEnvironment::mpCoarse
                                        : TCSSMediaEnvironment::mpNone;
        return p == env.Pointer;
    }
    if (name == u"resolution" || name == u"min-resolution" || name == u"max-resolution") {
        double v = 0;
        if (!ReadAmount(value, true, v))
            return Known = false, false;
        const double r = env.Resolution;
        return name == u"min-resolution" ? r >= v : name == u"max-resolution" ? r <= v : r == v;
    }
    if (name == u"-webkit-min-device-pixel-ratio" || name == u"-webkit-max-device-pixel-ratio") {
        double v = 0;
        // The ratio is written as a bare number; the added "x" lets ReadAmount take it as dppx, so
        // "1.5" is read as "1.5x".
        if (!ReadAmount(plat::String(value) + u"x", true, v))
            return Known = false, false;
        return name.starts_with(u"-webkit-min") ? env.Resolution >= v : env.Resolution <= v;
    }
    // "min-width: 40em" and the like, as bounds of the query (the parser
    // keeps the set's own width bounds); the device's height is the view's.
    struct TBound {
        plat::StringView Name;
        int32_t TCSSMediaQuery::*Lower;
        int32_t TCSSMediaQuery::*Upper;
    };
    static constexpr TBound kBounds[] = {
        { u"width", &TCSSMediaQuery::MinWidth, &TCSSMediaQuery::MaxWidth },
        { u"height", &TCSSMediaQuery::MinHeight, &TCSSMediaQuery::MaxHeight },
        { u"device-width", &TCSSMediaQuery::MinDeviceWidth, &TCSSMediaQuery::MaxDeviceWidth },
        { u"device-height", &TCSSMediaQuery::MinHeight, &TCSSMediaQuery::MaxHeight },
    };
    for (const TBound& b : kBounds) {
        const bool min = name.starts_with(u"min-"), max = name.starts_with(u"max-");
        // Both prefixes are four characters long. A name without one passes both tests below and
        // sets both ends, so "width: 600px" holds at exactly 600.
        if ((min || max ? name.substr(4) : name) != b.Name)
            continue;
        double v = 0;
        if (!ReadAmount(value, false, v))
            return Known = false, false;
        const int32_t px = Pixels(v);
        // "min-width: 40em" is 640 pixels here; a lower minimum in the same query cannot loosen it
        // again.
        if (!max)
            Query.*b.Lower = std::max(Query.*b.Lower, px);
        if (!min)
            Query.*b.Upper = std::min(Query.*b.Upper, px);
        return true;
    }
    if (name == u"orientation") {
        if (value != u"portrait" && value != u"landscape")
            return Known = false, false;
        // Kept for Holds to decide against the real size; a later orientation in the same query
        // replaces this one.
        Query.Orientation = value == u"portrait" ? TCSSMediaQuery::moPortrait : TCSSMediaQuery::moLandscape;
        return true;
    }
    // Aspect ratios bound nothing yet: their blocks apply, as they did.
    if (name == u"aspect-ratio" || name == u"min-aspect-ratio" || name == u"max-aspect-ratio")
        return Known = false, true;
    // A screen's fixed answers.
    struct TFixed {
        plat::StringView Name, Holds;
    };
    static constexpr TFixed kFixed[] = { { u"color", u"" }, { u"scripting", u"none" }, { u"display-mode", u"browser" },
        { u"forced-colors", u"none" }, { u"prefers-contrast", u"no-preference" }, { u"inverted-colors", u"none" },
        { u"update", u"fast" }, { u"color-gamut", u"srgb" }, { u"dynamic-range", u"standard" },
        { u"prefers-reduced-transparency", u"no-preference" }, { u"overflow-block", u"scroll" },
        { u"overflow-inline", u"scroll" } };
    // Without a value, a feature whose fixed answer is "none" or "no-preference" does not hold:
    // "(update)" does, "(forced-colors)" does not.
    for (const TFixed& f : kFixed)
        if (name == f.Name)
            return value.empty() ? f.Holds != u"none" && f.Holds != u"no-preference" : value == f.Holds;
    if (name == u"monochrome" || name == u"grid")
        return value.empty() ? false : value == u"0";
    // A feature nobody here knows holds nowhere, as in a browser.
    Known = false;
    return false;
}

bool TCSSMediaQuery::Holds(TCSSMedia Medium, int32_t Width, int32_t Height, int32_t DeviceWidth) const
{
    // Fails is tested before the sizes, so one failed feature decides the query whatever its
    // bounds say. Matches applies the negation afterwards.
    if (Fails || !(Types.Empty() || Types.Contains(cmAll) || Types.Contains(Medium)))
        return false;
    if (Width < MinWidth || Width > MaxWidth || DeviceWidth < MinDeviceWidth || DeviceWidth > MaxDeviceWidth)
        return false;
    // The widths have been tested by now, so an unknown height waives just the tests that need
    // one.
    if (Height <= 0)
        return true;
    if (Height < MinHeight || Height > MaxHeight)
        return false;
    // A square view counts as portrait. At 800 by 600 a landscape query compares false with false
    // and holds.
    return Orientation == moAny || (Orientation == moPortrait) == (Height >= Width);
}

bool TCSSMediaSet::Matches(TCSSMedia Medium, int32_t Width, int32_t DeviceWidth, int32_t Height) const
{
    if (DeviceWidth == 0)
        DeviceWidth = Width;
    // The list is an "or": one matching query is enough. The inequality applies "not": a negated
    // print query does not hold on a screen, so it matches there. Once there are queries, the
    // set's own fields below are not consulted.
    if (!Queries.empty()) {
        for (const TCSSMediaQuery& q : Queries)
            if (q.Holds(Medium, Width, Height, DeviceWidth) != q.Negated)
                return true;
        return false;
    }
    if (NeverMatches)
        return false;
    bool sizeMatch = true;
    if (HasSizeQueries) {
        sizeMatch = !(Width < MinWidth || (MaxWidth != 0 && Width > MaxWidth) || DeviceWidth < MinDeviceWidth
            || (MaxDeviceWidth != 0 && DeviceWidth > MaxDeviceWidth));
    }
    // {cmAll} is compared as a whole set, so cmAll beside other types does not by itself admit
    // every medium.
    const bool typeMatch = Media == TCSSMediaTypes { cmAll } || Media.Contains(Medium);
    if (typeMatch && sizeMatch)
        return true;
    // A negated query holds where its own query would not.
    if (NotMedia.Empty())
        return false;
    // With NotMedia {cmPrint}, a MinWidth of 600 and HasSizeQueries set, print at 800 is refused,
    // while print at 500 and a screen at either width are accepted, because the negation covers
    // type and size together.
    const bool negatedQueryMatch = (NotMedia.Contains(cmAll) || NotMedia.Contains(Medium)) && sizeMatch;
    return !negatedQueryMatch;
}

TCSSMediaSet& DefaultMediaSet()
{
    // Each call returns the same object, so a change made through the reference reaches all its
    // holders.
    static TCSSMediaSet set;
    return set;
}

} // namespace qz
