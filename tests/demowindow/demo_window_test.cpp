// The demo on a real display: the side bar's entries clicked with xdotool,
// each page captured from the X server (none may be blank), the check mark
// following the selection, and the window closed cleanly.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/UnitMain.h"
#include "app/startup.h"
#include "htmldraw/element/element.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"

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
    b.SetSize(cw, ch);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const guchar* p = px + y * stride + x * n;
            b.SetPixel(x, y, 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    g_object_unref(pb);
    return b;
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
