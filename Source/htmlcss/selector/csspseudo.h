#pragma once
// The pseudo-classes (and the pseudo-elements ::before, ::after and
// ::marker) that selectors name, and the set of them that a selector asks
// for and an element is in.

#include <cstdint>

#include "platform/core/enumset.h"
#include "platform/typeinfo/typeinfo.h"
#include "platform/text/ustring.h"

namespace qz {

#define QZ_CSS_PSEUDO_CLASSES(X)                                                                                       \
    X(pcNone)                                                                                                          \
    X(pcLink)                                                                                                          \
    X(pcHover) X(pcActive) X(pcVisited) X(pcFocus) X(pcBefore) X(pcAfter) X(pcFirstLetter) X(pcFirstChild)             \
        X(pcLastChild) X(pcOnlyChild) X(pcNthChild) X(pcNthOfType) X(pcFirstOfType) X(pcChecked) X(pcEmpty)            \
            X(pcTarget) X(pcValid) X(pcInvalid) X(pcSelection) X(pcOnlyOfType) X(pcMarker) X(pcFocusWithin)            \
                X(pcRoot) X(pcUnknown) X(pcLastOfType) X(pcNthLastChild) X(pcNthLastOfType)

#define QZ_CSS_PSEUDO_VALUE(name) name,
// pcUnknown stands for every name not listed: no element is ever in it.
// The names after it came later and keep the earlier ordinals where they were.
enum TCSSPseudoClass : uint8_t { QZ_CSS_PSEUDO_CLASSES(QZ_CSS_PSEUDO_VALUE) };
#undef QZ_CSS_PSEUDO_VALUE

static_assert(pcFocusWithin == 23 && pcRoot == 24 && pcUnknown == 25 && pcNthLastOfType == 28);

// Bit n for ordinal n, 32 bits wide.
using TCSSPseudo = plat::TEnumSet<TCSSPseudoClass, uint32_t>;

// The pseudo-elements: their rules go to maps of their own. Every other
// value is an element state (the element is in it or not).
inline constexpr TCSSPseudo CSSPseudoElements { pcBefore, pcAfter, pcMarker };

// The places a selector counts from the tree when it is matched: no
// element is in them as a state.
inline constexpr TCSSPseudo CSSCountedPseudoClasses { pcNthChild, pcNthOfType, pcLastOfType, pcNthLastChild,
    pcNthLastOfType };

// The type information of TCSSPseudoClass, registered on first use.
const plat::TEnumTypeInfo& CSSPseudoClassType();

// The pseudo-class a CSS name selects: dashes removed, prefix "pc", case
// ignored (":first-child" and ":FirstChild" alike); pcUnknown for any other
// name, "none" included.
TCSSPseudoClass CSSPseudoClassByName(plat::StringView Name);

// The value name without its two-letter prefix ("Hover", "FirstChild").
plat::String CSSPseudoClassText(TCSSPseudoClass PC);

} // namespace qz
