// Large real pages laid out as a host lays them out: Parse (the linked
// sheets read through the URL resolver), CalcSize at 800, then again at
// 1600; also an identical second CalcSize at 1600 and two after text
// changes in a paragraph (the first changes its height, the second keeps
// it). One engine per process, so that each is timed in
// a process of its own (run it once per engine, in turn, for the
// comparison): ours, or litehtml with the same fonts, the same default
// sheet and 0 x 0 images.
//
//   bench_real_pages [--engine ours|litehtml] [--runs N] [--clock wall|cpu]
//                    [--collect parse|first|wider|textchange] PAGE.html...
//
// Under callgrind started with --collect-atstart=no, --collect counts the
// instructions of that phase of our engine alone.
// Prints one line a page: seconds of each phase (the median of the runs),
// the page's height at 800, at 1600 and after the text changes, the
// elements each phase styled and how many took their matched rules (and
// how many also the loaded style) from a sibling, the boxes whose lines the layout at 1600 kept (and the flows of
// inline content whose box pass it took back), and the process's
// peak resident
// memory. On a loaded machine the wall
// clock counts the time others held the core; --clock cpu counts only
// this process's own processor time.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef QZ_HAVE_LITEHTML
#include "litehtml_container.h"
#endif
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QZ_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define QZ_TOGGLE_COLLECT() ((void)0)
#endif

#include "page_files.h"
#include "process_memory.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/style/cascade_p.h"
#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzlibrary/qzlibrary.h"

using namespace qz;
namespace fs = std::filesystem;

namespace {

bool UseCpuClock = false;
// The phase whose instructions callgrind collects ("" for none).
std::string CollectPhase;

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& Work)
{
    if (UseCpuClock) {
        const double c0 = CpuSeconds();
        Work();
        return CpuSeconds() - c0;
    }
    const auto t0 = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Collected(const char* Phase, const std::function<void()>& Work)
{
    const bool collect = CollectPhase == Phase;
    if (collect)
        QZ_TOGGLE_COLLECT();
    const double s = Seconds(Work);
    if (collect)
        QZ_TOGGLE_COLLECT();
    return s;
}

using benchlite::LocalLink;
using benchlite::ReadAll;

struct TPhases {
    double Parse = 0, First = 0, Wider = 0, Again = 0, TextChange = 0, TextKept = 0;
    // The page's height at 800 and at 1600 before the text changes; how
    // many of the two laid out only their paragraph.
    double Height = 0, Height800 = 0, Height1600 = 0, Partial = 0;
    // Elements styled by Parse, by the first layout and by the wider one.
    double StyledByParse = 0, StyledByLayout = 0, StyledByWider = 0;
    // Boxes whose lines the wider layout took from the first.
    double Kept = 0;
    double KeptInline = 0;
    double KeptLines = 0;
    // Elements that took their matched rules from a sibling, in all.
    double SiblingMatches = 0;
    double SiblingLoads = 0;
};

TPhases Ours(const fs::path& Page)
{
    TPhases p;
    plat::String html = plat::UTF8ToString(ReadAll(Page));
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    const fs::path folder = Page.parent_path();
    doc->SetCurrentFile(plat::UTF8ToString(Page.string()));
    doc->FilePolicy.ResolvePath = [folder](const plat::String& Url) {
        return plat::UTF8ToString(LocalLink(folder, plat::StringToUTF8(Url)).string());
    };
    const int64_t loadsBefore = qz::SiblingLoadCount();
    p.Parse = Collected("parse", [&] { doc->Parse(html); });
    // A host lets its copy of the page's text go once the page is parsed.
    plat::String().swap(html);
    p.StyledByParse = double(doc->StyledElementCount);
    p.First = Collected("first", [&] { doc->CalcSize(800, 600); });
    p.Height800 = doc->DocumentHeight;
    p.StyledByLayout = double(doc->StyledElementCount) - p.StyledByParse;
    const uint64_t kept = doc->KeptSubtrees, keptInline = doc->KeptInlineFlows, keptLines = doc->KeptFittedLines;
    p.Wider = Collected("wider", [&] { doc->CalcSize(1600, 600); });
    p.Kept = double(doc->KeptSubtrees - kept);
    p.KeptInline = double(doc->KeptInlineFlows - keptInline);
    p.KeptLines = double(doc->KeptFittedLines - keptLines);
    p.StyledByWider = double(doc->StyledElementCount) - p.StyledByLayout - p.StyledByParse;
    p.SiblingMatches = double(doc->SiblingMatchCount);
    p.SiblingLoads = double(qz::SiblingLoadCount() - loadsBefore);
    p.Again = Seconds([&] { doc->CalcSize(1600, 600); });
    p.Height1600 = doc->DocumentHeight;
    // A paragraph in the middle of the page gets other words (its height
    // changes), then others again on as many lines (its height stays).
    std::vector<TTextElement*> texts;
    WalkBelow(doc.get(), [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTextElement*>(n); t && n->Parent() && n->Parent()->Tag() == u"p")
            texts.push_back(t);
        return TQzWalkStep::Descend;
    });
    if (!texts.empty()) {
        TTextElement* text = texts[texts.size() / 2];
        text->SetAndPrepareContent(u"other words");
        const uint64_t partial = doc->PartialLayouts;
        p.TextChange = Collected("textchange", [&] { doc->CalcSize(1600, 600); });
        text->SetAndPrepareContent(u"more words");
        p.TextKept = Seconds([&] { doc->CalcSize(1600, 600); });
        p.Partial = double(doc->PartialLayouts - partial);
    }
    p.Height = doc->DocumentHeight;
    return p;
}

