#pragma once
// The table row ("tr"): holds its cells as children, knows its number in
// the table's row numbering (header rows first) and its table, and keeps
// what the layout of the rows needs (heights of row-spanning cells, border
// widths).

#include <vector>

#include "htmldraw/element/element.h"

namespace qz {

class TTableCell;
class TTableElement;

class TTableRow : public TElement {
public:
    TTableRow();
    // A row leaving the tree before its table leaves the table's row lists.
    ~TTableRow() override;

    TQzNodeClass ClassType() const override;
    // Its box pass and reset are those of any box (the table's own follow).
    bool ResetsWithBoxes() const override { return true; }

    // The row's number in the table (set by the grid builder).
    int Row = 0;
    float MaxTopBorder = 0, MaxBottomBorder = 0;
    // The row's table, nil outside one; always the table the row stands in
    // (moving the row elsewhere clears it).
    TTableElement* Table = nullptr;

    // The first cell child covering column Index (display not tested).
    TTableCell* Cells(int Index) const;
    // A new "td" appended with CellHTML as its content; the grid is not
    // rebuilt.
    TTableCell* AddCell(const plat::String& CellHTML);
    // The longest row span recorded, and the largest height among the
    // content and the spanning cells.
    int MaxRowSpan() const { return int(SpanHeights.size()) + 1; }
    float MaxSpanHeight() const;
    float GetSpanHeight(int ARowSpan) const;
    void SetSpanHeight(int ARowSpan, float Value);
    // Moves the cell covering Index to where the cell covering NewIndex
    // stands, renumbering the cells between.
    void MoveCell(int Index, int NewIndex);

    // Places the cells at their columns and lays each out; True when some
    // cell placed content (or no cell is visible).
    bool CalcLayout() override;
    // The row's outer height becomes NewHeight; its cells reach down over
    // the rows they span.
    void UpdateHeight(float NewHeight);

    void SetParent(TQzNode* Value) override;

    // ---- Painting and hit testing (tablepaint.cpp) ----

    // Every cell paints on each page that shows the row.
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    // The row's box reaches down to the bottom of the row its longest row
    // span ends in.
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool BoxInView(float X, float Y) override;
    // The outer bottom of the row where the longest span of this row ends.
    float SpanBottom() const;
    // Whether the row's bottom edge can be dragged at (X, Y) (document
    // coordinates, OX, OY the row's origin): not where a cell spanning rows
    // covers the edge.
    bool CanSizeAt(float X, float Y, float OX, float OY);
    // The row's part of a pointer move (DI at the row's origin): over its
    // bottom edge where a cell spanning rows covers it, the document's
    // cursor goes back to the default. True when it did.
    bool KeepSizingCursorOffSpans(int X, int Y, const TQzDrawInfo& DI);
    // The element's pointer move, then no sizing cursor over a row span.
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
    // Sizing starts only where the bottom edge can be dragged
    // (tablerowsizing.cpp).
    void BeginSizing(bool Horizontal, bool Vertical, float X, float Y) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;

private:
    friend class TTableElement;
    // Entry k: the height the cells spanning k + 2 rows need.
    std::vector<float> SpanHeights;
    bool HeightSet = false;
    bool HeightRelative = false;
    // The tallest content among the cells that span no rows, their
    // paddings and borders included: a table of definite height never
    // shrinks the row below it.
    float CellContentHeight = 0;
    // The table whose row lists hold this row; the table clears it when it
    // goes first.
    TTableElement* FListedIn = nullptr;

    // Steps of the layout (tablelayout.cpp).
    // Above and Below: the cells covering each column of the rows beside
    // this one (collapsed borders only).
    bool LayOutCell(TTableCell& Cell, const std::vector<TTableCell*>& Above, const std::vector<TTableCell*>& Below);
};

} // namespace qz
