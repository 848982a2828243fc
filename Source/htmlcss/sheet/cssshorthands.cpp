// Compiling a rule's declarations into longhands: the four-side and
// two-value shorthands, the rules of font, border, background and
// text-decoration, and the distribution of the other shorthands' values
// over their members.
//
// Values are handed to longhands whole: a function with its arguments
// ("calc(50% - 2px)", "rgb(1, 2, 3)") is one value, like a single token.

#include <algorithm>
#include <iterator>
#include <span>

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
const std::vector<TUnit>& Units(const TCSSTokens& tokens)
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

template <class E> bool IsEnumName(plat::StringView prefix, const TCSSToken& t)
{
    static const plat::TEnumTypeInfo& info = CSSEnumType<E>();
    int v;
    return t.CType == ctIdent && TryNameToEnum(prefix, t.Name, info, v);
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
    return t.CType == ctIdent && plat::SameTextASCII(t.Name, word);
}


class TLonghands {
public:
    TLonghands(TCSSSection& section, const TCSSValue& source, std::vector<TCSSValue>& out)
        : FSection(section)
        , FSource(source)
        , T(source.Tokens)
        , FOut(out)
    {
    }

    // Appends the longhand `name` with the tokens of `unit`, dropped again
    // when it does not compile.
    void Add(plat::StringView name, TUnit unit) { Add(name, Longhand(name), unit); }
    void Add(TCSSPropRec* sub, TUnit unit) { Add(sub->Name, sub, unit); }
    // A longhand with one identifier made from text.
    void AddKeyword(plat::StringView name, plat::StringView word)
    {
        TCSSPropRec* prop = Longhand(name);
        TCSSValue& v = Start(name, prop);
        TCSSTokens tokens(1);
        tokens[0].CType = ctIdent;
        tokens[0].Name = word;
        v.Tokens = std::move(tokens);
        Finish(prop);
    }

    void Copy()
    {
        const TCSSPropRec& p = *FSource.Prop;
        if (p.PropType == cptEnum && p.ID != cspFontWeight && !T.empty() && FSource.Compiled() == kCSSUnknownKeywordMark
            && !(p.ID == cspVerticalAlign && (T[0].CType == ctNumber || T[0].CType == ctDimension || T[0].CType == ctPercentage)))
            return;
        FOut.push_back(FSource);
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
            Add(s[k], u[pick[k]]);
    }

    void TwoValues(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        Add(s[0], u[0]);
        Add(s[1], u[u.size() > 1 ? 1 : 0]);
    }

    void Font(const std::vector<TUnit>& u)
    {
        bool style = false, weight = false, size = false;
        for (size_t k = 0; k < u.size(); ++k) {
            const TCSSToken& t = T[u[k].First];
            switch (t.CType) {
            case ctIdent:
                if (!style && IsEnumName<TCSSFontStyle>(u"cfs", t)) {
                    Add(u"font-style", u[k]);
                    style = true;
                } else if (!weight && IsEnumName<TCSSFontWeight>(u"fw", t)) {
                    Add(u"font-weight", u[k]);
                    weight = true;
                } else
                    Add(u"font-family", u[k]);
                break;
            case ctString: Add(u"font-family", u[k]); break;
            case ctNumber:
                // A weight written as a number ("700") comes before the size.
                if (!weight && !size && IsNumericWeight(t)) {
                    Add(u"font-weight", u[k]);
                    weight = true;
                    break;
                }
                [[fallthrough]];
            case ctPercentage:
            case ctDimension:
                Add(u"font-size", u[k]);
                size = true;
                if (k + 2 < u.size() && T[u[k + 1].First].CType == ctSlash) {
                    Add(u"line-height", u[k + 2]);
                    k += 2;
                }
                break;
            default: break;
            }
        }
        if (!style)
            AddKeyword(u"font-style", u"normal");
        if (!weight)
            AddKeyword(u"font-weight", u"normal");
    }

