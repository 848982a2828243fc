// The printer object and the print dialog: the page scale of a printer's
// metrics, the headless dialog's answers, and a real job through a print
// server of the test's own (cupsd with a queue whose backend writes each
// job to a file), skipped when no such server can be started here.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/print/printdialog.h"
#include "platform/print/printer.h"

namespace plat {
namespace {

// HORZSIZE (mm), PHYSICALWIDTH (device units), LOGPIXELSX → the scale of
// a CSS-pixel page on the printer.
TEST(PrinterPageScale, FromThePrintersMetrics)
{
    struct TCase {
        double HorzSizeMM, PhysicalWidth;
        int LogPixelsX;
        double Scale;
    } const cases[] = {
        { 203.2, 4800, 600, 6.25 }, // an 8 inch sheet at 600 dpi, edge to edge
        { 193.04, 4800, 600, 6.25 * 0.95 }, // 5 % of it in margins
        { 203.2, 2400, 300, 3.125 },
        { 215.9, 612, 72, 0.75 }, // Letter in points
        { 200, 0, 600, 1 }, // no paper reported: unscaled
        { 200, 4960, 0, 1 },
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(PrinterPageScale(c.HorzSizeMM, c.PhysicalWidth, c.LogPixelsX), c.Scale, 1e-9)
            << c.HorzSizeMM << " mm, " << c.PhysicalWidth << " dots, " << c.LogPixelsX << " dpi";
}

TEST(PrintDialog, HeadlessAnswers)
{
    TPrintDialog d;
    d.MinPage = 1;
    d.MaxPage = 5;
    d.FromPage = 1;
    d.ToPage = 5;
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.PrintRange, TPrintRange::prAllPages);
    EXPECT_EQ(d.Copies, 1);
    // A range is kept within the pages there are.
    d.AnswerFromPage = 4;
    d.AnswerToPage = 9;
    d.AnswerCopies = 3;
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.PrintRange, TPrintRange::prPageNums);
    EXPECT_EQ(d.FromPage, 4);
    EXPECT_EQ(d.ToPage, 5);
    EXPECT_EQ(d.Copies, 3);
    d.Cancelled = true;
    EXPECT_FALSE(d.Execute());
}

// A print server in a folder of its own, listening on a socket there, with
// the queue "qztest" whose jobs land in Jobs as job-<id>.pdf.
class TLocalPrintServer {
public:
    std::filesystem::path Root, Jobs;
    std::string Why; // empty when the server runs

    TLocalPrintServer()
    {
        const char* cupsd = "/usr/sbin/cupsd";
        if (access(cupsd, X_OK) != 0 || system("command -v lpadmin > /dev/null") != 0) {
            Why = "cupsd or lpadmin is not installed";
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "qz-cups-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            Why = "no temporary folder";
            return;
        }
        Root = tmpl;
        Jobs = Root / "jobs";
        namespace fs = std::filesystem;
        for (const char* d : { "spool", "tmp", "cache", "state", "ppd", "bin/backend" })
            fs::create_directories(Root / d);
        fs::create_directories(Jobs);
        fs::permissions(Jobs, fs::perms::all | fs::perms::sticky_bit);
        fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
        for (const char* d : { "daemon", "filter", "monitor", "notifier", "driver", "cgi-bin" })
            fs::create_symlink(fs::path("/usr/lib/cups") / d, Root / "bin" / d);
        const std::string r = Root.string();
        std::ofstream(Root / "cupsd.conf") << "Listen " << r << "/cups.sock\nLogLevel warn\nWebInterface No\n"
                                           << "Browsing No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                           << "</Location>\n";
        std::ofstream(Root / "cups-files.conf")
            << "ServerRoot " << r << "\nServerBin " << r << "/bin\nRequestRoot " << r << "/spool\nTempDir " << r
            << "/tmp\nCacheDir " << r << "/cache\nStateDir " << r << "/state\nAccessLog " << r
            << "/access_log\nErrorLog " << r << "/error_log\nPageLog " << r << "/page_log\n";
        // The backend copies the job's document into the folder its URI
        // names.
        const fs::path backend = Root / "bin/backend/qzfile";
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct qzfile \"Unknown\" \"Job files\"'; exit 0; fi\n"
                                  "dir=\"${DEVICE_URI#qzfile:}\"\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$dir/.job-$1\"; else cat > \"$dir/.job-$1\"; fi\n"
                                  "mv \"$dir/.job-$1\" \"$dir/job-$1.pdf\"\n";
        fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);

        FPid = fork();
        if (FPid == 0) {
            const std::string c = r + "/cupsd.conf", s = r + "/cups-files.conf", log = r + "/cupsd.out";
            if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr))
                _exit(127);
            execl(cupsd, cupsd, "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = r + "/cups.sock";
        for (int i = 0; i < 100 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!fs::exists(socket)) {
            Why = "cupsd did not start here";
            return;
        }
        setenv("CUPS_SERVER", socket.c_str(), 1);
        if (system(("lpadmin -p qztest -E -v 'qzfile:" + Jobs.string() + "' > /dev/null 2>&1").c_str()) != 0)
            Why = "lpadmin could not add a queue";
    }

    ~TLocalPrintServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
        unsetenv("CUPS_SERVER");
        std::error_code ec;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ec);
    }

    // The job's document once the backend has written it; empty after ten
    // seconds without it.
    std::string JobFile(int Id) const
    {
        const std::filesystem::path f = Jobs / ("job-" + std::to_string(Id) + ".pdf");
        for (int i = 0; i < 200 && !std::filesystem::exists(f); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(f) ? f.string() : std::string();
    }

private:
    pid_t FPid = -1;
};

TEST(Printer, PrintsToARealQueue)
{
    TLocalPrintServer server;
    if (!server.Why.empty())
        GTEST_SKIP() << "no local print queue: " << server.Why;
    IPrintService& cups = CupsPrintService();
    const TPrinterMedia paper = cups.Media(u"qztest");
    EXPECT_GT(paper.WidthPt, 500);
    EXPECT_GT(paper.HeightPt, paper.WidthPt);
    EXPECT_THROW(cups.Media(u"qz-no-such-queue"), EPrinter);

    TPrinter printer;
    printer.PrinterName = u"qztest";
    printer.Title = u"Two pages";
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing()) << StringToUTF8(printer.LastError());
    for (int page = 0; page < 2; ++page) {
        if (page)
            printer.NewPage();
        TDrawContext dc(*printer.Canvas());
        TDrawPath p;
        p.Rectangle(72, 72, 144, 72);
        dc.Fill(p, TDrawPaint::Solid(0xFF2040C0u));
    }
    const int job = printer.EndDoc();
    ASSERT_GT(job, 0);
    EXPECT_FALSE(printer.Printing());
    const std::string file = server.JobFile(job);
    ASSERT_FALSE(file.empty()) << "the queue wrote no job " << job;
    if (system("command -v pdfinfo > /dev/null") == 0) {
        const std::string info = (server.Root / "info.txt").string();
        ASSERT_EQ(system(("pdfinfo '" + file + "' > '" + info + "'").c_str()), 0);
        std::ifstream in(info);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Pages:           2\n"), std::string::npos) << text;
    }
}

} // namespace
} // namespace plat
