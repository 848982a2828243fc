// Compiling a rule's declarations into longhands: the four-side and
// two-value shorthands, the rules of font, border, background and
// text-decoration, and the distribution of the other shorthands' values
// over their members.
//
// Values are handed to longhands whole: a function with its arguments
// ("calc(50% - 2px)", "rgb(1, 2, 3)") is one value, like a single token.

#include <algorithm>
#include <iterator>
#include <mutex>
#include <span>
#include <unordered_map>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlpars/text/colors.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

// One value of a declaration: a token, or a function token up to the ")"
// that closes it.
struct TUnit {
    size_t First;
    size_t End;
};

// The values of `tokens`, in a list the thread keeps: every shorthand of
// a sheet is cut into values, and the list is read before the next one is.
const std::vector<TUnit>& Units(std::span<const TCSSToken> tokens)
{
    static thread_local std::vector<TUnit> units;
    units.clear();
    for (size_t i = 0; i < tokens.size();) {
        size_t end = i + 1;
        if (tokens[i].CType == ctFunction && end < tokens.size() && tokens[end].CType == ctOpenPar) {
            int depth = 0;
            for (; end < tokens.size(); ++end) {
                if (tokens[end].CType == ctOpenPar)
                    ++depth;
                else if (tokens[end].CType == ctClosePar && --depth == 0) {
                    ++end;
                    break;
                }
            }
        }
        units.push_back({ i, end });
        i = end;
    }
    return units;
}

bool IsColorName(const TCSSToken& t)
{
    return t.CType == ctIdent && (NamedColorToARGB(t.Name) != 0 || SystemColorToARGB(t.Name) != 0);
}

bool IsFunction(const TCSSToken& t, plat::StringView prefix)
{
    return t.IsFunction(prefix);
}

bool IsKeyword(const TCSSToken& t, plat::StringView word)
{
    return t.CType == ctIdent && plat::SameTextASCIILower(t.Name, word);
}

// The longhands that the rules of font, border, background and
// text-decoration name, with the keywords by which the rules tell them
// apart (for those they recognise by keyword).
enum TNamed : uint8_t {
    nFontStyle,
    nFontWeight,
    nFontSize,
    nLineHeight,
    nFontFamily,
    nBorderTopStyle,
    nBorderRightStyle,
    nBorderBottomStyle,
    nBorderLeftStyle,
    nBorderWidth,
    nBorderColor,
    nBackgroundColor,
    nBackgroundImage,
    nBackgroundRepeat,
    nBackgroundOrigin,
    nBackgroundAttachment,
    nBackgroundPositionX,
    nBackgroundPositionY,
    nTextDecorationLine,
    nTextDecorationStyle,
    nTextDecorationColor,
    nNamedCount,
};

struct TNamedLonghand {
    const char16_t* Name;
    const plat::TEnumTypeInfo& (*Keywords)();
    const char16_t* Prefix;
};

const TNamedLonghand kNamed[nNamedCount] = {
    { u"font-style", &CSSEnumType<TCSSFontStyle>, u"cfs" },
    { u"font-weight", &CSSEnumType<TCSSFontWeight>, u"fw" },
    { u"font-size", nullptr, nullptr },
    { u"line-height", nullptr, nullptr },
    { u"font-family", nullptr, nullptr },
    { u"border-top-style", &CSSEnumType<TLineStyle>, u"ls" },
    { u"border-right-style", &CSSEnumType<TLineStyle>, u"ls" },
    { u"border-bottom-style", &CSSEnumType<TLineStyle>, u"ls" },
    { u"border-left-style", &CSSEnumType<TLineStyle>, u"ls" },
    { u"border-width", nullptr, nullptr },
    { u"border-color", nullptr, nullptr },
    { u"background-color", nullptr, nullptr },
    { u"background-image", nullptr, nullptr },
    { u"background-repeat", &CSSEnumType<TBackgroundRepeat>, u"br" },
    { u"background-origin", &CSSEnumType<TBackgroundOrigin>, u"bo" },
    { u"background-attachment", &CSSEnumType<TBackgroundAttachment>, u"ba" },
    { u"background-position-x", nullptr, nullptr },
    { u"background-position-y", nullptr, nullptr },
    { u"text-decoration-line", &CSSEnumType<TCSSTextDecorationLine>, u"tl" },
    { u"text-decoration-style", &CSSEnumType<TCSSTextDecorationStyle>, u"ts" },
    { u"text-decoration-color", nullptr, nullptr },
};

