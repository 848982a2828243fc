/*
 * Checks how THtmlAnalyzer judges and rewrites an HTML fragment that is to be pasted. The
 * constructor parses the fragment and settles its root; the queries then report what it consists
 * of, and the rewriting methods change the tree in place. MustSplitBlock and
 * RemoveRedundantFormatting also take a node of a separate document, the place where the fragment
 * would go, so that document must outlive the call.
 */
#include <gtest/gtest.h>

#include "htmlpars/tree/htmlnode.h"
#include "qzeditcore/qzeditcore.h"

namespace qz {
namespace {

using plat::String;

// Leaves out the root's own tag. A fragment whose root became its only block would show just that
// block's content.
std::string Html(const THtmlAnalyzer& a)
{
    return plat::StringToUTF8(a.Root()->InnerHTML());
}

// Fragments as other programs put them on the clipboard.
TEST(HtmlAnalyzer, ClassifiesFragments)
{
    // Leading and trailing text are what stands before the first and after the last other node, so
    // bare text counts as both. A comment is such a node: "x" after one is trailing text only, and
    // the fragment is no longer plain. Line breaks after the last paragraph do not count.
    struct Case {
        const char16_t* Name;
        const char16_t* Html;
        bool Plain, Blocks, Inline, Cells, Single;
        const char16_t* Leading;
        const char16_t* Trailing;
    } cases[] = {
        { u"paragraph", u"<p class=\"x\">Hello</p>", false, true, false, false, true, u"", u"" },
        { u"bare text", u"Hello", true, false, false, false, false, u"Hello", u"Hello" },
        { u"loose text around a block", u"abc<p>x</p>def", false, true, false, false, false, u"abc", u"def" },
        { u"browser selection", u"<span style=\"color: rgb(0, 0, 0);\">Some </span><b>bold</b> text", false, false,
            true, false, false, u"", u" text" },
        { u"word processor", u"<p class=MsoNormal><span lang=EN-US>One<o:p></o:p></span></p>\r\n<p "
                             u"class=MsoNormal>Two</p>\r\n",
            false, true, true, false, false, u"", u"" },
        { u"preformatted text", u"<pre>a\n  b</pre>", false, true, false, false, true, u"", u"" },
        { u"table fragment", u"<table><tr><td>1</td><td>2</td></tr></table>", false, true, false, true, true, u"",
            u"" },
        { u"cells alone", u"<td>1</td><td>2</td>", false, true, false, true, false, u"", u"" },
        { u"image", u"<img src=\"data:image/png;base64,AA==\">", false, false, true, false, false, u"", u"" },
        { u"empty", u"", true, false, false, false, false, u"", u"" },
        { u"comment and text", u"<!--StartFragment-->x", false, false, false, false, false, u"", u"x" },
    };
    for (const Case& c : cases) {
        const THtmlAnalyzer a(c.Html);
        const std::string name = plat::StringToUTF8(c.Name);
        EXPECT_EQ(a.PlainText(), c.Plain) << name;
        EXPECT_EQ(a.HasBlocks(), c.Blocks) << name;
        EXPECT_EQ(a.HasInline(), c.Inline) << name;
        EXPECT_EQ(a.HasTableCells(), c.Cells) << name;
        EXPECT_EQ(a.SingleBlock(), c.Single) << name;
        EXPECT_EQ(a.LeadingText(), c.Leading) << name;
        EXPECT_EQ(a.TrailingText(), c.Trailing) << name;
    }
}

TEST(HtmlAnalyzer, NormalisesTheRoot)
{
    const THtmlAnalyzer p(u"<p class=\"x\">Hello</p>");
    EXPECT_EQ(p.Root()->Tag(), u"p");
    EXPECT_EQ(p.Root()->GetAttribute(u"class"), u"x");
    // A single block becomes the root itself, without a wrapper around it, so the first node and
    // the root are the same.
    EXPECT_EQ(p.FirstNode(), p.Root());
    // Blank text after the last block is dropped: one paragraph remains.
    const THtmlAnalyzer trailing(u"<p>a</p>\r\n  ");
    EXPECT_EQ(trailing.Root()->Tag(), u"p");
    const THtmlAnalyzer text(u"Hello");
    // Text cannot serve as the root, so it stays the one child of a root without a tag.
    EXPECT_EQ(text.Root()->Tag(), u"");
    EXPECT_EQ(text.Root()->Count(), 1);
}

TEST(HtmlAnalyzer, Rewrites)
{
    THtmlAnalyzer loose(u"abc<p>x</p>def");
    loose.DeleteLeadingText();
    loose.DeleteTrailingText();
    // The paragraph still shows its tag here: deleting the text around it does not make it the
    // root afterwards.
    EXPECT_EQ(Html(loose), "<p>x</p>");

    THtmlAnalyzer items(u"<li>a</li> <li>b</li><p>x</p><li>c</li>");
    // Blank text between two items does not end a run, so a and b share a list and the space
    // stays. The paragraph does end it, and c gets a list of its own.
    items.CheckListItems();
    EXPECT_EQ(Html(items), "<ul><li>a</li> <li>b</li></ul><p>x</p><ul><li>c</li></ul>");

    // Bold text inside bold context is unwrapped; with attributes it stays.
    THtmlNode doc;
    doc.Parse(u"<p><b><i>in</i></b></p>");
    // The caret's context is the inner i, so the b has to be found among its ancestors.
    const TQzNode* context = doc.FindNode(u"i");
    ASSERT_NE(context, nullptr);
    THtmlAnalyzer bold(u"<b>x</b> and <b style=\"color:red\">y</b>");
    bold.RemoveRedundantFormatting(context);
    EXPECT_EQ(Html(bold), "x and <b style=\"color:red\">y</b>");
}

TEST(HtmlAnalyzer, MustSplitBlock)
{
    THtmlNode doc;
    doc.Parse(u"<p>caret</p><table><tr><td>cell</td></tr></table><ul><li>item</li></ul><h2>head</h2>");
    // The carets are the text nodes inside the blocks, so the enclosing block has to be looked up
    // from there.
    const TQzNode* inP = doc.FindNode(u"p")->GetNode(0);
    const TQzNode* inTd = doc.FindNode(u"td")->GetNode(0);
    const TQzNode* inLi = doc.FindNode(u"li")->GetNode(0);
    const TQzNode* inH2 = doc.FindNode(u"h2")->GetNode(0);
    // Split tells whether the caret's block must be divided to take the fragment. A cell can hold
    // a paragraph and a list item takes another list, but a paragraph or a heading cannot hold a
    // block; inline content fits without a split.
    struct Case {
        const TQzNode* Caret;
        const char16_t* Fragment;
        bool Split;
    } cases[] = {
        { inP, u"<p>x</p>", true },
        { inTd, u"<p>x</p>", false },
        { inLi, u"<ul><li>x</li></ul>", false },
        { inLi, u"<p>x</p>", true },
        { inH2, u"<blockquote>q</blockquote>", true },
        { inP, u"<b>x</b>", false },
        // A paragraph holds no block, a box of paragraphs included; an item
        // does, and the box's inside is not entered.
        { inP, u"text <div>x<p>inner</p></div>", true },
        { inLi, u"<div>x<p>inner</p></div>", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(THtmlAnalyzer(c.Fragment).MustSplitBlock(c.Caret), c.Split) << plat::StringToUTF8(c.Fragment);
}

} // namespace
} // namespace qz
