#pragma once
// Forward declarations of the style engine's types. Its classes refer to
// each other in both directions (the styled node owns its computed style,
// the style reads its node's box, compiled declarations hold measures that
// point back into the style), so every topic header includes only what it
// needs by value and names the rest from here.
//
// Plain value records are declared `struct`, everything else `class`; a
// header that defines one of these types keeps the same keyword.

#include <cstdint>
#include <vector>

namespace qz {

// Tokens and values.
struct TCSSToken;
class TCSSTokenizer;
struct TCSSTokenSequence;
struct TMeasure;
class TMeasureContext;

// Property registry.
class TCSSPropRec;
class TCSSPropRegistry;

// Parsing, rules and sheets.
class TCSSParser;
class TCSSSelector;
class TCSSSelectors;
class TCSSSection;
class TCSSMediaSet;
class TCSSStyleSheet;
class TCSSWeightList;
struct TCSSValue;
using PCSSValue = TCSSValue*;

// The key-frame percentages of an animation, in list order.
using TCSSAnimationSteps = std::vector<int32_t>;

// Computed style, its values and the styled node.
class TBaseElementStyle;
class TStyledHTMLNode;
class TElementBackground;
struct TGradient;
struct TTransform;
struct TElementShadow;
class TCSSAnimation;
class TCSSTransition;
class TBlockFloats;

} // namespace qz
