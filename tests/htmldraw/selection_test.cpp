// The document selection: emptiness and order of its ends, the touch
// markers, and the selected text and HTML.

#include "docs.h"

namespace qz::test {
namespace {

// Sets the ends as given, without ordering them, so a test can make an inverted selection. A
// position counts from 1 and stands before that character: 2 to 5 in "abcdef" is "bcd", and the
// length plus one is the end of the text.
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
    // Both ends are set but meet at the same place, which counts as empty just like a selection
    // with no ends.
    Select(*doc, a, 3, a, 3);
    EXPECT_TRUE(sel.Empty());
    EXPECT_FALSE(sel.Inverted());

    // The start lies after the end in the document. The Real methods give the ends in document
    // order and leave the fields alone, while Invert swaps the fields themselves.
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

    // Reset first, so that the check below sees the request made by Clear and not an earlier one.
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
    // With nothing selected the document itself is the answer, not null.
    EXPECT_EQ(sel.TopElement(), doc.get());
    sel.SelectAll();
    EXPECT_TRUE(sel.AllSelected());
    EXPECT_EQ(sel.RealEndElement(), &TextOf(*doc, "c"));
    // "ef" has two characters, so 3 is the place after the last one.
    EXPECT_EQ(sel.RealEndPos(), 3);

