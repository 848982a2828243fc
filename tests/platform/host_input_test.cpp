// The headless host's keyboard, focus, input-method and caret services:
// what an editor window relies on, driven as the desktop would drive them.

#include <gtest/gtest.h>

#include "platform/host/headless.h"
#include "platform/threads/clock.h"

using namespace plat;

namespace {

// Records every key, focus and input-method event of a window as text.
struct TRecorder {
    std::vector<std::string> Log;
    explicit TRecorder(IHostWindow& W)
    {
        auto& e = W.Events;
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
    }
    static std::string Key(uint16_t K, TShiftState S)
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
    std::vector<std::string> Take() { return std::exchange(Log, {}); }
};

using TLog = std::vector<std::string>;

} // namespace

TEST(HeadlessInput, StrokesTypeWhatTheDesktopTypes)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 100, 100);
    auto& win = static_cast<THeadlessWindow&>(*w);
    TRecorder rec(win);
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        char16_t Char;
        TLog Want;
    };
    const TCase cases[] = {
        // Ctrl+letter types its control character, not the letter.
        { 'B', { ssCtrl }, 0, { "down 66 ctrl", "press 2", "up 66 ctrl" } },
        { 'Z', { ssCtrl, ssShift }, 0, { "down 90 ctrl shift", "press 26", "up 90 ctrl shift" } },
        { vk::Back, { ssCtrl }, 0, { "down 8 ctrl", "press 127", "up 8 ctrl" } },
        { vk::Return, { ssCtrl }, 0, { "down 13 ctrl", "press 10", "up 13 ctrl" } },
        { vk::Back, {}, 0, { "down 8", "press 8", "up 8" } },
        { vk::Escape, {}, 0, { "down 27", "press 27", "up 27" } },
        // Alt types nothing; arrows type nothing.
        { 'B', { ssAlt }, 0, { "down 66 alt", "up 66 alt" } },
        { vk::Left, {}, 0, { "down 37", "up 37" } },
        { 'A', { ssShift }, u'A', { "down 65 shift", "press 65", "up 65 shift" } },
        // The modifier keys report their sides.
        { vk::LShift, { ssShift }, 0, { "down 160 shift", "up 160 shift" } },
        { vk::RControl, { ssCtrl }, 0, { "down 163 ctrl", "up 163 ctrl" } },
        // Enter is wanted at first, Tab is not: it moves the focus.
        { vk::Return, {}, 0, { "down 13", "press 13", "up 13" } },
        { vk::Tab, {}, 0, {} },
    };
    for (const TCase& c : cases) {
        win.Stroke(c.Key, c.Shift, c.Char);
        EXPECT_EQ(rec.Take(), c.Want) << "key " << c.Key;
    }
    EXPECT_EQ(win.KeysPassedOn, 1);
    win.SetWantsKeys(true, false);
    win.Stroke(vk::Tab, { ssShift });
    win.Stroke(vk::Return);
    EXPECT_EQ(rec.Take(), (TLog { "down 9 shift", "press 9", "up 9 shift" }));
    EXPECT_EQ(win.KeysPassedOn, 2);
}

TEST(HeadlessInput, KeyStateDuringKeyEventsAndCancelledKeys)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 100, 100);
    auto& win = static_cast<THeadlessWindow&>(*w);
    std::vector<bool> seen;
    int presses = 0;
    win.Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState) {
        seen = { host.KeyPressed(vk::Shift), host.KeyPressed(vk::LShift), host.KeyPressed(vk::RShift) };
        if (K == 'I')
            K = 0;
    };
    win.Events.OnKeyPress = [&](IHostWindow&, char16_t&) { ++presses; };
    win.Stroke(vk::LShift, { ssShift });
    EXPECT_EQ(seen, (std::vector<bool> { true, true, false }));
    EXPECT_TRUE(host.Keys.empty());
    // A key-down set to 0 types nothing (Ctrl+I would type a Tab).
    win.Stroke('I', { ssCtrl });
    EXPECT_EQ(presses, 0);
    win.Stroke('J', { ssCtrl });
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(vk::PlainKey(vk::RMenu), vk::Menu);
    EXPECT_EQ(vk::PlainKey('A'), 'A');
}

