// The small controls on a real display: xdotool clicks a label's link and
// scrolls and clicks a list box; a floating window appears where its
// placement says (read back with xwininfo); our file-type and dialog icons
// come from the icon theme, and the system colours from the GTK theme.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/graphics/imagecodecs.h"
#include "platform/graphics/syscolors.h"
#include "windowtest.h"
// Last: the X headers define names (KeyPress, None) that ours use.
#include <gdk/gdkx.h>

using namespace qz;

namespace {

struct TFormFixture {
    std::unique_ptr<plat::IHostWindow> Form;
    explicit TFormFixture(int W = 400, int H = 300)
    {
        Form = Gtk().CreateWindow(nullptr, W, H);
        Form->SetVisible(true);
        gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*Form))), 0, 0);
        PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*Form)); });
        Pump(200);
    }
    // Moves the pointer to a client point of a window and clicks (button 1)
    // or turns the wheel (4 up, 5 down).
    void ClickAt(plat::IHostWindow& W, int X, int Y, int Button = 1)
    {
        const plat::TPoint p = W.ClientToScreen(plat::TPoint(X, Y));
        Xdo("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
        Xdo("click " + std::to_string(Button));
    }
};

std::string Output(const std::string& Cmd)
{
    std::string r;
    if (FILE* p = popen(Cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.append(buf, n);
        pclose(p);
    }
    return r;
}

int Field(const std::string& Text, const std::string& Key)
{
    const size_t p = Text.find(Key);
    return p == std::string::npos ? -99999 : std::stoi(Text.substr(p + Key.size()));
}

// Where the thumb of a window's vertical GTK bar stands.
int VerticalBarValue(plat::IHostWindow& W)
{
    int value = -1;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(plat::GtkWidgetOf(W)));
    for (GList* l = kids; l; l = l->next)
        if (GTK_IS_SCROLLBAR(l->data) && gtk_orientable_get_orientation(GTK_ORIENTABLE(l->data)) == GTK_ORIENTATION_VERTICAL
            && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            value = int(std::lround(gtk_range_get_value(GTK_RANGE(l->data))));
    g_list_free(kids);
    return value;
}

} // namespace

TEST(ControlsWindow, LabelLinkClickFiresItsEvent)
{
    TFormFixture f;
    TQzLabel l(&Gtk());
    l.SetBounds(20, 20, 200, 40);
    l.SetParent(f.Form.get());
    l.SetCaption(u"<a href='target' style='display:block;width:150px;height:30px;background:#def'>link</a>");
    std::vector<plat::String> got;
    l.OnUrlClick = [&](TElement* e) { got.push_back(e->GetAttribute(u"href")); };
    PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*l.Window())); });
    Pump(200);
    f.ClickAt(*l.Window(), 20, 10);
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(got[0], u"target");
}

TEST(ControlsWindow, ListBoxScrolledAndClickedSelects)
{
    TFormFixture f;
    TQzListBox list(&Gtk());
    list.SetBounds(10, 10, 200, 200);
    list.SetParent(f.Form.get());
    // The selection shows through a rule under the class it puts on the
    // item's document.
    list.Styles().SetText(u"body {margin:0} div {height:19px;background:#ff0000} .selected div {background:#0000ff}");
    for (int i = 0; i < 40; ++i)
        list.AddItem(u"<div>item " + plat::IntToStr(i) + u"</div>");
    PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*list.Window())); });
    Pump(200);
    // The first click on the list selects (it does not only take the focus).
    f.ClickAt(*list.Window(), 50, 5);
    ASSERT_TRUE(PumpUntil([&] { return list.ItemIndex() == 0; }, 2000)) << list.ItemIndex();
    f.ClickAt(*list.Window(), 50, 50, 5); // one notch down
    ASSERT_TRUE(PumpUntil([&] { return list.TopIndex() == 3; }, 2000)) << list.TopIndex();
    // The bar's thumb follows.
    EXPECT_EQ(VerticalBarValue(*list.Window()), 3);
    f.ClickAt(*list.Window(), 50, 45); // the third row from the top
    ASSERT_TRUE(PumpUntil([&] { return list.ItemIndex() == 5; }, 2000)) << list.ItemIndex();
    EXPECT_TRUE(list.CachedDoc(5)->HasClass(u"selected"));
    const plat::TBitmap32 shown = CaptureWindow(*list.Window(), 150, 100);
    ASSERT_FALSE(shown.Empty());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(shown.Pixel(140, list.ItemRect(3 + row).Top + 2), row == 2 ? 0xFF0000FFu : 0xFFFF0000u) << "row " << row;
    // Page Down moves the selection by the rows that show, End to the last.
    const int page = list.Window()->GetScrollInfo(true).Page;
    Xdo("key Next");
    ASSERT_TRUE(PumpUntil([&] { return list.ItemIndex() == 5 + page; }, 2000)) << list.ItemIndex() << " page " << page;
    Xdo("key End");
    ASSERT_TRUE(PumpUntil([&] { return list.ItemIndex() == 39; }, 2000)) << list.ItemIndex();
    EXPECT_EQ(VerticalBarValue(*list.Window()), list.TopIndex());
    EXPECT_EQ(list.TopIndex(), 40 - page);
}

