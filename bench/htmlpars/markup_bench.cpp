// Colour text and character references as the tokenizer and the style
// engine meet them: calls per second for each colour form, entity lookups
// by name (hits and misses), and text escaping.

#include <benchmark/benchmark.h>

#include <vector>

#include "htmlpars/htmlpars.h"

namespace {

using plat::String;

// The form is an unchecked index from 0 to 4 into the outer list. The inner lists differ in
// length, from 5 texts down to 3, so callers must count items with size().
const std::vector<String>& ColourTexts(int form)
{
    // Built on the first call and kept, so the reference handed out stays valid for the whole run.
    static const std::vector<std::vector<String>> forms = {
        { u"#fff", u"#a0b0c0", u"#11223344", u"#f008", u"#C0FFEE" },
        { u"red", u"CornflowerBlue", u"lightgoldenrodyellow", u"navy", u"White" },
        { u"rgba(255,0,0,0.5)", u"rgba(12, 34, 56, .75)", u"rgba(red, 0.5)", u"rgb(0,128,255)" },
        { u"btnface", u"Window", u"highlighttext", u"GrayText" },
        { u"ff0000", u"c0c0c0", u"nocolour" },
    };
    return forms[size_t(form)];
}

// Labels in the same order as the lists in ColourTexts. A new form needs an entry in both, and a
// higher upper bound in the DenseRange below.
const char* const kFormNames[] = { "hex", "named", "rgba", "system", "bare-hex-or-unknown" };

void BM_HTMLColorToARGB(benchmark::State& state)
{
    const std::vector<String>& texts = ColourTexts(int(state.range(0)));
    qz::StartMarkupUnit();
    for (auto _ : state)
        for (const String& t : texts)
            benchmark::DoNotOptimize(qz::HTMLColorToARGB(t));
    // One iteration converts the whole list, so the rate is per colour text: 5 items an iteration
    // for form 0, 3 for form 4.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
    state.SetLabel(kFormNames[state.range(0)]);
}
BENCHMARK(BM_HTMLColorToARGB)->DenseRange(0, 4);

// Every name of the table, or the same names with their last letter
// changed (mostly misses), looked up from inside a text.
void BM_FindEntity(benchmark::State& state)
{
    const bool hits = state.range(0) != 0;
    String text;
    // Offsets and lengths rather than pointers, because the text still grows here and may move its
    // buffer.
    std::vector<std::pair<int, int>> spans;
    for (const qz::THtmlEntity& e : qz::HtmlEntities()) {
        String n = e.Name;
        // The new last letter always differs from the old one: "amp" becomes "amq", and a name
        // ending in q gets Q instead.
        if (!hits)
            n.back() = n.back() == u'q' ? u'Q' : u'q';
        text += u'&';
        // Taken after the ampersand and before the name. If "amp" came first, its span would be
        // (1, 3), and the next name would start at 6.
        spans.emplace_back(int(text.size()), int(n.size()));
        text += n;
        text += u';';
    }
    const qz::TQzEntityDictionary& dict = qz::EntityDictionary();
    for (auto _ : state)
        for (const auto& [at, len] : spans)
            benchmark::DoNotOptimize(dict.FindEntity(text.data() + at, len));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(spans.size()));
    state.SetLabel(hits ? "hits" : "misses");
}
BENCHMARK(BM_FindEntity)->Arg(1)->Arg(0);

// The references a document uses most.
void BM_FindCommonEntity(benchmark::State& state)
{
    const std::vector<String> names = { u"amp", u"nbsp", u"lt", u"gt", u"quot", u"copy", u"mdash", u"euro" };
    const qz::TQzEntityDictionary& dict = qz::EntityDictionary();
    for (auto _ : state)
        for (const String& n : names)
            benchmark::DoNotOptimize(dict.FindEntity(n.data(), int(n.size())));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_FindCommonEntity);

void BM_EscapeHTMLText(benchmark::State& state)
{
    String text;
    // Twenty copies of one sentence; the argument decides whether it holds characters to escape.
    for (int i = 0; i < 20; ++i)
        text += state.range(0) ? u"Prices <b>5 \u20AC</b> & more\u00A0\u2014 \u00E9t\u00E9 \u2260 winter. "
                               : u"A plain sentence of running text without anything to escape. ";
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::EscapeHTMLText(text));
    // Counts the UTF-16 input at two bytes a unit, not the escaped result, which may be longer.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(state.range(0) ? "escaped" : "unchanged");
}
BENCHMARK(BM_EscapeHTMLText)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
