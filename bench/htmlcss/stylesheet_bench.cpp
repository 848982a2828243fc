// Style sheet matching: every element of a generated page of 5,000, 10,000
// and 20,000 elements collects its declarations from a sheet of 200 rules
// (matched declarations and elements per second), alone and behind the
// default sheet as a document styles its elements.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../../tests/htmlcss/selectors.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/sheet/cssstylesheet.h"

using namespace qz;

namespace {

// Measures how fast a sheet finds the declarations that apply to each element of a page. One
// seeded generator builds first the page and then the rule text, both drawing on these tables, so
// tags and classes in the selectors do occur in the page. Style then walks a flat list of the
// elements and gathers the matches of each into one reused weight list, with or without the
// default sheet in front. Changing the number or order of random draws changes the page and the
// rules, and so the figures.
const char* const kTags[] = { "div", "p", "span", "a", "ul", "li", "table", "td", "h2", "em", "img", "b" };
const char* const kClasses[] = { "nav", "main", "item", "on", "warn", "wide", "c1", "c2", "c3", "c4", "row", "cell" };
const char* const kDecls[] = { "color: red", "margin-top: 4px", "padding: 1px 2px", "font-size: 1.2em",
    "display: block", "border: 1px solid #ccc", "width: 50%", "text-align: center", "background-color: #eee",
    "line-height: 1.5", "font-weight: bold", "top: 2px" };

// Taking the list by reference keeps its array type, which std::size needs; each call uses one
// draw.
template <class T> const char* Pick(const T& list, std::mt19937& rnd)
{
    return list[rnd() % std::size(list)];
}

// Sections of 8 to 16 children in a tree of four levels: each element
// has a tag, some have classes, every twentieth an id, a few attributes
// and a hover state.
std::unique_ptr<test::TTestNode> MakeDocument(int Count, std::mt19937& rnd)
{
    auto root = test::MakeTree("html", "body");
    std::vector<TQzNode*> level { root->GetNode(0) };
    int made = 0;
    // Builds the tree a level at a time: the elements made in one pass are the parents of the
    // next. Each parent gets at least 8 children until Count is reached, so a level is never empty
    // while elements are still due.
    while (made < Count) {
        std::vector<TQzNode*> next;
        for (TQzNode* parent : level) {
            for (unsigned n = 8 + rnd() % 9; n > 0 && made < Count; --n, ++made) {
                test::TTestNode* e = test::AddElement(parent, Pick(kTags, rnd));
                // Draws of 0, 1 and 2 to 4 give two, one and no classes, so about two in five
                // elements have some; the same class can be picked twice.
                for (unsigned c = rnd() % 5; c < 2; ++c)
                    e->AddClassName(Pick(kClasses, rnd));
                // Ids run n0, n20, n40 and so on, the multiples of 20 that Selector asks for.
                if (made % 20 == 0)
                    e->SetAttr(u"id", plat::String(1, u'n').append(plat::IntToStr(made)));
                if (rnd() % 6 == 0)
                    e->SetAttr(u"type", rnd() % 2 ? u"text" : u"radio");
                if (rnd() % 9 == 0)
                    e->State.Include(pcHover);
                next.push_back(e);
            }
        }
        level = std::move(next);
    }
    return root;
}

std::string Selector(std::mt19937& rnd)
{
    // Both are drawn even if the chosen case uses only one or neither.
    const std::string tag = Pick(kTags, rnd), cls = Pick(kClasses, rnd);
    switch (rnd() % 10) {
    case 0: return "." + cls;
    case 1: return tag + "." + cls;
    // Asks for n0 to n9980. A page of 5,000 elements ends at n4980, so about half of these
    // selectors find nothing there, while 10,000 elements cover them all.
    case 2: return "#n" + std::to_string((rnd() % 500) * 20);
    case 3: return tag + ":hover";
    case 4: return "[type=radio]";
    case 5: return "div " + tag;
    case 6: return "." + cls + " > " + tag;
    case 7: return "ul li." + cls;
    case 8: return tag + " + " + tag;
    default: return tag;
    }
}

// `Count` rules of one or two selectors and two to four declarations.
plat::String MakeSheetText(int Count, std::mt19937& rnd)
{
    std::string css;
    for (int i = 0; i < Count; ++i) {
        css += Selector(rnd);
        if (rnd() % 3 == 0)
            css += ", " + Selector(rnd);
        css += " {";
        // The count is drawn once, giving 2, 3 or 4 declarations; the same one may appear twice in
        // a rule.
        for (unsigned d = 2 + rnd() % 3; d > 0; --d)
            css.append(Pick(kDecls, rnd)).append("; ");
        css += "}\n";
    }
    return plat::U(css);
}

std::vector<const TCSSMatchNode*> Elements(const TQzNode& Root)
{
    std::vector<const TCSSMatchNode*> out;
    // Starts after Root, so the html element itself is not in the list. The pointers are borrowed
    // from the tree, which must outlive them.
    for (const TQzNode* n = Root.NextNode(); n; n = n->NextNode())
        if (const TCSSMatchNode* m = AsCSSMatchNode(n))
            out.push_back(m);
    return out;
}

void Style(benchmark::State& state, bool WithDefaultSheet)
{
    std::mt19937 rnd(7);
    const auto page = MakeDocument(int(state.range(0)), rnd);
    const std::vector<const TCSSMatchNode*> elements = Elements(*page);
    TCSSStyleSheet sheet;
    // The rules continue the random sequence where the page left it, so each page size gets its
    // own sheet, the same on every run.
    sheet.Parse(MakeSheetText(200, rnd));
    // Fetched before the loop even when unused, so any work in this call stays out of the timing.
    const TCSSStyleSheet& builtin = DefaultStyleSheet();
    TCSSWeightList wl;
    int64_t matched = 0;
    for (auto _ : state) {
        for (const TCSSMatchNode* e : elements) {
            // Without this the matches of earlier elements would be counted again, as both sheets
            // add to the same list.
            wl.Clear();
            if (WithDefaultSheet)
                builtin.GetElementSelectors(*e, wl);
            sheet.GetElementSelectors(*e, wl);
            matched += wl.Count();
        }
        benchmark::ClobberMemory();
    }
    state.counters["declarations/s"] = benchmark::Counter(double(matched), benchmark::Counter::kIsRate);
    state.counters["elements/s"]
        = benchmark::Counter(double(state.iterations()) * double(elements.size()), benchmark::Counter::kIsRate);
    // The total covers all iterations, so it is divided by both: 600,000 matches over 10
    // iterations of 5,000 elements would give 12.
    state.counters["per_element"] = double(matched) / (double(state.iterations()) * double(elements.size()));
}

void BM_StyleElements(benchmark::State& state)
{
    Style(state, false);
}
void BM_StyleElementsWithDefaultSheet(benchmark::State& state)
{
    Style(state, true);
}

} // namespace

BENCHMARK(BM_StyleElements)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleElementsWithDefaultSheet)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