// Their registry records, found by name once for the registry's current
// records on each thread, and for each whether its own keywords are the
// ones its rule tells it by, so that the ordinal the rule found is the
// longhand's compiled value.
struct TNamedRecords {
    const TCSSPropRegistry* Registry = nullptr;
    uint32_t Generation = 0;
    TCSSPropRec* Rec[nNamedCount] = {};
    const plat::TEnumTypeInfo* Keywords[nNamedCount] = {};
    bool SameKeywords[nNamedCount] = {};
};

const TNamedRecords& NamedRecords()
{
    static thread_local TNamedRecords named;
    const TCSSPropRegistry& registry = CSSPropRegistry();
    if (named.Registry == &registry && named.Generation == registry.Generation())
        return named;
    named.Registry = &registry;
    named.Generation = registry.Generation();
    for (size_t i = 0; i < nNamedCount; ++i) {
        TCSSPropRec* rec = registry.Find(kNamed[i].Name);
        named.Rec[i] = rec;
        named.Keywords[i] = kNamed[i].Keywords ? &kNamed[i].Keywords() : nullptr;
        named.SameKeywords[i] = rec && named.Keywords[i] && rec->PropType == cptEnum
            && rec->EnumType == named.Keywords[i] && rec->EnumPrefix == kNamed[i].Prefix;
    }
    return named;
}

// The logical properties of horizontal writing: each names the physical
// longhands it sets, for left-to-right and for right-to-left elements
// (the same list for the block sides, which do not turn), and how its
// values are dealt to them.
enum class TLogicalSplit : uint8_t {
    // One physical longhand gets the value.
    One,
    // Start and end (the end repeats the start when not given).
    Pair,
    // Four sides as margin has them (top, right, bottom, left).
    Four,
    // Each longhand gets the whole value (border-inline: 1px solid).
    Whole
};

struct TLogicalProp {
    TLogicalSplit Split = TLogicalSplit::One;
    std::vector<plat::String> LTR, RTL;
    bool Turns() const { return LTR != RTL; }
};

const std::unordered_map<plat::String, TLogicalProp>& LogicalProps()
{
    static const std::unordered_map<plat::String, TLogicalProp> table = [] {
        std::unordered_map<plat::String, TLogicalProp> t;
        using S = TLogicalSplit;
        const auto add = [&](plat::String name, S split, std::vector<plat::String> ltr,
                             std::vector<plat::String> rtl) {
            t[std::move(name)] = TLogicalProp { split, std::move(ltr), std::move(rtl) };
        };
        // prefix: "margin", "padding", "border" or ""; physical side names
        // are built as prefix-side-suffix ("border-left-width"), or the
        // bare side for inset ("left").
        const auto sides = [&](plat::String logical, plat::String physical, plat::String suffix, S whole) {
            const auto name = [&](const char16_t* side) {
                plat::String n = physical.empty() ? plat::String(side) : physical + u"-" + side;
                return suffix.empty() ? n : n + u"-" + suffix;
            };
            const plat::String tail = suffix.empty() ? plat::String() : u"-" + suffix;
            add(logical + u"-inline-start" + tail, S::One, { name(u"left") }, { name(u"right") });
            add(logical + u"-inline-end" + tail, S::One, { name(u"right") }, { name(u"left") });
            add(logical + u"-block-start" + tail, S::One, { name(u"top") }, { name(u"top") });
            add(logical + u"-block-end" + tail, S::One, { name(u"bottom") }, { name(u"bottom") });
            add(logical + u"-inline" + tail, whole, { name(u"left"), name(u"right") },
                { name(u"right"), name(u"left") });
            add(logical + u"-block" + tail, whole, { name(u"top"), name(u"bottom") },
                { name(u"top"), name(u"bottom") });
        };
        sides(u"margin", u"margin", {}, S::Pair);
        sides(u"padding", u"padding", {}, S::Pair);
        sides(u"inset", {}, {}, S::Pair);
        sides(u"border", u"border", {}, S::Whole);
        for (const char16_t* part : { u"width", u"style", u"color" })
            sides(u"border", u"border", part, S::Pair);
        add(u"inset", S::Four, { u"top", u"right", u"bottom", u"left" }, { u"top", u"right", u"bottom", u"left" });
        for (const auto& [logical, physical] : { std::pair { u"inline-size", u"width" }, { u"block-size", u"height" },
                 { u"min-inline-size", u"min-width" }, { u"max-inline-size", u"max-width" },
                 { u"min-block-size", u"min-height" }, { u"max-block-size", u"max-height" } })
            add(logical, S::One, { physical }, { physical });
        return t;
    }();
    return table;
}

