// The clipboard between us and another X program (xclip) on a real
// display: what we copy is offered under the Linux targets and read back by
// xclip, and what xclip copies we read.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <spawn.h>
#include <sys/wait.h>

#include "qzplatform/qzplatform.h"
#include "windowtest.h"

extern char** environ;

using namespace qz;

namespace {

struct TOnGtk {
    plat::IWindowHost* Previous = plat::SetWindowHost(&Gtk());
    ~TOnGtk() { plat::SetWindowHost(Previous); }
};

// xclip's output for Args, while our loop serves the selection it asks for.
std::string XclipOut(const std::string& Args)
{
    auto out = std::async(std::launch::async, [Args] {
        std::string r;
        if (FILE* p = popen(("xclip -selection clipboard " + Args + " -o 2>/dev/null").c_str(), "r")) {
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                r.append(buf, n);
            pclose(p);
        }
        return r;
    });
    PumpUntil([&] { return out.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000);
    return out.get();
}

// xclip owning the clipboard with File under Target, in the foreground so
// that its process is ours to end.
struct TXclipOwner {
    pid_t Pid = 0;
    TXclipOwner(const std::string& Target, const std::filesystem::path& File)
    {
        const std::string t = Target, f = File.string();
        const char* argv[] = { "xclip", "-quiet", "-selection", "clipboard", "-t", t.c_str(), "-i", f.c_str(), nullptr };
        if (posix_spawnp(&Pid, "xclip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            Pid = 0;
    }
    ~TXclipOwner()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
};

} // namespace

TEST(ClipboardWindow, OurCopyReachesXclip)
{
    TOnGtk on;
    TQzClipboard::SetHTML(u"<b>gr\u00fc\u00dfe</b>", u"gr\u00fc\u00dfe\r\nzwei", u"/doc/page.htm");
    const std::string targets = XclipOut("-t TARGETS");
    for (const char* t : { "text/html", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" })
        EXPECT_NE(targets.find(t), std::string::npos) << t << " in\n" << targets;
    EXPECT_EQ(XclipOut("-t text/html"), "<b>gr\xC3\xBC\xC3\x9F" "e</b>");
    EXPECT_EQ(XclipOut("-t UTF8_STRING"), "gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n");
    EXPECT_EQ(XclipOut("-t text/plain"), "gr\xC3\xBC\xC3\x9F" "e\r\nzwei");
    // And we read our own copy back through the display.
    EXPECT_EQ(TQzClipboard::GetText(), u"gr\u00fc\u00dfe\r\nzwei\r\n");
    EXPECT_EQ(plat::StringToUTF8(TQzClipboard::GetHTML()), BuildClipboardHTML("<b>gr\xC3\xBC\xC3\x9F" "e</b>", "%2fdoc%2fpage.htm"));
}

TEST(ClipboardWindow, XclipCopyReachesUs)
{
    TOnGtk on;
    const auto dir = std::filesystem::temp_directory_path();
    const auto html = dir / ("qzclip_" + std::to_string(getpid()) + ".html");
    std::ofstream(html) << "<p>from <i>xclip</i></p>";
    {
        TXclipOwner owner("text/html", html);
        ASSERT_GT(owner.Pid, 0);
        // Until xclip has taken the clipboard from the copy before.
        ASSERT_TRUE(PumpUntil([] { return TQzClipboard::GetHTML().find(u"xclip") != plat::String::npos; }, 5000));
        EXPECT_EQ(plat::StringToUTF8(TQzClipboard::GetHTML()), BuildClipboardHTML("<p>from <i>xclip</i></p>", ""));
        EXPECT_FALSE(TQzClipboard::HasImage());
    }
    const auto png = dir / ("qzclip_" + std::to_string(getpid()) + ".png");
    const std::string pngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
    std::ofstream(png, std::ios::binary) << pngBytes;
    {
        TXclipOwner owner("image/png", png);
        ASSERT_TRUE(PumpUntil([] { return TQzClipboard::HasImage(); }, 5000));
        const TQzBytes got = TQzClipboard::GetImage();
        EXPECT_EQ(std::string(got.begin(), got.end()), pngBytes);
    }
    std::filesystem::remove(html);
    std::filesystem::remove(png);
}
