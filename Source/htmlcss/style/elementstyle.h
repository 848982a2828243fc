#pragma once
// The computed style of one element: the winning declarations of the
// matched rules (borrowed, never copied), the set of property ids present,
// the values read so often that the appliers cache them, the snapshot that
// change detection and transitions compare with, and the typed accessors
// through which layout and painting read every property.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "htmlcss/value/background.h"
#include "htmlcss/style/cssanimation.h"
#include "htmlcss/property/cssenums.h"
#include "htmlcss/style/cssmatchedvalues.h"
#include "htmlcss/property/cssproperty.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmlcss/value/elementshadow.h"
#include "htmlcss/value/fontstyles.h"
#include "htmlcss/value/measure.h"
#include "htmlcss/value/styleboxcontext.h"
#include "htmlcss/style/styleelement.h"
#include "platform/core/enumset.h"
#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/blockpool.h"
#include "qzutils/compactvector.h"
#include "qzutils/faststringlist.h"

namespace qz {

class TCSSPropRec;
class TCSSSection;
struct TCSSTokenSequence;

// The custom properties of an element as computed: name (with "--") to its
// tokens, var() substituted.
using TCSSCustomProperties = std::unordered_map<plat::String, TCSSValueTokens>;
struct TTransform;

enum TCSSGeneralProperty : uint8_t { cgBorder, cgMargin, cgPadding, cgBackground };
using TCSSGeneralProperties = plat::TEnumSet<TCSSGeneralProperty>;

// One record of the snapshot: the entry that was current and its value.
struct TCSSPropValueRec {
    PCSSValue Entry = nullptr;
    // A Single, or an ARGB colour, an ordinal or a hash, by the property's
    // kind.
    uint32_t Value = 0;
    float Value2 = 0;
    TCSSPropRec* Prop = nullptr;
};

struct TCSSColumnRule {
    TMeasure Width;
    uint32_t Color = 0; // ARGB
    TLineStyle Style = lsNone;
};

// Tolerant equality of Singles: the difference is at most 1e-4, or 1e-4
// times the smaller magnitude.
bool SameSingle(float a, float b);

// The nearest whole number (halves to even), limited to the 32-bit range
// so that no declared number, however large, overflows on the way.
int32_t RoundToInt32(double v);

// What a load of matched declarations left in a style (the cascade
// driver's font size included). A load reads nothing but its list, the
// parent style and what Reset and Inherit left, so a sibling under the
// same parent that matched the same list, and was reset and inherited the
// same way, would load this very state again; it takes a copy instead.
struct TLoadedStyle {
    std::vector<PCSSValue> Props;
    TCSSproperties PropertySet;
    TCSSGeneralProperties GeneralProps;
    TCSSGeneralProperties RelativeProps;
    TDisplayStyle Display = dsInline;
    bool FlowRoot = false;
    TElementPosition Position = epStatic;
    bool Sticky = false;
    uint8_t Clear = 0;
    int32_t ZIndex = 0;
    TQzFontStyles TextStyle;
    float Zoom = 1;
    float IntFontSize = 0;
    TWhiteSpace WhiteSpace = wsNormal;
    TCSSWordBreak WordBreak = wbNormal;
    bool WordsCutAnywhere = false;
    TCSSDirection Direction = cdLTR;
    TCSSVisibility Visibility = cvVisible;
    std::shared_ptr<const TCSSCustomProperties> CustomProperties;
    TCompactVector<std::shared_ptr<TCSSSection>> VarRules;
};

class TBaseElementStyle : public plat::TObject, public TStyleBoxContext {
public:
    // Everything zero, empty or nil; Zoom 1.
    TBaseElementStyle();
    // Frees the transitions, the background and the animation; the entries
    // belong to their rules.
    ~TBaseElementStyle() override;
    // Binds the style to Value (nil: to no element).
    void BindElement(TStyleElement* Value);
    TBaseElementStyle(const TBaseElementStyle&) = delete;
    TBaseElementStyle& operator=(const TBaseElementStyle&) = delete;

