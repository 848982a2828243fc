// The panel in a real window: what the window shows equals the offscreen
// rendering of the same page and size, and xdotool's clicks, wheel turns
// and typing reach the page.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "htmldraw/document/docselection.h"
#include "htmlpanel/htmlpanel.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/headless.h"
#include "panelfixture.h"

using namespace qz;

namespace {

// Pixels whose colours differ by more than Tolerance in a channel, outside
// the hosted controls (which the toolkit draws).
int Differences(const plat::TBitmap32& A, const plat::TBitmap32& B, const std::vector<plat::TRect>& Skip, int Tolerance = 2)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return -1;
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            bool skip = false;
            for (const plat::TRect& r : Skip)
                skip |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            if (skip)
                continue;
            const uint32_t a = A.Pixel(x, y), b = B.Pixel(x, y);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > Tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

} // namespace

// A field of each kind the panel hosts as a GTK widget, in a line of text.
const char* const kFieldsPage
    = "<html><body style='margin:0;font:14px sans-serif;background:#fff'>"
      "<p>text <input type=text value='abc' style='width:60px'><input type=checkbox checked> after</p>"
      "<p>number <input type=number value='42'> date <input type=date value='2024-03-05'></p>"
      "<p>select <select><option>First</option><option>Second</option></select></p></body></html>";

class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
    }
};

TEST_F(PanelWindow, ShowsWhatTheOffscreenRendererDraws)
{
    TWindowFixture f;
    const plat::TBitmap32 shown = f.Capture();
    ASSERT_FALSE(shown.Empty());
    // The edit box is the toolkit's own drawing.
    std::vector<plat::TRect> skip = { plat::TRect(0, 70, 200, 110) };
    EXPECT_EQ(Differences(shown, f.Offscreen(), skip), 0);
}

TEST_F(PanelWindow, XdotoolClickFollowsTheLink)
{
    TWindowFixture f;
    int clicks = 0;
    f.Panel->OnUrlClick = [&](TElement* e) { clicks += e->GetAttribute(u"href") == u"https://example.org/"; };
    ASSERT_TRUE(Xdo(f.Move(20, 20) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
}

TEST_F(PanelWindow, WheelScrollsAndThePictureMatchesARenderAtThatOffset)
{
    TWindowFixture f;
    ASSERT_TRUE(Xdo(f.Move(200, 200) + " click 5"));
    EXPECT_TRUE(PumpUntil([&] { return f.Panel->OffsetY > 0 && !f.Panel->InSmoothScroll(); }));
    const int y = f.Panel->OffsetY;
    EXPECT_EQ(y % 120, 0);
    Pump(200);
    // The edit box has scrolled off or sits above; skip its old and new place.
    std::vector<plat::TRect> skip = { plat::TRect(0, 70 - y, 200, 110 - y) };
    EXPECT_EQ(Differences(f.Capture(), f.Offscreen(y), skip), 0);
}

TEST_F(PanelWindow, TypingIntoAHostedEditBoxChangesTheFormValue)
{
    TWindowFixture f;
    ASSERT_EQ(f.Panel->Window()->ControlCount(), 1);
    ASSERT_TRUE(Xdo(f.Move(60, 85) + " click 1"));
    ASSERT_TRUE(Xdo("type --delay 20 hello"));
    EXPECT_TRUE(PumpUntil([&] { return f.Panel->Doc()->FormValues().Text().find(u"field=hello") != plat::String::npos; }))
        << plat::StringToUTF8(f.Panel->Doc()->FormValues().Text());
}

TEST_F(PanelWindow, DoubleClickSelectsAWord)
{
    TWindowFixture f;
    f.Panel->SetEnableSelection(true);
    ASSERT_TRUE(Xdo(f.Move(20, 52) + " click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(PumpUntil([&] { return plat::Trim(f.Panel->Doc()->GetSelectedText()) == u"alpha"; }))
        << plat::StringToUTF8(f.Panel->Doc()->GetSelectedText());
}

// The styled vertical bar in a real window: the screen shows the hook's
// picture where the toolkit's bar would be, and a click on the track below
// the thumb pages down.
TEST_F(PanelWindow, StyledScrollBarShowsAndPagesDown)
{
    TWindowFixture f;
    f.Panel->SetVerticalScrollBar(qsbAuto);
    plat::IHostWindow& w = *f.Panel->Window();
    ASSERT_TRUE(PumpUntil([&] { return w.VScrollBarRect().Width() > 1; }));
    Pump(300);
    const plat::TRect bar = w.VScrollBarRect();
    const plat::TRect thumb = f.Panel->ScrollingStyleHook().ThumbRect();
    ASSERT_FALSE(thumb.IsEmpty());
    const plat::TPoint o = f.At(bar.Left, bar.Top);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), o.X, o.Y, bar.Width(), bar.Height());
    ASSERT_NE(pb, nullptr);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    const auto at = [&](int X, int Y) {
        const guchar* p = px + Y * stride + X * n;
        return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(at(bar.Width() / 2, (thumb.Top + thumb.Bottom) / 2), QzBarThumbColor);
    EXPECT_EQ(at(bar.Width() / 2, thumb.Bottom + 20), QzBarTrackColor);
    g_object_unref(pb);
    const plat::TPoint c = f.At(bar.Left + bar.Width() / 2, thumb.Bottom + 20);
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(c.X) + " " + std::to_string(c.Y) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return f.Panel->OffsetY == f.Panel->ClientHeight() && !f.Panel->InSmoothScroll(); }))
        << f.Panel->OffsetY;
}

