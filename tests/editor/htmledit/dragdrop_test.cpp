#include "editortest.h"

namespace qz::test {

namespace {

plat::TBytes Bytes(const std::string& S) { return plat::TBytes(S.begin(), S.end()); }

// The client point of a text's character position (its left edge, the
// middle of its line).
plat::TPoint PointAt(TEditorFixture& F, TTextElement* T, int32_t Pos)
{
    const plat::TPointF p = T->CharPoint(Pos, false);
    return { int(p.X) - F.Ed->OffsetX, int(p.Y + T->LineBlocks[0]->RealRect().Height() / 2) - F.Ed->OffsetY };
}

} // namespace

TEST(EditorDrop, TheDropCursorFollowsTheDragAndGoesWithIt)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p>");
    TTextElement* t = f.Text(u"alpha");
    const plat::TPoint p = PointAt(f, t, 7);
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain" }, p.X + 1, p.Y));
    const plat::TRect r = f.Win().DropMarker();
    EXPECT_EQ(r.Left, int(std::lround(t->CharPoint(7, true).X)));
    EXPECT_EQ(r.Width(), 1);
    EXPECT_GT(r.Height(), 5);
    EXPECT_EQ(f.Ed->LastDropCursor(), r);
    const plat::TPoint q = PointAt(f, t, 2);
    EXPECT_TRUE(f.Win().InjectDragOver(q.X + 1, q.Y));
    EXPECT_LT(f.Win().DropMarker().Left, r.Left);
    f.Win().InjectDragLeave();
    EXPECT_TRUE(f.Win().DropMarker().IsEmpty());
    EXPECT_EQ(f.Ed->LastDropCursor().Left, -1);
    EXPECT_FALSE(f.Ed->Modified());
}

TEST(EditorDrop, DroppedTextLandsAtTheDropPointAsOneStep)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p><p>gamma</p>");
    const plat::String before = f.Html();
    TTextElement* t = f.Text(u"alpha");
    const plat::TPoint p = PointAt(f, t, 7);
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/html", "text/plain" }, p.X + 1, p.Y));
    ASSERT_TRUE(f.Win().InjectDrop(p.X + 1, p.Y,
        { { "text/plain", Bytes("<b>x</b>\r\ny\u00e9") }, { "text/html", Bytes("<i>ignored</i>") } }));
    EXPECT_TRUE(f.Win().DropMarker().IsEmpty());
    const plat::String after = f.Html();
    // Plain text stays text: the markup characters are escaped, the line
    // end is a line break.
    EXPECT_NE(after.find(u"alpha &lt;b&gt;x&lt;/b&gt;<br/>y\u00e9beta"), plat::String::npos) << plat::StringToUTF8(after);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorDrop, MarkupAloneAndReadOnlyEditorsTakeNoDrop)
{
    TEditorFixture f;
    f.Show(u"<p>alpha</p>");
    const plat::String before = f.Html();
    EXPECT_FALSE(f.Win().InjectDragEnter({ "text/html" }, 5, 5));
    EXPECT_FALSE(f.Win().InjectDrop(5, 5, { { "text/html", Bytes("<b>x</b>") } }));
    f.Ed->SetReadOnly(true);
    EXPECT_TRUE(f.Win().DropTypes().empty());
    EXPECT_FALSE(f.Win().InjectDrop(5, 5, { { "text/plain", Bytes("x") } }));
    EXPECT_EQ(f.Html(), before);
    f.Ed->SetReadOnly(false);
    EXPECT_EQ(f.Win().DropTypes(), std::vector<std::string> { "text/plain" });
}

TEST(EditorDrop, DraggingOverAnEmptyCellGivesItAPlaceholder)
{
    TEditorFixture f;
    f.Show(u"<table border=1><tr><td style='width:80px;height:30px'></td><td>b</td></tr></table>");
    const plat::String before = f.Html();
    TElement* td = nullptr;
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"td") {
            td = e;
            break;
        }
    ASSERT_TRUE(td);
    const plat::TRectF r = td->Rects(0);
    const int x = int(r.Left + r.Width() / 2) - f.Ed->OffsetX, y = int(r.Top + r.Height() / 2) - f.Ed->OffsetY;
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain" }, x, y));
    ASSERT_EQ(td->Count(), 1);
    EXPECT_EQ(static_cast<TTextElement*>(ElementCast(td->GetNode(0)))->Content(), u"\u00A0");
    EXPECT_FALSE(f.Win().DropMarker().IsEmpty());
    f.Win().InjectDragLeave();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
