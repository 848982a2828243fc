// The combo page: the check boxes and radio buttons with HTML captions;
// the combo boxes, speed buttons and popup menu that the page shows next
// to them come with the second set of controls.

#include "app/frames/frames.h"
#include "htmlpanel/checkbox.h"

namespace qz {

namespace {

class TComboFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TComboFrame() override { Controls.clear(); }

    std::vector<std::unique_ptr<TQzCheckControl>> Controls;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Combo boxes, buttons and menus</h3><p>Check boxes and radio buttons whose captions are "
               u"HTML are below.</p><p><b>Not built yet:</b> the colour combo boxes, the HTML combo list, the "
               u"HTML speed buttons and the HTML popup menu of this page wait for the second set of HTML "
               u"controls; they will appear here when it lands.</p>";
    }
    void CreateControls() override
    {
        auto check = std::make_unique<TQzCheckBox>(&FHost);
        check->SetCaption(u"Check box with <b>bold</b> and <span style=\"color: #c00\">red</span> text");
        check->SetChecked(true);
        Controls.push_back(std::move(check));
        const char16_t* const radios[] = { u"<i>First</i> choice", u"Second choice with a "
                                                                   u"<span style=\"background: #ff0\">mark</span>",
            u"Third <sup>choice</sup>" };
        for (const char16_t* caption : radios) {
            auto r = std::make_unique<TQzRadioButton>(&FHost);
            r->SetCaption(caption);
            Controls.push_back(std::move(r));
        }
        static_cast<TQzRadioButton*>(Controls[1].get())->SetChecked(true);
        for (auto& c : Controls) {
            c->SetBounds(10, 10, 400, 24);
            c->SetParent(FWindow.get());
        }
    }
    void Arrange(const plat::TRect& Area) override
    {
        int y = Area.Top + 10;
        for (auto& c : Controls) {
            c->SetBounds(Area.Left + 10, y, 400, 24);
            y += 30;
        }
    }
};

} // namespace

void fComboFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TComboFrame>(H); },
        u"Combo", 3);
}

} // namespace qz
