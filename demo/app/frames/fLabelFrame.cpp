// The label page: an HTML label with formatted text, a link with a title
// hint that shows the label's own source in a memo, and a check box.

#include "app/frames/frames.h"
#include "htmldraw/element/element.h"
#include "htmlpanel/checkbox.h"
#include "htmlpanel/label.h"

namespace qz {

namespace {

// Shows an HTML label, a check box and a memo that stays hidden until the label's link is clicked.
// The click travels from the label's OnUrlClick through a lambda to QzLabel1UrlClick, which copies
// the label's caption into the memo. CreateControls must run before Arrange, which uses all three
// controls and stacks them by the label's current height.
class TLabelFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TLabelFrame() override
    {
        // The controls are freed here, while the TFrame base and the FWindow they were created in
        // or parented to still exist.
        Memo1.reset();
        QzLabel1.reset();
        QzCheckBox1.reset();
    }

    void QzLabel1UrlClick(TElement* Sender)
    {
        // The href is used as a command name, not as an address: links other than "src" are
        // ignored, so a new link in the caption needs its own case here.
        if (Sender->GetAttribute(u"href") != u"src")
            return;
        Memo1->SetText(QzLabel1->Caption());
        Memo1->SetVisible(true);
    }

    std::unique_ptr<TQzLabel> QzLabel1;
    std::unique_ptr<TQzCheckBox> QzCheckBox1;
    std::unique_ptr<plat::IHostControl> Memo1;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>HTML label</h3><p>A label whose caption is HTML: text formatting, links with hints, "
               u"borders, backgrounds and pictures, at the size of its content.</p>";
    }
    void CreateControls() override
    {
        QzLabel1 = std::make_unique<TQzLabel>(&FHost);
        QzLabel1->SetFont(u"Segoe UI", 11, 0xFF000000);
        QzLabel1->SetWordWrap(true);
        QzLabel1->SetAutoSize(true);
        QzLabel1->SetBounds(10, 10, 600, 200);
        QzLabel1->SetCaption(
            u"<div style=\"padding: 8px; border: 1px solid #888; border-radius: 6px; "
            u"background: linear-gradient(#fff, #e4eef8)\">"
            u"<b>Bold</b>, <i>italic</i>, <u>underlined</u>, <s>struck</s>, <sup>raised</sup> and "
            u"<sub>lowered</sub> text; <span style=\"color: #c00\">colours</span>, "
            u"<span style=\"background: #ff0\">marks</span> and "
            u"<span style=\"font: 16px Georgia\">other fonts</span>.<br>"
            u"<span style=\"display: inline-block; padding: 2px 8px; border: 2px dashed #369; margin-top: 6px\">"
            u"a dashed box</span> "
            u"<span style=\"display: inline-block; padding: 2px 8px; border-radius: 8px; background: #369; "
            u"color: white\">a rounded one</span><br><br>"
            u"<a href=\"src\" title=\"Shows the HTML of this label\">Show the source of this label</a></div>");
        QzLabel1->OnUrlClick = [this](TElement* e) { QzLabel1UrlClick(e); };
        QzLabel1->SetParent(FWindow.get());
        QzCheckBox1 = std::make_unique<TQzCheckBox>(&FHost);
        QzCheckBox1->SetBounds(10, 220, 400, 24);
        QzCheckBox1->SetCaption(u"A check box with an <b>HTML</b> <span style=\"color: green\">caption</span>");
        QzCheckBox1->SetParent(FWindow.get());
        Memo1 = FWindow->CreateControl(plat::hckMemo);
        Memo1->SetReadOnly(true);
        Memo1->SetVisible(false);
    }
    void Arrange(const plat::TRect& Area) override
    {
        // The width follows the page while the height is passed back unchanged. The lines below
        // read Height() after this call, so a height that changes with the new width is taken into
        // account.
        QzLabel1->SetBounds(Area.Left + 10, Area.Top + 10, std::max(1, Area.Width() - 20), QzLabel1->Height());
        QzCheckBox1->SetBounds(Area.Left + 10, Area.Top + 20 + QzLabel1->Height(), 400, 24);
        // The 54 is made of the check box's offset of 20, its height of 24 and a gap of 10: with
        // Area.Top 0 and a label 200 high, the check box starts at 220 and the memo at 254.
        const int top = Area.Top + 54 + QzLabel1->Height();
        // The bottom is held at least one pixel below the top, so a short page cannot turn the
        // memo's rectangle upside down.
        Memo1->SetBounds(plat::TRect(Area.Left + 10, top, Area.Right - 10, std::max(top + 1, Area.Bottom - 10)));
    }
};

} // namespace

void fLabelFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TLabelFrame>(H); },
        u"Label", 1);
}

} // namespace qz
