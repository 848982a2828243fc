#include "htmlcss/sheet/csssection.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <span>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlpars/text/colors.h"
#include "qzutils/checksum.h"
#include "qzutils/strutils.h"

namespace qz {

using namespace std::string_view_literals;

namespace {

// The text style bits of the decoration keywords, in any order: underline
// 4, line-through 8 (the font style set's underline and strike-out).
uint32_t TextDecorationBits(std::span<const TCSSToken> tokens)
{
    uint32_t bits = 0;
    for (const TCSSToken& t : tokens) {
        if (t.CType != ctIdent)
            continue;
        if (plat::SameTextASCIILower(t.Name, u"underline"))
            bits |= 4;
        else if (plat::SameTextASCIILower(t.Name, u"line-through"))
            bits |= 8;
    }
    return bits;
}

bool IsCalc(const TCSSToken& t)
{
    return IsMathFunctionToken(t);
}

// Index just after the ")" that closes the function at `i`; the end when
// it is not closed.
size_t AfterFunction(std::span<const TCSSToken> tokens, size_t i)
{
    int depth = 0;
    for (++i; i < tokens.size(); ++i) {
        if (tokens[i].CType == ctOpenPar)
            ++depth;
        else if (tokens[i].CType == ctClosePar && --depth <= 0)
            return i + 1;
    }
    return tokens.size();
}

// Decodes the measure that starts at `i`. A calc() measure points at the
// value tokens from its function on (it evaluates all of the list it points
// at), which the rule keeps for it; the first of a declaration's calc()
// measures has the rule keep them, and the lists (`lists`). Returns the
// index after the measure's tokens.
size_t DecodeMeasure(
    TMeasure& m, const TCSSValueTokens& tokens, size_t i, TCSSSection* section, TCSSCalcLists*& lists)
{
    m = TMeasure {};
    if (IsCalc(tokens[i])) {
        const size_t end = AfterFunction(tokens, i);
        if (!section) {
            m.Flags = { mfNotAuto };
            m.FMUnit = muPX;
            return end;
        }
        if (!lists)
            lists = &section->AddCalcValue(tokens);
        m.DecodeToken(&tokens[i], TCSSCalcList(&tokens[i], end - i));
        return end;
    }
    // Not calc(): no list to point at.
    m.DecodeToken(&tokens[i], nullptr);
    return i + 1;
}

bool IsSlash(const TCSSToken& t)
{
    return t.CType == ctSlash || (t.CType == ctDelimiter && t.Name == u"/"sv);
}

// A number, percentage or dimension read as DecodeToken reads it into a
// measure made by default (whose SetValue leaves a 0 as +0, unmarked).
bool PlainMeasure(const TCSSToken& t, TCSSMeasureData& d)
{
    switch (t.CType) {
    case ctNumber: d.Unit = muPX; break;
    case ctPercentage: d.Unit = muPercent; break;
    case ctDimension: d.Unit = t.MUnit; break;
    default: return false;
    }
    const float v = t.AsFloat();
    d.Value = v == 0 ? 0.0f : v;
    d.Flags = { mfNotAuto };
    return true;
}

// The text has a letter A-Z; four code units at a time.
bool HasUpperASCII(plat::StringView s)
{
    constexpr uint64_t kLanes = 0x0001000100010001u;
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t x;
        std::memcpy(&x, s.data() + i, sizeof x);
        // Lanes below 0x8000 only: their sums carry into no other lane.
        const uint64_t y = x & (kLanes * 0x7FFF);
        if ((y + kLanes * (0x8000 - u'A')) & ~(y + kLanes * (0x8000 - u'Z' - 1)) & ~x & (kLanes * 0x8000))
            return true;
    }
    for (; i < s.size(); ++i)
        if (s[i] >= u'A' && s[i] <= u'Z')
            return true;
    return false;
}

// The measures of any length, through the measure decoder; out of line, so
// that plain lengths do not pay for its frame.
[[gnu::noinline]] void CompileMeasures(TCSSValue& V, TCSSSection* Section)
{
    const TCSSValueTokens& t = V.Tokens;
    TCSSCalcLists* lists = nullptr;
    TMeasure m, m2;
    size_t next = DecodeMeasure(m, t, 0, Section, lists);
    if (next + 1 < t.size() && IsSlash(t[next]))
        DecodeMeasure(m2, t, next + 1, Section, lists);
    else
        m2.Flags = { mfInitial };
    const TCSSToken& first = t[0];
    if (V.Prop->ID == cspLineHeight && first.CType != ctPercentage && first.CType != ctDimension)
        m.FMUnit = muNone;
    else if (V.Prop->ID == cspFontSize && first.CType == ctIdent && first.Name == u"medium"sv)
        m.SetPixels(18);
    if (lists)
        *lists = { m.Calc, m2.Calc };
    V.SetMeasures(m, lists);
}

void CompileLength(TCSSValue& V, TCSSSection* Section)
{
    const TCSSValueTokens& t = V.Tokens;
    // Nearly every length is a number and its unit alone: read without a
    // measure decoded for it.
    if (TCSSMeasureData d; PlainMeasure(t[0], d) && (t.size() < 3 || !IsSlash(t[1]))) {
        if (V.Prop->ID == cspLineHeight && t[0].CType == ctNumber)
            d.Unit = muNone;
        V.SetPlainMeasure(d);
        return;
    }
    CompileMeasures(V, Section);
}

// Writes a string or address between quotes the tokenizer reads back.
void AppendQuoted(plat::String& s, plat::StringView text, char16_t quote, bool escapes)
{
    s += quote;
    for (char16_t c : text) {
        if (escapes && (c == quote || c == u'\\'))
            s += u'\\';
        else if (escapes && (c == u'\n' || c == u'\r')) {
            s += c == u'\n' ? u"\\a " : u"\\d ";
            continue;
        }
        s += c;
    }
    s += quote;
}

} // namespace

