// RTF to HTML on text-heavy documents of 1, 10 and 50 MB (and 2 and 4 MB for
// the growth at N, 2N, 4N), beside unrtf reading the same file in its own
// process; and the fragment analyzer on a 1 MB fragment.
//
// unrtf is left out (the benchmark says so) where it is not installed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/text/ustring.h"
#include "qzeditcore/qzeditcore.h"
#include "qzrtf/qzrtf.h"

namespace {

// Paragraphs of prose with the formatting a word processor writes:
// character runs in groups, accented letters as escapes, the odd Unicode
// character, a list now and then.
std::string MakeRtf(size_t bytes)
{
    static const char* kWords[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "while",
        "report", "figures", "quarter", "caf\\'e9", "na\\'efve", "r\\'e9sum\\'e9", "\\u8364?", "budget", "meeting" };
    std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                    "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}"
                    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}"
                    "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n";
    s.reserve(bytes + 4096);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int para = 0;
    while (s.size() < bytes) {
        const bool item = para % 17 == 3;
        s += item ? "\\pard\\ls1\\ilvl0\\li720\\fi-360 {\\listtext\\f1 \\u8226 ?\\tab}" : "\\pard\\sa120\\ql ";
        const int words = 40 + int(next() % 60);
        for (int w = 0; w < words; ++w) {
            const uint32_t r = next();
            if (r % 23 == 0)
                s += "{\\b ";
            else if (r % 29 == 0)
                s += "{\\i\\cf2 ";
            s += kWords[r % (sizeof(kWords) / sizeof(*kWords))];
            if (r % 23 == 0 || r % 29 == 0)
                s += "}";
            s += w + 1 < words ? " " : ".";
        }
        s += "\\par\n";
        ++para;
    }
    s += "}";
    return s;
}

const std::string& Rtf(size_t mb)
{
    static std::map<size_t, std::string> cache;
    auto it = cache.find(mb);
    if (it == cache.end())
        it = cache.emplace(mb, MakeRtf(mb << 20)).first;
    return it->second;
}

void BM_RtfToHtml(benchmark::State& state)
{
    const std::string& rtf = Rtf(size_t(state.range(0)));
    size_t out = 0;
    for (auto _ : state) {
        qz::TRTFParser p(rtf);
        p.Parse();
        out = p.Body().size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
    state.counters["out_chars"] = double(out);
}
BENCHMARK(BM_RtfToHtml)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

bool HasUnrtf()
{
    return std::system("command -v unrtf >/dev/null 2>&1") == 0;
}

// unrtf in its own process, its output thrown away; the process is timed
// from its start to its end.
void BM_Unrtf(benchmark::State& state)
{
    if (!HasUnrtf()) {
        state.SkipWithError("unrtf is not installed");
        return;
    }
    const std::string& rtf = Rtf(size_t(state.range(0)));
    const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("qz_rtf_bench_" + std::to_string(state.range(0)) + ".rtf");
    {
        std::ofstream f(file, std::ios::binary);
        f.write(rtf.data(), std::streamsize(rtf.size()));
    }
    const std::string command = "unrtf --html '" + file.string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("unrtf failed");
            break;
        }
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}
BENCHMARK(BM_Unrtf)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1 MB fragment as a word processor puts it on the clipboard.
void BM_AnalyzeFragment(benchmark::State& state)
{
    std::u16string html;
    for (int i = 0; html.size() < size_t(state.range(0)) << 20; ++i)
        html += u"<p class=MsoNormal><span style='font-family:Arial'>Paragraph " + plat::IntToStr(i)
            + u" with <b>bold</b> and <i>italic</i> words, a <a href='https://example.org/'>link</a>.</span></p>\r\n";
    for (auto _ : state) {
        qz::THtmlAnalyzer a(html);
        bool r = a.HasBlocks() && a.HasInline() && !a.PlainText() && !a.HasTableCells();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(a.LeadingText());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size() * 2));
}
BENCHMARK(BM_AnalyzeFragment)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
