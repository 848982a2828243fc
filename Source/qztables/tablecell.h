#pragma once
// The table cell ("td", "th"): an ordinary block container of the tree that
// knows its place in the table's grid (start column and column span, read
// from the row) and reads its row span from its attribute. Its style is
// fixed up to a table cell: no margins or float, the table's cell padding
// on unset sides, the table's "border" width on sides without a border
// style.

#include <cstdint>
#include <initializer_list>

#include "htmldraw/element/element.h"

namespace qz {

class TTableElement;
class TTableRow;

class TTableCell : public TElement {
public:
    // Column span 1, display block until the style makes it a table cell.
    TTableCell();

    TQzNodeClass ClassType() const override;
    // Its box pass and reset are those of any box; what the table's box
    // pass gives the cell after it is no part of the reset.
    bool ResetsWithBoxes() const override { return true; }

    // The grid column the cell starts in (set by the grid builder).
    uint16_t Col = 0;
    // The cell starts past the table's last column (the grid builder left
    // it out at the column limit): its style gets display none.
    bool OutsideGrid = false;
    // Collapsed borders: the widths of the seams above and below the cell,
    // as its row's layout found them (read again when the rows are placed).
    float SeamTop = 0, SeamBottom = 0;
    // The cell's own border widths, as its style and the table's "border"
    // give them. Under collapsed borders the box's border widths are the
    // halves of the seams around it instead (its box ends on the grid
    // lines), so the seams and their painting read these.
    float OwnBorderTop = 0, OwnBorderRight = 0, OwnBorderBottom = 0, OwnBorderLeft = 0;

    // ---- Spans ----

    uint16_t ColSpan() const { return FColSpan; }
    // Merges the cells to the right into this one, or splits it into cells
    // of their own; clamped to the columns left.
    void SetColSpan(int Value);
    // 1 without a "rowspan" attribute; else the number the attribute
    // begins with, at least 1, at most the rows left in the table.
    int RowSpan() const;
    // Merges the cells below into this one, or gives the rows it leaves
    // cells of their own; clamped to the rows left.
    void SetRowSpan(int Value);

    // ---- Place ----

    // The parent row's table, else the nearest "table" ancestor; nil when
    // none.
    TTableElement* Table() const;
    // The parent row's number (0 when the parent is no table row).
    int Row() const;
    TTableRow* ParentRow() const;
    bool GetCellPlace(TQzCellPlace& Place) const override;
    // The next and previous cells of the row; NextCell/PreviousCell go on
    // to the next or previous row.
    TTableCell* NextRowCell() const;
    TTableCell* PreviousRowCell() const;
    TTableCell* NextCell() const;
    TTableCell* PreviousCell() const;
    // A cell counts as one character position in document text order.
    int32_t AbsolutePositionDelta() override { return 1; }

    // ---- Style ----

    bool IsTableCellClass() const override { return true; }
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void ResetStyle() override;
    THAlign GetDefaultTextAlign() override;
    uint32_t GetDefaultBorderColor() override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    bool RelativeWidth() override;
    void ResolvePositioning() override;
    // Removes the cell's width: the attribute, what it gave as
    // presentational CSS and a width in the style attribute.
    void ClearWidth();

    // ---- Painting (tablepaint.cpp) ----

    // A cell without a background of its own shows its row's.
    void FillBackground(const TQzDrawInfo& DI) override;
    // The designer selection of the selected column, else the designer
    // grid of a hovered table on cells with a side without border.
    void DrawCellDesignerMarks(const TQzDrawInfo& DI) override;
    // In a table with collapsed borders a seam between two cells is one
    // border, painted by one of them; otherwise the element's border.
    void DrawBorder(const TQzDrawInfo& DI) override;

    // ---- Sizing (tablesizing.cpp) ----

    // The designer's new width of the cell, in pixels: its column (the
    // last of its span) takes it, and so does that column of every other
    // table with the same "id".
    void SetUserWidth(int Value) override;
    // After a resize of the cell: a cell of the last column frees the
    // table's width; the change is reported upwards.
    void ApplyUserSize() override;

    // ---- Header drops (tabledrop.cpp) ----

    // The end of a designer drag of this header cell ("th"): dropped on
    // HeaderTarget (the "th" under the drop point, nil for none), a header
    // cell of the same table, the column moves there; else dropped into
    // GroupBox (the "div" of class "table-group-box" under the point, nil
    // for none) that holds at most one child, the table is grouped by the
    // column and the box gets a "group-tag" copy of the cell. True when the
    // table changed.
    bool DropHeader(TElement* HeaderTarget, TElement* GroupBox);
    // The end of a designer drag at the document point (X, Y): the
    // element's end of a drag, then DropHeader with the "th" and the group
    // box under the point.
    void EndDrag(int X, int Y) override;

private:
    friend class TTableElement;
    uint16_t FColSpan = 1;

    // Copies the own-style declarations of Names to Target's own style.
    void CopyDeclarationsTo(TTableCell& Target, std::initializer_list<plat::StringView> Names);
    // A new cell with this cell's tag (Tag empty) or Tag, taking this cell's
    // style attribute when it has an own style.
    TTableCell* NewSibling(plat::StringView Tag, bool CopyStyle);
    // The content of Other moved to the end of this cell after a "br".
    void TakeContentOf(TTableCell& Other, bool BlankBefore);
    // The span changes without restyling (the editing operations restyle
    // once when they are done).
    bool ApplyColSpan(int Value);
    bool ApplyRowSpan(int Value);
    void GrowColSpan(int NewSpan);
    void ShrinkColSpan(int NewSpan);
    // False when the cells below do not line up with this cell's columns.
    bool GrowRowSpan(int NewSpan);
    void ShrinkRowSpan(int NewSpan);
    void FixUpPaddingAndBorders(TTableElement& T);
    // The cell's columns take the width Value (the cell's content width).
    void SetWidthFromCell(int Value);
};

// The column span of a "colspan" text: an integer clamped to 1..1024; 0
// (nothing set) when the text is no integer.
int ParseColSpan(plat::StringView Value);
// The span a "rowspan" (or "span") text gives: the number it begins with,
// at least 1 (1 for text that begins with no digits).
int LeadingSpan(plat::StringView Value);

} // namespace qz