    // The element; not owned, nil for a detached style. The element binds
    // itself.
    TStyleElement* FElement = nullptr;
    // Font size in pixels without zoom; the cascade driver writes it after
    // loading.
    float IntFontSize = 0;
    // What an inherited font size is multiplied by (the cascade driver sets
    // it, for a page read as a browser reads it: 13/16 where the family
    // turns to the monospace family named alone, 16/13 where it turns
    // back, when the size comes from a keyword).
    float InheritedSizeFactor = 1;
    // The font size comes from a size keyword ("medium", the initial one,
    // "small" ...), set here or inherited; the factor above applies only
    // then, as in Chromium.
    bool KeywordFontSize = true;
    std::unique_ptr<TElementBackground> FBackground;
    // Winning entries first; borrowed.
    std::vector<PCSSValue> FProps;
    std::vector<TCSSPropValueRec> FLastProps;
    TCSSGeneralProperties GeneralProps;
    // The margin and padding groups that use a percentage.
    TCSSGeneralProperties RelativeProps;
    TDisplayStyle fDisplay = dsInline;
    // display: flow-root, kept as a block that starts a formatting context
    // (fDisplay is dsBlock), so that every test of a block holds for it.
    bool FlowRoot = false;
    TElementPosition fPosition = epStatic;
    // position: sticky, kept as relative (fPosition is epRelative) so that
    // it stays in the flow and holds its absolute descendants; its offsets
    // follow the scrolling instead of moving the box in the layout.
    bool Sticky = false;
    // The root's overflow, or else the body's, is the view's: the box it
    // was set on shows its content as visible (OverflowX and OverflowY
    // answer eoVisible).
    bool OverflowToView = false;
    // 1 left, 2 right, 3 both. (The byte fields sit together: a page has
    // a style an element.)
    uint8_t Clear = 0;
    int32_t ZIndex = 0;
    TQzFontStyles CalculatedTextStyle;
    float Zoom = 1;
    TWhiteSpace WhiteSpace = wsNormal;
    TCSSWordBreak CalculatedWordBreak = wbNormal;
    // "overflow-wrap: anywhere" (inherited): where CalculatedWordBreak is
    // break-word, words may also be cut for the narrowest width.
    bool WordsCutAnywhere = false;
    TCSSDirection CalculatedDirection = cdLTR;
    TCSSVisibility Visibility = cvVisible;
    // It and every element above it have a display other than none: at the
    // end of the style pass before the last one, and of the last one
    // (NoteRendered). A style not rendered before has no values to start
    // transitions from.
    bool RenderedBefore = false;
    bool Rendered = false;
    // Own opacity times the parent's, set by the painter.
    float CalculatedOpacity = 0;
    // Bit n: the element is in pseudo-class n.
    uint32_t CurrentPC = 0;
    // Property name -> TCSSTransition, sorted; created on first use, owns
    // its objects.
    std::unique_ptr<TFastStringList> Transitions;
    std::unique_ptr<TCSSAnimation> Animation;
    TCSSproperties PropertySet;
    // Its own custom properties over those it inherits; shared, unchanged,
    // with the children that declare none. Null when there are none.
    std::shared_ptr<const TCSSCustomProperties> CustomProperties;

    // The computed tokens of a custom property ("--name"); null when the
    // element has none of that name.
    const TCSSValueTokens* CustomProperty(plat::StringView Name) const;
    // Tokens with every var() replaced by the custom property it names, or
    // by its fallback; False when a reference resolves to nothing (the
    // declaration is then invalid for this element).
    bool SubstituteVariables(std::span<const TCSSToken> Tokens, TCSSTokens& Out) const;

