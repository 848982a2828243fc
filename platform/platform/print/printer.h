#pragma once
// Printing: print jobs go to a print service as PDF documents, one document
// per job. The printer object draws each job's pages onto the pages of a PDF
// surface sized from the queue's paper, and hands the finished document to
// the service when the job ends. The service is CUPS unless a program (or a
// test) installs another.
//
// Device units of the printer are points (72 to the inch): its canvas is the
// PDF page, whose origin is the paper's top-left corner.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace plat {

PLAT_DECLARE_EXCEPTION(EPrinter, Exception)

// A sheet of a queue's paper in portrait, in points, with the margins the
// printer cannot print on.
struct TPrinterMedia {
    String Name;
    double WidthPt = 595.28, HeightPt = 841.89; // A4
    double LeftPt = 0, TopPt = 0, RightPt = 0, BottomPt = 0;
};

class IPrintService {
public:
    virtual ~IPrintService() = default;
    // The queue a job goes to when none is named; empty when there is none.
    virtual String DefaultPrinter() = 0;
    // The paper of a queue; raises EPrinter when the queue is unknown.
    virtual TPrinterMedia Media(const String& Printer) = 0;
    // Sends a complete PDF document as one job; the job's number. Raises
    // EPrinter with the service's reason when the job is refused.
    virtual int SubmitPDF(const String& Printer, const String& Title, const std::string& Pdf) = 0;
};

// The service of the print server (libcups): the user's default queue, the
// queue's default paper, and jobs as application/pdf documents.
IPrintService& CupsPrintService();

// The service jobs go to: the installed one, else CUPS.
IPrintService& PrintService();
// Installs a service (null: back to CUPS); the caller keeps it alive while
// it is installed.
void SetPrintService(IPrintService* Service);

enum class TPrinterOrientation { poPortrait, poLandscape };

// The process's printer, as a printing program drives it: BeginDoc,
// drawing on Canvas, NewPage between pages, EndDoc. One job at a time.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();

    // The queue (empty: the service's default), and the service it belongs
    // to (null: PrintService()); both are read when a job starts.
    String PrinterName;
    IPrintService* Service = nullptr;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    String Title;

    // Starts a job on a first page; Printing() tells whether it started
    // (it does not when there is no queue or its paper cannot be read).
    void BeginDoc();
    void NewPage();
    // Ends the job and sends it; the job's number, 0 when none was running.
    int EndDoc();
    // Drops the running job without sending it.
    void Abort();
    bool Printing() const { return FDocument != nullptr; }
    // The reason the last BeginDoc did not start a job.
    const String& LastError() const { return FLastError; }

    // The page being drawn: a scene names it as its drawing surface.
    TPdfDocument* Canvas() const { return FDocument.get(); }
    // The sheet in device units, and the part of it the printer prints on.
    double PageWidth() const;
    double PageHeight() const;
    TRect ClipRect() const;

    // Device capabilities, as a printer reports them: the printable width
    // in millimetres, the sheet's width in device units, device units per
    // inch.
    double HorzSizeMM() const;
    double PhysicalWidth() const;
    int LogPixelsX() const { return 72; }
    int LogPixelsY() const { return 72; }

private:
    TPrinterMedia FMedia;
    String FQueue;
    IPrintService* FJobService = nullptr;
    std::unique_ptr<TPdfDocument> FDocument;
    String FLastError;
};

TPrinter& Printer();

// The scale of a page drawn in CSS pixels onto a printer: the printer's dots
// per CSS pixel, times the printable part of the sheet's width.
double PrinterPageScale(double HorzSizeMM, double PhysicalWidth, int LogPixelsX);

} // namespace plat
