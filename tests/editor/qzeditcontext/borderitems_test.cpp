/*
 * These tests drive the border item and its drop-down panel on a headless editor. The fixture puts
 * the item on a toolbar, sets the caret and clicks the button to open the submenu, so Open has to
 * run before any other helper. A test then presses panel buttons by id, or sets the item's fields
 * directly, and reads the outcome from those fields, the buttons' checked marks, the CSS text, the
 * document's style attribute and the undo history.
 */
#include "contexttest.h"
#include "htmlcss/selector/csspseudo.h"

namespace qz::test {

namespace {

// Item and Panel are looked up, not owned, and stay null until Open has filled them.
struct TBorderFixture : TToolbarFixture {
    TQzEditContextBorder* Item = nullptr;
    TQzEditContextBorderPanel* Panel = nullptr;
    void Open(const plat::String& Html, const plat::String& At)
    {
        Show(Html);
        Bar->Add(ItemClass<TQzEditContextBorder>());
        Item = static_cast<TQzEditContextBorder*>(Bar->GetItem(0));
        Ed->CarettoElement(Text(At), 1, true, false);
        Bar->Show(100, 100);
        Click(*Bar, ById(*Bar, u"border"));
        // A failed ASSERT_TRUE returns from Open alone, not from the calling test, and Panel then
        // stays null.
        ASSERT_TRUE(Item->SubmenuShown());
        Panel = static_cast<TQzEditContextBorderPanel*>(Item->Submenu()->GetItem(0));
    }
    // The n-th element of the panel with the id (ids repeat).
    TElement* Button(const plat::String& Id, int N = 0)
    {
        // N counts down on matching ids alone, because && skips the decrement for other elements.
        // With "s4" and N = 1 the first match is passed over and the second returned.
        for (TElement* e = Item->Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id && N-- == 0)
                return e;
        return nullptr;
    }
    void Press(const plat::String& Id, int N = 0) { Click(*Item->Submenu(), Button(Id, N)); }
    // Reads the checked bit from the pseudo-class mask of the button's base style. False also
    // covers a button that is not there or has no style yet.
    bool IsChecked(const plat::String& Id, int N = 0)
    {
        TElement* e = Button(Id, N);
        return e && e->BaseStyle() && (e->BaseStyle()->CurrentPC & (1u << pcChecked));
    }
    // Takes the first element with the tag in document order. The "?" tells a missing element from
    // one whose style is empty.
    std::string Style(const char16_t* Tag)
    {
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (e->Tag() == Tag)
                return plat::StringToUTF8(e->GetAttribute(u"style"));
        return "?";
    }
};

} // namespace

TEST(BorderItem, ALeftSideOnACellIsOneStepUndoneByteForByte)
{
    TBorderFixture f;
    f.Open(u"<table><tr><td>cell</td></tr></table><p>after</p>", u"cell");
    ASSERT_TRUE(f.Item->EditorElement);
    EXPECT_EQ(f.Item->EditorElement->Tag(), u"td");
    EXPECT_TRUE(f.IsChecked(u"none"));
    const plat::String before = f.Html();
    f.Press(u"left");
    const std::string style = f.Style(u"td");
    // The cell's paddings are equal (0) and its radius reads 0, not -1.
    EXPECT_EQ(style,
        "border-top:none;border-right:none;border-bottom:none;border-left:solid #000000 1px;padding:0px "
        "0px;border-radius:0px;");
    // One press writes sides, padding and radius together, yet adds a single history step.
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_TRUE(f.IsChecked(u"left"));
    EXPECT_FALSE(f.IsChecked(u"none"));
    // A second click on the checked side takes it away again.
    f.Press(u"left");
    EXPECT_FALSE(f.IsChecked(u"left"));
    EXPECT_EQ(f.Ed->History->Count(), 2);
    f.Ed->Undo();
    // The two presses made two steps, so it takes two undos to get back to the starting markup.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(BorderItem, TheCSSOfPaddingsRadiiAndLists)
{
    // A value of -1 leaves that property out of the CSS. Tail is what follows the four side
    // declarations: for ul and dd the padding is written per side without the left one, and a
    // radius of 8 stays in pixels while 9 and 11 become 50%.
    struct TCase {
        int Padding, Radius;
        const char16_t* Tag;
        const char* Tail;
    } cases[] = {
        { -1, -1, u"p", "" },
        { 4, -1, u"p", "padding: 4px 4px;" },
        { 4, -1, u"ul", "padding-top:4px;padding-right:4px;padding-bottom:4px;" },
        { 0, -1, u"dd", "padding-top:0px;padding-right:0px;padding-bottom:0px;" },
        { -1, 8, u"p", "border-radius: 8px;" },
        { -1, 9, u"p", "border-radius: 50%;" },
        { 2, 11, u"p", "padding: 2px 2px;border-radius: 50%;" },
    };
    TBorderFixture f;
    f.Open(u"<p>text</p><ul><li>item</li></ul><dl><dd>dd</dd></dl>", u"text");
    for (const TCase& c : cases) {
        TElement* e = nullptr;
        for (TElement* x = &f.Doc(); x && !e; x = x->NextElement())
            if (x->Tag() == c.Tag)
                e = x;
        // The tag of EditorElement decides the form of the padding, so it is set for each case
        // along with the values.
        f.Item->EditorElement = e;
        f.Item->CurrentBorder = BorderSideBit(bsTop) | BorderSideBit(bsLeft);
        f.Item->CurrentLinerStyle = lsDashed;
        f.Item->CurrentLineWidth = 2;
        // Colours carry alpha in the top byte: 0xFFFF0000 is opaque and is written as #ff0000.
        f.Item->CurrentColor = 0xFFFF0000;
        f.Item->CurrentPadding = c.Padding;
        f.Item->CurrentRadius = c.Radius;
        EXPECT_EQ(plat::StringToUTF8(f.Panel->BorderCSS()),
            std::string("border-top:  dashed #ff0000 2px;border-right: none;border-bottom: none;"
                        "border-left:  dashed #ff0000 2px;")
                + c.Tail)
            << plat::StringToUTF8(c.Tag) << c.Padding << "/" << c.Radius;
    }
    // The item still holds the last case, padding 2 and radius 11, but BoxCSS writes just the
    // chosen sides, with no "none" entries, padding or radius.
    EXPECT_EQ(plat::StringToUTF8(f.Item->BoxCSS()), "border-top:  dashed #ff0000 2px;border-left:  dashed #ff0000 2px;");
}

TEST(BorderItem, PaddingsAreReadAndMarked)
{
    {
        TBorderFixture f;
        f.Open(u"<p style=\"padding:5px\">text</p>", u"text");
        EXPECT_EQ(f.Item->CurrentPadding, 5);
        EXPECT_TRUE(f.IsChecked(u"m3"));
    }
    {
        TBorderFixture f;
        f.Open(u"<p style=\"padding:4px\">text</p>", u"text");
        EXPECT_EQ(f.Item->CurrentPadding, 4);
        // A padding of 4 is kept as the current value although none of the five preset buttons
        // stands for it.
        for (const char16_t* m : { u"m1", u"m2", u"m3", u"m4", u"m5" })
            EXPECT_FALSE(f.IsChecked(m)) << plat::StringToUTF8(m);
    }
    TBorderFixture f;
    f.Open(u"<p style=\"padding:1px 3px\">text</p>", u"text");
    // Unequal paddings such as 1px 3px have no single value and read as -1, which keeps padding
    // out of the CSS until the user picks one.
    EXPECT_EQ(f.Item->CurrentPadding, -1);
    EXPECT_EQ(f.Panel->BorderCSS().find(u"padding"), plat::String::npos);
    f.Press(u"mp");
    // From the unset -1 the button goes to 1, not 0, and the new value replaces both 1px and 3px.
    EXPECT_EQ(f.Item->CurrentPadding, 1);
    EXPECT_NE(f.Style(u"p").find("padding:1px 1px;"), std::string::npos) << f.Style(u"p");
}

TEST(BorderItem, WidthsStylesAndTheSideSets)
{
    TBorderFixture f;
    f.Open(u"<p style=\"border: dotted 3px #00ff00\">text</p>", u"text");
    EXPECT_EQ(f.Item->CurrentLineWidth, 3);
    EXPECT_EQ(f.Item->CurrentLinerStyle, lsDotted);
    EXPECT_EQ(f.Item->CurrentColor, 0xFF00FF00u);
    // The second width-5 sample shares the id of the width-4 one.
    f.Press(u"all");
    f.Press(u"s4", 1);
    EXPECT_EQ(f.Item->CurrentLineWidth, 5);
    // Picking a width sample also sets the line style, here from dotted to solid.
    EXPECT_EQ(f.Item->CurrentLinerStyle, lsSolid);
    EXPECT_TRUE(f.IsChecked(u"s4", 1));
    EXPECT_FALSE(f.IsChecked(u"s4", 0));
    EXPECT_TRUE(f.IsChecked(u"all"));
    // A single side is removed by a second press, but "all" is not, so the count and markup taken
    // here must stay the same.
    const int steps = f.Ed->History->Count();
    const plat::String html = f.Html();
    f.Press(u"all"); // checked: nothing changes
    EXPECT_EQ(f.Ed->History->Count(), steps);
    EXPECT_EQ(f.Html(), html);
    f.Press(u"auto");
    EXPECT_EQ(f.Item->CurrentColor, 0xFF000000u);
}

TEST(BorderItem, AnImageInACellIsTheEditedElementAndTheBodyNever)
{
    TBorderFixture f;
    f.Open(u"<table><tr><td>cell <img src=\"x.png\" width=\"10\" height=\"10\"></td></tr></table>", u"cell");
    TElement* img = nullptr;
    for (TElement* e = &f.Doc(); e && !img; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_TRUE(img);
    f.Ed->SetCurrent(img);
    // The item is told to look at the editor's current element again; the image wins over the cell
    // around it.
    f.Item->UpdateState();
    EXPECT_EQ(f.Item->EditorElement, img);

    f.Ed->SetCurrent(f.Doc().Body());
    f.Item->UpdateState();
    // With the body current there is no element to edit, so the press below must neither change
    // the markup nor add a step.
    EXPECT_EQ(f.Item->EditorElement, nullptr);
    const plat::String before = f.Html();
    f.Press(u"top");
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

} // namespace qz::test
