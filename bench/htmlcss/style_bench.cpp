// The computed style: loading the matched declarations of an element
// (elements per second) and the accessors layout reads for every element.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "htmlcss/sheet/csssection.h"
#include "htmlcss/parse/csstokenizer.h"
#include "htmlcss/style/elementstyle.h"

using namespace qz;

namespace {

// Times two stages of computing one element's style: loading matched declarations into it, and
// reading the loaded values back as layout does. MakeRule compiles name and value pairs into
// sections; TBenchSheet owns those sections and lists pointers to their compiled values, which is
// what LoadProps reads. TBenchElement answers the style's questions about its element with fixed
// sizes and zero box edges, so no document is built. Each style points back to its element, so an
// element has to stay at the address where it was constructed.
class TBenchElement final : public TStyleElement {
public:
    explicit TBenchElement(TBenchElement* parent)
        : Parent(parent)
    {
        Style.FElement = this;
    }
    TBaseElementStyle Style;
    TBenchElement* Parent;
    float Width = 800, Height = 600;

    TBaseElementStyle* BaseStyle() override { return &Style; }
    TStyleElement* ParentElement() override { return Parent; }
    // The root is its own container, so this is never null, whereas ParentElement is null for the
    // root.
    TStyleElement* Container() override { return Parent ? Parent : this; }
    TStyleElement* RootElement() override { return Parent ? Parent->RootElement() : this; }
    float* InnerWidthRef() override { return &Width; }
    float* InnerHeightRef() override { return &Height; }
    float BoxBorder(TBoxSide) override { return 0; }
    float BoxPadding(TBoxSide) override { return 0; }
    float BoxMargin(TBoxSide) override { return 0; }
    plat::TRectF OuterRect() override { return { 0, 0, Width, Height }; }
    uint32_t SizeFlags() override { return 0; }
    plat::String StyleTagName() override { return u"div"; }
    bool IgnoreTagCase() override { return true; }
};

class TBenchMatched final : public TCSSMatchedValues {
public:
    std::vector<PCSSValue> Items;
    int Count() const override { return int(Items.size()); }
    // Index must be from 0 to Count() - 1, as it is not checked here.
    PCSSValue Value(int Index) const override { return Items[size_t(Index)]; }
};

// A rule of "name: value" declarations, compiled as the parser leaves them.
std::unique_ptr<TCSSSection> MakeRule(std::initializer_list<std::pair<const char16_t*, const char16_t*>> decls)
{
    auto rule = std::make_unique<TCSSSection>(true);
    for (const auto& [name, value] : decls) {
        TCSSValue v;
        v.SetNameText(name);
        TCSSTokenizer t { plat::String(value), true };
        TCSSTokens tokens;
        for (;;) {
            // The result is kept rather than tested at once: when Next returns false without Eof,
            // the current token is still looked at before the loop ends.
            const bool more = t.Next();
            if (t.Eof)
                break;
            // Blanks and comments are dropped, so "8px 0" is stored without the blank between its
            // two values.
            if (t.Token.CType != ctSpace && t.Token.CType != ctComment)
                tokens.push_back(t.Token);
            if (!more)
                break;
        }
        v.Tokens = std::move(tokens);
        // The section lives on the heap, so this pointer stays right when the unique_ptr is
        // returned and moved into Rules.
        v.Section = rule.get();
        // A declaration that does not compile is left out of the rule.
        if (CompileDeclaration(v, rule.get()))
            rule->Values.push_back(std::move(v));
    }
    rule->Compile();
    return rule;
}

struct TBenchSheet {
    std::vector<std::unique_ptr<TCSSSection>> Rules;
    TBenchMatched Matched;

    TBenchSheet()
    {
        // What a default sheet, a document sheet and a style attribute
        // typically give one block element.
        Rules.push_back(MakeRule({ { u"display", u"block" }, { u"margin", u"8px 0" } }));
        Rules.push_back(MakeRule({ { u"font", u"14px/1.4 Arial, sans-serif" }, { u"color", u"#333" },
            { u"padding", u"4px 10px" }, { u"border", u"1px solid #ccc" }, { u"background", u"#fafafa" },
            { u"text-align", u"left" }, { u"white-space", u"normal" }, { u"width", u"50%" } }));
        Rules.push_back(MakeRule({ { u"margin-left", u"2em" }, { u"font-weight", u"bold" }, { u"color", u"red" },
            { u"border-radius", u"4px" }, { u"opacity", u".9" } }));
        // Pointers are taken only once all rules are compiled. They stay valid while Rules keeps
        // its sections unchanged, and they follow rule order, so color #333 comes before the later
        // red.
        for (auto& rule : Rules)
            for (TCSSValue& v : rule->CompiledValues())
                Matched.Items.push_back(&v);
    }
};

void BM_LoadProps(benchmark::State& state)
{
    TBenchSheet sheet;
    TBenchElement root(nullptr);
    TBenchElement e(&root);
    for (auto _ : state) {
        // Reset comes first so that each iteration starts from the same state instead of piling
        // onto the values of the previous one.
        e.Style.Reset();
        e.Style.Inherit(root.Style);
        e.Style.LoadProps(sheet.Matched, false);
        benchmark::DoNotOptimize(e.Style.FProps.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["declarations"] = double(sheet.Matched.Items.size());
}
BENCHMARK(BM_LoadProps);

void BM_LayoutAccessors(benchmark::State& state)
{
    TBenchSheet sheet;
    TBenchElement root(nullptr);
    root.Style.IntFontSize = 16;
    TBenchElement e(&root);
    // Loading happens once, before the loop, so only the accessors are timed.
    e.Style.LoadProps(sheet.Matched, false);
    e.Style.IntFontSize = 14;
    for (auto _ : state) {
        float sum = e.Style.Width().AsPixels() + e.Style.MarginLeftPx() + e.Style.MarginTopPx()
            + e.Style.PaddingLeftPx() + e.Style.PaddingTopPx() + e.Style.BorderTopWidthPx()
            + e.Style.BorderLeftWidthPx() + e.Style.FontSize().AsPixels() + e.Style.LineHeight().FValue;
        // Adding every result to one sum that is handed to DoNotOptimize keeps the compiler from
        // dropping any of the reads.
        sum += float(e.Style.TextColor() & 0xFF) + float(e.Style.TextAlign()) + e.Style.Opacity();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutAccessors);

} // namespace

BENCHMARK_MAIN();
