// The GTK host's keyboard, input-method, focus and caret services in real
// windows: xdotool presses the keys, xwd reads what the X server shows
// (the screen, not our back buffer).

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "../common/spare_keysym.h"

using namespace plat;

namespace {

IWindowHost& Gtk()
{
    static std::unique_ptr<IWindowHost> host = CreateGtkHost();
    return *host;
}

bool PumpUntil(const std::function<bool()>& Done, int Ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < end) {
        Gtk().ProcessMessages();
        if (Done && Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Done ? Done() : true;
}

void Pump(int Ms)
{
    PumpUntil(nullptr, Ms);
}

bool Xdo(const std::string& Args)
{
    // In a UTF-8 locale, or xdotool cannot type what ASCII lacks.
    const bool ok = std::system(("LC_ALL=C.UTF-8 xdotool " + Args + " >/dev/null 2>&1").c_str()) == 0;
    Pump(150);
    return ok;
}

// The whole screen as the X server shows it, read with xwd (a 24-bit
// TrueColor screen of 32-bit pixels).
TBitmap32 CaptureScreen()
{
    const auto file = std::filesystem::temp_directory_path() / ("qzhost_" + std::to_string(::getpid()) + ".xwd");
    TBitmap32 b;
    if (std::system(("xwd -root -silent > " + file.string()).c_str()) != 0) {
        ADD_FAILURE() << "xwd failed";
        return b;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    auto card = [&](size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + i * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    if (d.size() < 100)
        return b;
    // Pixels of 3 or 4 bytes, lines padded.
    const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7), bytes = card(11) / 8,
                   stride = card(12), ncolors = card(19);
    const size_t start = headerSize + size_t(ncolors) * 12;
    if ((bytes != 3 && bytes != 4) || stride < width * bytes || d.size() < start + size_t(stride) * height) {
        ADD_FAILURE() << "xwd wrote " << d.size() << " bytes, lines of " << stride;
        return b;
    }
    b.SetSize(int(width), int(height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + start + y * stride + x * bytes;
            const uint32_t v = byteOrder == 0
                ? (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                : (uint32_t(p[bytes - 3]) << 16 | uint32_t(p[bytes - 2]) << 8 | p[bytes - 1]);
            b.SetPixel(int(x), int(y), 0xFF000000u | v);
        }
    return b;
}

// The bounding box of the pixels where two captures differ; empty when
// they are the same.
TRect Difference(const TBitmap32& A, const TBitmap32& B)
{
    TRect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                r = TRect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1));
    return r.IsEmpty() ? TRect() : r;
}

std::string Key(uint16_t K, TShiftState S)
{
    std::string r = std::to_string(K);
    if (S.Contains(ssCtrl))
        r += " ctrl";
    if (S.Contains(ssShift))
        r += " shift";
    if (S.Contains(ssAlt))
        r += " alt";
    return r;
}

using TLog = std::vector<std::string>;

// A top-level window at the screen's corner that paints itself white and
// logs its key, focus and input-method events.
struct TTestWindow {
    std::unique_ptr<IHostWindow> W;
    TLog Log;
    explicit TTestWindow(int X = 0, int Y = 0, int Width = 240, int Height = 160)
    {
        W = Gtk().CreateWindow(nullptr, Width, Height);
        auto& e = W->Events;
        e.OnPaint = [](IHostWindow& S, const std::vector<TRect>& Dirty) {
            for (const TRect& r : Dirty)
                S.BackBuffer().FillRect(r.Left, r.Top, r.Right, r.Bottom, 0xFFFFFFFF);
            S.Present(Dirty);
        };
        e.OnKeyDown = [this](IHostWindow&, uint16_t& K, TShiftState S) { Log.push_back("down " + Key(K, S)); };
        e.OnKeyUp = [this](IHostWindow&, uint16_t& K, TShiftState S) { Log.push_back("up " + Key(K, S)); };
        e.OnKeyPress = [this](IHostWindow&, char16_t& C) { Log.push_back("press " + std::to_string(int(C))); };
        e.OnFocusIn = [this](IHostWindow&) { Log.push_back("focus in"); };
        e.OnFocusOut = [this](IHostWindow&) { Log.push_back("focus out"); };
        e.OnImeStartComposition = [this](IHostWindow&) { Log.push_back("ime start"); };
        e.OnImeComposition = [this](IHostWindow&, const String& T, int C) {
            Log.push_back("ime '" + StringToUTF8(T) + "' " + std::to_string(C));
        };
        e.OnImeResult = [this](IHostWindow&, const String& T) { Log.push_back("ime result " + StringToUTF8(T)); };
        e.OnImeEndComposition = [this](IHostWindow&) { Log.push_back("ime end"); };
        W->SetPosition(X, Y);
        W->SetVisible(true);
        PumpUntil([&] { return gtk_widget_get_mapped(GtkLayoutOf(*W)); });
        Pump(200);
        Focus();
        Log.clear();
    }
    GtkWindow* Top() { return GTK_WINDOW(gtk_widget_get_toplevel(GtkWidgetOf(*W))); }
    unsigned long Xid() { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(Top()))); }
    bool Focus()
    {
        W->SetFocus();
        Xdo("windowfocus --sync " + std::to_string(Xid()));
        return PumpUntil([&] { return W->Focused(); });
    }
    // The log of what the keys did, from now on.
    TLog Keys(const std::string& Args)
    {
        Log.clear();
        Xdo(Args);
        Pump(100);
        return std::exchange(Log, {});
    }
    TRect ScreenRectOf(const TRect& Client)
    {
        const TPoint o = W->ClientToScreen(TPoint(0, 0));
        return TRect(Client.Left + o.X, Client.Top + o.Y, Client.Right + o.X, Client.Bottom + o.Y);
    }
};

} // namespace