TCSSSection::TCSSSection(bool OwnsSelectors)
    : Selectors(OwnsSelectors)
    , FOwnsSelectors(OwnsSelectors)
{
}

namespace {

// Frees the room of an array whose records hold nothing to free, without
// reading them: the array object is made anew over the old one.
void FreeInert(TCSSValues& Values)
{
    TCSSValue* room = Values.data();
    const size_t capacity = Values.capacity();
    new (&Values) TCSSValues();
    if (room)
        TPoolAllocator<TCSSValue>().deallocate(room, capacity);
}

} // namespace

void TCSSSection::NoteInert()
{
    const auto inert = [](const TCSSValues& values) {
        return std::all_of(values.begin(), values.end(), [](const TCSSValue& v) { return v.Inert(); });
    };
    FInert = inert(Values) && inert(FCompiledValues);
    FInertValues = Values.data();
    FInertValueCount = Values.size();
    FInertCompiled = FCompiledValues.data();
    FInertCompiledCount = FCompiledValues.size();
}

TCSSSection::~TCSSSection()
{
    if (FInert && Values.data() == FInertValues && Values.size() == FInertValueCount
        && FCompiledValues.data() == FInertCompiled && FCompiledValues.size() == FInertCompiledCount) {
        FreeInert(Values);
        FreeInert(FCompiledValues);
    }
    // The borrowed runs of the declarations count nothing: the block goes
    // with the rule's hold (unless copies elsewhere hold it).
    if (FTokens)
        FTokens->Drop();
}

void TCSSSection::TakeTokens(TCSSTokenStore* Store)
{
    if (!FTokens) {
        FTokens = Store;
        return;
    }
    for (TCSSValue& v : Values)
        if (v.Tokens.Store() == Store)
            v.Tokens.Unborrow();
    Store->Drop();
}

TCSSCalcLists& TCSSSection::AddCalcValue(const TCSSValueTokens& Tokens)
{
    FCalcValues.push_back(std::make_unique<TCSSCalcValueObject>());
    TCSSCalcValueObject& c = *FCalcValues.back();
    c.FForLonghand = FCompiling;
    FLonghandCalcs = FLonghandCalcs || FCompiling;
    // A borrowed run is the rule's own: nothing to hold.
    if (!Tokens.Borrowed())
        c.Tokens = Tokens;
    return c.Lists;
}

TCSSTokens TCSSSection::ValuebyName(plat::StringView Name) const
{
    for (const TCSSValue& v : Values)
        if (plat::SameTextASCII(v.NameText(), Name))
            return v.Tokens.ToVector();
    return {};
}

TCSSTokens TCSSSection::CompiledValuebyName(plat::StringView Name) const
{
    for (const TCSSValue& v : CompiledValues())
        if (plat::SameTextASCII(v.NameText(), Name))
            return v.Tokens.ToVector();
    return {};
}

