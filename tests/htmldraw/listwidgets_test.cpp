// The headless list controls: items, selections and the user's picks with
// the events a real control raises, and owner-drawn items measured as they
// come.

#include "docs.h"
#include "htmldraw/forms/listwidgets.h"

namespace qz::test {
namespace {

TEST(ListWidgets, ComboPicksRaiseChangeProgramChoicesDoNot)
{
    THeadlessComboBox combo;
    int changes = 0;
    combo.OnChange = [&](IQzControl&) { ++changes; };
    combo.SetItems({ u"a", u"b" });
    combo.SetItemIndex(1);
    combo.SetText(u"typed");
    EXPECT_EQ(U8(combo.Text()), "typed") << "a drop-down shows what was typed";
    combo.SetStyle(csDropDownList);
    EXPECT_EQ(U8(combo.Text()), "b") << "a drop-down list shows its choice";
    // Setup calls may have counted, so the count starts afresh here; the check below covers only
    // the four calls that follow.
    changes = 0;
    // Of these four calls one counts as a change: the pick moves the choice from 1 to 0. Picking 0
    // again adds nothing, nor does index 7, which a list of two items doesn't have; the choice
    // ends at -1.
    combo.UserSelect(0);
    combo.UserSelect(0);
    combo.UserSelect(7);
    combo.SetItemIndex(7);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(ListWidgets, ListBoxMeasuresItemsAsTheyComeAndOnRecreation)
{
    THeadlessListBox box;
    int measured = 0;
    box.OnMeasureItem = [&](IQzListBox&, int Index, int& Height) {
        ++measured;
        Height = 10 + Index;
    };
    box.SetItems({ u"a", u"b", u"c" });
    EXPECT_EQ(measured, 3);
    // Heights are 10, 11 and 12, so item 2 starts at 10 + 11 = 21 and ends at 21 + 12 = 33.
    EXPECT_EQ(box.ItemRect(2), plat::TRect(0, 21, box.ClientRect().Right, 33));
    EXPECT_EQ(box.ItemRect(3), plat::TRect());
    // Recreation asks for the height of all three items again: 3 + 3 = 6.
    box.RecreateWnd();
    EXPECT_EQ(measured, 6);
}

TEST(ListWidgets, ListBoxSelection)
{
    THeadlessListBox box;
    int clicks = 0;
    box.OnClick = [&](IQzControl&) { ++clicks; };
    box.SetItems({ u"a", u"b", u"c" });
    box.SetSelected(0, true);
    box.UserClickItem(2);
    EXPECT_FALSE(box.Selected(0)) << "one choice without MultiSelect";
    EXPECT_EQ(box.ItemIndex(), 2);

    box.SetMultiSelect(true);
    // With true as second argument a click toggles its item and leaves the others: 2 stays chosen
    // from before, 0 joins it, 1 goes on and off again.
    box.UserClickItem(0, true);
    box.UserClickItem(1, true);
    box.UserClickItem(1, true);
    EXPECT_TRUE(box.Selected(0));
    EXPECT_FALSE(box.Selected(1));
    EXPECT_TRUE(box.Selected(2));
    box.UserClickItem(1);
    EXPECT_FALSE(box.Selected(0)) << "a plain click chooses that item alone";
    // Five user clicks so far; SetSelected raised none.
    EXPECT_EQ(clicks, 5);
    box.SetEnabled(false);
    box.UserClickItem(0);
    EXPECT_EQ(clicks, 5);
}

TEST(ListWidgets, MemoLinesAndText)
{
    THeadlessMemo memo;
    std::vector<std::string> changes;
    memo.OnChange = [&](IQzControl& c) { changes.push_back(U8(c.Text())); };
    memo.AddLine(u"one");
    memo.AddLine(u"two\nthree");
    EXPECT_EQ(memo.Lines(), (std::vector<plat::String> { u"one", u"two", u"three" }));
    memo.UserType(u"x\r\ny");
    // One event per call, even where the added text holds two lines; typing replaces the whole
    // text.
    EXPECT_EQ(changes, (std::vector<std::string> { "one", "one\r\ntwo\r\nthree", "x\r\ny" }));
}

TEST(ListWidgets, MadeByNameOnceRegistered)
{
    RegisterHeadlessListControls(true);
    EXPECT_TRUE(dynamic_cast<IQzListBox*>(CreateHeadlessControl(CListBoxClass).get()));
    EXPECT_TRUE(dynamic_cast<IQzComboBox*>(CreateHeadlessControl(u"tcombobox").get()));
    EXPECT_TRUE(dynamic_cast<IQzMemo*>(CreateHeadlessControl(CMemoClass).get()));
    // Registration outlives the controls made, so the test ends by withdrawing it; creation by
    // name then gives null.
    RegisterHeadlessListControls(false);
    EXPECT_FALSE(CreateHeadlessControl(CMemoClass));
}

} // namespace
} // namespace qz::test