    TStyleElement* Element() const { return FElement; }
    // Moves Rendered to RenderedBefore and sets it from the display, once
    // it is final for the pass, and the parent's.
    void NoteRendered();
    TDisplayStyle Display() const { return fDisplay; }
    void SetDisplay(TDisplayStyle v);
    TElementPosition Position() const { return fPosition; }
    void SetPosition(TElementPosition v) { fPosition = v; }
    bool Present(int PropID) const { return PropertySet.Contains(uint8_t(PropID)); }
    // The parent element's style; nil at the root or without an element.
    TBaseElementStyle* ParentStyle() const;
    // Whether an inherited look-up answer kept since answers were last
    // voided may rest on this style: it was on the way up of one. Only then
    // does an edit of the style void them, so that styling an element does
    // not throw away what its parents and siblings found. A wrapped count
    // only answers true too often.
    bool HoldsAnswers() const;
    // The entry says "inherit" (whatever the property's kind).
    static bool InheritMark(const TCSSValue& V);

    // The cascade.
    virtual void Reset();
    virtual void Inherit(TBaseElementStyle& s);
    // Append False builds the entries anew; Append True puts WL's
    // declarations in front of the existing ones (key frames). True when
    // the load kept nothing in objects of the style's own (background,
    // transitions, animation, counters): KeepLoaded may then copy it.
    bool LoadProps(const TCSSMatchedValues& WL, bool Append);
    // The direction the declarations WL give this style (its inherited one
    // when they set none).
    TCSSDirection OwnDirection(std::span<const PCSSValue> WL) const;
    // The state the last load left, for TakeLoaded on a sibling style;
    // only right after a LoadProps(.., False) that returned true (and the
    // font size written), before anything else changes the style.
    void KeepLoaded(TLoadedStyle& Out) const;
    // What LoadProps(.., False) and the font size would give this style
    // when it was reset and inherited as the kept one's was before its
    // load, and its list is the same.
    void TakeLoaded(const TLoadedStyle& Loaded);
    void UpdateGeneralProps();
    virtual void ApplyValue(const TCSSValue& V, TCSSTokenSequence& TS);
    virtual void ResolveVariables(TCSSTokenSequence& TS);
    void DeleteProps(const TCSSproperties& Props);
    // Drops every declaration, as when the rules they came from are freed.
    void ForgetProps();
    // False when the bit already had the asked state.
    bool ApplyPseudoClass(int PClass, bool Add);
    // The animation of an "animation-*" declaration, created when missing;
    // marked declared.
    TCSSAnimation& EnsureAnimation();
    // The transition under Name, nil when none.
    TCSSTransition* FindTransition(plat::StringView Name) const;
    // Adds T under Name; the style frees it.
    void AddTransition(const plat::String& Name, std::unique_ptr<TCSSTransition> T);

    // Lookup.
    PCSSValue FindOwnProp(int PropID) const;
    PCSSValue FindProp(int PropID, bool AInherited) const;
    bool GetNumberProp(int PropID, float& Res, bool AInherit, bool ATransitions) const;
    bool GetColorProp(int PropID, uint32_t& Res, bool AInherit, bool ATransitions) const;
    void GetMeasureProp(int PropID, TMeasure& M, const float* Parent, bool AInherited, bool ATransitions);
    float GetOwnLengthPx(int PropID);
    const float* GetPropParent(const TCSSPropRec& Prop) const;
    bool GetTransitionColor(int PropID, uint32_t& Res) const;
    bool GetTransitionNumber(int PropID, float& Res) const;
    bool GetTransitionMeasure(int PropID, TMeasure& M);

    // Change detection.
    void SaveLastProps();
    bool StyleChanged(bool& NeedRecalc, bool& NeedRepaint);
    virtual bool SameAs(TBaseElementStyle& S, bool Force);
    void SetLastPropValue(plat::StringView PropName, double AValue);
    uint32_t GetLastColorProp(int PropID, bool AInherit) const;
    bool GetLastNumberProp(int PropID, float& Res, bool AInherit) const;

