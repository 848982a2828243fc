#pragma once
// The computed style's own readers of a compiled declaration, shared by the
// cascade and the accessors.

#include <cstdint>
#include <vector>

#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmlcss/style/elementstyle.h"
#include "htmlcss/value/measure.h"

namespace qz::detail {

// What TBaseElementStyle::Nearest looks for: a property id alone for any
// declaration of it, ckKeyword with the id for one that is no "inherit",
// or the line height. ckRoot is no look-up up the chain: it keeps the
// style of the element's root element (see MeasureRootFontSize).
enum TChainKey : uint16_t {
    ckKeyword = 0x100,
    ckLineHeight = 0x200,
    ckRoot = 0x300,
};

// The element's own entry of a non-inherited property, or, while that
// entry says "inherit", the entry of the parent that gives the value; From
// is the style it was found in. Nil when the chain ends in no declaration
// (the initial value).
inline PCSSValue OwnEntryThroughInherit(const TBaseElementStyle& S, int PropID, const TBaseElementStyle*& From)
{
    From = &S;
    PCSSValue E = S.FindOwnProp(PropID);
    while (E && TBaseElementStyle::InheritMark(*E)) {
        From = From->ParentStyle();
        if (!From || !From->Present(PropID))
            return nullptr;
        E = From->FindOwnProp(PropID);
    }
    return E;
}

// The property id; "unknown" without a registry record.
inline uint8_t IdOf(const TCSSValue& V)
{
    return V.Prop ? uint8_t(V.Prop->ID) : uint8_t(cspUnknown);
}

// The compiled keyword ordinal.
inline uint8_t OrdinalOf(const TCSSValue& V)
{
    return V.Tokens.empty() ? 0 : uint8_t(V.Compiled() & 0xFF);
}

// A measure copied from an entry: value, unit, flags and calc(); Style and
// Parent stay.
inline void CopyMeasure(TMeasure& M, const TMeasure& From)
{
    M.FValue = From.FValue;
    M.FMUnit = From.FMUnit;
    M.Flags = From.Flags;
    M.Calc = From.Calc;
}

// A cursor over the value tokens; the readers only walk them.
inline TCSSTokenSequence ValueCursor(const TCSSValue& V)
{
    TCSSTokenSequence TS;
    TS.Init(V.Tokens.Walk());
    return TS;
}

// The snapshot record of Prop; nil when the snapshot has none.
inline const TCSSPropValueRec* SnapshotOf(const std::vector<TCSSPropValueRec>& Last, const TCSSPropRec* Prop)
{
    for (const TCSSPropValueRec& r : Last)
        if (r.Prop == Prop)
            return &r;
    return nullptr;
}

} // namespace qz::detail