// Setting the canvas class makes the window again: the toolkit's edit box
// moves into the new window, shows and takes typing, and the new window
// shows what the offscreen renderer draws.
TEST_F(PanelWindow, CanvasClassMakesTheWindowAgainWithItsEditBox)
{
    TWindowFixture f;
    GtkWidget* before = plat::GtkLayoutOf(*f.Panel->Window());
    f.Panel->SetCanvasClass(nullptr);
    GtkWidget* after = plat::GtkLayoutOf(*f.Panel->Window());
    ASSERT_NE(after, before);
    EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(after); }));
    ASSERT_EQ(f.Panel->Window()->ControlCount(), 1);
    Pump(300);
    std::vector<plat::TRect> skip = { plat::TRect(0, 70, 200, 110) };
    EXPECT_EQ(Differences(f.Capture(), f.Offscreen(), skip), 0);
    ASSERT_TRUE(Xdo(f.Move(60, 85) + " click 1"));
    ASSERT_TRUE(Xdo("type --delay 20 again"));
    EXPECT_TRUE(PumpUntil([&] { return f.Panel->Doc()->FormValues().Text().find(u"field=again") != plat::String::npos; }))
        << plat::StringToUTF8(f.Panel->Doc()->FormValues().Text());
}

// Fixed boxes in a real window: the wheel moves the rest of the page's
// pixels, the boxes repaint where they are and where their pixels went,
// and the window then shows what a render at that offset draws. The
// pointer's arrival restyles its way up to the body (a :hover rule), which
// must leave the body's stacking context painting the boxes.
TEST_F(PanelWindow, WheelScrollsPastFixedBoxesAndThePictureMatches)
{
    static const char* page = "<html><head><style>div:hover{color:#000}</style></head>"
                              "<body style='margin:0;font:18px sans-serif'>"
                              "<div style='position:fixed;top:20px;left:30px;width:120px;height:40px;background:#c00;"
                              "box-shadow:4px 6px 5px #060;outline:2px solid #00f'>fixed</div>"
                              "<div style='position:fixed;bottom:0;right:0;width:100px;height:30px;background:#339'></div>"
                              "<div style='height:3000px;background:linear-gradient(#fff,#369)'>text</div></body></html>";
    TWindowFixture f(400, 300, page);
    ASSERT_TRUE(Xdo(f.Move(200, 200) + " click 5"));
    EXPECT_TRUE(PumpUntil([&] { return f.Panel->OffsetY > 0 && !f.Panel->InSmoothScroll(); }));
    const int y = f.Panel->OffsetY;
    Pump(200);
    EXPECT_EQ(Differences(f.Capture(), f.Offscreen(y), {}), 0) << "at " << y;
}

