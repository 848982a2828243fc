#include "qzsynpdf/pdfexporter.h"

#include <cmath>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/graphics/drawing.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvasdx/qzcanvasdx.h"

namespace qz {

namespace {

constexpr double PointsPerPixel = 72.0 / 96.0;

} // namespace

TQzPDFExporter::TQzPDFExporter() = default;
TQzPDFExporter::~TQzPDFExporter() = default;

void TQzPDFExporter::BeginDocument()
{
    FDocument.reset();
    FBytes.clear();
    FFinished = false;
    fPage = -1;
}

bool TQzPDFExporter::RenderPage(TQzMetaList& AMeta, float APageWidthPixels, float APageHeightPixels)
{
    TQzPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels);
    const double w = std::max(1.0, double(APageWidthPixels) * PointsPerPixel);
    const double h = std::max(1.0, double(APageHeightPixels) * PointsPerPixel);
    // The surface is made with the first page's size; every later page ends
    // the one before and takes its own size.
    if (!FDocument)
        FDocument = std::make_unique<plat::TPdfDocument>(w, h);
    else {
        FDocument->NextPage();
        FDocument->SetPageSize(w, h);
    }
    // The view is the page in points; the scene's zoom maps the recorded
    // pixels onto it.
    // Made through its class, so that fonts of the recording map onto the
    // canvas's own.
    const std::unique_ptr<TQzCanvas> canvas = TQzCanvasClassType::Of<TQzCanvasDX>()->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, int32_t(std::ceil(w)), int32_t(std::ceil(h)) }, FDocument.get());
    scene.Scale = float(PointsPerPixel);
    canvas->BeginScene(scene);
    try {
        AMeta.Play(*canvas, 1);
    } catch (...) {
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
    return true;
}

void TQzPDFExporter::EndDocument()
{
    if (FFinished)
        return;
    // A document without pages is still a valid PDF: one empty A4 page.
    // Otherwise the last page is ended here: the surface would drop it when
    // nothing was drawn on it.
    if (!FDocument)
        FDocument = std::make_unique<plat::TPdfDocument>(595.28, 841.89);
    else
        FDocument->NextPage();
    FBytes = FDocument->Finish();
    FDocument.reset();
    FFinished = true;
}

void TQzPDFExporter::SavetoStream(plat::TStream& AStream)
{
    if (!FFinished)
        throw plat::Exception(u"The PDF document is not finished");
    AStream.WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
}

void QzSynPdfEnsureStarted()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QzCanvasDXEnsureStarted();
        TQzPagedExporter::RegisterExporter(TQzPDFExporter::FileFormat(), TQzPagedExporterClassType::Of<TQzPDFExporter>());
    });
}

} // namespace qz
