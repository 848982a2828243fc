#pragma once
// What a computed style asks of the element it belongs to: its place in the
// tree (parent, container, root), the box fields in pixels whose addresses
// percentages refer to, and the element's defaults. The styled node
// implements it; a computed style never owns its element.

#include <cstdint>

#include "htmlcss/property/cssenums.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace qz {

class TBaseElementStyle;

// The sides of a box, in the order of the border accessors.
enum TBoxSide : uint8_t { bsdTop, bsdRight, bsdBottom, bsdLeft };

class TStyleElement {
public:
    // The element's computed style; nil before it is created.
    virtual TBaseElementStyle* BaseStyle() = 0;
    // The parent element; nil at the root of the tree.
    virtual TStyleElement* ParentElement() = 0;
    // The containing element; the root is its own container.
    virtual TStyleElement* Container() = 0;
    // The nearest ancestor whose tag is "html", else the topmost ancestor.
    virtual TStyleElement* RootElement() = 0;
    // The content box size: measures keep these addresses as their percent
    // reference, so they stay valid as long as the element.
    virtual float* InnerWidthRef() = 0;
    virtual float* InnerHeightRef() = 0;
    // The box widths laid out, in pixels.
    virtual float BoxBorder(TBoxSide side) = 0;
    virtual float BoxPadding(TBoxSide side) = 0;
    virtual float BoxMargin(TBoxSide side) = 0;
    // The margin box in its container's coordinates.
    virtual plat::TRectF OuterRect() = 0;
    // Which sizes are fixed or resolvable now (0x100 and 0x200: height).
    virtual uint32_t SizeFlags() = 0;
    // The element's tag, as stored in the tree.
    virtual plat::String StyleTagName() = 0;
    // The element's tree reads tag names case-insensitively (HTML).
    virtual bool IgnoreTagCase() = 0;
    // A count that moves on whenever a parent of this or any element may
    // have changed; 0 when the element keeps no such count, and then its
    // style keeps no answer it found among the ancestors.
    virtual uint64_t AncestryStamp() { return 0; }

    // The rectangle vw and vh refer to.
    virtual plat::TRectF GetViewport() { return OuterRect(); }
    // The page size a root element's percentages refer to; nil without pages.
    virtual float* PageWidthRef() { return nullptr; }
    virtual float* PageHeightRef() { return nullptr; }
    virtual plat::String GetDefaultFontName() { return u"Arial"; }
    virtual THAlign GetDefaultTextAlign() { return thStart; }
    virtual uint32_t GetDefaultBorderColor() { return 0xFF808080; }
    virtual uint32_t GetDefaultTextColor() { return 0xFF000000; }
    virtual float PixelRatio() { return 1; }
    // The element's style must be computed again.
    virtual void StyleChanged(bool ForceRecalc) { (void)ForceRecalc; }
    // CSS counters: counter-reset and counter-increment.
    virtual void SetCounter(plat::StringView Name, int Value)
    {
        (void)Name;
        (void)Value;
    }
    virtual void IncrementCounter(plat::StringView Name) { (void)Name; }
    // A counter-reset (Reset) or counter-increment of the element's style.
    virtual void CounterStep(plat::StringView Name, int Value, bool Reset)
    {
        if (Reset)
            SetCounter(Name, Value);
        else
            IncrementCounter(Name);
    }

protected:
    ~TStyleElement() = default;
};

} // namespace qz
