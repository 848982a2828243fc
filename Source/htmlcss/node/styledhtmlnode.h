#pragma once
// The HTML node that carries a computed style and the CSS box model: the base
// of every element of a rendered document. It holds the box fields in pixels
// and the rectangles derived from them, owns its computed style and its own
// style sheet (style attribute, presentational attributes, AddCSS), keeps
// its class list for selectors, classifies its box, works out which sizes
// depend on the container, and keeps counters and list markers. The document
// model derives its element class from it and fills in layout, painting and
// interaction.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "htmlcss/node/blockfloats.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/style/elementstyle.h"
#include "htmlcss/style/styleelement.h"
#include "platform/graphics/geometry.h"
#include "platform/core/lists.h"
#include "platform/text/ustring.h"
#include "qzutils/compactvector.h"

namespace qz {

enum TElementFlag : uint8_t {
    efDrag,
    efDragMoved,
    efHasFloatElements,
    efHasAnimatedImages,
    efHSizeTracking,
    efVSizeTracking,
    efPBBeforeProcessed,
    efPBAfterProcessed,
    efPBInsideProcessed,
    efDrawn,
    efCompletelyDrawn,
    efSelfStyleProcessed,
    efDesignerSelected,
    efChecked,
    efMultiClass,
    efLineBreak,
    efNeedRecalc,
    efHasBlockElements,
    efHasBackground,
    efHasBorder,
    efVisible,
    efStyleCalculated,
    efHasCounters,
    efHasOutOfFlowElements,
    efText,
    efSpellChecked,
    efDestroying,
    efStackingContext,
    efTableCell,
    efVertical,
    efVMProcessed,
    efHasOverflow
};
using TElementFlags = plat::TEnumSet<TElementFlag, uint32_t>;
// An element's own flags: the animation thread marks elements for restyling
// while the GUI thread works with their other flags.
using TElementFlagSet = plat::TAtomicEnumSet<TElementFlag, uint32_t>;

// SizeFlags: in each pair the "fixed" bit says the size does not depend on
// the container (absolute or intrinsic), the "known" bit that it can be
// resolved before the content is laid out.
inline constexpr uint32_t sfWidthFixed = 0x1, sfWidthKnown = 0x2;
inline constexpr uint32_t sfHEdgesFixed = 0x4, sfHEdgesKnown = 0x8;
inline constexpr uint32_t sfMinWidthFixed = 0x10, sfMinWidthKnown = 0x20;
inline constexpr uint32_t sfMaxWidthFixed = 0x40, sfMaxWidthKnown = 0x80;
inline constexpr uint32_t sfHeightFixed = 0x100, sfHeightKnown = 0x200;
inline constexpr uint32_t sfVEdgesFixed = 0x400, sfVEdgesKnown = 0x800;
inline constexpr uint32_t sfMinHeightFixed = 0x1000, sfMinHeightKnown = 0x2000;
inline constexpr uint32_t sfMaxHeightFixed = 0x4000, sfMaxHeightKnown = 0x8000;
inline constexpr uint32_t sfGrowToContainer = 0x10000;

// A CSS counter that an element resets or sets.
struct TElementCounter {
    plat::String Name;
    int Value = 0;
};

// A counter-reset or counter-increment that an element's style applied.
struct TCounterStep {
    plat::String Name;
    int Value = 0;
    bool Reset = false;
    bool operator==(const TCounterStep&) const = default;
};

class TStyledHTMLNode : public TCSSMatchNode, public TStyleElement {
public:
    TStyledHTMLNode() { FClassFlags |= kStyledNodeClass; }
    explicit TStyledHTMLNode(plat::String ATag)
        : TCSSMatchNode(std::move(ATag))
    {
        FClassFlags |= kStyledNodeClass;
    }
    // Frees the own sheet (unless shared), the float map, the generated
    // elements, and the computed style unless another node still shares it
    // (which then no longer names an element).
    ~TStyledHTMLNode() override;

