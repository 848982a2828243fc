/*
 * Feeds raw bytes to the URI-list filter and scripted drags to a headless window, then compares
 * what comes out with fixed text. The drag test writes every event into one log, so both the order
 * and the absence of calls are checked. The window must be given its accepted types first, since
 * until then it refuses a drag without calling a handler.
 */
#include <gtest/gtest.h>

#include "platform/host/headless.h"

namespace plat {

namespace {

TBytes B(const std::string& S) { return TBytes(S.begin(), S.end()); }
std::string S(const TBytes& B) { return std::string(B.begin(), B.end()); }

} // namespace

// The scheme and "localhost" match in any case, and kept lines stay as written, "%20" included.
// Each kept line ends in CRLF, even where the input had a bare LF or no line end.
TEST(HostDrop, UriListKeepsLocalFilesOnly)
{
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        { "file:///home/u/a%20b.png\r\n", "file:///home/u/a%20b.png\r\n" },
        { "FILE://localhost/tmp/x.jpg\n", "FILE://localhost/tmp/x.jpg\r\n" },
        // Another machine's file, other schemes and comments go.
        { "file://server/share/a.png\r\nhttp://x.org/a.png\r\n# comment\r\nfile:///b.png", "file:///b.png\r\n" },
        { "https://example.org/\r\n", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(hostdetail::LocalFileURIs(B(c.In))), c.Out) << c.In;
}

TEST(HostDrop, TheWindowTakesItsFirstOfferedTypeAndReportsTheDragInOrder)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 200, 100);
    auto& hw = static_cast<THeadlessWindow&>(*w);
    std::vector<std::string> log;
    std::string gotMime, gotData;
    hw.Events.OnDragEnter = [&](IHostWindow&, const std::vector<std::string>& m, int x, int y) {
        log.push_back("enter " + m.front() + " " + std::to_string(m.size()) + " " + std::to_string(x) + ","
            + std::to_string(y));
        return true;
    };
    hw.Events.OnDragOver = [&](IHostWindow&, const std::vector<std::string>&, int x, int y) {
        log.push_back("over " + std::to_string(x) + "," + std::to_string(y));
        return x < 100;
    };
    hw.Events.OnDragLeave = [&](IHostWindow&) { log.push_back("leave"); };
    hw.Events.OnDrop = [&](IHostWindow&, int x, int y, const std::string& m, const TBytes& d) {
        log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
        gotMime = m, gotData = S(d);
        return true;
    };
    // A window that takes no drops hears of none.
    EXPECT_FALSE(hw.InjectDragEnter({ "text/plain" }, 1, 1));
    EXPECT_TRUE(log.empty());
    // The order here is the preference: the drag offers image/png first, yet "text/plain" leads
    // the list of 2 the handler gets, application/x-other being left out.
    hw.SetDropTypes({ "text/html", "text/uri-list", "text/plain", "image/png" });
    EXPECT_TRUE(hw.InjectDragEnter({ "image/png", "text/plain", "application/x-other" }, 5, 6));
    EXPECT_TRUE(hw.InjectDragOver(50, 7));
    EXPECT_FALSE(hw.InjectDragOver(150, 7));
    // The refusal at x = 150 does not block this drop, and "leave" is logged ahead of "drop".
    EXPECT_TRUE(hw.InjectDrop(20, 30, { { "text/plain", B("hello") }, { "image/png", B("PNG") } }));
    EXPECT_EQ(gotMime, "text/plain");
    EXPECT_EQ(gotData, "hello");
    const std::vector<std::string> want { "enter text/plain 2 5,6", "over 50,7", "over 150,7", "leave", "drop 20,30" };
    EXPECT_EQ(log, want);
    // A file list without a local file drops nothing.
    gotMime.clear();
    // OnDrop would return true, so false here shows that the filtered, empty list never reached
    // it.
    EXPECT_FALSE(hw.InjectDrop(1, 1, { { "text/uri-list", B("http://x.org/a.png\r\n") } }));
    EXPECT_TRUE(gotMime.empty());
    EXPECT_TRUE(hw.InjectDrop(1, 1, { { "text/uri-list", B("file:///tmp/a.png\nhttp://x/\n") } }));
    EXPECT_EQ(gotData, "file:///tmp/a.png\r\n");
}

} // namespace plat
