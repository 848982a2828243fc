// The whole tree as one HTML table: a style block from the tree's and the
// header's fonts and grid lines, the header row, then a row per node with
// indentation cells and the cells' own markup (their documents' outer
// HTML, or the plain text).

#include <cstdio>

#include "htmlvtree/virtualtree.h"

namespace qz {

using namespace plat;

namespace {

// Ends most pieces of markup, so the exported source breaks into readable lines.
const char16_t* const CRLF = u"\r\n";

// The alpha byte of the ARGB value is dropped and the rest written as two hex digits per channel:
// 0xFF3366CC gives "#3366CC".
String ColorText(TColor C)
{
    const uint32_t argb = TreeColorToARGB(C);
    // Exactly enough for the hash sign, six hex digits and the terminating zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned((argb >> 16) & 0xFF), unsigned((argb >> 8) & 0xFF),
        unsigned(argb & 0xFF));
    return UTF8ToString(buf);
}

// The closing brace is part of the result, so a caller has to supply the opening one, as
// ClassStyle does after the class name.
String FontDeclarations(const TTreeFont& F)
{
    String s = u"font-family: '" + F.Name + u"'; ";
    // The sign of Size picks the unit: -13 gives 13px, while 10 gives 10pt.
    if (F.Size < 0)
        s += u"font-size: " + IntToStr(-F.Size) + u"px; ";
    else
        s += u"font-size: " + IntToStr(F.Size) + u"pt; ";
    s += String(u"font-style: ") + (F.Style.Contains(fsItalic) ? u"italic" : u"normal") + u"; ";
    s += String(u"font-weight: ") + (F.Style.Contains(fsBold) ? u"bold" : u"normal") + u"; ";
    s += String(u"text-decoration: ") + (F.Style.Contains(fsUnderline) ? u"underline" : u"none") + u"; ";
    s += u"color: " + ColorText(F.Color) + u";}";
    return s;
}

String ClassStyle(const String& Name, const TTreeFont& F) { return u"." + Name + u"{" + FontDeclarations(F); }

const char16_t* AlignText(TAlignment A, bool RightToLeft)
{
    // Left and right trade places in a right-to-left cell and centre stays, so taLeftJustify comes
    // out as align=right there.
    if (RightToLeft)
        A = A == plat::taLeftJustify ? plat::taRightJustify : A == plat::taRightJustify ? plat::taLeftJustify : A;
    return A == plat::taRightJustify ? u" align=right" : A == plat::taCenter ? u" align=center" : u" align=left";
}

} // namespace

String FontStyleCSS(const TTreeFont& Font) { return u" style=\"{" + FontDeclarations(Font) + u"\""; }

