/*
 * Clicks the alignment and indent buttons of the context toolbar and checks the page's HTML, the
 * undo history and which buttons the bar offers. Each test puts items on the bar of a fresh
 * fixture and sets the caret, the current element or the selection. It then either clicks a shown
 * button or only renders the bar. Clicks need the bar shown first, while questions of visibility
 * go through the rendered text alone.
 */
#include "contexttest.h"

namespace qz::test {

namespace {

// The search includes both quotes of the id attribute, so a longer id that merely starts with Id
// does not count.
bool Rendered(TQzEditContextPanel& Bar, const char16_t* Id)
{
    return Bar.Render(u"").find(u"id=\"" + plat::String(Id) + u"\"") != plat::String::npos;
}

} // namespace

// Each alignment: the caret's block takes it as one undo step, the button
// shows it, undo gives the page back.
TEST(BlockButtons, AlignTheCaretsBlock)
{
    // The second value serves twice, as the button's id and as the text-align value expected in
    // the page, so the full alignment is listed as justify.
    const std::pair<CQzEditContextItem, const char16_t*> cases[] = {
        { ItemClass<TQzEditContexAlignLeft>(), u"left" },
        { ItemClass<TQzEditContexAlignCenter>(), u"center" },
        { ItemClass<TQzEditContexAlignRight>(), u"right" },
        { ItemClass<TQzEditContexAlignFull>(), u"justify" },
    };
    for (const auto& [cls, id] : cases) {
        const std::string name = plat::StringToUTF8(id);
        TToolbarFixture f;
        f.Bar->Add(cls);
        f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
        f.Bar->Show(100, 100);
        const plat::String before = f.Html();
        f.Click(*f.Bar, f.ById(*f.Bar, id));
        EXPECT_NE(f.Html().find(u"text-align:" + plat::String(id)), plat::String::npos)
            << name << plat::StringToUTF8(f.Html());
        // The neighbouring paragraph must stay without a style, which shows that only the caret's
        // block was changed.
        EXPECT_NE(f.Html().find(u"<p>second</p>"), plat::String::npos) << name;
        EXPECT_TRUE(f.ById(*f.Bar, id)->HasClass(u"active")) << name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << name;
    }
}

TEST(BlockButtons, AlignmentsCollapseInANarrowEditorAndLeaveImagesAlone)
{
    const CQzEditContextItem all[] = { ItemClass<TQzEditContexAlignLeft>(), ItemClass<TQzEditContexAlignCenter>(),
        ItemClass<TQzEditContexAlignRight>(), ItemClass<TQzEditContexAlignFull>() };
    // The two widths lie on either side of the limit for collapsing: at 900 the four buttons
    // vanish, at 1001 they stay.
    for (const auto& [width, shown] : { std::pair { 900, false }, std::pair { 1001, true } }) {
        TToolbarFixture f(width);
        for (CQzEditContextItem c : all)
            f.Bar->Add(c);
        f.Bar->AllowCollapse = true;
        for (const char16_t* id : { u"left", u"center", u"right", u"justify" })
            EXPECT_EQ(Rendered(*f.Bar, id), shown) << width << plat::StringToUTF8(id);
        // With collapsing off the button is back at 900 too, so the width alone does not hide it.
        f.Bar->AllowCollapse = false;
        EXPECT_TRUE(Rendered(*f.Bar, u"left")) << width;
    }
    TToolbarFixture f;
    for (CQzEditContextItem c : all)
        f.Bar->Add(c);
    f.Ed->HTML().SetText(u"<p>text <img src=\"x.png\" width=\"10\" height=\"10\"></p>");
    f.Host.ProcessMessages();
    TElement* img = nullptr;
    for (TElement* e = &f.Doc(); e && !img; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_TRUE(img);
    f.Ed->SetCurrent(img);
    // With a picture as the current element only center and justify remain; left and right are not
    // offered.
    EXPECT_FALSE(Rendered(*f.Bar, u"left"));
    EXPECT_FALSE(Rendered(*f.Bar, u"right"));
    EXPECT_TRUE(Rendered(*f.Bar, u"center"));
    EXPECT_TRUE(Rendered(*f.Bar, u"justify"));
}

TEST(BlockButtons, IndentOneStepAndNotOverSelectedCells)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TQzEditContextIncreaseIndent>()).Add(ItemClass<TQzEditContextDecreaseIndent>());
    f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
    f.Bar->Show(100, 100);
    const plat::String before = f.Html();
    f.Click(*f.Bar, f.ById(*f.Bar, u"increase-indent"));
    EXPECT_NE(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    const plat::String indented = f.Html();
    f.Click(*f.Bar, f.ById(*f.Bar, u"decrease-indent"));
    // Only a difference from the indented page is asked for; the page need not match the original
    // markup until both steps are undone.
    EXPECT_NE(f.Html(), indented);
    EXPECT_EQ(f.Ed->History->Count(), 2);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), indented);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // The flag is set directly, so no table is needed in the page to test the rule.
    f.Ed->Selection()->CellMode = true;
    EXPECT_FALSE(Rendered(*f.Bar, u"increase-indent"));
    EXPECT_FALSE(Rendered(*f.Bar, u"decrease-indent"));
}

} // namespace qz::test
