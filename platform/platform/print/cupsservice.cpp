/*
 * Hands finished PDF documents to a CUPS queue and reads the queue's default paper, calling the
 * library through a table of function pointers filled at run time. Cups() fills that table once
 * for the process, and LoadedCups() turns a failed load into an EPrinter. TDest looks up a queue
 * and holds it with its capability data for the length of one call. TCupsPrintService keeps no
 * state of its own: Media and SubmitPDF first build a TDest, which also proves the library is
 * loaded, and then use the table directly.
 */
#include <cups/cups.h>
#include <dlfcn.h>

#include <mutex>

#include "platform/print/printer.h"

namespace plat {

namespace {

// The print server's library, opened when a program first prints. Linked
// in, it and the libraries it needs (TLS, Kerberos, D-Bus, service
// discovery) would load in every process, printing or not, and take longer
// to load than a short page takes to render.
struct TCups {
// The one list of functions used: it is expanded once to declare the pointers and once to look
// them up, so a name added here gets both.
#define QZ_CUPS_FUNCTIONS(X)                                                                                           \
    X(cupsLastErrorString)                                                                                             \
    X(cupsGetNamedDest)                                                                                                \
    X(cupsCopyDestInfo)                                                                                                \
    X(cupsFreeDestInfo)                                                                                                \
    X(cupsFreeDests)                                                                                                   \
    X(cupsGetDestMediaDefault)                                                                                         \
    X(cupsCreateDestJob)                                                                                               \
    X(cupsStartDestDocument)                                                                                           \
    X(cupsCancelDestJob)                                                                                               \
    X(cupsWriteRequestData)                                                                                            \
    X(cupsFinishDestDocument)
// decltype takes the exact signature from cups.h without evaluating the name, so no link-time
// reference to the library arises.
#define QZ_CUPS_POINTER(Name) decltype(&::Name) Name = nullptr;
    QZ_CUPS_FUNCTIONS(QZ_CUPS_POINTER)
#undef QZ_CUPS_POINTER
    bool Loaded = false;
};

const TCups& Cups()
{
    // Both are static, so the lambda reaches cups without capturing it. Threads that arrive during
    // the first call wait in call_once until the table is complete.
    static TCups cups;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never closed: a print job's connection lives as long as the process.
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        // A plain return counts as done for call_once: a failed load is not tried again in this
        // process.
        if (!lib)
            return;
        // One missing symbol makes the whole table count as not loaded, even though other pointers
        // are set. Callers therefore test Loaded, not single pointers.
        bool all = true;
#define QZ_CUPS_LOOKUP(Name)                                                                                           \
    cups.Name = reinterpret_cast<decltype(cups.Name)>(dlsym(lib, #Name));                                              \
    all = all && cups.Name;
        QZ_CUPS_FUNCTIONS(QZ_CUPS_LOOKUP)
#undef QZ_CUPS_LOOKUP
        cups.Loaded = all;
    });
    return cups;
}

// The library, or an error saying printing is not to be had.
const TCups& LoadedCups()
{
    const TCups& c = Cups();
    if (!c.Loaded)
        throw EPrinter(u"Printing is not available: the print server's library (libcups.so.2) cannot be loaded");
    return c;
}

String LastCupsError()
{
    const char* text = LoadedCups().cupsLastErrorString();
    return UTF8ToString(text ? text : "unknown error");
}

// A queue of the server by name; raises when there is none.
struct TDest {
    // Both are owned. Dest is a list of one, hence the count of 1 when it is freed.
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;

    explicit TDest(const String& Name)
    {
        const TCups& cups = LoadedCups();
        const std::string name = StringToUTF8(Name);
        Dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
        if (!Dest)
            throw EPrinter(u"Printer \"" + Name + u"\" not found: " + LastCupsError());
        Info = cups.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest);
        if (!Info) {
            // The destructor does not run when the constructor throws, so Dest has to be freed by
            // hand here.
            cups.cupsFreeDests(1, Dest);
            throw EPrinter(u"Printer \"" + Name + u"\" does not answer: " + LastCupsError());
        }
    }
    ~TDest()
    {
        // Cups() is enough here: a TDest exists only if LoadedCups() succeeded, and a destructor
        // must not throw.
        Cups().cupsFreeDestInfo(Info);
        Cups().cupsFreeDests(1, Dest);
    }
    // A copy would free the same queue and info a second time.
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;
};

// CUPS gives paper sizes in hundredths of a millimetre, 2540 to the inch. Letter paper, 21590 by
// 27940, becomes 612 by 792 points.
constexpr double PointsPerHundredthMM = 72 / 2540.0;

class TCupsPrintService final : public IPrintService {
public:
    String DefaultPrinter() override
    {
        // Without the library there is no printer to name.
        const TCups& cups = Cups();
        if (!cups.Loaded)
            return {};
        // A null name asks for the default queue. Null in return means there is none, which the
        // caller sees as an empty name.
        cups_dest_t* dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return {};
        // The name belongs to dest, so it is converted before dest is freed.
        const String name = UTF8ToString(dest->name);
        cups.cupsFreeDests(1, dest);
        return name;
    }

    TPrinterMedia Media(const String& Printer) override
    {
        TDest d(Printer);
        TPrinterMedia m;
        cups_size_t size {};
        // Zero means no default paper was found; m then keeps the values TPrinterMedia starts
        // with.
        if (Cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d.Dest, d.Info, 0, &size)) {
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
        const TCups& cups = Cups();
        const std::string title = StringToUTF8(Title);
        int job = 0;
        if (cups.cupsCreateDestJob(CUPS_HTTP_DEFAULT, d.Dest, d.Info, &job, title.c_str(), 0, nullptr) != IPP_STATUS_OK)
            throw EPrinter(u"Print job not created: " + LastCupsError());
        // The final 1 marks this as the job's last document, so the server need not wait for more.
        // HTTP_STATUS_CONTINUE means it is ready to receive the data.
        if (cups.cupsStartDestDocument(CUPS_HTTP_DEFAULT, d.Dest, d.Info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE) {
            // The job already exists on the server at this point; cancelling it keeps a job
            // without a document from staying in the queue.
            cups.cupsCancelDestJob(CUPS_HTTP_DEFAULT, d.Dest, job);
            throw EPrinter(u"Print job not started: " + LastCupsError());
        }
        // A failed write is not raised at once: the request still has to be finished on the shared
        // default connection, and both results are judged together afterwards.
        const http_status_t written = cups.cupsWriteRequestData(CUPS_HTTP_DEFAULT, Pdf.data(), Pdf.size());
        const ipp_status_t finished = cups.cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.Dest, d.Info);
        // The successful IPP codes are the lowest ones, up to this constant, so a job accepted
        // with some attributes ignored or substituted still counts as sent.
        if (written != HTTP_STATUS_CONTINUE || finished > IPP_STATUS_OK_EVENTS_COMPLETE)
            throw EPrinter(u"Print job not sent: " + LastCupsError());
        return job;
    }
};

} // namespace

// Getting the service does not open the library; that waits for the first method called on it.
IPrintService& CupsPrintService()
{
    static TCupsPrintService service;
    return service;
}

} // namespace plat