TEST(GtkHostKeys, KeysReachTheWindowWithTheirCodesAndCharacters)
{
    TTestWindow w;
    ASSERT_TRUE(w.W->Focused());
    struct TCase {
        const char* Keys;
        TLog Want;
    };
    const TCase cases[] = {
        { "key b", { "down 66", "press 98", "up 66" } },
        // Ctrl+B types its control character, not a "b".
        // (xdotool lets go of the modifiers first.)
        { "key ctrl+b", { "down 162 ctrl", "down 66 ctrl", "press 2", "up 162", "up 66" } },
        { "key ctrl+BackSpace", { "down 162 ctrl", "down 8 ctrl", "press 127", "up 162", "up 8" } },
        { "key ctrl+Return", { "down 162 ctrl", "down 13 ctrl", "press 10", "up 162", "up 13" } },
        { "key BackSpace", { "down 8", "press 8", "up 8" } },
        { "key Return", { "down 13", "press 13", "up 13" } },
        // The modifier keys report their sides.
        { "key Shift_L", { "down 160 shift", "up 160" } },
        // (xdotool holds the left key around the right one; the shift
        // state holds while either is down.)
        { "key Shift_R", { "down 160 shift", "down 161 shift", "up 160 shift", "up 161" } },
        { "key Control_R", { "down 162 ctrl", "down 163 ctrl", "up 162 ctrl", "up 163" } },
        { "key Alt_L", { "down 164 alt", "up 164" } },
        // Shifted keys keep the code of their unshifted level.
        { "key shift+1", { "down 160 shift", "down 49 shift", "press 33", "up 160", "up 49" } },
        { "key minus", { "down 189", "press 45", "up 189" } },
        { "key shift+equal", { "down 160 shift", "down 187 shift", "press 43", "up 160", "up 187" } },
        { "key period", { "down 190", "press 46", "up 190" } },
        { "key Left", { "down 37", "up 37" } },
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(w.Focus());
        EXPECT_EQ(w.Keys(c.Keys), c.Want) << c.Keys;
    }
    // Tab is not wanted at first: no key event sees it, and the focus
    // moves on (round the window's one focusable widget, back to it).
    EXPECT_EQ(w.Keys("key Tab"), (TLog { "focus out", "focus in" }));
    // The key state tells the sides apart while their keys are down.
    std::vector<bool> held;
    w.W->Events.OnKeyDown = [&](IHostWindow&, uint16_t&, TShiftState) {
        held = { Gtk().KeyPressed(vk::Shift), Gtk().KeyPressed(vk::LShift), Gtk().KeyPressed(vk::RShift) };
    };
    w.Keys("key Shift_L");
    EXPECT_EQ(held, (std::vector<bool> { true, true, false }));
    EXPECT_FALSE(Gtk().KeyPressed(vk::LShift));
    w.W->Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState S) { w.Log.push_back("down " + Key(K, S)); };

    w.W->SetWantsKeys(true, true);
    ASSERT_TRUE(w.Focus());
    EXPECT_EQ(w.Keys("key Tab"), (TLog { "down 9", "press 9", "up 9" }));
}

