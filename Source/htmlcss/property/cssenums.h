/*
 * Turns CSS keyword text into small ordinals. Each keyword list is a macro expanded twice: here
 * into the enumerators, and by RegisterCSSEnumTypes into the names of the type information, so
 * ordinal and name keep the same order. A reader takes the type information from CSSEnumType,
 * which registers everything first, and hands it with the property's prefix and the keyword to
 * CSSKeywordToEnum. The enumerations are unscoped, so a value name may occur once in the
 * namespace, while a prefix may serve several enumerations. A new enumeration also has to enter
 * QZ_CSS_KEYWORD_ENUMS, or it is not registered.
 */
#pragma once
// The keyword enumerations of the CSS properties. A keyword maps to its
// ordinal by TryNameToEnum: dashes removed, the property's prefix put in
// front, compared with the value names below without regard to case. Their
// type information is registered with the property registry.

#include <cstdint>

#include "htmlcss/property/cssproperty.h"
#include "platform/typeinfo/typeinfo.h"
#include "platform/text/ustring.h"

namespace qz {

#define QZ_BACKGROUND_ATTACHMENT(X) X(baScroll) X(baFixed)
enum TBackgroundAttachment : uint8_t { QZ_BACKGROUND_ATTACHMENT(QZ_CSS_ENUM_VALUE) };

// "padding-box" loses its dash and gains the prefix, and "bopaddingbox" then equals boPaddingBox,
// ordinal 0.
#define QZ_BACKGROUND_ORIGIN(X) X(boPaddingBox) X(boBorderBox) X(boContentBox)
enum TBackgroundOrigin : uint8_t { QZ_BACKGROUND_ORIGIN(QZ_CSS_ENUM_VALUE) };

// Names are compared whole, so "repeat" gives 0 and does not stop "repeat-x" from reaching
// brRepeatX, 1.
#define QZ_BACKGROUND_REPEAT(X) X(brRepeat) X(brRepeatX) X(brRepeatY) X(brNoRepeat)
enum TBackgroundRepeat : uint8_t { QZ_BACKGROUND_REPEAT(QZ_CSS_ENUM_VALUE) };

// CSS has no keyword "size" for this property; bsSize still takes ordinal 1, which puts cover at 2
// and contain at 3.
#define QZ_BACKGROUND_SIZE(X) X(bsAuto) X(bsSize) X(bsCover) X(bsContain)
enum TBackgroundSize : uint8_t { QZ_BACKGROUND_SIZE(QZ_CSS_ENUM_VALUE) };

#define QZ_BORDER_COLLAPSE(X) X(bcSeparate) X(bcCollapse)
enum TBorderCollapse : uint8_t { QZ_BORDER_COLLAPSE(QZ_CSS_ENUM_VALUE) };

// Shares the prefix "bs" with TBackgroundSize, so the type information passed to the lookup
// decides which list is searched. A new name must differ from those of both lists.
#define QZ_BOX_SIZING(X) X(bsContentbox) X(bsBorderbox) X(bsPaddingbox)
enum TBoxSizing : uint8_t { QZ_BOX_SIZING(QZ_CSS_ENUM_VALUE) };

// "inherit" is an ordinary value here, ordinal 6, so the lookup succeeds for it.
#define QZ_CSS_ALIGN_ITEMS(X)                                                                                          \
    X(aiNormal) X(aiFlexStart) X(aiFlexEnd) X(aiCenter) X(aiStretch) X(aiBaseLine) X(aiInherit)
enum TCSSAlignItems : uint8_t { QZ_CSS_ALIGN_ITEMS(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_APPEARANCE(X) X(caNone) X(caButton) X(caCheckbox) X(caRadio)
enum TCSSAppearance : uint8_t { QZ_CSS_APPEARANCE(QZ_CSS_ENUM_VALUE) };

// "avoid-column" and "avoid-region" have 12 characters with their dash, just within what
// CSSKeywordToEnum caches.
#define QZ_CSS_BREAK_AFTER(X)                                                                                          \
    X(cbaAuto)                                                                                                         \
    X(cbaAvoid) X(cbaAlways) X(cbaAll) X(cbaAvoidPage) X(cbaPage) X(cbaLeft) X(cbaRight) X(cbaRecto) X(cbaVerso)       \
        X(cbaAvoidColumn) X(cbaColumn) X(cbaAvoidRegion) X(cbaRegion)
enum TCSSBreakAfter : uint8_t { QZ_CSS_BREAK_AFTER(QZ_CSS_ENUM_VALUE) };

// "w-resize" becomes "ecwresize" and gives ecWResize, 6. A cursor without a name here, such as
// "ne-resize", makes the lookup return false.
#define QZ_CSS_CURSOR(X)                                                                                               \
    X(ecAuto)                                                                                                          \
    X(ecCrossHair) X(ecDefault) X(ecPointer) X(ecText) X(ecHelp) X(ecWResize) X(ecEResize) X(ecNResize) X(ecSResize)
enum TCSSCursor : uint8_t { QZ_CSS_CURSOR(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_DIRECTION(X) X(cdLTR) X(cdRTL)
enum TCSSDirection : uint8_t { QZ_CSS_DIRECTION(QZ_CSS_ENUM_VALUE) };

// False and true have the ordinals 0 and 1, but dgAuto is 2, so a plain test for non-zero takes
// auto for true.
#define QZ_CSS_DRAGGABLE(X) X(dgFalse) X(dgTrue) X(dgAuto)
enum TCSSDraggable : uint8_t { QZ_CSS_DRAGGABLE(QZ_CSS_ENUM_VALUE) };

// "column-reverse" has 14 characters, too long for the keyword cache, and is looked up in full
// each time.
#define QZ_CSS_FLEX_DIRECTION(X) X(fdRow) X(fdRowReverse) X(fdColumn) X(fdColumnReverse)
enum TCSSFlexDirection : uint8_t { QZ_CSS_FLEX_DIRECTION(QZ_CSS_ENUM_VALUE) };

// The prefix "fw" also belongs to TCSSFontWeight; only the type information keeps the two apart.
#define QZ_CSS_FLEX_WRAP(X) X(fwNowrap) X(fwWrap) X(fwReverse)
enum TCSSFlexWrap : uint8_t { QZ_CSS_FLEX_WRAP(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_FONT_STYLE(X) X(cfsNormal) X(cfsItalic) X(cfsOblique)
enum TCSSFontStyle : uint8_t { QZ_CSS_FONT_STYLE(QZ_CSS_ENUM_VALUE) };

// The prefix lets a numeric weight be a name: "700" is found as fw700, ordinal 10. From fw100 on,
// the weight is (ordinal - 3) * 100, here 7 * 100. Normal (0) and 400 (7) stay distinct ordinals,
// as do bold (1) and 700.
#define QZ_CSS_FONT_WEIGHT(X)                                                                                          \
    X(fwNormal)                                                                                                        \
    X(fwBold) X(fwLighter) X(fwBolder) X(fw100) X(fw200) X(fw300) X(fw400) X(fw500) X(fw600) X(fw700) X(fw800)         \
        X(fw900)
enum TCSSFontWeight : uint8_t { QZ_CSS_FONT_WEIGHT(QZ_CSS_ENUM_VALUE) };

// The initial value in CSS is manual, ordinal 1, so a zeroed field means none and not the initial
// value.
#define QZ_CSS_HYPHENS(X) X(chNone) X(chManual) X(chAuto)
enum TCSSHyphens : uint8_t { QZ_CSS_HYPHENS(QZ_CSS_ENUM_VALUE) };

// "space-between" is 13 characters and bypasses the cache, while "space-around" with 12 is kept in
// it.
#define QZ_CSS_JUSTIFY_CONTENT(X) X(jcFlexStart) X(jcFlexEnd) X(jcCenter) X(jcSpaceBetween) X(jcSpaceAround)
enum TCSSJustifyContent : uint8_t { QZ_CSS_JUSTIFY_CONTENT(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_LIST_STYLE_POSITION(X) X(lspOutside) X(lspInside)
enum TCSSListStylePosition : uint8_t { QZ_CSS_LIST_STYLE_POSITION(QZ_CSS_ENUM_VALUE) };

// The ordinals differ from TCSSBreakAfter's: always is 1 and avoid 2 here, the other way round
// there. A value must not be cast from one to the other.
#define QZ_CSS_PAGE_BREAK(X) X(pbAuto) X(pbAlways) X(pbAvoid) X(pbLeft) X(pbRight)
enum TCSSPageBreak : uint8_t { QZ_CSS_PAGE_BREAK(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_POINTER_EVENTS(X) X(peAuto) X(peNone)
enum TCSSPointerEvents : uint8_t { QZ_CSS_POINTER_EVENTS(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_TABLE_LAYOUT(X) X(tlAuto) X(tlFixed)
enum TCSSTableLayout : uint8_t { QZ_CSS_TABLE_LAYOUT(QZ_CSS_ENUM_VALUE) };

// These are ordinals, not flags: underline (1) combined with overline (2) by a bitwise or would
// give 3, which is tlLineThrough.
#define QZ_CSS_TEXT_DECORATION_LINE(X) X(tlNone) X(tlUnderline) X(tlOverLine) X(tlLineThrough)
enum TCSSTextDecorationLine : uint8_t { QZ_CSS_TEXT_DECORATION_LINE(QZ_CSS_ENUM_VALUE) };

// Solid is 0 here but 2 in TLineStyle, so the two style enumerations need a mapping by name.
#define QZ_CSS_TEXT_DECORATION_STYLE(X) X(tsSolid) X(tsDouble) X(tsDotted) X(tsDashed) X(tsWavy)
enum TCSSTextDecorationStyle : uint8_t { QZ_CSS_TEXT_DECORATION_STYLE(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_TEXT_OVERFLOW(X) X(toClip) X(toEllipsis)
enum TCSSTextOverflow : uint8_t { QZ_CSS_TEXT_OVERFLOW(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_TEXT_TRANSFORM(X) X(cttNone) X(cttLowerCase) X(cttUpperCase) X(cttCapitalize)
enum TCSSTextTransform : uint8_t { QZ_CSS_TEXT_TRANSFORM(QZ_CSS_ENUM_VALUE) };

// Only the plain timing keywords have names; a function such as cubic-bezier() matches none of
// them.
#define QZ_CSS_TIMING(X) X(tmEase) X(tmEaseIn) X(tmEaseOut) X(tmEaseInOut) X(tmLinear)
enum TCSSTiming : uint8_t { QZ_CSS_TIMING(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_VISIBILITY(X) X(cvVisible) X(cvHidden)
enum TCSSVisibility : uint8_t { QZ_CSS_VISIBILITY(QZ_CSS_ENUM_VALUE) };

// The lookup knows nothing of CSS itself: any name in the list is accepted, so "hyphens" gives
// wbHyphens, 4.
#define QZ_CSS_WORD_BREAK(X) X(wbNormal) X(wbBreakWord) X(wbBreakAll) X(wbKeepAll) X(wbHyphens)
enum TCSSWordBreak : uint8_t { QZ_CSS_WORD_BREAK(QZ_CSS_ENUM_VALUE) };

// "break-word" is a keyword of this list and of TCSSWordBreak; the separate prefixes keep the
// unscoped names from clashing.
#define QZ_CSS_WORD_WRAP(X) X(wwNormal) X(wwBreakWord) X(wwAnywhere)
enum TCSSWordWrap : uint8_t { QZ_CSS_WORD_WRAP(QZ_CSS_ENUM_VALUE) };

#define QZ_CSS_WRITING_MODE(X) X(wmHorizontalTB) X(wmVerticalRL) X(wmVerticalLR) X(wmSidewaysRL) X(wmSidewaysLR)
enum TCSSWritingMode : uint8_t { QZ_CSS_WRITING_MODE(QZ_CSS_ENUM_VALUE) };

// Zero is inline, the initial value in CSS. An element that is not displayed has dsNone, 3, so
// test against that name and not against zero.
#define QZ_DISPLAY_STYLE(X)                                                                                            \
    X(dsInline)                                                                                                        \
    X(dsBlock) X(dsInlineBlock) X(dsNone) X(dsTable) X(dsTableRow) X(dsTableRowGroup) X(dsTableCell) X(dsListItem)     \
        X(dsFlex) X(dsInlineFlex) X(dsInlineTable) X(dsFlowRoot)
enum TDisplayStyle : uint8_t { QZ_DISPLAY_STYLE(QZ_CSS_ENUM_VALUE) };

#define QZ_ELEMENT_OVERFLOW(X) X(eoVisible) X(eoHidden) X(eoScroll) X(eoAuto)
enum TElementOverflow : uint8_t { QZ_ELEMENT_OVERFLOW(QZ_CSS_ENUM_VALUE) };

// Static is 0, so a non-zero value means some other positioning, sticky and running included.
#define QZ_ELEMENT_POSITION(X) X(epStatic) X(epRelative) X(epAbsolute) X(epFixed) X(epRunning) X(epSticky)
enum TElementPosition : uint8_t { QZ_ELEMENT_POSITION(QZ_CSS_ENUM_VALUE) };

#define QZ_ELEMENT_RESIZE(X) X(erNone) X(erBoth) X(erHorizontal) X(erVertical)
enum TElementResize : uint8_t { QZ_ELEMENT_RESIZE(QZ_CSS_ENUM_VALUE) };

// With the one-letter prefix, "footnote" is compared as "ffootnote" and gives 3.
#define QZ_FLOAT(X) X(fNone) X(fLeft) X(fRight) X(fFootNote)
enum TFloat : uint8_t { QZ_FLOAT(QZ_CSS_ENUM_VALUE) };

#define QZ_FONT_KERNING_MODE(X) X(kmAuto) X(kmNormal) X(kmNone)
enum TFontKerningMode : uint8_t { QZ_FONT_KERNING_MODE(QZ_CSS_ENUM_VALUE) };

// The side or corner a linear gradient runs to ("to top left" reads as
// gsTopLeft).
#define QZ_GRADIENT_DIRECTION(X)                                                                                       \
    X(gsTop) X(gsLeft) X(gsRight) X(gsBottom) X(gsTopLeft) X(gsTopRight) X(gsBottomLeft) X(gsBottomRight)
// The corner names put top or bottom first: "topleft" is found, "lefttop" is not.
enum TGradientDirection : uint8_t { QZ_GRADIENT_DIRECTION(QZ_CSS_ENUM_VALUE) };

// Zero is inherit and not start, so a zeroed value asks for the parent's alignment.
#define QZ_H_ALIGN(X) X(thInherit) X(thStart) X(thEnd) X(thLeft) X(thRight) X(thCenter) X(thJustify) X(thXCenter)
enum THAlign : uint8_t { QZ_H_ALIGN(QZ_CSS_ENUM_VALUE) };

// None (0) and hidden (1) draw no line in CSS; the styles that do begin at lsSolid, 2. A style
// inserted before it would break comparisons by order.
#define QZ_LINE_STYLE(X)                                                                                               \
    X(lsNone) X(lsHidden) X(lsSolid) X(lsDotted) X(lsDashed) X(lsDouble) X(lsGroove) X(lsRidge) X(lsInset) X(lsOutset)
enum TLineStyle : uint8_t { QZ_LINE_STYLE(QZ_CSS_ENUM_VALUE) };

// Zero is circle and none is 1, so a cleared value is not the absence of a marker. The alpha and
// latin styles have separate ordinals although CSS numbers them alike.
#define QZ_LIST_STYLE_TYPE(X)                                                                                          \
    X(lstCircle)                                                                                                       \
    X(lstNone) X(lstDisk) X(lstSquare) X(lstDecimal) X(lstLowerAlpha) X(lstUpperAlpha) X(lstLowerLatin)                \
        X(lstUpperLatin) X(lstLowerRoman) X(lstUpperRoman)
enum TListStyleType : uint8_t { QZ_LIST_STYLE_TYPE(QZ_CSS_ENUM_VALUE) };

// The transform functions the transform reader knows.
#define QZ_TRANSFORM_TYPE(X)                                                                                           \
    X(ttNone)                                                                                                          \
    X(ttTranslate) X(ttTranslateX) X(ttTranslateY) X(ttTranslateZ) X(ttTranslate3d) X(ttRotate) X(ttRotateX) X(ttSkew) \
        X(ttScale) X(ttScaleX) X(ttScaleY) X(ttMatrix)
// The function's name is looked up like a keyword: "translateX" gives ttTranslateX, 2, in any case
// of letters. A name that is not listed gives false.
enum TTransformType : uint8_t { QZ_TRANSFORM_TYPE(QZ_CSS_ENUM_VALUE) };

#define QZ_V_ALIGN(X) X(vaBaseLine) X(vaTop) X(vaBottom) X(vaMiddle) X(vaSub) X(vaSuper) X(vaTextTop) X(vaTextBottom)
enum TVAlign : uint8_t { QZ_V_ALIGN(QZ_CSS_ENUM_VALUE) };

// "pre", "pre-line" and "pre-wrap" give 2, 3 and 4; the comparison takes the whole name, so the
// common start does no harm.
#define QZ_WHITE_SPACE(X) X(wsNormal) X(wsNowrap) X(wsPre) X(wsPreLine) X(wsPreWrap)
enum TWhiteSpace : uint8_t { QZ_WHITE_SPACE(QZ_CSS_ENUM_VALUE) };

// Every keyword enumeration with the list of its value names.
#define QZ_CSS_KEYWORD_ENUMS(X)                                                                                        \
    X(TBackgroundSize, QZ_BACKGROUND_SIZE) X(TGradientDirection, QZ_GRADIENT_DIRECTION)                                \
        X(TTransformType, QZ_TRANSFORM_TYPE)                                                                           \
    X(TBackgroundAttachment, QZ_BACKGROUND_ATTACHMENT)                                                                 \
    X(TBackgroundOrigin, QZ_BACKGROUND_ORIGIN) X(TBackgroundRepeat, QZ_BACKGROUND_REPEAT) X(                           \
        TBorderCollapse, QZ_BORDER_COLLAPSE) X(TBoxSizing, QZ_BOX_SIZING) X(TCSSAlignItems, QZ_CSS_ALIGN_ITEMS)        \
        X(TCSSAppearance, QZ_CSS_APPEARANCE) X(TCSSBreakAfter, QZ_CSS_BREAK_AFTER) X(TCSSCursor, QZ_CSS_CURSOR) X(     \
            TCSSDirection, QZ_CSS_DIRECTION) X(TCSSDraggable, QZ_CSS_DRAGGABLE)                                        \
            X(TCSSFlexDirection, QZ_CSS_FLEX_DIRECTION) X(TCSSFlexWrap, QZ_CSS_FLEX_WRAP) X(                           \
                TCSSFontStyle, QZ_CSS_FONT_STYLE) X(TCSSFontWeight, QZ_CSS_FONT_WEIGHT) X(TCSSHyphens, QZ_CSS_HYPHENS) \
                X(TCSSJustifyContent, QZ_CSS_JUSTIFY_CONTENT) X(TCSSListStylePosition, QZ_CSS_LIST_STYLE_POSITION)     \
                    X(TCSSPageBreak, QZ_CSS_PAGE_BREAK) X(TCSSPointerEvents, QZ_CSS_POINTER_EVENTS)                    \
                        X(TCSSTableLayout, QZ_CSS_TABLE_LAYOUT) X(TCSSTextDecorationLine, QZ_CSS_TEXT_DECORATION_LINE) \
                            X(TCSSTextDecorationStyle, QZ_CSS_TEXT_DECORATION_STYLE)                                   \
                                X(TCSSTextOverflow, QZ_CSS_TEXT_OVERFLOW) X(TCSSTextTransform, QZ_CSS_TEXT_TRANSFORM)  \
                                    X(TCSSTiming, QZ_CSS_TIMING) X(TCSSVisibility, QZ_CSS_VISIBILITY)                  \
                                        X(TCSSWordBreak, QZ_CSS_WORD_BREAK) X(TCSSWordWrap, QZ_CSS_WORD_WRAP)          \
                                            X(TCSSWritingMode, QZ_CSS_WRITING_MODE) X(TDisplayStyle, QZ_DISPLAY_STYLE) \
                                                X(TElementOverflow, QZ_ELEMENT_OVERFLOW) X(TElementPosition,           \
                                                    QZ_ELEMENT_POSITION) X(TElementResize, QZ_ELEMENT_RESIZE)          \
                                                    X(TFloat, QZ_FLOAT) X(TFontKerningMode, QZ_FONT_KERNING_MODE)      \
                                                        X(THAlign, QZ_H_ALIGN) X(TLineStyle, QZ_LINE_STYLE)            \
                                                            X(TListStyleType, QZ_LIST_STYLE_TYPE)                      \
                                                                X(TVAlign, QZ_V_ALIGN) X(TWhiteSpace, QZ_WHITE_SPACE)

// TryNameToEnum of a keyword, through a small cache the thread keeps: a
// sheet's compiler looks the same few keywords up again and again. Only
// short keywords and prefixes are cached.
bool CSSKeywordToEnum(plat::StringView Prefix, plat::StringView Name, const plat::TEnumTypeInfo& Type, int& Value);

// Registers the type information of the keyword enumerations and of
// TCSSProperty; runs once however often it is called.
void RegisterCSSEnumTypes();

// The type information of a keyword enumeration (or of TCSSProperty),
// registered first when needed.
template <class E> const plat::TEnumTypeInfo& CSSEnumType()
{
    // Has to come before the query below. It costs little after the first call, and a thread
    // arriving during the first registration waits until that is complete.
    RegisterCSSEnumTypes();
    // The pointer is used without a test, so E must be TCSSProperty or an enumeration listed in
    // QZ_CSS_KEYWORD_ENUMS; the call above registers no others.
    return *plat::EnumTypeInfo<E>();
}

} // namespace qz
