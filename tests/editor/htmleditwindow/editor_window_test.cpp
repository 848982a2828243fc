// The editor as a user meets it: a GTK window on the X server, clicks,
// drags and keys from xdotool, the caret read back from the screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "platform/graphics/imagecodecs.h"
#include "windowtest.h"
#include "../../common/spare_keysym.h"

namespace qz {

namespace {

// Fixture that each test here builds on its stack: a top-level host window with the HTML editor
// inside, already focused when the constructor returns. The tests send input through Click, Key or
// Xdo, which reach the editor as X events, and then read the result from Ed directly. Form is the
// parent of Ed, so it must be created before it and outlive it.
struct TEditorWindow {
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<THtmlEditor> Ed;
    static constexpr int W = 500, H = 300;

    explicit TEditorWindow(const plat::String& Html)
    {
        // The host has to be set before the window and the editor are created; the destructor
        // clears it again last.
        plat::SetWindowHost(&Gtk());
        Form = Gtk().CreateWindow(nullptr, W, H);
        Ed = std::make_unique<THtmlEditor>(&Gtk());
        Ed->SetBounds(W, H);
        Ed->SetParent(Form.get());
        Ed->HTML().SetText(Html);
        Form->SetVisible(true);
        // At the screen origin the editor covers 500 by 300 pixels, which lets a test place a
        // second window at fixed coordinates without overlap.
        gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*Form))), 0, 0);
        // Mapping happens through the event loop, so events are pumped until the editor's layout
        // is on the screen. Activating or focusing it earlier could have no effect.
        PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*Ed->Window())); });
        // The pattern . matches a window with a non-empty name, and --sync makes xdotool wait for
        // a match and then for the activation. The toplevel has to be active before the editor
        // inside it can receive keys.
        Xdo("search --sync --name . windowactivate --sync");
        Ed->Window()->SetFocus();
        PumpUntil([&] { return Ed->HasFocus(); });
        Pump(200);
    }
    ~TEditorWindow()
    {
        // The editor goes before the form that parents it. The pump then lets pending destroy
        // events run while the window host is still set.
        Ed.reset();
        Form.reset();
        Pump(50);
        plat::SetWindowHost(nullptr);
    }
    // Walks the document in element order and returns the first text element whose content begins
    // with Start, or null. The match is by prefix at the time of the call: after the user types in
    // front of a word, the old prefix no longer finds it.
    TTextElement* Text(const plat::String& Start)
    {
        for (TElement* e = Ed->Document(); e; e = e->NextElement())
            if (e->IsText() && static_cast<TTextElement*>(e)->Content().starts_with(Start))
                return static_cast<TTextElement*>(e);
        return nullptr;
    }
    // The screen point of a document point.
    plat::TPoint Screen(float X, float Y)
    {
        // Fractions are cut off, and no scroll offset is applied, so document and client
        // coordinates are taken as equal. That fits these short pages, which start unscrolled.
        return Ed->Window()->ClientToScreen(plat::TPoint(int(X), int(Y)));
    }
    // Clicks at a fraction of the width of the text's first line, halfway down it: 0 is the left
    // edge, 1 the right edge. With Left 8 and Right 48, a Frac of 0.5 gives x 28. T must not be
    // null and must already be laid out.
    void Click(TTextElement* T, float Frac)
    {
        const plat::TRectF r = T->LineBlocks.First()->RealRect();
        const plat::TPoint p = Screen(r.Left + (r.Right - r.Left) * Frac, (r.Top + r.Bottom) / 2);
        Xdo("mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1");
        Pump(100);
    }
    // K may hold several keys separated by spaces; xdotool sends them in order and events are
    // pumped once, after the last.
    void Key(const std::string& K)
    {
        Xdo("key " + K);
        Pump(100);
    }
    // Text of the element the caret is in, or an empty string when the current element is not
    // text.
    plat::String Content() { return Ed->CurrentIsText() ? Ed->CurrentText()->Content() : plat::String(); }
};

const char16_t* Page = u"<body style='font: 16px sans-serif'><p>alpha beta gamma</p><p>second line here</p>"
                       u"<p>third</p></body>";

// GTEST_SKIP returns from the test body, so each test asks this before it builds a TEditorWindow.
bool HasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

} // namespace

