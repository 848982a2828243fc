// The print preview window on the GTK host: the keys a user presses reach
// the preview whatever panel has the focus, the toolbar's buttons turn the
// pages, and the window shows the pages it says it shows. QZ_SHOT_DIR, when
// set, receives the window's picture for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "htmlpanel/floatwindow.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "qzeditcontext/contextpanel.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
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

// Shows the window and gives the keyboard to its pages, as a click on it
// would; false when either does not happen.
bool ShowWithFocus(TQzPreviewWindow& W)
{
    TQzPrintPreview& f = W.Frame();
    W.Show();
    if (!PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*f.PreviewPanel.Window())); }))
        return false;
    Pump(300);
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(plat::GtkWidgetOf(W.Window()))));
    f.PreviewPanel.Window()->SetFocus();
    Xdo("windowfocus --sync " + std::to_string(xid));
    return PumpUntil([&] { return f.PreviewPanel.Window()->Focused(); });
}

TEST(PreviewWindow, KeysAndTheToolbarTurnThePages)
{
    TQzPreviewWindow w(Gtk(), 900, 640, u"Print Preview");
    TQzPrintPreview& f = w.Frame();
    f.Prepare(Report(8), nullptr, u"@page { size: A5; margin: 15mm } body { font: 14pt 'DejaVu Sans' }");
    ASSERT_TRUE(ShowWithFocus(w));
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

// The screen point at the middle of a widget.
plat::TPoint ScreenCentre(GtkWidget* W)
{
    GtkAllocation a;
    gtk_widget_get_allocation(W, &a);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(W, gtk_widget_get_toplevel(W), a.width / 2, a.height / 2, &x, &y);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(W)), &ox, &oy);
    return plat::TPoint(ox + x, oy + y);
}

void ClickAt(plat::TPoint P)
{
    Xdo("mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y));
    Xdo("click 1");
}

// The toolbar's thumbnails button opens the side panel; the user clicks
// its "Search" tab, searches, goes back to "Thumbnails" and closes the
// panel with its button: the sheets have the whole window again.
TEST(PreviewWindow, TheSidePanelsTabsAndItsCloseButton)
{
    TQzPreviewWindow w(Gtk(), 900, 640, u"Print Preview");
    TQzPrintPreview& f = w.Frame();
    f.Prepare(Report(8), nullptr, u"@page { size: A5; margin: 15mm } body { font: 14pt 'DejaVu Sans' }");
    ASSERT_TRUE(ShowWithFocus(w));

    TElement* thumb = ById(f.Toolbar->Document(), u"thumb");
    ASSERT_NE(thumb, nullptr);
    ClickAt(f.Toolbar->DocumentToScreen(plat::TPoint(thumb->PageX() + 8, thumb->PageY() + 8)));
    ASSERT_TRUE(PumpUntil([&] { return f.SidePanelShown(); }));
    Pump(500);
    Shot(w.Window(), "preview-thumbnails.png");

    // The tabs as GTK lays them out in the window.
    GtkNotebook* tabs = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(plat::GtkLayoutOf(w.Window())));
    for (GList* c = children; c && !tabs; c = c->next)
        if (GTK_IS_NOTEBOOK(c->data))
            tabs = GTK_NOTEBOOK(c->data);
    g_list_free(children);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(gtk_notebook_get_n_pages(tabs), 2);
    ASSERT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(tabs)));
    GtkWidget* searchTab = gtk_notebook_get_tab_label(tabs, gtk_notebook_get_nth_page(tabs, 1));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(searchTab)), "Search");

    // The box below the tabs, not under them.
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(tabs), &a);
    EXPECT_LE(a.y + a.height, f.SearchEdit->Bounds().Top) << "the tabs cover the search box";

    // The box takes the keys, not the tab clicked.
    ClickAt(ScreenCentre(searchTab));
    ASSERT_TRUE(PumpUntil([&] { return f.SearchShown() && f.SearchEdit->Focused(); }));
    Xdo("type --delay 20 'page 3'");
    ASSERT_TRUE(PumpUntil([&] { return f.Controller->SearchText() == u"page 3"; }));
    std::vector<bool> others(8, true);
    others[2] = false;
    EXPECT_EQ(f.Controller->SearchPagesBlend(), others);
    Pump(500);
    Shot(w.Window(), "preview-search-tab.png");

    ClickAt(ScreenCentre(gtk_notebook_get_tab_label(tabs, gtk_notebook_get_nth_page(tabs, 0))));
    ASSERT_TRUE(PumpUntil([&] { return f.SidePanelShown() && !f.SearchShown(); }));
    EXPECT_TRUE(f.ThumbPanel.Window()->Visible());

    const plat::TRect b = f.LeftCloseBtn->Bounds();
    ClickAt(w.Window().ClientToScreen(plat::TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !f.SidePanelShown(); }));
    EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(tabs)));
    Pump(700);
    Shot(w.Window(), "preview-side-closed.png");
    EXPECT_EQ(f.PreviewPanel.Window()->BoundsRect().Left, 0);
    // The first sheet is back at the left, where the thumbnails were.
    const plat::TBitmap32 back = CaptureWindow(*f.PreviewPanel.Window(), 200, 200);
    ASSERT_FALSE(back.Empty());
    EXPECT_EQ(back.Pixel(60, 80) & 0xFFFFFF, 0xFFFFFFu) << "a page";
    if (f.Toolbar)
        f.Toolbar->Hide();
}

