// The demo on a real display: the side bar's entries clicked with xdotool,
// each page captured from the X server (none may be blank), the check mark
// following the selection, and the window closed cleanly.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/UnitMain.h"
#include "app/frames/pages.h"
#include "app/startup.h"
#include "htmldraw/element/element.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

using namespace qz;

namespace {

plat::IWindowHost& Gtk()
{
    static std::unique_ptr<plat::IWindowHost> host = plat::CreateGtkHost();
    return *host;
}

bool PumpUntil(const std::function<bool()>& Done, int Ms = 5000)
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

void Pump(int Ms) { PumpUntil(nullptr, Ms); }

// The pixels of a picture GTK read from the screen, as opaque colours; the
// picture is freed.
plat::TBitmap32 BitmapOf(GdkPixbuf* Pb)
{
    plat::TBitmap32 b;
    const int w = gdk_pixbuf_get_width(Pb), h = gdk_pixbuf_get_height(Pb);
    b.SetSize(w, h);
    const int n = gdk_pixbuf_get_n_channels(Pb), stride = gdk_pixbuf_get_rowstride(Pb);
    const guchar* px = gdk_pixbuf_get_pixels(Pb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* p = px + y * stride + x * n;
            b.SetPixel(x, y, 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    g_object_unref(Pb);
    return b;
}

// What the X server shows of a window's client area, read from its
// top-level window (where GTK composes every child).
plat::TBitmap32 Capture(plat::IHostWindow& W)
{
    Pump(100);
    GtkWidget* top = gtk_widget_get_toplevel(plat::GtkLayoutOf(W));
    GdkWindow* g = gtk_widget_get_window(top);
    gint tx = 0, ty = 0;
    gdk_window_get_origin(g, &tx, &ty);
    const plat::TPoint o = W.ClientToScreen(plat::TPoint(0, 0));
    const int cw = W.ClientWidth(), ch = W.ClientHeight();
    plat::TBitmap32 b;
    if (cw <= 0 || ch <= 0)
        return b;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(g, o.X - tx, o.Y - ty, cw, ch);
    if (!pb)
        return b;
    return BitmapOf(pb);
}

// Colours seen below the start panel (the page's own content).
size_t Colours(const plat::TBitmap32& B, int Top)
{
    std::set<uint32_t> seen;
    for (int y = Top; y < B.Height(); y += 2)
        for (int x = 0; x < B.Width(); x += 2)
            seen.insert(B.Pixel(x, y));
    return seen.size();
}

void Save(const plat::TBitmap32& B, const std::filesystem::path& File)
{
    const std::string png = plat::EncodePNG(B);
    std::ofstream(File, std::ios::binary).write(png.data(), std::streamsize(png.size()));
}

// The side bar's look of a link: the background inside its rounded border.
uint32_t LinkBackground(TForm1& Form, TElement* E)
{
    const plat::TRectF r = E->Rects(0);
    const plat::TBitmap32 bar = Capture(*Form.SideBarPanel->Window());
    return bar.Pixel(int(r.Left + E->RealLeft()) + 4, int(r.Top + E->RealTop()) + 4) & 0xFFFFFF;
}

// What the screen shows where a top-level GTK window is, windows floating
// over it included.
plat::TBitmap32 CaptureTop(GtkWidget* Top)
{
    plat::TBitmap32 b;
    GdkWindow* g = gtk_widget_get_window(Top);
    if (!g)
        return b;
    const int w = gdk_window_get_width(g), h = gdk_window_get_height(g);
    gint x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    if (!pb)
        return b;
    return BitmapOf(pb);
}

// A shown popup window (the preview's toolbar) inside the rectangle of Top.
bool PopupOver(GtkWidget* Top)
{
    GdkWindow* g = gtk_widget_get_window(Top);
    gint x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    const int w = gdk_window_get_width(g), h = gdk_window_get_height(g);
    bool found = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i && !found; i = i->next) {
        GtkWidget* p = GTK_WIDGET(i->data);
        if (p == Top || !gtk_widget_get_mapped(p) || gtk_window_get_window_type(GTK_WINDOW(p)) != GTK_WINDOW_POPUP)
            continue;
        gint px = 0, py = 0;
        gdk_window_get_origin(gtk_widget_get_window(p), &px, &py);
        found = px >= x && py >= y && px < x + w && py < y + h;
    }
    g_list_free(all);
    return found;
}

// The shown top-level window with the title.
GtkWidget* TopLevel(const char* Title)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i && !found; i = i->next) {
        const gchar* t = gtk_window_get_title(GTK_WINDOW(i->data));
        if (t && std::string(t) == Title && gtk_widget_get_mapped(GTK_WIDGET(i->data)))
            found = GTK_WIDGET(i->data);
    }
    g_list_free(all);
    return found;
}