// A long page opened before the window shows: the toolkit gives the window
// its size only once it shows, and the page is laid out then, once, at the
// width beside the vertical bar, not first at the width 0 the window reads
// until then.
TEST_F(PanelWindow, ALongPageOpenedBeforeTheWindowShowsIsLaidOutOnce)
{
    std::string page = "<html><body style='margin:0;font:16px sans-serif'>";
    for (int i = 0; i < 400; ++i)
        page += "<p>paragraph " + std::to_string(i) + " of a page much longer than the window</p>";
    page += "</body></html>";
    auto form = Gtk().CreateWindow(nullptr, 400, 300);
    TQzPanel panel(&Gtk());
    panel.SetVerticalScrollBar(qsbAuto);
    panel.SetBounds(400, 300);
    panel.SetParent(form.get());
    panel.LoadFromString(plat::UTF8ToString(page));
    uint64_t layouts = 0;
    int laidOutAt = 0, shownAt = 0;
    bool painted = false;
    panel.AfterPaint = [&](plat::TObject*) {
        if (painted)
            return;
        painted = true;
        layouts = panel.Doc()->LayoutGeneration - 1;
        laidOutAt = panel.Doc()->ClientWidth;
        shownAt = panel.ClientWidth();
    };
    form->SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return painted; }));
    EXPECT_EQ(layouts, 1u);
    EXPECT_EQ(laidOutAt, shownAt);
    EXPECT_LT(shownAt, 400);
    EXPECT_TRUE(plat::ScrollBarShows(panel.Window()->GetScrollInfo(true)));
    panel.AfterPaint = nullptr;
}

// The same with both bars and the first layout stopping below the view, as
// the viewer has them: the layout the window first shows is made once,
// beside the vertical bar and over the whole height (the horizontal bar a
// page as wide as its view never needs would take rows from it, then give
// them back for a second layout); the rest of the page follows that paint,
// at the same size.
TEST_F(PanelWindow, ALongPageLaidOutToTheViewFirstIsLaidOutOnceAtTheSizeShown)
{
    std::string page = "<html><body style='margin:0;font:16px sans-serif'>";
    for (int i = 0; i < 1500; ++i)
        page += "<p>paragraph " + std::to_string(i) + " of a page much longer than the window</p>";
    page += "</body></html>";
    auto form = Gtk().CreateWindow(nullptr, 400, 300);
    TQzPanel panel(&Gtk());
    panel.LayOutViewFirst = true;
    panel.SetVerticalScrollBar(qsbAuto);
    panel.SetHorizontalScrollBar(qsbAuto);
    panel.SetBounds(400, 300);
    panel.SetParent(form.get());
    panel.LoadFromString(plat::UTF8ToString(page));
    uint64_t layouts = 0;
    int laidOutAt = 0, shownAt = 0, laidOutHigh = 0, shownHigh = 0;
    bool painted = false, bounded = false;
    panel.AfterPaint = [&](plat::TObject*) {
        if (painted)
            return;
        painted = true;
        layouts = panel.Doc()->LayoutGeneration - 1;
        laidOutAt = panel.Doc()->ClientWidth;
        shownAt = panel.ClientWidth();
        laidOutHigh = panel.Doc()->ClientHeight;
        shownHigh = panel.ClientHeight();
        bounded = panel.Doc()->LayoutBounded();
    };
    form->SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return painted; }));
    EXPECT_TRUE(bounded);
    EXPECT_EQ(layouts, 1u);
    EXPECT_EQ(laidOutAt, shownAt);
    EXPECT_LT(shownAt, 400);
    EXPECT_EQ(laidOutHigh, shownHigh);
    EXPECT_EQ(shownHigh, 300);
    EXPECT_FALSE(plat::ScrollBarShows(panel.Window()->GetScrollInfo(false)));
    ASSERT_TRUE(PumpUntil([&] { return panel.Doc()->LayoutBound == 0; }));
    EXPECT_FALSE(panel.Doc()->LayoutBounded());
    EXPECT_EQ(panel.Doc()->ClientWidth, shownAt);
    EXPECT_EQ(panel.ClientWidth(), shownAt);
    EXPECT_EQ(panel.Window()->GetScrollInfo(true).Max, panel.GetDocumentHeight());
    panel.AfterPaint = nullptr;
}

