/*
 * Prints recorded pages and renders a single page to PDF bytes held in memory. Render plays the
 * page on a new plain canvas into a document and stores the result in FBytes; AsMetaFileBytes and
 * AsMetaFile call it only while FRendered is false. Print leaves the work to QzPrintRecordedPages
 * and supplies a callback that prepares the canvas.
 */
#include "qzcanvasgdi/metacanvasgdi.h"

#include <cmath>

#include "platform/graphics/drawing.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metaprint.h"
#include "qzcanvasgdi/canvasgdi.h"

namespace qz {

TQzPageClass TQzMetaCanvasGDI::PageClass(TQzCanvasClass)
{
    return TQzPageClassType::Of<TQzPageGDI>();
}

TQzCanvasClass TQzMetaCanvasGDI::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasGDI>();
}

bool TQzMetaCanvasGDI::Print(plat::TObject* PrintDialog, const plat::String& Title)
{
    return QzPrintRecordedPages(
        *this, PrintDialog, Title, TQzCanvasClassType::Of<TQzCanvasGDI>(), [](TQzCanvas& Canvas) {
            if (auto* gdi = dynamic_cast<TQzCanvasGDI*>(&Canvas)) {
                gdi->AllowGDIP = false;
                gdi->PrintMode = true;
            }
        });
}

void TQzPageGDI::Render()
{
    // A width of 210 mm gives about 595.3 points; a page without size still gets one point.
    const double w = std::max(1.0, WidthMM * 72.0 / 25.4), h = std::max(1.0, HeightMM * 72.0 / 25.4);
    plat::TPdfDocument document(w, h);
    const std::unique_ptr<TQzCanvas> canvas = TQzCanvasClassType::Of<TQzCanvasGDI>()->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, int32_t(std::ceil(w)), int32_t(std::ceil(h)) }, &document);
    scene.Scale = WidthPx > 0 ? float(w / WidthPx) : 1;
    canvas->BeginScene(scene);
    try {
        Meta()->Play(*canvas, 1);
    } catch (...) {
        // The scene refers to the local document, so it is ended before the exception leaves.
        // FRendered stays false and the next request renders again.
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
    // The page is ended here, so that it stays even when nothing was drawn.
    document.NextPage();
    FBytes = document.Finish();
    FRendered = true;
    ++Renders;
}

TQzBytes TQzPageGDI::AsMetaFileBytes()
{
    if (!FRendered)
        Render();
    return TQzBytes(FBytes.begin(), FBytes.end());
}

std::unique_ptr<plat::TObject> TQzPageGDI::AsMetaFile()
{
    if (!FRendered)
        Render();
    return std::make_unique<TQzPageMetaFile>(FBytes);
}

} // namespace qz
