// The print preview window on the GTK host: the keys a user presses reach
// the preview whatever panel has the focus, the toolbar's buttons turn the
// pages, and the window shows the pages it says it shows. QZ_SHOT_DIR, when
// set, receives the window's picture for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "htmlpanel/floatwindow.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "qzeditcontext/contextpanel.h"
#include "qzpreview/qzpreview.h"
#include "windowtest.h"
// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace qz {
namespace {

std::vector<plat::String> Report(int Pages)
{
    std::vector<plat::String> r;
    plat::String html;
    for (int i = 1; i <= Pages; ++i)
        html += plat::String(u"<h1 style='color:#2a6") + (i > 1 ? u";page-break-before:always" : u"") + u"'>Page "
            + plat::IntToStr(i) + u"</h1><p>Some text of page " + plat::IntToStr(i) + u".</p>";
    r.push_back(html);
    return r;
}

TElement* ById(TQzDocument* D, const plat::String& Id)
{
    for (TElement* e = D; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

void Shot(plat::IHostWindow& W, const char* Name)
{
    const char* dir = std::getenv("QZ_SHOT_DIR");
    if (!dir)
        return;
    const plat::TBitmap32 b = CaptureScreen(ScreenRectOf(W));
    std::ofstream(std::string(dir) + "/" + Name, std::ios::binary) << plat::EncodePNG(b);
}

TEST(PreviewWindow, KeysAndTheToolbarTurnThePages)
{
    TQzPreviewWindow w(Gtk(), 900, 640, u"Print Preview");
    TQzPrintPreview& f = w.Frame();
    f.Prepare(Report(8), nullptr, u"@page { size: A5; margin: 15mm } body { font: 14pt 'DejaVu Sans' }");
    w.Show();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*f.PreviewPanel.Window())); }));
    Pump(300);
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(plat::GtkWidgetOf(w.Window()))));
    f.PreviewPanel.Window()->SetFocus();
    Xdo("windowfocus --sync " + std::to_string(xid));
    ASSERT_TRUE(PumpUntil([&] { return f.PreviewPanel.Window()->Focused(); }));
    Shot(w.Window(), "preview-open.png");
    // The first sheet shows: white paper on the grey desk at the top left.
    const plat::TBitmap32 open = CaptureWindow(*f.PreviewPanel.Window(), 200, 200);
    ASSERT_FALSE(open.Empty());
    EXPECT_EQ(open.Pixel(60, 80) & 0xFFFFFF, 0xFFFFFFu) << "a page";

    Xdo("key End");
    EXPECT_TRUE(PumpUntil([&] { return f.Controller->Page() == 7; }));
    EXPECT_EQ(plat::Trim(ById(f.Toolbar->Document(), u"page")->InnerText()), u"8");
    Xdo("key 2");
    EXPECT_EQ(f.Controller->Zoom(), -2);
    Pump(500);
    Shot(w.Window(), "preview-two-across.png");

    // The toolbar's "previous" button, clicked where the screen shows it.
    TElement* prev = ById(f.Toolbar->Document(), u"prevpage");
    ASSERT_NE(prev, nullptr);
    const plat::TPoint p = f.Toolbar->DocumentToScreen(plat::TPoint(prev->PageX() + 8, prev->PageY() + 8));
    Xdo("mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y));
    Xdo("click 1");
    EXPECT_TRUE(PumpUntil([&] { return f.Controller->Page() < 7; })) << "page " << f.Controller->Page();
    Xdo("key F");
    EXPECT_TRUE(f.SearchShown());
    Shot(w.Window(), "preview-search.png");
    if (f.Toolbar)
        f.Toolbar->Hide();
}

} // namespace
} // namespace qz