TEST(EditorWindow, ClickPlacesTheCaretAndKeysMoveIt)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    TTextElement* a = w.Text(u"alpha");
    ASSERT_NE(a, nullptr);
    w.Click(a, 0.0f);
    EXPECT_EQ(w.Ed->Current(), a);
    // Caret positions count from 1 and name the gap before a character: 1 is before the first
    // letter, and 17 is after the last of the 16 characters in the first paragraph.
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 1);
    w.Key("End");
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 17);
    w.Key("Home");
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 1);
    w.Key("ctrl+Right");
    // "alpha" and its space take positions 1 to 6, so the next word starts at 7.
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 7);
    w.Key("Right");
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 8);
    w.Key("Down");
    EXPECT_EQ(w.Content(), u"second line here");
    w.Key("ctrl+End");
    EXPECT_EQ(w.Content(), u"third");
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 6);
    w.Key("ctrl+Home");
    EXPECT_EQ(w.Content(), u"alpha beta gamma");
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 1);
    w.Key("shift+Right shift+Right shift+Right");
    EXPECT_EQ(w.Ed->Selection()->Text(), u"alp");
    w.Key("ctrl+a");
    EXPECT_TRUE(w.Ed->Selection()->AllSelected());
}

TEST(EditorWindow, ADragSelects)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    TTextElement* a = w.Text(u"alpha");
    const plat::TRectF r = a->LineBlocks.First()->RealRect();
    // One pixel inside the text at both ends, so that the press and the release land on the text
    // itself.
    const plat::TPoint from = w.Screen(r.Left + 1, (r.Top + r.Bottom) / 2);
    TTextElement* s = w.Text(u"second");
    const plat::TRectF r2 = s->LineBlocks.First()->RealRect();
    const plat::TPoint to = w.Screen(r2.Right - 1, (r2.Top + r2.Bottom) / 2);
    Xdo("mousemove --sync " + std::to_string(from.X) + " " + std::to_string(from.Y) + " mousedown 1");
    // A stop halfway across, at the height of the target, gives the editor a motion event with the
    // button held before the final one.
    Xdo("mousemove --sync " + std::to_string((from.X + to.X) / 2) + " " + std::to_string(to.Y));
    Xdo("mousemove --sync " + std::to_string(to.X) + " " + std::to_string(to.Y) + " mouseup 1");
    Pump(200);
    EXPECT_TRUE(w.Ed->Selected());
    EXPECT_EQ(w.Ed->Selection()->RealStartElement(), a);
    // The selection starts where the button went down, and the caret follows the pointer to the
    // other paragraph.
    EXPECT_EQ(w.Ed->Current(), s);
}

TEST(EditorWindow, TheCaretBlinksOnScreenAndHidesWithoutFocus)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    w.Click(w.Text(u"second"), 0.5f);
    const int cx = w.Ed->Caret.X, cy = w.Ed->Caret.Y, ch = w.Ed->Caret.Height;
    // Two captures at other blink phases differ, and only at the caret.
    plat::TBitmap32 first = CaptureWindow(*w.Ed->Window(), 300, 150);
    int differing = 0, outside = 0;
    // Stops at the first capture that differs from the starting one. Up to 12 waits of 130 give
    // the caret time to change phase, whichever phase the first capture caught.
    for (int i = 0; i < 12 && differing == 0; ++i) {
        Pump(130);
        plat::TBitmap32 next = CaptureWindow(*w.Ed->Window(), 300, 150);
        // The loops below index both bitmaps with the size of the new one, so a different width
        // must end the test here.
        ASSERT_EQ(next.Width(), first.Width());
        for (int y = 0; y < next.Height(); ++y)
            for (int x = 0; x < next.Width(); ++x)
                if (next.Pixel(x, y) != first.Pixel(x, y)) {
                    ++differing;
                    // Tolerates 3 pixels on either side of the caret and 2 above and below. With
                    // cx at 100, columns 97 to 103 count as the caret.
                    if (x < cx - 3 || x > cx + 3 || y < cy - 2 || y > cy + ch + 2)
                        ++outside;
                }
    }
    EXPECT_GT(differing, 0) << "the caret does not blink";
    // Kept beside the test program, for a person to look at.
    const std::string png = plat::EncodePNG(first);
    // An ofstream does not create directories, so this comes first; it does no harm when the
    // directory is already there.
    std::filesystem::create_directories("editor-captures");
    std::ofstream("editor-captures/caret.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    EXPECT_EQ(outside, 0);
    // Another window takes the focus: the caret goes.
    auto other = Gtk().CreateWindow(nullptr, 100, 100);
    other->SetVisible(true);
    // Clear of the editor at the origin. The click at 850, 650 falls in the middle of this 100 by
    // 100 window.
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*other))), 800, 600);
    Pump(300);
    other->SetFocus();
    // A click on the other window gives it the focus, as the user would.
    Xdo("mousemove --sync 850 650 click 1");
    ASSERT_TRUE(PumpUntil([&] { return !w.Ed->HasFocus(); }, 2000)) << "the focus did not move";
    EXPECT_FALSE(w.Ed->CaretVisibleFlag());
    // Nothing blinks any more.
    const plat::TBitmap32 a = CaptureWindow(*w.Ed->Window(), 300, 150);
    int changed = 0;
    for (int i = 0; i < 10; ++i) {
        Pump(130);
        const plat::TBitmap32 b = CaptureWindow(*w.Ed->Window(), 300, 150);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                changed += b.Pixel(x, y) != a.Pixel(x, y);
    }
    // The sum runs over all ten captures, so a single pixel that changed in one of them fails the
    // test.
    EXPECT_EQ(changed, 0);
}

