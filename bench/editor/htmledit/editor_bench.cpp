// The editor on the project's generated page at 1, 2 and 4 MB: a caret move
// to its painted frame, the undo state of one paragraph taken and restored,
// the look-up of a state's element, and what 30 states of the page hold.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "editorhost.h"
#include "generated_document.h"
#include "htmlani/animationthread.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/partialrefusals.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace {

using namespace qz;

struct TPage : qzbench::TEditorHost {
    // A paragraph near the end of the page and its text.
    TElement* Para = nullptr;
    TTextElement* Text = nullptr;

    explicit TPage(size_t Bytes)
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(Bytes)))
    {
        FindPara();
        static_cast<plat::THeadlessWindow*>(Ed->Window())->Update();
    }
    // Finds the paragraph again (after an undo that parsed the body anew)
    // and puts the caret at its start.
    void FindPara()
    {
        TElement* last = nullptr;
        for (TElement* e = Ed->Document(); e; e = e->NextElement())
            if (e->Tag() == u"p" && !e->HasAttribute(u"class") && e->Count() > 0 && e->GetNode(0)->Tag().empty())
                last = e;
        if (!last)
            throw plat::Exception(u"The page holds no paragraph");
        Para = last;
        Text = static_cast<TTextElement*>(ElementCast(Para->GetNode(0)));
        Ed->CarettoElement(Text, 1, true, false);
    }
};

TPage& Page(int MB)
{
    // Kept to the end of the process: destroyed at its exit, after the
    // process-wide objects they use, the pages hung it.
    static auto* pages = new std::map<int, std::unique_ptr<TPage>>;
    auto& p = (*pages)[MB];
    if (!p)
        p = std::make_unique<TPage>(size_t(MB) << 20);
    return *p;
}

