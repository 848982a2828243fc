// The label element passes presses, releases and hover on to its input.

#include "forms.h"

namespace qz::test {
namespace {

using Strings = std::vector<std::string>;

class Labels : public FormsTest { };

TEST_F(Labels, ClickingTheLabelClicksItsInput)
{
    Make(u"<label id=l for=c>Agree</label><p>text</p><input id=c type=checkbox onchange=x onmousedown=x onmouseup=x>",
        nullptr);
    ClickOn("l");
    EXPECT_TRUE(Input("c").Checked());
    // "change" runs at once, the pointer's events when the release is over.
    EXPECT_EQ(Events(), (Strings { "c mousedown", "c change", "c mouseup" }));
    ClickOn("l");
    EXPECT_FALSE(Input("c").Checked());
    EXPECT_FALSE(HasPC(Input("c"), pcActive));
}

TEST_F(Labels, WithoutForTheFirstInputInsideIsTheTarget)
{
    Make(u"<label id=l><b>Pick <input id=a type=radio name=g></b><input id=b type=radio name=g></label>"
         u"<label id=m for=nowhere>none</label>",
        nullptr);
    auto& l = dynamic_cast<TQzLabelElement&>(ById(*Doc, "l"));
    EXPECT_EQ(l.Target(), &ById(*Doc, "a"));
    EXPECT_EQ(dynamic_cast<TQzLabelElement&>(ById(*Doc, "m")).Target(), nullptr);
    ClickOn("l");
    EXPECT_TRUE(Input("a").Checked());
    // A click on an input inside reaches that input once, not again (or
    // the label's target) through the label.
    ClickOn("a");
    EXPECT_TRUE(Input("a").Checked());
    ClickOn("b");
    EXPECT_TRUE(Input("b").Checked());
    EXPECT_FALSE(Input("a").Checked());
}

TEST_F(Labels, LabelsNamingEachOtherPassAPressOnOnce)
{
    Make(u"<label id=a for=b onmousedown=x>A</label><label id=b for=a onmousedown=x>B</label>", nullptr);
    ClickOn("a");
    EXPECT_EQ(Events(), (Strings { "a mousedown", "b mousedown" }));
}

TEST_F(Labels, HoverOverTheLabelHoversTheInput)
{
    Make(u"<label id=l for=t>Name</label><br><br><input id=t>", &Host);
    TElement& l = ById(*Doc, "l");
    const plat::TRectF r = l.Rects(0);
    Doc->OnMouseMove(int(l.RealLeft() + r.Left + 5), int(l.RealTop() + r.Top + 5), {});
    EXPECT_TRUE(HasPC(Input("t"), pcHover));
    Doc->OnMouseMove(700, 500, {});
    EXPECT_FALSE(HasPC(Input("t"), pcHover));
}

} // namespace
} // namespace qz::test