    // Box fields, in pixels.
    // The element's position in document order, fixed point with four
    // decimals (10000 is 1).
    int64_t Index = 0;
    plat::TRectF FOuterRect {};
    float MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
    float BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
    float PaddingTop = 0, PaddingBottom = 0;
    float ContentWidth = 0, ContentHeight = 0;
    float VDelta = 0;
    // (Beside VDelta: the two fill one word.)
    int StartPage = 0;
    TStyledHTMLNode* FContainer = nullptr;
    TElementFlagSet Flags;
    uint32_t FSizeFlags = 0;

protected:
    // What few nodes have, one pointer in each node and the rest made on
    // first use: a large page has hundreds of thousands of nodes, and
    // almost all of them leave every one of these empty. Node classes that
    // keep rare fields of their own extend it (CreateRare), so that a node
    // still carries one pointer for all of them.
    struct TRare {
        virtual ~TRare() = default;
        std::unique_ptr<TStyledHTMLNode> Before;
        std::unique_ptr<TStyledHTMLNode> After;
        TCompactVector<TElementCounter> Counters;
        TCompactVector<TCounterStep> CounterSteps;
        TCSSStyleSheet* SelfStyleSheet = nullptr;
        std::unique_ptr<TBlockFloats> FloatMap;
        plat::String VirtualSelfStyleText;
    };
    // The block for Rare(): a TRare here.
    virtual std::unique_ptr<TRare> CreateRare() { return std::make_unique<TRare>(); }
    TRare* FindRare() const { return FRare.get(); }
    TRare& Rare()
    {
        if (!FRare)
            FRare = CreateRare();
        return *FRare;
    }

private:
    std::unique_ptr<TRare> FRare;

public:
    // Generated ::before and ::after elements, made and freed by the
    // document model's cascade; owned.
    TStyledHTMLNode* Before() const { return FRare ? FRare->Before.get() : nullptr; }
    TStyledHTMLNode* After() const { return FRare ? FRare->After.get() : nullptr; }
    // Their owning slots, for whoever makes or frees them.
    std::unique_ptr<TStyledHTMLNode>& BeforeSlot() { return Rare().Before; }
    std::unique_ptr<TStyledHTMLNode>& AfterSlot() { return Rare().After; }
    // The counters the element resets or sets.
    const TCompactVector<TElementCounter>& Counters() const;
    TCompactVector<TElementCounter>& EditCounters() { return Rare().Counters; }
    float InnerWidth = 0, InnerHeight = 0;
    // The element's own rules; shared (never freed here) while its
    // RefCounter is not 0.
    TCSSStyleSheet* SelfStyleSheet() const { return FRare ? FRare->SelfStyleSheet : nullptr; }
    // Stores the pointer only: whoever replaces a sheet lets go of the old.
    void SetSelfStyleSheet(TCSSStyleSheet* Value)
    {
        if (Value || FRare)
            Rare().SelfStyleSheet = Value;
    }

    // The computed style. A node makes its own (CreateStyle, which binds it
    // to the node); text nodes and generated content share their parent's
    // object, so the style is held shared: it lives as long as its last
    // holder, and names the element that made it while that one lives.
    TBaseElementStyle* BaseStyle() override { return FStyle.get(); }
    const std::shared_ptr<TBaseElementStyle>& SharedStyle() const { return FStyle; }
    // Takes Value as this node's own style and binds it to the node.
    void SetBaseStyle(std::shared_ptr<TBaseElementStyle> Value);
    // Holds Value (another node's style, or nil) without binding it.
    void ShareStyle(std::shared_ptr<TBaseElementStyle> Value);
    // The presentational CSS: "name:value;" declarations one after another.
    const plat::String& VirtualSelfStyle() const;
    float FPaddingLeft = 0, FPaddingRight = 0;

    // What selectors read.
    const TClassesArray& ClassHashes() const override { return FClassHashes; }
    TCSSPseudo CurrentPC() const override;

    // THtmlNode overrides.
    bool SetAttribute(plat::StringView Name, plat::StringView Value) override;
    THtmlNode* InternalParse(THtmlParser& HP) override;
    void SetOuterHTML(const plat::String& s) override;
    void SetStyleClass(const plat::String& Value) override;
    plat::String InnerText() override;
    void CSS(plat::StringView Value) override;
    void AddClass(plat::StringView CSSClass) override;
    void RemoveClass(plat::StringView CSSClass) override;
    bool HasClass(plat::StringView CSSClass) override;
    bool IgnoreTagCase() override { return THtmlNode::IgnoreTagCase(); }
    uint64_t AncestryStamp() override;