TEST(HeadlessInput, TypedTextAndImeResultsComeAsUtf16Units)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 100, 100);
    auto& win = static_cast<THeadlessWindow&>(*w);
    TRecorder rec(win);
    win.TypeText(u"a\U0001F600");
    EXPECT_EQ(rec.Take(), (TLog { "press 97", "press 55357", "press 56832" }));

    win.InjectImeStart();
    win.InjectImeComposition(u"u20ac", 5);
    win.InjectImeResult(u"\u20AC");
    win.InjectImeEnd();
    EXPECT_EQ(rec.Take(), (TLog { "ime start", "ime 'u20ac' 5", "ime result €", "ime end" }));
    // Without a result handler the result is typed.
    win.Events.OnImeResult = nullptr;
    win.InjectImeResult(u"\u00E9\U0001F600");
    EXPECT_EQ(rec.Take(), (TLog { "press 233", "press 55357", "press 56832" }));
}

TEST(HeadlessInput, FocusMovesBetweenWindowsWithItsEvents)
{
    THeadlessHost host;
    auto a = host.CreateWindow(nullptr, 100, 100), b = host.CreateWindow(nullptr, 100, 100);
    auto& wa = static_cast<THeadlessWindow&>(*a);
    auto& wb = static_cast<THeadlessWindow&>(*b);
    TRecorder ra(wa), rb(wb);
    wa.SetFocus();
    wa.SetFocus();
    EXPECT_EQ(ra.Take(), (TLog { "focus in" }));
    wb.InjectFocus(true);
    EXPECT_EQ(ra.Take(), (TLog { "focus out" }));
    EXPECT_EQ(rb.Take(), (TLog { "focus in" }));
    EXPECT_TRUE(wb.Focused());
    // The desktop takes the focus away from the program.
    wa.InjectFocus(false);
    EXPECT_TRUE(rb.Take().empty());
    wb.InjectFocus(false);
    EXPECT_EQ(rb.Take(), (TLog { "focus out" }));
    EXPECT_EQ(host.FocusedWindow(), nullptr);
    b.reset();
    wa.SetFocus();
    EXPECT_EQ(host.FocusedWindow(), &wa);
}

TEST(HeadlessInput, CaretBlinksOnTheHostTimersWhileFocusedAndShown)
{
    auto clock = std::make_shared<TFakeClock>();
    TClockOverride use(clock);
    THeadlessHost host;
    host.CaretBlinkTime = 1000;
    auto w = host.CreateWindow(nullptr, 200, 100);
    auto& win = static_cast<THeadlessWindow&>(*w);
    win.CreateCaret(1, 16);
    win.SetCaretPos(10, 20);
    EXPECT_EQ(win.CaretRect(), TRect(10, 20, 11, 36));
    EXPECT_EQ(win.ImeCaretRect(), TRect(10, 20, 11, 36));
    EXPECT_FALSE(win.CaretVisible()); // made hidden
    win.ShowCaret();
    EXPECT_FALSE(win.CaretVisible()); // not focused
    win.InjectFocus(true);
    EXPECT_TRUE(win.CaretVisible());
    auto phases = [&](int N) {
        std::string r;
        for (int i = 0; i < N; ++i) {
            clock->Advance(500);
            host.ProcessMessages();
            r += win.CaretVisible() ? '1' : '0';
        }
        return r;
    };
    EXPECT_EQ(phases(4), "0101");
    clock->Advance(250);
    host.ProcessMessages();
    // A move shows it at once and starts the cycle again.
    win.SetCaretPos(30, 20);
    EXPECT_TRUE(win.CaretVisible());
    clock->Advance(499);
    host.ProcessMessages();
    EXPECT_TRUE(win.CaretVisible());
    EXPECT_EQ(phases(1), "0");
    // Hiding is not counted: one show after two hides shows it.
    win.HideCaret();
    win.HideCaret();
    EXPECT_FALSE(win.CaretVisible());
    win.ShowCaret();
    EXPECT_TRUE(win.CaretVisible());
    // Focus loss hides it; it comes back with the focus.
    win.InjectFocus(false);
    EXPECT_FALSE(win.CaretVisible());
    EXPECT_EQ(phases(3), "000");
    win.InjectFocus(true);
    EXPECT_TRUE(win.CaretVisible());
    // The input method's window can be placed apart from the caret.
    win.SetImeCaretRect(TRect(0, 0, 50, 20));
    EXPECT_EQ(win.ImeCaretRect(), TRect(0, 0, 50, 20));
    // A blink time of 0 is a steady caret.
    host.CaretBlinkTime = 0;
    win.SetCaretPos(30, 40);
    EXPECT_EQ(phases(4), "1111");
    win.DestroyCaret();
    EXPECT_FALSE(win.CaretVisible());
    EXPECT_FALSE(win.CaretShown());
}