// Typing, Enter, Backspace across the join, Ctrl+Backspace, Delete and
// undo, from the keyboard as xdotool sends it.
TEST(EditorWindow, TypingEnterAndDeleting)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    // Returns what lies between the opening body tag and the last closing one, without trailing
    // line breaks. The tag is taken to end at the first > after <body, which holds while no body
    // attribute contains that character.
    auto body = [&] {
        const plat::String h = w.Ed->Document()->OuterHTML();
        const size_t start = h.find(u'>', h.find(u"<body")) + 1;
        plat::String b = h.substr(start, h.rfind(u"</body>") - start);
        while (!b.empty() && (b.back() == u'\n' || b.back() == u'\r'))
            b.pop_back();
        return b;
    };
    w.Click(w.Text(u"third"), 1.0f);
    ASSERT_EQ(w.Ed->Caret.CurrentChar, 6);
    Xdo("type --delay 60 'ly seen'");
    Pump(200);
    EXPECT_EQ(w.Content(), u"thirdly seen");
    w.Key("Left Left Left Left Return");
    // Four steps left from the end put the caret before "seen". The space is now last in its
    // paragraph, where HTML would collapse it, so it is written as &nbsp; and stays so after the
    // join.
    EXPECT_EQ(body(), u"<p>alpha beta gamma</p><p>second line here</p><p>thirdly&nbsp;</p><p>seen</p>");
    // Backspace at the new paragraph's start joins it back.
    w.Key("BackSpace");
    EXPECT_EQ(body(), u"<p>alpha beta gamma</p><p>second line here</p><p>thirdly&nbsp;seen</p>");
    w.Key("End ctrl+BackSpace");
    EXPECT_EQ(body(), u"<p>alpha beta gamma</p><p>second line here</p><p>thirdly&nbsp;</p>");
    w.Key("ctrl+Home Delete Delete");
    EXPECT_EQ(w.Content().substr(0, 3), u"pha");
    const std::string png = plat::EncodePNG(CaptureWindow(*w.Ed->Window(), 400, 120));
    std::filesystem::create_directories("editor-captures");
    std::ofstream("editor-captures/typing.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    // Each deletion is its own undo step: two take back the Deletes at the top, the third brings
    // back the word that Ctrl+Backspace removed.
    w.Key("ctrl+z ctrl+z ctrl+z");
    EXPECT_EQ(body(), u"<p>alpha beta gamma</p><p>second line here</p><p>thirdly&nbsp;seen</p>");
}

