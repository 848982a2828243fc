// qzrender: renders an HTML file to a PNG or SVG picture, or prints it to
// a PDF document.
//
//   qzrender [options] INPUT.html OUTPUT.png|OUTPUT.svg|OUTPUT.pdf
//
//   --width W      the view's width in CSS pixels (1000)
//   --height H     the view's height in CSS pixels; without it, or with
//                  --full-page, the picture is as long as the page
//   --page N       the N-th printed page (paged by the page's @page rules,
//                  A4 when it names none) instead of the screen view; SVG
//                  output is always a printed page (the first by default)
//   --pages A-B    PDF output: the printed pages A to B (all pages by
//                  default; --page N gives page N alone)
//   --scale S      device pixels per CSS pixel (1)
//   --base DIR     the folder linked style sheets, fonts and images may be
//                  read from (the input's folder); relative links resolve
//                  against the input's folder, as in a browser, and
//                  nothing outside DIR is read
//   --no-browser-defaults
//                  the library's built-in default sheet alone, without the
//                  browser's default sheet read ahead of the page's
//   --dark         the page is asked for dark colours
//                  (prefers-color-scheme: dark); light by default
//
// The input is read as UTF-8 unless it starts with a UTF-16 byte-order
// mark. The picture is written whole to a temporary file beside OUTPUT and
// renamed over it, so a failure never leaves part of a picture.

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/heapgrowth.h"
#include "platform/core/streams.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/text/ustring.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/htmldraw.h"
#include "qzclasses/classesunit.h"
#include "qzimage/qzimage.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/svgunit.h"
#include "qzsynpdf/qzsynpdf.h"
#include "qztables/tablesunit.h"
#include "qzutils/blockpool.h"

