#pragma once
// Test helpers: a small tree of styled elements with their computed styles,
// rules kept alive for them, and the cascade in the order the element layer
// drives it (reset, inherit, load, font size).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decls.h"
#include "htmlcss/style/elementstyle.h"

namespace qz::test {

class TTestElement final : public TStyleElement {
public:
    explicit TTestElement(TTestElement* AParent = nullptr, plat::String ATag = u"div")
        : Parent(AParent)
        , Tag(std::move(ATag))
    {
        Style.FElement = this;
        ContainerElement = AParent ? AParent : this;
    }

    TBaseElementStyle Style;
    TTestElement* Parent;
    TTestElement* ContainerElement;
    plat::String Tag;
    bool HTML = true;
    float InnerWidth = 0, InnerHeight = 0;
    float Border[4] = {}, Padding[4] = {}, Margin[4] = {};
    plat::TRectF Outer {};
    uint32_t Sizes = 0;
    THAlign DefaultAlign = thStart;
    float Ratio = 1;
    std::vector<std::pair<plat::String, int>> Counters;
    int ChangedCalls = 0;

    TBaseElementStyle* BaseStyle() override { return &Style; }
    TStyleElement* ParentElement() override { return Parent; }
    TStyleElement* Container() override { return ContainerElement; }
    TStyleElement* RootElement() override
    {
        TTestElement* e = this;
        while (e->Parent)
            e = e->Parent;
        return e;
    }
    float* InnerWidthRef() override { return &InnerWidth; }
    float* InnerHeightRef() override { return &InnerHeight; }
    float BoxBorder(TBoxSide side) override { return Border[side]; }
    float BoxPadding(TBoxSide side) override { return Padding[side]; }
    float BoxMargin(TBoxSide side) override { return Margin[side]; }
    plat::TRectF OuterRect() override { return Outer; }
    uint32_t SizeFlags() override { return Sizes; }
    plat::String StyleTagName() override { return Tag; }
    bool IgnoreTagCase() override { return HTML; }
    THAlign GetDefaultTextAlign() override { return DefaultAlign; }
    float PixelRatio() override { return Ratio; }
    void StyleChanged(bool) override { ++ChangedCalls; }
    void SetCounter(plat::StringView Name, int Value) override { Counters.emplace_back(Name, Value); }
    void IncrementCounter(plat::StringView Name) override { Counters.emplace_back(plat::String(Name) + u"++", 0); }
};

// Declarations in ascending weight, as the sheet matcher hands them over.
class TTestMatched final : public TCSSMatchedValues {
public:
    std::vector<PCSSValue> Items;
    int Count() const override { return int(Items.size()); }
    PCSSValue Value(int Index) const override { return Items[size_t(Index)]; }
};

// Rules that live as long as the styles loaded from them.
class TRules {
public:
    // The compiled (longhand) declarations of "name: value; ...".
    TTestMatched Compiled(plat::StringView text)
    {
        TTestMatched wl;
        FRules.push_back(Rule(text));
        for (TCSSValue& v : FRules.back()->CompiledValues())
            wl.Items.push_back(&v);
        return wl;
    }
    // The declarations as written (as key frames load them).
    TTestMatched Written(plat::StringView text)
    {
        TTestMatched wl;
        FRules.push_back(Rule(text));
        for (TCSSValue& v : FRules.back()->Values)
            wl.Items.push_back(&v);
        return wl;
    }

private:
    std::vector<std::unique_ptr<TCSSSection>> FRules;
};

// One style computation: reset, inherit, load, then the font size in
// pixels without zoom.
inline void Compute(TTestElement& e, const TCSSMatchedValues& wl)
{
    e.Style.Reset();
    if (e.Parent)
        e.Style.Inherit(e.Parent->Style);
    e.Style.LoadProps(wl, false);
    const float zoom = e.Style.Zoom;
    e.Style.IntFontSize = e.Style.FontSize().AsPixels() / (zoom != 0 ? zoom : 1);
}

// "auto", or the measure's text and unit.
inline std::string MeasureText(const TMeasure& m)
{
    return m.GetAuto() ? std::string("auto") : plat::StringToUTF8(m.AsString());
}

} // namespace qz::test
