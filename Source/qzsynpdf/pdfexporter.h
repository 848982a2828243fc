#pragma once
// Recorded pages to a PDF document: each page is replayed on a canvas that
// draws on the page of a PDF surface, so text stays text (the fonts are
// embedded as subsets) and shapes stay vectors. Page sizes are CSS pixels
// turned into points (72 to the inch against 96 pixels).

#include <string>

#include "qzcanvas/export/exporter.h"

namespace plat {
class TPdfDocument;
}

namespace qz {

class TQzPDFExporter : public TQzPagedExporter {
public:
    TQzPDFExporter();
    ~TQzPDFExporter() override;

    static plat::String FileFormat() { return u"PDF"; }

    void BeginDocument() override;
    bool RenderPage(TQzMetaList& AMeta, float APageWidthPixels, float APageHeightPixels) override;
    void EndDocument() override;
    // The finished document; raises when EndDocument has not run.
    void SavetoStream(plat::TStream& AStream) override;

    const std::string& Bytes() const { return FBytes; }

private:
    std::unique_ptr<plat::TPdfDocument> FDocument;
    std::string FBytes;
    bool FFinished = false;
};

// Registers TQzPDFExporter as the "PDF" exporter, once per process.
void QzSynPdfEnsureStarted();

} // namespace qz