    // Keywords.
    TFloat Float() const;
    TCSSAppearance Appearance() const;
    TCSSJustifyContent JustifyContent() const;
    TElementResize Resize() const;
    TCSSTableLayout TableLayout() const;
    TCSSTextDecorationStyle TextDecorationStyle() const;
    TCSSTextOverflow TextOverflow() const;
    TCSSDraggable Draggable() const;
    TCSSFlexDirection FlexDirection() const;
    TCSSFlexWrap FlexWrap() const;
    TCSSAlignItems AlignItems() const;
    TCSSAlignItems AlignSelf() const;
    TBackgroundAttachment BackgroundAttachment() const;
    TBackgroundOrigin BackgroundOrigin() const;
    TBackgroundRepeat BackgroundRepeat() const;
    TCSSPageBreak PageBreakBefore() const;
    TCSSPageBreak PageBreakAfter() const;
    TCSSPageBreak PageBreakInside() const;
    TCSSBreakAfter BreakAfter() const;
    TCSSPointerEvents PointerEvents() const;
    TCSSCursor Cursor() const;
    TCSSDirection Direction() const;
    TCSSWordBreak WordBreak() const;
    TCSSWordWrap WordWrap() const;
    TCSSWritingMode WritingMode() const;
    TCSSHyphens Hyphens() const;
    TBorderCollapse BorderCollapse() const;
    TListStyleType ListStyleType() const;
    TCSSListStylePosition ListStylePosition() const;
    TCSSTextTransform TextTransform() const;
    TCSSTextDecorationLine TextDecorationLine() const;
    TBoxSizing BoxSizing() const;
    TVAlign VerticalAlign() const;
    // How far a length or percentage vertical-align raises the box above
    // the baseline, in pixels (negative lowers it), with the raises of the
    // inline boxes around it added; a percentage is of LineHeightPx.
    float VerticalAlignRaise(float LineHeightPx);
    // VerticalAlignRaise reads its line height: some box of the chain it
    // sums over raises by a percentage.
    bool VerticalAlignReadsLineHeight();
    THAlign TextAlign() const;
    TElementOverflow OverflowX() const { return OverflowOf(cspOverflowX); }
    TElementOverflow OverflowY() const { return OverflowOf(cspOverflowY); }
    TLineStyle OutlineStyle() const;
    TLineStyle BorderTopStyle() const { return BorderSideStyle(bsdTop); }
    TLineStyle BorderRightStyle() const { return BorderSideStyle(bsdRight); }
    TLineStyle BorderBottomStyle() const { return BorderSideStyle(bsdBottom); }
    TLineStyle BorderLeftStyle() const { return BorderSideStyle(bsdLeft); }
    bool ContentEditable() const;