TEST(EditorWindow, SignsByShortcutAndDeletingEverything)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    w.Click(w.Text(u"third"), 1.0f);
    ASSERT_EQ(w.Ed->Caret.CurrentChar, 6);
    // ctrl+minus names the key by what it types unshifted.
    w.Key("ctrl+alt+c ctrl+alt+r ctrl+alt+t ctrl+minus ctrl+alt+minus ctrl+alt+period ctrl+shift+space");
    EXPECT_EQ(w.Content(), u"third\u00A9\u00AE\u2122\u2013\u2014\u2026\u00A0");
    // The five letters of "third" and seven signs make 12 characters, so the caret stands at 13.
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 13);
    const std::string png = plat::EncodePNG(CaptureWindow(*w.Ed->Window(), 400, 120));
    std::filesystem::create_directories("editor-captures");
    std::ofstream("editor-captures/signs.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    w.Key("ctrl+a Delete");
    // Deleting everything leaves one paragraph holding a non-breaking space, not an empty body.
    EXPECT_EQ(ElementCast(w.Ed->Document()->Body())->InnerHTML(), u"<p>&nbsp;</p>");
    w.Key("ctrl+z");
    EXPECT_EQ(w.Text(u"third")->Content(), u"third\u00A9\u00AE\u2122\u2013\u2014\u2026\u00A0");
}

// Shift+Delete cuts what Shift+arrows selected: another program reads it
// from the clipboard, and one undo brings it back.
TEST(EditorWindow, ShiftDeleteCutsToTheClipboard)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    w.Click(w.Text(u"third"), 1.0f);
    ASSERT_EQ(w.Ed->Caret.CurrentChar, 6);
    w.Key("shift+Left shift+Left shift+Left");
    ASSERT_TRUE(w.Ed->Selected());
    w.Key("shift+Delete");
    EXPECT_EQ(w.Text(u"th")->Content(), u"th");
    // The X clipboard has no store of its own: the program that owns it answers each request from
    // its event loop. The reader therefore runs on another thread while this one keeps pumping;
    // waiting for it here without pumping would leave xclip without an answer.
    auto out = std::async(std::launch::async, [] {
        std::string r;
        if (FILE* p = popen("xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null", "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                r.append(buf, n);
            pclose(p);
        }
        return r;
    });
    PumpUntil([&] { return out.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000);
    EXPECT_EQ(out.get(), "ird");
    w.Key("ctrl+z");
    // The prefix "th" matches both the cut text and the restored one, so the same lookup serves
    // before and after the undo.
    EXPECT_EQ(w.Text(u"th")->Content(), u"third");
}

// xdotool types the emoji with a key that has it, as a layout with the
// character would: the editor gets its two halves in order and types one
// character.
TEST(EditorWindow, ATypedEmojiArrivesAsOnePair)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    // X keysyms for Unicode characters are 0x1000000 plus the code point, here U+1F600. The key
    // must be mapped before xdotool types it.
    test::TSpareKeysym key(0x101F600);
    ASSERT_TRUE(PumpUntil([&] { return key.Mapped(); }));
    w.Click(w.Text(u"third"), 0.0f);
    plat::String typed;
    // Called once per UTF-16 unit, so the emoji arrives in two calls, and typed shows their order.
    // The handler leaves c unchanged, which lets the character through.
    w.Ed->OnKeyPress = [&](plat::TObject*, char16_t& c) { typed += c; };
    Xdo("type --delay 100 x\xF0\x9F\x98\x80");
    Pump(300);
    EXPECT_EQ(typed, u"x\U0001F600");
    EXPECT_EQ(w.Content(), u"x\U0001F600third");
    // Positions count UTF-16 units: x is one and the emoji two, so the caret is at 4.
    EXPECT_EQ(w.Ed->Caret.CurrentChar, 4);
}

