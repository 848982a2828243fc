#pragma once
// The selection of a document: from a start element and character position
// to an end element and position. Here is what the document model keeps and
// clears; selecting, testing and reading the selected text come with the
// document selection.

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
    // Where the touch markers of the start and the end were drawn
    // (document coordinates).
    plat::TPointF LeftPoint, RightPoint;

    // Nothing selected.
    void Clear()
    {
        StartElement = nullptr;
        EndElement = nullptr;
        StartPos = 0;
        EndPos = 0;
    }
    bool Empty() const { return !StartElement && !EndElement; }

    // The end lies before the start.
    bool Inverted() const;
    // E lies between the start and end elements (both included).
    bool InSelection(const TElement* E) const;
    // Every character of E is selected.
    bool FullSelected(TElement* E) const;
    // Replaces the selected characters of the text elements with Value:
    // it goes where the selection starts, the rest is removed; the
    // selection becomes a caret after it.
    void SetText(const plat::String& Value);
};

} // namespace qz