    // Measures.
    TMeasure Width();
    TMeasure Height();
    TMeasure MinWidth();
    TMeasure MaxWidth();
    TMeasure MinHeight();
    TMeasure MaxHeight();
    TMeasure Left();
    TMeasure Top();
    TMeasure Right();
    TMeasure Bottom();
    TMeasure MarginLeft() { return MarginSide(cspMarginLeft); }
    TMeasure MarginTop() { return MarginSide(cspMarginTop); }
    TMeasure MarginRight() { return MarginSide(cspMarginRight); }
    TMeasure MarginBottom() { return MarginSide(cspMarginBottom); }
    TMeasure PaddingLeft() { return PaddingSide(bsdLeft); }
    TMeasure PaddingTop() { return PaddingSide(bsdTop); }
    TMeasure PaddingRight() { return PaddingSide(bsdRight); }
    TMeasure PaddingBottom() { return PaddingSide(bsdBottom); }
    TMeasure BorderTopWidth() { return BorderSideWidth(bsdTop); }
    TMeasure BorderRightWidth() { return BorderSideWidth(bsdRight); }
    TMeasure BorderBottomWidth() { return BorderSideWidth(bsdBottom); }
    TMeasure BorderLeftWidth() { return BorderSideWidth(bsdLeft); }
    TMeasure FontSize();
    TMeasure LineHeight();
    // True, with the measure in m, when a line-height other than "normal" or
    // "initial" is declared on the element or inherited from an ancestor.
    bool ExplicitLineHeight(TMeasure& m);
    TMeasure TextIndent();
    TMeasure LetterSpacing();
    TMeasure WordSpacing();
    TMeasure BorderSpacingX();
    TMeasure BorderSpacingY();
    TMeasure ColumnGap();
    // Between the lines of a row flex box, the items of a column one; auto
    // when not given (normal: none).
    TMeasure RowGap();
    TMeasure ColumnWidth();
    TMeasure FlexBasis();
    TMeasure TabInterval();
    // Inherited; a plain number (muNone) counts spaces, 8 when not given.
    TMeasure TabSize();
    TMeasure BackgroundPositionX();
    TMeasure BackgroundPositionY();
    void BorderRadius(TMeasure& RX, TMeasure& RY);
    void BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(cspBorderTopLeftradius, RX, RY); }
    void BorderTopRightRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(cspBorderTopRightRadius, RX, RY); }
    void BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(cspBorderBottomLeftRadius, RX, RY); }
    void BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) { CornerRadius(cspBorderBottomRightRadius, RX, RY); }

    // Pixels.
    float MarginLeftPx() { return GroupSidePx(cgMargin, cspMarginLeft); }
    float MarginTopPx() { return GroupSidePx(cgMargin, cspMarginTop); }
    float MarginRightPx() { return GroupSidePx(cgMargin, cspMarginRight); }
    float MarginBottomPx() { return GroupSidePx(cgMargin, cspMarginBottom); }
    float PaddingLeftPx() { return GroupSidePx(cgPadding, cspPaddingLeft); }
    float PaddingTopPx() { return GroupSidePx(cgPadding, cspPaddingTop); }
    float PaddingRightPx() { return GroupSidePx(cgPadding, cspPaddingRight); }
    float PaddingBottomPx() { return GroupSidePx(cgPadding, cspPaddingBottom); }
    float BorderTopWidthPx() { return BorderSideWidthPx(bsdTop); }
    float BorderRightWidthPx() { return BorderSideWidthPx(bsdRight); }
    float BorderBottomWidthPx() { return BorderSideWidthPx(bsdBottom); }
    float BorderLeftWidthPx() { return BorderSideWidthPx(bsdLeft); }
    float OutlineWidthPx();
    void MaxBorderRadiusXY(float& RX, float& RY);
    int MaxBorderRadius();

    // Colours (ARGB).
    uint32_t TextColor() const;
    uint32_t TextDecorationColor() const;
    uint32_t BackgroundColor() const;
    uint32_t BorderTopColor() const { return BorderSideColor(bsdTop); }
    uint32_t BorderRightColor() const { return BorderSideColor(bsdRight); }
    uint32_t BorderBottomColor() const { return BorderSideColor(bsdBottom); }
    uint32_t BorderLeftColor() const { return BorderSideColor(bsdLeft); }
    uint32_t OutlineColor() const;

    // Numbers.
    float Opacity() const;
    float FlexGrow() const;
    float FlexShrink() const;
    int ColumnCount() const;
    int TransitionDelay() const;
    int Page() const;

    // Text.
    virtual plat::String FontFamily();
    plat::String PageSize() const;
    plat::String RunningBlock() const;

    // Sets and records.
    TQzFontStyles TextStyle() const { return CalculatedTextStyle; }
    TQzFontStyles FontStyle() const;
    TCSSColumnRule ColumnRule();
    TElementShadow BoxShadow();
    TElementShadow TextShadow();
    void GetTransform(TTransform& T, bool UseTransitions);
    // Created on first use; the same object afterwards.
    TElementBackground& Background();

    // Entries (nil when absent).
    PCSSValue BoxReflect() const;
    PCSSValue Filter() const;
    PCSSValue TabStops() const;

    // Tests.
    bool BorderPresent() const;
    bool BorderOneStyle();
    bool BorderOneRadius(float RX, float RY, float MaxRadius);
    bool BackgroundPresent() const;
    bool NoShadow();
    bool NoTextShadow() const;
    bool HasTransform() const;

    plat::TRect ScaleRect(const plat::TRect& R) const;

    // The appliers of the declarations (TCSSValue::Applier).
    static void ApplyDisplay(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS);
    static void ApplyFontWeight(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS);
    static void ApplyWhiteSpace(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS);
    static void ApplyBackground(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS);

    // What the style's measures ask.
    float MeasureZoom() override { return Zoom; }
    float MeasureFontSize() override { return IntFontSize; }
    bool MeasureRootFontSize(int& size) override;
    bool MeasureViewport(plat::TRectF& viewport, float& pixelRatio) override;
    bool StyleBorderBox(float& width, float& height) override;

