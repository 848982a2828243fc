// The HTML combo box on a real display: xdotool opens a colour combo, the
// drop-down (a popup holding the pointer grab) shows what the headless
// host renders for the same state, a palette cell is picked, and a press
// outside the list closes it.

#include <gtest/gtest.h>

#include "platform/host/headless.h"
#include "windowtest.h"

using namespace qz;

namespace {

void XdoAt(plat::IHostWindow& W, int X, int Y, bool Click)
{
    const plat::TPoint p = W.ClientToScreen(plat::TPoint(X, Y));
    Xdo("mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y));
    if (Click)
        Xdo("click 1");
}

// The middle of the Nth element with the id, in the page's pixels.
plat::TPoint MiddleOf(TQzComboBox& C, const plat::String& Id, int Nth)
{
    for (TQzNode* n = C.Doc()->NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id && Nth-- == 0) {
            const plat::TRectF r = e->GetBoundingClientRect();
            return plat::TPoint(int(r.Left + r.Width() / 2), int(r.Top + r.Height() / 2));
        }
    return {};
}

} // namespace

TEST(ComboWindow, ColorComboOpenedAndPickedWithTheMouse)
{
    std::unique_ptr<plat::IHostWindow> form = Gtk().CreateWindow(nullptr, 400, 300);
    form->SetVisible(true);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*form))), 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*form)); }));
    TQzColorCombo combo(&Gtk());
    combo.SetBounds(20, 20, combo.Width(), combo.Height());
    combo.SetParent(form.get());
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*combo.Window())); }));
    Pump(200);
    int changes = 0;
    combo.OnChange = [&](plat::TObject*) { ++changes; };

    XdoAt(*combo.Window(), 10, combo.Height() / 2, true);
    ASSERT_TRUE(PumpUntil([&] { return combo.DroppedDown(); }, 2000));
    plat::IHostWindow& list = *combo.ListWindow();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(list)); }, 2000));
    EXPECT_TRUE(list.PointerGrabbed());
    // The list opens below the combo.
    const plat::TPoint below = combo.Window()->ClientToScreen(plat::TPoint(0, combo.Height()));
    EXPECT_EQ(list.ClientToScreen(plat::TPoint(0, 0)).Y, below.Y);

    // What the headless host draws for the same state.
    plat::THeadlessHost host;
    auto hform = host.CreateWindow(nullptr, 400, 300);
    TQzColorCombo same(&host);
    same.SetBounds(20, 20, same.Width(), same.Height());
    same.SetParent(hform.get());
    same.DropDown();
    host.ProcessMessages();
    const plat::TBitmap32& expected = same.ListWindow()->BackBuffer();
    const plat::TBitmap32 shown = CaptureWindow(list, list.ClientWidth(), list.ClientHeight());
    ASSERT_EQ(shown.Width(), expected.Width());
    EXPECT_EQ(Differences(shown, expected), 0);

    // The sixth cell of the standard colours: 00B050.
    const plat::TPoint cell = MiddleOf(combo, u"c", 65);
    // Over the cell first (xdotool's --sync waits for a move, so the click
    // comes from a point beside it).
    XdoAt(list, cell.X - 2, cell.Y, false);
    XdoAt(list, cell.X, cell.Y, true);
    ASSERT_TRUE(PumpUntil([&] { return !combo.DroppedDown(); }, 2000));
    EXPECT_EQ(combo.SelectedColor(), 0xFF00B050u);
    EXPECT_EQ(changes, 1);

    // Open again and press far outside: the grab brings the press to the
    // list, which closes without a pick.
    XdoAt(*combo.Window(), 10, combo.Height() / 2, true);
    ASSERT_TRUE(PumpUntil([&] { return combo.DroppedDown(); }, 2000));
    Pump(200);
    XdoAt(*form, 380, 280, true);
    ASSERT_TRUE(PumpUntil([&] { return !combo.DroppedDown(); }, 2000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.SelectedColor(), 0xFF00B050u);
}
