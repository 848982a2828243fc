// Typing beside floats: whatever the relayout after each key leaves out,
// the page must look as a fresh one with the same markup, after the keys
// and after their undo. Floats shape the lines of the paragraphs beside
// them, so a paragraph that gains a line changes where the text after it
// wraps, and floats and cleared blocks below move with what follows.

#include <string>

#include "editortest.h"

namespace qz::test {

namespace {

std::string View(TEditorFixture& F)
{
    return PageLooks(F.Doc()) + "page " + std::to_string(F.Doc().DocumentWidth) + "x"
        + std::to_string(F.Doc().DocumentHeight) + "\n";
}

std::string FreshView(const plat::String& Html)
{
    TEditorFixture fresh(500, 400);
    fresh.Show(Html);
    fresh.Win().Update();
    return View(fresh);
}

TEST(EditorTypingBesideFloats, ThePageLooksAsAFreshOneAfterTheKeysAndTheirUndo)
{
    const plat::String css = u"<style>p { margin: 6px 0 } .fl { float: left; width: 140px; height: 70px; margin: 4px }"
                             u" .fr { float: right; width: 90px; height: 50px } .clear { clear: both }</style>";
    const plat::String few = u"<p>two and some words</p><p>three and more words</p>";
    const struct {
        const char* Name;
        plat::String Body;
        int Keys;
        // Typed into next, beside a float that moved: it wraps against the
        // float's new place.
        const char16_t* Then = nullptr;
    } cases[] = {
        // The lines after the edit wrap beside the float where they had
        // the whole width, or the other way round.
        { "a float beside the edit", u"<div class=fl>box</div><p>edit</p>" + few + few, 60 },
        { "the edit grows past the float's end", u"<div class=fl>box</div><p>edit</p>" + few, 160 },
        { "floats below the edit",
            u"<p>edit</p>" + few + u"<div class=fl>a</div>" + few + u"<div class=fr>b</div><p>beside</p>" + few, 60,
            u"beside" },
        { "a float beside and floats below",
            u"<div class=fl>a</div><p>edit</p>" + few + u"<div class=fr>b</div>" + few + u"<div class=fl>c</div>" + few,
            60 },
        // The same, the page going on past the floats: the right float
        // below starts beside the left one, which stays.
        { "floats on both sides beside the edit and below it",
            u"<div class=fl>a</div><p>edit</p>" + few + u"<div class=fr>b</div>" + few + u"<div class=fl>c</div>" + few
                + few + few,
            60 },
        { "a clearing block below", u"<div class=fl>a</div><p>edit</p><div class=clear>cleared</div>" + few, 30 },
        { "a float inside a box below", u"<p>edit</p><div><span class=fr>b</span></div>" + few, 60 },
        // The float moved with its box, and the next paragraph is laid out
        // beside it where it went.
        { "typing beside a float that moved with its box",
            u"<p>edit</p><div><span class=fr>b</span></div><p>beside</p>" + few, 60, u"beside" },
        // The floats of a box that passes them on to the page.
        { "floats inside a box of the page",
            u"<div><div class=fl>a</div><p>edit</p>" + few + u"<div class=fr>b</div><p>beside</p>" + few + u"</div>"
                + few,
            60, u"beside" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(500, 400);
        f.Show(u"<html><head>" + css + u"</head><body>" + c.Body + u"</body></html>");
        f.Win().Update();
        TTextElement* t = f.Text(u"edit");
        ASSERT_NE(t, nullptr);
        f.Ed->CarettoElement(t, t->LastChar() + 1, true, false);
        const plat::String before = f.Html();
        const auto type = [&](int Keys) {
            for (int i = 0; i < Keys; ++i) {
                f.Win().KeyPress(i % 7 == 6 ? u' ' : u'w');
                f.Win().Update();
            }
        };
        type(c.Keys);
        ASSERT_NE(f.Html(), before);
        EXPECT_EQ(View(f), FreshView(f.Html()));
        if (c.Then) {
            TTextElement* next = f.Text(c.Then);
            ASSERT_NE(next, nullptr);
            f.Ed->CarettoElement(next, next->LastChar() + 1, true, false);
            type(40);
            EXPECT_EQ(View(f), FreshView(f.Html()));
        }
        // Each paragraph's run of keys is one step.
        for (int i = 0; i < (c.Then ? 2 : 1); ++i)
            f.Ed->Undo();
        f.Win().Update();
        EXPECT_EQ(f.Html(), before);
        EXPECT_EQ(View(f), FreshView(before));
    }
}

} // namespace

} // namespace qz::test
