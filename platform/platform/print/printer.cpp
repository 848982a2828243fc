/*
 * Collects drawn pages in a PDF document and submits it as one job. BeginDoc settles the service,
 * queue and paper, NewPage adds pages, and EndDoc sends the bytes to the service BeginDoc chose;
 * whether FDocument exists is what marks a job as running. A lock guards the process-wide choice
 * of service, and the headless print dialog's answer is worked out here too.
 */
#include "platform/print/printer.h"

#include <cmath>
#include <mutex>

#include "platform/print/printdialog.h"

namespace plat {

namespace {

std::mutex& ServiceLock()
{
    static std::mutex lock;
    return lock;
}

// Returns the pointer by reference so that it can be assigned; hold ServiceLock() for reading and
// writing alike.
IPrintService*& Installed()
{
    static IPrintService* service = nullptr;
    return service;
}

constexpr double MMPerPoint = 25.4 / 72;

} // namespace

IPrintService& PrintService()
{
    // The lock covers only the choice, not the use of the returned service.
    const std::lock_guard<std::mutex> guard(ServiceLock());
    return Installed() ? *Installed() : CupsPrintService();
}

void SetPrintService(IPrintService* Service)
{
    const std::lock_guard<std::mutex> guard(ServiceLock());
    Installed() = Service;
}

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

// FMedia stays portrait; orientation is applied whenever a size is read.
double TPrinter::PageWidth() const
{
    return Orientation == TPrinterOrientation::poLandscape ? FMedia.HeightPt : FMedia.WidthPt;
}

double TPrinter::PageHeight() const
{
    return Orientation == TPrinterOrientation::poLandscape ? FMedia.WidthPt : FMedia.HeightPt;
}

TRect TPrinter::ClipRect() const
{
    // A landscape sheet is the portrait one turned a quarter anticlockwise:
    // its left margin was the bottom one.
    const bool land = Orientation == TPrinterOrientation::poLandscape;
    // Portrait margins of left 10, top 20, right 30 and bottom 40 become left 40, top 10, right 20
    // and bottom 30 in landscape.
    const double l = land ? FMedia.BottomPt : FMedia.LeftPt, t = land ? FMedia.LeftPt : FMedia.TopPt;
    const double r = land ? FMedia.TopPt : FMedia.RightPt, b = land ? FMedia.RightPt : FMedia.BottomPt;
    // Rounding goes inward so the whole-point rectangle stays clear of the margins: on a 595.28
    // wide sheet with 18.5 at both sides it runs from 19 to 576.
    return TRect(int32_t(std::ceil(l)), int32_t(std::ceil(t)), int32_t(std::floor(PageWidth() - r)),
        int32_t(std::floor(PageHeight() - b)));
}

double TPrinter::HorzSizeMM() const
{
    return ClipRect().Width() * MMPerPoint;
}

double TPrinter::PhysicalWidth() const
{
    return PageWidth();
}

void TPrinter::BeginDoc()
{
    // A job still running is dropped unsent.
    FDocument.reset();
    FLastError.clear();
    try {
        IPrintService& service = Service ? *Service : PrintService();
        // Remembered so that EndDoc submits to the service that supplied the paper, even if
        // another is installed meanwhile; it must stay alive until then.
        FJobService = &service;
        FQueue = PrinterName.empty() ? service.DefaultPrinter() : PrinterName;
        if (FQueue.empty()) {
            FLastError = u"No printer is set up";
            return;
        }
        FMedia = service.Media(FQueue);
    } catch (const Exception& e) {
        FLastError = e.Message();
        return;
    }
    // Created last, because the page size comes from FMedia and because Printing() must stay false
    // after a failure above.
    FDocument = std::make_unique<TPdfDocument>(PageWidth(), PageHeight());
}

void TPrinter::NewPage()
{
    if (!FDocument)
        throw EPrinter(u"Printer is not printing");
    FDocument->NextPage();
    // The size is passed again for each new page, since Orientation may have changed.
    FDocument->SetPageSize(PageWidth(), PageHeight());
}

int TPrinter::EndDoc()
{
    if (!FDocument)
        return 0;
    // Moving the document out first ends the job even if submitting throws.
    std::unique_ptr<TPdfDocument> document = std::move(FDocument);
    // The last page is ended here, so that a page left blank still counts.
    document->NextPage();
    const std::string pdf = document->Finish();
    return (FJobService ? *FJobService : PrintService()).SubmitPDF(FQueue, Title, pdf);
}

void TPrinter::Abort()
{
    FDocument.reset();
}

TPrinter& Printer()
{
    static TPrinter printer;
    return printer;
}

double PrinterPageScale(double HorzSizeMM, double PhysicalWidth, int LogPixelsX)
{
    // Written as a negation so that NaN is refused as well.
    if (!(PhysicalWidth > 0) || LogPixelsX <= 0)
        return 1;
    // With 203.2 mm printable on a sheet 612 units wide at 72 per inch (215.9 mm), this gives
    // 0.941 * 72 / 96, about 0.706.
    return HorzSizeMM / (PhysicalWidth / LogPixelsX * 25.4) * LogPixelsX / 96;
}

bool TPrintDialog::Execute()
{
    if (Cancelled)
        return false;
    // One answered end is enough: with pages 1 to 10 and only AnswerFromPage 3, the range is 3 to
    // 10.
    if (AnswerFromPage > 0 || AnswerToPage > 0) {
        PrintRange = TPrintRange::prPageNums;
        FromPage = AnswerFromPage > 0 ? AnswerFromPage : MinPage;
        ToPage = AnswerToPage > 0 ? AnswerToPage : MaxPage;
    }
    if (AnswerCopies > 0)
        Copies = AnswerCopies;
    // std::clamp needs its lower bound not above its upper one, hence the test. ToPage is clamped
    // from the adjusted FromPage, so 8 to 3 within 1 to 10 becomes 8 to 8.
    if (MaxPage >= MinPage && PrintRange == TPrintRange::prPageNums) {
        FromPage = std::clamp(FromPage, MinPage, MaxPage);
        ToPage = std::clamp(ToPage, FromPage, MaxPage);
    }
    return true;
}

} // namespace plat