#ifdef QZ_HAVE_LITEHTML
TPhases Litehtml(const fs::path& Page)
{
    TPhases p;
    const std::string html = ReadAll(Page);
    litehtml::context ctx;
    // Our default sheet as its master sheet: both start from the same rules.
    static const std::string master = plat::StringToUTF8(DefaultStyleSheetText());
    ctx.load_master_stylesheet(master.c_str());
    benchlite::TMeasuringContainer container(800, Page.parent_path());
    std::shared_ptr<litehtml::document> doc;
    p.Parse = Seconds([&] { doc = litehtml::document::createFromUTF8(html.c_str(), &container, &ctx); });
    p.First = Seconds([&] { doc->render(800); });
    p.Height800 = doc->height();
    container.Width = 1600;
    p.Wider = Seconds([&] { doc->render(1600); });
    p.Again = Seconds([&] { doc->render(1600); });
    p.Height = p.Height1600 = doc->height();
    return p;
}
#endif

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_real_pages [--engine ours|litehtml] [--runs N] [--clock wall|cpu] "
                         "[--collect parse|first|wider|textchange] PAGE.html...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string engine = "ours";
    int runs = 1;
    std::vector<fs::path> pages;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--engine") && i + 1 < argc)
            engine = argv[++i];
        else if (!std::strcmp(argv[i], "--collect") && i + 1 < argc)
            CollectPhase = argv[++i];
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--clock") && i + 1 < argc) {
            const std::string clock = argv[++i];
            if (clock != "wall" && clock != "cpu")
                return Usage();
            UseCpuClock = clock == "cpu";
        }
        else if (argv[i][0] == '-')
            return Usage();
        else
            pages.emplace_back(fs::absolute(argv[i]));
    }
    if (pages.empty() || (engine != "ours" && engine != "litehtml"))
        return Usage();
#ifndef QZ_HAVE_LITEHTML
    if (engine == "litehtml") {
        std::fprintf(stderr, "bench_real_pages: built without litehtml\n");
        return 2;
    }
#endif
    QzLibraryStartup();
    for (const fs::path& page : pages) {
        if (!fs::is_regular_file(page)) {
            std::fprintf(stderr, "bench_real_pages: %s is not installed\n", page.string().c_str());
            continue;
        }
        std::vector<TPhases> all;
        for (int r = 0; r < runs; ++r)
#ifdef QZ_HAVE_LITEHTML
            all.push_back(engine == "ours" ? Ours(page) : Litehtml(page));
#else
            all.push_back(Ours(page));
#endif
        auto med = [&](double TPhases::*Field) {
            std::vector<double> v;
            for (const TPhases& p : all)
                v.push_back(p.*Field);
            return Median(v);
        };
        std::printf("%-10s %-40s parse %.3f  to800 %.3f  relayout1600 %.3f  unchanged %.4f  textchange %.4f/%.4f%s  "
                    "height %.0f/%.0f/%.0f  styled %.0f+%.0f+%.0f (sibling rules %.0f, loads %.0f)  kept %.0f (inline flows %.0f, their lines %.0f)  peak %.0f MB\n",
            engine.c_str(), page.filename().string().c_str(), med(&TPhases::Parse), med(&TPhases::First),
            med(&TPhases::Wider), med(&TPhases::Again), med(&TPhases::TextChange), med(&TPhases::TextKept),
            med(&TPhases::Partial) == 2 ? " (partial)" : med(&TPhases::Partial) == 1 ? " (one partial)" : "",
            med(&TPhases::Height800), med(&TPhases::Height1600), med(&TPhases::Height),
            med(&TPhases::StyledByParse), med(&TPhases::StyledByLayout), med(&TPhases::StyledByWider),
            med(&TPhases::SiblingMatches), med(&TPhases::SiblingLoads), med(&TPhases::Kept), med(&TPhases::KeptInline), med(&TPhases::KeptLines),
            benchmem::StatusBytes("VmHWM:") / 1048576.0);
        std::fflush(stdout);
    }
    QzLibraryShutdown();
    return 0;
}
