/*
 * Defines the shared service slots, empty until someone fills them, and wrappers that call a
 * service only when its slot holds one.
 */
#include "qzeditcore/editservices.h"

namespace qz {

std::shared_ptr<IQzSpellChecker> QzSpellChecker;
std::shared_ptr<IQzWordPredictor> QzWordPredictor;
std::shared_ptr<IQzPreview> QzPreview;

bool QzWordIsCorrect(const plat::String& Word)
{
    // The copied pointer keeps the checker alive during Check even if the slot is reset meanwhile.
    const std::shared_ptr<IQzSpellChecker> checker = QzSpellChecker;
    return !checker || checker->Check(Word, 0);
}

void ShowDocumentPreview(TQzDocument* Document, const plat::String& AdditionalStyle, const plat::String& Caption,
    int Width, int Height)
{
    if (const std::shared_ptr<IQzPreview> preview = QzPreview)
        preview->Show(Document, AdditionalStyle, Caption, Width, Height);
}

void QzEditCoreFinalize()
{
    QzSpellChecker.reset();
    QzWordPredictor.reset();
    QzPreview.reset();
}

} // namespace qz
