// Pop-ups and dialogs as the screen shows them: the root window is read
// back (with a compositor that is what it composed), and each pop-up must
// show there the picture it drew. The suite runs once without and once with
// a compositing manager.

#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <set>

#include "platform/host/headless.h"
#include "windowtest.h"

using namespace qz;

namespace {

size_t ColoursIn(const plat::TBitmap32& B)
{
    std::set<uint32_t> seen;
    for (int y = 0; y < B.Height(); y += 3)
        for (int x = 0; x < B.Width(); x += 3)
            seen.insert(B.Pixel(x, y));
    return seen.size();
}

// The dialog the toolkit shows now (the newest visible top-level window
// that is not one of ours).
GtkWindow* ShownDialog()
{
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WINDOW(l->data);
    g_list_free(all);
    return found;
}

// Runs Modal (which shows a dialog and waits for it) over a window of the
// program, as a program opens its dialogs; once the dialog is drawn,
// compares what the screen shows of it with the dialog window's own pixels,
// then cancels it. A dialog beside the program's windows has shown right
// where the same dialog over one of them was black.
void ExpectDialogOnScreen(const std::function<void()>& Modal)
{
    std::unique_ptr<plat::IHostWindow> under = Gtk().CreateWindow(nullptr, 1200, 950);
    under->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*under))), 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*under)); }));
    Pump(200);
    struct TState {
        plat::TRect Under;
        int Ticks = 0;
        int Differing = -2;
        size_t Colours = 0;
        bool Over = false;
    } st;
    st.Under = ScreenRectOf(*under);
    const guint timer = g_timeout_add(100, [](gpointer p) -> gboolean {
        auto* s = static_cast<TState*>(p);
        GtkWindow* d = ShownDialog();
        if (!d || ++s->Ticks < 5)
            return G_SOURCE_CONTINUE;
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(d));
        gint x = 0, y = 0;
        gdk_window_get_origin(g, &x, &y);
        const int w = gdk_window_get_width(g), h = gdk_window_get_height(g);
        s->Over = x >= s->Under.Left && y >= s->Under.Top && x + w <= s->Under.Right && y + h <= s->Under.Bottom;
        const plat::TBitmap32 screen = CaptureScreen(plat::TRect(x, y, x + w, y + h));
        plat::TBitmap32 own;
        if (GdkPixbuf* pb = gdk_pixbuf_get_from_window(g, 0, 0, w, h)) {
            own.SetSize(w, h);
            const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
            const guchar* px = gdk_pixbuf_get_pixels(pb);
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    const guchar* q = px + yy * stride + xx * n;
                    own.SetPixel(xx, yy, 0xFF000000u | (uint32_t(q[0]) << 16) | (uint32_t(q[1]) << 8) | q[2]);
                }
            g_object_unref(pb);
        }
        s->Differing = Differences(screen, own);
        s->Colours = ColoursIn(screen);
        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }, &st);
    Modal();
    if (st.Differing == -2)
        g_source_remove(timer);
    EXPECT_TRUE(st.Over) << "the dialog lies wholly over the program's window";
    EXPECT_EQ(st.Differing, 0) << (Composited() ? "with" : "without") << " a compositor";
    // A drawn dialog, not a black or empty rectangle.
    EXPECT_GT(st.Colours, 3u);
}

} // namespace

