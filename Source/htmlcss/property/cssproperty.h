/*
 * Numbers the CSS properties and supplies the small types that describe them. One list of names
 * becomes the ids here and, in RegisterCSSEnumTypes, the names of their type information, so the
 * position in the list fixes both. TCSSproperties uses an id as a bit position in three 64-bit
 * words, which makes membership, union, intersection and difference a few word operations, in
 * constant expressions too. The enumerations at the end tell, for a property, the form of its
 * compiled value, the operation that applies it to a computed style, and the measure its
 * percentages are taken of.
 */
#pragma once
// Property ids, the bit set over them, and the kinds of property values.
// A computed style keys everything by the id.

#include <cstdint>

namespace qz {

// The ids in ordinal order; the value names of the enumeration's type
// information are the names given here.
#define QZ_CSS_PROPERTIES(X)                                                                                           \
    X(cspUnknown)                                                                                                      \
    X(cspDisplay)                                                                                                      \
    X(cspFloat)                                                                                                        \
    X(cspPage)                                                                                                         \
    X(cspPointerEvents)                                                                                                \
    X(cspSize)                                                                                                         \
    X(cspPosition)                                                                                                     \
    X(cspColumnRule)                                                                                                   \
    X(cspColumnGap)                                                                                                    \
    X(cspColumnWidth)                                                                                                  \
    X(cspColumnCount)                                                                                                  \
    X(cspTransition)                                                                                                   \
    X(cspTransitionDelay)                                                                                              \
    X(cspContentEditable)                                                                                              \
    X(cspAppearance)                                                                                                   \
    X(cspMinWidth)                                                                                                     \
    X(cspMaxWidth)                                                                                                     \
    X(cspMinHeight)                                                                                                    \
    X(cspMaxHeight)                                                                                                    \
    X(cspLineHeight)                                                                                                   \
    X(cspFont)                                                                                                         \
    X(cspFontFamily)                                                                                                   \
    X(cspTextIndent)                                                                                                   \
    X(cspLetterSpacing)                                                                                                \
    X(cspBorderSpacing)                                                                                                \
    X(cspLeft)                                                                                                         \
    X(cspTop)                                                                                                          \
    X(cspRight)                                                                                                        \
    X(cspBottom)                                                                                                       \
    X(cspMarginLeft)                                                                                                   \
    X(cspMarginTop)                                                                                                    \
    X(cspMarginRight)                                                                                                  \
    X(cspMarginBottom)                                                                                                 \
    X(cspMargin)                                                                                                       \
    X(cspPaddingLeft)                                                                                                  \
    X(cspPaddingTop)                                                                                                   \
    X(cspPaddingRight)                                                                                                 \
    X(cspPaddingBottom)                                                                                                \
    X(cspPadding)                                                                                                      \
    X(cspWidth)                                                                                                        \
    X(cspHeight)                                                                                                       \
    X(cspTableLayout)                                                                                                  \
    X(cspTextOverflow)                                                                                                 \
    X(cspDraggable)                                                                                                    \
    X(cspColor)                                                                                                        \
    X(cspTextDecorationColor)                                                                                          \
    X(cspTextDecorationStyle)                                                                                          \
    X(cspTextDecorationLine)                                                                                           \
    X(cspTextDecoration)                                                                                               \
    X(cspPageBreakBefore)                                                                                              \
    X(cspPageBreakAfter)                                                                                               \
    X(cspPageBreakInside)                                                                                              \
    X(cspResize)                                                                                                       \
    X(cspBoxReflect)                                                                                                   \
    X(cspBorder)                                                                                                       \
    X(cspBorderRadius)                                                                                                 \
    X(cspBorderTopLeftradius)                                                                                          \
    X(cspBorderTopRightRadius)                                                                                         \
    X(cspBorderBottomLeftRadius)                                                                                       \
    X(cspBorderBottomRightRadius)                                                                                      \
    X(cspBorderColor)                                                                                                  \
    X(cspBorderTopColor)                                                                                               \
    X(cspBorderRightColor)                                                                                             \
    X(cspBorderBottomColor)                                                                                            \
    X(cspBorderLeftColor)                                                                                              \
    X(cspBorderWidth)                                                                                                  \
    X(cspBorderTopWidth)                                                                                               \
    X(cspBorderRightWidth)                                                                                             \
    X(cspBorderBottomWidth)                                                                                            \
    X(cspBorderLeftWidth)                                                                                              \
    X(cspBorderStyle)                                                                                                  \
    X(cspBorderTopStyle)                                                                                               \
    X(cspBorderRightStyle)                                                                                             \
    X(cspBorderBottomStyle)                                                                                            \
    X(cspBorderLeftStyle)                                                                                              \
    X(cspBorderTop)                                                                                                    \
    X(cspBorderRight)                                                                                                  \
    X(cspBorderBottom)                                                                                                 \
    X(cspBorderLeft)                                                                                                   \
    X(cspBoxShadow)                                                                                                    \
    X(cspTextShadow)                                                                                                   \
    X(cspFlexDirection)                                                                                                \
    X(cspJustifyContent)                                                                                               \
    X(cspAlignItems)                                                                                                   \
    X(cspAlignSelf)                                                                                                    \
    X(cspFlexBasis)                                                                                                    \
    X(cspFlexGrow)                                                                                                     \
    X(cspFlexShrink)                                                                                                   \
    X(cspFlexWrap)                                                                                                     \
    X(cspFlex)                                                                                                         \
    X(cspTextTransform)                                                                                                \
    X(cspCursor)                                                                                                       \
    X(cspBorderCollapse)                                                                                               \
    X(cspTextAlign)                                                                                                    \
    X(cspFontSize)                                                                                                     \
    X(cspFontStyle)                                                                                                    \
    X(cspFontWeight)                                                                                                   \
    X(cspOpacity)                                                                                                      \
    X(cspListStyleType)                                                                                                \
    X(cspListStyle)                                                                                                    \
    X(cspBoxSizing)                                                                                                    \
    X(cspVerticalAlign)                                                                                                \
    X(cspOverflowX)                                                                                                    \
    X(cspOverflowY)                                                                                                    \
    X(cspOverflow)                                                                                                     \
    X(cspBackground)                                                                                                   \
    X(cspBackgroundColor)                                                                                              \
    X(cspBackgroundImage)                                                                                              \
    X(cspBackgroundPositionX)                                                                                          \
    X(cspbackgroundPositionY)                                                                                          \
    X(cspBackgroundPosition)                                                                                           \
    X(cspBackgroundRepeat)                                                                                             \
    X(cspBackgroundAttachment)                                                                                         \
    X(cspBackgroundOrigin)                                                                                             \
    X(cspBackgroundSize)                                                                                               \
    X(cspWritingMode)                                                                                                  \
    X(cspContent)                                                                                                      \
    X(cspTransform)                                                                                                    \
    X(cspTransformOrigin)                                                                                              \
    X(cspVisibility)                                                                                                   \
    X(cspZIndex)                                                                                                       \
    X(cspDirection)                                                                                                    \
    X(cspWordWrap)                                                                                                     \
    X(cspWordBreak)                                                                                                    \
    X(cspClipPath)                                                                                                     \
    X(cspDominantBaseline)                                                                                             \
    X(cspFill)                                                                                                         \
    X(cspFillOpacity)                                                                                                  \
    X(cspFillRule)                                                                                                     \
    X(cspStroke)                                                                                                       \
    X(cspStrokeWidth)                                                                                                  \
    X(cspStrokeOpacity)                                                                                                \
    X(cspStopColor)                                                                                                    \
    X(cspBreakAfter)                                                                                                   \
    X(cspStopOpacity)                                                                                                  \
    X(cspStrokeDasharray)                                                                                              \
    X(cspStrokeDashoffset)                                                                                             \
    X(cspStrokeLinejoin)                                                                                               \
    X(cspStrokeLinecap)                                                                                                \
    X(cspShapeRendering)                                                                                               \
    X(cspTextAnchor)                                                                                                   \
    X(cspWhiteSpace)                                                                                                   \
    X(cspZoom)                                                                                                         \
    X(cspFilter)                                                                                                       \
    X(cspHyphens)                                                                                                      \
    X(cspTabStops)                                                                                                     \
    X(cspTabInterval)                                                                                                  \
    X(cspAnimation)                                                                                                    \
    X(cspAnimationName)                                                                                                \
    X(cspAnimationDuration)                                                                                            \
    X(cspAnimationTimingFunction)                                                                                      \
    X(cspClear)                                                                                                        \
    X(cspCounterReset)                                                                                                 \
    X(cspCounterIncrement)                                                                                             \
    X(cspTransitionDuration)                                                                                           \
    X(cspWordSpacing)                                                                                                  \
    X(cspListStylePosition)                                                                                            \
    X(cspMaskImage)                                                                                                    \
    X(cspOutline)                                                                                                      \
    X(cspOutlineColor)                                                                                                 \
    X(cspOutlineStyle)                                                                                                 \
    X(cspOutlineWidth)                                                                                                 \
    X(cspOutlineOffset)                                                                                                \
    X(cspFontFeatureSettings)                                                                                          \
    X(cspFontKerning)                                                                                                  \
    X(cspRowGap)                                                                                                       \
    X(cspGap)                                                                                                          \
    X(cspTabSize)

// Makes one enumerator from one list entry; the comma after the last entry is allowed in an
// enumeration. No values are given, so the position counts: cspUnknown is 0, cspDisplay 1. The
// macro stays defined because cssenums.h expands its own keyword lists with it.
#define QZ_CSS_ENUM_VALUE(name) name,

// 168 ids. The SVG content registers the records of 124..132 and 134..140
// (clip-path .. text-anchor); the style engine registers the others.
enum TCSSProperty : uint8_t { QZ_CSS_PROPERTIES(QZ_CSS_ENUM_VALUE) };

// Pins ids at several places, so that a name inserted or removed ahead of them stops the build:
// one more name before cspBreakAfter would make it 134. Two names swapped between the pinned ones
// are not noticed, nor is a name added after cspTabSize. Such an addition gets id 168, which
// TCSSproperties ignores until its Size is raised.
static_assert(cspBreakAfter == 133 && cspWhiteSpace == 141 && cspFontKerning == 164 && cspGap == 166 && cspTabSize == 167);

// A set of property ids with room for 0..167; a test of any id above 167
// finds it absent, and including one changes nothing.
class TCSSproperties {
public:
    // One more than the last id, cspTabSize. The three words could hold 192 ids, so Size can grow
    // to that by itself; beyond it FBits, Words, Empty, Clear and the loops over three words have
    // to grow as well.
    static constexpr int Size = 168;

