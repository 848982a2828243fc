#include <cups/cups.h>

#include "platform/print/printer.h"

namespace plat {

namespace {

String LastCupsError()
{
    const char* text = cupsLastErrorString();
    return UTF8ToString(text ? text : "unknown error");
}

// A queue of the server by name; raises when there is none.
struct TDest {
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;

    explicit TDest(const String& Name)
    {
        const std::string name = StringToUTF8(Name);
        Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
        if (!Dest)
            throw EPrinter(u"Printer \"" + Name + u"\" not found: " + LastCupsError());
        Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest);
        if (!Info) {
            cupsFreeDests(1, Dest);
            throw EPrinter(u"Printer \"" + Name + u"\" does not answer: " + LastCupsError());
        }
    }
    ~TDest()
    {
        cupsFreeDestInfo(Info);
        cupsFreeDests(1, Dest);
    }
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;
};

constexpr double PointsPerHundredthMM = 72 / 2540.0;

class TCupsPrintService final : public IPrintService {
public:
    String DefaultPrinter() override
    {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return {};
        const String name = UTF8ToString(dest->name);
        cupsFreeDests(1, dest);
        return name;
    }

    TPrinterMedia Media(const String& Printer) override
    {
        TDest d(Printer);
        TPrinterMedia m;
        cups_size_t size {};
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d.Dest, d.Info, 0, &size)) {
            m.Name = UTF8ToString(size.media);
            m.WidthPt = size.width * PointsPerHundredthMM;
            m.HeightPt = size.length * PointsPerHundredthMM;
            m.LeftPt = size.left * PointsPerHundredthMM;
            m.TopPt = size.top * PointsPerHundredthMM;
            m.RightPt = size.right * PointsPerHundredthMM;
            m.BottomPt = size.bottom * PointsPerHundredthMM;
        }
        // A queue that names no paper prints on A4 without margins.
        return m;
    }

    int SubmitPDF(const String& Printer, const String& Title, const std::string& Pdf) override
    {
        TDest d(Printer);
        const std::string title = StringToUTF8(Title);
        int job = 0;
        if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, d.Dest, d.Info, &job, title.c_str(), 0, nullptr) != IPP_STATUS_OK)
            throw EPrinter(u"Print job not created: " + LastCupsError());
        if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, d.Dest, d.Info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE) {
            cupsCancelDestJob(CUPS_HTTP_DEFAULT, d.Dest, job);
            throw EPrinter(u"Print job not started: " + LastCupsError());
        }
        const http_status_t written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, Pdf.data(), Pdf.size());
        const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.Dest, d.Info);
        if (written != HTTP_STATUS_CONTINUE || finished > IPP_STATUS_OK_EVENTS_COMPLETE)
            throw EPrinter(u"Print job not sent: " + LastCupsError());
        return job;
    }
};

} // namespace

IPrintService& CupsPrintService()
{
    static TCupsPrintService service;
    return service;
}

} // namespace plat
