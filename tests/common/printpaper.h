#pragma once
// What the printing tests share: a print service that keeps each job's
// PDF document, poppler's reading of such a document (its pages, their size
// and words), and a recorded document of one word per page.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "platform/print/printer.h"
#include "programs.h"

namespace qztest {

class TKeepingPrintService : public plat::IPrintService {
public:
    struct TJob {
        plat::String Printer, Title;
        std::string Pdf;
    };
    std::vector<TJob> Jobs;
    plat::String Default = u"fake";
    plat::TPrinterMedia Paper; // A4, no margins

    plat::String DefaultPrinter() override { return Default; }
    plat::TPrinterMedia Media(const plat::String& Printer) override
    {
        if (Printer != Default && Printer != u"other")
            throw plat::EPrinter(u"Printer \"" + Printer + u"\" not found");
        return Paper;
    }
    int SubmitPDF(const plat::String& Printer, const plat::String& Title, const std::string& Pdf) override
    {
        Jobs.push_back({ Printer, Title, Pdf });
        return int(Jobs.size());
    }
};

// The keeping service installed as the platform's for as long as it lives,
// so that a test ending early leaves no service of a finished test behind.
struct TInstalledPrintService : TKeepingPrintService {
    TInstalledPrintService() { plat::SetPrintService(this); }
    ~TInstalledPrintService() { plat::SetPrintService(nullptr); }
    TInstalledPrintService(const TInstalledPrintService&) = delete;
    TInstalledPrintService& operator=(const TInstalledPrintService&) = delete;
};

// The standard output of a command; empty when it fails.
inline std::string Output(const std::string& Command)
{
    std::string out;
    if (std::FILE* p = popen(Command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out.clear();
    }
    return out;
}

inline bool HavePoppler()
{
    return !FindProgram("pdfinfo").empty() && !FindProgram("pdftotext").empty();
}

// What poppler reads in a PDF document: its page count and size, and the
// words of its pages.
struct TPaper {
    int Pages = 0;
    std::string Size;
    std::vector<std::string> Words;
};

inline TPaper ReadPaper(const std::string& Pdf)
{
    const std::string file
        = (std::filesystem::temp_directory_path() / ("qz-paper-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(file, std::ios::binary) << Pdf;
    TPaper p;
    std::istringstream lines(Output("pdfinfo '" + file + "'"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0)
            p.Pages = std::stoi(line.substr(6));
        if (line.rfind("Page size:", 0) == 0)
            p.Size = line.substr(line.find_first_not_of(' ', 10));
    }
    std::istringstream text(Output("pdftotext '" + file + "' -"));
    for (std::string w; text >> w;)
        p.Words.push_back(w);
    std::filesystem::remove(file);
    return p;
}

// Count pages of W x H CSS pixels recorded on PrintClass, one word each:
// Word followed by the page's number.
inline std::unique_ptr<qz::TQzDocument> WordPages(
    qz::TQzCanvasClass PrintClass, int Count, int W, int H, const plat::String& Word)
{
    auto doc = std::make_unique<qz::TQzDocument>(PrintClass);
    doc->ParseStyles(u"@page { size: " + plat::IntToStr(W) + u"px " + plat::IntToStr(H)
        + u"px; margin: 10px } body { font: 16px 'DejaVu Sans' }");
    plat::String html;
    for (int i = 1; i <= Count; ++i)
        html += plat::String(u"<p style='margin:0") + (i > 1 ? u";page-break-before:always" : u"") + u"'>" + Word
            + plat::IntToStr(i) + u"</p>";
    doc->Parse(html);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

} // namespace qztest
