// Our parsers against their peers, in one run, each from UTF-8 bytes to a
// full tree and freed: HTML (libxml2, gumbo), JSON (RapidJSON's document,
// simdjson's DOM), XML (libxml2) and style sheets (litehtml), on real
// documents from Debian packages and on the generated ones. A peer that is
// not installed, and an input whose package is missing, are skipped.
//
// The heap's state moves these figures a lot (glibc gives freed pages back
// and faults them in again on the next parse), so every figure is taken in a
// child process forked from the same parent state, which has only loaded
// the inputs:
//   kept     one child, the heap told to keep what is freed (no trimming, no
//            mmap below 32 MB); a warm-up parse, then rounds: the steady
//            state of a long-running process;
//   default  the same with glibc's default policy;
//   first    a fresh child per parse: the first parse of a process (library
//            start-up done before, see peers.h, and the heap trimmed),
//            median of several children;
//   peak     in those children, the peak resident memory that the parse adds
//            above what the process held before it.
// Times are processor time of the child (user and system: page faults
// count), medians over the rounds; MB/s are of the UTF-8 input.
//
// Options: --work=html,json,xml,css  --input=NAME,...  --parser=NAME,...
// --modes=kept,default,first  --min-rounds=N  --min-time=SECONDS
// --children=N  --repeats=N (measurements per parser, taken in turns)  --once (one parse of each selection in this process, for
// profilers such as callgrind; --repeat=N parses N times). Google Benchmark
// options are ignored.

#include <malloc.h>
#include <sys/wait.h>

#include "process_memory.h"
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "generated_document.h"
#include "generated_inputs.h"
#include "peers.h"

namespace {

namespace fs = std::filesystem;
using peers::TParser;

struct TInput {
    std::string Work;
    std::string Name;
    std::string Origin;
    std::string Bytes;
};

// ---------------------------------------------------------------- options

struct TOptions {
    std::vector<std::string> Works, Inputs, Parsers;
    std::vector<std::string> Modes { "kept", "default", "first" };
    int MinRounds = 5;
    double MinTime = 1.0;
    int Children = 5;
    int Repeats = 3;
    bool Once = false;
    int Repeat = 1;
};

std::vector<std::string> SplitList(const std::string& s)
{
    std::vector<std::string> r;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty())
            r.push_back(item);
    return r;
}

bool Selected(const std::vector<std::string>& list, const std::string& name)
{
    return list.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* key) -> std::optional<std::string> {
            const std::string k = std::string("--") + key + "=";
            if (a.starts_with(k))
                return a.substr(k.size());
            return std::nullopt;
        };
        if (auto v = value("work"))
            o.Works = SplitList(*v);
        else if (auto v = value("input"))
            o.Inputs = SplitList(*v);
        else if (auto v = value("parser"))
            o.Parsers = SplitList(*v);
        else if (auto v = value("modes"))
            o.Modes = SplitList(*v);
        else if (auto v = value("min-rounds"))
            o.MinRounds = std::max(1, std::atoi(v->c_str()));
        else if (auto v = value("min-time"))
            o.MinTime = std::atof(v->c_str());
        else if (auto v = value("repeats"))
            o.Repeats = std::max(1, std::atoi(v->c_str()));
        else if (auto v = value("children"))
            o.Children = std::max(1, std::atoi(v->c_str()));
        else if (a == "--once")
            o.Once = true;
        else if (auto v = value("repeat"))
            o.Repeat = std::max(1, std::atoi(v->c_str()));
        else if (!a.starts_with("--benchmark_"))
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
    }
    return o;
}

// ---------------------------------------------------------------- inputs

