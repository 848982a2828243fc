// The script engine against CPython 3 and Lua 5.4 on the same programs:
// a loop of 10^7 passes of x := x + i*2 and a recursive fib(25). The
// engine's figures are parse and run in this process; the interpreters'
// are whole processes started from here (when they are installed). The
// tokenizer's speed is measured on the Free Pascal sources when they are
// installed, else on generated Pascal text.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qzscriptparse/qzscriptparse.h"

namespace {

const char* const LoopScript = "x := 0; for i := 1 to 10000000 do x := x + i*2;";
const char* const FibScript = "function fib(n: integer): integer; begin if n < 2 then result := n "
                              "else result := fib(n - 1) + fib(n - 2) end; x := fib(25);";
const char* const LoopPython = "x = 0\nfor i in range(1, 10000001):\n    x = x + i*2\n";
const char* const FibPython = "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\nx = fib(25)\n";
const char* const LoopLua = "local x = 0 for i = 1, 10000000 do x = x + i*2 end";
const char* const FibLua = "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end "
                           "local x = fib(25)";

void RunScript(benchmark::State& state, const char* Source)
{
    for (auto _ : state) {
        qz::TQzScriptParser p(plat::UTF8ToString(Source));
        p.Parse();
        p.Run();
        benchmark::DoNotOptimize(p.GetVar(u"x"));
    }
}

// Runs an interpreter on a program written to a file, as a whole process.
void RunProcess(benchmark::State& state, const char* Interpreter, const char* Source, const char* Ext)
{
    const std::string probe = std::string("command -v ") + Interpreter + " > /dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
        state.SkipWithError((std::string(Interpreter) + " is not installed").c_str());
        return;
    }
    const auto file = std::filesystem::temp_directory_path() / (std::string("qz_script_bench") + Ext);
    std::ofstream(file) << Source;
    const std::string cmd = std::string(Interpreter) + " " + file.string();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("the interpreter failed");
    std::filesystem::remove(file);
}

void BM_Loop_Engine(benchmark::State& s) { RunScript(s, LoopScript); }
void BM_Loop_CPython(benchmark::State& s) { RunProcess(s, "python3", LoopPython, ".py"); }
void BM_Loop_Lua(benchmark::State& s) { RunProcess(s, "lua5.4", LoopLua, ".lua"); }
void BM_Fib25_Engine(benchmark::State& s) { RunScript(s, FibScript); }
void BM_Fib25_CPython(benchmark::State& s) { RunProcess(s, "python3", FibPython, ".py"); }
void BM_Fib25_Lua(benchmark::State& s) { RunProcess(s, "lua5.4", FibLua, ".lua"); }

BENCHMARK(BM_Loop_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Loop_CPython)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Loop_Lua)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Fib25_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Fib25_CPython)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Fib25_Lua)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::vector<plat::String> Corpus()
{
    std::vector<plat::String> texts;
    namespace fs = std::filesystem;
    const fs::path root = "/usr/share/fpcsrc";
    size_t bytes = 0;
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".pp" && ext != ".pas" && ext != ".inc"))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            texts.push_back(plat::UTF8ToString(ss.str()));
            bytes += texts.back().size();
            if (bytes > (32u << 20))
                break;
        }
    if (texts.empty()) {
        std::string s;
        for (int i = 0; i < 200000; ++i)
            s += "procedure P" + std::to_string(i) + "(var a: integer; const s: string);\n"
                 "begin { comment } a := a + $FF * 2; if s <> 'it''s' then exit; end;\n";
        texts.push_back(plat::UTF8ToString(s));
    }
    return texts;
}

void BM_Tokenizer(benchmark::State& state)
{
    static const std::vector<plat::String> texts = Corpus();
    size_t chars = 0;
    for (auto _ : state) {
        for (const plat::String& t : texts) {
            qz::TScriptTokenizer tok(t);
            tok.OnError = [](qz::TScriptTokenizer&, const plat::String&) { return true; };
            while (tok.NextToken())
                benchmark::DoNotOptimize(tok.Token.TokenType);
            chars += t.size();
        }
    }
    // Text size counted in UTF-16 code units, one per source byte for ASCII.
    state.SetBytesProcessed(int64_t(chars));
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