    // What the computed style asks (TStyleElement).
    TStyledHTMLNode* ParentElement() override
    {
        return FParent && FParent->IsStyledNodeClass() ? static_cast<TStyledHTMLNode*>(FParent) : nullptr;
    }
    TStyledHTMLNode* Container() override { return FContainer; }
    TStyledHTMLNode* RootElement() override;
    float* InnerWidthRef() override { return &InnerWidth; }
    float* InnerHeightRef() override { return &InnerHeight; }
    float BoxBorder(TBoxSide side) override;
    float BoxPadding(TBoxSide side) override;
    float BoxMargin(TBoxSide side) override;
    plat::TRectF OuterRect() override { return FOuterRect; }
    uint32_t SizeFlags() override { return FSizeFlags; }
    plat::String StyleTagName() override { return Tag(); }
    plat::TRectF GetViewport() override { return FOuterRect; }

    // Hooks the document model answers.
    virtual int UserWidth() { return 0; }
    virtual int UserHeight() { return 0; }
    virtual void SetUserWidth(int Value) { (void)Value; }
    virtual void SetUserHeight(int Value) { (void)Value; }
    // Makes the computed style from GetStyleClass; nothing without a class.
    virtual void CreateStyle();
    virtual TElementStyleClass GetStyleClass() { return nullptr; }
    virtual float RealLeft() { return 0; }
    virtual float RealTop() { return 0; }
    virtual float SurfaceLeft() { return 0; }
    virtual float SurfaceTop() { return 0; }
    // The nearest ancestor that is not inline, or floated; else the root.
    virtual void CalcContainer();
    virtual void ContainerChanged() { }
    virtual void ResetStyle();
    virtual plat::String EvalContent(const plat::String& Value) { return Value; }
    virtual void ClearSelfStyle();
    virtual void CalcPseudoClasses() { }
    virtual void CalcRects();
    virtual int VScrollBarWidth() { return 0; }
    virtual int HScrollBarHeight() { return 0; }
    virtual float MinContentWidth() { return 0; }
    virtual float MaxContentWidth() { return 0; }
    // Presentational attributes to CSS.
    virtual void ParseAttribute(plat::StringView Param, plat::StringView Value);
    void StyleChanged(bool ForceRecalc) override;
    virtual plat::TRectF Rects(int Line);
    virtual plat::TRectF InnerRect();
    virtual bool RelativeWidth();
    virtual int StartLine() { return 0; }
    virtual int EndLine() { return 0; }
    virtual bool Visible() { return Flags.Contains(efVisible); }
    virtual bool IsText() { return false; }
    virtual bool IsReplacedElement() { return false; }
    virtual int StyleHeight();
    virtual plat::TObject* InternalObject() { return nullptr; }

    // Own style.
    // Adds declarations to the own sheet at AWeight (0: the own-style
    // weight); with UpdateStyleAttr the style attribute is rewritten.
    void AddCSS(const plat::String& css, bool UpdateStyleAttr, uint32_t AWeight);
    void AddVirtualCSS(plat::StringView css);
    void AddVirtualCSS2(plat::StringView CSSName, plat::StringView CSSValue);
    void ClearCSS(plat::StringView PropName, bool UpdateStyleAttr);
    void ClearCSSRecursive(plat::StringView PropName, bool UpdateStyleAttr);
    void UniqueSelfStyle();
    // The own sheet, built from the style attribute and the presentational
    // CSS when missing.
    TCSSStyleSheet& EnsureSelfStyleSheet();

    // Flags.
    void SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown, TStyledHTMLNode* StopElement);
    bool IsLineBreak() const { return Flags.Contains(efLineBreak); }

    // Geometry.
    plat::TRectF BorderRect() const;
    plat::TRectF PaddingRect() const;
    float CalcWidth() const { return FOuterRect.Right - FOuterRect.Left; }
    float CalcHeight() const { return FOuterRect.Bottom - FOuterRect.Top; }
    void OffsetRects(float dx, float dy);
    float PaddingLeft() const;
    float PaddingRight() const;
    void RTLInc(int& X, int Value) const;
    float InnerDeltaX();
    float InnerDeltaY();
    float OuterDeltaX();
    float OuterDeltaY();
    float LeftDelta();
    float RightDelta();
    float TopDelta();
    float BottomDelta();
    int PageX();
    int PageY();

