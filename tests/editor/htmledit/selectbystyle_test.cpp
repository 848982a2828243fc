// Selecting the first run of texts whose computed style agrees with some
// declarations.

#include "editortest.h"

namespace qz::test {

namespace {

struct TStyleCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* Css;
    // The text the run starts after (nullptr: the document start).
    const char16_t* From;
    // What ends up selected ("" when nothing is).
    const char16_t* Selected;
};

const TStyleCase StyleCases[] = {
    { "bold run stops at plain", u"<p>a <b>b1</b><b>b2</b> c <b>b3</b></p>", u"font-weight: bold", nullptr, u"b1b2" },
    { "run after the from element", u"<p><b>b1</b> c <b>b2</b><i><b>b3</b></i> d</p>", u"font-weight:bold", u"b1",
        u"b2b3" },
    { "no match keeps nothing selected", u"<p>a <i>b</i></p>", u"font-weight: bold", nullptr, u"" },
    { "colour compares the computed colour", u"<p>a <span style='color:red'>r1</span><b style='color:#f00'>r2</b> z</p>",
        u"color: red", nullptr, u"r1r2" },
    { "colour inherited from the block",
        u"<p>x</p><div style='color:blue'>d1 <span>d2</span></div><p>y</p>", u"color:#0000ff", nullptr, u"d1 d2" },
    // A text whose style carries no such length matches as well.
    { "length in whole pixels",
        u"<p>a <span style='font-size:20px'>big</span><span style='font-size:20.4px'>near</span><span "
        u"style='font-size:22px'>far</span></p>",
        u"font-size: 20px", u"a ", u"bignear" },
    { "two declarations must both agree", u"<p><b>b</b><b><i>bi</i></b><i>i</i></p>", u"font-weight:bold; font-style:italic",
        nullptr, u"bi" },
    { "a keyword not declared must be 0", u"<p>plain <i>it</i></p>", u"font-style: normal", nullptr, u"plain " },
};

} // namespace

TEST(EditorSelection, SelectTextbyStyle)
{
    for (const TStyleCase& c : StyleCases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        f.Show(c.Html);
        f.Ed->ResetSelection();
        f.Ed->SelectTextbyStyle(c.Css, c.From ? f.Text(c.From) : nullptr);
        EXPECT_EQ(f.Ed->Selected() ? f.Ed->Selection()->Text() : plat::String(), plat::String(c.Selected));
    }
}

} // namespace qz::test