void BM_CaretMoveToFrame(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    bool right = true;
    win.Presents = 0;
    int64_t moves = 0;
    for (auto _ : State) {
        const int32_t before = p.Ed->Caret.CurrentChar;
        // Along the paragraph and back, one key and one frame at a time.
        if (p.Ed->Caret.CurrentChar >= p.Text->LastChar())
            right = false;
        else if (p.Ed->Caret.CurrentChar <= 1)
            right = true;
        win.KeyDown(right ? plat::vk::Right : plat::vk::Left);
        win.Update();
        moves += p.Ed->Caret.CurrentChar != before;
    }
    // Moves inside one text repaint nothing of the page: the host draws
    // the caret over the presented frame.
    State.counters["moved"] = double(moves) / double(State.iterations());
    State.counters["elements"] = double(p.Ed->Document()->IndexCounter);
    State.counters["presents"] = double(win.Presents);
}
BENCHMARK(BM_CaretMoveToFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A character typed into the paragraph (its undo step first), then undone.
void BM_TypingStepUndo(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    for (auto _ : State) {
        p.Ed->CarettoElement(p.Text, 2, true, false);
        p.Ed->DocChanged(p.Text->Parent(), eopTyping);
        p.Text->SetAndPrepareContent(p.Text->Content() + u"x");
        // As typing lays out: the view's layout, which takes the edited
        // block alone.
        p.Ed->Document()->CalcSize(p.Ed->Document()->Scene.ViewPort);
        p.Ed->Undo();
    }
    State.counters["partial_layouts"] = double(p.Ed->Document()->PartialLayouts);
    p.Ed->RedoHistory->Clear();
}
BENCHMARK(BM_TypingStepUndo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The state of the paragraph taken and put back as HTML (what any change
// of its structure undoes through).
void BM_ParagraphStructureUndo(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    for (auto _ : State) {
        p.Ed->DocChanged(p.Para, eopOther);
        p.Ed->Undo();
        // The paragraph's text is a new object after the restore.
        p.Text = static_cast<TTextElement*>(ElementCast(p.Para->GetNode(0)));
    }
    p.Ed->RedoHistory->Clear();
}
BENCHMARK(BM_ParagraphStructureUndo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ParagraphSnapshot(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    for (auto _ : State) {
        TQzEditorState s(*p.Ed, p.Para);
        benchmark::DoNotOptimize(s.ElementCode.size());
    }
}
BENCHMARK(BM_ParagraphSnapshot)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_StateElementLookup(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    TQzEditorState s(*p.Ed, p.Para);
    for (auto _ : State)
        benchmark::DoNotOptimize(QzElementAtPath(*p.Ed->Document(), s.Path));
}
BENCHMARK(BM_StateElementLookup)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// What the undo stack holds after 30 steps: of one paragraph each, and of
// the whole page each (the widest a step can be).
void BM_ThirtyStatesMemory(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    size_t para = 0, whole = 0;
    for (auto _ : State) {
        p.Ed->History->Clear();
        for (int i = 0; i < 30; ++i)
            p.Ed->DocChanged(p.Para, eopOther);
        para = 0;
        for (auto& s : p.Ed->History->Stack)
            para += s->ElementCode.size() * sizeof(char16_t);
        p.Ed->History->Clear();
        for (int i = 0; i < 30; ++i)
            p.Ed->DocChanged(nullptr, eopOther), p.Ed->History->PushState(nullptr, eopOther);
        whole = 0;
        for (auto& s : p.Ed->History->Stack)
            whole += s->ElementCode.size() * sizeof(char16_t);
        p.Ed->History->Clear();
    }
    State.counters["paragraph_states_KB"] = double(para) / 1024.0;
    State.counters["page_states_MB"] = double(whole) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ThirtyStatesMemory)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// A character typed at the end of the paragraph to its painted frame; the
// Backspace that takes it away again is not timed.
void BM_TypedCharToFrame(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    p.Ed->CarettoElement(p.Text, p.Text->LastChar() + 1, true, false);
    win.Update();
    for (auto _ : State) {
        win.KeyPress(u'x');
        win.Update();
        State.PauseTiming();
        win.KeyPress(8);
        win.Update();
        State.ResumeTiming();
    }
    State.counters["partial"] = double(p.Ed->Document()->PartialLayouts);
}
BENCHMARK(BM_TypedCharToFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The first key typed on a page just opened, to its painted frame: a new
// page for each (not timed), shown as the editor shows it, the caret put at
// the end of a paragraph near its end. "partial" is the share of first keys
// laid out in part; the first that was not says which check refused it.
// "show_ms" is what opening the page took, to its first frame (and, for
// the narrowed page, the narrowing and its frame).
void FirstKey(benchmark::State& State, bool Narrowed)
{
    const int mb = int(State.range(0));
    std::string html = benchdoc::MakeDocument(size_t(mb) << 20);
    // A line wider than the view the page is narrowed to, not than the
    // one it was opened at: the narrowing brings the horizontal bar.
    if (Narrowed)
        html.insert(html.find('>', html.find("<body")) + 1, "<div style=\"width: 1100px\">a wide line</div>");
    int64_t runs = 0, partial = 0;
    double opened = 0;
    bool told = false;
    for (auto _ : State) {
        State.PauseTiming();
        const auto opening = std::chrono::steady_clock::now();
        auto p = std::make_unique<qzbench::TEditorHost>(plat::UTF8ToString(html), Narrowed ? 1200 : 1024);
        auto& win = static_cast<plat::THeadlessWindow&>(*p->Ed->Window());
        win.Update();
        if (Narrowed) {
            p->Form->SetSize(1024, 768);
            p->Ed->SetBounds(1024, 768);
            p->Host.ProcessMessages();
            win.Update();
        }
        opened += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count();
        TTextElement* t = nullptr;
        for (TElement* e = p->Ed->Document(); e; e = e->NextElement())
            if (e->IsText() && !e->IsLineBreak() && e->Parent()->Tag() == u"p")
                t = static_cast<TTextElement*>(e);
        if (!t) {
            State.SkipWithError("The page holds no paragraph");
            break;
        }
        p->Ed->CarettoElement(t, t->LastChar() + 1, true, false);
        win.Update();
        const uint64_t before = p->Ed->Document()->PartialLayouts;
        State.ResumeTiming();
        win.KeyPress(u'x');
        win.Update();
        State.PauseTiming();
        ++runs;
        if (p->Ed->Document()->PartialLayouts != before)
            ++partial;
        else if (!told) {
            told = true;
            std::fprintf(stderr, "The first key on %d MB%s was laid out whole", mb, Narrowed ? " narrowed" : "");
            qzbench::PrintRefusals();
        }
        p.reset();
        State.ResumeTiming();
    }
    State.counters["partial"] = runs ? double(partial) / double(runs) : 0;
    // What showing the page took (parsing, styling and its layouts).
    State.counters["show_ms"] = runs ? opened / double(runs) : 0;
}
void BM_FirstKeyAfterShow(benchmark::State& State) { FirstKey(State, false); }
BENCHMARK(BM_FirstKeyAfterShow)->Arg(1)->Arg(2)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond);
// Opened at 1200 pixels wide, then narrowed to 1024 before the key.
void BM_FirstKeyAfterNarrowing(benchmark::State& State) { FirstKey(State, true); }
BENCHMARK(BM_FirstKeyAfterNarrowing)->Arg(1)->Arg(2)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond);

// Backspace near the end of the page to its painted frame (the character
// typed back is not timed).
void BM_BackspaceToFrame(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    p.Ed->CarettoElement(p.Text, p.Text->LastChar() + 1, true, false);
    win.Update();
    for (auto _ : State) {
        State.PauseTiming();
        win.KeyPress(u'x');
        win.Update();
        State.ResumeTiming();
        win.KeyPress(8);
        win.Update();
    }
}
BENCHMARK(BM_BackspaceToFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Which step of Enter, its undo and its redo is timed, to its painted frame.
enum class TEnterStep { Enter, Undo, Redo };

// Enter at the end of the page's paragraph text (or in its middle) to the
// painted frame, each iteration, then the undo that takes the new
// paragraph away to its frame (with Redo timed, the redo that brings it
// back and the undo after it): only one step is timed.
template <class TP>
void EnterAndUndo(
    benchmark::State& State, TP& p, plat::THeadlessWindow& win, bool AtEnd, TEnterStep Timed = TEnterStep::Enter)
{
    const auto step = [&](TEnterStep Step, auto&& Do) {
        if (Step == Timed)
            State.ResumeTiming();
        Do();
        win.Update();
        if (Step == Timed)
            State.PauseTiming();
    };
    for (auto _ : State) {
        State.PauseTiming();
        p.Ed->CarettoElement(p.Text, AtEnd ? p.Text->LastChar() + 1 : p.Text->LastChar() / 2, true, false);
        step(TEnterStep::Enter, [&] { win.KeyPress(13); });
        step(TEnterStep::Undo, [&] { p.Ed->Undo(); });
        if (Timed == TEnterStep::Redo) {
            step(TEnterStep::Redo, [&] { p.Ed->Redo(); });
            p.Ed->Undo();
            win.Update();
        }
        p.FindPara();
        State.ResumeTiming();
    }
}

// Enter at the end of the paragraph to its painted frame; the undo that
// takes the new paragraph away is not timed.
void BM_EnterAtParagraphEnd(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    EnterAndUndo(State, p, win, true);
}
BENCHMARK(BM_EnterAtParagraphEnd)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

namespace {

// The generated page with a paragraph of the body's own in its middle,
// between two articles (or, AtTop, first in the body): what Enter there
// changes are children of the body.
struct TBodyPage : qzbench::TEditorHost {
    TElement* Para = nullptr;
    TTextElement* Text = nullptr;

    explicit TBodyPage(size_t Bytes, bool Plain = false, bool AtTop = false)
        : TEditorHost(plat::UTF8ToString(
              WithBodyParagraph(Plain ? PlainDocument(Bytes) : benchdoc::MakeDocument(Bytes), AtTop)))
    {
        FindPara();
        static_cast<plat::THeadlessWindow*>(Ed->Window())->Update();
    }
    // A page of the body's own paragraphs alone, of about Bytes.
    static std::string PlainDocument(size_t Bytes)
    {
        std::string doc = "<!DOCTYPE html>\n<html><head><style>body { margin: 0; font: 14px/1.4 sans-serif }"
                          "</style></head><body>\n";
        for (int i = 0; doc.size() < Bytes; ++i)
            doc += "<p>Paragraph " + std::to_string(i) + " of the page, lorem ipsum dolor sit amet, consectetur "
                + "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n"
                + (i % 50 == 0 ? "<div class=\"post\">An article here.</div>\n" : "");
        return doc + "</body></html>\n";
    }
    static std::string WithBodyParagraph(std::string Doc, bool AtTop)
    {
        const size_t body = Doc.find("<body");
        const size_t at = AtTop && body != std::string::npos ? Doc.find('>', body) + 1
                                                              : Doc.find("<div class=", Doc.size() / 2);
        if (at == std::string::npos)
            throw plat::Exception(u"The page holds no article past its middle");
        return Doc.insert(at, "<p id=bodypara>A paragraph of the body itself, long enough to wrap once or twice in "
                              "the view: lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod.</p>\n");
    }
    void FindPara()
    {
        TElement* body = Ed->Document()->Body();
        Para = nullptr;
        for (int i = 0; body && i < body->Count() && !Para; ++i)
            if (TElement* e = ElementCast(body->GetNode(i)); e && e->GetAttribute(u"id") == u"bodypara")
                Para = e;
        if (!Para || Para->Count() == 0 || !Para->GetNode(0)->Tag().empty())
            throw plat::Exception(u"The page lost its body paragraph");
        Text = static_cast<TTextElement*>(ElementCast(Para->GetNode(0)));
    }
};

// Plain: a page of the body's paragraphs alone (others: the generated page).
TBodyPage& BodyPage(int MB, bool Plain, bool AtTop = false)
{
    static auto* pages = new std::map<std::tuple<int, bool, bool>, std::unique_ptr<TBodyPage>>;
    auto& p = (*pages)[{ MB, Plain, AtTop }];
    if (!p)
        p = std::make_unique<TBodyPage>(size_t(MB) << 20, Plain, AtTop);
    return *p;
}

// Enter in the body's paragraph (at its end, or in its middle) to the
// painted frame; the undo is not timed.
void BodyEnter(benchmark::State& State, bool AtEnd, bool Plain = false, TEnterStep Timed = TEnterStep::Enter,
    bool AtTop = false)
{
    TBodyPage& p = BodyPage(int(State.range(0)), Plain, AtTop);
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    const uint64_t partial = p.Ed->Document()->PartialLayouts;
    EnterAndUndo(State, p, win, AtEnd, Timed);
    State.counters["partial"] = double(p.Ed->Document()->PartialLayouts - partial) / double(State.iterations());
}

void BM_BodyEnterAtParagraphEnd(benchmark::State& State) { BodyEnter(State, true); }
BENCHMARK(BM_BodyEnterAtParagraphEnd)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_BodyEnterInParagraph(benchmark::State& State) { BodyEnter(State, false); }
BENCHMARK(BM_BodyEnterInParagraph)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The undo of Enter at the body paragraph's end to its painted frame (the
// Enter is not timed); "partial" counts the Enter's and the undo's.
void BM_BodyEnterUndo(benchmark::State& State) { BodyEnter(State, true, false, TEnterStep::Undo); }
BENCHMARK(BM_BodyEnterUndo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The redo of that Enter to its painted frame (the Enter, its undo and the
// undo after the redo are not timed); "partial" counts all four.
void BM_BodyEnterRedo(benchmark::State& State) { BodyEnter(State, true, false, TEnterStep::Redo); }
BENCHMARK(BM_BodyEnterRedo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The same with the paragraph first in the body: no block before it to
// start the laid-out run from.
void BM_TopBodyEnterRedo(benchmark::State& State) { BodyEnter(State, true, false, TEnterStep::Redo, true); }
BENCHMARK(BM_TopBodyEnterRedo)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlainBodyEnterAtParagraphEnd(benchmark::State& State) { BodyEnter(State, true, true); }
BENCHMARK(BM_PlainBodyEnterAtParagraphEnd)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlainBodyEnterInParagraph(benchmark::State& State) { BodyEnter(State, false, true); }
BENCHMARK(BM_PlainBodyEnterInParagraph)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

namespace {

// Change tracking near the end of the page: a Backspace that keeps its
// character in a deleted mark, to the painted frame (its undo not timed).
void BM_TrackedBackspaceToFrame(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    p.Ed->TrackChanges = true;
    for (auto _ : State) {
        State.PauseTiming();
        p.FindPara();
        p.Ed->CarettoElement(p.Text, p.Text->LastChar() + 1, true, false);
        win.Update();
        State.ResumeTiming();
        win.KeyPress(8);
        win.Update();
        State.PauseTiming();
        p.Ed->Undo();
        State.ResumeTiming();
    }
    p.Ed->TrackChanges = false;
    p.Ed->RedoHistory->Clear();
}
BENCHMARK(BM_TrackedBackspaceToFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Accepting the changes: one added and one deleted mark near the page's
// end, found by the walk over the whole body (its undo not timed).
void BM_ApplyAllChanges(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        p.FindPara();
        p.Ed->TrackChanges = true;
        p.Ed->DocChanged(p.Para, eopOther);
        p.Ed->MarkAdded(p.Text);
        p.Ed->MarkDeletedRange(p.Text, 1, 2);
        p.Ed->TrackChanges = false;
        p.Ed->Refresh(false);
        State.ResumeTiming();
        p.Ed->ApplyAllChanges();
        State.PauseTiming();
        p.Ed->Undo();
        p.Ed->Undo();
        State.ResumeTiming();
    }
    p.Ed->RedoHistory->Clear();
}
BENCHMARK(BM_ApplyAllChanges)->Arg(1)->Arg(2)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
