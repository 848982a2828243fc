// The HTML check box and radio button: glyph and caption placement at two
// DPIs, :checked following the state changes, groups, keys and hints.

#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"

using namespace qz;

namespace {

struct TCheckFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 600, 400);
    TCheckFixture() { QzHtmlPanelEnsureStarted(); }
};

plat::THeadlessWindow& Win(TQzControl& C) { return static_cast<plat::THeadlessWindow&>(*C.Window()); }

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

// The first column holding Color, or -1.
int FirstColumn(const plat::TBitmap32& B, uint32_t Color)
{
    for (int x = 0; x < B.Width(); ++x)
        for (int y = 0; y < B.Height(); ++y)
            if (B.Pixel(x, y) == Color)
                return x;
    return -1;
}

int Count(const plat::TBitmap32& B, uint32_t Color)
{
    int n = 0;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            n += B.Pixel(x, y) == Color;
    return n;
}

// The last column of ink other than the background in the rows of the
// glyph (left of the caption).
int GlyphRight(const plat::TBitmap32& B, uint32_t Background, int Limit)
{
    int right = -1;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < Limit; ++x)
            if (B.Pixel(x, y) != Background)
                right = std::max(right, x);
    return right;
}

} // namespace

TEST(HtmlCheckBox, GlyphAndCaptionAtTwoDPIs)
{
    for (int dpi : { 96, 192 }) {
        SCOPED_TRACE(dpi);
        TCheckFixture f;
        TQzCheckBox c(&f.Host);
        TQzRadioButton r(&f.Host);
        const int k = dpi / 96;
        for (TQzCheckControl* ctl : { static_cast<TQzCheckControl*>(&c), static_cast<TQzCheckControl*>(&r) }) {
            ctl->SetBounds(0, 0, 200, 24);
            ctl->SetParent(f.Form.get());
            ctl->SetDPI(dpi);
            ctl->SetCaption(u"<span style='background:#f00'>caption</span>");
            ctl->Repaint();
            const plat::TBitmap32& px = ctl->Pixels();
            EXPECT_EQ(ctl->S(14), 14 * k);
            EXPECT_NEAR(FirstColumn(px, kRed), 15 * k, 1); // caption at S(15)
            const int glyph = GlyphRight(px, ctl->Color() | 0xFF000000, 15 * k);
            EXPECT_GT(glyph, 10 * k); // a glyph of S(14)
            EXPECT_LE(glyph, 14 * k + 2);
        }
    }
}

