/*
 * Holds the table of CSS properties and finds a property record by name. RegisterCSSProperties
 * passes records to the registry's Add, which takes ownership and enters them in three places: the
 * owning dictionary FByName, the FByID table and an open-addressed hash index that Find reads.
 * Chained calls on the returned record then attach an enum type or link a shorthand to its parts,
 * which must already be registered. BuildCSSPropRegistry runs the registration once and publishes
 * the result through GCSSPropRegistry. No locks are taken here, so Add must not run while another
 * thread is in Find.
 */
#include "htmlcss/property/cssregistry.h"

#include <algorithm>
#include <cstring>

#include "htmlcss/property/cssenums.h"

namespace qz {

using namespace std::string_view_literals;

namespace {

// Inlined into the lookup, which every declaration makes.
[[gnu::always_inline]] inline uint32_t NameHash(plat::StringView name)
{
    // A hash clash costs time but not correctness, because IndexName and Find also compare the
    // names themselves.
    const size_t n = name.size();
    // The length seeds the hash, so names that agree at the sampled positions but differ in length
    // usually still part. An empty name skips the sampling, which would read outside it, and
    // hashes to 0.
    uint32_t h = uint32_t(n) * 0x9E3779B1u;
    if (n != 0) {
        // The first two, middle and last two characters tell the
        // registered names apart ("min-width" / "max-width" by the second,
        // "border-top-color" / "border-top-width" by the last).
        h ^= uint32_t(name[0]) * 0x85EBCA77u;
        // The index tests here and in the last step keep a one-character name in bounds; without
        // them n - 2 would wrap to a huge size_t. For "gap" (n = 3) the positions read are 0, 1,
        // 1, 2, 1 and 1.
        h ^= uint32_t(name[n >= 2 ? 1 : 0]) * 0x7FEB352Du;
        h ^= uint32_t(name[n / 2]) * 0xC2B2AE3Du;
        h ^= uint32_t(name[n - 1]) * 0x27D4EB2Fu;
        // One more sample at about three quarters of the length: for "min-width" (n = 9) it is
        // index 8 * 3 / 4 = 6, the 'd'.
        h ^= uint32_t(name[(n - 1) * 3 / 4]) * 0x165667B1u;
        h += uint32_t(name[n >= 2 ? n - 2 : 0]) * 0x61C88647u;
    }
    // The caller's mask keeps just the low bits, nine of them for 512 slots. The low bits of a
    // product depend on the low bits of its factors alone, so the high half is folded down to take
    // part in choosing the slot.
    return h ^ (h >> 15);
}

// The properties whose declarations the general applier of the computed
// style handles; every other property (outside the four with their own
// applier) is only read through the accessors.
bool HasGeneralApplier(TCSSProperty id)
{
    // Ids listed one by one lie beside the ranges tested in the default branch. An id that met
    // both tests would do no harm, since both return true.
    switch (id) {
    case cspPosition:
    case cspTransition:
    case cspTextDecorationLine:
    case cspTextDecoration:
    case cspFontStyle:
    case cspBackgroundAttachment:
    case cspBackgroundSize:
    case cspFillRule:
    case cspStroke:
    case cspStrokeWidth:
    case cspStopColor:
    case cspZoom:
    case cspHyphens: return true;
    default:
        // These ranges include both ends and rest on the declaration order of TCSSProperty. An
        // enumerator inserted or moved between two of the bounds changes its applier without a
        // compile error, so check this test whenever the enum is reordered.
        return (id >= cspBackgroundColor && id <= cspBackgroundPosition) || (id >= cspVisibility && id <= cspFill)
            || (id >= cspStopOpacity && id <= cspTextAnchor) || (id >= cspAnimation && id <= cspTransitionDuration);
    }
}

// The four properties with an applier of their own are known by name.
TCSSApplier ApplierFor(plat::StringView name, TCSSProperty id)
{
    // The names are tested before the id, so these four get their own applier wherever their ids
    // lie in the ranges above. "font-weight" gives capFontWeight here, while "font-size" falls
    // through to the id test.
    if (name == u"background"sv)
        return capBackground;
    if (name == u"display"sv)
        return capDisplay;
    if (name == u"font-weight"sv)
        return capFontWeight;
    if (name == u"white-space"sv)
        return capWhiteSpace;
    return HasGeneralApplier(id) ? capGeneral : capNone;
}

} // namespace

// The name parameter is moved from in the first initializer, so the later ones read the member
// Name instead. Members are initialized in the order the class declares them, whatever the order
// written here, so Name must be declared before Applier, DecorationBits and DashName. Those three
// are worked out once from the name and would not follow a later change of it. The emptiness test
// keeps Name[0] from being read for an empty name, which gives DashName false.
TCSSPropRec::TCSSPropRec(plat::String name, TCSSProperty id, TCSSPropertyType propType, TCSSPercentRef percentRef,
    bool inherited, bool affectsLayout, float defaultValue)
    : Name(std::move(name))
    , ID(id)
    , PropType(propType)
    , PercentRef(percentRef)
    , Inherited(inherited)
    , DefaultValue(defaultValue)
    , AffectsLayout(affectsLayout)
    , Applier(ApplierFor(Name, id))
    , DecorationBits(Name == u"text-decoration"sv || Name == u"text-decoration-line"sv)
    , DashName(!Name.empty() && Name[0] == u'-')
{
}

// Returns the record itself so that calls can be chained after Add. The prefix does not identify
// an enum on its own: "tl" is given to both table-layout and text-decoration-line, with different
// types.
TCSSPropRec& TCSSPropRec::SetEnumType(plat::String prefix, const plat::TEnumTypeInfo& enumType)
{
    EnumPrefix = std::move(prefix);
    // Just the address is kept, so the type info must outlive the record; a temporary passed here
    // would leave the pointer dangling.
    EnumType = &enumType;
    return *this;
}

// Resolves the name at the time of the call and stores a plain pointer to a record the registry
// owns. A record that has not been through Add has no FRegistry, and a name not yet registered is
// not found; in both cases nothing is linked and no error is reported. The list keeps the order of
// the calls and does not filter out duplicates.
TCSSPropRec& TCSSPropRec::AddSubProperty(plat::StringView name)
{
    if (FRegistry)
        if (TCSSPropRec* sub = FRegistry->Find(name))
            SubProperties.push_back(sub);
    return *this;
}

// The slot count must be a power of two and the mask one less, so that h & FSlotMask equals h
// modulo the size. 511 is nine one bits, which reaches slots 0 to 511.
TCSSPropRegistry::TCSSPropRegistry()
    : FByName(511, true)
    , FSlots(512)
    , FSlotMask(511)
{
}

// Puts the record into the hash index, or lets it take over the slot of a record with the same
// name. It does not own the record and does not touch the dictionary. Add calls it before the
// dictionary receives the record, so Count() does not include a new name yet: with 512 slots, a
// call that finds 257 names counted (514 > 512) doubles the table to 1024.
void TCSSPropRegistry::IndexName(TCSSPropRec* rec)
{
    // Kept at most half full, so that a name not registered (a custom
    // property, a vendor prefix) meets an empty slot soon.
    if (size_t(FByName.Count()) * 2 > FSlots.size()) {
        std::vector<TSlot> old(FSlots.size() * 2);
        // After the swap old holds the filled slots and FSlots the empty, larger table. The mask
        // has to be updated before anything is put back.
        old.swap(FSlots);
        FSlotMask = FSlots.size() - 1;
        // Slots cannot be copied across as they are, because the position depends on the mask: a
        // hash whose low ten bits are 600 starts at slot 88 of 512 but at slot 600 of 1024. The
        // recursive calls do not grow the table again, since Count() has not changed and the size
        // has doubled.
        for (const TSlot& s : old)
            if (s.Rec)
                IndexName(s.Rec);
    }
    const uint32_t h = NameHash(rec->Name);
    // Linear probing: a taken slot leads to the next one, and the mask wraps 511 + 1 back to 0.
    // The loop ends because growth keeps empty slots in the table.
    for (size_t i = h & FSlotMask;; i = (i + 1) & FSlotMask) {
        TSlot& s = FSlots[i];
        // An empty slot means the name is new, an equal name means it is being replaced. The
        // comparison reads the name of the record in the slot, so a record about to be replaced
        // must still be alive here.
        if (!s.Rec || s.Rec->Name == rec->Name) {
            s.Rec = rec;
            // The full hash is stored so that Find can pass over most other names by comparing
            // integers, without reading their text.
            s.Hash = h;
            return;
        }
    }
}

// Follows the same probe path as IndexName, so both must use the same hash and step. Returns null
// for a name that is not registered, the empty name included. The registry keeps ownership of the
// result, which stays valid until a record of the same name is added. The name is hashed as given,
// without folding its case.
TCSSPropRec* TCSSPropRegistry::Find(plat::StringView name) const
{
    const uint32_t h = NameHash(name);
    for (size_t i = h & FSlotMask;; i = (i + 1) & FSlotMask) {
        const TSlot& s = FSlots[i];
        // An empty slot proves the name absent, because IndexName would have used it. This holds
        // as long as slots are not cleared one by one; removing a record that way would cut off
        // names stored further along the path.
        if (!s.Rec)
            return nullptr;
        if (s.Hash == h && plat::SameUnits(s.Rec->Name, name))
            return s.Rec;
    }
}

// Takes ownership of the record and replaces one of the same name if there is one. The replacement
// does not take over the old record's enum type or sub-properties; they must be set again on the
// returned reference. That reference ends with the next Add of the same name. The record's ID must
// be a valid index into FByID.
TCSSPropRec& TCSSPropRegistry::Add(std::unique_ptr<TCSSPropRec> rec)
{
    TCSSPropRec* added = rec.get();
    // Set before the reference is returned, so that a chained AddSubProperty can look up its
    // names.
    added->FRegistry = this;
    if (TCSSPropRec* old = Find(added->Name)) {
        // The old record is freed below: nothing may keep pointing to it.
        int index = 0;
        // Shorthands hold plain pointers to their parts, and one record may stand in several
        // lists, so the whole dictionary is walked. Replacing "border-color", for example, repairs
        // the entry in the list of "border".
        while (TCSSPropRec* r = FByName.GetNext(index))
            std::replace(r->SubProperties.begin(), r->SubProperties.end(), old, added);
        // The entry is cleared just when it still points to the old record; if another name
        // registered later under the same ID, that record keeps its place. When the new record has
        // a different ID, the old ID is left null.
        if (FByID[old->ID] == old)
            FByID[old->ID] = nullptr;
    }
    // The index first: the dictionary frees the old record.
    IndexName(added);
    // From here the dictionary owns the record, which is why the raw pointer was taken at the
    // start.
    FByName.AddObject(rec.release());
    // If two names share an ID, the one added last is found through it.
    FByID[added->ID] = added;
    // Goes up for new and replaced records alike. SetEnumType and AddSubProperty, which run after
    // Add has returned, do not change it.
    ++FGeneration;
    return *added;
}

// Parts must come before their shorthand, because AddSubProperty looks the name up at once and
// skips what it does not find; moving "margin" above "margin-top" would lose that link. The type
// cptEnum does not promise an enum type: "contenteditable" and "overflow" are registered without
// SetEnumType.
void RegisterCSSProperties(TCSSPropRegistry& registry)
{
    // Names for the two bool arguments, which stand side by side in the calls and could be swapped
    // without a compile error.
    constexpr bool Inherited = true, NotInherited = false;
    constexpr bool Layout = true, Repaint = false;
    // For properties that take no lengths (the code is 0, as for the own width).
    constexpr TCSSPercentRef NoRef = prOwnWidth;
    TCSSPropRegistry& r = registry;

    r.Add(u"unknown", cspUnknown, cptNumber, NoRef, NotInherited, Repaint);
    r.Add(u"display", cspDisplay, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ds", CSSEnumType<TDisplayStyle>());
    r.Add(u"float", cspFloat, cptEnum, NoRef, NotInherited, Repaint).SetEnumType(u"f", CSSEnumType<TFloat>());
    r.Add(u"page", cspPage, cptNumber, NoRef, NotInherited, Repaint);
    r.Add(u"pointer-events", cspPointerEvents, cptEnum, NoRef, Inherited, Repaint)
        .SetEnumType(u"pe", CSSEnumType<TCSSPointerEvents>());
    r.Add(u"size", cspSize, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"position", cspPosition, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ep", CSSEnumType<TElementPosition>());
    r.Add(u"column-rule", cspColumnRule, cptComplex, NoRef, NotInherited, Layout);
    r.Add(u"column-gap", cspColumnGap, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"row-gap", cspRowGap, cptLength, prOwnHeight, NotInherited, Layout);
    // The shorthand's record can carry one percentage reference, here the own width, while its
    // parts keep theirs. For an element 300 wide and 200 high, 10% refers to 200 for row-gap (20)
    // and to 300 for column-gap (30). The row comes first, as in the CSS shorthand.
    r.Add(u"gap", cspGap, cptLength, prOwnWidth, NotInherited, Layout)
        .AddSubProperty(u"row-gap")
        .AddSubProperty(u"column-gap");
    r.Add(u"column-width", cspColumnWidth, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"column-count", cspColumnCount, cptNumber, NoRef, NotInherited, Layout);
    r.Add(u"transition", cspTransition, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"transition-delay", cspTransitionDelay, cptNumber, NoRef, NotInherited, Repaint);
    // Keywords read as text by its users.
    r.Add(u"contenteditable", cspContentEditable, cptEnum, NoRef, Inherited, Repaint);
    r.Add(u"appearance", cspAppearance, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ca", CSSEnumType<TCSSAppearance>());
    r.Add(u"min-width", cspMinWidth, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"max-width", cspMaxWidth, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"min-height", cspMinHeight, cptLength, prContainerHeight, NotInherited, Layout);
    r.Add(u"max-height", cspMaxHeight, cptLength, prContainerHeight, NotInherited, Layout);
    // This and font-size both use prFontSize, so the record alone does not tell whether the
    // element's own font or its parent's is meant.
    r.Add(u"line-height", cspLineHeight, cptLength, prFontSize, Inherited, Layout);
    r.Add(u"font-size", cspFontSize, cptLength, prFontSize, Inherited, Layout);
    r.Add(u"font-family", cspFontFamily, cptString, NoRef, Inherited, Layout);
    r.Add(u"font-style", cspFontStyle, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"cfs", CSSEnumType<TCSSFontStyle>());
    r.Add(u"font-weight", cspFontWeight, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"fw", CSSEnumType<TCSSFontWeight>());
    r.Add(u"font", cspFont, cptComplex, prFontSize, NotInherited, Layout)
        .AddSubProperty(u"font-style")
        .AddSubProperty(u"font-weight")
        .AddSubProperty(u"font-size")
        .AddSubProperty(u"font-family");
    r.Add(u"text-indent", cspTextIndent, cptLength, prOwnWidth, Inherited, Layout);
    r.Add(u"tab-size", cspTabSize, cptLength, prFontSize, Inherited, Layout);
    r.Add(u"letter-spacing", cspLetterSpacing, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"word-spacing", cspWordSpacing, cptLength, prFontSize, NotInherited, Layout);
    r.Add(u"border-spacing", cspBorderSpacing, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"left", cspLeft, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"top", cspTop, cptLength, prContainerHeight, NotInherited, Layout);
    r.Add(u"right", cspRight, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"bottom", cspBottom, cptLength, prContainerHeight, NotInherited, Layout);
    r.Add(u"margin-left", cspMarginLeft, cptLength, prContainerWidth, NotInherited, Layout);
    // As in CSS, vertical margins and paddings take percentages of the container's width, unlike
    // top and bottom above: in a container 400 wide and 100 high, a margin-top of 10% is 40, not
    // 10.
    r.Add(u"margin-top", cspMarginTop, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"margin-right", cspMarginRight, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"margin-bottom", cspMarginBottom, cptLength, prContainerWidth, NotInherited, Layout);
    // The parts are linked in the CSS order for four values, top, right, bottom, left, so in "1px
    // 2px 3px 4px" the second value matches the second entry, margin-right. Padding and the border
    // shorthands for color, width and style use the same order.
    r.Add(u"margin", cspMargin, cptLength, prContainerWidth, NotInherited, Layout)
        .AddSubProperty(u"margin-top")
        .AddSubProperty(u"margin-right")
        .AddSubProperty(u"margin-bottom")
        .AddSubProperty(u"margin-left");
    r.Add(u"padding-left", cspPaddingLeft, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"padding-top", cspPaddingTop, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"padding-right", cspPaddingRight, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"padding-bottom", cspPaddingBottom, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"padding", cspPadding, cptLength, prContainerWidth, NotInherited, Layout)
        .AddSubProperty(u"padding-top")
        .AddSubProperty(u"padding-right")
        .AddSubProperty(u"padding-bottom")
        .AddSubProperty(u"padding-left");
    r.Add(u"width", cspWidth, cptLength, prContainerWidth, NotInherited, Layout);
    r.Add(u"height", cspHeight, cptLength, prContainerHeight, NotInherited, Layout);
    r.Add(u"table-layout", cspTableLayout, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"tl", CSSEnumType<TCSSTableLayout>());
    r.Add(u"text-overflow", cspTextOverflow, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"to", CSSEnumType<TCSSTextOverflow>());
    r.Add(u"draggable", cspDraggable, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"dg", CSSEnumType<TCSSDraggable>());
    r.Add(u"resize", cspResize, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"er", CSSEnumType<TElementResize>());
    r.Add(u"color", cspColor, cptColor, NoRef, Inherited, Repaint);
    // Three records share this one object by address, as SetEnumType does not copy it.
    const plat::TEnumTypeInfo& pageBreak = CSSEnumType<TCSSPageBreak>();
    r.Add(u"page-break-before", cspPageBreakBefore, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"pb", pageBreak);
    r.Add(u"page-break-after", cspPageBreakAfter, cptEnum, NoRef, NotInherited, Repaint).SetEnumType(u"pb", pageBreak);
    r.Add(u"page-break-inside", cspPageBreakInside, cptEnum, NoRef, Inherited, Repaint).SetEnumType(u"pb", pageBreak);
    r.Add(u"box-reflect", cspBoxReflect, cptComplex, NoRef, NotInherited, Repaint);

    r.Add(u"border-top-left-radius", cspBorderTopLeftradius, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"border-top-right-radius", cspBorderTopRightRadius, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"border-bottom-left-radius", cspBorderBottomLeftRadius, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"border-bottom-right-radius", cspBorderBottomRightRadius, cptLength, prOwnWidth, NotInherited, Repaint);
    // The corners are linked clockwise from the top left, the CSS order, which differs from the
    // order in which they are registered above.
    r.Add(u"border-radius", cspBorderRadius, cptLength, prOwnWidth, NotInherited, Repaint)
        .AddSubProperty(u"border-top-left-radius")
        .AddSubProperty(u"border-top-right-radius")
        .AddSubProperty(u"border-bottom-right-radius")
        .AddSubProperty(u"border-bottom-left-radius");

    r.Add(u"border-top-color", cspBorderTopColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"border-right-color", cspBorderRightColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"border-bottom-color", cspBorderBottomColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"border-left-color", cspBorderLeftColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"border-color", cspBorderColor, cptColor, NoRef, NotInherited, Repaint)
        .AddSubProperty(u"border-top-color")
        .AddSubProperty(u"border-right-color")
        .AddSubProperty(u"border-bottom-color")
        .AddSubProperty(u"border-left-color");

    r.Add(u"border-top-width", cspBorderTopWidth, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"border-right-width", cspBorderRightWidth, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"border-bottom-width", cspBorderBottomWidth, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"border-left-width", cspBorderLeftWidth, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"border-width", cspBorderWidth, cptLength, prOwnWidth, NotInherited, Layout)
        .AddSubProperty(u"border-top-width")
        .AddSubProperty(u"border-right-width")
        .AddSubProperty(u"border-bottom-width")
        .AddSubProperty(u"border-left-width");

    // Also used by outline-style near the end of the function.
    const plat::TEnumTypeInfo& lineStyle = CSSEnumType<TLineStyle>();
    r.Add(u"border-top-style", cspBorderTopStyle, cptEnum, NoRef, NotInherited, Layout).SetEnumType(u"ls", lineStyle);
    r.Add(u"border-right-style", cspBorderRightStyle, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ls", lineStyle);
    r.Add(u"border-bottom-style", cspBorderBottomStyle, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ls", lineStyle);
    r.Add(u"border-left-style", cspBorderLeftStyle, cptEnum, NoRef, NotInherited, Layout).SetEnumType(u"ls", lineStyle);
    r.Add(u"border-style", cspBorderStyle, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ls", lineStyle)
        .AddSubProperty(u"border-top-style")
        .AddSubProperty(u"border-right-style")
        .AddSubProperty(u"border-bottom-style")
        .AddSubProperty(u"border-left-style");

    // Only border-left asks for a new layout among the side shorthands.
    r.Add(u"border-top", cspBorderTop, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"border-right", cspBorderRight, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"border-bottom", cspBorderBottom, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"border-left", cspBorderLeft, cptComplex, NoRef, NotInherited, Layout);
    // The parts are shorthands themselves, so the lists must be followed two levels down to reach
    // the twelve side properties, four for each part. The side shorthands such as border-top are
    // not on that path.
    r.Add(u"border", cspBorder, cptComplex, NoRef, NotInherited, Layout)
        .AddSubProperty(u"border-color")
        .AddSubProperty(u"border-style")
        .AddSubProperty(u"border-width");
    r.Add(u"box-shadow", cspBoxShadow, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"text-shadow", cspTextShadow, cptComplex, NoRef, Inherited, Repaint);

    r.Add(u"flex-direction", cspFlexDirection, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"fd", CSSEnumType<TCSSFlexDirection>());
    r.Add(u"justify-content", cspJustifyContent, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"jc", CSSEnumType<TCSSJustifyContent>());
    r.Add(u"align-items", cspAlignItems, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ai", CSSEnumType<TCSSAlignItems>());
    r.Add(u"align-self", cspAlignSelf, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"ai", CSSEnumType<TCSSAlignItems>());
    r.Add(u"flex-basis", cspFlexBasis, cptLength, prOwnWidth, NotInherited, Layout);
    r.Add(u"flex-grow", cspFlexGrow, cptNumber, NoRef, NotInherited, Layout);
    r.Add(u"flex-shrink", cspFlexShrink, cptNumber, NoRef, NotInherited, Layout);
    // The prefix "fw" is also used by font-weight; the enum type tells the two apart.
    r.Add(u"flex-wrap", cspFlexWrap, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"fw", CSSEnumType<TCSSFlexWrap>());
    // Grow, shrink, basis is the order of the CSS shorthand: "1 0 auto" lines up with the entries
    // as 1, 0 and auto.
    r.Add(u"flex", cspFlex, cptComplex, NoRef, NotInherited, Layout)
        .AddSubProperty(u"flex-grow")
        .AddSubProperty(u"flex-shrink")
        .AddSubProperty(u"flex-basis");

    r.Add(u"text-transform", cspTextTransform, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"ctt", CSSEnumType<TCSSTextTransform>());
    r.Add(u"cursor", cspCursor, cptEnum, NoRef, Inherited, Repaint).SetEnumType(u"ec", CSSEnumType<TCSSCursor>());
    r.Add(u"border-collapse", cspBorderCollapse, cptEnum, NoRef, Inherited, Repaint)
        .SetEnumType(u"bc", CSSEnumType<TBorderCollapse>());
    r.Add(u"text-align", cspTextAlign, cptEnum, NoRef, Inherited, Layout).SetEnumType(u"th", CSSEnumType<THAlign>());
    // The last argument becomes DefaultValue. An opacity of 1 is opaque, whereas 0 would be fully
    // transparent.
    r.Add(u"opacity", cspOpacity, cptNumber, NoRef, NotInherited, Repaint, 1.0f);
    r.Add(u"list-style-type", cspListStyleType, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"lst", CSSEnumType<TListStyleType>());
    r.Add(u"list-style", cspListStyle, cptComplex, NoRef, Inherited, Layout).AddSubProperty(u"list-style-type");
    r.Add(u"list-style-position", cspListStylePosition, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"lsp", CSSEnumType<TCSSListStylePosition>());
    r.Add(u"box-sizing", cspBoxSizing, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"bs", CSSEnumType<TBoxSizing>());

    r.Add(u"text-decoration-style", cspTextDecorationStyle, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"ts", CSSEnumType<TCSSTextDecorationStyle>());
    r.Add(u"text-decoration-color", cspTextDecorationColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"text-decoration-line", cspTextDecorationLine, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"tl", CSSEnumType<TCSSTextDecorationLine>());
    // The constructor sets DecorationBits by comparing the name with "text-decoration" and
    // "text-decoration-line", so these two strings must stay spelled as they are there. The color
    // and style parts do not get the flag.
    r.Add(u"text-decoration", cspTextDecoration, cptComplex, NoRef, NotInherited, Repaint)
        .AddSubProperty(u"text-decoration-line")
        .AddSubProperty(u"text-decoration-color")
        .AddSubProperty(u"text-decoration-style");
    r.Add(u"vertical-align", cspVerticalAlign, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"va", CSSEnumType<TVAlign>());

    r.Add(u"overflow-x", cspOverflowX, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"eo", CSSEnumType<TElementOverflow>());
    r.Add(u"overflow-y", cspOverflowY, cptEnum, NoRef, NotInherited, Layout)
        .SetEnumType(u"eo", CSSEnumType<TElementOverflow>());
    // Keywords read as text by its users.
    r.Add(u"overflow", cspOverflow, cptEnum, NoRef, NotInherited, Layout)
        .AddSubProperty(u"overflow-x")
        .AddSubProperty(u"overflow-y");

    // The spelling matters beyond lookup: ApplierFor compares this name, as it does "display",
    // "font-weight" and "white-space", to choose the special applier. No parts are linked, so a
    // walk through SubProperties does not lead from here to background-color and its neighbours.
    r.Add(u"background", cspBackground, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"background-color", cspBackgroundColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"background-image", cspBackgroundImage, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"background-position-x", cspBackgroundPositionX, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"background-position-y", cspbackgroundPositionY, cptLength, prOwnHeight, NotInherited, Repaint);
    // The horizontal part refers to the own width and the vertical part to the own height; the
    // width given here belongs to the shorthand's record alone.
    r.Add(u"background-position", cspBackgroundPosition, cptLength, prOwnWidth, NotInherited, Repaint)
        .AddSubProperty(u"background-position-x")
        .AddSubProperty(u"background-position-y");
    r.Add(u"background-repeat", cspBackgroundRepeat, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"br", CSSEnumType<TBackgroundRepeat>());
    r.Add(u"background-attachment", cspBackgroundAttachment, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"ba", CSSEnumType<TBackgroundAttachment>());
    r.Add(u"background-origin", cspBackgroundOrigin, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"bo", CSSEnumType<TBackgroundOrigin>());
    r.Add(u"background-size", cspBackgroundSize, cptComplex, NoRef, NotInherited, Repaint);

    r.Add(u"content", cspContent, cptString, NoRef, NotInherited, Repaint);
    r.Add(u"transform", cspTransform, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"transform-origin", cspTransformOrigin, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"visibility", cspVisibility, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"cv", CSSEnumType<TCSSVisibility>());
    r.Add(u"z-index", cspZIndex, cptNumber, NoRef, NotInherited, Repaint);
    r.Add(u"direction", cspDirection, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"cd", CSSEnumType<TCSSDirection>());
    r.Add(u"word-wrap", cspWordWrap, cptEnum, NoRef, Inherited, Layout).SetEnumType(u"ww", CSSEnumType<TCSSWordWrap>());
    r.Add(u"word-break", cspWordBreak, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"wb", CSSEnumType<TCSSWordBreak>());
    r.Add(u"white-space", cspWhiteSpace, cptEnum, NoRef, Inherited, Layout)
        .SetEnumType(u"ws", CSSEnumType<TWhiteSpace>());
    // The default of 1 means unscaled; 0 would scale everything away.
    r.Add(u"zoom", cspZoom, cptNumber, NoRef, NotInherited, Layout, 1.0f);
    r.Add(u"filter", cspFilter, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"hyphens", cspHyphens, cptEnum, NoRef, Inherited, Repaint).SetEnumType(u"ch", CSSEnumType<TCSSHyphens>());
    r.Add(u"tab-stops", cspTabStops, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"tab-interval", cspTabInterval, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"break-after", cspBreakAfter, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"cba", CSSEnumType<TCSSBreakAfter>());
    r.Add(u"writing-mode", cspWritingMode, cptEnum, NoRef, Inherited, Repaint)
        .SetEnumType(u"wm", CSSEnumType<TCSSWritingMode>());

    r.Add(u"animation", cspAnimation, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"animation-name", cspAnimationName, cptString, NoRef, NotInherited, Repaint);
    r.Add(u"animation-duration", cspAnimationDuration, cptNumber, NoRef, NotInherited, Repaint);
    r.Add(u"animation-timing-function", cspAnimationTimingFunction, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"tm", CSSEnumType<TCSSTiming>());
    // Their users compare the text.
    r.Add(u"clear", cspClear, cptString, NoRef, NotInherited, Repaint);
    r.Add(u"counter-reset", cspCounterReset, cptComplex, NoRef, NotInherited, Repaint);
    r.Add(u"counter-increment", cspCounterIncrement, cptString, NoRef, NotInherited, Repaint);
    r.Add(u"transition-duration", cspTransitionDuration, cptNumber, NoRef, NotInherited, Repaint);
    r.Add(u"mask-image", cspMaskImage, cptComplex, NoRef, NotInherited, Repaint);

    r.Add(u"outline-color", cspOutlineColor, cptColor, NoRef, NotInherited, Repaint);
    r.Add(u"outline-style", cspOutlineStyle, cptEnum, NoRef, NotInherited, Repaint).SetEnumType(u"ls", lineStyle);
    r.Add(u"outline-width", cspOutlineWidth, cptLength, prOwnWidth, NotInherited, Repaint);
    r.Add(u"outline-offset", cspOutlineOffset, cptLength, prOwnWidth, NotInherited, Repaint);
    // outline-offset is left out of the list, as in CSS, where the outline shorthand does not set
    // it.
    r.Add(u"outline", cspOutline, cptComplex, NoRef, NotInherited, Repaint)
        .AddSubProperty(u"outline-style")
        .AddSubProperty(u"outline-color")
        .AddSubProperty(u"outline-width");
    r.Add(u"font-feature-settings", cspFontFeatureSettings, cptComplex, NoRef, Inherited, Repaint);
    r.Add(u"font-kerning", cspFontKerning, cptEnum, NoRef, NotInherited, Repaint)
        .SetEnumType(u"km", CSSEnumType<TFontKerningMode>());
}

// Null until BuildCSSPropRegistry has finished the first registration, so a reader must be ready
// for null. It does not own the registry.
std::atomic<TCSSPropRegistry*> GCSSPropRegistry { nullptr };

// May be called repeatedly and from several threads: C++ runs the initializer of a local static
// once and makes other callers wait for it. Later calls store the same pointer again and return
// the same registry.
TCSSPropRegistry& BuildCSSPropRegistry()
{
    static TCSSPropRegistry registry;
    // The comma expression turns the registration into an initializer, which ties it to the
    // run-once rule. Should it throw, built counts as not initialized and the next call registers
    // again into the same registry, where Add replaces the records already present.
    static const bool built = (RegisterCSSProperties(registry), true);
    (void)built;
    // Stored after the registration, with release order, so that a thread which loads the pointer
    // with acquire order also sees the filled tables.
    GCSSPropRegistry.store(&registry, std::memory_order_release);
    return registry;
}

} // namespace qz
