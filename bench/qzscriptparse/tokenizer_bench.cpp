// The script tokenizer over a large body of Pascal text: the Free Pascal
// sources when they are installed, else generated text.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qzscriptparse/qzscriptparse.h"

namespace {

std::vector<plat::String> Corpus()
{
    std::vector<plat::String> texts;
    namespace fs = std::filesystem;
    const fs::path root = "/usr/share/fpcsrc";
    size_t bytes = 0;
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            // Sources are picked by exact, case-sensitive extension, so a file ending in ".PAS" is
            // passed over.
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".pp" && ext != ".pas" && ext != ".inc"))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            texts.push_back(plat::UTF8ToString(ss.str()));
            bytes += texts.back().size();
            // The limit of 32 MiB, counted in UTF-16 code units, is tested after a file is added,
            // so the last file may carry the total past it. Directory order is unspecified, so
            // which files fall inside the limit can differ between machines.
            if (bytes > (32u << 20))
                break;
        }
    // This also covers a source folder that exists but holds no matching file.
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
    // Being static, the corpus is loaded once, before the timed loop, and kept if the function is
    // entered again.
    static const std::vector<plat::String> texts = Corpus();
    size_t chars = 0;
    for (auto _ : state) {
        for (const plat::String& t : texts) {
            qz::TScriptTokenizer tok(t);
            tok.OnError = [](qz::TScriptTokenizer&, const plat::String&) { return true; };
            while (tok.NextToken())
                benchmark::DoNotOptimize(tok.Token.TokenType);
            // Sums over all iterations, because SetBytesProcessed expects the run's total: three
            // passes here.
            chars += t.size();
        }
    }
    // Text size counted in UTF-16 code units, one per source byte for ASCII.
    state.SetBytesProcessed(int64_t(chars));
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
