#pragma once
// Small helpers shared by the table unit's files.

#include <vector>

#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TTableCell;
class TTableElement;
class TTableRow;

namespace tables {

// A new element of the class the registry gives the tag.
TElement* NewElement(plat::StringView Tag);
// A new text node holding Text.
TElement* NewText(const plat::String& Text);
// A new cell of the tag holding Text (no text child when Text is empty).
TTableCell* NewCell(plat::StringView Tag, const plat::String& Text);
// The text a cell shows, as sorting and grouping compare it: its text
// nodes' content with white space runs made one blank and the ends trimmed,
// a line break for "br"; scripts, styles and comments give nothing. It needs
// no layout (a text node answers its laid-out text only after layout).
plat::String CellValueText(const TElement& Cell);
// A width attribute's text reads as a length: an optional sign, then a
// digit or a point ("50", "50%", "12.5px"). Other text gives no width.
bool IsLengthText(plat::StringView Value);
// A length text whose number is 0 ("0", "0%", "0.0px", "-0").
bool IsZeroLengthText(plat::StringView Value);
// A col element's span: its "span" attribute as an integer, 1 when absent
// or no integer (it may be below 1).
int ColElementSpan(const TElement& Col);
// The spacing at a table's sides, inside which its rows lie (none under
// collapsed borders).
float SideSpacing(const TTableElement& T);
// The displayed cell covering grid position (Row, Col) of T, in its row
// numbering: a cell of that row or one spanning down into it from a row
// above; nil outside the grid and past the end of a short row.
TTableCell* CoveringCell(const TTableElement& T, int Row, int Col);
// The cells covering each column of row Row of T (CoveringCell of each),
// found in one walk of the row; all nil outside the grid.
void CoveringCells(TTableElement& T, int Row, std::vector<TTableCell*>& Out);
enum class TSide { Left, Right, Top, Bottom };
// Under collapsed borders, the width of the seam along one side of a cell
// of T: the widest of the borders meeting there, which are Own (the cell's
// border on that side), the facing borders of every cell along it (cells
// spanning down from rows above among them) and, on the table's edge, the
// table's border. RowSpan is the cell's; Beyond, when given, holds the
// CoveringCells of the row on the far side of a top or bottom seam.
float SeamWidth(TTableElement& T, TTableCell& C, TSide Side, float Own, int RowSpan,
    const std::vector<TTableCell*>* Beyond = nullptr);
// Writes a "colspan" or "rowspan" attribute; a span of 1 removes it.
void WriteSpanAttribute(TTableCell& C, plat::StringView Name, int Span);
// Removes E's width: the attribute, what it gave as presentational CSS
// (VirtualStyle, E's own) and a width in the style attribute.
void ClearWidthOf(TElement& E, plat::String& VirtualStyle);
// The first and last row among a row group's children; both nil when it
// has none.
void FirstAndLastRow(TElement& Group, TTableRow*& First, TTableRow*& Last);

} // namespace tables
} // namespace qz