// As the desktop's entries do, the caret stops blinking, drawn, after the
// blink timeout without input; a key or a click starts it again.
TEST(HeadlessInput, CaretStopsBlinkingAfterTheTimeoutWithoutInput)
{
    auto clock = std::make_shared<TFakeClock>();
    TClockOverride use(clock);
    THeadlessHost host;
    host.CaretBlinkTime = 1000;
    host.CaretBlinkTimeout = 3;
    auto w = host.CreateWindow(nullptr, 200, 100);
    auto& win = static_cast<THeadlessWindow&>(*w);
    win.CreateCaret(1, 16);
    win.ShowCaret();
    win.InjectFocus(true);
    auto phases = [&](int N) {
        std::string r;
        for (int i = 0; i < N; ++i) {
            clock->Advance(500);
            host.ProcessMessages();
            r += win.CaretVisible() ? '1' : '0';
        }
        return r;
    };
    // Three seconds of blinking, then steady and drawn.
    EXPECT_EQ(phases(10), "0101011111");
    // A key blinks it again, counted from the key.
    win.KeyDown(vk::Shift, {});
    EXPECT_EQ(phases(8), "01010111");
    win.MouseDown(mbLeft, {}, 5, 5);
    EXPECT_EQ(phases(2), "01");
    // Typing before the timeout counts anew: the caret blinks on.
    EXPECT_EQ(phases(3), "010");
    win.KeyPress(u'a');
    EXPECT_EQ(phases(5), "10101");
    // 0: blinks for as long as it shows.
    host.CaretBlinkTimeout = 0;
    win.SetCaretPos(1, 1);
    EXPECT_EQ(phases(12), "010101010101");
}

TEST(HeadlessInput, ClosingASecondWindowLeavesTheLoopRunning)
{
    THeadlessHost host;
    auto main = host.CreateWindow(nullptr, 100, 100);
    auto second = host.CreateWindow(nullptr, 100, 100);
    auto& wm = static_cast<THeadlessWindow&>(*main);
    auto& ws = static_cast<THeadlessWindow&>(*second);
    std::vector<std::string> log;
    ws.Events.OnClose = [&](IHostWindow& W) {
        log.push_back(W.Visible() ? "closed shown" : "closed");
        second.reset();
    };
    wm.Events.OnClose = [&](IHostWindow&) { log.push_back("main closed"); };
    int ticks = 0;
    host.SetTimer(1, [&] {
        ++ticks;
        if (ticks == 1)
            ws.InjectClose();
        else if (ticks == 3)
            wm.InjectClose();
        else if (ticks > 50)
            host.Quit(); // the loop would never end
    });
    host.Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log, (std::vector<std::string> { "closed", "main closed" }));
    EXPECT_FALSE(wm.Visible());
}