// Keyword ordinals handed to CompileLonghand besides the ones found.
constexpr int kLookUp = -1;
constexpr int kNoKeyword = -2;

class TLonghands {
public:
    TLonghands(TCSSSection& section, const TNamedRecords& named, const TCSSValue& source, TCSSValueList& out)
        : FSection(section)
        , FNamed(named)
        , FSource(source)
        , T(source.Tokens)
        , FOut(out)
    {
    }

    void Copy()
    {
        const TCSSPropRec& p = *FSource.Prop;
        if (p.PropType == cptEnum && p.ID != cspFontWeight && !T.empty() && FSource.Compiled() == kCSSUnknownKeywordMark
            && !(p.ID == cspVerticalAlign
                && (T[0].CType == ctNumber || T[0].CType == ctDimension || T[0].CType == ctPercentage
                    || IsMathFunctionToken(T[0]))))
            return;
        FOut.PushCopyInRule(FSource);
    }

    void FourSides(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        const size_t n = u.size();
        if (n == 3 && IsSeparator(T[u[1].First])) {
            Copy();
            return;
        }
        static const size_t kPick[4][4] = { { 0, 0, 0, 0 }, { 0, 1, 0, 1 }, { 0, 1, 2, 1 }, { 0, 1, 2, 3 } };
        const size_t* pick = kPick[std::min<size_t>(n, 4) - 1];
        for (size_t k = 0; k < 4; ++k)
            Add(s[k], u[pick[k]], SideOrdinal(*s[k], u[pick[k]]));
    }

    void TwoValues(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        Add(s[0], u[0], kLookUp);
        Add(s[1], u[u.size() > 1 ? 1 : 0], kLookUp);
    }

    void Font(const std::vector<TUnit>& u)
    {
        bool style = false, weight = false, size = false;
        int ordinal = 0;
        for (size_t k = 0; k < u.size(); ++k) {
            const TCSSToken& t = T[u[k].First];
            // After the size comes the family list, one longhand as if
            // declared on its own: a longhand a family would leave the
            // list's last family to win the cascade ("font: 12px Arial,
            // sans-serif" would be sans-serif).
            if (size && (t.CType == ctIdent || t.CType == ctString)) {
                TCSSValue& v = Start(FNamed.Rec[nFontFamily], nFontFamily);
                v.Tokens = Slice({ u[k].First, u.back().End });
                Finish(FNamed.Rec[nFontFamily], kLookUp);
                break;
            }
            switch (t.CType) {
            case ctIdent:
                if (!style && IsKeywordOf(nFontStyle, t, ordinal)) {
                    Add(nFontStyle, u[k], ordinal);
                    style = true;
                } else if (!weight && IsKeywordOf(nFontWeight, t, ordinal)) {
                    Add(nFontWeight, u[k], ordinal);
                    weight = true;
                } else
                    Add(nFontFamily, u[k]);
                break;
            case ctString: Add(nFontFamily, u[k]); break;
            case ctNumber:
                // A weight written as a number ("700") comes before the size.
                if (!weight && !size && IsKeywordOf(nFontWeight, t, ordinal)) {
                    Add(nFontWeight, u[k], ordinal);
                    weight = true;
                    break;
                }
                [[fallthrough]];
            case ctPercentage:
            case ctDimension:
                Add(nFontSize, u[k]);
                size = true;
                if (k + 2 < u.size() && T[u[k + 1].First].CType == ctSlash) {
                    Add(nLineHeight, u[k + 2]);
                    k += 2;
                }
                break;
            default: break;
            }
        }
        if (!style)
            AddKeyword(nFontStyle, u"normal");
        if (!weight)
            AddKeyword(nFontWeight, u"normal");
    }