    void Border(const std::vector<TUnit>& u)
    {
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            switch (t.CType) {
            case ctIdent:
                if (IsEnumName<TLineStyle>(u"ls", t)) {
                    for (const char16_t* side :
                        { u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style" })
                        Add(side, unit);
                } else if (IsKeyword(t, u"thin") || IsKeyword(t, u"medium") || IsKeyword(t, u"thick"))
                    Add(u"border-width", unit);
                else
                    Add(u"border-color", unit);
                break;
            case ctHash:
            case ctFunction: Add(u"border-color", unit); break;
            case ctNumber:
            case ctDimension: Add(u"border-width", unit); break;
            default: break;
            }
        }
    }

    void Background(const std::vector<TUnit>& u)
    {
        bool image = false, horizontal = false;
        // A second position value (or "center" after a horizontal one) is
        // the vertical position.
        auto position = [&](TUnit unit, bool vertical) {
            Add(vertical ? u"background-position-y" : u"background-position-x", unit);
            horizontal = horizontal || !vertical;
        };
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            switch (t.CType) {
            case ctIdent:
                if (IsKeyword(t, u"none")) {
                    Add(u"background-color", unit);
                    Add(u"background-image", unit);
                    image = true;
                } else if (IsEnumName<TBackgroundRepeat>(u"br", t))
                    Add(u"background-repeat", unit);
                else if (IsEnumName<TBackgroundOrigin>(u"bo", t))
                    Add(u"background-origin", unit);
                else if (IsEnumName<TBackgroundAttachment>(u"ba", t))
                    Add(u"background-attachment", unit);
                else if (IsKeyword(t, u"left") || IsKeyword(t, u"right"))
                    position(unit, false);
                else if (IsKeyword(t, u"top") || IsKeyword(t, u"bottom") || IsKeyword(t, u"middle"))
                    position(unit, true);
                else if (IsKeyword(t, u"center"))
                    position(unit, horizontal);
                else
                    Add(u"background-color", unit);
                break;
            case ctHash: Add(u"background-color", unit); break;
            case ctNumber:
            case ctPercentage:
            case ctDimension: position(unit, horizontal); break;
            case ctURI:
                Add(u"background-image", unit);
                image = true;
                break;
            case ctFunction:
                if (IsFunction(t, u"linear-gradient") || IsFunction(t, u"radial-gradient")) {
                    Add(u"background-image", unit);
                    image = true;
                } else if (IsFunction(t, u"rgb"))
                    Add(u"background-color", unit);
                break;
            default: break;
            }
        }
        if (!image)
            AddKeyword(u"background-image", u"none");
    }

    // text-decoration, and a text-decoration-line of several keywords: the
    // keywords in any order, each line keyword its own longhand.
    void TextDecoration(const std::vector<TUnit>& u)
    {
        for (const TUnit& unit : u) {
            const TCSSToken& t = T[unit.First];
            if (IsKeyword(t, u"inherit") || IsEnumName<TCSSTextDecorationLine>(u"tl", t))
                Add(u"text-decoration-line", unit);
            else if (IsEnumName<TCSSTextDecorationStyle>(u"ts", t))
                Add(u"text-decoration-style", unit);
            else if (t.CType == ctHash || IsColorName(t) || IsFunction(t, u"rgb"))
                Add(u"text-decoration-color", unit);
        }
    }

    // Each value goes to the first member not given yet whose kind it fits;
    // values that fit none are dropped.
    void Distribute(std::span<TCSSPropRec* const> s, const std::vector<TUnit>& u)
    {
        std::vector<bool> given(s.size());
        for (const TUnit& unit : u)
            for (size_t k = 0; k < s.size(); ++k)
                if (!given[k] && Fits(T[unit.First], *s[k])) {
                    Add(s[k], unit);
                    given[k] = true;
                    break;
                }
    }

private:
    // The longhand being made, at the end of the list; Finish keeps it when
    // it compiles.
    TCSSValue& Start(plat::StringView name, TCSSPropRec* prop)
    {
        TCSSValue& v = FOut.emplace_back();
        v.SetName(name, prop);
        v.Important = FSource.Important;
        v.Section = &FSection;
        return v;
    }
    void Finish(TCSSPropRec* prop)
    {
        if (!CompileNamedDeclaration(FOut.back(), &FSection, prop))
            FOut.pop_back();
    }
    void Add(plat::StringView name, TCSSPropRec* prop, TUnit unit)
    {
        TCSSValue& v = Start(name, prop);
        v.Tokens = Slice(unit);
        Finish(prop);
    }