// The viewer's window made smaller and larger again: each time the screen
// shows the new size's layout (text wrapped anew, the bar where the page
// needs it), as the offscreen renderer draws that size.
TEST_F(PanelWindow, ResizeShowsTheNewSizesLayoutAtOnce)
{
    const char* page = "<html><body style='margin:8px;font:16px sans-serif;background:#fff'>"
                       "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
                       "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco "
                       "laboris nisi ut aliquip ex ea commodo consequat.</p>"
                       "<div style='height:500px;background:linear-gradient(#fff,#936)'></div></body></html>";
    TWindowFixture f(500, 700, page);
    f.Panel->SetVerticalScrollBar(qsbAuto);
    f.Form->Events.OnResize = [&](plat::IHostWindow& w) { f.Panel->SetBounds(w.ClientWidth(), w.ClientHeight()); };
    for (const auto& [w, h] : { std::pair { 300, 400 }, std::pair { 520, 720 }, std::pair { 260, 300 } }) {
        f.Form->SetSize(w, h);
        ASSERT_TRUE(PumpUntil([&] { return f.Form->ClientWidth() == w && f.Form->ClientHeight() == h; }));
        Pump(300);
        EXPECT_EQ(f.Panel->Window()->BoundsRect().Width(), w);
        const plat::TBitmap32 shown = CaptureScreen(ScreenRectOf(*f.Panel->Window()));
        EXPECT_EQ(Differences(shown, f.Offscreen(), {}), 0) << w << "x" << h;
    }
}

// A page under a header whose height follows the window's width: the
// window's resize gives the page its size first and then its place (as a
// frame arranges its pages), and the screen shows it at once where it was
// placed, not where the resize before had left it.
TEST_F(PanelWindow, APageMovedByTheWindowsResizeShowsWhereItWasPlaced)
{
    const char* page = "<html><body style='margin:8px;font:16px sans-serif;background:#fff'>"
                       "<p>A page under a header</p><div style='height:400px;background:linear-gradient(#fff,#369)'></div></body></html>";
    TWindowFixture f(500, 420, page);
    f.Form->Events.OnPaint = [](plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty) {
        for (const plat::TRect& r : Dirty)
            W.BackBuffer().FillRect(r.Left, r.Top, r.Right, r.Bottom, 0xFFC08040);
        W.Present(Dirty);
    };
    // A narrow window's header wraps to two lines.
    auto top = [](int W) { return W < 400 ? 100 : 40; };
    f.Form->Events.OnResize = [&](plat::IHostWindow& w) {
        f.Panel->SetBounds(w.ClientWidth(), w.ClientHeight() - top(w.ClientWidth()));
        f.Panel->Window()->SetPosition(0, top(w.ClientWidth()));
    };
    for (const auto& [w, h] : { std::pair { 520, 440 }, std::pair { 300, 400 }, std::pair { 540, 460 } }) {
        f.Form->SetSize(w, h);
        ASSERT_TRUE(PumpUntil([&] { return f.Form->ClientWidth() == w && f.Form->ClientHeight() == h; }));
        Pump(300);
        const plat::TPoint o = f.Form->ClientToScreen(plat::TPoint(0, top(w)));
        const plat::TBitmap32 shown = CaptureScreen(plat::TRect(o.X, o.Y, o.X + w, o.Y + h - top(w)));
        EXPECT_EQ(Differences(shown, f.Offscreen(), {}), 0) << w << "x" << h;
    }
}

// The page's fields as GTK widgets: each takes the rectangle the page gave
// it (not the theme's larger minimum, which covered the check box after an
// entry and the line below), a number box shows its value, a drop-down its
// first option, and none stands in a black box on the screen.
TEST_F(PanelWindow, HostedFieldsKeepTheirRectanglesAndShowTheirValues)
{
    TWindowFixture f(500, 300, kFieldsPage);
    GList* kids = gtk_container_get_children(GTK_CONTAINER(plat::GtkLayoutOf(*f.Panel->Window())));
    int checked = 0;
    for (GList* l = kids; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(w))
            continue;
        int rw = 0, rh = 0;
        gtk_widget_get_size_request(w, &rw, &rh);
        GtkAllocation a {};
        gtk_widget_get_allocation(w, &a);
        EXPECT_EQ(a.width, rw) << G_OBJECT_TYPE_NAME(w);
        EXPECT_EQ(a.height, rh) << G_OBJECT_TYPE_NAME(w);
        if (GTK_IS_SPIN_BUTTON(w)) {
            EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w)), "42");
            // What the screen shows of it: its own drawing, not a box of
            // black.
            const plat::TPoint o = f.Panel->Window()->ClientToScreen(plat::TPoint(a.x, a.y));
            const plat::TBitmap32 shown = CaptureScreen(plat::TRect(o.X, o.Y, o.X + a.width, o.Y + a.height));
            int black = 0;
            for (int y = 0; y < shown.Height(); ++y)
                for (int x = 0; x < shown.Width(); ++x)
                    black += (shown.Pixel(x, y) & 0xFFFFFF) == 0;
            EXPECT_LT(black, shown.Width() * shown.Height() / 10);
        }
        if (GTK_IS_COMBO_BOX(w)) {
            EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(w)), 0);
            gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
            EXPECT_STREQ(t, "First");
            g_free(t);
        }
        ++checked;
    }
    g_list_free(kids);
    EXPECT_EQ(checked, 4);
}

