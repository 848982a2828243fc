/*
 * Prints pages through the shared printer object. QzPrintPages runs the dialog, the page range,
 * the copies and the printer jobs, and leaves two things to callbacks: PageAt finds a page, or
 * null to skip it, and Play draws it. QzPrintRecordedPages supplies both for a recording canvas,
 * and PlayPage replays a page's list on a print canvas created for it.
 */
#include "qzcanvas/record/metaprint.h"

#include <algorithm>

#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"

namespace qz {

namespace {

using plat::TPrinterOrientation;

// An explicit orientation wins. Otherwise the pixel size decides, and a square page counts as
// portrait.
TPrinterOrientation OrientationOf(const TQzPage& Page)
{
    if (Page.Orientation == coDefault)
        return Page.WidthPx > Page.HeightPx ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    return Page.Orientation == coLandscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
}

void PlayPage(TQzPageMeta& Page, plat::TPrinter& Printer, TQzCanvasClass PrintCanvas,
    const std::function<void(TQzCanvas&)>& Prepare)
{
    std::unique_ptr<TQzCanvas> canvas = PrintCanvas->Create();
    // The caller's set-up runs on each page's new canvas, before the scene begins.
    if (Prepare)
        Prepare(*canvas);
    TQzCanvasScene scene;
    scene.Init(Printer.ClipRect(), Printer.Canvas());
    scene.Scale = float(plat::PrinterPageScale(Printer.HorzSizeMM(), Printer.PhysicalWidth(), Printer.LogPixelsX()));
    canvas->BeginScene(scene);
    try {
        Page.Meta()->Play(*canvas, 1);
    } catch (...) {
        // The scene is closed on failure as well, before the exception reaches QzPrintPages, which
        // aborts the job.
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
}

} // namespace

bool QzPrintPages(int32_t Count, bool Landscape, plat::TObject* PrintDialog, const plat::String& Title,
    const std::function<TQzPage*(int32_t)>& PageAt, const std::function<void(TQzPage&)>& Play)
{
    int32_t from = 1, to = Count, copies = 1;
    plat::TPrinter& printer = plat::Printer();
    // The printer object is shared, so a name or service left from an earlier job would otherwise
    // carry over when no dialog is given.
    printer.PrinterName.clear();
    printer.Service = nullptr;
    // The dialog's service dies with the dialog, after this job.
    struct TServiceBack {
        plat::TPrinter& P;
        ~TServiceBack() { P.Service = nullptr; }
    } back { printer };
    if (PrintDialog) {
        auto* dialog = dynamic_cast<plat::TPrintDialog*>(PrintDialog);
        if (!dialog)
            throw plat::EInvalidCast(u"Invalid class typecast");
        dialog->MinPage = dialog->FromPage = 1;
        dialog->MaxPage = dialog->ToPage = Count;
        // Cancelling leaves before any job starts.
        if (!dialog->Execute())
            return false;
        if (dialog->PrintRange == plat::TPrintRange::prPageNums) {
            from = dialog->FromPage;
            to = dialog->ToPage;
        }
        copies = dialog->Copies;
        printer.PrinterName = dialog->PrinterName;
        printer.Service = dialog->Service;
    }
    // The range is cut to the pages there are: 0 to 99 of 10 pages becomes 1 to 10. A reversed
    // range such as 5 to 3 runs no loop, so nothing is found and the result is false.
    from = std::max(from, 1);
    to = std::min(to, Count);
    // A range without a page would send a blank sheet.
    bool any = false;
    for (int32_t i = from - 1; i <= to - 1 && !any; ++i)
        any = PageAt(i) != nullptr;
    if (!any)
        return false;

    bool result = false;
    // Each copy is at least one job of its own, so the copies come out as complete sets. If a
    // later copy fails to start, the result stays true from the earlier ones.
    for (; copies > 0; --copies) {
        // Set again for each copy, because the previous one may have ended in the other
        // orientation.
        printer.Orientation = Landscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
        printer.Title = Title.empty() ? plat::String(u"Unnamed") : Title;
        printer.BeginDoc();
        if (!printer.Printing())
            break;
        try {
            bool first = true;
            for (int32_t i = from - 1; i <= to - 1; ++i) {
                TQzPage* page = PageAt(i);
                if (!page)
                    continue;
                // A change of orientation ends the job; the next one starts
                // on a fresh sheet.
                if (const TPrinterOrientation o = OrientationOf(*page); o != printer.Orientation) {
                    // A job that already has pages is finished; one still empty is aborted, so it
                    // puts out no blank sheet. Two portrait pages followed by a landscape one make
                    // two jobs.
                    if (!first)
                        printer.EndDoc();
                    else
                        printer.Abort();
                    printer.Orientation = o;
                    printer.BeginDoc();
                    if (!printer.Printing())
                        return result;
                    // A new job already starts on its first page, so NewPage must not be called
                    // before that page is drawn.
                    first = true;
                }
                if (!first)
                    printer.NewPage();
                Play(*page);
                first = false;
            }
        } catch (...) {
            printer.Abort();
            throw;
        }
        printer.EndDoc();
        result = true;
    }
    return result;
}

bool QzPrintRecordedPages(TQzMetaCanvas& Source, plat::TObject* PrintDialog, const plat::String& Title,
    TQzCanvasClass PrintCanvas, const std::function<void(TQzCanvas&)>& Prepare)
{
    // The pages in the document's print order when it has one, as its PDF
    // export takes them.
    const bool ordered = !Source.PrintOrder.empty();
    // With a print order, the dialog's page numbers mean positions in it: for an order of 4, 0,
    // page 1 is the page with index 4.
    const int32_t count = ordered ? int32_t(Source.PrintOrder.size()) : Source.PageCount();
    plat::TPrinter& printer = plat::Printer();
    return QzPrintPages(
        count, Source.PageWidthPixels() > Source.PageHeightPixels(), PrintDialog, Title,
        [&](int32_t I) -> TQzPage* {
            const int32_t index = ordered ? Source.PrintOrder[size_t(I)] : I;
            // An index in the print order that matches no page is skipped like a disabled page.
            if (index < 0 || index >= Source.PageCount())
                return nullptr;
            auto* page = dynamic_cast<TQzPageMeta*>(Source.GetPage(index));
            // A page taken out of the output is not printed and takes no
            // sheet.
            return page && !page->Disabled ? page : nullptr;
        },
        [&](TQzPage& Page) { PlayPage(static_cast<TQzPageMeta&>(Page), printer, PrintCanvas, Prepare); });
}

} // namespace qz
