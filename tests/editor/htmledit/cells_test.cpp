/*
 * Runs the commands that merge and split table cells on small pages, and checks the report the
 * editor makes of tracked changes. Each merge or split row gets a new fixture, selects its cells
 * through SelectCells, runs one command and compares the body. One undo must then give back the
 * whole page, while a refused command leaves the page alone and nothing to undo.
 */
#include "changetest.h"

namespace qz::test {

namespace {

// The cells from the one holding From to the one holding To, selected.
void SelectCells(TEditorFixture& F, const char16_t* From, const char16_t* To)
{
    TDocSelection& sel = *F.Doc().Selection;
    F.Ed->CarettoElement(F.Text(From), 1, true, false);
    // The ends are the parents of the two texts, in these pages the td elements themselves, so the
    // selection runs from cell to cell and not from one text position to another.
    sel.SetStartElement(F.Text(From)->Parent());
    sel.SetEndElement(F.Text(To)->Parent());
    // One cell alone is selected as a cell too.
    sel.CellMode = true;
}

const char16_t* const Grid = u"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
                             u"</table>";

} // namespace

TEST(EditorCells, MergeAndSplit)
{
    struct TRow {
        const char* Name;
        const char16_t* Page;
        const char16_t *From, *To;
        bool Merge;
        // nullptr: refused, nothing changes and no step is left.
        const char16_t* Want;
    } rows[] = {
        { "two rows by three", Grid, u"a", u"f", true,
            // The merged cells' content is kept, a line each.
            u"<table><tbody><tr><td colspan=\"3\" rowspan=\"2\">a <br/>b <br/>c<br/>d <br/>e <br/>f</td></tr><tr></tr>"
            u"</tbody></table>" },
        { "one row", Grid, u"a", u"c", true,
            u"<table><tbody><tr><td colspan=\"3\">a <br/>b <br/>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
            u"</tbody></table>" },
        { "a cell reaching out of the rectangle",
            u"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td colspan=\"2\">e</td></tr></table>", u"a",
            u"e", true, nullptr },
        { "a spanning cell split",
            u"<table><tr><td colspan=\"2\" rowspan=\"2\">a</td></tr><tr></tr></table>", u"a", u"a", false,
            u"<table><tbody><tr><td>a</td><td> </td></tr><tr><td></td><td> </td></tr></tbody></table>" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Page);
        // Read back from the editor after Show, because its markup differs from the row's: Grid
        // has no tbody, but the written page does.
        const plat::String before = f.Html();
        SelectCells(f, r.From, r.To);
        if (r.Merge)
            f.Ed->MergeSelectedCells();
        else
            f.Ed->UnMergeSelectedCell();
        if (!r.Want) {
            EXPECT_EQ(U8(f.Html()), U8(before)) << r.Name;
            EXPECT_FALSE(f.Ed->CanUndo()) << r.Name;
            continue;
        }
        // Body keeps the line end the editor writes before the closing body tag. The rows leave it
        // out, so it is added here.
        EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Want) + u"\r\n")) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before)) << r.Name;
    }
}

TEST(EditorCells, ChangesReportEscapesWhatThePageHolds)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    // A page without marks gives an empty report body.
    EXPECT_EQ(U8(f.Ed->ChangesReport()), "<body></body>");
    f.Show(u"<p>a<span class=\"_added\" title=\"Ann &lt;b&gt;\">new &lt;i&gt;</span>b<span class=\"_deleted\" "
           u"title=\"Bob\">" + plat::String(250, u'z') + u"</span></p>");
    const std::string r = U8(f.Ed->ChangesReport());
    EXPECT_NE(r.find("class=\"added\" pos=\""), std::string::npos);
    EXPECT_NE(r.find("<span class=\"author\">Ann &lt;b&gt;</span>"), std::string::npos) << r;
    EXPECT_NE(r.find("<span class=\"content\">new &lt;i&gt;</span>"), std::string::npos) << r;
    EXPECT_NE(r.find("class=\"deleted\""), std::string::npos);
    // The deleted text has 250 characters and the closing tag must follow the 200th, so this holds
    // only if the report cuts the content.
    EXPECT_NE(r.find("<span class=\"content\">" + std::string(200, 'z') + "</span>"), std::string::npos);
    EXPECT_EQ(r.find("<b>"), std::string::npos);
}

} // namespace qz::test
