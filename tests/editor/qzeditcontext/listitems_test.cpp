/*
 * Drives the list style gallery the way a user would. The fixture puts the caret in a two-item
 * list and clicks the list button, so tests built on it start with the submenu open. Resting on a
 * sample previews it in the document without a history step, leaving restores the old markup, and
 * a click keeps the choice as one step. The gallery's own markup is checked apart from that, on a
 * panel that is rendered but not shown.
 */
#include "contexttest.h"

namespace qz::test {

namespace {

struct TListFixture : TToolbarFixture {
    TQzEditContextListStyle* Item = nullptr;
    TListFixture()
    {
        Show(u"<ul><li>one</li><li>two</li></ul><p>after</p>");
        Bar->Add(ItemClass<TQzEditContextListStyle>());
        Item = static_cast<TQzEditContextListStyle*>(Bar->GetItem(0));
        Ed->CarettoElement(Text(u"one"), 1, true, false);
        Bar->Show(100, 100);
        // Opens the gallery. Sample and the tests dereference Item->Submenu() without a check, so
        // this has to come after the bar is shown.
        Click(*Bar, ById(*Bar, u"list"));
    }
    // Walks the gallery in NextElement order and returns the first element whose listtype equals
    // Type, or null when there is none. Callers pass the result straight on, so Type has to be a
    // value the gallery holds.
    TElement* Sample(const plat::String& Type)
    {
        for (TElement* e = Item->Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"listtype") == Type)
                return e;
        return nullptr;
    }
};

} // namespace

TEST(ListStyle, TheGalleryHoldsTheNineSamplesInOrder)
{
    TToolbarFixture f;
    TQzEditContextPanel sub(f.Ed.get(), nullptr);
    sub.Add(ItemClass<TQzEditContextList>());
    const plat::String html = sub.Render(u"");
    // Each search starts at the previous match, so a sample that came out of order would not be
    // found.
    size_t at = 0;
    for (const char16_t* s : { u"none\"><ul style=\"list-style-type: none\">", u"circle\"><ul", u"disc\"><ul",
             u"square\"><ul", u"decimal\"><ol style=\"list-style-type: decimal\">", u"lower-alpha\"><ol",
             u"lower-roman\"><ol", u"upper-alpha\"><ol", u"upper-roman\"><ol" }) {
        at = html.find(u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"" + plat::String(s), at);
        ASSERT_NE(at, plat::String::npos) << plat::StringToUTF8(s);
    }
    EXPECT_NE(html.find(u"<li>- - -</li><li>- - -</li><li>- - -</li></ol></div>"), plat::String::npos);
}

TEST(ListStyle, HoverPreviewsLeavingRestoresAClickKeepsOneStep)
{
    TListFixture f;
    const plat::String before = f.Html();
    f.Item->Submenu()->OnElementEnter(f.Sample(u"decimal"));
    EXPECT_NE(f.Html().find(u"<ol style=\"list-style-type:decimal"), plat::String::npos) << plat::StringToUTF8(f.Html());
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);

    f.Click(*f.Bar, f.ById(*f.Bar, u"list"));
    f.Item->Submenu()->OnElementEnter(f.Sample(u"decimal"));
    // The click lands on square while decimal is still previewed. A ul without any ol shows that
    // the choice replaced the preview, and the single undo goes back to the markup from before the
    // hover.
    f.Item->Submenu()->OnElementClick(f.Sample(u"square"), plat::mbLeft, {});
    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_NE(f.Html().find(u"<ul style=\"list-style-type:square"), plat::String::npos) << plat::StringToUTF8(f.Html());
    EXPECT_EQ(f.Html().find(u"<ol"), plat::String::npos);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(ListStyle, GapsDoNothingAndCellSelectionsHideTheButton)
{
    TListFixture f;
    const plat::String before = f.Html();
    // The gallery's body: no listtype.
    f.Item->Submenu()->OnElementEnter(f.Item->Submenu()->Document()->Body());
    f.Item->Submenu()->OnElementClick(f.Item->Submenu()->Document()->Body(), plat::mbLeft, {});
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();

    EXPECT_NE(f.Bar->Render(u"").find(u"id=\"list\""), plat::String::npos);
    f.Ed->Selection()->CellMode = true;
    EXPECT_EQ(f.Bar->Render(u"").find(u"id=\"list\""), plat::String::npos);
}

} // namespace qz::test