TEST(GtkHostKeys, APopupHoldingTheGrabGetsKeysAndCharacters)
{
    TTestWindow owner;
    auto popup = Gtk().CreatePopup(TRect(300, 300, 400, 360));
    TLog log;
    popup->Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState S) { log.push_back("down " + Key(K, S)); };
    popup->Events.OnKeyPress = [&](IHostWindow&, char16_t& C) { log.push_back("press " + std::to_string(int(C))); };
    popup->SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GtkLayoutOf(*popup)); }));
    Pump(100);
    ASSERT_TRUE(popup->SetPointerGrab(true));
    Xdo("key a Down Escape");
    Pump(100);
    popup->SetPointerGrab(false);
    EXPECT_EQ(log, (TLog { "down 65", "press 97", "down 40", "down 27", "press 27" }));
}

TEST(GtkHostKeys, AltGrIsNotCtrlAlt)
{
    TTestWindow w;
    std::vector<bool> alt;
    w.W->Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState S) {
        w.Log.push_back("down " + Key(K, S));
        alt.push_back(Gtk().KeyPressed(vk::Menu) || Gtk().KeyPressed(vk::Control));
    };
    // AltGr reports the right Alt key, and a key pressed with it carries
    // neither Ctrl nor Alt.
    const TLog got = w.Keys("key ISO_Level3_Shift+e");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "down 165");
    EXPECT_EQ(got[1], "down 69");
    EXPECT_EQ(alt, (std::vector<bool> { false, false }));
    // The real left Alt is Alt.
    alt.clear();
    w.Keys("key Alt_L");
    EXPECT_EQ(alt, (std::vector<bool> { true }));
}

TEST(GtkHostKeys, AnEmojiArrivesAsOneSurrogatePairInOrder)
{
    TTestWindow w;
    // The emoji goes on a key of its own first (see TSpareKeysym).
    qz::test::TSpareKeysym key(0x101F600);
    ASSERT_TRUE(PumpUntil([&] { return key.Mapped(); }));
    // U+1F600: no key code, only its two units in order.
    EXPECT_EQ(w.Keys("type \xF0\x9F\x98\x80"), (TLog { "press 55357", "press 56832" }));
}

TEST(GtkHostKeys, CtrlShiftUComposesACodePointWithThePreEdit)
{
    // The simple input method (GTK_IM_MODULE of the test): Ctrl+Shift+U
    // starts a hex sequence, space ends it; the underline shortcut never
    // sees the key.
    TTestWindow w;
    TLog got = w.Keys("key ctrl+shift+u");
    got.erase(
        std::remove_if(got.begin(), got.end(), [](const std::string& s) { return s.rfind("up ", 0) == 0; }), got.end());
    EXPECT_EQ(got, (TLog { "down 162 ctrl", "down 160 ctrl shift", "ime start", "ime 'u' 1" }));
    EXPECT_EQ(w.Keys("type 20ac"), (TLog { "ime 'u2' 2", "ime 'u20' 3", "ime 'u20a' 4", "ime 'u20ac' 5" }));
    EXPECT_EQ(w.Keys("key space"), (TLog { "ime '' 0", "ime result \xE2\x82\xAC", "ime end", "up 32" }));
}