namespace {

// --help asks for the usage: it goes to standard output, and is no error.
int Usage(bool Asked = false)
{
    std::fprintf(Asked ? stdout : stderr,
        "usage: qzrender [--width W] [--height H | --full-page] [--page N | --pages A-B] [--scale S]\n"
        "                [--base DIR] [--no-browser-defaults] [--dark] INPUT.html OUTPUT.png|OUTPUT.svg|OUTPUT.pdf\n");
    return Asked ? 0 : 2;
}

int Fail(const std::string& Message)
{
    std::fprintf(stderr, "qzrender: %s\n", Message.c_str());
    return 1;
}

bool ParseInt(const char* Text, int32_t Min, int32_t& Value)
{
    return plat::TryStrToInt(plat::UTF8ToString(Text), Value) && Value >= Min;
}

plat::String DecodeHTML(const std::string& Bytes)
{
    if (Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE) {
        plat::String s;
        for (size_t i = 2; i + 1 < Bytes.size(); i += 2)
            s.push_back(char16_t(uint8_t(Bytes[i]) | uint8_t(Bytes[i + 1]) << 8));
        return s;
    }
    if (Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFE && uint8_t(Bytes[1]) == 0xFF) {
        plat::String s;
        for (size_t i = 2; i + 1 < Bytes.size(); i += 2)
            s.push_back(char16_t(uint8_t(Bytes[i]) << 8 | uint8_t(Bytes[i + 1])));
        return s;
    }
    if (Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return plat::UTF8ToString(std::string_view(Bytes).substr(3));
    return plat::UTF8ToString(Bytes);
}

// The bytes written to a temporary file beside Path and renamed over it.
bool WriteWhole(const std::string& Path, const std::string& Bytes, std::string& Error)
{
    const std::string temp = Path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        Error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), Path.c_str()) != 0) {
        Error = std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// "A-B" or "A" with 1 <= A <= B.
bool ParseRange(const std::string& Text, int32_t& First, int32_t& Last)
{
    const size_t dash = Text.find('-');
    const std::string a = Text.substr(0, dash), b = dash == std::string::npos ? a : Text.substr(dash + 1);
    return ParseInt(a.c_str(), 1, First) && ParseInt(b.c_str(), 1, Last) && First <= Last;
}

std::string LowerExtension(const std::string& Path)
{
    std::string ext = std::filesystem::path(Path).extension().string();
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(true);
    qz::TQzRenderRequest request;
    std::string base;
    bool fullPage = false, heightGiven = false, rangeGiven = false, browserDefaults = true;
    int32_t firstPage = 1, lastPage = 0;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string opt = argv[i];
        if (opt == "--full-page") {
            fullPage = true;
            continue;
        }
        if (opt == "--no-browser-defaults") {
            browserDefaults = false;
            continue;
        }
        if (opt == "--dark") {
            qz::CSSMediaEnvironment().DarkColorScheme = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (opt == "--width") {
            if (!ParseInt(value, 1, request.Width))
                return Fail("the width must be a whole number of at least 1");
        } else if (opt == "--height") {
            if (!ParseInt(value, 1, request.Height))
                return Fail("the height must be a whole number of at least 1");
            heightGiven = true;
        } else if (opt == "--page") {
            if (!ParseInt(value, 1, request.Page))
                return Fail("the page number must be a whole number of at least 1");
        } else if (opt == "--pages") {
            if (!ParseRange(value, firstPage, lastPage))
                return Fail("the pages must be A-B with whole numbers 1 <= A <= B");
            rangeGiven = true;
        } else if (opt == "--scale") {
            double scale = 0;
            if (!plat::TryStrToFloat(plat::UTF8ToString(value), scale) || !(scale > 0) || scale > 16)
                return Fail("the scale must be a number greater than 0 and at most 16");
            request.Scale = float(scale);
        } else if (opt == "--base")
            base = value;
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();
    if (fullPage && heightGiven)
        return Fail("--height and --full-page exclude each other");
    if (fullPage)
        request.Height = 0;
    const std::string input = argv[i], output = argv[i + 1];
    const std::string ext = LowerExtension(output);
    if (ext != ".png" && ext != ".svg" && ext != ".pdf")
        return Fail("unknown output type \"" + ext + "\" of " + output + " (PNG, SVG or PDF: .png, .svg, .pdf)");
    if (rangeGiven && (ext != ".pdf" || request.Page != 0))
        return Fail("--pages is for PDF output and excludes --page");
    if (ext == ".pdf" && request.Page != 0)
        firstPage = lastPage = request.Page;

    // One page, and the process ends: the heap is faulted in by huge pages
    // and nothing is given back. Before the font set-up's thread starts.
    plat::GrowHeapInHugePages();

    // Fontconfig's start reads the system's whole font configuration: it
    // runs beside reading and parsing the page and starting the units, and
    // the renderer waits for it (and checks what it found) once the page is
    // parsed, before anything is measured or drawn. It also finds the face
    // of the family a document starts from (its DefaultFontName), which a
    // page whose root names no family of its own asks for.
    plat::StartFontSetUpAhead({ u"Times New Roman" });
    std::string html;
    try {
        if (std::filesystem::is_directory(input))
            return Fail("cannot read " + input + ": it is a folder");
        html = plat::ReadFileBytes(plat::UTF8ToString(input));
    } catch (const plat::Exception& e) {
        return Fail("cannot read " + input + ": " + e.what());
    }
    std::error_code ec;
    if (!base.empty() && !std::filesystem::is_directory(base, ec))
        return Fail("the base folder " + base + " is not a folder");
    request.FileName = plat::UTF8ToString(std::filesystem::absolute(input, ec).string());
    request.RootFolder = plat::UTF8ToString(base);
    request.HTML = DecodeHTML(html);
    if (browserDefaults)
        request.DefaultStyles = qz::BrowserDefaultStyleSheet();
    qz::CSSMediaEnvironment().Resolution = request.Scale;
    std::string().swap(html);
    // The tree of a long page takes many megabytes that the system clears
    // as they are first touched: a thread of their own has them cleared
    // beside the parse, for as much as the tree surely takes (its elements
    // and styles took 29 to 45 bytes a character of the pages measured).
    if (qz::TBlockPool::TScope::WorthIt(request.HTML.size())) {
        try {
            std::thread([bytes = request.HTML.size() * 24] { qz::TBlockPool::FaultInAhead(bytes); }).detach();
        } catch (const std::system_error&) {
            // Without a thread the parse clears its pages itself.
        }
    }

    // The document of a PNG is left to the end of the process, which takes
    // its memory back at once: freeing the tree node by node would cost a
    // tenth of the whole run on a long page. Failures still free it.
    std::unique_ptr<qz::TQzDocument> kept;
    try {
        // What a program that shows pages starts: tables and form fields,
        // inline SVG and MathML, and the default sheet every page is styled
        // with, none of which needs the back ends; then the back ends with
        // the image converter, whose start-up waits for the fonts, and the
        // PDF writer, which draws through them.
        qz::QzTablesEnsureStarted();
        qz::QzClassesEnsureStarted();
        qz::QzSVGEnsureStarted();
        qz::QzMathMLEnsureStarted();
        qz::DefaultStyleSheet();
        qz::QzImageEnsureStarted();
        qz::QzSynPdfEnsureStarted();
        std::string bytes;
        if (ext == ".pdf")
            bytes = qz::PrintHTMLToPDF(std::move(request), firstPage, lastPage);
        else if (ext == ".svg")
            bytes = plat::StringToUTF8(qz::RenderHTMLToSVG(request));
        else {
            qz::TQzRenderedPNG picture = qz::RenderHTMLToPNG(std::move(request));
            bytes = std::move(picture.Bytes);
            kept = std::move(picture.Document);
        }
        std::string error;
        if (!WriteWhole(output, bytes, error))
            return Fail("cannot write " + output + ": " + error);
    } catch (const plat::Exception& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    // The picture is written and closed: the document's, the units' and
    // the libraries' clean-up would free only what the process gives back
    // anyway.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}