// Goes over the nodes twice: once for the deepest exported level, which fixes how many table
// columns the main column takes, then once more to write the rows. The string is built locally and
// returned at the end; the export events run in between, in document order.
String TQzVirtualTree::AsHTML()
{
    const String cellPadding
        = u"padding-left: " + IntToStr(Margin) + u"px; padding-right: " + IntToStr(Margin) + u"px;";
    const String indentWidth = IntToStr(Indent);
    String tableAttrs = u"border=\"0\" ";
    if (!Caption.empty())
        tableAttrs += u"caption=\"" + Caption + u"\"";
    const bool horz = PaintOptions.Contains(toShowHorzGridLines), vert = PaintOptions.Contains(toShowVertGridLines);

    String b;
    b += u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    b += u"<style type=\"text/css\">";
    b += CRLF;
    b += ClassStyle(u"default", Font);
    b += CRLF;
    b += ClassStyle(u"header", HeaderFont);
    b += u"th {background: #f0f0f0; border-color: gray; padding: 5px 5px}";
    b += CRLF;
    // Class "noborder" is used by indentation cells in a column with its own colour; header cells,
    // text cells and the first plain indentation cell take "normalborder".
    if (horz)
        b += u".noborder{ border-bottom: silver 1px; border-left: 0px; border-right: 0px; border-top: silver 1px;"
             u"border-color: silver; border-style:solid;"
            + cellPadding + u"}";
    else
        b += u".noborder{border-style: none;" + cellPadding + u"}";
    b += CRLF;
    b += u".normalborder {vertical-align: center; ";
    b += vert ? u"border-right: silver 1px; border-left: silver 1px; " : u"border-right: none; border-left:none; ";
    b += horz ? u"border-top: silver 1px; border-bottom: silver 1px; " : u"border-top:none; border-bottom: none;";
    b += u"border-width: 1px; border-style: solid;" + cellPadding + u"}";
    b += u"</style>";
    b += CRLF;
    b += u"<table class=\"default\" style=\"border-collapse: collapse;\" bgcolor=" + ColorText(TreeColor) + u" "
        + tableAttrs + u" cellspacing=\"0\">";
    b += CRLF;

    // Stays empty when the tree uses no columns; the header is then left out and each row has a
    // single text cell.
    std::vector<TColumnIndex> cols;
    if (UseColumns())
        cols = VisibleColumns();
    // Asked in both passes, so a handler has to give the same answer each time. A node accepted
    // only in the second pass could be deeper than maxLevel and break the column count.
    auto exported = [this](PVirtualNode N) { return !OnExportNode || OnExportNode(this, N); };
    // Only exported nodes count, so a deep branch that the handler rejects does not widen the
    // table.
    int maxLevel = 0;
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
        if (exported(n))
            maxLevel = std::max(maxLevel, GetNodeLevel(n));

    if (!cols.empty()) {
        if (OnBeforeHeaderExport)
            OnBeforeHeaderExport(this);
        b += u"<thead><tr class=\"header\">";
        b += CRLF;
        for (TColumnIndex c : cols) {
            const TVirtualTreeColumn& col = Columns[size_t(c)];
            if (OnBeforeColumnExport)
                OnBeforeColumnExport(this, c);
            b += u"<th class=\"normalborder\" height=\"" + IntToStr(HeaderHeightValue) + u"px\"";
            if (col.RightToLeft)
                b += u" dir=\"rtl\"";
            b += AlignText(col.CaptionAlignment, col.RightToLeft);
            // The main column covers one table column per possible indentation step plus one for
            // the text. With maxLevel 2 the header cell spans 3.
            if (c == MainColumn && maxLevel > 0)
                b += u" colspan=\"" + IntToStr(maxLevel + 1) + u"\"";
            b += u" width=\"" + IntToStr(col.Width) + u"px\">";
            b += col.Text;
            b += u"</th>";
            if (OnAfterColumnExport)
                OnAfterColumnExport(this, c);
        }
        b += u"</tr></thead>";
        b += CRLF;
        if (OnAfterHeaderExport)
            OnAfterHeaderExport(this);
    }

    // NoColumn stands for the tree's own text, so the row loop below needs no separate case for a
    // tree without columns.
    const std::vector<TColumnIndex> cellCols = cols.empty() ? std::vector<TColumnIndex> { NoColumn } : cols;
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) {
        if (!exported(n))
            continue;
        if (OnBeforeNodeExport)
            OnBeforeNodeExport(this, n);
        b += u" <tr class=\"default\">";
        b += CRLF;
        const int level = GetNodeLevel(n);
        const String height = IntToStr(NodeHeight(n));
        for (TColumnIndex c : cellCols) {
            // This canvas only carries a font. DoPaintText may change it for the cell as it would
            // for painting, and a difference from the tree's font is then written as an inline
            // style.
            TTreeCanvas canvas(nullptr);
            canvas.Font = Font;
            DoPaintText(n, canvas, c, ttNormal);
            const bool fontChanged = !(canvas.Font == Font);
            const bool isMain = c == NoColumn || c == MainColumn;
            // Null for NoColumn; direction and alignment then come from the tree itself, and no
            // cell colour is written.
            const TVirtualTreeColumn* col = c == NoColumn ? nullptr : &Columns[size_t(c)];
            // One empty cell per level stands before the main column's text; other columns get
            // none.
            if (isMain)
                for (int i = 0; i < level; ++i) {
                    if (!col || col->ParentColor())
                        b += i == 0 ? u" <td height=\"" + height + u"px\" class=\"normalborder\">&nbsp;</td>"
                                    : String(u" <td>&nbsp;</td>");
                    else
                        b += u"<td class=\"noborder\" width=\"" + indentWidth + u"\" height=\"" + height
                            + u"px\" bgcolor=" + ColorText(col->Color) + u">&nbsp;</td>";
                }
            if (fontChanged)
                b += u" <td class=\"normalborder\" " + FontStyleCSS(canvas.Font) + u" height=\"" + height;
            else
                b += u" <td class=\"normalborder\"  height=\"" + height;
            b += u"px\"";
            const bool rtl = col ? col->RightToLeft : RightToLeft;
            if (rtl)
                b += u" dir=\"rtl\"";
            b += AlignText(col ? col->Alignment : Alignment, rtl);
            // Fills up what the indentation left over, so rows line up with the header. With
            // maxLevel 2, a node at level 1 has one indentation cell and a text cell spanning 2,
            // which again makes 3.
            if (isMain && level < maxLevel)
                b += u" colspan=\"" + IntToStr(maxLevel - level + 1) + u"\"";
            if (col && !col->ParentColor())
                b += u" bgcolor=" + ColorText(col->Color);
            b += u">";
            const String text = Text(n, c);
            // The document belongs to the tree and is replaced by the next cell's, so its markup
            // is copied out at once. It is null for an empty text, and then the empty text itself
            // is written.
            TQzDocument* doc = GetCellDocument(n, c, text);
            b += doc ? doc->OuterHTML() : text;
            b += u"</td>";
        }
        if (OnAfterNodeExport)
            OnAfterNodeExport(this, n);
        b += u" </tr>";
        b += CRLF;
    }
    b += u"</table>";
    return b;
}

} // namespace qz