PCSSValue TCSSSection::ItembyName(plat::StringView Name)
{
    // The caller may change the declaration: the longhands due are those of
    // the declarations as they are now.
    CompiledValues();
    for (TCSSValue& v : Values)
        if (plat::SameTextASCII(v.NameText(), Name))
            return &v;
    return nullptr;
}

void TCSSSection::AddValue(const TCSSValue& V)
{
    CompiledValues();
    Values.push_back(V);
    Values.back().Section = this;
}

void TCSSSection::DeleteValue(int Index)
{
    if (Index < 0 || size_t(Index) >= Values.size())
        return;
    Values.erase(Values.begin() + Index);
    Compile();
}

plat::String TCSSSection::AsInlineString() const
{
    plat::String s;
    for (const TCSSValue& v : Values)
        s += CSSValueAsString(v);
    return plat::Trim(s);
}

void TCSSSection::Minify()
{
    struct TSides {
        const char16_t* Shorthand;
        const char16_t* Names[4]; // top first
    };
    static const TSides kSides[] = {
        { u"border", { u"border-top", u"border-right", u"border-bottom", u"border-left" } },
        { u"padding", { u"padding-top", u"padding-right", u"padding-bottom", u"padding-left" } },
    };
    auto sameValue = [](const TCSSValue& a, const TCSSValue& b) {
        return a.Important == b.Important
            && std::equal(a.Tokens.begin(), a.Tokens.end(), b.Tokens.begin(), b.Tokens.end(),
                [](const TCSSToken& x, const TCSSToken& y) { return x.Name == y.Name; });
    };
    for (const TSides& sides : kSides) {
        const PCSSValue top = ItembyName(sides.Names[0]);
        if (!top || ItembyName(sides.Shorthand))
            continue;
        bool same = true;
        for (int k = 1; k < 4 && same; ++k) {
            const PCSSValue side = ItembyName(sides.Names[k]);
            same = side && sameValue(*top, *side);
        }
        if (!same)
            continue;
        for (int i = int(Values.size()) - 1; i >= 0; --i) {
            TCSSValue& v = Values[size_t(i)];
            if (plat::SameTextASCII(v.NameText(), sides.Names[0])) {
                // Renamed and completed again, so that the rule compiles the
                // shorthand instead of the top side alone.
                v.SetNameText(sides.Shorthand);
                CompileDeclaration(v, this);
                Compile();
            } else if (StrInArray(
                           plat::LowerCaseASCII(v.NameText()), { sides.Names[1], sides.Names[2], sides.Names[3] }))
                DeleteValue(i);
        }
    }
}

void TCSSValue::SetNameText(plat::StringView text)
{
    // Read as not registered and written so until CompileDeclaration.
    FExtra.SetText(text);
    FName = 0;
}

bool TCSSValue::DashedNameIsCustom() const
{
    return NameText().starts_with(u"--");
}

void TCSSValue::SetMeasures(const TMeasure& M, const TCSSCalcLists* Lists)
{
    FMeasure = { M.FValue, M.FMUnit, M.Flags };
    FMeasures = true;
    if (Lists || FExtra.Lists())
        FExtra.SetLists(Lists);
}

TMeasure TCSSValue::Measure2() const
{
    // Read as compiling read it: after a "/" that follows the first
    // measure, else marked initial; nothing for a value not compiled as a
    // length.
    TMeasure m;
    if (!FMeasures) {
        m.Calc = FExtra.Second();
        return m;
    }
    const TCSSValueTokens& t = Tokens;
    // Tokens changed in place since may have left none.
    if (t.empty()) {
        m.Flags = { mfInitial };
        return m;
    }
    const size_t next = IsCalc(t[0]) ? AfterFunction(t.Walk(), 0) : 1;
    if (next + 1 >= t.size() || !IsSlash(t[next])) {
        m.Flags = { mfInitial };
        return m;
    }
    const size_t i = next + 1;
    if (!IsCalc(t[i])) {
        m.DecodeToken(&t[i], nullptr);
        return m;
    }
    // A calc() list is kept by the rule of a declaration compiled with
    // one; without a rule the measure reads as 0 pixels.
    if (const TCSSCalcLists* lists = FExtra.Lists()) {
        m.DecodeToken(&t[i], lists->Second);
        return m;
    }
    m.Flags = { mfNotAuto };
    m.FMUnit = muPX;
    return m;
}

