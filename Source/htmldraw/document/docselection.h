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

#include "platform/geometry.h"
#include "platform/ustring.h"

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

    // Replaces the selected characters of the text elements with Value:
    // it goes where the selection starts, the rest is removed; the
    // selection becomes a caret after it.
    void SetText(const plat::String& Value);

    // After a write of an end: enters or leaves cell mode.
    void UpdateCellMode();

private:
    bool InCellRectangle(const TElement* E) const;
};

} // namespace qz
