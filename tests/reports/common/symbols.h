#pragma once
// Helpers of the symbol tests: drawing a symbol's SVG path through the
// default canvas into a PNG file, reading it back with the scanners of other
// projects (zbarimg, ZXingReader), and the recorded answers of the encoders
// of other projects.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "programs.h"
#include "qz_test_data.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvasdx/qzcanvasdx.h"

namespace qz::symtest {

// The path data, width and height of a symbol's svg text (the path's "d"
// and the svg's width and height, or its view box when Box is set).
struct TSymbolSVG {
    std::string D;
    int Width = 0;
    int Height = 0;
};

inline std::string Attr(const std::string& Text, const std::string& Name)
{
    const size_t p = Text.find(" " + Name + "=\"");
    if (p == std::string::npos)
        return {};
    const size_t s = p + Name.size() + 3;
    return Text.substr(s, Text.find('"', s) - s);
}

inline TSymbolSVG ReadSymbolSVG(const plat::String& SVG)
{
    const std::string t = plat::StringToUTF8(SVG);
    TSymbolSVG r;
    r.D = Attr(t, "d");
    r.Width = std::atoi(Attr(t, "width").c_str());
    r.Height = std::atoi(Attr(t, "height").c_str());
    return r;
}

// The path drawn black on white through the default canvas at Scale pixels
// per unit, with Quiet units of white around it, written as a PNG file.
inline std::string RenderPNG(const std::string& D, int W, int H, int Scale, int Quiet, const std::string& Name)
{
    QzCanvasDXEnsureStarted();
    TQzCanvasClass cls = TQzCanvasClassType::Of<TQzCanvasDX>();
    auto bitmap = std::make_unique<TQzBitmapDX>(W * Scale, H * Scale, true);
    bitmap->Pixels().Fill(0xFFFFFFFFu);
    std::unique_ptr<TQzCanvas> canvas = cls->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, W * Scale, H * Scale }, bitmap.get());
    scene.Scale = float(Scale);
    canvas->BeginScene(scene);
    std::unique_ptr<TQzPath> path = cls->PathClass()->Create(false);
    path->Parse(plat::UTF8ToString(D));
    std::unique_ptr<TQzBrush> black = cls->BrushClass()->Create(0xFF000000u);
    canvas->FillPath(black.get(), path.get());
    canvas->EndScene();
    const int q = Quiet * Scale;
    plat::TBitmap32 page(W * Scale + 2 * q, H * Scale + 2 * q, 0xFFFFFFFFu);
    page.CopyRect(bitmap->Pixels(), 0, 0, W * Scale, H * Scale, q, q);
    char dir[] = "/tmp/qzsymbolXXXXXX";
    const std::string file = std::string(mkdtemp(dir)) + "/" + Name + ".png";
    std::ofstream(file, std::ios::binary) << plat::EncodePNG(page);
    return file;
}

inline std::string RunOutput(const std::string& Command)
{
    std::string out;
    if (FILE* p = popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline void RemoveFile(const std::string& File)
{
    std::remove(File.c_str());
    rmdir(File.substr(0, File.rfind('/')).c_str());
}

// What zbarimg reads: the decoded text without its symbology prefix.
inline std::string Zbar(const std::string& File, const std::string& Options = {})
{
    return RunOutput("zbarimg -q --raw " + Options + " '" + File + "' 2>/dev/null");
}

// The text ZXingReader reads (its "Text:" line, in UTF-8).
inline std::string ZXing(const std::string& File)
{
    const std::string out = RunOutput("ZXingReader '" + File + "' 2>/dev/null");
    const size_t line = out.find("Text:");
    if (line == std::string::npos)
        return {};
    const size_t open = out.find('"', line);
    const size_t end = out.find('\n', line);
    const size_t close = out.rfind('"', end == std::string::npos ? std::string::npos : end);
    return open == std::string::npos || close <= open ? std::string() : out.substr(open + 1, close - open - 1);
}

inline bool HaveScanners()
{
    return !qztest::FindProgram("zbarimg").empty() && !qztest::FindProgram("ZXingReader").empty();
}

inline std::string ReadDataFile(const std::string& Relative)
{
    std::ifstream f(std::string(QZ_TEST_DATA) + "/" + Relative, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace qz::symtest