void Click(plat::TPoint P)
{
    const std::string cmd = "xdotool mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y)
        + " click 1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace

TEST(DemoWindow, EverySideBarEntryShowsItsPageAndTheWindowClosesCleanly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    plat::SetWindowHost(&Gtk());
    QzDemoStartup();
    const std::filesystem::path out = std::filesystem::current_path() / "demo-captures";
    std::filesystem::create_directories(out);
    {
        TForm1 form(Gtk());
        bool painted = false;
        form.SideBarPanel->AfterPaint = [&](plat::TObject*) { painted = true; };
        form.Show();
        gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form.Window()))), 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return painted && gtk_widget_get_mapped(plat::GtkLayoutOf(*form.Panel1)); }));
        // The side bar shows its links (#555, not the black of an unpainted
        // window) and the welcome page its grey.
        auto sideBarShown = [&] { return (Capture(*form.Window()).Pixel(50, 5) & 0xFFFFFF) == 0x555555u; };
        EXPECT_TRUE(PumpUntil(sideBarShown, 5000)) << "the side bar stays unpainted";
        const plat::TBitmap32 start = Capture(*form.Window());
        EXPECT_EQ(start.Pixel(600, 600) & 0xFFFFFF, 0x808080u);
        Save(start, out / "00-start.png");

        std::vector<int> shown;
        form.OnFrameShown = [&](int Id) { shown.push_back(Id); };
        TElement* previous = nullptr;
        const int n = int(FrameRegistry().size());
        ASSERT_EQ(n, 13);
        for (int id = 0; id < n; ++id) {
            SCOPED_TRACE("page " + std::to_string(id));
            TElement* link = form.SideBarLink(id);
            ASSERT_NE(link, nullptr);
            const plat::TRectF r = link->Rects(0);
            const float cx = (r.Left + r.Right) / 2 + link->RealLeft(), cy = (r.Top + r.Bottom) / 2 + link->RealTop();
            const plat::TPoint p
                = form.SideBarPanel->Window()->ClientToScreen(plat::TPoint(int(std::lround(cx)), int(std::lround(cy))));
            const std::string cmd = "xdotool mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y)
                + " click 1 >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            ASSERT_TRUE(PumpUntil([&] { return !shown.empty() && shown.back() == id; })) << "the click did not arrive";
            Pump(400);
            TFrame* frame = FrameRegistry()[size_t(id)].Instance.get();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(form.CurrentFrame, frame);
            EXPECT_TRUE(frame->Visible());
            // The ":checked" look (#444) moves with the selection; the others
            // keep the side bar's #555.
            EXPECT_EQ(LinkBackground(form, link), 0x444444u);
            if (previous) {
                EXPECT_EQ(LinkBackground(form, previous), 0x555555u);
            }
            previous = link;
            const plat::TBitmap32 page = Capture(*frame->Window());
            ASSERT_GT(page.Width(), 0);
            char name[64];
            std::snprintf(name, sizeof name, "%02d-page-%d.png", id + 1, id);
            Save(page, out / name);
            // The start panel alone is grey and white: a page shows more.
            EXPECT_GT(Colours(page, 0), 8u) << "blank page " << name;
        }
        // Clicking the current entry again makes no second frame.
        TFrame* last = FrameRegistry()[size_t(n - 1)].Instance.get();
        form.SideBarPanelUrlClick(form.SideBarLink(n - 1));
        EXPECT_EQ(FrameRegistry()[size_t(n - 1)].Instance.get(), last);
        Pump(100);
    }
    Pump(100);
    QzDemoShutdown();
    plat::SetWindowHost(nullptr);
    std::printf("captures: %s\n", out.string().c_str());
}