private:
    // The winning custom properties and the var() values of WL, substituted
    // for this element and expanded into longhands, in WL's order (the
    // declarations that cannot be substituted leave their properties
    // unset); nothing in Values and False when WL has neither.
    bool SubstituteMatched(std::span<const PCSSValue> WL, std::vector<PCSSValue>& Values);
    // The rule holding V substituted and compiled for this element's custom
    // properties (kept in FVarRules), null when V is invalid with them.
    TCSSSection* VarAnswer(const TCSSValue& V);
    std::unique_ptr<TCSSSection> CompileSubstituted(const TCSSValue& V) const;
    void ComputeCustomProperties(std::span<const PCSSValue> WL);
    void RunApplier(const TCSSValue& V);
    // The line-height of the nearest declaration, false when none applies.
    bool FindLineHeight(TMeasure& m);
    // The keyword of an own, nearest or inherited entry; an "inherit" entry
    // takes the parent's answer.
    uint8_t OwnKeyword(int PropID, uint8_t Default) const;
    uint8_t NearestKeyword(int PropID, uint8_t Default) const;
    uint8_t InheritedKeyword(int PropID, uint8_t Default) const;
    // overflow-x or overflow-y, or the overflow shorthand before it.
    TElementOverflow OverflowOf(int PropID) const;
    // The first entry whose id is one of `ids`.
    PCSSValue FirstOf(std::initializer_list<int> ids) const;
    bool AnyPresent(std::initializer_list<int> ids) const;
    // The cached keyword of an applier: the ordinal, or for "inherit" the
    // parent style's field (Default without a parent).
    template <class E> E AppliedKeyword(const TCSSValue& V, E TBaseElementStyle::*Field, E Default) const;
    float* OwnInnerWidth() const;
    float* OwnInnerHeight() const;
    float* ContainerInnerWidth() const;
    float* ContainerInnerHeight() const;
    TMeasure PlainMeasure(int PropID, const float* Parent, bool AInherited);
    TMeasure MarginSide(int PropID);
    TMeasure PaddingSide(TBoxSide Side);
    float GroupSidePx(TCSSGeneralProperty Group, int PropID);
    TLineStyle BorderSideStyle(TBoxSide Side) const;
    // The side width as a measure before the style test (steps 1 to 3).
    TMeasure BorderSideWidthRead(TBoxSide Side);
    TMeasure BorderSideWidth(TBoxSide Side);
    float BorderSideWidthPx(TBoxSide Side);
    uint32_t BorderSideColor(TBoxSide Side) const;
    void CornerRadius(int PropID, TMeasure& RX, TMeasure& RY);

    // The nearest style at or above this one whose own declarations settle
    // Key (a TChainKey), nil when none does. Inherited values are asked for
    // every element in every layout, so the answer is kept on each style of
    // the way up for as long as no style and no tree is edited: asked again,
    // a deep tree no longer costs its depth each time.
    const TBaseElementStyle* Nearest(uint16_t Key) const;
    bool Settles(uint16_t Key) const;
    // Whether the answer for Key is kept under Stamp, and then it (nil
    // included) in Found.
    bool Known(uint16_t Key, uint64_t Stamp, const TBaseElementStyle*& Found) const;
    void Remember(uint16_t Key, uint64_t Stamp, const TBaseElementStyle* Found) const;
    // The element's root element (TStyleElement::RootElement), kept as the
    // answer of ckRoot.
    TStyleElement* RootOf() const;
    mutable uint64_t FNearestStamp = 0;
    // The low half of the answer edit count when this style last learnt an
    // answer (see HoldsAnswers).
    mutable uint32_t FNearestEdits = 0;
    // Each answer is one word, the style's address above the key: a large
    // page keeps several answers on every style, and a pair would take
    // twice the room for its padding. The first few stay in the style
    // itself: the style pass teaches nearly every style some, and a heap
    // block for each of them cost more than the walks they save.
    static constexpr uint32_t kInlineAnswers = 4;
    mutable uint32_t FNearestCount = 0;
    mutable uint32_t FNearestCapacity = kInlineAnswers;
    mutable uint64_t FNearestInline[kInlineAnswers] = {};
    // Every answer, once more than kInlineAnswers are kept.
    mutable std::unique_ptr<uint64_t[]> FNearestHeap;
    const uint64_t* NearestAnswers() const { return FNearestHeap ? FNearestHeap.get() : FNearestInline; }
    void KeepAnswer(uint64_t Answer) const;

    // The rules holding this element's substituted declarations (FProps
    // points into them), and those of the load before, which the snapshot
    // of change detection may still point into. Elements whose custom
    // properties agree share one rule per declaration (a null one holds the
    // answer that the declaration is invalid).
    TCompactVector<std::shared_ptr<TCSSSection>> FVarRules;
    TCompactVector<std::shared_ptr<TCSSSection>> FVarRulesBefore;
};

