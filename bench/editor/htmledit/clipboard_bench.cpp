// The clipboard on the project's generated page at 1, 2 and 4 MB: copying
// the whole page, and pasting 1 MB of HTML and of RTF into its first
// paragraph through Ctrl+V (the paste's undo untimed).

#include <benchmark/benchmark.h>

#include "editor/qzrtf/rtfparser.h"
#include "editorhost.h"
#include "generated_document.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "qzplatform/clipboard.h"

namespace {

using namespace qz;

plat::TBytes Bytes(const std::string& S) { return plat::TBytes(S.begin(), S.end()); }

// About Size bytes of HTML as a browser copies it.
std::string HtmlOfSize(size_t Size)
{
    std::string s = "<meta charset='utf-8'><!--StartFragment-->";
    for (int i = 0; s.size() < Size; ++i)
        s += "<p style=\"color: rgb(0, 0, 0); font-size: medium\">Paragraph " + std::to_string(i)
            + " with <b>bold</b>, <i>italic</i> and <a href=\"https://example.org/\">a link</a> &amp; more.</p>";
    return s + "<!--EndFragment-->";
}

std::string RtfOfSize(size_t Size)
{
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; s.size() < Size; ++i)
        s += "Paragraph " + std::to_string(i) + " with {\\b bold} and {\\i italic} text.\\par\n";
    return s + "}";
}

// The first paragraph's first text (the head's title is no place to paste).
TTextElement* FirstText(THtmlEditor& Ed)
{
    for (TElement* x = ElementCast(Ed.Document()->Body()); x; x = x->NextElement())
        if (x->IsText() && !x->IsLineBreak() && x->Parent()->Tag() == u"p"
            && !static_cast<TTextElement*>(x)->Content().empty())
            return static_cast<TTextElement*>(x);
    return nullptr;
}

void BM_CopyWholePage(benchmark::State& State)
{
    qzbench::TEditorHost e(plat::UTF8ToString(benchdoc::MakeDocument(size_t(State.range(0)) << 20)));
    e.Ed->SelectAll();
    for (auto _ : State) {
        uint16_t c = u'C';
        e.Ed->KeyDown(c, { plat::ssCtrl });
    }
    State.counters["copied_bytes"] = double(e.Host.Clipboard().GetFormat(clipformat::HTML).size());
}
BENCHMARK(BM_CopyWholePage)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

void Paste(benchmark::State& State, const char* Mime, const std::string& Data, size_t PageMB)
{
    qzbench::TEditorHost e(plat::UTF8ToString(benchdoc::MakeDocument(PageMB << 20)));
    e.Host.Clipboard().SetFormats({ { Mime, Bytes(Data) } });
    for (auto _ : State) {
        State.PauseTiming();
        e.Ed->CarettoElement(FirstText(*e.Ed), 1, true, false);
        State.ResumeTiming();
        uint16_t v = u'V';
        e.Ed->KeyDown(v, { plat::ssCtrl });
        State.PauseTiming();
        e.Ed->Undo();
        State.ResumeTiming();
    }
}

void BM_PasteHtml1MB(benchmark::State& State)
{
    Paste(State, clipformat::HTML, HtmlOfSize(1 << 20), size_t(State.range(0)));
}
BENCHMARK(BM_PasteHtml1MB)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PasteRtf1MB(benchmark::State& State)
{
    Paste(State, clipformat::RTF, RtfOfSize(1 << 20), size_t(State.range(0)));
}
BENCHMARK(BM_PasteRtf1MB)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

// RTF of 1, 2 and 4 MB into the 1 MB page: the paste should grow with the
// text pasted, not faster.
void BM_PasteRtfOfSize(benchmark::State& State)
{
    Paste(State, clipformat::RTF, RtfOfSize(size_t(State.range(0)) << 20), 1);
}
BENCHMARK(BM_PasteRtfOfSize)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

// The parts of a paste before the insertion: preparing the clipboard HTML
// and converting RTF, each of 1 MB.
void BM_PrepareHtml1MB(benchmark::State& State)
{
    qzbench::TEditorHost e(u"<p>x</p>");
    const plat::String html = plat::UTF8ToString(HtmlOfSize(1 << 20));
    for (auto _ : State)
        benchmark::DoNotOptimize(e.Ed->PrepareClipboardHTML(html));
}
BENCHMARK(BM_PrepareHtml1MB)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RtfToHtml1MB(benchmark::State& State)
{
    const std::string rtf = RtfOfSize(1 << 20);
    for (auto _ : State)
        benchmark::DoNotOptimize(RTFToHTML(std::string_view(rtf)));
}
BENCHMARK(BM_RtfToHtml1MB)->Iterations(3)->Unit(benchmark::kMillisecond);

// The conversion alone at 1, 2 and 4 MB of RTF.
void BM_RtfToHtmlOfSize(benchmark::State& State)
{
    const std::string rtf = RtfOfSize(size_t(State.range(0)) << 20);
    for (auto _ : State)
        benchmark::DoNotOptimize(RTFToHTML(std::string_view(rtf)));
}
BENCHMARK(BM_RtfToHtmlOfSize)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
