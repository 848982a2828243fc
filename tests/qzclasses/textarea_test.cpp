// The text area: a memo "cols" half-ems wide and "rows" lines high, holding
// the element's text, and its value, state and change event.

#include "selects.h"

namespace qz::test {
namespace {

// Checks the text area through laid-out documents: its size from cols and rows, the memo the host
// provides, and the value, state and change event that pass between the two. With the 16 px box
// font a column is 8 px and a row 16 px. Without a host there is no memo, and the element falls
// back to its own answers.
class TextArea : public TFormsUnitTest { };

TEST_F(TextArea, ColsAndRowsSizeTheMemo)
{
    TQzDocumentHost host;
    auto doc = FormDoc(u"<textarea id=t cols=40 rows=5>first</textarea>", &host);
    auto& t = FieldById<TTextAreaElement>(*doc, "t");
    ASSERT_TRUE(t.Control());
    EXPECT_EQ(t.Control()->Width(), 320);
    EXPECT_EQ(t.Control()->Height(), 80);
    // 40 * 8 = 320 wide and 5 * 16 = 80 high; as with the select, 2 is added to the height alone.
    EXPECT_EQ(IntrinsicSize(t), "320x82");
    EXPECT_EQ(U8(t.Value()), "first");
    EXPECT_EQ(t.Control()->ScrollBars(), ssVertical);
    EXPECT_EQ(t.Control()->Parent(), &host);
}

TEST_F(TextArea, SizesThatAreNoNumbersAreIgnored)
{
    TQzDocumentHost host;
    std::unique_ptr<TQzDocument> doc;
    ASSERT_NO_THROW(doc = FormDoc(u"<textarea id=t cols=wide rows=2.5 style='overflow-y: hidden'></textarea>", &host));
    auto& t = FieldById<TTextAreaElement>(*doc, "t");
    // A word and a fraction both read as 0, which means not given; 2.5 is not cut down to 2.
    EXPECT_EQ(t.Cols(), 0);
    EXPECT_EQ(t.Rows(), 0);
    ASSERT_TRUE(t.Control());
    // A memo made on the spot supplies the expected height, so the test does not depend on a fixed
    // default.
    const plat::TRect fresh = THeadlessMemo().BoundsRect();
    EXPECT_EQ(t.Control()->Height(), fresh.Height()) << "the memo keeps its own height";
    EXPECT_EQ(t.Control()->ScrollBars(), ssNone);
}

TEST_F(TextArea, ValueStateAndChange)
{
    TQzDocumentHost host;
    auto doc = FormDoc(u"<textarea id=t onchange=typed>a</textarea>", &host);
    TRecordingAdapter adapter;
    doc->SetScriptAdapter(&adapter);
    auto& t = FieldById<TTextAreaElement>(*doc, "t");
    EXPECT_TRUE(adapter.Calls.empty()) << "the first text is no change";
    // Typing replaces the whole text in one step, so change runs once although the text has two
    // lines.
    dynamic_cast<THeadlessMemo&>(*t.Control()).UserType(u"line 1\r\nline 2");
    EXPECT_EQ(adapter.Calls, (std::vector<std::string> { "run t change typed" }));
    EXPECT_EQ(t.Control()->Lines().size(), 2u);
    t.SetValue(u"new");
    EXPECT_EQ(U8(t.Value()), "new");
    t.SetDisabled(true);
    EXPECT_TRUE(t.Disabled());
    doc->SetScriptAdapter(nullptr);

    auto bare = FormDoc(u"<textarea id=t>a</textarea>", nullptr);
    auto& b = FieldById<TTextAreaElement>(*bare, "t");
    // The text lives in the memo, so without one the written value is dropped and reads back
    // empty.
    b.SetValue(u"x");
    EXPECT_EQ(U8(b.Value()), "");
    EXPECT_FALSE(b.Disabled());
    // Without a host the field keeps the size a memo would have: 20
    // columns of half an em, 2 lines.
    EXPECT_EQ(IntrinsicSize(b), "160x40");
}

TEST_F(TextArea, MemoFollowsVisibilityAndOpacity)
{
    TQzDocumentHost host;
    auto doc = FormDoc(u"<textarea id=t cols=10 rows=2>a</textarea>", &host);
    auto& t = FieldById<TTextAreaElement>(*doc, "t");
    t.UpdateControls();
    EXPECT_TRUE(t.Control()->Visible());
    EXPECT_EQ(t.Control()->Left(), t.ControlLeft());
    // An opacity of 0 has to hide the memo itself, and does so after the layout and update that
    // follow.
    t.SetSelfStyle(u"opacity: 0");
    doc->CalcSize(800, 600);
    t.UpdateControls();
    EXPECT_FALSE(t.Control()->Visible());
}

} // namespace
} // namespace qz::test
