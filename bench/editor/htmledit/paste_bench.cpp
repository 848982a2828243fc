// Outside HTML and deleting everything: the cleaning of a copied fragment
// and its paste at the caret (with the undo of the paste) for fragments of
// N, 2N and 4N paragraphs, and select-all, Delete and its Undo on the
// project's generated page at 1, 2 and 4 MB.

#include <benchmark/benchmark.h>

#include <chrono>

#include "editorhost.h"
#include "generated_document.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"

namespace {

using namespace qz;

using TEditorOn = qzbench::TEditorHost;

// A copy as a browser writes it: styled paragraphs with formatting and a
// link, an event attribute and a script address to clean away.
plat::String CopiedFragment(int Paragraphs)
{
    const plat::String style = u" style=\"color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-size: "
                               u"medium; font-weight: 400; letter-spacing: normal; text-align: start; text-indent: "
                               u"0px; white-space: normal; position: fixed\"";
    plat::String s = u"<meta charset='utf-8'><!--StartFragment-->";
    for (int i = 0; i < Paragraphs; ++i)
        s += u"<p" + style + u" onclick=\"alert(1)\">Paragraph " + plat::IntToStr(i) + u" with <b>bold</b>, <i>italic</i> "
            u"and <a href=\"javascript:x()\">a link</a> &amp; more text.</p>";
    return s + u"<!--EndFragment-->";
}

void BM_CleanOutsideHtml(benchmark::State& State)
{
    const plat::String html = CopiedFragment(int(State.range(0)));
    for (auto _ : State)
        benchmark::DoNotOptimize(CleanOutsideHtml(html));
}
BENCHMARK(BM_CleanOutsideHtml)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// A paste into the middle of a paragraph of a small page and its undo.
void BM_PasteAndUndo(benchmark::State& State)
{
    TEditorOn e(u"<p>before the paste and after it</p><p>next</p>");
    const plat::String html = CopiedFragment(int(State.range(0)));
    TTextElement* t = nullptr;
    for (auto _ : State) {
        State.PauseTiming();
        for (TElement* x = e.Ed->Document(); x && !t; x = x->NextElement())
            if (x->IsText() && static_cast<TTextElement*>(x)->Content().starts_with(u"before"))
                t = static_cast<TTextElement*>(x);
        e.Ed->CarettoElement(t, 11, true, false);
        State.ResumeTiming();
        e.Ed->AddHTMLAtCursor(html);
        e.Ed->Undo();
        t = nullptr;
    }
}
BENCHMARK(BM_PasteAndUndo)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// Ctrl+A and Delete, then its Undo, each timed on its own.
void BM_SelectAllDeleteUndo(benchmark::State& State)
{
    TEditorOn e(plat::UTF8ToString(benchdoc::MakeDocument(size_t(State.range(0)) << 20)));
    double deleting = 0, undoing = 0;
    for (auto _ : State) {
        using clock = std::chrono::steady_clock;
        uint16_t a = u'A', del = plat::vk::Delete;
        const auto t0 = clock::now();
        e.Ed->KeyDown(a, { plat::ssCtrl });
        e.Ed->KeyDown(del, {});
        const auto t1 = clock::now();
        e.Ed->Undo();
        const auto t2 = clock::now();
        deleting += std::chrono::duration<double, std::milli>(t1 - t0).count();
        undoing += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    State.counters["delete_ms"] = deleting / double(State.iterations());
    State.counters["undo_ms"] = undoing / double(State.iterations());
}
BENCHMARK(BM_SelectAllDeleteUndo)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

// A copy of three paragraphs pasted into the middle of a paragraph of the
// body's own, between two articles of the generated page at 1, 2 and 4 MB
// (the undo not timed).
void BM_PasteIntoBodyParagraph(benchmark::State& State)
{
    std::string page = benchdoc::MakeDocument(size_t(State.range(0)) << 20);
    const size_t at = page.find("<div class=", page.size() / 2);
    if (at == std::string::npos)
        throw plat::Exception(u"The page holds no article past its middle");
    page.insert(at, "<p id=bodypara>A paragraph of the body itself, before the paste and after it.</p>\n");
    TEditorOn e(plat::UTF8ToString(page));
    const plat::String html = CopiedFragment(3);
    TElement* body = e.Ed->Document()->Body();
    const uint64_t partial = e.Ed->Document()->PartialLayouts;
    for (auto _ : State) {
        State.PauseTiming();
        TElement* para = nullptr;
        for (int i = 0; i < body->Count() && !para; ++i)
            if (TElement* x = ElementCast(body->GetNode(i)); x && x->GetAttribute(u"id") == u"bodypara")
                para = x;
        if (!para)
            throw plat::Exception(u"The page lost its body paragraph");
        e.Ed->CarettoElement(ElementCast(para->GetNode(0)), 30, true, false);
        State.ResumeTiming();
        e.Ed->AddHTMLAtCursor(html);
        State.PauseTiming();
        e.Ed->Undo();
        State.ResumeTiming();
    }
    State.counters["partial"] = double(e.Ed->Document()->PartialLayouts - partial) / double(State.iterations());
}
BENCHMARK(BM_PasteIntoBodyParagraph)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