// Shift and a click on a page's text open the "Text Editor" on it: the
// user selects the memo's text, types over it and clicks OK;
// the page's record holds the new text.
TEST(PreviewWindow, AShiftClickOnAPageTextEditsIt)
{
    TQzPreviewWindow w(Gtk(), 900, 640, u"Print Preview");
    TQzPrintPreview& f = w.Frame();
    f.Prepare(std::vector<plat::String> { u"<p style='margin:0;padding:60px'>Edit me</p>" }, nullptr,
        u"@page { size: A5; margin: 0 } body { margin: 0; font: 20pt 'DejaVu Sans' }");
    ASSERT_TRUE(ShowWithFocus(w));

    auto& page = dynamic_cast<TQzPageMeta&>(*f.Controller->PrintDoc()->Surface->GetPage(0));
    TQzMetaTextRec* text = nullptr;
    for (int r = 0; r < page.Meta()->Count() && !text; ++r)
        text = dynamic_cast<TQzMetaTextRec*>(page.Meta()->GetRec(r));
    ASSERT_NE(text, nullptr);
    TElement* img = ById(f.PreviewPanel.Document(), u"pageimage0");
    ASSERT_NE(img, nullptr);
    const float k = img->ContentWidth / (float(page.WidthMM) * 96 / 25.4f);
    const plat::TPointF v = f.PreviewPanel.Document()->DocumenttoViewport(plat::TPointF(
        img->PageX() + (text->R.Left + 10) * k, img->PageY() + (text->R.Top + text->R.Bottom) / 2 * k));
    const plat::TPoint at = f.PreviewPanel.Window()->ClientToScreen(plat::TPoint(int(v.X), int(v.Y)));

    bool shown = false;
    std::function<void()> user = [&] {
        shown = true;
        Xdo("keyup Shift_L");
        Pump(300);
        Xdo("key ctrl+a");
        Xdo("type --delay 10 Edited");
        if (const char* dir = std::getenv("QZ_SHOT_DIR"))
            std::ofstream(std::string(dir) + "/text-editor.png", std::ios::binary)
                << plat::EncodePNG(CaptureScreen(plat::TRect(0, 0, 1280, 1024)));
        // OK, clicked where the dialog shows it (its design place at 96 DPI).
        Xdo("search --sync --name '^Text Editor$' mousemove --window %1 640 220 click 1");
    };
    Xdo("mousemove --sync " + std::to_string(at.X) + " " + std::to_string(at.Y));
    Xdo("keydown Shift_L");
    Xdo("mousedown 1");
    // The dialog runs modally inside the release: the user's turn comes
    // from the loop it runs.
    g_timeout_add(
        400,
        +[](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        &user);
    Xdo("mouseup 1");
    Xdo("keyup Shift_L");
    EXPECT_TRUE(PumpUntil([&] { return shown && text->Text == u"Edited"; })) << plat::StringToUTF8(text->Text);
    if (f.Toolbar)
        f.Toolbar->Hide();
}

} // namespace
} // namespace qz