void TCSSValue::MoveCalc(const TCSSToken* From, size_t N, const TCSSToken* To)
{
    // The rule's lists, which no other declaration points at yet.
    auto* lists = const_cast<TCSSCalcLists*>(FExtra.Lists());
    if (!lists)
        return;
    for (TCSSCalcList* l : { &lists->First, &lists->Second })
        if (l->Data >= From && l->Data < From + N)
            l->Data = To + (l->Data - From);
}

TCSSValue TCSSValue::CopyInRule() const
{
    // Field by field, so that the run is not counted only to be let go.
    TCSSValue v;
    v.Prop = Prop;
    v.Tokens = Tokens.Sub(0, Tokens.size());
    v.Section = Section;
    v.FExtra = FExtra;
    v.FMeasure = FMeasure;
    v.FMeasures = FMeasures;
    v.FCompiled = FCompiled;
    v.Applier = Applier;
    v.Important = Important;
    v.IsInherit = IsInherit;
    v.DashName = DashName;
    v.HasVar = HasVar;
    v.Flow = Flow;
    v.FName = FName;
    return v;
}

bool HasVarReference(std::span<const TCSSToken> Tokens)
{
    for (const TCSSToken& t : Tokens)
        if (t.CType == ctFunction && plat::SameTextASCII(t.Name, u"var"))
            return true;
    return false;
}

bool CompileDeclaration(TCSSValue& V, TCSSSection* Section)
{
    return CompileDeclaration(V, V.NameText(), Section);
}

bool CompileDeclaration(TCSSValue& V, plat::StringView text, TCSSSection* Section)
{
    // Names are nearly always written in lower case: looked up as they
    // stand, without a lower-case copy. The text may be the declaration's
    // own: it is read before the name changes.
    const bool upper = HasUpperASCII(text);
    const plat::String lowered = upper ? plat::LowerCaseASCII(text) : plat::String();
    const plat::StringView key = upper ? plat::StringView(lowered) : text;
    TCSSPropRec* prop = FindCSSProp(key);
    // "overflow-wrap" is the name CSS gives "word-wrap" now, and the one
    // pages write; the declaration keeps the name it was written with.
    const bool alias = !prop && key == u"overflow-wrap" && (prop = FindCSSPropByID(cspWordWrap));
    if (prop) {
        if (upper || alias)
            V.FExtra.SetText(text);
        else if (V.FExtra.size() != 0)
            V.FExtra.ClearText();
    } else if (upper)
        V.FExtra.SetText(lowered, text);
    else if (text.data() != V.FExtra.Text().data() || text.size() != V.FExtra.size())
        V.FExtra.SetText(text);
    V.FName = uint8_t((prop ? TCSSValue::kRegistered : 0) | (upper || alias ? TCSSValue::kWrittenDiffers : 0));
    return CompileNamedDeclaration(V, Section, prop);
}

namespace {

// The value of a declaration whose name, record and flags are set. The
// keyword ordinal of the first token is looked up when `ordinal` is -1;
// -2 says it is none.
bool CompileValue(TCSSValue& V, uint32_t& compiled, TCSSSection* Section, int ordinal)
{
    const TCSSPropRec& prop = *V.Prop;
    const TCSSToken& first = V.Tokens[0];
    // What the first token holds: a number's number, a hash's colour. A
    // word holds only what readers of its shared array cached in it (the
    // colour a name means), so it starts from what the declaration held
    // (nothing when it is new).
    if (first.CType != ctIdent)
        compiled = first.Color();
    if (prop.DecorationBits)
        compiled = TextDecorationBits(V.Tokens);
    if (V.IsInherit) {
        compiled = kCSSInheritMark;
        return true;
    }
    switch (prop.PropType) {
    case cptColor: return CSSReadColor(V.Tokens.Walk(), 0, compiled);
    case cptEnum: {
        if (!prop.EnumType) {
            compiled = 0;
            return true;
        }
        if (ordinal >= 0 || (ordinal == -1 && CSSKeywordToEnum(prop.EnumPrefix, first.Name, *prop.EnumType, ordinal))) {
            compiled = uint32_t(ordinal);
            return true;
        }
        // A length or percentage raises the box from the baseline; the
        // line layout reads it from the measure.
        if (prop.ID == cspVerticalAlign
            && (first.CType == ctNumber || first.CType == ctDimension || first.CType == ctPercentage || IsCalc(first))) {
            CompileLength(V, Section);
            compiled = kCSSUnknownKeywordMark;
            return true;
        }
        compiled = kCSSUnknownKeywordMark;
        // Numeric weights are read by the font-weight applier.
        return prop.ID == cspFontWeight;
    }
    case cptLength: CompileLength(V, Section); return true;
    default: return true;
    }
}

// "unset" is "inherit" for a property that inherits and "initial" for one
// that does not ("h3 code { font-size: unset }" takes the heading's size).
void ReadUnset(TCSSValue& V)
{
    if (V.Tokens.size() != 1 || !V.Prop)
        return;
    for (TCSSToken& t : V.Tokens.Walk())
        if (t.CType == ctIdent && plat::SameTextASCII(t.Name.View(), u"unset"))
            t.Name = V.Prop->Inherited ? u"inherit" : u"initial";
}

} // namespace