    void Border(const std::vector<TUnit>& u)
    {
        int ordinal = 0;
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            switch (t.CType) {
            case ctIdent:
                if (IsKeywordOf(nBorderTopStyle, t, ordinal)) {
                    for (TNamed side : { nBorderTopStyle, nBorderRightStyle, nBorderBottomStyle, nBorderLeftStyle })
                        Add(side, unit, FNamed.SameKeywords[side] ? ordinal : kLookUp);
                } else if (IsKeyword(t, u"thin") || IsKeyword(t, u"medium") || IsKeyword(t, u"thick"))
                    Add(nBorderWidth, unit);
                else
                    Add(nBorderColor, unit);
                break;
            case ctHash:
            case ctFunction: Add(nBorderColor, unit); break;
            case ctNumber:
            case ctDimension: Add(nBorderWidth, unit); break;
            default: break;
            }
        }
    }

    void Background(const std::vector<TUnit>& u)
    {
        bool image = false, horizontal = false;
        int ordinal = 0;
        // A second position value (or "center" after a horizontal one) is
        // the vertical position.
        auto position = [&](TUnit unit, bool vertical) {
            Add(vertical ? nBackgroundPositionY : nBackgroundPositionX, unit);
            horizontal = horizontal || !vertical;
        };
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            switch (t.CType) {
            case ctIdent:
                if (IsKeyword(t, u"none")) {
                    Add(nBackgroundColor, unit);
                    Add(nBackgroundImage, unit);
                    image = true;
                } else if (IsKeywordOf(nBackgroundRepeat, t, ordinal))
                    Add(nBackgroundRepeat, unit, ordinal);
                else if (IsKeywordOf(nBackgroundOrigin, t, ordinal))
                    Add(nBackgroundOrigin, unit, ordinal);
                else if (IsKeywordOf(nBackgroundAttachment, t, ordinal))
                    Add(nBackgroundAttachment, unit, ordinal);
                else if (IsKeyword(t, u"left") || IsKeyword(t, u"right"))
                    position(unit, false);
                else if (IsKeyword(t, u"top") || IsKeyword(t, u"bottom") || IsKeyword(t, u"middle"))
                    position(unit, true);
                else if (IsKeyword(t, u"center"))
                    position(unit, horizontal);
                else
                    Add(nBackgroundColor, unit);
                break;
            case ctHash: Add(nBackgroundColor, unit); break;
            case ctNumber:
            case ctPercentage:
            case ctDimension: position(unit, horizontal); break;
            case ctURI:
                Add(nBackgroundImage, unit);
                image = true;
                break;
            case ctFunction:
                if (IsFunction(t, u"linear-gradient") || IsFunction(t, u"radial-gradient")) {
                    Add(nBackgroundImage, unit);
                    image = true;
                } else if (IsFunction(t, u"rgb") || IsFunction(t, u"hsl"))
                    Add(nBackgroundColor, unit);
                break;
            default: break;
            }
        }
        if (!image)
            AddKeyword(nBackgroundImage, u"none");
    }

    // text-decoration, and a text-decoration-line of several keywords: the
    // keywords in any order, each line keyword its own longhand.
    void TextDecoration(const std::vector<TUnit>& u)
    {
        int ordinal = 0;
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            if (IsKeyword(t, u"inherit"))
                Add(nTextDecorationLine, unit);
            else if (IsKeywordOf(nTextDecorationLine, t, ordinal))
                Add(nTextDecorationLine, unit, ordinal);
            else if (IsKeywordOf(nTextDecorationStyle, t, ordinal))
                Add(nTextDecorationStyle, unit, ordinal);
            else if (t.CType == ctHash || IsColorName(t) || IsFunction(t, u"rgb") || IsFunction(t, u"hsl"))
                Add(nTextDecorationColor, unit);
        }
    }

    // Each value goes to the first member not given yet whose kind it fits;
    // values that fit none are dropped.
    void Distribute(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        std::vector<bool> given(s.size());
        for (const TUnit& unit : u)
            for (size_t k = 0; k < s.size(); ++k) {
                int ordinal = kLookUp;
                if (!given[k] && Fits(T[unit.First], *s[k], ordinal)) {
                    Add(s[k], unit, ordinal);
                    given[k] = true;
                    break;
                }
            }
    }

    // The flex shorthand of numbers only (flex: 1, flex: 2 1) sets a basis
    // of zero, as CSS has it: the items share the room from nothing, not
    // from their content's widths.
    void Flex(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        Distribute(s, u);
        if (s.size() != 3 || u.empty() || u.size() > 2)
            return;
        for (const TUnit& unit : u)
            if (T[unit.First].CType != ctNumber)
                return;
        TCSSValue& v = Start(s[2], nNamedCount);
        TCSSTokens tokens(1);
        tokens[0].CType = ctNumber;
        tokens[0].Name = u"0";
        tokens[0].SetAsFloat(0);
        v.Tokens = std::move(tokens);
        Finish(s[2], kLookUp);
    }

    // The physical longhands of a logical property, once for each
    // direction when its sides turn with it.
    void Logical(const TLogicalProp& L, const std::vector<TUnit>& u)
    {
        if (u.empty())
            return;
        const TUnit whole { 0, T.size() };
        for (const uint8_t flow : { TCSSValue::kFlowLTR, TCSSValue::kFlowRTL }) {
            const std::vector<plat::String>& names = flow == TCSSValue::kFlowLTR ? L.LTR : L.RTL;
            std::vector<TCSSPropRec*> s;
            for (const plat::String& n : names)
                if (TCSSPropRec* rec = FindCSSProp(n))
                    s.push_back(rec);
            if (s.size() != names.size())
                return;
            FFlow = L.Turns() ? flow : 0;
            switch (L.Split) {
            case TLogicalSplit::One: Add(s[0], whole, kLookUp); break;
            case TLogicalSplit::Pair:
                if (u.size() <= 2)
                    TwoValues(s, u);
                break;
            case TLogicalSplit::Four:
                if (u.size() <= 4)
                    FourSides(s, u);
                break;
            case TLogicalSplit::Whole:
                for (TCSSPropRec* rec : s)
                    Add(rec, whole, kLookUp);
                break;
            }
            FFlow = 0;
            if (!L.Turns())
                return;
        }
    }

