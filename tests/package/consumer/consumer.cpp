// qzconsumer IN.html OUT.png OUT.svg [WIDTH HEIGHT]: lays an HTML file out
// at the given viewport (800 x 600 by default) and writes it as a PNG,
// painted by the default canvas, and as one SVG page.
//
// It stands for an application of its own that uses the installed library:
// it includes the headers through the one include root and starts the units
// the way the README shows.

#include <htmldraw/htmldraw.h>
#include <platform/graphics/imagecodecs.h>
#include <qzcanvasdx/qzcanvasdx.h>
#include <qztables/qztables.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const char* Path)
{
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + Path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const char* Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary);
    out << Bytes;
    if (!out.flush())
        throw std::runtime_error(std::string("cannot write ") + Path);
}

std::string PaintedPNG(qz::TQzDocument& Doc, int W, int H)
{
    qz::TQzBitmapDX bitmap(W, H, true);
    bitmap.Pixels().Fill(0xFFFFFFFFu);
    qz::TQzCanvasScene scene;
    scene.Init({ 0, 0, W, H }, &bitmap);
    scene.ClipRect = scene.ViewPort;
    std::unique_ptr<qz::TQzCanvas> canvas = qz::QzDefaultCanvasClass->Create();
    canvas->BeginScene(scene);
    Doc.RawPaint(canvas.get(), scene);
    canvas->EndScene();
    return plat::EncodePNG(bitmap.Pixels());
}

// The SVG canvas writes text that was measured for it: the document is
// parsed again on the SVG canvas class (which measures with the default
// canvas, so the page is laid out as on screen).
std::string PaintedSVG(const plat::String& Html, int W, int H)
{
    const qz::TQzCanvasClass svgClass = qz::TQzRefCanvasClassType::Of<qz::TQzSVGCanvasDX>();
    qz::TQzDocument doc(svgClass);
    doc.Parse(Html);
    doc.CalcSize(W, H);
    std::unique_ptr<qz::TQzCanvas> owned = svgClass->Create();
    auto* svg = static_cast<qz::TQzSVGCanvas*>(owned.get());
    svg->BeginPaging(float(W) * 25.4f / 96, float(H) * 25.4f / 96, 96);
    qz::TQzCanvasScene scene;
    scene.Init({ 0, 0, W, H }, nullptr);
    scene.ClipRect = scene.ViewPort;
    svg->BeginScene(scene);
    doc.RawPaint(svg, scene);
    svg->EndScene();
    std::string page = plat::StringToUTF8(static_cast<qz::TQzPageSVG*>(svg->GetPage(svg->PageCount() - 1))->SVG);
    // The text classes go into the page's own style element.
    const std::string style = plat::StringToUTF8(svg->Style());
    if (!style.empty())
        page.insert(page.find('>') + 1, "<style>" + style + "</style>");
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6) {
        std::cerr << "usage: qzconsumer IN.html OUT.png OUT.svg [WIDTH HEIGHT]\n";
        return 2;
    }
    const int w = argc == 6 ? std::atoi(argv[4]) : 800;
    const int h = argc == 6 ? std::atoi(argv[5]) : 600;
    if (w <= 0 || h <= 0) {
        std::cerr << "qzconsumer: the viewport must be positive\n";
        return 2;
    }
    // The start-up calls, in the library's order: each unit starts the
    // units it builds on first.
    qz::QzTablesStartup();
    qz::QzCanvasDXStartup();
    int rc = 0;
    try {
        if (!qz::QzDefaultCanvasClass)
            throw std::runtime_error("no default canvas came up");
        const plat::String html = plat::UTF8ToString(ReadFile(argv[1]));
        qz::TQzDocument doc(qz::QzDefaultCanvasClass);
        doc.Parse(html);
        doc.CalcSize(w, h);
        WriteFile(argv[2], PaintedPNG(doc, w, h));
        WriteFile(argv[3], PaintedSVG(html, w, h));
    } catch (const plat::Exception& e) {
        std::cerr << "qzconsumer: " << plat::StringToUTF8(e.Message()) << "\n";
        rc = 1;
    } catch (const std::exception& e) {
        std::cerr << "qzconsumer: " << e.what() << "\n";
        rc = 1;
    }
    qz::QzCanvasDXShutdown();
    qz::QzTablesShutdown();
    return rc;
}