bool CompileNamedDeclaration(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop)
{
    // What a hash's text means is kept in the token, for every holder of
    // the array.
    for (TCSSToken& t : V.Tokens.Walk())
        if (t.CType == ctHash && t.Color() == 0) {
            const uint32_t c = HashColorToARGB(t.Name);
            if (c != ARGBInvalid)
                t.SetColor(c);
        }
    V.Prop = Prop ? Prop : FindCSSPropByID(cspUnknown);
    V.Applier = V.Prop->Applier;
    V.DashName = V.NameStartsWithDash();
    if (!V.DashName)
        ReadUnset(V);
    V.IsInherit = !V.Tokens.empty() && V.Tokens[0].Name == u"inherit"sv;
    if (V.Tokens.empty())
        return false;
    V.HasVar = HasVarReference(V.Tokens);
    // What a var() value means is known only per element: nothing is read
    // from it here, and it is not dropped for what it does not say yet.
    if (V.HasVar) {
        V.FCompiled = 0;
        return true;
    }
    return CompileValue(V, V.FCompiled, Section, -1);
}

bool CompileLonghand(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop, int Ordinal)
{
    // The tokens' hash colours were resolved with the shorthand's.
    V.Prop = Prop ? Prop : FindCSSPropByID(cspUnknown);
    V.Applier = V.Prop->Applier;
    V.DashName = V.NameStartsWithDash();
    ReadUnset(V);
    V.IsInherit = V.Tokens[0].Name == u"inherit"sv;
    V.HasVar = false;
    return CompileValue(V, V.FCompiled, Section, Ordinal);
}

plat::String CSSValueAsString(const TCSSValue& V)
{
    plat::String s = plat::String(V.NameText()) + u":";
    for (size_t i = 0; i < V.Tokens.size(); ++i) {
        const TCSSToken& t = V.Tokens[i];
        switch (t.CType) {
        case ctBlockStart:
        case ctBlockEnd:
        case ctColon:
        case ctSemicolon:
        case ctComma:
        case ctOpenPar:
        case ctClosePar:
        case ctOpenBr:
        case ctCloseBr: s += t.Name; break;
        case ctHash:
            s += u" #";
            s += t.Name;
            break;
        case ctURI:
            // Apart from the token before, as any word: «#fff url(a)» must
            // not read back as the hash "fffurl".
            if (i > 0)
                s += u' ';
            // A quoted address is read back without escapes.
            s += u"url(";
            AppendQuoted(s, t.Name, t.Name.View().find(u'\'') == plat::StringView::npos ? u'\'' : u'"', false);
            s += u')';
            break;
        case ctSpace: s += u' '; break;
        case ctString:
            // Each string quoted on its own: «"Times New Roman", serif» stays
            // two families.
            if (i > 0)
                s += u' ';
            AppendQuoted(s, t.Name, u'\'', true);
            break;
        default:
            if (i > 0)
                s += u' ';
            s += t.Name;
        }
    }
    if (V.Important)
        return s + u"!important;";
    return plat::TrimRight(s) + u";";
}

uint32_t CSSValueHash(const TCSSValue& V)
{
    // A plain XOR of the token CRCs would let equal tokens cancel ("1px 1px"
    // and "2px 2px" both 0) and ignore their order, so that a changed value
    // went unnoticed: the sum so far is turned one bit before each token.
    // A single token still hashes to its CRC.
    uint32_t h = 0;
    for (const TCSSToken& t : V.Tokens)
        h = std::rotl(h, 1) ^ StrCRC32(t.Name.data(), t.Name.size());
    return h;
}

} // namespace qz
