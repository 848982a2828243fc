// The script engine against Lua 5.4, CPython 3 and node (Debian's, by full
// path) on seven kinds of program, measured in one run on one core. The
// engine compiles each program once and runs it several times (compile and
// run reported apart);
// each peer runs the same program inside its own process, timing only the
// work with its own clock, so that no start-up counts. Every clock is the
// process's processor time, not the wall's: on a shared machine the time a
// process waits for its core is no work of its own. Figures are medians
// in milliseconds, followed by the engine's ratio to each peer (below 1 is
// faster), and the mean page faults of one engine run; a peer whose
// result is not the engine's is named on the line. String building also
// runs at 10x the pieces, to show whether its cost grows with the work; its
// four programs are timed in turns with each other, and the ratios of
// their medians are printed last, of all runs and of the first run of each
// compile (the one that grows its text from nothing).
//
// Last, the memory of an array: the peak of a process that fills an array of
// 10^7 integers, less the peak of the same program with an empty one, per
// element, for the engine (a child process) and each peer.
//
//   bench_script [--runs N] [--only NAME] [--no-peers]
//   bench_script --run FILE VAR...   runs a script file and prints variables

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <filesystem>
#include <map>

#include "platform/typeinfo/rttiregister.h"
#include "qzscriptparse/qzscriptparse.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time this process has used.
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<CpuClock, duration>;
    static time_point now()
    {
        timespec t {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

// The natively registered class of the method-call program (scripts
// declare no classes of their own).
class TBenchCounter : public plat::TObject {
public:
    int32_t Total = 0;
    int32_t Add(int32_t By) { return Total += By; }
};

void RegisterBenchClasses(qz::TQzScriptParser& P)
{
    static const bool done = [] {
        plat::RegisterClass<TBenchCounter>(u"TBenchCounter")
            .Constructor(u"Create", [] { return new TBenchCounter; })
            .Method(u"Add", &TBenchCounter::Add, { u"By" })
            .Field(u"Total", &TBenchCounter::Total)
            .Destructor(u"Free");
        return true;
    }();
    (void)done;
    P.RegisterClass(u"Create()", plat::ClassInfo<TBenchCounter>());
}

struct TProgram {
    std::string Name;
    std::string Engine; // sets x
    std::string Lua, Python, Node; // the body of a function run()
};

std::string Replace(std::string S, const std::string& From, const std::string& To)
{
    for (size_t k = S.find(From); k != std::string::npos; k = S.find(From, k + To.size()))
        S.replace(k, From.size(), To);
    return S;
}

std::vector<TProgram> Programs()
{
    std::vector<TProgram> l;
    l.push_back({ "fib(27)",
        "function fib(n: integer): integer; begin if n < 2 then result := n "
        "else result := fib(n - 1) + fib(n - 2) end; begin x := fib(27) end",
        "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end\n"
        "local function run() return fib(27) end",
        "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
        "def run():\n    return fib(27)\n",
        "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
        "function run() { return fib(27); }" });
    l.push_back({ "sum of 10^7",
        "var s, i: int64; begin s := 0; for i := 1 to 10000000 do s := s + i; x := s end",
        "local function run() local s = 0 for i = 1, 10000000 do s = s + i end return s end",
        "def run():\n    s = 0\n    for i in range(1, 10000001):\n        s = s + i\n    return s\n",
        "function run() { let s = 0; for (let i = 1; i <= 10000000; i++) s = s + i; return s; }" });
    // Points of a 200 x 200 grid that stay in the set for 100 steps: the
    // same operations on doubles in the same order in every language.
    l.push_back({ "mandelbrot 200x200",
        "var cr, ci, zr, zi, t: double; px, py, k, c: integer; begin c := 0;\n"
        "  for py := 0 to 199 do for px := 0 to 199 do begin\n"
        "    cr := 2.0 * px / 200 - 1.5; ci := 2.0 * py / 200 - 1.0; zr := 0.0; zi := 0.0; k := 0;\n"
        "    while (k < 100) and (zr * zr + zi * zi <= 4.0) do begin\n"
        "      t := zr * zr - zi * zi + cr; zi := 2.0 * zr * zi + ci; zr := t; k := k + 1 end;\n"
        "    if k = 100 then c := c + 1 end;\n"
        "  x := c end",
        "local function run() local c = 0\n"
        "  for py = 0, 199 do for px = 0, 199 do\n"
        "    local cr, ci, zr, zi, k = 2.0 * px / 200 - 1.5, 2.0 * py / 200 - 1.0, 0.0, 0.0, 0\n"
        "    while k < 100 and zr * zr + zi * zi <= 4.0 do\n"
        "      local t = zr * zr - zi * zi + cr zi = 2.0 * zr * zi + ci zr = t k = k + 1 end\n"
        "    if k == 100 then c = c + 1 end end end\n"
        "  return c end",
        "def run():\n    c = 0\n    for py in range(200):\n        for px in range(200):\n"
        "            cr = 2.0 * px / 200 - 1.5; ci = 2.0 * py / 200 - 1.0; zr = 0.0; zi = 0.0; k = 0\n"
        "            while k < 100 and zr * zr + zi * zi <= 4.0:\n"
        "                t = zr * zr - zi * zi + cr; zi = 2.0 * zr * zi + ci; zr = t; k = k + 1\n"
        "            if k == 100:\n                c = c + 1\n    return c\n",
        "function run() { let c = 0;\n"
        "  for (let py = 0; py < 200; py++) for (let px = 0; px < 200; px++) {\n"
        "    const cr = 2.0 * px / 200 - 1.5, ci = 2.0 * py / 200 - 1.0; let zr = 0.0, zi = 0.0, k = 0;\n"
        "    while (k < 100 && zr * zr + zi * zi <= 4.0) { const t = zr * zr - zi * zi + cr; zi = 2.0 * zr * zi + ci; "
        "zr = t; k = k + 1; }\n"
        "    if (k === 100) c = c + 1; }\n"
        "  return c; }" });
    const std::string strEngine
        = "var s: string; i: integer; begin s := ''; for i := 1 to N do s := s + 'ab'; x := Length(s) end";
    const std::string strLua
        = "local function run() local s = '' for i = 1, N do s = s .. 'ab' end return #s end";
    const std::string strPython = "def run():\n    s = ''\n    for i in range(N):\n        s = s + 'ab'\n    return len(s)\n";
    const std::string strNode = "function run() { let s = ''; for (let i = 0; i < N; i++) s = s + 'ab'; return s.length; }";
    l.push_back({ "string of 10^5 (s := s + x)", Replace(strEngine, "N", "100000"), Replace(strLua, "N", "100000"),
        Replace(strPython, "N", "100000"), Replace(strNode, "N", "100000") });
    l.push_back({ "string of 10^5 (s += x)", Replace(Replace(strEngine, "N", "100000"), "s := s +", "s +="),
        Replace(strLua, "N", "100000"), Replace(Replace(strPython, "N", "100000"), "s = s +", "s +="),
        Replace(Replace(strNode, "N", "100000"), "s = s +", "s +=") });
    l.push_back({ "string of 10^6 (s := s + x)", Replace(strEngine, "N", "1000000"), "", "", "" });
    l.push_back({ "string of 10^6 (s += x)", Replace(Replace(strEngine, "N", "1000000"), "s := s +", "s +="), "", "",
        "" });
    l.push_back({ "sieve to 10^6",
        "var a: array of boolean; n, i, j, c: integer; begin n := 1000000; SetLength(a, n + 1); "
        "for i := 0 to n do a[i] := true; i := 2; "
        "while i * i <= n do begin if a[i] then begin j := i * i; "
        "while j <= n do begin a[j] := false; j := j + i end end; i := i + 1 end; "
        "c := 0; for i := 2 to n do if a[i] then c := c + 1; x := c end",
        "local function run() local n = 1000000 local a = {} for i = 0, n do a[i] = true end local i = 2 "
        "while i * i <= n do if a[i] then local j = i * i while j <= n do a[j] = false j = j + i end end i = i + 1 end "
        "local c = 0 for i = 2, n do if a[i] then c = c + 1 end end return c end",
        "def run():\n    n = 1000000\n    a = [True] * (n + 1)\n    i = 2\n    while i * i <= n:\n"
        "        if a[i]:\n            j = i * i\n            while j <= n:\n                a[j] = False\n"
        "                j = j + i\n        i = i + 1\n    c = 0\n    for i in range(2, n + 1):\n"
        "        if a[i]:\n            c = c + 1\n    return c\n",
        "function run() { const n = 1000000; const a = new Array(n + 1).fill(true); let i = 2;\n"
        "  while (i * i <= n) { if (a[i]) { let j = i * i; while (j <= n) { a[j] = false; j = j + i; } } i = i + 1; }\n"
        "  let c = 0; for (let i = 2; i <= n; i++) if (a[i]) c = c + 1; return c; }" });
    l.push_back({ "10^6 method calls",
        "var c: TBenchCounter; i: integer; begin c := TBenchCounter.Create; "
        "for i := 1 to 1000000 do c.Add(1); x := c.Total; c.Free end",
        "local Counter = {} Counter.__index = Counter\n"
        "function Counter.new() return setmetatable({ total = 0 }, Counter) end\n"
        "function Counter:add(by) self.total = self.total + by return self.total end\n"
        "local function run() local c = Counter.new() for i = 1, 1000000 do c:add(1) end return c.total end",
        "class Counter:\n    def __init__(self):\n        self.total = 0\n    def add(self, by):\n"
        "        self.total = self.total + by\n        return self.total\n"
        "def run():\n    c = Counter()\n    for i in range(1000000):\n        c.add(1)\n    return c.total\n",
        "class Counter { constructor() { this.total = 0; } add(by) { this.total = this.total + by; return this.total; } }\n"
        "function run() { const c = new Counter(); for (let i = 0; i < 1000000; i++) c.add(1); return c.total; }" });
    l.push_back({ "quicksort of 10^5",
        "var a: array of integer; n, i: integer;\n"
        "procedure qs(lo, hi: integer); var i, j, p, t: integer; begin i := lo; j := hi; p := a[(lo + hi) div 2];\n"
        "  repeat while a[i] < p do i := i + 1; while a[j] > p do j := j - 1;\n"
        "    if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1 end\n"
        "  until i > j; if lo < j then qs(lo, j); if i < hi then qs(i, hi) end;\n"
        "begin n := 100000; SetLength(a, n); for i := 0 to n - 1 do a[i] := (i * 7919) mod 100003;\n"
        "  qs(0, n - 1); x := a[0] + a[n - 1] end",
        "local function qs(a, lo, hi) local i, j, p = lo, hi, a[(lo + hi) // 2]\n"
        "  repeat while a[i] < p do i = i + 1 end while a[j] > p do j = j - 1 end\n"
        "    if i <= j then a[i], a[j] = a[j], a[i] i = i + 1 j = j - 1 end\n"
        "  until i > j if lo < j then qs(a, lo, j) end if i < hi then qs(a, i, hi) end end\n"
        "local function run() local n = 100000 local a = {} for i = 0, n - 1 do a[i] = (i * 7919) % 100003 end\n"
        "  qs(a, 0, n - 1) return a[0] + a[n - 1] end",
        "def qs(a, lo, hi):\n    i, j, p = lo, hi, a[(lo + hi) // 2]\n    while True:\n"
        "        while a[i] < p:\n            i += 1\n        while a[j] > p:\n            j -= 1\n"
        "        if i <= j:\n            a[i], a[j] = a[j], a[i]\n            i += 1\n            j -= 1\n"
        "        if i > j:\n            break\n    if lo < j:\n        qs(a, lo, j)\n    if i < hi:\n        qs(a, i, hi)\n"
        "def run():\n    n = 100000\n    a = [(i * 7919) % 100003 for i in range(n)]\n    qs(a, 0, n - 1)\n"
        "    return a[0] + a[n - 1]\n",
        "function qs(a, lo, hi) { let i = lo, j = hi; const p = a[(lo + hi) >> 1];\n"
        "  do { while (a[i] < p) i++; while (a[j] > p) j--;\n"
        "    if (i <= j) { const t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; } } while (i <= j);\n"
        "  if (lo < j) qs(a, lo, j); if (i < hi) qs(a, i, hi); }\n"
        "function run() { const n = 100000; const a = new Array(n); for (let i = 0; i < n; i++) a[i] = (i * 7919) % 100003;\n"
        "  qs(a, 0, n - 1); return a[0] + a[n - 1]; }" });
    return l;
}

double Median(std::vector<double> V)
{
    if (V.empty())
        return -1;
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double Ms(Clock::duration D)
{
    return std::chrono::duration<double, std::milli>(D).count();
}

struct TEngineFigures {
    double Compile = -1, Run = -1;
    double FirstRun = -1; // the first run of each compile
    double Faults = 0; // page faults per run, mean (first runs take most)
    std::string Result;
    std::vector<double> CompileTimes, RunTimes, FirstRunTimes;
    std::vector<double> FaultCounts;
};

long MinorFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// One round of a program: compiled once, run three times.
void EngineRound(const std::string& Source, TEngineFigures& F, bool Timed)
{
    const auto t0 = CpuClock::now();
    qz::TQzScriptParser p(plat::UTF8ToString(Source));
    RegisterBenchClasses(p);
    p.Parse();
    p.Compile();
    const auto t1 = CpuClock::now();
    // A program compiled once runs several times.
    for (int k = 0; k < 3; ++k) {
        const long f = MinorFaults();
        const auto s = CpuClock::now();
        p.Run();
        const double ms = Ms(CpuClock::now() - s);
        if (Timed) {
            if (k == 0)
                F.FirstRunTimes.push_back(ms);
            F.RunTimes.push_back(ms);
            F.FaultCounts.push_back(double(MinorFaults() - f));
        }
    }
    if (Timed)
        F.CompileTimes.push_back(Ms(t1 - t0));
    F.Result = plat::StringToUTF8(p.GetVar(u"x").AsString());
}

// Programs compared with each other run in turns, each round in another
// order, after one untimed round each: none of them runs always first after
// another's teardown or only in a heap the others left.
std::vector<TEngineFigures> RunEngines(const std::vector<std::string>& Sources, int Rounds)
{
    std::vector<TEngineFigures> f(Sources.size());
    for (size_t i = 0; i < Sources.size(); ++i)
        EngineRound(Sources[i], f[i], false);
    for (int r = 0; r < Rounds; ++r)
        for (size_t k = 0; k < Sources.size(); ++k) {
            const size_t i = (k + size_t(r)) % Sources.size();
            EngineRound(Sources[i], f[i], true);
        }
    for (TEngineFigures& e : f) {
        e.Compile = Median(e.CompileTimes);
        e.Run = Median(e.RunTimes);
        e.FirstRun = Median(e.FirstRunTimes);
        for (const double n : e.FaultCounts)
            e.Faults += n / double(e.FaultCounts.size());
    }
    return f;
}

// Debian's interpreters by their full path: whatever else is first on the
// PATH (a private build, a version manager's shim) is not the peer.
bool Installed(const char* Interpreter)
{
    return access(Interpreter, X_OK) == 0;
}

// The peer runs run() Runs times, printing the milliseconds of each run
// measured by its own clock; the median of those.
double RunPeer(const char* Interpreter, const std::string& Body, const char* Ext, int Runs, std::string& Result)
{
    if (Body.empty() || !Installed(Interpreter))
        return -1;
    const std::string n = std::to_string(Runs);
    std::string program;
    if (std::string(Ext) == ".lua")
        program = Body + "\nlocal r\nfor k = 1, " + n
            + " do local t = os.clock() r = run() io.write(string.format('%.3f ', (os.clock() - t) * 1000)) end\n"
              "print() print(r)\n";
    else if (std::string(Ext) == ".py")
        program = "import time\n" + Body + "\nfor k in range(" + n
            + "):\n    t = time.process_time()\n    r = run()\n"
              "    print('%.3f' % ((time.process_time() - t) * 1000), end=' ')\nprint()\nprint(r)\n";
    else
        program = Body + "\nlet r; const out = [];\nfor (let k = 0; k < " + n
            + "; k++) { const t = process.cpuUsage(); r = run(); const u = process.cpuUsage(t); "
              "out.push(((u.user + u.system) / 1e3).toFixed(3)); }\n"
              "console.log(out.join(' ')); console.log(String(r));\n";
    // The process's number in the name: two benchmarks run side by side
    // would otherwise write and remove each other's program.
    const auto file = std::filesystem::temp_directory_path()
        / ("qz_script_bench_" + std::to_string(getpid()) + Ext);
    std::ofstream(file) << program;
    const std::string cmd = std::string(Interpreter) + " " + file.string();
    FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<double> times;
    if (pipe) {
        char buf[4096];
        std::string out;
        while (size_t k = fread(buf, 1, sizeof buf, pipe))
            out.append(buf, k);
        pclose(pipe);
        std::istringstream lines(out);
        std::string first;
        std::getline(lines, first);
        std::getline(lines, Result);
        std::istringstream ts(first);
        for (double t; ts >> t;)
            times.push_back(t);
    }
    std::filesystem::remove(file);
    return Median(times);
}

// Every process this one starts inherits the core.
void PinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) {
            CPU_ZERO(&set);
            CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
            std::printf("pinned to core %d\n", c);
            return;
        }
}

std::string Ratio(double Ours, double Peer)
{
    if (Ours < 0 || Peer <= 0)
        return "     -";
    char b[32];
    std::snprintf(b, sizeof b, "%6.2f", Ours / Peer);
    return b;
}

// The peak resident kilobytes of a child process running Work.
template <class F>
long ChildPeakKb(F Work)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        Work();
        _exit(0);
    }
    int status = 0;
    rusage u {};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return u.ru_maxrss;
}