TEST(GtkHostCaret, BlinksOverTheShownPixelsOnlyAtTheCaret)
{
    Gtk();
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 400, nullptr);
    TTestWindow w(20, 20);
    w.W->CreateCaret(2, 18);
    w.W->SetCaretPos(40, 30);
    w.W->ShowCaret();
    Pump(100);
    const TRect caret = w.ScreenRectOf(TRect(40, 30, 42, 48));
    // Captures over a few cycles: the caret is on in some and off in
    // others, and nothing else changes.
    std::vector<TBitmap32> shots;
    for (int i = 0; i < 8; ++i) {
        shots.push_back(CaptureScreen());
        ASSERT_FALSE(shots.back().Empty());
        Pump(130);
    }
    int on = 0, off = 0;
    for (const TBitmap32& s : shots) {
        const TRect d = Difference(shots.front(), s);
        EXPECT_TRUE(d.IsEmpty() || d == caret) << d.Left << "," << d.Top << " " << d.Right << "," << d.Bottom;
        (s.Pixel(caret.Left, caret.Top) == 0xFF000000u ? on : off) += 1;
    }
    EXPECT_GT(on, 0);
    EXPECT_GT(off, 0);
    // The caret is not in the buffer the window paints and scrolls.
    EXPECT_EQ(w.W->BackBuffer().Pixel(40, 30), 0xFFFFFFFFu);
    w.W->ScrollWindow(0, 10, nullptr, true, false);
    Pump(100);
    EXPECT_EQ(w.W->BackBuffer().Pixel(40, 40), 0xFFFFFFFFu);

    // Without blinking it stays on.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    Pump(100);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CaptureScreen().Pixel(caret.Left, caret.Top), 0xFF000000u);
        Pump(130);
    }

    // Focus loss hides it: another window takes the focus.
    TTestWindow other(400, 20);
    ASSERT_TRUE(other.W->Focused());
    ASSERT_TRUE(PumpUntil([&] { return !w.W->Focused(); }));
    Pump(100);
    const TBitmap32 away = CaptureScreen();
    EXPECT_EQ(away.Pixel(caret.Left, caret.Top), 0xFFFFFFFFu);
    EXPECT_EQ(away.Pixel(caret.Right - 1, caret.Bottom - 1), 0xFFFFFFFFu);
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 1200, nullptr);
}

// gtk-cursor-blink-timeout: after that many seconds without input the
// caret stops blinking and stays on; a key blinks it again.
TEST(GtkHostCaret, StopsBlinkingAfterTheTimeoutWithoutInput)
{
    Gtk();
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 400,
        "gtk-cursor-blink-timeout", 1, nullptr);
    TTestWindow w(20, 20);
    w.W->CreateCaret(2, 18);
    w.W->SetCaretPos(40, 30);
    w.W->ShowCaret();
    const TRect caret = w.ScreenRectOf(TRect(40, 30, 42, 48));
    auto onOff = [&](int N) {
        std::pair<int, int> r;
        for (int i = 0; i < N; ++i) {
            (CaptureScreen().Pixel(caret.Left, caret.Top) == 0xFF000000u ? r.first : r.second) += 1;
            Pump(90);
        }
        return r;
    };
    Pump(1400);
    EXPECT_EQ(onOff(8), std::make_pair(8, 0));
    w.Keys("key shift");
    const auto again = onOff(6);
    EXPECT_GT(again.first, 0);
    EXPECT_GT(again.second, 0);
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", 1200, "gtk-cursor-blink-timeout", 10, nullptr);
}