std::optional<std::string> ReadFile(const fs::path& Path)
{
    if (Path.extension() == ".gz") {
        gzFile f = gzopen(Path.c_str(), "rb");
        if (!f)
            return std::nullopt;
        std::string s;
        char buf[1 << 16];
        int n;
        while ((n = gzread(f, buf, sizeof buf)) > 0)
            s.append(buf, size_t(n));
        gzclose(f);
        return s;
    }
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first existing file among `Names` in the first folder matching
// `Parent`/`Prefix`* (sorted, newest version last, so searched backwards).
std::optional<fs::path> FindIn(const fs::path& Parent, const std::string& Prefix, const std::string& Sub,
    std::initializer_list<const char*> Names)
{
    std::error_code ec;
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(Parent, ec))
        if (e.is_directory() && e.path().filename().string().starts_with(Prefix))
            dirs.push_back(e.path());
    std::sort(dirs.rbegin(), dirs.rend());
    for (const fs::path& d : dirs)
        for (const char* n : Names)
            if (fs::exists(d / Sub / n))
                return d / Sub / n;
    return std::nullopt;
}

// The inputs the options select; the others are neither read nor made.
std::vector<TInput> LoadInputs(const TOptions& O)
{
    std::vector<TInput> inputs;
    auto wanted = [&](const char* work, const char* name) { return Selected(O.Works, work) && Selected(O.Inputs, name); };
    auto add = [&](const char* work, const char* name, const char* package, auto&& path) {
        if (!wanted(work, name))
            return;
        std::optional<std::string> bytes;
        if (const std::optional<fs::path> file = path())
            bytes = ReadFile(*file);
        if (!bytes) {
            std::printf("skipped input %s/%s: package %s is not installed\n", work, name, package);
            return;
        }
        inputs.push_back({ work, name, package, std::move(*bytes) });
    };
    auto generated = [&](const char* work, auto&& make) {
        if (wanted(work, "generated"))
            inputs.push_back({ work, "generated", "generated", make() });
    };
    const fs::path doc = "/usr/share/doc";
    using TPath = std::optional<fs::path>;
    auto file = [](const char* path) { return [path] { return TPath(path); }; };
    add("html", "python-changelog", "python3-doc",
        [&] { return FindIn(doc, "python3.", "html/whatsnew", { "changelog.html", "changelog.html.gz" }); });
    add("html", "python-contents", "python3-doc", [&] { return FindIn(doc, "python3.", "html", { "contents.html" }); });
    add("html", "python-genindex", "python3-doc",
        [&] { return FindIn(doc, "python3.", "html", { "genindex-all.html" }); });
    generated("html", [] { return benchdoc::MakeDocument(6 << 20); });
    add("json", "botocore-ec2", "python3-botocore", [] {
        return FindIn("/usr/lib/python3/dist-packages/botocore/data/ec2", "", "", { "service-2.json", "service-2.json.gz" });
    });
    // Two more of the package's, of other shapes: a service of long
    // documentation strings and many small records, and a rule set nested
    // deep, mostly indentation.
    add("json", "botocore-sagemaker", "python3-botocore", [] {
        return FindIn("/usr/lib/python3/dist-packages/botocore/data/sagemaker", "", "",
            { "service-2.json", "service-2.json.gz" });
    });
    add("json", "botocore-s3-rules", "python3-botocore", [] {
        return FindIn("/usr/lib/python3/dist-packages/botocore/data/s3", "", "",
            { "endpoint-rule-set-1.json", "endpoint-rule-set-1.json.gz" });
    });
    generated("json", [] { return benchdoc::MakeJSONDocument(); });
    add("xml", "khronos-gl", "khronos-api", file("/usr/share/khronos-api/gl.xml"));
    add("xml", "freedesktop-mime", "shared-mime-info", file("/usr/share/mime/packages/freedesktop.org.xml"));
    generated("xml", [] { return benchdoc::MakeXMLDocument(); });
    add("css", "bootstrap", "libjs-bootstrap5", file("/usr/share/javascript/bootstrap5/css/bootstrap.css"));
    add("css", "bootstrap-min", "libjs-bootstrap5", file("/usr/share/javascript/bootstrap5/css/bootstrap.min.css"));
    generated("css", [] { return benchdoc::MakeStyleSheet(10000, true); });
    return inputs;
}