    // The tokens of `unit`: the shorthand's own array when the unit is all
    // of it, else an array made once for all the longhands that take it
    // ("margin: 0 auto" makes two for four sides).
    const TCSSValueTokens& Slice(TUnit unit)
    {
        if (unit.First == 0 && unit.End == T.size())
            return FSource.Tokens;
        for (size_t i = 0; i < FSliceCount; ++i)
            if (FSliceFirst[i] == unit.First)
                return FSlices[i];
        TCSSValueTokens tokens(TCSSTokens(T.begin() + std::ptrdiff_t(unit.First), T.begin() + std::ptrdiff_t(unit.End)));
        if (FSliceCount == kSlices)
            return FExtraSlice = std::move(tokens);
        FSliceFirst[FSliceCount] = unit.First;
        return FSlices[FSliceCount++] = std::move(tokens);
    }

    static bool IsSeparator(const TCSSToken& t) { return t.CType == ctSlash || t.CType == ctDelimiter; }

    // The registry record of a longhand that the rules of font, border,
    // background and text-decoration name: found by its id once the name
    // was looked up on this thread (the id's record is taken only while it
    // still has that name).
    static TCSSPropRec* Longhand(plat::StringView name)
    {
        struct TCached {
            const char16_t* Name;
            int ID;
        };
        static thread_local TCached cache[32];
        static thread_local size_t used = 0;
        for (size_t i = 0; i < used; ++i)
            if (cache[i].Name == name.data()) {
                TCSSPropRec* rec = FindCSSPropByID(cache[i].ID);
                return rec && rec->Name == name ? rec : FindCSSProp(name);
            }
        TCSSPropRec* rec = FindCSSProp(name);
        if (rec && used < std::size(cache))
            cache[used++] = { name.data(), rec->ID };
        return rec;
    }

    static bool IsNumericWeight(const TCSSToken& t)
    {
        static const plat::TEnumTypeInfo& info = CSSEnumType<TCSSFontWeight>();
        int v;
        return TryNameToEnum(u"fw", t.Name, info, v);
    }

    static bool Fits(const TCSSToken& t, const TCSSPropRec& sub)
    {
        switch (t.CType) {
        case ctIdent:
            if (sub.PropType == cptEnum && sub.EnumType) {
                int v;
                return TryNameToEnum(sub.EnumPrefix, t.Name, *sub.EnumType, v);
            }
            return sub.PropType == cptColor && IsColorName(t);
        case ctHash: return sub.PropType == cptColor;
        case ctNumber: return sub.PropType == cptNumber;
        case ctPercentage:
        case ctDimension: return sub.PropType == cptLength;
        case ctFunction:
            return (sub.PropType == cptColor && IsFunction(t, u"rgb"))
                || (sub.PropType == cptLength && IsFunction(t, u"calc"));
        default: return false;
        }
    }

    TCSSSection& FSection;
    const TCSSValue& FSource;
    const TCSSTokens& T;
    std::vector<TCSSValue>& FOut;
    // The arrays made for units of the shorthand, by their first token;
    // values past the first few get arrays of their own.
    static constexpr size_t kSlices = 6;
    TCSSValueTokens FSlices[kSlices];
    size_t FSliceFirst[kSlices];
    size_t FSliceCount = 0;
    TCSSValueTokens FExtraSlice;
};

} // namespace

void TCSSSection::Compile()
{
    CompiledValues.clear();
    // The calc() copies of the longhands compiled last time go with them.
    std::erase_if(FCalcValues, [](const std::unique_ptr<TCSSCalcValueObject>& c) { return c->FForLonghand; });
    FCompiling = true;
    // The longhands are collected in a list the thread keeps and then moved
    // into an array of their number, so that the rule's array is cut once.
    static thread_local std::vector<TCSSValue> kept;
    std::vector<TCSSValue> out = std::move(kept);
    out.clear();
    for (const TCSSValue& v : Values) {
        if (v.DashName || !v.Prop || v.Prop->ID == cspUnknown || v.Tokens.empty())
            continue;
        TLonghands l(*this, v, out);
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
    CompiledValues.assign(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    out.clear();
    kept = std::move(out);
    FCompiling = false;
}

} // namespace qz
