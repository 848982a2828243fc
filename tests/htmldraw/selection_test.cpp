// The document selection: emptiness and order of its ends, the touch
// markers, and the selected text and HTML.

#include "docs.h"

namespace qz::test {
namespace {

void Select(TQzDocument& Doc, TElement* S, int32_t SP, TElement* E, int32_t EP)
{
    TDocSelection& sel = *Doc.Selection;
    sel.SetStartElement(S);
    sel.StartPos = SP;
    sel.SetEndElement(E);
    sel.EndPos = EP;
}

TEST(DocSelection, EmptyAndInvertedEnds)
{
    auto doc = LaidOut(u"<p id=a>abcdef</p><p id=b>ghij</p>");
    TElement* a = &TextOf(*doc, "a");
    TElement* b = &TextOf(*doc, "b");
    TDocSelection& sel = *doc->Selection;
    EXPECT_TRUE(sel.Empty());
    Select(*doc, a, 3, a, 3);
    EXPECT_TRUE(sel.Empty());
    EXPECT_FALSE(sel.Inverted());

    Select(*doc, b, 2, a, 4);
    EXPECT_FALSE(sel.Empty());
    EXPECT_TRUE(sel.Inverted());
    EXPECT_EQ(sel.RealStartElement(), a);
    EXPECT_EQ(sel.RealStartPos(), 4);
    EXPECT_EQ(sel.RealEndElement(), b);
    EXPECT_EQ(sel.RealEndPos(), 2);
    sel.Invert();
    EXPECT_FALSE(sel.Inverted());
    EXPECT_EQ(sel.StartElement, a);

    doc->NeedRepaint = false;
    sel.Clear();
    EXPECT_TRUE(sel.Empty());
    EXPECT_TRUE(doc->NeedRepaint);
}

TEST(DocSelection, SelectAllAndTheElementThatHoldsBothEnds)
{
    auto doc = LaidOut(u"<div id=d><p id=a>ab<b id=b>cd</b></p><p id=c>ef</p></div>");
    TDocSelection& sel = *doc->Selection;
    EXPECT_FALSE(sel.AllSelected());
    EXPECT_EQ(sel.TopElement(), doc.get());
    sel.SelectAll();
    EXPECT_TRUE(sel.AllSelected());
    EXPECT_EQ(sel.RealEndElement(), &TextOf(*doc, "c"));
    EXPECT_EQ(sel.RealEndPos(), 3);

    struct {
        const char* From;
        const char* To;
        const char* Top;
    } cases[] = { { "a", "c", "d" }, { "a", "b", "a" }, { "b", "b", "a" } };
    for (const auto& c : cases) {
        Select(*doc, &TextOf(*doc, c.From), 1, &TextOf(*doc, c.To), 2);
        EXPECT_EQ(sel.TopElement(), &ById(*doc, c.Top)) << c.From << ".." << c.To;
        EXPECT_FALSE(sel.AllSelected());
    }
}

TEST(DocSelection, MarkersAreHitWithinAToleranceThatShrinksWithTheScale)
{
    auto doc = LaidOut(u"<p id=a>abcdef</p>");
    TElement* a = &TextOf(*doc, "a");
    Select(*doc, a, 1, a, 4);
    TDocSelection& sel = *doc->Selection;
    sel.LeftPoint = { 100, 200 };
    sel.RightPoint = { 300, 260 };
    struct {
        float Scale;
        int X, Y;
        bool Hit, Left;
    } cases[] = {
        { 4, 115, 215, true, true }, // tolerance 15 at scale 4
        { 4, 116, 200, false, false },
        { 4, 300, 245, true, false },
        { 1, 130, 230, true, true }, // 30 at scale 1
        { 1, 131, 200, false, false },
    };
    for (const auto& c : cases) {
        doc->Surface->Scene.Scale = c.Scale;
        bool left = !c.Left;
        EXPECT_EQ(sel.AtPoint(c.X, c.Y, left), c.Hit) << c.Scale << " " << c.X << "," << c.Y;
        if (c.Hit) {
            EXPECT_EQ(left, c.Left) << c.X << "," << c.Y;
        }
    }
    // Markers on one line: anywhere between them near the line is a hit,
    // on the side of the nearer marker.
    sel.RightPoint = { 300, 200 };
    doc->Surface->Scene.Scale = 4;
    bool left = true;
    EXPECT_TRUE(sel.AtPoint(250, 210, left));
    EXPECT_FALSE(left);
    EXPECT_FALSE(sel.AtPoint(250, 216, left));
}

TEST(DocSelection, SelectedTextJoinsParagraphsAndCells)
{
    struct {
        const char16_t* Html;
        const char* From;
        int32_t FromPos;
        const char* To;
        int32_t ToPos;
        const char* Expected;
    } cases[] = {
        { u"<p id=a>x&nbsp;y</p><p id=b>zw</p>", "a", 1, "b", 3, "x y\r\nzw" },
        // an inverted range within one element
        { u"<p id=a>abcdef</p><p id=b>zw</p>", "a", 5, "a", 2, "bcd" },
        { u"<table><tr><td id=a>one</td><td id=b>two</td></tr></table>", "a", 1, "b", 4, "one two" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        Select(*doc, &TextOf(*doc, c.From), c.FromPos, &TextOf(*doc, c.To), c.ToPos);
        EXPECT_EQ(U8(doc->SelectedText()), c.Expected) << U8(c.Html);
    }
}

TEST(DocSelection, SelectedHTMLKeepsTheTagsAroundTheSelectedPart)
{
    auto doc = LaidOut(u"<p id=a>ab<b id=b>cd</b>ef</p><p id=c>gh</p>");
    EXPECT_EQ(doc->GetSelectedHTML(), u"");
    Select(*doc, &TextOf(*doc, "b"), 2, &TextOf(*doc, "c"), 2);
    const std::string html = U8(doc->GetSelectedHTML());
    EXPECT_FALSE(doc->SerializingSelection);
    EXPECT_EQ(html, "<p id=\"a\"><b id=\"b\">d</b>ef</p><p id=\"c\">g</p>");
}

} // namespace
} // namespace qz::test
