#pragma once
// The table ("table"). Its rows and cells stay ordinary elements of the
// tree; on top of it the table keeps a derived model: the header rows (of
// the thead) and the body rows (all others, in the order met), the row
// groups, the caption, the column descriptions of col and colgroup, and the
// grid in which every visible cell knows its start column and span. It
// offers the editing operations on that structure (rows and columns
// inserted and deleted with their spans kept consistent, sorting, grouping,
// column moves, CSV text) and the measuring and width distribution of its
// columns, which the table's layout drives.
//
// The row lists do not own their rows (the tree does). A row that leaves
// the tree is taken off the lists by its destructor; the editing operations
// keep lists and tree consistent themselves.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "htmldraw/element/element.h"
#include "platform/core/enumset.h"
#include "platform/graphics/uitypes.h"
#include "qztables/tablecell.h"
#include "qztables/tablecolumns.h"
#include "qztables/tablerow.h"

namespace qz {

// tfColumnsClipped: the grid left cells out at the column limit.
enum TTableFlag : uint8_t { tfHasColspans, tfHasRowspans, tfHasAutoColumns, tfNeedPrepare, tfColumnsClipped };
using TTableFlags = plat::TEnumSet<TTableFlag, uint8_t>;

// What the column measuring reads of a cell's content. Box sizing computes
// a cell's min-content and max-content widths; the default measure asks
// the cell for them (TStyledHTMLNode::MinContentWidth, MaxContentWidth).
class ITableCellMeasure {
public:
    virtual float MinContentWidth(TTableCell& Cell) const = 0;
    virtual float MaxContentWidth(TTableCell& Cell) const = 0;

protected:
    ~ITableCellMeasure() = default;
};

// The grid is at most this wide; a table that would reach it raises
// "Too many table columns".
inline constexpr int kMaxTableColumns = 2048;

class TTableElement : public TElement {
public:
    // Display table, spacing 2 and 2, cell padding 1, no sort column.
    TTableElement();
    ~TTableElement() override;

    TQzNodeClass ClassType() const override;

    // ---- Model ----

    // Header rows (of the thead) and body rows (direct rows, tbody and tfoot
    // rows, in tree order); not owned.
    std::vector<TTableRow*> Header;
    std::vector<TTableRow*> Body;
    TTableFlags TableFlags;
    // Made by the measuring pass when missing or of another column count.
    std::unique_ptr<TTableColumns> Columns;
    // Per grid column the col element describing it; ColDescCount entries
    // are valid.
    std::vector<TElement*> ColDesc;
    int ColDescCount = 0;
    // The "border" attribute's width, 0 without one.
    int CellBorderWidth = 0;
    // Spacing between cells in whole pixels (0 when borders collapse).
    int HCellSpacing = 2, VCellSpacing = 2;
    // Padding of cells that set none themselves ("cellpadding").
    int CellPadding = 1;
    int BorderHeight = 0;
    int BorderWidth = 0;
    // The column the designer selection marks; -1 for none.
    int SelectedColumn = -1;
    TElement* THead = nullptr;
    TElement* TFoot = nullptr;
    std::vector<TElement*> TBodies;
    TElement* Caption = nullptr;
    // Designer marks for adding a row or column; -1 for none.
    int AddRowMark = -1, AddColMark = -1;
    // Paged layout: the header rows fitted; they repeat on every page.
    bool HeaderFit = false;
    bool HeaderRepeat = false;

    int RowCount() const { return FRowCount; }
    int ColCount() const { return FColCount; }
    int SortColumn() const { return FSortColumn; }
    bool CollapsedBorders() const { return FCollapsedBorders; }
    // The width percentage columns refer to (set by the distribution).
    float ColumnAreaWidth = 0;

    // Rebuilds the row lists, groups, caption and column descriptions from
    // the tree, then the grid.
    void Prepare();
    // Numbers the rows and places the cells in the grid. Past the column
    // limit it raises "Too many table columns"; or, with Clip (the table
    // as the page gives it, from parsing and styling), keeps the first
    // kMaxTableColumns - 1 columns and leaves the cells that start further
    // out of the grid (TTableCell::OutsideGrid; they are not shown), so
    // that one table too wide costs its far columns, not the page. A grid
    // that left cells out (tfColumnsClipped) is built so again, so that
    // sorting or moving the columns it shows does not fail on the others.
    void BuildGrid(bool Clip = false);
    // The row with that number (header rows first); the caller keeps the
    // index inside the table.
    TTableRow* Row(int Index) const;
    // The cell of row RowIndex covering column Col; nil for a slot covered
    // from an earlier row. ERangeError "Table row index out of range" for a
    // row at or past RowCount (or below 0).
    TTableCell* GetCells(int Col, int RowIndex) const;
    TTableCell* HeaderCell(int Col) const;
    TTableCell* BodyCell(int Col) const;
    // The cell of the last row covering the last column; nil for an empty
    // grid.
    TTableCell* LastCell() const;
    float ColWidth(int Col, int Span) const;
    // A new last body row in the last tbody.
    TTableRow* AddRow();

