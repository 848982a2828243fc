/*
 * Exercises the drop-down buttons for line height, text case, columns and alignment. A fixture
 * puts one button on a bar with the caret in "first"; the tests then open its menu and feed enter
 * and click calls for an element found by attribute and value. Hovering shows a preview without a
 * history step, a click adds a step, and undo has to lead back to the starting markup. The
 * button's label, marks or picture are checked to follow the document.
 */
#include "contexttest.h"

#include "platform/text/formatsettings.h"

namespace qz::test {

namespace {

// One drop-down button of class T on a toolbar, the caret in "first".
template <class T> struct TMenuFixture : TToolbarFixture {
    T* Item = nullptr;
    // W is handed to the base fixture. Page needs a text containing "first", because the
    // constructor places the caret there.
    explicit TMenuFixture(const plat::String& Page = u"<p>first line here</p><p>second</p>", int W = 400)
        : TToolbarFixture(W)
    {
        Show(Page);
        Bar->Add(ItemClass<T>());
        Item = static_cast<T*>(Bar->GetItem(0));
        Ed->CarettoElement(Text(u"first"), 2, true, false);
        Bar->Show(100, 100);
    }
    void Open() { Click(*Bar, ById(*Bar, Item->Id)); }
    TQzEditContextPanel& Menu() { return *Item->Submenu(); }
    // The drop-down element whose attribute Attr is Value.
    TElement* Choice(const plat::String& Attr, const plat::String& Value)
    {
        // Returns the first match in NextElement order and null when there is none. The attribute
        // is compared as a whole string, so "1,5" does not match "1,15".
        for (TElement* e = Menu().Document(); e; e = e->NextElement())
            if (e->GetAttribute(Attr) == Value)
                return e;
        return nullptr;
    }
    // Looks the button up again on each call, so the label is read from the bar as it stands at
    // that moment.
    plat::String Label() { return plat::Trim(ById(*Bar, Item->Id)->InnerText()); }
};

// The process's number format, put back at the end of a test.
struct TFormatGuard {
    plat::TFormatSettings Saved = *plat::FormatSettings();
    // A destructor also runs when a failed ASSERT leaves the test early, so a changed decimal
    // separator does not carry over into later tests.
    ~TFormatGuard() { plat::SetFormatSettings(Saved); }
};

} // namespace

TEST(LineHeightMenu, RestingWritesTheSpacingTimesOnePointTwoAndTheButtonReadsItBack)
{
    struct TCase {
        const char16_t* Choice;
        const char16_t* CSS;
        const char16_t* Label;
    };
    // The menu's values use a decimal comma. The CSS gets the spacing times 1.2, so 1,15 becomes
    // 1.15 * 1.2 = 1.38, and the label divides again: 3.6 / 1.2 = 3.0.
    const TCase cases[] = { { u"1,0", u"line-height:1.2;", u"1.0" }, { u"1,15", u"line-height:1.38;", u"1.15" },
        { u"1,5", u"line-height:1.8;", u"1.5" }, { u"3,0", u"line-height:3.6;", u"3.0" } };
    TMenuFixture<TQzEditContextLineHeight> f;
    const plat::String before = f.Html();
    f.Open();
    // The menu stays open throughout, so each choice is previewed on top of the one before and
    // still has to give its own exact value.
    for (const TCase& c : cases) {
        f.Menu().OnElementEnter(f.Choice(u"lineheight", c.Choice));
        EXPECT_NE(f.BodyHtml().find(c.CSS), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
        EXPECT_EQ(f.Label(), c.Label);
    }
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);

    // A decimal comma shows in the label, never in the CSS.
    TFormatGuard guard;
    plat::TFormatSettings comma = guard.Saved;
    comma.DecimalSeparator = u',';
    plat::SetFormatSettings(comma);
    f.Open();
    f.Menu().OnElementEnter(f.Choice(u"lineheight", u"1,15"));
    EXPECT_NE(f.BodyHtml().find(u"line-height:1.38;"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(f.Label(), u"1,15");
    f.Menu().OnElementClick(f.Choice(u"lineheight", u"1,15"), plat::mbLeft, {});
    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(LineHeightMenu, TheLabelOfOtherSpacings)
{
    // A plain number is divided by 1.2, so 2.4 reads as 2.0. A percentage is taken as it stands:
    // 150% gives 1.5 and not 1.25. A pixel height and the keyword normal both show 1.0.
    const std::pair<const char16_t*, const char16_t*> cases[]
        = { { u"150%", u"1.5" }, { u"20px", u"1.0" }, { u"normal", u"1.0" }, { u"2.4", u"2.0" } };
    for (const auto& [value, label] : cases) {
        TMenuFixture<TQzEditContextLineHeight> f(
            u"<p style=\"line-height: " + plat::String(value) + u"\">first line here</p>");
        // Nothing is chosen from the menu here, so the label is refreshed by an explicit call.
        f.Item->UpdateState();
        EXPECT_EQ(f.Label(), label) << plat::StringToUTF8(value);
    }
}

TEST(TextCaseMenu, EachChoiceStartsFromTheTextAsItWas)
{
    const plat::String page = u"<p>first Line HERE</p>";
    // What each case makes of the text when applied alone.
    auto alone = [&](TTextCaseAction a) {
        TMenuFixture<TQzEditContextTextCase> g(page);
        g.Select(u"first", 1, u"first", 16);
        g.Ed->SetSelectionCase(a);
        return g.BodyHtml();
    };
    TMenuFixture<TQzEditContextTextCase> f(page);
    f.Select(u"first", 1, u"first", 16);
    const plat::String before = f.Html();
    f.Open();
    // Upper case goes first and loses the page's mix of capitals. A later choice that started from
    // this preview instead of the original text could then no longer match alone().
    f.Menu().OnElementEnter(f.Choice(u"textcase", u"2"));
    EXPECT_EQ(f.BodyHtml(), alone(tcaUpper));
    // The attribute holds the number of the TTextCaseAction value, which is why the same c serves
    // both for finding the entry and for the cast.
    for (int c : { 1, 3, 0 }) {
        f.Menu().OnElementEnter(f.Choice(u"textcase", plat::IntToStr(c)));
        EXPECT_EQ(f.BodyHtml(), alone(TTextCaseAction(c))) << c;
    }
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);

    f.Open();
    f.Menu().OnElementEnter(f.Choice(u"textcase", u"2"));
    // The click is on lower case while upper case is previewed, so the kept step has to be made
    // from the original text and not from the preview.
    f.Menu().OnElementClick(f.Choice(u"textcase", u"1"), plat::mbLeft, {});
    EXPECT_EQ(f.BodyHtml(), alone(tcaLower));
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(ColumnsMenu, ACountAndARuleInOneOpeningAreTwoStepsAndTheMarksFollow)
{
    TMenuFixture<TQzEditContextColumns> f;
    const plat::String before = f.Html();
    f.Open();
    f.Menu().OnElementEnter(f.Choice(u"columns", u"3"));
    EXPECT_NE(f.BodyHtml().find(u"column-count:3;"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // A click on a count leaves the menu open, unlike the other menus here, so the rule can be
    // chosen in the same opening. The preview of 3 leaves no trace in the step for 2.
    f.Menu().OnElementClick(f.Choice(u"columns", u"2"), plat::mbLeft, {});
    const plat::String twoColumns = f.Html();
    f.Menu().OnElementClick(f.Choice(u"line", u"2"), plat::mbLeft, {});
    EXPECT_TRUE(f.Item->SubmenuShown());
    EXPECT_NE(f.BodyHtml().find(u"column-count:2;"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_NE(f.BodyHtml().find(u"column-rule:solid 2px gray;"), plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(f.Ed->History->Count(), 2);
    for (const auto& [attr, value] : { std::pair { u"columns", u"2" }, { u"line", u"2" } })
        EXPECT_TRUE(f.Choice(attr, value)->HasClass(u"active")) << plat::StringToUTF8(attr);
    EXPECT_FALSE(f.Choice(u"columns", u"1")->HasClass(u"active"));
    EXPECT_FALSE(f.Choice(u"line", u"0")->HasClass(u"active"));
    // A rest after the last click is a preview only: leaving takes it back.
    f.Menu().OnElementEnter(f.Choice(u"columns", u"4"));
    f.Item->HideSubmenu();
    EXPECT_NE(f.BodyHtml().find(u"column-count:2;"), plat::String::npos);
    // The steps come off in reverse: the first undo removes the rule and keeps the two columns,
    // the second removes the columns too.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), twoColumns);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    // Values that are not the drop-down's write nothing.
    f.Open();
    // Rewrites the entry in the menu's own document and then finds it under the new value. The
    // string begins with a valid count, so reading just its leading digits would have changed the
    // page.
    f.Choice(u"columns", u"2")->SetAttr(u"columns", u"2; color: red");
    f.Menu().OnElementClick(f.Choice(u"columns", u"2; color: red"), plat::mbLeft, {});
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();

    f.Ed->Selection()->CellMode = true;
    EXPECT_EQ(f.Bar->Render(u"").find(u"id=\"columns\""), plat::String::npos);
}

TEST(AlignMenu, OnlyOnNarrowCollapsingToolbars)
{
    struct TCase {
        bool Collapse;
        int Width;
        int DPI;
        bool Shown;
    };
    // The limit is 1000 pixels at 96 DPI and grows with the DPI: at 144 it is 1000 * 144 / 96 =
    // 1500, so 1400 still shows the button and 1501 does not. The limit itself counts as narrow,
    // and without AllowCollapse even 400 shows nothing.
    const TCase cases[] = { { true, 400, 96, true }, { true, 1000, 96, true }, { true, 1001, 96, false },
        { true, 1400, 144, true }, { true, 1501, 144, false }, { false, 400, 96, false } };
    for (const TCase& c : cases) {
        // The fixture's bold button merely fills the first place. The align item joins a bar that
        // is already shown, so the test asks Render directly.
        TMenuFixture<TQzEditContexBold> f(u"<p>first line here</p>", c.Width);
        f.Ed->CurrentDPI = c.DPI;
        f.Bar->AllowCollapse = c.Collapse;
        f.Bar->Add(ItemClass<TQzEditContextAlign>());
        EXPECT_EQ(f.Bar->Render(u"").find(u"id=\"align\"") != plat::String::npos, c.Shown)
            << c.Collapse << " " << c.Width << " " << c.DPI;
    }
}

TEST(AlignMenu, AChoiceIsOneStepAndTheButtonShowsIt)
{
    TToolbarFixture f;
    f.Show(u"<p>first line here</p>");
    f.Bar->AllowCollapse = true;
    f.Bar->Add(ItemClass<TQzEditContextAlign>());
    auto* item = static_cast<TQzEditContextAlign*>(f.Bar->GetItem(0));
    f.Ed->CarettoElement(f.Text(u"first"), 2, true, false);
    f.Ed->TextStyle.Assign(f.Ed->Current());
    f.Bar->Show(100, 100);
    const plat::String before = f.Html();
    f.Click(*f.Bar, f.ById(*f.Bar, u"align"));
    ASSERT_TRUE(item->SubmenuShown());
    item->Submenu()->OnElementClick(f.ById(*item->Submenu(), u"center"), plat::mbLeft, {});
    EXPECT_FALSE(item->SubmenuShown());
    EXPECT_NE(f.BodyHtml().find(u"center"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(item->ShownAlign, thCenter);
    // ShownAlign is the item's own field. Looking for the path data in the bar as well proves that
    // the button was redrawn with it.
    EXPECT_NE(f.ById(*f.Bar, u"align")->InnerHTML().find(u"M3,6 h8"), plat::String::npos);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
