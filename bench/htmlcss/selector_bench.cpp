// Selector matching: a few hundred selectors tested against every element
// of a generated page (selector tests per second); selector text read into
// chains; selector queries over a generated page.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../../tests/htmlcss/selectors.h"

using namespace qz;

namespace {

const char* const kTags[] = { "div", "p", "span", "a", "ul", "li", "section", "h2", "em", "td" };
const char* const kClasses[]
    = { "note", "main", "item", "active", "warn", "big", "x1", "x2", "x3", "x4", "col", "row" };

// A page of `Count` elements: each new element goes below a random one of
// the last few made, so the tree is a few levels deep and bushy; a third
// have classes, a tenth ids, some attributes and a hover or focus state.
std::unique_ptr<test::TTestNode> MakePage(int Count, std::mt19937& rnd)
{
    auto root = test::MakeTree("html", "body");
    std::vector<TQzNode*> open { root->GetNode(0) };
    for (int i = 0; i < Count; ++i) {
        TQzNode* parent = open[rnd() % open.size()];
        test::TTestNode* e = test::AddElement(parent, kTags[rnd() % std::size(kTags)]);
        for (unsigned c = rnd() % 6; c < 3; ++c)
            e->AddClassName(kClasses[rnd() % std::size(kClasses)]);
        if (rnd() % 10 == 0)
            e->SetAttr(u"id", plat::String(u"e").append(plat::IntToStr(i)));
        if (rnd() % 5 == 0)
            e->SetAttr(u"lang", rnd() % 2 ? u"en-US" : u"de");
        if (rnd() % 7 == 0)
            e->SetAttr(u"title", u"a b c");
        if (rnd() % 8 == 0)
            e->State.Include(rnd() % 2 ? pcHover : pcFocus);
        open.push_back(e);
        if (open.size() > 12)
            open.erase(open.begin() + std::ptrdiff_t(rnd() % open.size()));
    }
    return root;
}

std::string Compound(std::mt19937& rnd)
{
    const std::string tag = kTags[rnd() % std::size(kTags)];
    const std::string cls = kClasses[rnd() % std::size(kClasses)];
    std::string s;
    switch (rnd() % 8) {
    case 0: s.append(".").append(cls); break;
    case 1: s.append(tag).append(".").append(cls); break;
    case 2: s.append("#e").append(std::to_string(rnd() % 2000)); break;
    case 3: s.append(tag).append(":hover"); break;
    case 4: s.append("[lang|=en]"); break;
    case 5: s.append("li:nth-child(odd)"); break;
    case 6: s.append(tag).append(":not(.").append(cls).append(")"); break;
    default: s.append(tag); break;
    }
    return s;
}

// Chains of one to four compounds, mostly joined by blanks.
std::vector<std::unique_ptr<TCSSSelector>> MakeSelectors(int Count, std::mt19937& rnd)
{
    const char* const combinators[] = { " ", " ", " ", " > ", " + ", " ~ " };
    std::vector<std::unique_ptr<TCSSSelector>> out;
    for (int i = 0; i < Count; ++i) {
        std::string text = Compound(rnd);
        for (unsigned n = rnd() % 4; n > 0; --n)
            text = Compound(rnd).append(combinators[rnd() % std::size(combinators)]).append(text);
        out.push_back(test::MakeSelector(plat::U(text)));
    }
    return out;
}

std::vector<const TCSSMatchNode*> Elements(const TQzNode& Root)
{
    std::vector<const TCSSMatchNode*> out;
    for (const TQzNode* n = &Root; n; n = n->NextNode())
        if (const TCSSMatchNode* m = AsCSSMatchNode(n))
            out.push_back(m);
    return out;
}

void BM_MatchSelectorsAgainstPage(benchmark::State& state)
{
    std::mt19937 rnd(7);
    auto page = MakePage(int(state.range(0)), rnd);
    auto selectors = MakeSelectors(int(state.range(1)), rnd);
    const auto elements = Elements(*page);
    size_t matched = 0;
    for (auto _ : state)
        for (const TCSSMatchNode* e : elements)
            for (const auto& s : selectors)
                matched += TCSSSelector::TestElement(*e, *s, {});
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(elements.size() * selectors.size()));
    state.counters["matches/pass"] = double(matched) / double(state.iterations());
}
BENCHMARK(BM_MatchSelectorsAgainstPage)->Args({ 1000, 300 });

// The worst case of descendant chains: every compound finds a candidate
// except the leftmost, on elements at the bottom of a deep tree.
void BM_FailingDescendantChainsInDeepTree(benchmark::State& state)
{
    const int depth = int(state.range(0));
    auto root = test::MakeTree("html", "");
    TQzNode* n = root.get();
    for (int i = 0; i < depth; ++i)
        n = test::AddElement(n, "div");
    const auto& bottom = static_cast<const test::TTestNode&>(*n);
    std::vector<std::unique_ptr<TCSSSelector>> selectors;
    for (const char16_t* text : { u"p div div div", u"p div > div div", u"section div div div div div div div" })
        selectors.push_back(test::MakeSelector(text));
    size_t matched = 0;
    for (auto _ : state)
        for (const auto& s : selectors)
            matched += TCSSSelector::TestElement(bottom, *s, {});
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(selectors.size()));
}
BENCHMARK(BM_FailingDescendantChainsInDeepTree)->Arg(50);

// Selector lists read and compiled (characters per second).
void BM_ReadSelectorText(benchmark::State& state)
{
    std::mt19937 rnd(11);
    auto selectors = MakeSelectors(int(state.range(0)), rnd);
    plat::String text;
    for (const auto& s : selectors) {
        if (!text.empty())
            text += u", ";
        text += s->AsString();
    }
    size_t read = 0;
    for (auto _ : state) {
        TCSSSelectors list;
        ReadCSSSelectors(text, list);
        read += size_t(list.Count());
    }
    benchmark::DoNotOptimize(read);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadSelectorText)->Arg(300);

// A query read and run over every element below the body (elements
// visited per second).
void BM_QueryPage(benchmark::State& state)
{
    std::mt19937 rnd(7);
    auto page = MakePage(int(state.range(0)), rnd);
    auto& body = static_cast<test::TTestNode&>(*page->GetNode(0));
    size_t found = 0;
    for (auto _ : state)
        found += size_t(body.JQuery(u"div.note > p, li a:hover, #e100, ul [lang|=en]", false)->GetCount());
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["matches"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_QueryPage)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