    void SetInnerHTML(const plat::String& s) override;
    void SetOuterHTML(const plat::String& s) override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void DeleteChild(TQzNode* E) override;

    // ---- Editing ----

    // Inserts columns with a blank cell and a col of width "100", or deletes
    // them from the right.
    void SetColCount(int Value);
    // Inserts rows with blank cells, or deletes them from the bottom.
    void SetRowCount(int Value);
    // A new row at that number (0 .. RowCount): spans it continues grow.
    void InsertRow(int NewRowIndex, const plat::String& CellContent);
    // A new column at that index (0 .. ColCount); returns its col element.
    TElement* InsertCol(int NewColIndex, const plat::String& CellContent, const plat::String& AWidth);
    // Deleting the only row deletes (and frees) the table itself.
    void DeleteRow(int RowIndex);
    void DeleteCol(int ColIndex);
    void RemoveUnecessaryColspans();
    // Sorts the body by the column, ascending when the column changes,
    // else in the other direction than before; Asc is not used.
    void Sort(int Col, bool Asc);
    void SetSortColumn(int Value) { Sort(Value, true); }
    // Groups the body by the column's values under generated group rows.
    void Group(int Col);
    // Undoes a Group of the column whose cells carry ColName as "field",
    // moving it back to header column NewIndex.
    void Ungroup(const plat::String& ColName, int NewIndex) override;
    void MoveColumn(int Index, int NewIndex);
    void SetColumnStyle(int ColumnIndex, const plat::String& AStyle);
    // The cells' text: quoted fields, a tab between fields, CR LF between
    // rows.
    plat::String AsCSV();
    // After a sort, every row group writes its rows in the sorted order;
    // the tree is not changed.
    void FastInnerHTML(TFastString& FS) override;
    // Removes widths from the cells of the header and body rows.
    void ClearCellWidths();

    // ---- Column widths (driven by the table's layout) ----

    // The cell spacing from border-collapse and border-spacing.
    void CalcCellSpacing();
    // Measures every column from the cells into Columns; Measure nil: the
    // cells' own min- and max-content widths.
    void MeasureColumns(const ITableCellMeasure* Measure = nullptr);
    // Offers the table the width of its container (or its own definite
    // width) and distributes it.
    void CalcTableColumns() override;
    // Distributes X (the columns plus the spacing total) over the columns;
    // sets InnerWidth and ColumnAreaWidth.
    void DistributeColumnWidths(float X);
    // The table's CSS width as its inner width; 0 when auto.
    float StyleInnerWidth();

    // ---- Layout (tablelayout.cpp) ----

    // The spacing and the columns measured; the own flow's minimum and
    // preferred widths from them.
    void CalcMinMaxWidth(float MinW, float MaxW) override;
    // Assertion failure without a container.
    void CalcBoxes(TFlow* Flow) override;
    // The paging state starts over with every layout; the layout's walk
    // reaches nested elements here, not through BeforeCalcLayout.
    void ResetLayout() override;
    // Distributes the width, lays out and stacks the rows; False only when
    // the whole table moves to the next page.
    bool CalcLayout() override;
    // From the top of the first header row to the bottom of the last one,
    // rounded (less 1 with collapsed borders); 0 without header rows.
    int HeaderHeight() const;

    // ---- Painting and hit testing (tablepaint.cpp) ----