long EnginePeakKb(int N)
{
    const std::string src = "var a: array of integer; i: integer; begin SetLength(a, " + std::to_string(N)
        + "); for i := 0 to " + std::to_string(N) + " - 1 do a[i] := i; x := Length(a) end";
    return ChildPeakKb([&] {
        qz::TQzScriptParser p(plat::UTF8ToString(src));
        p.Parse();
        p.Run();
    });
}

long PeerPeakKb(const char* Interpreter, const std::string& Program, const char* Ext)
{
    if (!Installed(Interpreter))
        return -1;
    const auto file = std::filesystem::temp_directory_path()
        / ("qz_script_mem_" + std::to_string(getpid()) + Ext);
    std::ofstream(file) << Program;
    const std::string path = file.string();
    const long kb = ChildPeakKb([&] {
        // The count the program prints is for a reader of its own.
        if (FILE* null = std::freopen("/dev/null", "w", stdout); !null)
            _exit(126);
        execl(Interpreter, Interpreter, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
    std::filesystem::remove(file);
    return kb;
}

// Bytes an element of an array of N integers: the peak with N less the peak
// with none.
void PrintArrayMemory(bool Peers)
{
    const int n = 10000000;
    auto perElement = [&](long Full, long Empty) {
        return Full < 0 || Empty < 0 ? -1.0 : double(Full - Empty) * 1024.0 / n;
    };
    const double engine = perElement(EnginePeakKb(n), EnginePeakKb(0));
    auto lua = [](int N) {
        return "local a = {} for i = 0, " + std::to_string(N) + " - 1 do a[i] = i end print(#a)\n";
    };
    auto py = [](int N) { return "a = list(range(" + std::to_string(N) + "))\nprint(len(a))\n"; };
    auto js = [](int N) {
        return "const a = new Array(" + std::to_string(N) + "); for (let i = 0; i < a.length; i++) a[i] = i;"
               " console.log(a.length);\n";
    };
    double l = -1, p = -1, j = -1;
    if (Peers) {
        l = perElement(PeerPeakKb("/usr/bin/lua5.4", lua(n), ".lua"), PeerPeakKb("/usr/bin/lua5.4", lua(0), ".lua"));
        p = perElement(PeerPeakKb("/usr/bin/python3", py(n), ".py"), PeerPeakKb("/usr/bin/python3", py(0), ".py"));
        j = perElement(PeerPeakKb("/usr/bin/node", js(n), ".js"), PeerPeakKb("/usr/bin/node", js(0), ".js"));
    }
    std::printf("array of 10^7 integers, bytes an element: engine %.1f  lua5.4 %.1f  python3 %.1f  node %.1f\n",
        engine, l, p, j);
}

int RunFile(int argc, char** argv)
{
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    qz::TQzScriptParser p(plat::UTF8ToString(ss.str()));
    RegisterBenchClasses(p);
    try {
        p.Parse();
        const auto t = Clock::now();
        p.Run();
        std::printf("run %.2f ms\n", Ms(Clock::now() - t));
    } catch (const plat::Exception& e) {
        std::printf("error: %s\n", plat::StringToUTF8(e.Message()).c_str());
    }
    for (int i = 3; i < argc; ++i) {
        const plat::Variant v = p.GetVar(plat::UTF8ToString(argv[i]));
        std::printf("%s = %s (type %d)\n", argv[i], v.IsEmpty() ? "<empty>" : plat::StringToUTF8(v.AsString()).c_str(),
            int(v.VType()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--run")
        return RunFile(argc, argv);
    int runs = 5;
    std::string only;
    bool peers = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-peers")
            peers = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--only")
            only = argv[i + 1];
    }
    PinToOneCore();
    const std::vector<TProgram> programs = Programs();
    auto chosen = [&](const TProgram& P) { return only.empty() || P.Name.find(only) != std::string::npos; };
    const int rounds = std::max(1, runs / 2);
    // The string programs (both forms, both sizes) are measured together,
    // in turns, before any peer runs: their ratios are what is compared.
    std::map<std::string, TEngineFigures> measured;
    {
        std::vector<std::string> names, sources;
        for (const TProgram& prog : programs)
            if (prog.Name.rfind("string of", 0) == 0 && chosen(prog)) {
                names.push_back(prog.Name);
                sources.push_back(prog.Engine);
            }
        const std::vector<TEngineFigures> f = RunEngines(sources, rounds);
        for (size_t i = 0; i < names.size(); ++i)
            measured[names[i]] = f[i];
    }
    std::printf("%-28s %9s %9s %9s %9s %9s | %6s %6s %6s %7s\n", "program (ms, median)", "compile", "engine", "lua5.4",
        "python3", "node", "/lua", "/py", "/node", "faults");
    for (const TProgram& prog : programs) {
        if (!chosen(prog))
            continue;
        const auto m = measured.find(prog.Name);
        const TEngineFigures e = m != measured.end() ? m->second : RunEngines({ prog.Engine }, rounds)[0];
        std::string rl, rp, rn;
        const double lua = peers ? RunPeer("/usr/bin/lua5.4", prog.Lua, ".lua", runs, rl) : -1;
        const double py = peers ? RunPeer("/usr/bin/python3", prog.Python, ".py", runs, rp) : -1;
        const double node = peers ? RunPeer("/usr/bin/node", prog.Node, ".js", runs, rn) : -1;
        // A peer that computed something else is no peer of this program.
        std::string differ;
        for (const auto& [name, r, t] : { std::tuple { "lua5.4", rl, lua }, std::tuple { "python3", rp, py },
                 std::tuple { "node", rn, node } })
            if (t >= 0 && r != e.Result)
                differ += std::string(" ") + name + " gave " + (r.empty() ? "nothing" : r);
        std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %9.2f | %s %s %s %7.0f   (x = %s)%s%s\n", prog.Name.c_str(),
            e.Compile, e.Run, lua, py, node, Ratio(e.Run, lua).c_str(), Ratio(e.Run, py).c_str(),
            Ratio(e.Run, node).c_str(), e.Faults, e.Result.c_str(), differ.empty() ? "" : "  RESULTS DIFFER:",
            differ.c_str());
        std::fflush(stdout);
    }
    // How the cost grows with the pieces (the work grows 10x).
    for (const char* form : { "(s := s + x)", "(s += x)" }) {
        const auto small = measured.find(std::string("string of 10^5 ") + form);
        const auto large = measured.find(std::string("string of 10^6 ") + form);
        if (small != measured.end() && large != measured.end() && small->second.Run > 0)
            std::printf("string 10^6 / 10^5 %-14s %6.2fx (first runs of a compile %.2fx)\n", form,
                large->second.Run / small->second.Run, large->second.FirstRun / small->second.FirstRun);
    }
    const auto asg = measured.find("string of 10^6 (s := s + x)");
    const auto app = measured.find("string of 10^6 (s += x)");
    if (asg != measured.end() && app != measured.end() && asg->second.Run > 0)
        std::printf("string 10^6 (s += x) / (s := s + x) %6.2fx (first runs %.2fx)\n", app->second.Run / asg->second.Run,
            app->second.FirstRun / asg->second.FirstRun);
    if (only.empty() || only == "array")
        PrintArrayMemory(peers);
    return 0;
}
