#pragma once
// Recorded pages of the plain canvas: the recording canvas whose pages are
// replayed on the plain canvas to print them (without anti-aliasing
// borrowed, in print mode) and whose page turns into a one-page PDF
// document, the form this system keeps a page's picture in for export and
// for the print preview.

#include <cstdint>
#include <memory>
#include <string>

#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"

namespace qz {

class TQzPageGDI : public TQzPageMeta {
public:
    using TQzPageMeta::TQzPageMeta;

    // The page played on the plain canvas onto a PDF page of the page's
    // size (its millimetres in points), made once and kept until
    // ClearCache; the display list must not change meanwhile.
    TQzBytes AsMetaFileBytes() override;
    // A copy of the picture.
    std::unique_ptr<plat::TObject> AsMetaFile() override;
    void ClearCache() override { FRendered = false; FBytes.clear(); }

    // How often the picture was made.
    int32_t Renders = 0;

private:
    void Render();

    std::string FBytes;
    bool FRendered = false;
};

class TQzMetaCanvasGDI : public TQzMetaCanvas {
public:
    static TQzPageClass PageClass(TQzCanvasClass Self);
    static TQzCanvasClass RefCanvas(TQzCanvasClass Self);
    // The pages replayed on the plain canvas in print mode, without
    // borrowed anti-aliasing: each copy, and each change of orientation, a
    // job of its own (see QzPrintRecordedPages).
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;
};

} // namespace qz