TEST(HtmlCheckBox, CheckedStyleOnlyAfterAToggle)
{
    TCheckFixture f;
    TQzCheckBox c(&f.Host);
    c.SetBounds(0, 0, 200, 24);
    c.SetParent(f.Form.get());
    c.Styles().SetText(u".checkbox:checked {background:#0f0}");
    c.SetCaption(u"<span style='background:#f00'>caption</span>");
    c.SetChecked(true); // made checked: still styled unchecked
    c.Repaint();
    EXPECT_EQ(Count(c.Pixels(), kGreen), 0);
    TQzDocument* doc = c.Doc();
    int clicks = 0;
    c.OnClick = [&](plat::TObject*) { ++clicks; };
    Win(c).Click(5, 12); // the user's click toggles
    c.Repaint();
    EXPECT_FALSE(c.Checked());
    EXPECT_EQ(Count(c.Pixels(), kGreen), 0);
    Win(c).Click(5, 12);
    c.Repaint();
    EXPECT_TRUE(c.Checked());
    EXPECT_GT(Count(c.Pixels(), kGreen), 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(c.Doc(), doc); // the same caption reuses its document
    c.SetCaption(u"<span>other</span>");
    c.Repaint();
    EXPECT_NE(c.Doc(), doc);
    // Space toggles the focused control.
    uint16_t key = plat::vk::Space;
    c.SetFocus();
    c.KeyDown(key, {});
    EXPECT_FALSE(c.Checked());
    EXPECT_EQ(key, 0);
}

TEST(HtmlRadioButton, GroupsByParent)
{
    TCheckFixture f;
    auto other = f.Host.CreateWindow(f.Form.get(), 200, 100);
    TQzRadioButton a(&f.Host), b(&f.Host), c(&f.Host);
    a.SetParent(f.Form.get());
    b.SetParent(f.Form.get());
    c.SetParent(other.get());
    a.SetChecked(true);
    c.SetChecked(true);
    Win(b).Click(5, 8);
    EXPECT_TRUE(b.Checked());
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(c.Checked()); // another parent, another group
    Win(b).Click(5, 8); // clicking a checked radio keeps it checked
    EXPECT_TRUE(b.Checked());
    EXPECT_EQ(a.MeasureItem(), plat::TPoint(a.Width(), a.Height()));
}

TEST(HtmlCheckBox, HoverHintAndLeave)
{
    TCheckFixture f;
    TQzCheckBox c(&f.Host);
    c.SetBounds(0, 0, 200, 24);
    c.SetParent(f.Form.get());
    c.SetCaption(u"<a href='#'>link</a>");
    c.Repaint();
    Win(c).MouseMove({}, 30, 12); // no hint text: no hint
    EXPECT_TRUE(c.MouseIn());
    EXPECT_EQ(c.BalloonHint(), nullptr);
    Win(c).MouseLeave();
    EXPECT_FALSE(c.MouseIn());
    c.HTMLHint().SetText(u"<b>first</b>");
    Win(c).MouseMove({}, 30, 12);
    ASSERT_NE(c.BalloonHint(), nullptr);
    EXPECT_TRUE(c.BalloonHint()->ShowingHint());
    Win(c).MouseLeave();
    EXPECT_FALSE(c.BalloonHint()->ShowingHint());
    c.HTMLHint().SetText(u"<b>second</b>"); // does not reach the hint made
    Win(c).MouseMove({}, 30, 12);
    EXPECT_NE(c.BalloonHint()->Description.find(u"first"), plat::String::npos);
    EXPECT_EQ(c.BalloonHint()->Description.find(u"second"), plat::String::npos);
}

TEST(HtmlCheckBox, DescendantRulesUnderCheckedRestyle)
{
    // A rule that looks at :checked from above must reach the caption's
    // elements when the state changes, and leave them when it changes back.
    for (bool radio : { false, true }) {
        SCOPED_TRACE(radio ? "radio" : "check box");
        TCheckFixture f;
        TQzCheckBox box(&f.Host);
        TQzRadioButton button(&f.Host);
        TQzCheckControl& c = radio ? static_cast<TQzCheckControl&>(button) : box;
        c.SetBounds(0, 0, 200, 24);
        c.SetParent(f.Form.get());
        c.Styles().SetText(u"span {background:#f00} .checkbox:checked span, .radio:checked span {background:#0f0}");
        c.SetCaption(u"<span>caption</span>");
        c.Repaint();
        EXPECT_GT(Count(c.Pixels(), kRed), 0);
        EXPECT_EQ(Count(c.Pixels(), kGreen), 0);
        Win(c).Click(5, 12);
        c.Repaint();
        EXPECT_TRUE(c.Checked());
        EXPECT_EQ(Count(c.Pixels(), kRed), 0);
        EXPECT_GT(Count(c.Pixels(), kGreen), 0);
        if (radio)
            button.SetChecked(false);
        else
            Win(c).Click(5, 12);
        c.Repaint();
        EXPECT_FALSE(c.Checked());
        EXPECT_GT(Count(c.Pixels(), kRed), 0);
        EXPECT_EQ(Count(c.Pixels(), kGreen), 0);
    }
}

TEST(HtmlCheckBox, CheckedRulesThatHideAndShowLayOutAgain)
{
    // A caption that says one thing unchecked and another checked: the
    // change of display needs a new layout, not only new colours.
    TCheckFixture f;
    TQzCheckBox c(&f.Host);
    c.SetBounds(0, 0, 200, 24);
    c.SetParent(f.Form.get());
    c.Styles().SetText(u".on {display:none;background:#0f0} .off {background:#f00} "
                       u".checkbox:checked .on {display:inline} .checkbox:checked .off {display:none}");
    c.SetCaption(u"<span class=off>unchecked</span><span class=on>on</span>");
    for (bool checked : { false, true, false }) {
        SCOPED_TRACE(checked);
        c.Repaint();
        EXPECT_EQ(c.Checked(), checked);
        EXPECT_EQ(Count(c.Pixels(), kRed) > 0, !checked);
        EXPECT_EQ(Count(c.Pixels(), kGreen) > 0, checked);
        EXPECT_EQ(FirstColumn(c.Pixels(), checked ? kGreen : kRed), c.S(15)); // each starts the caption
        Win(c).Click(5, 12);
    }
}