    // Marks the row groups drawn, then paints as any box, through
    // DrawTable; in paged output the paging state moves on once per page,
    // also when the table is not painted.
    void Draw(TFlow* Flow, const TQzDrawInfo& DI) override;
    // Whatever the display, the table paints through DrawTable.
    void DrawBlock(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    // The table's box without its caption, the row and cell backgrounds
    // before the rows, the rows of each pass, the border, the designer
    // marks.
    void DrawTable(TFlow* Flow, const TQzDrawInfo& DI) override;
    // A table not displayed as a table paints its rows' and cells'
    // backgrounds here, as its own.
    void FillBackground(const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;

    // ---- Pointer (tablemouse.cpp) ----

    // The table's part of a pointer move (the document's mouse input runs
    // the element's own first): with the designer grid shown and no button
    // held, the add-row or add-column mark under the point (X, Y in
    // document coordinates, DI at the table's container); a mark makes the
    // table the document's active table and the target of its mouse event.
    // True when a mark is set.
    bool UpdateAddMarks(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI);
    // The element's pointer move, then the add marks.
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
    // The designer grid follows the hover: a repaint.
    void MouseEnter(int X, int Y, plat::TShiftState Shift) override;
    void MouseLeave(int X, int Y, plat::TShiftState Shift) override;
    // The nearest caret of a point level with a row is in that row
    // (tablenearest.cpp).
    TQzLineBlock* GetNearestLineBlockAt(float X, float Y) override;

    // ---- Sizing (tablesizing.cpp) ----

    // After the designer resized the whole table to its UserWidth: a table
    // of fixed columns lets its last column absorb the change; the inline
    // "width" and "resize" go.
    void ApplyUserSize() override;
    // The outer heights of Count rows from Index, each with the vertical
    // spacing after it but the last; -VCellSpacing for no rows.
    float RowsHeight(int Index, int Count) const;

    // ---- Paged layout (tablepaging.cpp) ----

    // The body rows (indexes into Body) the last layout placed on its page,
    // and whether the last of them ended there whole.
    int PageFirstRow() const { return FirstRow; }
    int PageLastRow() const { return LastRow; }
    bool PageLastRowComplete() const { return LastRowComplete; }
    // The paged drawing moves the paging state on once it has painted a
    // page, so that the next page's layout continues where this one
    // stopped (a split row starts the next page again).
    void AdvancePagingState();

private:
    friend class TTableRow;
    friend class TTableCell;

    int16_t FSortColumn = -1;
    uint16_t FColCount = 0;
    bool SortAscending = false;
    bool RowsReordered = false;
    bool FCollapsedBorders = false;
    bool LastRowComplete = false;
    bool HeaderComplete = false;
    int FirstRow = 0, LastRow = 0, PrevLastRow = -1;
    int FirstHeaderRow = 0, LastHeaderRow = 0, PrevLastHeaderRow = -1;
    int FRowCount = 0;
    // Prepare has built the model once.
    bool FPrepared = false;

    // Model helpers (tablemodel.cpp).
    // Prepare, unless the model was built already.
    void EnsurePrepared();
    // Raises "Too many table columns" for Value >= kMaxTableColumns.
    void SetGridColCount(int Value);
    void TakeRow(TTableRow* R, std::vector<TTableRow*>& List);
    void TakeGroupRows(TElement* Group, std::vector<TTableRow*>& List);
    void TakeColDesc(TElement* Col);
    void ClearRowLists();
    void ForgetRow(TTableRow* R);
    void MakeBodyGroup();
    void GroupLooseRows();
    bool IsOwnChild(const TElement* E) const;
    TElement* LastBodyGroup() const;
    void CheckRowIndex(int RowIndex) const;
    void CheckColIndex(int ColIndex, int Limit) const;

    // Restyle, relayout and the change marks of edits (tableedit.cpp).
    void Restyle();
    void Reindex();
    void RequestLayout();
    void MarkChanged();
    void AfterStructureEdit();
    // While a count is set row by row or column by column, each step only
    // rebuilds the table's grid; the document's restyle, reindex and
    // relayout run once at the end (BatchDepth > 0: inside such a run). A
    // row added below the last one places its own cells in the grid
    // (GridPlaced), which the rows above keep as they were, so that growing
    // a table does not rebuild the grid of every row at every row. They do
    // not where a span is cut short by the table's end (SpanPastEnd, found
    // by BuildGrid): the new row lets it reach further, which moves the
    // cells beside it.
    int FBatchDepth = 0;
    bool FBatchRestyle = false, FBatchReindex = false, FGridPlaced = false, FSpanPastEnd = false;
    class TEditBatch;
    // Steps of the edits.
    void InsertRowCells(TTableRow& R, int NewRowIndex, const plat::String& CellContent);
    void InsertColCell(int RowIndex, int NewColIndex, const plat::String& CellContent);
    TElement* InsertColDesc(int NewColIndex, const plat::String& AWidth);
    void DeleteColCells(int RowIndex, int ColIndex);
    void DeleteColDesc(int ColIndex);
    // DeleteRow without restyling; True when no row is left.
    bool RemoveRow(int RowIndex);
    // Deletes the rows from Keep (at least 1) on, as DeleteRow from the
    // last up would, with one pass over the spans above instead of one for
    // each row.
    void DeleteLastRows(int Keep);
    void ShortenSpansAbove(int Keep);
    TElement* NewColElement(const plat::String& AWidth);

    // Sorting and grouping (tablesort.cpp).
    void MarkSortHeader(int OldCol, int NewCol);
    void SortBody();
    // Notes (or, with Add false, drops) in the document the order in which
    // the style pass styles each row group's children: its rows in Body
    // order, where a sort put them.
    void NoteSortedStyleOrder(bool Add);
    void InsertGroupRow(int Index, const plat::String& Value);
    void HideGroupedCell(TTableRow& R, int Col);

    // Serialisation (tableexport.cpp).
    void WriteGroupInSortedOrder(TFastString& FS, TElement& Group);

    // Column measuring (columnmeasure.cpp).
    void MeasureRow(TTableRow& R, const ITableCellMeasure& Measure);
    void DistributeAuto(float X);
    void DistributeDefinite(float X);

    // Row heights (tablelayout.cpp).
    // Stretches the rows under the row-spanning cells of row Index.
    void SpreadSpanHeights(int Index);
    // Adds Extra to the rows First..Last without a set height (to all of
    // them when each has one).
    void GrowRows(int First, int Last, float Extra);
    // Takes Excess from the rows whose height comes from a percentage.
    void ShrinkRelativeRows(int First, int Last, float Excess);
    void UpdateRowGroupBox(TElement* Group);
    void LayOutRows();
    void FitDefiniteHeight();
    void PlaceRows(float Y);
    // Where the first row is placed: under the caption and the spacing, or
    // collapsed, half the widest seam along the table's top edge below the
    // border box's top.
    float RowsTop(float CaptionHeight) const;
    // Where the rows start across: the spacing, or collapsed, half the
    // widest seam along the table's left edge inside the border box.
    float RowsLeft() const;
    // Collapsed borders: the table's box holds half of the widest seam along
    // each of its edges (the other half lies in the outer cells), whatever
    // its own border; measured by MeasureCollapsedEdges for each layout.
    float FEdgeLeft = 0, FEdgeTop = 0, FEdgeRight = 0, FEdgeBottom = 0;
    void MeasureCollapsedEdges();

    // Painting steps (tablepaint.cpp); C is the draw info at the table's
    // content origin.
    void DrawRowsForZIndex(const TQzDrawInfo& C, const TQzDrawInfo& DI);
    void FillRowBackgrounds(int First, int Last, const TQzDrawInfo& C);
    // The borders of the row groups with rows among First..Last (row
    // numbering), each around those of its rows.
    void DrawRowGroupBorders(const TQzDrawInfo& C, int First, int Last);
    void DrawAddMarks(const TQzDrawInfo& C);
    // Box shadow and background (or border) of the table's own box, which
    // leaves out the caption.
    void DrawOwnBox(const TQzDrawInfo& DI, bool Border);
    bool DisplayedAsTable() const;
    // Removes the table's own width (attribute, presentational and inline
    // CSS).
    void RemoveWidth();

    // Page fitting (tablepaging.cpp): lays out the header rows and the body
    // rows that fit the rest of the page from Y (where the first row is
    // placed, under the caption); False when the whole table moves to the
    // next page.
    bool FitRowsToPage(float Y, bool Fixed, bool PageHadContent);
    void FitHeaderRows(float Top, float& Y, bool Fixed, bool PageHadContent);
    void FitBodyRows(float Top, float Y, bool Fixed, bool PageHadContent);
    // A short row, or one that avoids breaks inside, is kept whole; Index
    // in the row numbering.
    bool KeepRowTogether(int Index);
    // Paged drawing (tablepaging.cpp), once per page: the table's box, the
    // caption on the table's first page, the header rows due, the body rows
    // of the page with the parts of row-spanning cells carried over from
    // the page before; then the paging state moves on. C is DI at the
    // table's content origin.
    void DrawPagedRows(TFlow* Flow, const TQzDrawInfo& C, const TQzDrawInfo& DI);
    // The background and border of a cell that spans rows from an earlier
    // page into this one, in grid column Col, over the page's rows it
    // covers (its content is not painted again); the first column after
    // that cell, Col + 1 when none is carried there.
    int DrawCarriedSpanCell(int Col, const TQzDrawInfo& C);
    // Header rows that the page's layout placed and that are painted.
    bool HeaderRowsOnPage() const;
    bool BodyRowsOnPage() const { return LastRow >= std::max(0, FirstRow); }
    // The paged drawing ran in this Draw.
    bool PagePainted = false;
    // While the page fitting spreads heights: the row number of the page's
    // last row, which takes a spanning cell's whole extra; -1 otherwise.
    int SpreadPageEnd = -1;
};

} // namespace qz