namespace {

std::string Rgba(const GdkRGBA& C)
{
    char b[96];
    snprintf(b, sizeof b, "rgba(%d,%d,%d,%.3f)", int(C.red * 255 + 0.5), int(C.green * 255 + 0.5),
        int(C.blue * 255 + 0.5), C.alpha);
    return b;
}

// The style W ended with (the page's font and colours, the field's compact
// height) given to C and what C holds, as CSS of its own.
void StyleLike(GtkWidget* C, GtkWidget* W)
{
    GtkStyleContext* ctx = gtk_widget_get_style_context(W);
    const GtkStateFlags state = gtk_style_context_get_state(ctx);
    PangoFontDescription* font = nullptr;
    GdkRGBA* bg = nullptr;
    gtk_style_context_get(ctx, state, GTK_STYLE_PROPERTY_FONT, &font, GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &bg, nullptr);
    GdkRGBA color;
    gtk_style_context_get_color(ctx, state, &color);
    GtkBorder pad;
    gtk_style_context_get_padding(ctx, state, &pad);
    int minHeight = 0;
    gtk_style_context_get(ctx, state, "min-height", &minHeight, nullptr);
    std::string css = "* { min-height: " + std::to_string(minHeight) + "px; padding-top: " + std::to_string(pad.top)
        + "px; padding-bottom: " + std::to_string(pad.bottom) + "px; color: " + Rgba(color) + ";";
    if (font) {
        if (const char* family = pango_font_description_get_family(font))
            css += std::string(" font-family: \"") + family + "\";";
        const double size = double(pango_font_description_get_size(font)) / PANGO_SCALE;
        css += " font-size: " + std::to_string(size) + (pango_font_description_get_size_is_absolute(font) ? "px;" : "pt;");
        pango_font_description_free(font);
    }
    if (bg) {
        if (bg->alpha > 0)
            css += " background-color: " + Rgba(*bg) + "; background-image: none;";
        gdk_rgba_free(bg);
    }
    css += " }";
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(C), GTK_STYLE_PROVIDER(p), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(p);
}

// The same for every widget inside (a combo's button, its cell view), in
// the order both hold them.
void StyleTreeLike(GtkWidget* C, GtkWidget* W)
{
    StyleLike(C, W);
    if (!GTK_IS_CONTAINER(C) || !GTK_IS_CONTAINER(W))
        return;
    std::vector<GtkWidget*> cs, ws;
    gtk_container_forall(GTK_CONTAINER(C), [](GtkWidget* k, gpointer v) { static_cast<std::vector<GtkWidget*>*>(v)->push_back(k); }, &cs);
    gtk_container_forall(GTK_CONTAINER(W), [](GtkWidget* k, gpointer v) { static_cast<std::vector<GtkWidget*>*>(v)->push_back(k); }, &ws);
    for (size_t i = 0; i < std::min(cs.size(), ws.size()); ++i)
        if (G_OBJECT_TYPE(cs[i]) == G_OBJECT_TYPE(ws[i]))
            StyleTreeLike(cs[i], ws[i]);
}

// A widget of W's kind, holding what W holds, styled as W ended, at W's
// size, drawn alone (in a window of its own, off the screen) over the
// page's white.
plat::TBitmap32 DrawnAlone(GtkWidget* W, int Width, int Height)
{
    // A combo's entry is made with it, not added later.
    GtkWidget* c = GTK_IS_COMBO_BOX(W)
        ? GTK_WIDGET(g_object_new(G_OBJECT_TYPE(W), "has-entry", gtk_combo_box_get_has_entry(GTK_COMBO_BOX(W)), nullptr))
        : GTK_WIDGET(g_object_new(G_OBJECT_TYPE(W), nullptr));
    if (GTK_IS_SPIN_BUTTON(W)) {
        GtkAdjustment* a = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(W));
        gtk_spin_button_set_adjustment(GTK_SPIN_BUTTON(c),
            gtk_adjustment_new(gtk_adjustment_get_value(a), gtk_adjustment_get_lower(a), gtk_adjustment_get_upper(a),
                gtk_adjustment_get_step_increment(a), gtk_adjustment_get_page_increment(a), 0));
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(c), gtk_spin_button_get_digits(GTK_SPIN_BUTTON(W)));
    }
    if (GTK_IS_ENTRY(W)) {
        gtk_entry_set_text(GTK_ENTRY(c), gtk_entry_get_text(GTK_ENTRY(W)));
        gtk_entry_set_has_frame(GTK_ENTRY(c), gtk_entry_get_has_frame(GTK_ENTRY(W)));
        gtk_entry_set_width_chars(GTK_ENTRY(c), gtk_entry_get_width_chars(GTK_ENTRY(W)));
        for (GtkEntryIconPosition at : { GTK_ENTRY_ICON_PRIMARY, GTK_ENTRY_ICON_SECONDARY })
            if (const gchar* icon = gtk_entry_get_icon_name(GTK_ENTRY(W), at))
                gtk_entry_set_icon_from_icon_name(GTK_ENTRY(c), at, icon);
    }
    if (GTK_IS_TOGGLE_BUTTON(W))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c), gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(W)));
    if (GTK_IS_COMBO_BOX_TEXT(W)) {
        GtkTreeModel* m = gtk_combo_box_get_model(GTK_COMBO_BOX(W));
        GtkTreeIter it;
        for (bool ok = gtk_tree_model_get_iter_first(m, &it); ok; ok = gtk_tree_model_iter_next(m, &it)) {
            gchar* t = nullptr;
            gtk_tree_model_get(m, &it, 0, &t, -1);
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), t ? t : "");
            g_free(t);
        }
        gtk_combo_box_set_active(GTK_COMBO_BOX(c), gtk_combo_box_get_active(GTK_COMBO_BOX(W)));
        if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(W))) {
            GtkEntry* from = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(W))), *to = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(c)));
            gtk_entry_set_width_chars(to, gtk_entry_get_width_chars(from));
            gtk_entry_set_text(to, gtk_entry_get_text(from));
            // Scrolled as the field is (a text wider than the entry shows
            // its start or its end by where the caret stands).
            gtk_editable_set_position(GTK_EDITABLE(to), gtk_editable_get_position(GTK_EDITABLE(from)));
        }
    }
    gtk_widget_set_size_request(c, Width, Height);
    GtkWidget* win = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(win), c);
    gtk_widget_show_all(win);
    StyleTreeLike(c, W);
    Pump(200);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(c, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    plat::TBitmap32 b(Width, Height);
    const unsigned char* px = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            b.SetPixel(x, y, 0xFF000000u | reinterpret_cast<const uint32_t*>(px + y * stride)[x]);
    cairo_surface_destroy(s);
    gtk_widget_destroy(win);
    return b;
}

} // namespace

