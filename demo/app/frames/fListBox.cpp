// The list box page: HTML items with pictures, and 1,000 generated ones.

#include <random>

#include "app/frames/frames.h"
#include "htmlpanel/listbox.h"
#include "platform/core/datetime.h"
#include "platform/text/formatsettings.h"

namespace qz {

// Fills two list boxes with HTML items, one from a small table of names and pictures, the other
// with 1,000 generated lines. ListBoxItem formats such a line from a time and a number; it stands
// outside the unnamed namespace because frames.h declares it for other units. CreateControls fills
// both lists once, and Arrange then only moves and sizes them.
plat::String ListBoxItem(double Time, int Number)
{
    return u"<div style=\"line-height: 18px\"><c:gray>" + plat::FormatDateTime(u"dd.mm.yyyy hh:nn:ss", Time)
        + u"<c:navy> Item <i>" + plat::IntToStr(Number) + u"</i> of <c:green>1000</div>";
}

namespace {

class TListBoxFrame : public TFrame {
public:
    explicit TListBoxFrame(plat::IWindowHost& AHost)
        : TFrame(AHost)
    {
    }
    ~TListBoxFrame() override
    {
        QzListBox1.reset();
        QzListBox2.reset();
    }

    std::unique_ptr<TQzListBox> QzListBox1, QzListBox2;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>HTML list box</h3><p>Every item is a small HTML document of its own: pictures, several "
               u"lines, colours. The right-hand list holds 1,000 items made in code.</p>";
    }
    void CreateControls() override
    {
        QzListBox1 = std::make_unique<TQzListBox>(&FHost);
        // Items give a picture as a number in the src of their image; this callback turns such an
        // index into a side bar icon.
        QzListBox1->Images = [](int Index) { return SideBarIcon(Index); };
        QzListBox1->SetBounds(10, 10, 300, 300);
        QzListBox1->SetParent(FWindow.get());
        const char16_t* const names[][2] = { { u"Canvas", u"painting without a panel" },
            { u"Label", u"captions in HTML" }, { u"Tree", u"cells in HTML" }, { u"Map", u"SVG with hover styles" },
            { u"Panel", u"the whole viewer" }, { u"Scripts", u"pages that compute" } };
        // Runs parallel to names: the fourth entry, "Map", takes picture 6. The loop is bounded by
        // names, so a new name needs a picture here as well.
        const int images[] = { 0, 1, 5, 6, 7, 10 };
        for (size_t i = 0; i < std::size(names); ++i)
            QzListBox1->AddItem(u"<table style=\"margin: 3px\"><tr><td style=\"background: #555; "
                                u"border-radius: 4px; padding: 3px\"><img src=\""
                + plat::IntToStr(images[i]) + u"\"></td><td style=\"padding-left: 6px\"><b>" + names[i][0]
                + u"</b><br><span style=\"color: gray\">" + names[i][1] + u"</span></td></tr></table>");
        QzListBox1->SetItemIndex(0);

        QzListBox2 = std::make_unique<TQzListBox>(&FHost);
        QzListBox2->SetBounds(320, 10, 400, 300);
        // Filled before the list has its window: one update of 1,000 items.
        std::mt19937 random(std::random_device {}());
        // Starts 10 before the present, and a step adds at most 0.0099. The 999 steps before the
        // last item add less than 9.9, so the times never run backwards and stay before the
        // starting moment.
        double time = plat::Now() - 10;
        for (int i = 0; i < 1000; ++i) {
            // The number is drawn from 0 to 999; it is not the item's position and can occur
            // twice.
            QzListBox2->AddItem(ListBoxItem(time, int(random() % 1000)));
            time += double(random() % 100) / 10000.0;
        }
        QzListBox2->SetParent(FWindow.get());
    }
    void Arrange(const plat::TRect& Area) override
    {
        const int h = std::max(1, Area.Height() - 20);
        QzListBox1->SetBounds(Area.Left + 10, Area.Top + 10, 300, h);
        // The left list ends at 310, which leaves a gap of 10. Taking 330 off the width leaves 10
        // on the right as well: a page 730 wide gives a list of 400.
        QzListBox2->SetBounds(Area.Left + 320, Area.Top + 10, std::max(1, Area.Width() - 330), h);
    }
};

} // namespace

void fListBoxStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TListBoxFrame>(H); },
        u"Listbox", 8);
}

} // namespace qz