// ---------------------------------------------------------------- measuring

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `Body` in a forked child and returns the numbers it reports.
template <class F> std::vector<double> InChild(F&& Body)
{
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const std::vector<double> r = Body();
        const size_t n = r.size();
        ssize_t ok = write(fd[1], &n, sizeof n);
        ok += write(fd[1], r.data(), n * sizeof(double));
        close(fd[1]);
        _exit(ok > 0 ? 0 : 1);
    }
    close(fd[1]);
    std::vector<double> r;
    size_t n = 0;
    if (read(fd[0], &n, sizeof n) == ssize_t(sizeof n)) {
        r.resize(n);
        size_t got = 0;
        while (got < n * sizeof(double)) {
            const ssize_t k = read(fd[0], reinterpret_cast<char*>(r.data()) + got, n * sizeof(double) - got);
            if (k <= 0)
                break;
            got += size_t(k);
        }
    }
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return r;
}

void KeepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// Seconds per parse in the steady state: a warm-up, then rounds.
double SteadySeconds(const TParser& P, const TInput& In, const TOptions& O, bool Keep)
{
    const std::vector<double> r = InChild([&] {
        if (Keep)
            KeepFreedMemory();
        P.Prepare();
        P.Read(In.Bytes);
        std::vector<double> rounds;
        double total = 0;
        while ((int(rounds.size()) < O.MinRounds || total < O.MinTime) && rounds.size() < 1000) {
            const double t0 = CpuSeconds();
            P.Read(In.Bytes);
            const double t = CpuSeconds() - t0;
            rounds.push_back(t);
            total += t;
        }
        return std::vector<double> { Median(rounds) };
    });
    return r.empty() ? 0 : r[0];
}

// The first parse in fresh children: median seconds and median peak bytes.
std::pair<double, double> FirstParse(const TParser& P, const TInput& In, const TOptions& O)
{
    std::vector<double> times, peaks;
    for (int i = 0; i < O.Children; ++i) {
        const std::vector<double> r = InChild([&] {
            P.Prepare();
            // Free memory the parent left in the heap is given back, so that
            // the parse finds the heap of a process that has parsed nothing.
            malloc_trim(0);
            const double before = benchmem::StatusBytes("VmRSS:");
            benchmem::ResetPeakRss();
            const double t0 = CpuSeconds();
            P.Read(In.Bytes);
            const double t = CpuSeconds() - t0;
            return std::vector<double> { t, benchmem::StatusBytes("VmHWM:") - before };
        });
        if (r.size() == 2) {
            times.push_back(r[0]);
            peaks.push_back(r[1]);
        }
    }
    return { Median(times), Median(peaks) };
}

struct TFigures {
    double Kept = 0, Default = 0, First = 0, Peak = 0; // MB/s, MB/s, MB/s, MB
};

double Rate(const TInput& In, double Seconds)
{
    return Seconds > 0 ? double(In.Bytes.size()) / Seconds / 1e6 : 0;
}

TFigures Measure(const TParser& P, const TInput& In, const TOptions& O)
{
    TFigures f;
    if (Selected(O.Modes, "kept"))
        f.Kept = Rate(In, SteadySeconds(P, In, O, true));
    if (Selected(O.Modes, "default"))
        f.Default = Rate(In, SteadySeconds(P, In, O, false));
    if (Selected(O.Modes, "first")) {
        const auto [t, peak] = FirstParse(P, In, O);
        f.First = Rate(In, t);
        f.Peak = peak / 1e6;
    }
    return f;
}

TFigures MedianFigures(const std::vector<TFigures>& Rounds)
{
    auto median = [&](double TFigures::*field) {
        std::vector<double> v;
        for (const TFigures& f : Rounds)
            v.push_back(f.*field);
        return Median(v);
    };
    return { median(&TFigures::Kept), median(&TFigures::Default), median(&TFigures::First), median(&TFigures::Peak) };
}

// ---------------------------------------------------------------- report

void PrintRatio(const char* Label, double Ours, double Theirs, bool Inverse = false)
{
    if (Ours > 0 && Theirs > 0)
        std::printf(" %s %.2f", Label, Inverse ? Theirs / Ours : Ours / Theirs);
}