private:
    // Appends the longhand with the tokens of `unit`, dropped again when it
    // does not compile. `ordinal` is the keyword ordinal of the unit's first
    // token in the longhand's keywords where the rule found it.
    void Add(TCSSPropRec* prop, TUnit unit, int ordinal) { Add(prop, nNamedCount, unit, ordinal); }
    void Add(TNamed which, TUnit unit, int ordinal = kLookUp) { Add(FNamed.Rec[which], which, unit, ordinal); }
    void Add(TCSSPropRec* prop, size_t which, TUnit unit, int ordinal)
    {
        TCSSValue& v = Start(prop, which);
        v.Tokens = Slice(unit);
        Finish(prop, ordinal);
    }
    // A longhand with one identifier the rule gives.
    void AddKeyword(TNamed which, const char16_t* word)
    {
        TCSSPropRec* prop = FNamed.Rec[which];
        TCSSValue& v = Start(prop, which);
        TCSSTokens tokens(1);
        tokens[0].CType = ctIdent;
        tokens[0].Name = word;
        v.Tokens = std::move(tokens);
        Finish(prop, kLookUp);
    }

    // The longhand being made, at the end of the list; Finish keeps it when
    // it compiles. A longhand without a record is one of the named ones.
    TCSSValue& Start(TCSSPropRec* prop, size_t which)
    {
        TCSSValue& v = FOut.emplace_back();
        v.SetName(prop || which >= nNamedCount ? plat::StringView() : plat::StringView(kNamed[which].Name), prop);
        v.Important = FSource.Important;
        v.Section = &FSection;
        v.Flow = FFlow & 3;
        return v;
    }
    void Finish(TCSSPropRec* prop, int ordinal)
    {
        if (!CompileLonghand(FOut.back(), &FSection, prop, ordinal))
            FOut.pop_back();
    }

    // True when `t` is a keyword of the named longhand by its rule, with
    // its ordinal in `ordinal` where that is the longhand's own (else the
    // longhand looks it up).
    bool IsKeywordOf(TNamed which, const TCSSToken& t, int& ordinal) const
    {
        if (t.CType != ctIdent && !(which == nFontWeight && t.CType == ctNumber))
            return false;
        int v;
        if (!CSSKeywordToEnum(kNamed[which].Prefix, t.Name, *FNamed.Keywords[which], v))
            return false;
        ordinal = FNamed.SameKeywords[which] ? v : kLookUp;
        return true;
    }

    // The keyword ordinal of a side's unit: the sides of a four-side
    // shorthand share their keywords, so the unit is looked up once.
    int SideOrdinal(const TCSSPropRec& side, TUnit unit)
    {
        if (side.PropType != cptEnum || !side.EnumType || T[unit.First].CType != ctIdent)
            return kLookUp;
        if (FSideFirst == unit.First && FSideKeywords == side.EnumType && FSidePrefix == side.EnumPrefix)
            return FSideOrdinal;
        int v = 0;
        FSideFirst = unit.First;
        FSideKeywords = side.EnumType;
        FSidePrefix = side.EnumPrefix;
        FSideOrdinal = CSSKeywordToEnum(side.EnumPrefix, T[unit.First].Name, *side.EnumType, v) ? v : kNoKeyword;
        return FSideOrdinal;
    }

    // The tokens of `unit`: a run of the shorthand's own, held as its are.
    TCSSValueTokens Slice(TUnit unit) const { return FSource.Tokens.Sub(unit.First, unit.End - unit.First); }

    static bool IsSeparator(const TCSSToken& t) { return t.CType == ctSlash || t.CType == ctDelimiter; }

    // Whether the first token of a value fits the member `sub`; a keyword
    // that fits gives its ordinal.
    static bool Fits(const TCSSToken& t, const TCSSPropRec& sub, int& ordinal)
    {
        switch (t.CType) {
        case ctIdent:
            if (sub.PropType == cptEnum && sub.EnumType)
                return CSSKeywordToEnum(sub.EnumPrefix, t.Name, *sub.EnumType, ordinal);
            return sub.PropType == cptColor && IsColorName(t);
        case ctHash: return sub.PropType == cptColor;
        case ctNumber: return sub.PropType == cptNumber;
        case ctPercentage:
        case ctDimension: return sub.PropType == cptLength;
        case ctFunction:
            return (sub.PropType == cptColor && (IsFunction(t, u"rgb") || IsFunction(t, u"hsl")))
                || (sub.PropType == cptLength && IsMathFunctionToken(t));
        default: return false;
        }
    }

    TCSSSection& FSection;
    const TNamedRecords& FNamed;
    const TCSSValue& FSource;
    const std::span<const TCSSToken> T;
    TCSSValueList& FOut;
    // The last side looked up.
    size_t FSideFirst = SIZE_MAX;
    const plat::TEnumTypeInfo* FSideKeywords = nullptr;
    plat::StringView FSidePrefix;
    int FSideOrdinal = kLookUp;
    // The direction the longhands being made are for (Logical).
    uint8_t FFlow = 0;
};

