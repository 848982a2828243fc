#pragma once
// The table buttons. "Insert table" opens a grid: resting the pointer on
// a grid cell shows, on the document, the table a click there inserts
// (the caret's paragraph becomes its first cell); leaving the grid
// without a click brings the document back byte for byte with no undo
// step. Beside the grid, a panel sets border width, width, padding,
// spacing and border colour of that table; with cells of a table
// selected only the panel shows, and each choice is one undo step on that
// table. Then merge cells, the vertical alignment of cells, and the rows
// and columns around the caret's cell.

#include <cstdint>

#include "htmlcss/property/cssenums.h"
#include "qzeditcontext/liveitem.h"

namespace qz {

class TTableElement;

class TQzEditContextAddTable : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextAddTable)
    plat::String Render() override;
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;
    void HideSubmenu() override;

    // A click on a colour of the palette; false for any other element.
    bool PickColor(TElement* Sender);
    // The current values onto EditorElement (nothing without one).
    void ApplyTableProperties();
    // Checks the panel's choices that match the current values.
    void UpdateMarks();

    // A table the grid preview put on the document.
    bool NeedRestore = false;
    // Border width in pixels, 0: no border.
    int CurrentLineWidth = 0;
    int CurrentPadding = 0;
    // 0: collapsed borders.
    int CurrentSpacing = 0;
    // Percent; 0: automatic; -1: a width in another unit, left alone.
    int CurrentWidth = 0;
    // Opaque black until a colour is chosen: a transparent border colour
    // would hide the border the width asks for.
    uint32_t CurrentColor = 0xFF000000;
    // The table the panel acts on: the one whose cells are selected, else
    // the one the preview inserted; nil when none.
    TTableElement* EditorElement = nullptr;

protected:
    // The parent of the caret's block: the table goes in its place.
    TQzEditorState* SaveState() override;
    // A cell of the grid.
    bool IsPreviewElement(TQzNode* Node) const override;

private:
    TTableElement* FAddedTable = nullptr;
    // The grid's columns and rows of FAddedTable.
    int FAddedCols = 0, FAddedRows = 0;
    int32_t FCaretPosition = 0;
    // The values read from EditorElement.
    struct {
        int LineWidth = 0, Padding = 0, Spacing = 0, Width = 0;
        uint32_t Color = 0;
    } FRead;
    void InsertPreviewTable(int Cols, int Rows);
};

// The drop-down of the insert-table button: the grid (unless cells are
// selected) and the properties panel.
class TQzEditContextAddTableList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextAddTableList)
    plat::String Render() override;
    // Over a grid cell: "cols x rows" and the cells it covers marked.
    void OnElementEnter(TElement* Sender) override;
};

// The column (0-based) and row of a cell of the grid; false for anything
// else.
bool QzGridCellPosition(TQzNode* Node, int& Col, int& Row);

class TQzEditContextMergeCells : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextMergeCells)
    // While cells are selected.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// The three vertical alignment buttons of selected cells, active for the
// caret cell's alignment.
class TQzEditContextVAlignItem : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

protected:
    plat::String RenderButton(const char16_t* AId, const char16_t* Glyph);
    virtual TVAlign Value() const = 0;
};

class TQzEditContexAlignTop : public TQzEditContextVAlignItem {
public:
    using TQzEditContextVAlignItem::TQzEditContextVAlignItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexAlignTop)
    plat::String Render() override;

protected:
    TVAlign Value() const override;
};

class TQzEditContexAlignMiddle : public TQzEditContextVAlignItem {
public:
    using TQzEditContextVAlignItem::TQzEditContextVAlignItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexAlignMiddle)
    plat::String Render() override;

protected:
    TVAlign Value() const override;
};

class TQzEditContexAlignBottom : public TQzEditContextVAlignItem {
public:
    using TQzEditContextVAlignItem::TQzEditContextVAlignItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexAlignBottom)
    plat::String Render() override;

protected:
    TVAlign Value() const override;
};

// Rows and columns around the caret's cell: one button per operation, each
// one undo step on the table. Shown while the caret is in a table cell.
enum TQzTableOperation : uint8_t { toRowAbove, toRowBelow, toColLeft, toColRight, toDeleteRow, toDeleteCol };

class TQzEditContextTableOperation : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

protected:
    virtual TQzTableOperation Operation() const = 0;
};

template <TQzTableOperation Op> class TQzEditContextTableOp : public TQzEditContextTableOperation {
public:
    using TQzEditContextTableOperation::TQzEditContextTableOperation;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextTableOp)

protected:
    TQzTableOperation Operation() const override { return Op; }
};

using TQzEditContextRowAbove = TQzEditContextTableOp<toRowAbove>;
using TQzEditContextRowBelow = TQzEditContextTableOp<toRowBelow>;
using TQzEditContextColLeft = TQzEditContextTableOp<toColLeft>;
using TQzEditContextColRight = TQzEditContextTableOp<toColRight>;
using TQzEditContextDeleteRow = TQzEditContextTableOp<toDeleteRow>;
using TQzEditContextDeleteCol = TQzEditContextTableOp<toDeleteCol>;

// The caret cell's table operation: one undo step on the table; nothing
// outside a table cell.
void QzApplyTableOperation(THtmlEditor& Editor, TQzTableOperation Op);

} // namespace qz