void Report(const TInput& In, const std::vector<std::pair<const TParser*, TFigures>>& Rows)
{
    std::printf("\n== %s: %s (%s, %.2f MB)\n", In.Work.c_str(), In.Name.c_str(), In.Origin.c_str(),
        double(In.Bytes.size()) / 1e6);
    std::printf("  %-13s %11s %14s %14s %12s\n", "parser", "kept MB/s", "default MB/s", "first MB/s", "peak MB");
    for (const auto& [p, f] : Rows)
        std::printf("  %-13s %11.1f %14.1f %14.1f %12.1f\n", p->Name, f.Kept, f.Default, f.First, f.Peak);
    for (const auto& [o, ours] : Rows) {
        if (!o->Ours)
            continue;
        for (const auto& [p, f] : Rows) {
            if (p->Ours)
                continue;
            std::printf("  %s / %-8s", o->Name, p->Name);
            PrintRatio("kept", ours.Kept, f.Kept);
            PrintRatio("default", ours.Default, f.Default);
            PrintRatio("first", ours.First, f.First);
            // Peak: ours over theirs, so below 1 means less memory.
            if (ours.Peak > 0 && f.Peak > 0)
                std::printf(" peak %.2f", ours.Peak / f.Peak);
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const TOptions o = ParseOptions(argc, argv);
    std::vector<TParser> parsers;
    for (auto list : { peers::HtmlParsers, peers::JsonParsers, peers::XmlParsers, peers::CssParsers })
        for (const TParser& p : list())
            parsers.push_back(p);
    const std::vector<TInput> inputs = LoadInputs(o);

    if (o.Once) {
        for (const TInput& in : inputs)
            for (const TParser& p : parsers)
                if (p.Work == in.Work && Selected(o.Works, in.Work) && Selected(o.Inputs, in.Name)
                    && Selected(o.Parsers, p.Name)) {
                    p.Prepare();
                    const double t0 = CpuSeconds();
                    size_t n = 0;
                    for (int k = 0; k < o.Repeat; ++k)
                        n = p.Read(in.Bytes);
                    std::printf("%s %s %s: %.1f ms (%zu)\n", in.Work.c_str(), in.Name.c_str(), p.Name,
                        (CpuSeconds() - t0) * 1e3, n);
                }
        return 0;
    }

    std::printf("Each figure from a child forked from the same parent state; processor time, medians.\n"
                "kept: heap keeps freed memory (M_TRIM_THRESHOLD 1 GB, M_MMAP_THRESHOLD 32 MB), warm-up then "
                "rounds (>= %d, >= %.1f s)\n"
                "default: glibc's default heap policy, the same rounds (our block pool keeps up to 32 freed "
                "regions of 2 MiB in both)\n"
                "first: one parse in each of %d fresh children; peak: resident memory the parse adds (VmHWM)\n"
                "parsers take turns %d times; medians of those\n",
        o.MinRounds, o.MinTime, o.Children, o.Repeats);
    for (const TInput& in : inputs) {
        if (!Selected(o.Works, in.Work) || !Selected(o.Inputs, in.Name))
            continue;
        // The parsers take turns, round after round, so that a change in the
        // machine's load falls on all of them; each figure is the median of
        // its rounds.
        std::vector<const TParser*> chosen;
        for (const TParser& p : parsers)
            if (p.Work == in.Work && Selected(o.Parsers, p.Name))
                chosen.push_back(&p);
        std::vector<std::vector<TFigures>> rounds(chosen.size());
        for (int r = 0; r < o.Repeats; ++r)
            for (size_t i = 0; i < chosen.size(); ++i)
                rounds[i].push_back(Measure(*chosen[i], in, o));
        std::vector<std::pair<const TParser*, TFigures>> rows;
        for (size_t i = 0; i < chosen.size(); ++i)
            rows.emplace_back(chosen[i], MedianFigures(rounds[i]));
        Report(in, rows);
    }
    return 0;
}