// Asks for the cache lines of `count` items.
template <class T> void Prefetch(const T* items, size_t count)
{
    constexpr uintptr_t kLine = 64;
    const uintptr_t end = reinterpret_cast<uintptr_t>(items + count);
    for (uintptr_t p = reinterpret_cast<uintptr_t>(items) & ~(kLine - 1); p < end; p += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(p));
}

} // namespace

void TCSSSection::Compile()
{
    FCompiledValues.clear();
    // The calc() copies of the longhands compiled last time go with them.
    if (FLonghandCalcs) {
        std::erase_if(FCalcValues, [](const std::unique_ptr<TCSSCalcValueObject>& c) { return c->FForLonghand; });
        FLonghandCalcs = false;
    }
    FCompiling = true;
    // The longhands are collected in a list the thread keeps and then moved
    // into an array of their number, so that the rule's array is cut once.
    // A Compile reached from inside another (none is today) collects in a
    // list of its own.
    static thread_local TCSSValueList kept;
    static thread_local bool busy = false;
    TCSSValueList own;
    TCSSValueList& out = busy ? own : kept;
    const bool outer = !busy;
    busy = true;
    struct TDone {
        bool Outer;
        ~TDone()
        {
            if (Outer)
                busy = false;
        }
    } done { outer };
    out.clear();
    // A rule compiled when first asked for was read long before: its
    // declarations and their tokens are out of the caches, and the rules
    // that one document asks for lie all over the sheet. Both runs are
    // asked for up front, so that their lines come in together.
    Prefetch(Values.data(), Values.size());
    if (FTokens)
        Prefetch(FTokens->Tokens(), FTokens->Size());
    const TNamedRecords& named = NamedRecords();
    for (const TCSSValue& v : Values) {
        if (v.Tokens.empty() || !v.Prop)
            continue;
        // Custom properties are matched like the others, and so are values
        // with var(), whose longhands are known once an element has
        // substituted them.
        if (v.HasVar || v.IsCustomProperty()) {
            out.PushCopyInRule(v);
            continue;
        }
        if (v.DashName)
            continue;
        if (v.Prop->ID == cspUnknown) {
            const auto& logical = LogicalProps();
            if (const auto found = logical.find(plat::String(v.Name())); found != logical.end())
                TLonghands(*this, named, v, out).Logical(found->second, Units(v.Tokens));
            continue;
        }
        TLonghands l(*this, named, v, out);
        const std::span<TCSSPropRec* const> subs(v.Prop->SubProperties);
        switch (v.Prop->PropType) {
        case cptLength:
        case cptColor:
        case cptString:
        case cptEnum:
            if (subs.size() == 4)
                l.FourSides(subs, Units(v.Tokens));
            else if (subs.size() == 2)
                l.TwoValues(subs, Units(v.Tokens));
            else if (v.Prop->ID == cspTextDecorationLine && v.Tokens.size() > 1)
                l.TextDecoration(Units(v.Tokens));
            else
                l.Copy();
            break;
        case cptComplex:
            switch (v.Prop->ID) {
            case cspFont: l.Font(Units(v.Tokens)); break;
            case cspBorder: l.Border(Units(v.Tokens)); break;
            case cspBackground: l.Background(Units(v.Tokens)); break;
            case cspTextDecoration: l.TextDecoration(Units(v.Tokens)); break;
            case cspFlex: l.Flex(subs, Units(v.Tokens)); break;
            default:
                if (subs.empty())
                    l.Copy();
                else
                    l.Distribute(subs, Units(v.Tokens));
            }
            break;
        default: l.Copy();
        }
    }
    out.MoveTo(FCompiledValues);
    FCompiling = false;
    NoteInert();
    FCompileDue.store(false, std::memory_order_release);
}

void TCSSSection::CompileLater()
{
    FCompiledValues.clear();
    NoteInert();
    FCompileDue.store(true, std::memory_order_relaxed);
}

void TCSSSection::CompileDue()
{
    // One lock for every rule: a rule compiles once, and the rules of a
    // sheet that documents on several threads share (the default sheet)
    // may be asked for on two at once. Recursive, should compiling one
    // rule ever ask for another's longhands.
    static std::recursive_mutex lock;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (FCompileDue.load(std::memory_order_relaxed))
        Compile();
}

} // namespace qz