    struct {
        const char* From;
        const char* To;
        // The innermost element expected to hold both ends. With both in the bold text this is the
        // paragraph a and not the inline b.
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
    // The points are set by hand, so that the distances below do not depend on fonts or layout.
    sel.LeftPoint = { 100, 200 };
    sel.RightPoint = { 300, 260 };
    struct {
        float Scale;
        int X, Y;
        // Left says which marker was hit and is compared only for a hit.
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
        // Starts as the opposite of what is expected, so the check passes only if AtPoint really
        // writes it.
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
    // The point is 10 below the line, within the tolerance of 15, and 50 from the right marker
    // against 150 from the left, so the right one is reported. At 216 it is 16 below and misses.
    EXPECT_TRUE(sel.AtPoint(250, 210, left));
    EXPECT_FALSE(left);
    EXPECT_FALSE(sel.AtPoint(250, 216, left));
}

// Paragraphs are joined by a line break and table cells by a space, and a no-break space comes out
// as a plain one.
TEST(DocSelection, SelectedTextJoinsParagraphsAndCells)
{
    struct {
        const char16_t* Html;
        const char* From;
        int32_t FromPos;
        const char* To;
        // An end position is exclusive: 3 in "zw" takes both letters, and the inverted pair 5 and
        // 2 in "abcdef" takes letters 2 to 4, "bcd".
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
    // Starts before the "d" of "cd" and ends before the "h" of "gh". The text "ab" is left out,
    // but the p and b tags that enclose the start are still written.
    Select(*doc, &TextOf(*doc, "b"), 2, &TextOf(*doc, "c"), 2);
    const std::string html = U8(doc->GetSelectedHTML());
    // The flag must be down again after the call, or later output of the document could be taken
    // for a selection.
    EXPECT_FALSE(doc->SerializingSelection);
    EXPECT_EQ(html, "<p id=\"a\"><b id=\"b\">d</b>ef</p><p id=\"c\">g</p>");
}

TEST(DocSelection, AbsolutePositionsSurviveARebuildOfTheTree)
{
    const char16_t* html = u"<p id=a>abcdef</p><p id=b>ghij <i id=c>kl</i></p>";
    auto doc = LaidOut(html);
    Select(*doc, &TextOf(*doc, "b"), 3, &TextOf(*doc, "a"), 2);
    TDocSelection& sel = *doc->Selection;
    // Absolute positions follow document order, so the start is the smaller one even though this
    // selection was made inverted.
    const int32_t start = sel.AbsoluteStart(), end = sel.AbsoluteEnd();
    EXPECT_LT(start, end);
    sel.SaveSelection();
    sel.Clear();
    sel.RestoreSelection();
    // The restored selection has its ends in document order: the inversion it was made with is not
    // kept.
    EXPECT_EQ(sel.StartElement, &TextOf(*doc, "a"));
    EXPECT_EQ(sel.StartPos, 2);
    EXPECT_EQ(sel.EndElement, &TextOf(*doc, "b"));
    EXPECT_EQ(sel.EndPos, 3);
    EXPECT_EQ(sel.AbsoluteStart(), start);
    EXPECT_EQ(sel.AbsoluteEnd(), end);

    // Beyond the last element: the start stays, the end goes to the end.
    sel.SetAbsoluteStart(100000);
    EXPECT_EQ(sel.StartElement, &TextOf(*doc, "a"));
    sel.SetAbsoluteEnd(100000);
    EXPECT_EQ(sel.EndElement, &TextOf(*doc, "c"));
    EXPECT_EQ(sel.EndPos, 2);

    // Saved empty: restoring clears.
    sel.Clear();
    sel.SaveSelection();
    // A selection that is not empty is put in between, so that the restore has to clear it and
    // cannot pass by doing nothing.
    Select(*doc, &TextOf(*doc, "a"), 1, &TextOf(*doc, "a"), 3);
    sel.RestoreSelection();
    EXPECT_TRUE(sel.Empty());
}

TEST(DocSelection, WhatIsFullySelectedAndHowMuchIsVisible)
{
    auto doc = LaidOut(u"<p id=a>abc</p><p id=p><b id=b>def</b></p><p id=c>ghi</p>");
    TDocSelection& sel = *doc->Selection;
    TElement* a = &TextOf(*doc, "a");
    TElement* b = &TextOf(*doc, "b");
    TElement* c = &TextOf(*doc, "c");
    // Cuts off the "a" of the first text and the "hi" of the last. Only what lies wholly between,
    // the bold text and the two elements around it, counts as fully selected.
    Select(*doc, a, 2, c, 2);
    struct {
        TElement* E;
        bool Full;
    } cases[] = {
        { a, false }, // starts after its first character
        { b, true },
        { &ById(*doc, "b"), true },
        { &ById(*doc, "p"), true },
        { &ById(*doc, "a"), false },
        { c, false }, // ends before its last character
    };
    for (const auto& k : cases)
        EXPECT_EQ(sel.FullSelected(k.E), k.Full) << U8(k.E->Tag()) << " " << U8(k.E->Content());
    // Entered at its first character, a bold run lifts the selection to
    // its paragraph.
    Select(*doc, b, 1, c, 2);
    EXPECT_TRUE(sel.FullSelected(&ById(*doc, "p")));
    EXPECT_EQ(sel.VisibleLength(), 4); // "def" and "g"
    EXPECT_EQ(sel.LastSelected(), c);
    // Ends before the first character of "def", so the bold text is touched but contributes
    // nothing.
    Select(*doc, a, 1, b, 1);
    EXPECT_EQ(sel.LastSelected(), a); // nothing of "def" selected
    EXPECT_EQ(sel.SelectedFontCount(), 1);
}

// Font names counted once whatever their case, across texts of one style
// and of styles that name the same family, and only up to the limit.
TEST(DocSelection, SelectedFontsAreCountedByNameUpToTheLimit)
{
    auto doc = LaidOut(u"<p id=a style='font-family: sans-serif'>a<b>b</b>c</p><p style='font-family: SERIF' id=s1>d</p>"
                       u"<p style='font-family: serif' id=s2>e</p><p style='font-family: monospace' id=m>f</p>");
    TDocSelection& sel = *doc->Selection;
    const struct {
        const char* From;
        const char* To;
        // INT32_MAX serves as no limit. With 2 the count for a to m stops there, although three
        // families are selected.
        int32_t Limit, Count;
    } cases[] = {
        { "a", "a", INT32_MAX, 1 },
        { "s1", "s2", INT32_MAX, 1 },
        { "a", "s2", INT32_MAX, 2 },
        { "a", "m", INT32_MAX, 3 },
        { "a", "m", 2, 2 },
    };
    for (const auto& c : cases) {
        Select(*doc, &TextOf(*doc, c.From), 1, &TextOf(*doc, c.To), 2);
        EXPECT_EQ(sel.SelectedFontCount(c.Limit), c.Count) << c.From << "-" << c.To << " " << c.Limit;
    }
}

TEST(DocSelection, TextIsReplacedOnlyWithinOneTextElement)
{
    auto doc = LaidOut(u"<p id=a>abcdef</p><p id=b>gh</p>");
    TDocSelection& sel = *doc->Selection;
    TElement* a = &TextOf(*doc, "a");
    Select(*doc, a, 5, a, 2); // inverted: "bcd"
    EXPECT_EQ(U8(sel.Text()), "bcd");
    // Replaces letters 2 to 4 although the ends are inverted: "a", "XY" and "ef" give "aXYef".
    sel.SetText(u"XY");
    EXPECT_EQ(U8(a->Content()), "aXYef");
    EXPECT_TRUE(doc->NeedRecalc());

    // The ends lie in two different texts, in which case SetText changes neither of them and
    // raises no error.
    Select(*doc, a, 2, &TextOf(*doc, "b"), 2);
    sel.SetText(u"Z");
    EXPECT_EQ(U8(a->Content()), "aXYef");
    EXPECT_EQ(U8(TextOf(*doc, "b").Content()), "gh");
}

TEST(DocSelection, ShrinkingMovesTheEndsOntoText)
{
    auto doc = LaidOut(u"<div id=d><p id=a>abc</p></div><div id=e><p id=b>de</p></div>");
    TDocSelection& sel = *doc->Selection;
    // Both ends lie on boxes and in the wrong order. Shrinking also orders them: the start goes
    // from d to the first place in "abc", and the end from e back to the place after its last
    // letter, 4.
    Select(*doc, &ById(*doc, "e"), 1, &ById(*doc, "d"), 0);
    sel.ShrinktoText();
    EXPECT_FALSE(sel.Inverted());
    EXPECT_EQ(sel.StartElement, &TextOf(*doc, "a"));
    EXPECT_EQ(sel.StartPos, 1);
    // The end, a box, steps back onto the text before it.
    EXPECT_EQ(sel.EndElement, &TextOf(*doc, "a"));
    EXPECT_EQ(sel.EndPos, 4);

    Select(*doc, doc->Body(), 0, doc->Body(), 0);
    sel.StartPos = 0;
    sel.EndPos = 1;
    // With both ends on the body, positions 0 and 1 take in its whole content: the start goes to
    // the first text and the end to the last, after "de" at 3.
    sel.ShrinktoText();
    EXPECT_EQ(sel.StartElement, &TextOf(*doc, "a"));
    EXPECT_EQ(sel.EndElement, &TextOf(*doc, "b"));
    EXPECT_EQ(sel.EndPos, 3);
}

} // namespace
} // namespace qz::test
