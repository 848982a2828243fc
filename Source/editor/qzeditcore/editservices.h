#pragma once
// The process-wide services every editor reaches through one slot each: a
// spell checker, a word predictor and a print preview. The library fills
// none of the first two; the print-preview unit fills the third when it
// starts. Every user copes with an empty slot: words count as correct,
// nothing is predicted, the print item is not offered.

#include <memory>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

class TQzDocument;

class IQzSpellChecker {
public:
    virtual ~IQzSpellChecker() = default;
    // True when the word is correct.
    virtual bool Check(const plat::String& Word, int Flags) = 0;
    // In the order to show.
    virtual std::vector<plat::String> Suggestions(const plat::String& Word, int Flags) = 0;
    // True with NewWord when an automatic correction is proposed.
    virtual bool Correction(const plat::String& Word, plat::String& NewWord, int Flags) = 0;
    virtual void Add(const plat::String& Word) = 0;
};

class IQzWordPredictor {
public:
    virtual ~IQzWordPredictor() = default;
    // The predicted word (empty: none) from the text of the line before the
    // caret's line and the trimmed text of the caret's line.
    virtual plat::String Predict(const plat::String& PreviousLine, const plat::String& Line) = 0;
};

class IQzPreview {
public:
    virtual ~IQzPreview() = default;
    virtual void Show(TQzDocument* Document, const plat::String& AdditionalStyle, const plat::String& Caption,
        int Width, int Height)
        = 0;
    // The preview of an HTML text (the second operation, the preview
    // unit's), styled by AdditionalStyle as the document form is.
    virtual void ShowHTML(
        const plat::String& HTML, const plat::String& AdditionalStyle, const plat::String& Caption, int Width, int Height)
        = 0;
};

extern std::shared_ptr<IQzSpellChecker> QzSpellChecker;
extern std::shared_ptr<IQzWordPredictor> QzWordPredictor;
extern std::shared_ptr<IQzPreview> QzPreview;

// Shows the document in the modal print preview of that caption and size
// through QzPreview; nothing happens while no preview is registered.
void ShowDocumentPreview(TQzDocument* Document, const plat::String& AdditionalStyle, const plat::String& Caption,
    int Width, int Height);

// What the editor asks when the spell checker may be absent.
bool QzWordIsCorrect(const plat::String& Word);
// Releases the three slots (the unit's finalisation).
void QzEditCoreFinalize();

} // namespace qz
