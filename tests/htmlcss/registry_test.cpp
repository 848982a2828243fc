/*
 * Checks the table of CSS properties: lookup by name and by id, the links from shorthands to
 * longhands, the keyword enumerations, and the set type that holds property ids. Tests that only
 * read use the process-wide registry. Tests that add or replace records build a registry of their
 * own and fill it with RegisterCSSProperties first, so their changes do not reach the other tests.
 * The engine's 152 records leave sixteen ids free, which IsSVGId lists and RegisterSVGProperties
 * fills. The counts and id ranges are tied together, so a new property means changing several of
 * them at once.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/property/cssregistry.h"
#include "qzutils/strutils.h"

using namespace qz;

namespace {

// The ids the SVG content registers.
bool IsSVGId(int id)
{
    // Both ends are inclusive: 9 ids from 124 to 132 and 7 from 134 to 140, 16 in all. Id 133 lies
    // between them but has a record of the engine's own.
    return (id >= 124 && id <= 132) || (id >= 134 && id <= 140);
}

// "cspMarginTop" -> "margin-top": the CSS name spelled by an id's value name.
plat::String NameFromId(int id)
{
    // The name comes from the enumeration's own value names, so the expected CSS name follows a
    // renamed constant without a second table here.
    const plat::String& value = CSSEnumType<TCSSProperty>().ValueName(id);
    plat::String name;
    // Starts at 3 to skip the "csp" prefix.
    for (size_t i = 3; i < value.size(); ++i) {
        const char16_t c = value[i];
        // Each capital after the first letter opens a new word. In "cspMarginTop" the M at index 3
        // gets no hyphen and the T at index 9 does. A constant whose capitals do not match the
        // hyphens of its CSS name needs an entry in spelledOtherwise.
        if (c >= u'A' && c <= u'Z' && i > 3)
            name += u'-';
        name += plat::LowerCharASCII(c);
    }
    return name;
}

std::vector<TCSSPropRec*> AllRecords(const TCSSPropRegistry& r)
{
    // The pointers are borrowed from the registry, so the list must not be used after a record in
    // it is replaced or the registry is gone.
    std::vector<TCSSPropRec*> out;
    // GetNext keeps its place in this variable, which therefore has to live across the calls; a
    // null record ends the walk.
    int index = 0;
    while (TCSSPropRec* rec = r.Dictionary().GetNext(index))
        out.push_back(rec);
    return out;
}

TEST(CSSPropRegistry, FindsExactNamesAndIds)
{
    TCSSPropRec* display = FindCSSProp(u"display");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->ID, cspDisplay);
    EXPECT_EQ(FindCSSPropByID(cspDisplay), display);
    // Lookup neither folds case nor trims blanks, so a caller has to bring the name into its exact
    // form first.
    EXPECT_EQ(FindCSSProp(u"Display"), nullptr);
    EXPECT_EQ(FindCSSProp(u"display "), nullptr);
    // "unknown" is a record in its own right. A name that is not found gives null, not this
    // record.
    ASSERT_NE(FindCSSProp(u"unknown"), nullptr);
    EXPECT_EQ(FindCSSProp(u"unknown")->ID, cspUnknown);
    // The style engine registers none of the SVG ids.
    EXPECT_EQ(FindCSSPropByID(cspFill), nullptr);
    EXPECT_EQ(FindCSSProp(u"fill"), nullptr);
    // Ids outside the table, below or above it, give null like the unregistered ones inside it.
    EXPECT_EQ(FindCSSPropByID(-1), nullptr);
    EXPECT_EQ(FindCSSPropByID(1000), nullptr);
}

// Names that share a registered name's length, ends or middle, a prefix or
// a suffix of it, and names of one character or none find nothing.
TEST(CSSPropRegistry, NearMissesFindNothing)
{
    // "margin-toq", "nargin-top" and "border-top-wid-h" keep the length of a real name and differ
    // in one character at the end, the start or the middle. A lookup that compared only the length
    // and a few characters would take them for a match.
    for (const char16_t* name : { u"", u"a", u"-", u"margin-", u"argin", u"margin-toq", u"nargin-top",
             u"margin-tops", u"border-top-widtH", u"border-top-wid-h", u"background-colour", u"--bs-gutter-x",
             u"-webkit-appearance", u"colo", u"colorr", u"z" })
        EXPECT_EQ(FindCSSProp(name), nullptr) << plat::StringToUTF8(name);
}

// Far more records than the engine's own still find each its own.
TEST(CSSPropRegistry, ManyAddedNamesAreEachFound)
{
    TCSSPropRegistry r;
    RegisterCSSProperties(r);
    std::vector<TCSSPropRec*> added;
    // All 2000 records share the id cspUnknown, so only their names tell them apart. The pointers
    // are kept while more records are added, so the checks below also fail if a growing table
    // moves its records.
    for (int i = 0; i < 2000; ++i)
        added.push_back(&r.Add(u"x-" + plat::IntToStr(i), cspUnknown, cptNumber, prOwnWidth, false, false));
    EXPECT_EQ(r.Count(), 152 + 2000);
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(r.Find(u"x-" + plat::IntToStr(i)), added[size_t(i)]) << i;
    // Walks the engine's records as well, which were there before the table grew and must still be
    // reachable by name.
    for (TCSSPropRec* rec : AllRecords(r))
        EXPECT_EQ(r.Find(rec->Name), rec) << plat::StringToUTF8(rec->Name);
    // The first number that was not added, since the loop stops at x-1999.
    EXPECT_EQ(r.Find(u"x-2000"), nullptr);
}

TEST(CSSPropRegistry, EveryEngineIdHasTheRecordItsNameSpells)
{
    const TCSSPropRegistry& r = CSSPropRegistry();
    EXPECT_EQ(r.Count(), 152);
    // The two ids whose constants do not spell their CSS name: NameFromId would give
    // "content-editable" and "border-top-leftradius".
    const std::map<int, plat::String> spelledOtherwise = {
        { cspContentEditable, u"contenteditable" },
        { cspBorderTopLeftradius, u"border-top-left-radius" },
    };
    // Runs over each id up to the last constant, so a constant added without a record fails here
    // unless IsSVGId covers it.
    for (int id = 0; id <= cspFontKerning; ++id) {
        const TCSSPropRec* rec = r.FindID(id);
        if (IsSVGId(id)) {
            EXPECT_EQ(rec, nullptr) << id;
            continue;
        }
        // Has to be an ASSERT, because the lines below read through the pointer.
        ASSERT_NE(rec, nullptr) << id;
        EXPECT_EQ(rec->ID, id);
        const auto other = spelledOtherwise.find(id);
        EXPECT_EQ(rec->Name, other != spelledOtherwise.end() ? other->second : NameFromId(id)) << id;
        EXPECT_EQ(r.Find(rec->Name), rec);
        // Opacity and zoom are factors, where 1 leaves the element as it is; the other records
        // start from 0.
        const bool defaultOne = id == cspOpacity || id == cspZoom;
        EXPECT_EQ(rec->DefaultValue, defaultOne ? 1.0f : 0.0f) << plat::StringToUTF8(rec->Name);
    }
}

TEST(CSSPropRegistry, ShorthandsListTheirLonghandsInOrder)
{
    // The order matters because the vectors are compared element by element. An entry may itself
    // be a shorthand: "border" lists border-color, border-style and border-width, and each of
    // these lists four sides.
    const std::map<plat::String, std::vector<plat::String>> shorthands = {
        { u"margin", { u"margin-top", u"margin-right", u"margin-bottom", u"margin-left" } },
        { u"padding", { u"padding-top", u"padding-right", u"padding-bottom", u"padding-left" } },
        { u"flex", { u"flex-grow", u"flex-shrink", u"flex-basis" } },
        { u"font", { u"font-style", u"font-weight", u"font-size", u"font-family" } },
        { u"border", { u"border-color", u"border-style", u"border-width" } },
        { u"outline", { u"outline-style", u"outline-color", u"outline-width" } },
        { u"text-decoration", { u"text-decoration-line", u"text-decoration-color", u"text-decoration-style" } },
        { u"border-radius",
            { u"border-top-left-radius", u"border-top-right-radius", u"border-bottom-right-radius",
                u"border-bottom-left-radius" } },
        { u"border-color",
            { u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color" } },
        { u"border-width",
            { u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width" } },
        { u"border-style",
            { u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style" } },
        { u"list-style", { u"list-style-type" } },
        { u"overflow", { u"overflow-x", u"overflow-y" } },
        { u"gap", { u"row-gap", u"column-gap" } },
        { u"background-position", { u"background-position-x", u"background-position-y" } },
    };
    // Goes over the whole registry and not just the table above, so a record that gains longhands
    // without an entry here fails too.
    for (const TCSSPropRec* rec : AllRecords(CSSPropRegistry())) {
        std::vector<plat::String> names;
        for (const TCSSPropRec* sub : rec->SubProperties)
            names.push_back(sub->Name);
        const auto it = shorthands.find(rec->Name);
        // A property missing from the table is expected to list nothing, which is why the fallback
        // is an empty vector.
        EXPECT_EQ(names, it == shorthands.end() ? std::vector<plat::String>() : it->second)
            << plat::StringToUTF8(rec->Name);
    }
}

TEST(CSSPropRegistry, KeywordEnumerationsFitTheirPrefixes)
{
    for (const TCSSPropRec* rec : AllRecords(CSSPropRegistry())) {
        const std::string name = plat::StringToUTF8(rec->Name);
        // Records without an enumeration skip the prefix checks, but only contenteditable and
        // overflow may be of type cptEnum and lack one.
        if (!rec->EnumType) {
            // Read as text by their users.
            EXPECT_TRUE(rec->PropType != cptEnum || rec->ID == cspContentEditable || rec->ID == cspOverflow) << name;
            continue;
        }
        EXPECT_EQ(rec->PropType, cptEnum) << name;
        // Compares pointers: looking the type up by its name has to return the very same object,
        // not an equal one.
        EXPECT_EQ(plat::FindEnumTypeByName(rec->EnumType->Name()), rec->EnumType) << name;
        // The comparison ignores ASCII case. A value name shorter than the prefix gives a shorter
        // substring, which counts as a mismatch and does not throw.
        for (const plat::String& value : rec->EnumType->ValueNames())
            EXPECT_TRUE(plat::SameTextASCII(value.substr(0, rec->EnumPrefix.size()), rec->EnumPrefix))
                << name << ": " << plat::StringToUTF8(value);
    }
}

TEST(CSSPropRegistry, KeywordsMapOnlyWhenTheySpellAValueName)
{
    // A keyword maps when the prefix and the keyword without its hyphens spell a value name, in
    // any case: "INLINE-TABLE" gives dsInlineTable. Common CSS words fail where the enumeration
    // spells them differently: "disc" has no mapping because the value is lstDisk, and
    // "wrap-reverse" has none because the value is fwReverse.
    struct {
        const char16_t* Property;
        const char16_t* Keyword;
        int Ordinal; // -1: no mapping
    } cases[] = {
        { u"display", u"inline-block", dsInlineBlock },
        { u"display", u"INLINE-TABLE", dsInlineTable },
        { u"display", u"flow-root", dsFlowRoot },
        { u"font-weight", u"100", fw100 },
        { u"font-weight", u"bold", fwBold },
        { u"flex-wrap", u"reverse", fwReverse },
        { u"flex-wrap", u"wrap-reverse", -1 },
        { u"list-style-type", u"disk", lstDisk },
        { u"list-style-type", u"disc", -1 },
        { u"table-layout", u"fixed", tlFixed },
        // The same prefix, another enumeration: looked up per property.
        { u"text-decoration-line", u"fixed", -1 },
        { u"text-decoration-line", u"line-through", tlLineThrough },
        { u"background-repeat", u"repeat-x", brRepeatX },
        { u"border-top-style", u"dashed", lsDashed },
        { u"outline-style", u"groove", lsGroove },
        { u"white-space", u"pre-wrap", wsPreWrap },
        { u"break-after", u"avoid-page", cbaAvoidPage },
        { u"writing-mode", u"vertical-rl", wmVerticalRL },
        { u"align-self", u"flex-start", aiFlexStart },
        { u"text-transform", u"uppercase", cttUpperCase },
        { u"cursor", u"pointer", ecPointer },
        { u"float", u"left", fLeft },
    };
    for (const auto& c : cases) {
        const TCSSPropRec* rec = FindCSSProp(c.Property);
        // Checks the enumeration as well as the record, since it is dereferenced in the call
        // below. A miss ends the whole test, not just this row.
        ASSERT_TRUE(rec && rec->EnumType) << plat::StringToUTF8(c.Property);
        int v = -1;
        const bool mapped = TryNameToEnum(rec->EnumPrefix, c.Keyword, *rec->EnumType, v);
        // The ordinal counts only when the call reports success, so the result does not depend on
        // what a failed call leaves in v.
        EXPECT_EQ(mapped ? v : -1, c.Ordinal)
            << plat::StringToUTF8(c.Property) << ": " << plat::StringToUTF8(c.Keyword);
    }
}

// Rows that differ from their neighbours on purpose.
TEST(CSSPropRegistry, IrregularRowsStayAsTheyAre)
{
    // The rows look like slips beside their neighbours, and tidying them up would change
    // behaviour: border-left affects layout and border-top does not, page-break-inside is
    // inherited and page-break-before is not, and word-spacing takes percentages of the font size
    // where letter-spacing takes the element's own width.
    struct {
        const char16_t* Name;
        TCSSPropertyType Type;
        bool Inherited, AffectsLayout;
        TCSSPercentRef PercentRef;
    } cases[] = {
        { u"float", cptEnum, false, false, prOwnWidth },
        { u"z-index", cptNumber, false, false, prOwnWidth },
        { u"border-left", cptComplex, false, true, prOwnWidth },
        { u"border-top", cptComplex, false, false, prOwnWidth },
        { u"word-spacing", cptLength, false, true, prFontSize },
        { u"letter-spacing", cptLength, false, true, prOwnWidth },
        { u"background-position-y", cptLength, false, false, prOwnHeight },
        { u"background-position", cptLength, false, false, prOwnWidth },
        { u"margin-top", cptLength, false, true, prContainerWidth },
        { u"top", cptLength, false, true, prContainerHeight },
        { u"page-break-inside", cptEnum, true, false, prOwnWidth },
        { u"page-break-before", cptEnum, false, false, prOwnWidth },
        { u"clear", cptString, false, false, prOwnWidth },
        { u"counter-increment", cptString, false, false, prOwnWidth },
        { u"counter-reset", cptComplex, false, false, prOwnWidth },
        { u"font", cptComplex, false, true, prFontSize },
        { u"line-height", cptLength, true, true, prFontSize },
        { u"color", cptColor, true, false, prOwnWidth },
    };
    for (const auto& c : cases) {
        const TCSSPropRec* rec = FindCSSProp(c.Name);
        ASSERT_NE(rec, nullptr) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(rec->PropType, c.Type) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(rec->Inherited, c.Inherited) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(rec->AffectsLayout, c.AffectsLayout) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(rec->PercentRef, c.PercentRef) << plat::StringToUTF8(c.Name);
    }
}

TEST(CSSPropRegistry, AddSubPropertyOfAnUnknownNameChangesNothing)
{
    TCSSPropRegistry r;
    RegisterCSSProperties(r);
    TCSSPropRec* margin = r.Find(u"margin");
    ASSERT_NE(margin, nullptr);
    // The call returns the record itself even when the name is not found, so a chain of calls goes
    // on after a miss.
    EXPECT_EQ(&margin->AddSubProperty(u"no-such-property"), margin);
    EXPECT_EQ(margin->SubProperties.size(), 4u);
    // A record outside any registry finds nothing either.
    TCSSPropRec loose(u"loose", cspUnknown, cptComplex, prOwnWidth, false, false);
    // margin-top is a name the engine does register, so the empty list comes from the record
    // having no registry to search.
    EXPECT_TRUE(loose.AddSubProperty(u"margin-top").SubProperties.empty());
}

// A stand-in for the SVG content, which registers its records at its own
// start-up through the registry's operations.
void RegisterSVGProperties(TCSSPropRegistry& r)
{
    // Sixteen rows, one for each id that IsSVGId accepts.
    const struct {
        const char16_t* Name;
        TCSSProperty ID;
        TCSSPropertyType Type;
    } svg[] = {
        { u"clip-path", cspClipPath, cptComplex },
        { u"dominant-baseline", cspDominantBaseline, cptString },
        { u"fill", cspFill, cptColor },
        { u"fill-opacity", cspFillOpacity, cptNumber },
        { u"fill-rule", cspFillRule, cptString },
        { u"stroke", cspStroke, cptColor },
        { u"stroke-width", cspStrokeWidth, cptLength },
        { u"stroke-opacity", cspStrokeOpacity, cptNumber },
        { u"stop-color", cspStopColor, cptColor },
        { u"stop-opacity", cspStopOpacity, cptNumber },
        { u"stroke-dasharray", cspStrokeDasharray, cptComplex },
        { u"stroke-dashoffset", cspStrokeDashoffset, cptLength },
        { u"stroke-linejoin", cspStrokeLinejoin, cptString },
        { u"stroke-linecap", cspStrokeLinecap, cptString },
        { u"shape-rendering", cspShapeRendering, cptString },
        { u"text-anchor", cspTextAnchor, cptString },
    };
    // The rows differ only in name, id and type; the percentage base and both flags are the same
    // for all of them.
    for (const auto& p : svg)
        r.Add(p.Name, p.ID, p.Type, prOwnWidth, true, false);
}

TEST(CSSPropRegistry, SVGContentFillsTheFreeIds)
{
    TCSSPropRegistry r;
    RegisterCSSProperties(r);
    EXPECT_EQ(r.Count(), 152);
    RegisterSVGProperties(r);
    // 152 + 16 = 168. A smaller count would mean that an SVG name had replaced a record of the
    // engine.
    EXPECT_EQ(r.Count(), 168);
    // With the SVG records in, no id in the range may be empty, and the name of each record must
    // lead back to that same record.
    for (int id = 0; id <= cspFontKerning; ++id) {
        const TCSSPropRec* rec = r.FindID(id);
        ASSERT_NE(rec, nullptr) << id;
        EXPECT_EQ(r.Find(rec->Name), rec);
    }
    EXPECT_EQ(r.FindID(cspFill)->Name, u"fill");
    EXPECT_EQ(r.FindID(cspBreakAfter)->Name, u"break-after");
    // The process-wide registry is untouched.
    EXPECT_EQ(FindCSSProp(u"fill"), nullptr);
}

TEST(CSSPropRegistry, ReplacedLonghandIsListedByItsShorthand)
{
    TCSSPropRegistry r;
    RegisterCSSProperties(r);
    // Adding a name that is already registered replaces its record, so the count stays at 152. The
    // percentage base differs on purpose from the engine's prContainerWidth, which lets the last
    // check tell the new record from the old one.
    TCSSPropRec& added = r.Add(u"margin-top", cspMarginTop, cptLength, prOwnHeight, false, true);
    EXPECT_EQ(r.Count(), 152);
    EXPECT_EQ(r.Find(u"margin-top"), &added);
    EXPECT_EQ(r.FindID(cspMarginTop), &added);
    // The old record is freed: the shorthand must not keep pointing to it.
    const TCSSPropRec* margin = r.Find(u"margin");
    ASSERT_EQ(margin->SubProperties.size(), 4u);
    // The new record takes the old one's place in the list, and since the order stands for the
    // sides, top has to stay first.
    EXPECT_EQ(margin->SubProperties[0], &added);
    EXPECT_EQ(margin->SubProperties[0]->PercentRef, prOwnHeight);
}

TEST(CSSproperties, TreatsIdsAbove167AsAbsent)
{
    TCSSproperties s;
    EXPECT_TRUE(s.Empty());
    // Ids 0 and 167 are the ends of the valid range, and 63 and 64 lie on either side of a 64-bit
    // boundary. Including 168, 255 or -1 is allowed and does nothing.
    s.Include(0).Include(63).Include(64).Include(167).Include(168).Include(255).Include(-1);
    for (int id : { 0, 63, 64, 167 })
        EXPECT_TRUE(s.Contains(id)) << id;
    for (int id : { 1, 65, 166, 168, 255, -1 })
        EXPECT_FALSE(s.Contains(id)) << id;

    // With s holding 0, 63, 64 and 167 and t holding 63 and 100, s & t is 63 alone, s | t gains
    // 100, and s - t keeps 0, 64 and 167.
    TCSSproperties t;
    t.Include(63).Include(100);
    EXPECT_TRUE((s & t).Contains(63));
    EXPECT_FALSE((s & t).Contains(100));
    EXPECT_TRUE((s | t).Contains(100));
    EXPECT_FALSE((s - t).Contains(63));
    EXPECT_TRUE((s - t).Contains(64));
    // Takes out just the four valid ids. The set is empty afterwards only if the ids out of range
    // left nothing behind when they were included.
    s.Exclude(167).Exclude(0).Exclude(63).Exclude(64);
    EXPECT_TRUE(s.Empty());
}

} // namespace