// The process's count of edits of computed styles: every load, reset or
// removal of declarations, change of display, binding to an element and end
// of a style moves it on, and it never comes back. With the tree edit count
// of the elements it says when an answer found among the ancestors may no
// longer hold.
uint64_t StyleEditCount();
// Moves the count on; the new count. It also voids every kept inherited
// look-up answer.
uint64_t CountStyleEdit();
// Counts that an element's style object is another now (Before was its
// style, nil for none): the kept answers are voided only when one may have
// walked through the element, that is when Before held answers, or when the
// element had no style and a walk up was cut short at one of its children.
void CountStyleRebind(const TBaseElementStyle* Before);

// Whether a style loaded so far in this process had PropID present: where
// none had, every look-up of it, inherited or not, finds nothing. The set
// only grows, so a sheet or a style attribute added later that declares
// the property is never missed.
bool SomeStyleDeclared(int PropID);

// A zeroed, auto measure bound to Style.
TMeasure AutoMeasure(TMeasureContext* Style);

// The class of computed style an element creates: a styled node answers
// one (ElementStyleClass<TElementStyle>, say) and creates its style with it.
// Styles are shared (a sibling or a generated box may hold its element's):
// made shared at once, the style and its count take one block, not two,
// for every element of a page. While a page is read the block comes from
// the pool, beside its element: a long page's styles would otherwise take
// megabytes of fresh heap a page at a time.
using TElementStyleClass = std::shared_ptr<TBaseElementStyle> (*)();
template <class S> std::shared_ptr<TBaseElementStyle> CreateElementStyle()
{
    return std::allocate_shared<S>(TPoolAllocator<S>());
}
template <class S> constexpr TElementStyleClass ElementStyleClass()
{
    return &CreateElementStyle<S>;
}

} // namespace qz
