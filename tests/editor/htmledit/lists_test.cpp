/*
 * Checks turning blocks into lists and back, and indenting and outdenting, by whole-page
 * comparison. Each table row names a page, a caret or a selection, a command and the page
 * expected, and Check runs it. The last test reaches indent and outdent through their shortcuts
 * instead of calling the editor.
 */
#include "changetest.h"

namespace qz::test {

TEST(EditorLists, ListsFromBlocksAndBack)
{
    // Builds the command for a row. The inner lambda copies both pointers, since it runs long
    // after this call has returned.
    const auto list = [](const char16_t* Tag, const char16_t* Type) {
        return [Tag, Type](TEditorFixture& f) { f.Ed->SetListStyle(Tag, Type); };
    };
    const auto unlist = [](TEditorFixture& f) { f.Ed->UnListSelection(); };
    // A null second text means a caret without a selection, and a null result means that the page
    // must not change. A paragraph that joins a neighbouring list takes that list as it is:
    // "square" is asked for in the second row, yet the list gets no style.
    const TChangeCase cases[] = {
        { "a ul becomes an ol with a marker", u"<ul><li>one</li><li>two</li></ul>", u"one", 1, nullptr, 0,
            list(u"ol", u"lower-roman"), u"<ol style=\"list-style-type:lower-roman;\"><li>one</li><li>two</li></ol>" },
        { "a paragraph after a list joins it", u"<ul><li>one</li></ul><p>two</p>", u"two", 1, nullptr, 0,
            list(u"ul", u"square"), u"<ul><li>one</li><li>two</li></ul>" },
        { "a paragraph between two lists joins them", u"<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>", u"b", 1,
            nullptr, 0, list(u"ul", u""), u"<ul><li>a</li><li>b</li><li>c</li></ul>" },
        { "selected paragraphs", u"<p>a</p><p>b</p><p>c</p>", u"a", 1, u"b", 2, list(u"ol", u""),
            u"<ol><li>a</li><li>b</li></ol><p>c</p>" },
        { "a cell keeps its place", u"<table><tr><td>x<b>y</b></td></tr></table>", u"x", 1, nullptr, 0,
            list(u"ul", u""), u"<table><tbody><tr><td><ul><li>x<b>y</b></li></ul></td></tr></tbody></table>" },
        { "the whole list selected", u"<ul><li>a</li><li>b</li></ul>", u"a", 1, u"b", 2, unlist,
            u"<p>a</p><p>b</p>" },
        { "the middle item splits the list", u"<ul><li>a</li><li>b</li><li>c</li></ul>", u"b", 1, nullptr, 0,
            unlist, u"<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>" },
        { "not in a list", u"<p>a</p>", u"a", 1, nullptr, 0, unlist, nullptr },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

// An item can nest only under the one before it, so the first item of a list stays put. Going out,
// an item takes along those that followed it: when c leaves b, c, d, the d goes into a list under
// c, and the reading order is kept. Indenting replaces a paragraph by a quote but wraps a heading,
// which would otherwise lose its level.
TEST(EditorLists, IndentAndOutdent)
{
    const auto in = [](TEditorFixture& f) { f.Ed->IncreaseIdent(); };
    const auto out = [](TEditorFixture& f) { f.Ed->DecreaseIdent(); };
    const TChangeCase cases[] = {
        { "the second item nests under the first", u"<ul><li>a</li><li>b</li></ul>", u"b", 1, nullptr, 0, in,
            u"<ul><li>a<ul><li>b</li></ul></li></ul>" },
        { "the third joins the nested list", u"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>", u"c", 1,
            nullptr, 0, in, u"<ul><li>a<ul><li>b</li><li>c</li></ul></li></ul>" },
        { "the first item has nothing to nest under", u"<ol><li>a</li><li>b</li></ol>", u"a", 1, nullptr, 0, in,
            nullptr },
        { "a paragraph becomes a quote", u"<p>a</p>", u"a", 1, nullptr, 0, in,
            u"<blockquote style=\"margin-right:0px;\">a</blockquote>" },
        { "a heading is wrapped in a quote", u"<h2>a</h2>", u"a", 1, nullptr, 0, in,
            u"<blockquote style=\"margin-right:0px\"><h2>a</h2></blockquote>" },
        { "the only item leaves its list", u"<ul><li>a</li></ul>", u"a", 1, nullptr, 0, out, u"<p>a</p>" },
        { "a nested middle item takes the rest below it",
            u"<ul><li>a<ul><li>b</li><li>c</li><li>d</li></ul></li></ul>", u"c", 1, nullptr, 0, out,
            u"<ul><li>a<ul><li>b</li></ul></li><li>c<ul><li>d</li></ul></li></ul>" },
        { "a quote in a quote holding nothing else: the outer one goes",
            u"<blockquote><blockquote>a</blockquote></blockquote>", u"a", 1, nullptr, 0, out,
            u"<blockquote>a</blockquote>" },
        { "a top-level quote becomes a paragraph", u"<blockquote>a</blockquote>", u"a", 1, nullptr, 0, out,
            u"<p>a</p>" },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

TEST(EditorLists, CtrlMIndentsAndCtrlShiftMOutdents)
{
    using plat::ssCtrl;
    using plat::ssShift;
    TEditorFixture f;
    f.Show(u"<ul><li>a</li><li>b</li></ul>");
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"b"), 1, true, false);
    f.Key(u'M', { ssCtrl });
    EXPECT_EQ(U8(Body(f)), "<ul><li>a<ul><li>b</li></ul></li></ul>\r\n");
    // Needs the caret to be still in "b" after the first key. This is the reverse command and not
    // an undo, yet it has to give the same page back.
    f.Key(u'M', { ssCtrl, ssShift });
    EXPECT_EQ(U8(f.Html()), U8(before));
}

} // namespace qz::test