    // Takes an int, so that a TCSSProperty converts by itself and a computed number, even a
    // negative one, can be asked about without a check by the caller.
    constexpr bool Contains(int id) const
    {
        // The cast turns a negative id into a huge number (-1 becomes 4294967295), so one
        // comparison rejects both ends, and && keeps the array from being read outside its bounds.
        // The id then splits into word and bit: 133 >> 6 is 2 and 133 & 63 is 5, so cspBreakAfter
        // is bit 5 of FBits[2].
        return unsigned(id) < Size && ((FBits[unsigned(id) >> 6] >> (unsigned(id) & 63)) & 1) != 0;
    }
    // Adds an id in place. Calls can be chained to build a set in one expression, also a constexpr
    // one; including an id twice is the same as once.
    constexpr TCSSproperties& Include(int id)
    {
        // The range test also keeps the bits above 167 zero, on which Empty and the comparison
        // rely. The 1 has to be 64 bits wide, since the shift goes up to 63: cspTabSize, 167, sets
        // bit 39 of word 2.
        if (unsigned(id) < Size)
            FBits[unsigned(id) >> 6] |= uint64_t(1) << (unsigned(id) & 63);
        // Returns the set itself, not a copy. When the chain starts from a temporary, store the
        // result by value, as the reference ends with the full expression.
        return *this;
    }
    // The reverse of Include, with the same handling of ids: one outside 0..167, or one not in the
    // set, leaves everything as it was.
    constexpr TCSSproperties& Exclude(int id)
    {
        // The mask is complemented at 64 bits, so all other ids of the word survive. For id 70 it
        // clears bit 6 of word 1 and leaves ids 64..69 and 71..127 alone.
        if (unsigned(id) < Size)
            FBits[unsigned(id) >> 6] &= ~(uint64_t(1) << (unsigned(id) & 63));
        // Allows Exclude and Include to follow each other in one chain; they take effect from left
        // to right, so the last call for an id decides.
        return *this;
    }
    // Merging the words leaves zero only when none of them has a bit set. This holds for the set
    // of valid ids because no method here sets a bit above 167.
    constexpr bool Empty() const { return (FBits[0] | FBits[1] | FBits[2]) == 0; }
    // The set as words of 64 ids, the lowest ids in word 0.
    static constexpr int Words = 3;
    // For code that goes through the members word by word: bit b of word i is id i * 64 + b, so
    // bit 13 of word 2 is 141, cspWhiteSpace. Unlike the methods that take an id, this one does
    // not check its argument; i must be in 0..Words - 1.
    constexpr uint64_t Word(int i) const { return FBits[i]; }
    // Brings the set back to the state of a newly made one, so it can be filled again and compares
    // equal to a default-constructed set.
    constexpr void Clear() { FBits[0] = FBits[1] = FBits[2] = 0; }