TEST(PopupWindow, QuickClickOpensTheComboListAndTheScreenShowsIt)
{
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 400, 300);
    form->SetVisible(true);
    // Away from the screen's origin, as the toolkit's mistake shows only
    // where window and screen coordinates differ.
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 150, 120);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*form)); }));
    // In a child window, as a combo on a page sits in the page's window.
    std::unique_ptr<plat::IHostWindow> page = Gtk().CreateWindow(form.get(), 300, 200);
    page->SetPosition(40, 30);
    TQzColorCombo combo(&Gtk());
    combo.SetBounds(20, 20, combo.Width(), combo.Height());
    combo.SetParent(page.get());
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*combo.Window())); }));
    Pump(200);
    const plat::TPoint at = combo.Window()->ClientToScreen(plat::TPoint(10, combo.Height() / 2));
    Xdo("mousemove --sync " + std::to_string(at.X) + " " + std::to_string(at.Y));
    // A user's click: the release comes while the list holds the grab, over
    // the combo, and must not pick the item under the same offset of the
    // list.
    // xdotool clicks while the loop runs, as a user's click comes.
    ASSERT_EQ(std::system("(xdotool click 1 >/dev/null 2>&1 &)"), 0);
    Pump(600);
    ASSERT_TRUE(combo.DroppedDown());
    plat::IHostWindow& list = *combo.ListWindow();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(list)); }, 2000));

    plat::THeadlessHost host;
    auto hform = host.CreateWindow(nullptr, 400, 300);
    TQzColorCombo same(&host);
    same.SetBounds(20, 20, same.Width(), same.Height());
    same.SetParent(hform.get());
    same.DropDown();
    host.ProcessMessages();
    const plat::TBitmap32 shown = CaptureScreen(ScreenRectOf(list));
    EXPECT_EQ(Differences(shown, same.ListWindow()->BackBuffer()), 0) << (Composited() ? "with" : "without") << " a compositor";

    Xdo("key Escape");
    combo.CloseUp(false);
}

TEST(PopupWindow, ColourChooserShowsOnScreen)
{
    uint32_t c = 0xFF336699;
    ExpectDialogOnScreen([&] { EXPECT_FALSE(Gtk().ChooseColor(c)); });
}

TEST(PopupWindow, MessageBoxShowsOnScreen)
{
    ExpectDialogOnScreen([&] { Gtk().MessageBox(u"Shown on the screen", u"Test", plat::mbOKCancel); });
}

TEST(PopupWindow, SaveDialogShowsOnScreen)
{
    plat::String name = u"page.html";
    ExpectDialogOnScreen([&] { EXPECT_FALSE(Gtk().SaveFileDialog(name, u"Pages|*.html")); });
}

// The library's own printing asks the desktop's print dialog (and prints
// nothing when it is cancelled) instead of sending the job unasked.
TEST(PopupWindow, PanelPrintShowsThePrintDialogOnScreen)
{
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 300, 200);
    TQzPanel panel(&Gtk());
    panel.SetBounds(300, 200);
    panel.SetParent(form.get());
    panel.LoadFromString(u"<html><body><p>A page to print</p></body></html>");
    form->SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*panel.Window())); }));
    bool printDialog = false;
    ExpectDialogOnScreen([&] {
        const guint t = g_timeout_add(50, [](gpointer p) -> gboolean {
            if (GtkWindow* d = ShownDialog(); d && GTK_IS_PRINT_UNIX_DIALOG(d))
                *static_cast<bool*>(p) = true;
            return G_SOURCE_CONTINUE;
        }, &printDialog);
        panel.Print(nullptr);
        g_source_remove(t);
    });
    EXPECT_TRUE(printDialog);
}

