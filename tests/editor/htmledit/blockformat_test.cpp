/*
 * Applies block formats to small pages and compares the resulting HTML: alignment, headings, line
 * height, cell alignment, clearing, the page footer and the shortcut keys. Cases for direct calls
 * are rows that give a page, a selection, an action and the wanted body, and Check runs them. The
 * footer and the keys need several steps or key presses, so they drive a fixture themselves.
 * Between them the rows pin down which paragraphs count as selected, which differs from one format
 * to another.
 */
#include "changetest.h"

namespace qz::test {


TEST(EditorBlockFormat, Alignment)
{
    const auto center = [](TEditorFixture& f) { f.Ed->SetAlignment(u"center"); };
    // A selection runs from a text and position to another text and position, counted from 1; a
    // null end text means a caret alone. In "one", 1 to 4 takes the whole word. Alignment also
    // reaches paragraphs that are only partly selected, so 2 in "one" to 3 in "three" changes all
    // three.
    const TChangeCase cases[] = {
        { "the caret's paragraph loses align", u"<p align=\"right\">abc</p>", u"abc", 2, nullptr, 0, center,
            u"<p style=\"text-align:center;\">abc</p>" },
        { "three paragraphs, the ends partly", u"<p>one</p><p>two</p><p>three</p>", u"one", 2, u"three", 3,
            [](TEditorFixture& f) { f.Ed->SetAlignment(u"right"); },
            u"<p style=\"text-align:right;\">one</p><p style=\"text-align:right;\">two</p>"
            u"<p style=\"text-align:right;\">three</p>" },
        { "a wholly selected paragraph, not its neighbour", u"<p>one</p><p>two</p>", u"one", 1, u"one", 4, center,
            u"<p style=\"text-align:center;\">one</p><p>two</p>" },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

TEST(EditorBlockFormat, HeadingsLineHeightAndCells)
{
    // Line height is stricter than alignment: a selection ending at 3 in "three" covers only "th",
    // so that paragraph stays as it was. A null wanted body stands for an action that must change
    // nothing, such as a heading inside a cell.
    const TChangeCase cases[] = {
        { "a paragraph becomes h2 with its content and attributes", u"<p class=\"x\">a<b>b</b></p>", u"a", 1,
            nullptr, 0, [](TEditorFixture& f) { f.Ed->SetHeaderLevel(2); }, u"<h2 class=\"x\">a<b>b</b></h2>" },
        { "level 0 gives the paragraph tag", u"<h3>abc</h3>", u"abc", 1, nullptr, 0,
            [](TEditorFixture& f) { f.Ed->SetHeaderLevel(0); }, u"<p>abc</p>" },
        { "no heading in a cell", u"<table><tr><td>abc</td></tr></table>", u"abc", 1, nullptr, 0,
            [](TEditorFixture& f) { f.Ed->SetHeaderLevel(2); }, nullptr },
        { "line height on the caret's paragraph", u"<p>abc</p>", u"abc", 2, nullptr, 0,
            [](TEditorFixture& f) { f.Ed->SetLineHeight(u"150%"); }, u"<p style=\"line-height:150%;\">abc</p>" },
        { "line height only on wholly selected paragraphs", u"<p>one</p><p>two</p><p>three</p>", u"one", 1,
            u"three", 3, [](TEditorFixture& f) { f.Ed->SetLineHeight(u"200%"); },
            u"<p style=\"line-height:200%;\">one</p><p style=\"line-height:200%;\">two</p><p>three</p>" },
        { "vertical alignment of the caret's cell", u"<table><tr><td>abc</td></tr></table>", u"abc", 1, nullptr,
            0, [](TEditorFixture& f) { f.Ed->SetVerticalAlignment(u"middle"); },
            u"<table><tbody><tr><td style=\"vertical-align:middle;\">abc</td></tr></tbody></table>" },
        { "no vertical alignment outside a table", u"<p>abc</p>", u"abc", 1, nullptr, 0,
            [](TEditorFixture& f) { f.Ed->SetVerticalAlignment(u"middle"); }, nullptr },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

TEST(EditorBlockFormat, ClearingFormats)
{
    const auto clear = [](TEditorFixture& f) { f.Ed->ClearSelectionFormatting(); };
    // Clearing removes the format elements but keeps their text, and drops a paragraph's own style
    // when its whole text is selected. In the last row 1 to 3 covers "ab", where there is nothing
    // to remove, so no undo step may appear.
    const TChangeCase cases[] = {
        { "format elements dissolve", u"<p>a<b>b<i>c</i></b><font color=\"red\">d</font>e</p>", u"a", 1, u"e", 2,
            clear, u"<p>abcde</p>" },
        { "a styled paragraph's only text", u"<p style=\"color:red\">abc</p>", u"abc", 1, u"abc", 4, clear,
            u"<p>abc</p>" },
        { "nothing to clear leaves no step", u"<p>abc</p>", u"abc", 1, u"abc", 3, clear, nullptr },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

TEST(EditorBlockFormat, PageFooterIsMadeOnceAndUndone)
{
    TEditorFixture f;
    f.Show(u"<p>abc</p>");
    const plat::String before = f.Html();
    f.Ed->SetPageFooter(u"page <b>one</b>");
    // The second call must replace the first footer, not add another. Its text is taken as HTML:
    // the bare & comes back as &amp;, while the tags stay tags.
    f.Ed->SetPageFooter(u"two & <script>x</script>");
    EXPECT_EQ(U8(f.Ed->PageFooter()), U8(u"two &amp; <script>x</script>"));
    const plat::String body = Body(f);
    // The first and the last place of the mark being the same shows that the body holds no second
    // footer.
    EXPECT_EQ(body.find(u"running(footer)"), body.rfind(u"running(footer)"));
    // Each call is a step of its own: one undo brings back the first footer, and the next gives
    // the page as it was before there was one.
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Ed->PageFooter()), U8(u"page <b>one</b>"));
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));
}

TEST(EditorBlockFormat, Keys)
{
    using plat::ssAlt;
    using plat::ssCtrl;
    using plat::ssShift;
    // Key holds the key's code, so letters are capitals even without Shift. With Ctrl alone the
    // digits set the line height, 1, 2 and 5 giving 100%, 200% and 150%; with Alt added the digit
    // is the heading level.
    struct TRow {
        const char* Name;
        uint16_t Key;
        plat::TShiftState Shift;
        const char16_t* Want;
    } rows[] = {
        { "Ctrl+E", u'E', { ssCtrl }, u"<p style=\"text-align:center;\">abc</p>" },
        { "Ctrl+L", u'L', { ssCtrl }, u"<p style=\"text-align:left;\">abc</p>" },
        { "Ctrl+R", u'R', { ssCtrl }, u"<p style=\"text-align:right;\">abc</p>" },
        { "Ctrl+Alt+3", u'3', { ssCtrl, ssAlt }, u"<h3>abc</h3>" },
        { "Ctrl+1", u'1', { ssCtrl }, u"<p style=\"line-height:100%;\">abc</p>" },
        { "Ctrl+2", u'2', { ssCtrl }, u"<p style=\"line-height:200%;\">abc</p>" },
        { "Ctrl+5", u'5', { ssCtrl }, u"<p style=\"line-height:150%;\">abc</p>" },
        { "Ctrl+Shift+A", u'A', { ssCtrl, ssShift }, u"<p><span style=\"text-transform: uppercase\">abc</span></p>" },
        { "Ctrl+Shift+K", u'K', { ssCtrl, ssShift }, u"<p><span style=\"text-transform: lowercase\">abc</span></p>" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(u"<p>abc</p>");
        // No selection is set first: the block keys act on the caret's paragraph, and the two case
        // keys are expected to wrap the whole word "abc".
        f.Key(r.Key, r.Shift);
        EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Want) + u"\r\n")) << r.Name;
    }
    // Read-only pages keep their blocks.
    TEditorFixture f;
    f.Show(u"<p>abc</p>");
    // Set after the page is shown; the same Ctrl+E that centres the paragraph in the table must
    // now leave the source untouched.
    f.Ed->SetReadOnly(true);
    const plat::String before = f.Html();
    f.Key(u'E', { ssCtrl });
    EXPECT_EQ(U8(f.Html()), U8(before));
}

} // namespace qz::test
