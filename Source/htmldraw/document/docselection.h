#pragma once
// The selection of a document: from a start element and character position
// to an end element and position, in document order or inverted. Between
// cells of tables it switches to cell mode, where whole cells are selected
// as a rectangle of rows and columns.
//
// The ends are plain fields so that the painters and the pointer input read
// them cheaply; writers that want the cell state kept (pointer input, the
// editor) go through SetStartElement/SetEndElement.

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzDocument;

class TDocSelection {
public:
    explicit TDocSelection(TQzDocument* ADocument)
        : Document(ADocument)
    {
    }

    TQzDocument* Document;
    TElement* StartElement = nullptr;
    TElement* EndElement = nullptr;
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    // The ends are table cells and whole cells are selected.
    bool CellMode = false;
    // In cell mode: both cells belong to one table.
    bool SingleTable = false;
    // Where the touch markers of the start and the end were drawn
    // (document coordinates).
    plat::TPointF LeftPoint, RightPoint;

    // Write accessors of the ends that refresh the cell state.
    void SetStartElement(TElement* Value);
    void SetEndElement(TElement* Value);

    // Nothing selected; the marker points stay.
    void Clear();
    // No end, or a caret (one element, one position); one cell selected in
    // single-table cell mode is not empty.
    bool Empty() const;
    // The end lies before the start.
    bool Inverted() const;
    // Swaps the stored ends.
    void Invert();
    // The ends in document order.
    TElement* RealStartElement() const { return Inverted() ? EndElement : StartElement; }
    TElement* RealEndElement() const { return Inverted() ? StartElement : EndElement; }
    int32_t RealStartPos() const { return Inverted() ? EndPos : StartPos; }
    int32_t RealEndPos() const { return Inverted() ? StartPos : EndPos; }

    // E lies between the real ends (or in the selected cell rectangle).
    bool InSelection(const TElement* E) const;
    // E is selected or holds one of the real ends.
    bool PartiallyInSelection(const TElement* E) const;
    // Every character of E is selected.
    bool FullSelected(TElement* E) const;

    // In single-table cell mode: the selected rows, the selected columns
    // and the table of the start cell; else 0, 0 and nil.
    int32_t SelectedRows() const;
    int32_t SelectedCols() const;
    TElement* SelectedTable() const;
    // From the first visible element of the body to its last node.
    void SelectAll();
    bool AllSelected() const;
    // The innermost element that holds both ends; the document without a
    // start.
    TElement* TopElement() const;
    // The "td"/"th" that holds both ends; nil when they lie apart.
    TElement* TopCell() const;

    // Whether (x, y) hits a touch marker; Left tells which one.
    bool AtPoint(int32_t x, int32_t y, bool& Left) const;

    // The selected plain text (the document's GetSelectedText).
    plat::String Text() const;
    // Replaces the selected characters with Value, only when both ends lie
    // in one text element and not in cell mode; otherwise nothing.
    void SetText(const plat::String& Value);

    // ---- Positions that survive a rebuild (document/selectionpositions.cpp) ----

    // The real ends as absolute character positions of the document; 0
    // when empty.
    int32_t AbsoluteStart() const;
    int32_t AbsoluteEnd() const;
    // The element and position of an absolute position. A start beyond
    // the last element changes nothing; an end beyond it selects to the
    // end of the last element.
    void SetAbsoluteStart(int32_t Value);
    void SetAbsoluteEnd(int32_t Value);
    // Stores the selection as absolute positions (cell mode: of the cells);
    // RestoreSelection finds it again in a rebuilt tree.
    void SaveSelection();
    void RestoreSelection();

    // ---- Cells, fonts and lengths (document/selectionpositions.cpp) ----

    // The first table cell from the real start to the real end (included);
    // nil when none. LastCell: the last cell reached from it within the
    // selection.
    TElement* FirstCell() const;
    TElement* LastCell() const;
    // In cell mode: E is a cell of a table of the ends, or lies inside
    // neither of them.
    bool IsTopSelectedCell(TElement* E) const;
    // The real end, or the line element before it when the selection ends
    // before the end's first character.
    TElement* LastSelected() const;
    // Distinct font names (ignoring case) of the selected text elements,
    // counted up to Limit (a caller asking whether there is more than one
    // need not walk all of a long selection).
    int32_t SelectedFontCount(int32_t Limit = INT32_MAX) const;
    // Visible characters between the real ends.
    int32_t VisibleLength() const;
    // Moves the ends onto text.
    void ShrinktoText();

    // After a write of an end: enters or leaves cell mode.
    void UpdateCellMode();

private:
    bool InCellRectangle(const TElement* E) const;
    // The Index from which an element counts as fully selected.
    int64_t FullStartIndex(TElement* E, TElement* Start, int32_t StartPos) const;
    // The walk of the absolute-position writers: the element at Value and
    // the remainder there. CellWalk: only a remainder below zero stops.
    TElement* ElementAtAbsolute(int32_t& Value, bool ForEnd, bool CellWalk, bool& Past) const;

    // What SaveSelection stored; -1 when the selection was empty.
    int32_t SavedStart = -1, SavedEnd = -1;
    bool SavedCellMode = false;
};

} // namespace qz