// A right click on a page whose element carries popup-menu items opens
// them in a menu (the program set none), and the screen shows it.
TEST(PopupWindow, RightClickMenuOfThePageShowsOnScreen)
{
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 300, 200);
    TQzPanel panel(&Gtk());
    panel.SetBounds(300, 200);
    panel.SetParent(form.get());
    panel.LoadFromString(u"<html><body style='margin:0'><div style='height:100px;background:#eef'>area<popup-menu>"
                         u"<item caption='<b>First</b> item'></item><item caption='Second'></item></popup-menu></div></body></html>");
    form->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 120, 90);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*panel.Window())); }));
    Pump(200);
    const plat::TPoint at = panel.Window()->ClientToScreen(plat::TPoint(40, 40));
    Xdo("mousemove --sync " + std::to_string(at.X) + " " + std::to_string(at.Y));
    ASSERT_EQ(std::system("(xdotool click 3 >/dev/null 2>&1 &)"), 0);
    ASSERT_TRUE(PumpUntil([&] { return panel.ShownPopupMenu() != nullptr; }, 2000));
    plat::IHostWindow* menu = panel.ShownPopupMenu()->MenuWindow(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*menu)); }, 2000));
    Pump(300);
    // Still open after the release that ended the click.
    ASSERT_NE(panel.ShownPopupMenu(), nullptr);
    const plat::TBitmap32 shown = CaptureScreen(ScreenRectOf(*menu));
    EXPECT_EQ(Differences(shown, menu->BackBuffer()), 0) << (Composited() ? "with" : "without") << " a compositor";
    EXPECT_GT(ColoursIn(shown), 3u);
    Xdo("key Escape");
    panel.ShownPopupMenu() ? panel.ShownPopupMenu()->CloseMenu() : void();
}

// The panel's floating hint over a window of its program shows on the
// screen the page it drew.
TEST(PopupWindow, FloatHintOverTheProgramsWindowShowsOnScreen)
{
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 500, 400);
    form->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 100, 80);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*form)); }));
    Pump(200);
    TQzFloatWindow hint(&Gtk());
    hint.Show(180, 160, 300, 200,
        u"<div style='width:180px;height:60px;background:#ffd;color:#036;border:1px solid #963'>A <b>hint</b> over the form</div>",
        nullptr, fwaNone);
    plat::IHostWindow& shown = *hint.Panel()->Window();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(shown)); }, 3000));
    Pump(300);
    const plat::TRect at = ScreenRectOf(shown), over = ScreenRectOf(*form);
    ASSERT_TRUE(at.Left >= over.Left && at.Top >= over.Top && at.Right <= over.Right && at.Bottom <= over.Bottom);
    const plat::TBitmap32 screen = CaptureScreen(at);
    EXPECT_EQ(Differences(screen, shown.BackBuffer()), 0) << (Composited() ? "with" : "without") << " a compositor";
    EXPECT_GT(ColoursIn(screen), 3u);
    hint.Hide(true);
}

// A balloon hint over its program's window shows its rounded box and stem,
// and around them the window beneath, not the key colour it paints there.
TEST(PopupWindow, BalloonHintShowsItsShapeOverTheWindowBeneath)
{
    constexpr uint32_t beneath = 0xFF4080C0;
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 500, 400);
    form->Events.OnPaint = [](plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty) {
        for (const plat::TRect& r : Dirty)
            W.BackBuffer().FillRect(r.Left, r.Top, r.Right, r.Bottom, beneath);
        W.Present(Dirty);
    };
    form->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 100, 80);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*form)); }));
    Pump(200);
    TQzBalloonHint hint(&Gtk());
    hint.Description = u"A <b>balloon</b> hint";
    hint.ShowHint(form->ClientToScreen(plat::TPoint(60, 60)));
    plat::IHostWindow& shown = *hint.HintWindow();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(shown)); }, 3000));
    Pump(300);
    const plat::TRect at = ScreenRectOf(shown);
    const plat::TBitmap32 screen = CaptureScreen(at);
    const plat::TBitmap32& own = shown.BackBuffer();
    ASSERT_EQ(screen.Width(), own.Width());
    ASSERT_EQ(screen.Height(), own.Height());
    int keyed = 0;
    plat::TBitmap32 expected = own;
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x)
            if ((own.Pixel(x, y) & 0xFFFFFF) == (QzBalloonKeyColor & 0xFFFFFF)) {
                expected.SetPixel(x, y, beneath);
                ++keyed;
            }
    EXPECT_GT(keyed, 0) << "the balloon leaves its corners and the stem's sides to the key";
    EXPECT_EQ(Differences(screen, expected), 0) << (Composited() ? "with" : "without") << " a compositor";
    hint.HideHint();
}
