// rtf2html: converts an RTF document into HTML (UTF-8) for people who need
// only that.
//
//   rtf2html [-q] INPUT.rtf [OUTPUT.html]
//
// INPUT "-" reads standard input; without OUTPUT the HTML goes to standard
// output, a whole document that says it is UTF-8. Metafile pictures become
// SVG and bitmaps PNG, embedded. What the conversion could not keep (a code
// page read as another, a picture left out) is listed on standard error
// unless -q is given.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/export/docconverter.h"
#include "qzimage/imageunit.h"
#include "qzrtf/qzrtf.h"

namespace {

// --help asks for the usage: it goes to standard output, and is no error.
int Usage(bool Asked = false)
{
    std::fprintf(Asked ? stdout : stderr, "usage: rtf2html [-q] INPUT.rtf [OUTPUT.html]\n");
    return Asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(true);
    bool quiet = false;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "-q") == 0) {
        quiet = true;
        ++i;
    }
    if (argc - i < 1 || argc - i > 2)
        return Usage();
    const std::string input = argv[i];
    const char* output = argc - i == 2 ? argv[i + 1] : nullptr;
    try {
        std::string rtf;
        if (input == "-")
            rtf.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        else
            rtf = plat::ReadFileBytes(plat::UTF8ToString(input));
        qz::QzImageEnsureStarted();
        const qz::IQzImageConverterPtr converter = qz::TQzDocumentConverter::ImageConverter();
        qz::TRTFParser parser(rtf);
        parser.ImageConverter = converter.get();
        parser.Parse();
        const std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<style>\n"
            + plat::StringToUTF8(parser.Style()) + "\n</style></head><body>\n" + plat::StringToUTF8(parser.Body())
            + "\n</body></html>\n";
        if (output) {
            std::FILE* f = std::fopen(output, "wb");
            if (!f || std::fwrite(html.data(), 1, html.size(), f) != html.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "rtf2html: cannot write %s: %s\n", output, std::strerror(errno));
                return 1;
            }
        } else
            std::fwrite(html.data(), 1, html.size(), stdout);
        if (!quiet)
            for (const plat::String& note : parser.Notes())
                std::fprintf(stderr, "rtf2html: %s\n", plat::StringToUTF8(note).c_str());
    } catch (const plat::Exception& e) {
        std::fprintf(stderr, "rtf2html: %s\n", e.what());
        return 1;
    }
    return 0;
}
