#pragma once
// The selection of a document: from a start element and character position
// to an end element and position. Here is what the document model keeps and
// clears; selecting, testing and reading the selected text come with the
// document selection.

#include <cstdint>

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

    // Nothing selected.
    void Clear()
    {
        StartElement = nullptr;
        EndElement = nullptr;
        StartPos = 0;
        EndPos = 0;
    }
    bool Empty() const { return !StartElement && !EndElement; }
};

} // namespace qz