// On the Panel page the user clicks "Print preview": the preview window
// shows the panel's document on white sheets; Escape closes it, and the
// demo goes on with its page.
TEST(DemoWindow, ThePanelPagesPrintPreviewOpensAndClosesWithoutEndingTheDemo)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The preview keeps its window's size and mode among the user's
    // settings: a folder of the test's own.
    const std::filesystem::path config
        = std::filesystem::temp_directory_path() / ("demo-preview-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    plat::SetWindowHost(&Gtk());
    QzDemoStartup();
    const std::filesystem::path out = std::filesystem::current_path() / "demo-captures";
    std::filesystem::create_directories(out);
    {
        TForm1 form(Gtk());
        bool painted = false;
        form.SideBarPanel->AfterPaint = [&](plat::TObject*) { painted = true; };
        form.Show();
        gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form.Window()))), 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return painted && gtk_widget_get_mapped(plat::GtkLayoutOf(*form.Panel1)); }));
        Pump(300);

        int panelId = -1;
        for (int id = 0; id < int(FrameRegistry().size()) && panelId < 0; ++id)
            if (TElement* link = form.SideBarLink(id); link && plat::Trim(link->InnerText()) == u"Panel")
                panelId = id;
        ASSERT_GE(panelId, 0);
        std::vector<int> shown;
        form.OnFrameShown = [&](int Id) { shown.push_back(Id); };
        TElement* link = form.SideBarLink(panelId);
        const plat::TRectF r = link->Rects(0);
        Click(form.SideBarPanel->Window()->ClientToScreen(plat::TPoint(
            int(std::lround((r.Left + r.Right) / 2 + link->RealLeft())),
            int(std::lround((r.Top + r.Bottom) / 2 + link->RealTop())))));
        ASSERT_TRUE(PumpUntil([&] { return !shown.empty() && shown.back() == panelId; }));
        Pump(400);
        auto* panel = dynamic_cast<TPanelFrame*>(FrameRegistry()[size_t(panelId)].Instance.get());
        ASSERT_NE(panel, nullptr);
        TQzDocument* doc = panel->QzPanel1.Document();
        ASSERT_NE(doc, nullptr);
        TElement* preview = nullptr;
        for (TElement* e = doc; e && !preview; e = e->NextElement())
            if (e->Tag() == u"a" && plat::Trim(e->InnerText()) == u"Print preview")
                preview = e;
        ASSERT_NE(preview, nullptr);
        const plat::TPointF v = doc->DocumenttoViewport(plat::TPointF(preview->PageX() + 10, preview->PageY() + 6));
        const plat::TPoint at = panel->QzPanel1.Window()->ClientToScreen(plat::TPoint(int(v.X), int(v.Y)));

        // The preview runs modally inside the click: the user's turn comes
        // from its loop.
        struct TUser {
            std::filesystem::path Out;
            int Ticks = 0;
            bool Seen = false, Closed = false, Toolbar = false;
            int White = 0, Desk = 0, Width = 0, Height = 0;
            uint32_t DeskColour = 0;
        } user { out };
        const guint tick = g_timeout_add(
            100,
            +[](gpointer p) -> gboolean {
                auto& u = *static_cast<TUser*>(p);
                GtkWidget* top = TopLevel("Print Preview");
                if (!top)
                    return u.Closed || ++u.Ticks > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
                // Laid out and painted first: a second after it shows.
                if (++u.Ticks < 15)
                    return G_SOURCE_CONTINUE;
                if (!u.Seen) {
                    u.Seen = true;
                    u.Toolbar = PopupOver(top);
                    const plat::TBitmap32 b = CaptureTop(top);
                    u.Width = b.Width(), u.Height = b.Height();
                    // The top left corner is desk: the first sheet stands
                    // off it by its margin.
                    u.DeskColour = b.Empty() ? 0 : b.Pixel(4, 4) & 0xFFFFFF;
                    for (int y = 0; y < b.Height(); y += 4)
                        for (int x = 0; x < b.Width(); x += 4) {
                            const uint32_t c = b.Pixel(x, y) & 0xFFFFFF;
                            u.White += c == 0xFFFFFF;
                            u.Desk += c == u.DeskColour;
                        }
                    const std::string png = plat::EncodePNG(b);
                    std::ofstream(u.Out / "panel-print-preview.png", std::ios::binary)
                        .write(png.data(), std::streamsize(png.size()));
                    const std::string cmd = "xdotool windowfocus --sync "
                        + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top)))
                        + " key Escape >/dev/null 2>&1";
                    u.Closed = std::system(cmd.c_str()) == 0;
                }
                return G_SOURCE_CONTINUE;
            },
            &user);
        Click(at);
        EXPECT_TRUE(PumpUntil([&] { return user.Seen && !TopLevel("Print Preview"); }, 20000))
            << "the preview did not open or did not close";
        g_source_remove(tick);
        EXPECT_TRUE(user.Closed);
        EXPECT_TRUE(user.Toolbar) << "no toolbar over the preview";
        // Sheets of paper on the grey desk: both take a good part of it.
        const int samples = (user.Width / 4) * (user.Height / 4);
        EXPECT_GE(user.Width, 1000);
        EXPECT_GT(user.White, samples / 5) << "white sheets";
        EXPECT_NE(user.DeskColour, 0xFFFFFFu);
        const int red = int(user.DeskColour >> 16), green = int((user.DeskColour >> 8) & 0xFF),
                  blue = int(user.DeskColour & 0xFF);
        EXPECT_TRUE(std::abs(red - green) < 12 && std::abs(green - blue) < 12)
            << "a grey desk, not " << std::hex << user.DeskColour;
        EXPECT_GT(user.Desk, samples / 10) << "the desk around the sheets";

        // The demo goes on: its window, the Panel page, and the side bar.
        Pump(300);
        EXPECT_TRUE(form.Window()->Visible());
        EXPECT_EQ(form.CurrentFrame, panel);
        const plat::TBitmap32 after = Capture(*panel->Window());
        Save(after, out / "panel-after-preview.png");
        EXPECT_GT(Colours(after, 0), 8u);
        const int other = panelId == 0 ? 1 : 0;
        TElement* back = form.SideBarLink(other);
        const plat::TRectF rb = back->Rects(0);
        Click(form.SideBarPanel->Window()->ClientToScreen(
            plat::TPoint(int(std::lround((rb.Left + rb.Right) / 2 + back->RealLeft())),
                int(std::lround((rb.Top + rb.Bottom) / 2 + back->RealTop())))));
        EXPECT_TRUE(PumpUntil([&] { return shown.back() == other; })) << "the side bar stopped taking clicks";
        Pump(100);
    }
    Pump(100);
    QzDemoShutdown();
    plat::SetWindowHost(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
}