// With GTK's simple input method, Ctrl+Shift+U starts a code point: its
// pre-edit shows in the editor's own window at the caret, and space types
// the character as one step (the underline and direction shortcuts never
// see the keys).
TEST(EditorWindow, CtrlShiftUShowsThePreeditThenTypesTheCharacter)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(Page);
    const plat::String before = w.Ed->Document()->OuterHTML();
    w.Click(w.Text(u"third"), 1.0f);
    ASSERT_EQ(w.Ed->Caret.CurrentChar, 6);
    // The screen area is captured, not the editor's window alone, so a pre-edit drawn in a
    // separate popup over it would show up as a difference too.
    const plat::TRect screen = ScreenRectOf(*w.Ed->Window());
    const plat::TBitmap32 plain = CaptureScreen(screen);
    Xdo("key ctrl+shift+u");
    Xdo("type --delay 60 20ac");
    Pump(200);
    TTextElement* pre = w.Text(u"u20ac");
    ASSERT_NE(pre, nullptr) << "no pre-edit in the page";
    // The pre-edit is an element in the document's chain, yet the serialized page must not contain
    // it.
    EXPECT_EQ(w.Ed->Document()->OuterHTML(), before);
    const plat::TBitmap32 composing = CaptureScreen(screen);
    // The pre-edit's pixels are on the screen, right of the caret's text.
    const plat::TRectF r = pre->LineBlocks.First()->RealRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < composing.Height(); ++y)
        for (int x = 0; x < composing.Width(); ++x)
            if (composing.Pixel(x, y) != plain.Pixel(x, y))
                ++(x >= int(r.Left) - 2 && x <= int(r.Right) + 2 && y >= int(r.Top) - 2 && y <= int(r.Bottom) + 2 ? inside
                                                                                                              : outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    const std::string png = plat::EncodePNG(composing);
    std::filesystem::create_directories("editor-captures");
    std::ofstream("editor-captures/preedit.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    Xdo("key space");
    Pump(200);
    EXPECT_EQ(w.Text(u"u20ac"), nullptr);
    EXPECT_EQ(w.Content(), u"third\u20AC");
    EXPECT_EQ(w.Text(u"third")->Parent()->GetAttribute(u"style"), u"");
    w.Key("ctrl+z");
    // One undo gives back the exact page from before, so neither the pre-edit nor its removal may
    // leave steps of their own.
    EXPECT_EQ(w.Ed->Document()->OuterHTML(), before);
}

} // namespace qz

namespace qz {

// With change tracking on, what the user types and deletes in the window
// stays visible as marks the page's own style sheet shows.
TEST(EditorWindow, ChangeTrackingMarksTypingAndDeleting)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    TEditorWindow w(u"<head><style>._added { color: green } ._deleted { color: red; text-decoration: line-through }"
                    u"</style></head><body style='font: 20px sans-serif'><p>alpha beta</p></body>");
    w.Ed->TrackChanges = true;
    w.Ed->Author = u"Ann";
    // A fixed clock makes the time in the marks predictable, so the whole title can be compared.
    // It is set, like the author, before the first key that changes text.
    w.Ed->ChangeClock = [] { return plat::EncodeDate(2026, 12, 25) + plat::EncodeTime(10, 30, 0, 0); };
    w.Click(w.Text(u"alpha"), 0.5f);
    w.Key("End");
    ASSERT_EQ(w.Ed->Caret.CurrentChar, 11);
    Xdo("type --delay 60 ' new'");
    Pump(200);
    // From position 3 the two Deletes mark "ph". The second reaches the h because the caret moves
    // past the p, which stays in the text. Backspace then takes the w out of text that is itself a
    // tracked addition, so it disappears without a deletion mark.
    w.Key("Home Right Right Delete Delete End BackSpace");
    const plat::String h = w.Ed->Document()->OuterHTML();
    // The author's name stands in bold markup inside the title, so its angle brackets are escaped.
    // The leading space and the closing > let this piece follow the class attribute directly.
    const plat::String mark = u" title=\"&lt;b&gt;Ann&lt;/b&gt; 2026-12-25 10:30:00\">";
    EXPECT_NE(h.find(u"<p>al<span class=\"_deleted\"" + mark + u"ph</span>a beta<span class=\"_added\"" + mark
                  + u"&nbsp;ne</span></p>"),
        plat::String::npos)
        << plat::StringToUTF8(h);
    const std::string png = plat::EncodePNG(CaptureWindow(*w.Ed->Window(), 400, 80));
    std::filesystem::create_directories("editor-captures");
    std::ofstream("editor-captures/tracking.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    w.Ed->ApplyAllChanges();
    // Applying the changes drops the deleted "ph" with its span. The added text stays in a span
    // that has lost its class but keeps its title.
    EXPECT_NE(w.Ed->Document()->OuterHTML().find(u"<p>ala beta<span title="), plat::String::npos);
    w.Key("ctrl+z");
    // Applying all changes is one undo step, and undoing it restores both marks exactly.
    EXPECT_EQ(w.Ed->Document()->OuterHTML(), h);
}

} // namespace qz