TEST(ControlsWindow, CheckBoxClickedRestylesItsCaption)
{
    TFormFixture f;
    TQzCheckBox c(&Gtk());
    c.SetBounds(10, 10, 200, 24);
    c.SetParent(f.Form.get());
    c.Styles().SetText(u"span {background:#ff0000} .checkbox:checked span {background:#0000ff}");
    c.SetCaption(u"<span>caption</span>");
    PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*c.Window())); });
    Pump(200);
    const auto spanColor = [&] {
        const plat::TBitmap32 shown = CaptureWindow(*c.Window(), 200, 24);
        return shown.Empty() ? 0u : shown.Pixel(c.S(15) + 3, 12);
    };
    EXPECT_EQ(spanColor(), 0xFFFF0000u);
    f.ClickAt(*c.Window(), 5, 12);
    ASSERT_TRUE(PumpUntil([&] { return c.Checked(); }, 2000));
    EXPECT_EQ(spanColor(), 0xFF0000FFu);
}

TEST(ControlsWindow, FloatWindowAppearsWherePlaced)
{
    TQzFloatWindow w(&Gtk());
    const plat::TRect work = Gtk().WorkArea(plat::TPoint(100, 100));
    w.Show(work.Right - 50, 100, 300, 300, u"<div style='width:150px;height:60px'>float</div>", nullptr, fwaNone);
    GtkWidget* top = gtk_widget_get_toplevel(plat::GtkWidgetOf(*w.Form()));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top); }, 3000));
    Pump(300);
    const plat::TRect b = w.Form()->BoundsRect();
    EXPECT_EQ(b.Right, work.Right); // moved left to end at the edge
    const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(top));
    const std::string info = Output("xwininfo -id " + std::to_string(xid));
    EXPECT_EQ(Field(info, "Absolute upper-left X:"), b.Left) << info;
    EXPECT_EQ(Field(info, "Absolute upper-left Y:"), b.Top) << info;
    EXPECT_EQ(Field(info, "Width:"), b.Width()) << info;
    w.Hide(true);
}

TEST(ControlsWindow, IconsFromTheTheme)
{
    const plat::TBytes pdf = Gtk().FileTypeIcon(u"report.pdf", 16);
    const plat::TBytes big = Gtk().FileTypeIcon(u"report.pdf", 32);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(plat::DecodePNG(pdf.data(), pdf.size()).Width(), 16);
    EXPECT_EQ(plat::DecodePNG(big.data(), big.size()).Width(), 32);
    EXPECT_FALSE(Gtk().ThemeIcon("dialog-warning", 32).empty());
}

namespace {

// A theme's published colour as 0xBBGGRR, read from a real widget's style.
uint32_t NamedThemeColor(GtkWidget* W, const char* Name)
{
    GdkRGBA c {};
    EXPECT_TRUE(gtk_style_context_lookup_color(gtk_widget_get_style_context(W), Name, &c)) << Name;
    const auto byte = [](double v) { return uint32_t(std::lround(v * 255)); };
    return byte(c.blue) << 16 | byte(c.green) << 8 | byte(c.red);
}

} // namespace

TEST(ControlsWindow, SystemColoursFollowTheGtkTheme)
{
    if (std::getenv("GTK_THEME"))
        GTEST_SKIP() << "GTK_THEME fixes the theme: the settings cannot switch it";
    Gtk();
    GtkSettings* settings = gtk_settings_get_default();
    gchar* oldTheme = nullptr;
    gboolean oldDark = FALSE;
    g_object_get(settings, "gtk-theme-name", &oldTheme, "gtk-application-prefer-dark-theme", &oldDark, nullptr);
    GtkWidget* view = gtk_tree_view_new();
    g_object_ref_sink(view);
    // Filled when the host started, from the theme of this moment.
    EXPECT_EQ(plat::GetSysColor(plat::COLOR_HIGHLIGHT), NamedThemeColor(view, "theme_selected_bg_color"));
    EXPECT_EQ(plat::GetSysColor(plat::COLOR_WINDOWTEXT), NamedThemeColor(view, "theme_text_color"));
    uint32_t lightWindow = 0;
    for (const gboolean dark : { gboolean(FALSE), gboolean(TRUE) }) {
        SCOPED_TRACE(dark ? "Adwaita dark" : "Adwaita");
        g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", dark, nullptr);
        EXPECT_EQ(plat::GetSysColor(plat::COLOR_WINDOW), NamedThemeColor(view, "theme_base_color"));
        EXPECT_EQ(plat::GetSysColor(plat::COLOR_WINDOWTEXT), NamedThemeColor(view, "theme_text_color"));
        EXPECT_EQ(plat::GetSysColor(plat::COLOR_HIGHLIGHT), NamedThemeColor(view, "theme_selected_bg_color"));
        EXPECT_EQ(plat::GetSysColor(plat::COLOR_HIGHLIGHTTEXT), NamedThemeColor(view, "theme_selected_fg_color"));
        EXPECT_EQ(plat::GetSysColor(plat::COLOR_BTNFACE), NamedThemeColor(view, "theme_bg_color"));
        // What HTML's system colour names take: the same colour, opaque.
        const uint32_t hl = plat::GetSysColor(plat::COLOR_HIGHLIGHT);
        EXPECT_EQ(QzThemeColor(plat::COLOR_HIGHLIGHT), 0xFF000000u | (hl & 0xFF) << 16 | (hl & 0xFF00) | hl >> 16);
        if (!dark)
            lightWindow = plat::GetSysColor(plat::COLOR_WINDOW);
        else
            EXPECT_NE(plat::GetSysColor(plat::COLOR_WINDOW), lightWindow); // the switch reached the table
    }
    g_object_set(settings, "gtk-theme-name", oldTheme, "gtk-application-prefer-dark-theme", oldDark, nullptr);
    g_free(oldTheme);
    g_object_unref(view);
}
