// SVG content on arbitrary input: the text (UTF-8) as the body of a page,
// wrapped in an svg element unless it has one, is parsed, styled, laid out
// and painted through the default canvas into a small bitmap, then hit
// tested at a grid of points. Nothing may crash, hang or read freed memory
// (use cycles, deep nesting, broken path data, huge view boxes and sizes).
// The seeds are librsvg's crash fixtures (tests/data/svg/crash).

#include <cstdint>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzsvg/qzsvg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool started = [] {
        qz::QzSVGEnsureStarted();
        qz::QzCanvasDXEnsureStarted();
        return true;
    }();
    (void)started;
    std::string text(reinterpret_cast<const char*>(Data), Size);
    if (text.find("<svg") == std::string::npos)
        text = "<svg width='64' height='64'>" + text + "</svg>";
    constexpr int W = 64, H = 64;
    qz::TQzDocument doc(qz::TQzCanvasClassType::Of<qz::TQzCanvasDX>());
    // Scripts never run here: the input is a drawing.
    doc.ScriptPolicy.AllowScripts = false;
    doc.Parse(plat::UTF8ToString("<html><body style='margin:0'>" + text + "</body></html>"));
    doc.CalcSize(W, H);
    qz::TQzBitmapDX bitmap(W, H, true);
    std::unique_ptr<qz::TQzCanvas> canvas = qz::TQzCanvasClassType::Of<qz::TQzCanvasDX>()->Create();
    qz::TQzCanvasScene scene;
    scene.Init({ 0, 0, W, H }, &bitmap);
    scene.ClipRect = scene.ViewPort;
    canvas->BeginScene(scene);
    doc.RawPaint(canvas.get(), scene);
    canvas->EndScene();
    for (int y = 2; y < H; y += 15)
        for (int x = 2; x < W; x += 15)
            doc.OnMouseMove(x, y, {});
    return 0;
}
