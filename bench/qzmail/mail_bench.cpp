// Sending a message with an attachment of 5, 10 and 20 MB over STARTTLS
// with AUTH LOGIN to the loopback aiosmtpd server of the tests: building
// alone, building and sending, and curl sending the same message file to
// the same server (the peer, timed from its start to its exit).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "mail_servers.h"
#include "qzmail/qzmail.h"

// POSIX leaves this declaration to the program; BM_CurlSend passes it on so that curl inherits
// this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

qztest::MailServers* Servers()
{
    // Started at the first call and shared from then on. Without a server there is nothing to send
    // to, so a failed start ends the process. The object lives until the process ends, and main()
    // stops the servers itself.
    static qztest::MailServers* s = [] {
        auto* m = new qztest::MailServers;
        if (!m->Start()) {
            std::fprintf(stderr, "%s\n", m->Error().c_str());
            std::exit(1);
        }
        return m;
    }();
    return s;
}

fs::path Folder()
{
    static const fs::path f = [] {
        // mkdtemp writes the unique name over the X's in place, hence a writable string that
        // becomes the path afterwards.
        std::string tmpl = (fs::temp_directory_path() / "qzmailbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::exit(1);
        return fs::path(tmpl);
    }();
    return f;
}

// An attachment of incompressible bytes.
plat::String Attachment(int64_t MB)
{
    const fs::path p = Folder() / ("attachment-" + std::to_string(MB) + ".bin");
    // Written at the first request for a size and reused by the other benchmarks, so all of them
    // send the same bytes. 5 gives 5 << 20 = 5,242,880 bytes, a multiple of 8, so the loop below
    // fills the file to its end.
    if (!fs::exists(p)) {
        std::mt19937_64 random(42);
        std::string bytes(size_t(MB) << 20, '\0');
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t v = random();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    return plat::UTF8ToString(p.string());
}

qz::TQzSMTPOptions Options()
{
    qz::TQzSMTPOptions o;
    // Names the CA file of the test servers, the same one curl gets through --cacert.
    o.CAFile = Servers()->CAFile();
    return o;
}

void BM_BuildMessage(benchmark::State& state)
{
    const plat::String file = Attachment(state.range(0));
    for (auto _ : state) {
        plat::RawString msg;
        qz::BuildMIMEMessage(msg, u"Me <me@example.com>", u"you@example.org", u"Report", u"See the attachment.", file,
            false, nullptr);
        benchmark::DoNotOptimize(msg.data());
    }
    // Counts the attachment's own size, not the longer encoded message, in all three benchmarks.
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_BuildAndSend(benchmark::State& state)
{
    const plat::String file = Attachment(state.range(0));
    for (auto _ : state)
        qz::SendMailSMTP("localhost", "mailer", "Secr3t pass", Servers()->Tls(), u"Me <me@example.com>",
            u"you@example.org", u"Report", u"See the attachment.", file, false, nullptr, nullptr, Options());
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_CurlSend(benchmark::State& state)
{
    // The message is built and saved once before the loop, so curl's time has no building in it,
    // unlike BM_BuildAndSend.
    const fs::path eml = Folder() / ("message-" + std::to_string(state.range(0)) + ".eml");
    plat::RawString msg;
    qz::BuildMIMEMessage(msg, u"Me <me@example.com>", u"you@example.org", u"Report", u"See the attachment.",
        Attachment(state.range(0)), false, nullptr);
    std::ofstream(eml, std::ios::binary) << msg;
    std::string curl = QZMAIL_CURL, ca = plat::StringToUTF8(Servers()->CAFile()), file = eml.string();
    std::string url = "smtp://localhost:" + std::to_string(Servers()->Tls());
    std::vector<std::string> args = { curl, "--silent", "--show-error", "--ssl-reqd", "--cacert", ca, "--user",
        "mailer:Secr3t pass", "--mail-from", "me@example.com", "--mail-rcpt", "you@example.org", "--upload-file", file,
        url };
    // Holds pointers into the strings of args, which must therefore stay alive and unchanged until
    // the last spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        // posix_spawn doesn't search PATH, so QZMAIL_CURL has to be a path to the program. It
        // returns an error number, with 0 for success.
        if (posix_spawn(&pid, curl.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start curl");
            break;
        }
        int status = 0;
        // Waiting brings curl's whole run into the pass and reaps the child.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // SkipWithError doesn't leave the loop by itself, so the break has to follow.
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

BENCHMARK(BM_BuildMessage)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndSend)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time, because curl works in a child process whose processor time isn't counted as this
// one's.
BENCHMARK(BM_CurlSend)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Starts the servers now, so that their start doesn't fall into a benchmark.
    Servers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Servers()->Stop();
    std::error_code ec;
    // Folder() makes the directory if no benchmark has asked for it, and it is then removed at
    // once. With ec given, a failed removal is reported there instead of thrown.
    fs::remove_all(Folder(), ec);
    return 0;
}