    // Sizes in whole pixels.
    float MinWidth();
    float MaxWidth();
    float MinHeight();
    float MaxHeight();
    int ColumnCount();

    // Classification.
    bool IsBlock();
    bool IsBlockOrInlineBlock();
    bool IsBlockContainer();
    bool IsAbsoluteContainer();
    bool OutofFlow() const;
    bool InFlow() const { return !OutofFlow(); }
    bool RelativeHeight();
    bool InFixedContainer();
    bool InPositionedContainer();
    bool CanCollapseMargin(int Side);
    bool HasMargin(int Side);

    // Tree navigation.
    TStyledHTMLNode* NearestBlockParent();
    TStyledHTMLNode* BlockContainer();
    TStyledHTMLNode* AbsoluteContainer();
    TStyledHTMLNode* FirstNonEmptyChild();
    TStyledHTMLNode* LastNonEmptyChild();
    plat::String Lang() const;
    bool SameLine(TStyledHTMLNode& E);
    uint32_t BackgroundColor();

    // Counters and markers.
    void SetCounter(plat::StringView Name, int Value) override;
    void IncrementCounter(plat::StringView Name) override;
    // Counter values are running totals, right only in a pass that meets
    // every step in document order: the steps of the element's last styling
    // are kept so that a pass that does not style it again still applies
    // them at its place.
    void CounterStep(plat::StringView Name, int Value, bool Reset) override;
    void ReplayCounterSteps();
    // Before the element is styled again: its steps move out (for the
    // caller to compare with the new ones) and the counters its resets made
    // go, so that a reset the new style drops leaves no counter behind.
    TCompactVector<TCounterStep> TakeCounterSteps();
    bool HasCounterSteps() const { return FRare && !FRare->CounterSteps.empty(); }
    const TCompactVector<TCounterStep>& CounterSteps() const;
    static plat::String ListMarkerText(TListStyleType Type, int N);

    // Floats to flow around (the map is made on first use).
    TBlockFloats& FloatMap();
    bool HasFloatMap() const { return FloatMapOrNil() != nullptr; }
    // The map starts again from the floats of the container that reach
    // into the box (TBlockFloats::InheritFromContainer), and is kept only
    // when some do.
    void InheritFloatMap();
    float GetLeft(float y1, float y2) const
    {
        const TBlockFloats* m = FloatMapOrNil();
        return m ? m->LeftSide.WidthAt(y1, y2) : 0;
    }
    float GetRight(float y1, float y2) const
    {
        const TBlockFloats* m = FloatMapOrNil();
        return m ? m->RightSide.WidthAt(y1, y2) : 0;
    }
    float GetLeftClearTop(TStyledHTMLNode* LastElement) const;
    float GetRightClearTop(TStyledHTMLNode* LastElement) const;

    // Box edges and size flags.
    void CalcBoxEdges();
    void CalcRelativeBoxEdges();
    void CalcSizeFlags(bool Reset);
    void GrowtoContainer();
    void UpdateClassHashes();
    // The kept class hashes are those UpdateClassHashes makes for Value.
    bool ClassHashesMatch(plat::StringView Value) const;

    // One line per element, depth first.
    void DebugPrint(const plat::String& Offset, plat::TStringList& L);

protected:
    friend class TBlockFloats;
    std::shared_ptr<TBaseElementStyle> FStyle;
    TBlockFloats* FloatMapOrNil() const { return FRare ? FRare->FloatMap.get() : nullptr; }
    void DropFloatMap()
    {
        if (FRare)
            FRare->FloatMap.reset();
    }
    plat::String& EditVirtualSelfStyle();
    TClassesArray FClassHashes;

private:
    TDisplayStyle DisplayOr(TDisplayStyle Default) const { return FStyle ? FStyle->Display() : Default; }
    bool IsRTL() const;
    bool Floated() const;
    bool PositionedOutOfFlow() const;
    void SaveLastPropsOnce();
    void ForgetComputedProps();
    // A private sheet holding the style attribute and the presentational CSS.
    std::unique_ptr<TCSSStyleSheet> BuildSelfStyleSheet() const;
    void ReleaseSelfStyleSheet();
    void SetMultiClass(plat::StringView Value);
    // The presentational CSS with the declarations of every name in Names
    // removed (names compared without case).
    void DropVirtualProperties(const TCSSStyleSheet& Names);
};

} // namespace qz
