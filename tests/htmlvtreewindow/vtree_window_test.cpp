// The tree view in a real window: xdotool clicks a cell, expands its node
// from the keyboard and checks a check box, and what the window shows then
// equals the offscreen rendering of a tree in the same state.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "htmlvtree/htmlvtree.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/headless.h"

using namespace qz;
using plat::PVirtualNode;

namespace {

plat::IWindowHost& Gtk()
{
    // Built on the first call and kept for the rest of the run. The HTML units start before the
    // host is created, and PumpUntil and the test share this one host.
    static std::unique_ptr<plat::IWindowHost> host = [] {
        QzHtmlPanelEnsureStarted();
        return plat::CreateGtkHost();
    }();
    return *host;
}

// Done is tested after each round of messages, so a condition that an event brings about is seen
// in the same round. An empty Done simply keeps messages flowing for the whole of Ms.
bool PumpUntil(const std::function<bool()>& Done, int Ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < end) {
        Gtk().ProcessMessages();
        if (Done && Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A last look after the deadline counts a condition that came true at the very end; a plain
    // wait reports success.
    return Done ? Done() : true;
}

void Pump(int Ms) { PumpUntil(nullptr, Ms); }

bool Xdo(const std::string& Args)
{
    // std::system blocks until xdotool exits, so this thread handles the resulting input only in
    // the Pump that follows.
    const bool ok = std::system(("xdotool " + Args + " >/dev/null 2>&1").c_str()) == 0;
    Pump(150);
    return ok;
}

// Three columns, three roots of two children each; the second root has a
// check box; HTML in the first and last columns.
void SetUpTree(TQzVirtualTree& T)
{
    // Both the window's tree and the headless one are set up here, which keeps their bounds, font,
    // columns and texts alike for the comparison.
    T.SetBounds(10, 10, 360, 240);
    T.SetFont(u"DejaVu Sans", 9, 0xFF000000);
    for (int i = 0; i < 3; ++i) {
        plat::TVirtualTreeColumn c;
        c.Text = u"Col " + plat::IntToStr(i);
        c.Width = 110;
        T.Columns.push_back(c);
    }
    T.OnInitNode = [](plat::TVirtualStringTree* S, PVirtualNode, PVirtualNode N, plat::TVirtualNodeInitStates& St) {
        // Only level 0 claims children, so the tree ends at the second level.
        if (S->GetNodeLevel(N) == 0)
            St.Include(plat::ivsHasChildren);
        if (S->GetNodeLevel(N) == 0 && N->Index == 1)
            N->CheckType = plat::ctCheckBox;
    };
    T.OnInitChildren = [](plat::TVirtualStringTree*, PVirtualNode, uint32_t& Count) { Count = 2; };
    T.OnGetText = [](plat::TVirtualStringTree* S, PVirtualNode N, plat::TColumnIndex C, plat::TVSTTextType,
                      plat::String& Text) {
        const plat::String i = plat::IntToStr(int(N->Index));
        const bool child = S->GetNodeLevel(N) > 0;
        Text = C == 0 ? (child ? u"child " + i : u"<b>Node</b> " + i) : C == 1 ? u"size " + i : u"<i>note</i> " + i;
    };
    T.Loaded();
    T.SetRootNodeCount(3);
}

plat::TBitmap32 Capture(plat::IHostWindow& W)
{
    Pump(100);
    GdkWindow* w = gtk_layout_get_bin_window(GTK_LAYOUT(plat::GtkLayoutOf(W)));
    const int cw = W.ClientWidth(), ch = W.ClientHeight();
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(w, 0, 0, cw, ch);
    plat::TBitmap32 b;
    if (!pb)
        return b;
    b.SetSize(cw, ch);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // Rows are found by stride, not cw * n, because a pixbuf may pad them. Red, green and
            // blue are packed below an opaque alpha: 0x12, 0x34, 0x56 become 0xFF123456.
            const guchar* p = px + y * stride + x * n;
            b.SetPixel(x, y, 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    g_object_unref(pb);
    return b;
}

// Counts differing pixels, or gives -1 for unequal sizes so that a mismatch can't pass as 0. With
// a tolerance of 2, channel values 100 and 102 are equal, while 100 and 103 differ.
int Differences(const plat::TBitmap32& A, const plat::TBitmap32& B, int Tolerance = 2)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return -1;
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            const uint32_t a = A.Pixel(x, y), b = B.Pixel(x, y);
            // The shifts 0, 8 and 16 compare blue, green and red but leave out alpha. The break
            // counts a pixel once even if several channels differ.
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > Tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

} // namespace

TEST(VTreeWindow, ExpandClickAndCheckThenThePictureMatchesARender)
{
    // Tested before the first Gtk() call, so no GTK host is created without a display.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 400, 300);
    form->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 0, 0);
    TQzVirtualTree tree(&Gtk());
    SetUpTree(tree);
    tree.SetParent(form.get());
    // Clicks can reach the tree only once its widget is mapped.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*tree.Window())); }));
    Pump(300);
    plat::IHostWindow& w = *tree.Window();
    auto click = [&](int X, int Y) {
        // xdotool moves the pointer in screen coordinates, while the cell and box positions are
        // relative to the tree's client area.
        const plat::TPoint p = w.ClientToScreen(plat::TPoint(X, Y));
        Xdo("mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y));
        Xdo("click 1");
    };
    // A cell of the first node, then its expansion from the keyboard.
    PVirtualNode first = tree.RootNode()->Children[0].get();
    const plat::TRect cell = tree.GetDisplayRect(first, 1);
    click(cell.Left + 30, (cell.Top + cell.Bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return tree.FocusedNode() == first; }, 2000));
    EXPECT_EQ(tree.FocusedColumn(), 1);
    // The key goes to whatever holds the keyboard focus, so it is sent only after the click has
    // focused the first node.
    Xdo("key KP_Add");
    ASSERT_TRUE(PumpUntil([&] { return tree.Expanded(first); }, 2000));
    // The second root's check box, now below the two children.
    PVirtualNode second = tree.RootNode()->Children[1].get();
    // Taken after the expansion, since the two new rows push this box down and an earlier
    // rectangle would miss it.
    const plat::TRect box = tree.CheckBoxRect(second);
    ASSERT_GT(box.Width(), 0);
    // Three rows lie above the second root: the first root and its two children. At 18 pixels or
    // more each, that is at least 54.
    EXPECT_GE(box.Top, tree.GetDisplayRect(first, 0).Top + 3 * 18);
    click((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return second->CheckState == plat::csCheckedNormal; }, 2000));
    // Checking the box must leave the focus on the first node, as the headless tree below is given
    // that same focus.
    EXPECT_EQ(tree.FocusedNode(), first);
    Pump(200);
    const plat::TBitmap32 shown = Capture(w);

    // The same state on the headless host.
    plat::THeadlessHost host;
    auto hform = host.CreateWindow(nullptr, 400, 300);
    TQzVirtualTree same(&host);
    SetUpTree(same);
    same.SetParent(hform.get());
    PVirtualNode hfirst = same.RootNode()->Children[0].get();
    // These calls repeat by hand what the clicks and the key did: focused column 1, first root
    // selected, focused and expanded, second root checked.
    same.SetFocusedColumn(1);
    same.SetSelected(hfirst, true);
    same.SetFocusedNode(hfirst);
    same.SetExpanded(hfirst, true);
    same.SetCheckState(same.RootNode()->Children[1].get(), plat::csCheckedNormal);
    same.SetFocus();
    same.Repaint();
    // Comparing sizes first makes a mismatch show its numbers instead of a bare -1 from
    // Differences.
    ASSERT_EQ(same.Window()->ClientWidth(), w.ClientWidth());
    ASSERT_EQ(same.Window()->ClientHeight(), w.ClientHeight());
    EXPECT_EQ(Differences(shown, same.Window()->BackBuffer()), 0);
}