    // Union in place: an id is in the result when either set had it. Neither operand has bits
    // above 167, so the result has none.
    constexpr TCSSproperties& operator|=(const TCSSproperties& o)
    {
        // Each word is combined on its own, so the order is free and `o` may be this very set,
        // which then stays unchanged. The 3 here and in the two loops below must equal the length
        // of FBits; a shorter loop would silently leave out the highest ids.
        for (int i = 0; i < 3; ++i)
            FBits[i] |= o.FBits[i];
        return *this;
    }
    // Intersection in place: an id stays only when both sets have it, so an empty `o` empties this
    // set.
    constexpr TCSSproperties& operator&=(const TCSSproperties& o)
    {
        // No id can be added here, since the operation only clears bits: 0b0110 with 0b0011 leaves
        // 0b0010.
        for (int i = 0; i < 3; ++i)
            FBits[i] &= o.FBits[i];
        return *this;
    }
    // The ids of this set that are not in `o`.
    constexpr TCSSproperties& operator-=(const TCSSproperties& o)
    {
        // The complement of `o` has ones in the unused bits above 167, but they are zero in FBits
        // and the and keeps them so. For example, 0b0110 without 0b0011 leaves 0b0100. Subtracting
        // a set from itself empties it.
        for (int i = 0; i < 3; ++i)
            FBits[i] &= ~o.FBits[i];
        // As with the other compound operators, the reference lets the binary forms below be
        // written in terms of this one.
        return *this;
    }
    // The left operand comes by value, so the compound operator changes that copy and the caller's
    // set is left alone. The result is copied out of the parameter before it ends.
    friend constexpr TCSSproperties operator|(TCSSproperties a, const TCSSproperties& b) { return a |= b; }
    // To ask whether two sets share an id, test this result with Empty.
    friend constexpr TCSSproperties operator&(TCSSproperties a, const TCSSproperties& b) { return a &= b; }
    // Unlike the two above, the order of the operands matters: a set less an empty one is
    // unchanged, an empty one less anything stays empty.
    friend constexpr TCSSproperties operator-(TCSSproperties a, const TCSSproperties& b) { return a -= b; }
    // Compares the words one by one and also provides !=. Equal words mean equal sets only because
    // the bits above 167 are kept at zero; a bit set there would make two sets with the same ids
    // differ.
    friend constexpr bool operator==(const TCSSproperties&, const TCSSproperties&) = default;

private:
    // Ids 0..63 are in the first word, 64..127 in the second and 128..167 in the third, whose top
    // 24 bits stay zero. The initializer makes a default-constructed set empty and lets it be used
    // in constant expressions.
    uint64_t FBits[3] = {};
};

// What a property's value is and where the compiled value lives.
enum TCSSPropertyType : uint8_t {
    // The first kind, so a zeroed type means a length. A percentage or calc() among these values
    // cannot become pixels until the measure named by a TCSSPercentRef is known.
    cptLength, // length, percentage, keyword length or calc(): an embedded measure
    cptNumber, // a plain number in the first value token
    // Such a value can be read with ReadColor of the token sequence. A system colour is looked up
    // anew at each reading, so the result should not be taken as fixed for the life of the
    // declaration.
    cptColor, // a colour in the first value token
    cptString, // text
    // The ordinal does not tell which enumeration it belongs to: 1 is bcCollapse in
    // TBorderCollapse but erBoth in TElementResize. Whoever reads it must know the property's own
    // enumeration, and reordering a keyword list changes the meaning of the stored numbers.
    cptEnum, // a keyword stored as an ordinal in the first value token
    // There is no single ready value to pick up as with the kinds above; whoever uses the property
    // has to walk its tokens, for which TCSSTokenSequence is the cursor.
    cptComplex, // parsed from the tokens by the property's user
};

// Which operation of the computed style updates its cached fields from a
// declaration. Each property's registry record holds its choice, every
// declaration of the property carries it and the computed style dispatches
// on it, so that declarations compiled before any computed style exists
// (the built-in sheets) carry theirs too.
enum TCSSApplier : uint8_t {
    // The first value, so a zeroed choice applies nothing. It fits only a property for which the
    // computed style caches no field, since a cached field would not be updated.
    capNone, // nothing to apply: the value is read through the accessors
    capGeneral, // the computed style's general ApplyValue
    // This and the values after it select operations other than ApplyValue. Another one needs its
    // enumerator here and a matching case where the computed style dispatches, and the registry
    // records of its properties have to name it.
    capBackground,
    capDisplay,
    capFontWeight,
    capWhiteSpace,
};

// What a percentage (and a calc() expression) of a property refers to.
enum TCSSPercentRef : uint8_t {
    // The first value, so a zeroed reference means the element's own width. With an inner width of
    // 400 pixels, 50% comes to 200.
    prOwnWidth, // the element's own inner width
    // Usable only once the element's own height is settled; a value that helps to determine that
    // height would refer to itself.
    prOwnHeight, // its own inner height
    // The font size must be computed before values with this reference are resolved. At 16 pixels,
    // 150% gives 24.
    prFontSize, // its computed font size in pixels
    // Depends on the container's layout and not on the element's own: in a container 300 pixels
    // wide, calc(50% - 10px) is 150 - 10 = 140. In CSS, percentages of the top and bottom margins
    // and paddings also refer to the width.
    prContainerWidth, // the containing element's inner width
    // The container's height often follows from its content, so it may not be known yet when the
    // element is measured; CSS then treats a percentage height as auto.
    prContainerHeight, // the containing element's inner height
};

} // namespace qz