TEST(GtkHostWindows, ClosingASecondTopLevelLeavesTheProgramRunning)
{
    TTestWindow main, second(400, 20);
    TLog log;
    second.W->Events.OnClose = [&](IHostWindow& W) { log.push_back(W.Visible() ? "closed shown" : "closed"); };
    main.W->Events.OnClose = [&](IHostWindow&) { log.push_back("main closed"); };
    // What the window manager sends when the user closes a window.
    auto close = [](TTestWindow& T) {
        Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = T.Xid();
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, T.Xid(), False, NoEventMask, &e);
        XFlush(d);
    };
    IWindowHost& host = Gtk();
    uintptr_t first = 0, later = 0;
    first = host.SetTimer(200, [&] {
        host.KillTimer(first);
        close(second);
    });
    later = host.SetTimer(900, [&] {
        host.KillTimer(later);
        log.push_back("running");
        close(main);
    });
    const uintptr_t limit = host.SetTimer(5000, [&] {
        log.push_back("time-out");
        host.Quit();
    });
    host.Run();
    host.KillTimer(limit);
    EXPECT_EQ(log, (TLog { "closed", "running", "main closed" }));
    EXPECT_FALSE(second.W->Visible());
}

TEST(GtkHostDrop, ADragFromAnotherProgramLandsWithItsLocalFilesAndShowsTheMarker)
{
    Gtk();
    TTestWindow w(300, 40, 240, 160);
    TLog log;
    std::string data;
    w.W->SetDropTypes({ "text/uri-list", "text/plain" });
    w.W->Events.OnDragEnter = [&](IHostWindow& S, const std::vector<std::string>& M, int X, int) {
        log.push_back("enter " + M.front() + " " + std::to_string(M.size()));
        S.SetDropMarker(TRect(X, 20, X + 1, 60));
        return true;
    };
    w.W->Events.OnDragOver = [&](IHostWindow& S, const std::vector<std::string>&, int X, int) {
        if (log.empty() || log.back() != "over")
            log.push_back("over");
        S.SetDropMarker(TRect(X, 20, X + 1, 60));
        return true;
    };
    w.W->Events.OnDragLeave = [&](IHostWindow& S) {
        log.push_back("leave");
        S.SetDropMarker(TRect());
    };
    w.W->Events.OnDrop = [&](IHostWindow&, int, int, const std::string& M, const TBytes& D) {
        log.push_back("drop " + M);
        data.assign(D.begin(), D.end());
        return true;
    };
    const std::string cmd = std::string(QZ_DRAGSOURCE) + " 20 40 'some text' '"
        + "file:///tmp/a%20b.png\r\nhttp://example.org/x.png\r\nfile://elsewhere/c.png\r\n' &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(Xdo("search --sync --name 'qz drag source'"));
    Pump(400);
    const TPoint target = w.W->ClientToScreen(TPoint(100, 80));
    Xdo("mousemove 60 80");
    Xdo("mousedown 1");
    for (int x = 70; x <= target.X; x += 20)
        Xdo("mousemove " + std::to_string(x) + " 80");
    Xdo("mousemove " + std::to_string(target.X) + " " + std::to_string(target.Y));
    ASSERT_TRUE(PumpUntil([&] { return !w.W->DropMarker().IsEmpty(); }));
    Pump(200);
    // The marker is drawn over what the window shows, not into its pixels.
    const TRect m = w.ScreenRectOf(w.W->DropMarker());
    const TBitmap32 shot = CaptureScreen();
    int marked = 0;
    for (int y = m.Top; y < m.Bottom; ++y)
        marked += shot.Pixel(m.Left, y) != 0xFFFFFFFFu;
    EXPECT_GT(marked, (m.Bottom - m.Top) / 3);
    EXPECT_EQ(w.W->BackBuffer().Pixel(w.W->DropMarker().Left, 30), 0xFFFFFFFFu);
    Xdo("mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return !data.empty(); }));
    const TLog want { "enter text/uri-list 2", "over", "leave", "drop text/uri-list" };
    EXPECT_EQ(log, want);
    EXPECT_EQ(data, "file:///tmp/a%20b.png\r\n");
    EXPECT_TRUE(w.W->DropMarker().IsEmpty());
}

// A top-level window sees the keys of its focused child first and may keep
// them from it; moving it tells its owner.
TEST(GtkHostWindowState, KeyPreviewAndMoves)
{
    TTestWindow w(0, 0, 300, 200);
    auto child = Gtk().CreateWindow(w.W.get(), 120, 80);
    child->SetPosition(10, 10);
    child->SetVisible(true);
    TLog log;
    child->Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState S) { log.push_back("child " + Key(K, S)); };
    w.W->Events.OnKeyPreview = [&](IHostWindow& S, uint16_t& K, TShiftState Sh) {
        log.push_back((&S == w.W.get() ? "preview " : "wrong ") + Key(K, Sh));
        if (K == 'Q')
            K = 0;
    };
    Pump(100);
    child->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return child->Focused(); }));
    Xdo("key b");
    Xdo("key q");
    Pump(100);
    EXPECT_EQ(log, (TLog { "preview 66", "child 66", "preview 81" }));

    int moves = 0;
    w.W->Events.OnMove = [&](IHostWindow&) { ++moves; };
    Xdo("windowmove --sync " + std::to_string(w.Xid()) + " 120 90");
    EXPECT_TRUE(PumpUntil([&] { return moves > 0; }));
    EXPECT_TRUE(PumpUntil([&] { return w.W->BoundsRect().Left == 120; }));
    EXPECT_FALSE(w.W->Maximized());
    EXPECT_EQ(w.W->RestoredBounds().Left, 120);
}