// Each hosted field, as the screen shows it in its rectangle, is what the
// same GTK widget with the same contents draws alone at that size: nothing
// of the page covers it, nothing of it is cut or moved, and it draws its
// state as the toolkit does.
TEST_F(PanelWindow, HostedFieldsShowAsTheSameWidgetDrawnAlone)
{
    TWindowFixture f(500, 300, kFieldsPage);
    // The pointer off the fields: none of them lit.
    ASSERT_TRUE(Xdo(f.Move(490, 290)));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(plat::GtkLayoutOf(*f.Panel->Window())));
    int compared = 0;
    for (GList* l = kids; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(w))
            continue;
        GtkAllocation a {};
        gtk_widget_get_allocation(w, &a);
        ASSERT_GT(a.width, 0);
        ASSERT_GT(a.height, 0);
        const plat::TPoint o = f.Panel->Window()->ClientToScreen(plat::TPoint(a.x, a.y));
        const plat::TBitmap32 shown = CaptureScreen(plat::TRect(o.X, o.Y, o.X + a.width, o.Y + a.height));
        const plat::TBitmap32 alone = DrawnAlone(w, a.width, a.height);
        // Text and edges anti-aliased alike; a caret or focus ring would
        // differ, and there is none (the panel holds the focus).
        EXPECT_LE(Differences(shown, alone, 8), a.width * a.height / 50)
            << G_OBJECT_TYPE_NAME(w) << " at " << a.x << "," << a.y << " " << a.width << "x" << a.height;
        ++compared;
    }
    g_list_free(kids);
    EXPECT_EQ(compared, 4);
}
