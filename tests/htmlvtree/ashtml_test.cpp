// The HTML export of the tree against golden files (set QZ_UPDATE_GOLDEN=1
// to write them again after a deliberate change), and the fixed texts the
// export is built from, each of which some case must write.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qz_test_data.h"
#include "vtreetest.h"

using namespace qz;
using namespace qz::test;
using plat::PVirtualNode;

namespace {

std::string GoldenPath(const std::string& Name) { return std::string(QZ_TEST_DATA) + "/htmlvtree/" + Name + ".html"; }

// Compares with the golden file, or writes it when asked to.
void CheckGolden(const std::string& Name, const plat::String& Html)
{
    // Both sides are compared as UTF-8 bytes, and the files are opened as binary so that no line
    // end is translated on the way.
    const std::string got = plat::StringToUTF8(Html);
    // The variable only has to be set, whatever its value. In this mode the file is overwritten
    // and nothing is compared.
    if (std::getenv("QZ_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(Name), std::ios::binary) << got;
        return;
    }
    std::ifstream in(GoldenPath(Name), std::ios::binary);
    // The assertion leaves this function alone, so a missing file does not stop the caller from
    // checking the remaining ones.
    ASSERT_TRUE(in) << GoldenPath(Name);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << Name;
}

// Three columns (a right-aligned one with its own colour, a right-to-left
// one), two levels, markup and entities in cells, a font changed for one
// cell, a caption and both grid lines.
plat::String ColumnsCase(bool Filtered = false, bool MainColored = false)
{
    TVTreeFixture f(3, 90);
    f.Tree.Caption = u"Files";
    f.Tree.Columns[0].Text = u"Name";
    f.Tree.Columns[1].Text = u"Size";
    f.Tree.Columns[1].Alignment = plat::taRightJustify;
    f.Tree.Columns[1].CaptionAlignment = plat::taCenter;
    // The column's own Color takes effect only without coParentColor. Colours are $00BBGGRR, so
    // 0x00E0FFFF is #FFFFE0 in CSS.
    f.Tree.Columns[1].Options.Exclude(plat::coParentColor);
    f.Tree.Columns[1].Color = 0x00E0FFFF;
    f.Tree.Columns[2].Text = u"Note";
    f.Tree.Columns[2].RightToLeft = true;
    // A negative size counts pixels, a positive one points, as the FontStyles test shows.
    f.Tree.HeaderFont.Size = -13;
    // The cells are keyed by row and column.
    f.Cells[{ 0, 0 }] = u"<b>Root</b> one";
    f.Cells[{ 0, 1 }] = u"12";
    f.Cells[{ 1, 0 }] = u"second";
    f.Cells[{ 1, 2 }] = u"&lt;note&gt;";
    f.Tree.SetRootNodeCount(2);
    // The first root gets a child and that child one of its own, so the export has nodes on levels
    // 0, 1 and 2 to indent.
    PVirtualNode c = f.Tree.AddChild(f.Root(0));
    f.Tree.AddChild(c);
    // The handler refers to the fixture, which is still alive when AsHTML runs it.
    f.Tree.OnPaintText = [&](plat::TVirtualStringTree*, plat::TTreeCanvas& C, PVirtualNode N, plat::TColumnIndex Col,
                             plat::TVSTTextType) {
        if (N == f.Root(1) && Col == 1)
            C.Font.Style.Include(plat::fsBold).Include(plat::fsItalic);
    };
    if (MainColored) {
        // Indentation cells take the main column's own colour.
        f.Tree.Columns[0].Options.Exclude(plat::coParentColor);
        f.Tree.Columns[0].Color = 0x00FFE0E0;
    }
    // Only the two top nodes pass, so the child and the grandchild under the first one are left
    // out.
    if (Filtered)
        f.Tree.OnExportNode = [](TQzVirtualTree* T, PVirtualNode N) { return T->GetNodeLevel(N) == 0; };
    return f.Tree.AsHTML();
}

// No columns: one cell per row with the tree's alignment; no grid lines.
plat::String NoColumnsCase(plat::TAlignment Align, bool RightToLeft)
{
    // Without columns the cell texts are keyed by column -1.
    TVTreeFixture f(0);
    f.Tree.Alignment = Align;
    f.Tree.RightToLeft = RightToLeft;
    // Both grid lines are on from creation and have to be taken out to reach the export's
    // borderless styles.
    f.Tree.PaintOptions.Exclude(plat::toShowHorzGridLines).Exclude(plat::toShowVertGridLines);
    f.Tree.Margin = 6;
    f.Tree.Indent = 20;
    f.Tree.TreeColor = 0x00F0F0F0;
    f.Cells[{ 0, -1 }] = u"top <i>node</i>";
    f.Cells[{ 1, -1 }] = u"plain";
    f.Tree.SetRootNodeCount(2);
    f.Tree.AddChild(f.Root(0));
    // The one child added here gives the export a second level even without columns.
    return f.Tree.AsHTML();
}

} // namespace

TEST(HtmlVirtualTreeExport, Goldens)
{
    CheckGolden("columns", ColumnsCase());
    CheckGolden("columns_filtered", ColumnsCase(true));
    CheckGolden("columns_maincolor", ColumnsCase(false, true));
    CheckGolden("nocolumns_center", NoColumnsCase(plat::taCenter, false));
    CheckGolden("nocolumns_rtl", NoColumnsCase(plat::taLeftJustify, true));
}

TEST(HtmlVirtualTreeExport, EveryFixedTextIsWritten)
{
    // No single export can hold each text, as some exclude one another: the horizontal and
    // vertical borders are written either as "silver 1px" or as "none", depending on the grid
    // lines. The runs are therefore joined before the search. The right-aligned one without
    // columns has no golden file and serves this test alone.
    const plat::String all = ColumnsCase() + ColumnsCase(true) + ColumnsCase(false, true) + NoColumnsCase(plat::taCenter, false)
        + NoColumnsCase(plat::taLeftJustify, true) + NoColumnsCase(plat::taRightJustify, false);
    const char16_t* texts[] = {
        u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        u"<style type=\"text/css\">",
        u"th {background: #f0f0f0; border-color: gray; padding: 5px 5px}",
        u".noborder{",
        u" border-bottom: silver 1px; border-left: 0px; border-right: 0px; border-top: silver 1px;",
        u"border-color: silver; border-style:",
        u"solid;",
        u".noborder{border-style: none;",
        u".normalborder {vertical-align: center; ",
        u"border-right: silver 1px; border-left: silver 1px; ",
        u"border-right: none; border-left:none; ",
        u"border-top: silver 1px; border-bottom: silver 1px; ",
        u"border-top:none; border-bottom: none;",
        u"border-width: 1px; border-style: ",
        u"}",
        u"</style>",
        u"<table class=\"default\" style=\"border-collapse: collapse;\" bgcolor=",
        u" cellspacing=\"0\">",
        u"<thead><tr class=\"header\">",
        u"<th class=\"normalborder\" height=\"",
        u"px\"",
        u"border=\"0\" ",
        u"caption=\"",
        u"\"",
        u" dir=\"rtl\"",
        u" align=right",
        u" align=center",
        u" align=left",
        u" colspan=\"",
        u" width=\"",
        u"px\">",
        u"</th>",
        u"</tr></thead>",
        u" <tr class=\"default\">",
        u" <td height=\"",
        u"px\" class=\"normalborder\">&nbsp;</td>",
        u" <td>&nbsp;</td>",
        u"<td class=\"noborder\" width=\"",
        u"\" height=\"",
        u" bgcolor=",
        u">&nbsp;</td>",
        u" <td class=\"normalborder\" ",
        u" height=\"",
        u" <td class=\"normalborder\"  height=\"",
        u">",
        u"</td>",
        u" </tr>",
        u"</table>",
    };
    // Counting starts at 1, so a failure marked T3 means the third text of the list. A text that
    // has been reworded in the export must be changed here as well as in the golden files.
    int n = 0;
    for (const char16_t* t : texts) {
        ++n;
        EXPECT_NE(all.find(t), plat::String::npos) << "T" << n << ": " << plat::StringToUTF8(t);
    }
}

TEST(HtmlVirtualTreeExport, FontStyles)
{
    plat::TTreeFont f;
    // A positive size gives points. The red byte is the lowest one, so 0x000000FF comes out as
    // #FF0000.
    f.Name = u"Arial";
    f.Size = 10;
    f.Color = 0x000000FF;
    f.Style.Include(plat::fsUnderline);
    EXPECT_EQ(FontStyleCSS(f), u" style=\"{font-family: 'Arial'; font-size: 10pt; font-style: normal; font-weight: "
                               u"normal; text-decoration: underline; color: #FF0000;}\"");
    // A negative size gives its amount in pixels, -15 as 15px. Assigning the whole style set drops
    // the underline from above, hence "text-decoration: none".
    f.Size = -15;
    f.Style = plat::TFontStyles { plat::fsBold, plat::fsItalic };
    // A system colour has to be resolved to a real one before it can be written as CSS, here to
    // black.
    f.Color = plat::clWindowText;
    EXPECT_EQ(FontStyleCSS(f), u" style=\"{font-family: 'Arial'; font-size: 15px; font-style: italic; font-weight: "
                               u"bold; text-decoration: none; color: #000000;}\"");
}