// The page setup dialog shows the paper it is offered (ledger, a paper
// GTK calls by another name) and gives it back under the page setup's name
// when the user clicks OK.
TEST(GtkHostPageSetup, TheDialogShowsTheOfferedPaperAndGivesItBack)
{
    IWindowHost& host = Gtk();
    struct TUser {
        std::string Paper;
        bool Clicked = false;
        int Ticks = 0;
    } user;
    const guint tick = g_timeout_add(
        100,
        +[](gpointer p) -> gboolean {
            auto& u = *static_cast<TUser*>(p);
            GList* all = gtk_window_list_toplevels();
            GtkWidget* dialog = nullptr;
            for (GList* i = all; i && !dialog; i = i->next)
                if (GTK_IS_PAGE_SETUP_UNIX_DIALOG(i->data) && gtk_widget_get_mapped(GTK_WIDGET(i->data)))
                    dialog = GTK_WIDGET(i->data);
            g_list_free(all);
            // Drawn first: most of a second after it maps.
            if (!dialog || ++u.Ticks < 8)
                return G_SOURCE_CONTINUE;
            GtkPageSetup* shown = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog));
            u.Paper = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(shown));
            if (const char* dir = std::getenv("QZ_SHOT_DIR")) {
                const TBitmap32 b = CaptureScreen();
                std::ofstream(std::string(dir) + "/page-setup-ledger.png", std::ios::binary) << EncodePNG(b);
            }
            // OK, clicked where the dialog shows it.
            GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            GtkAllocation a;
            gtk_widget_get_allocation(ok, &a);
            int x = 0, y = 0, ox = 0, oy = 0;
            gtk_widget_translate_coordinates(ok, dialog, a.width / 2, a.height / 2, &x, &y);
            gdk_window_get_origin(gtk_widget_get_window(dialog), &ox, &oy);
            u.Clicked = std::system(("xdotool mousemove --sync " + std::to_string(ox + x) + " " + std::to_string(oy + y)
                                        + " click 1 >/dev/null 2>&1")
                                        .c_str())
                == 0;
            return G_SOURCE_REMOVE;
        },
        &user);
    TPageSetup setup { u"ledger", false, 10, 10, 10, 10 };
    const bool ok = host.PageSetupDialog(setup);
    if (!user.Clicked)
        g_source_remove(tick);
    EXPECT_EQ(user.Paper, "na_ledger") << "the dialog showed another paper";
    EXPECT_TRUE(ok);
    EXPECT_EQ(StringToUTF8(setup.PaperName), "ledger");
    EXPECT_FALSE(setup.Landscape);
}
