#pragma once
// A page of outside markup taken the whole way a window takes it: every
// unit that adds tags or painting started, the text parsed into a document
// (which must not raise), laid out at a width, painted into a bitmap of the
// viewport and hit tested at a grid of points. Scripts never run: the
// input is a page to show, and a script could loop for ever.

#include <cstdint>
#include <memory>
#include <string_view>

#include "htmldraw/htmldraw.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzgif/gifunit.h"
#include "qzimage/imageunit.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/qzsvg.h"
#include "qztables/tablesunit.h"

namespace qzfuzz {

inline void StartPageUnits()
{
    static const bool started = [] {
        qz::QzSVGEnsureStarted();
        qz::QzMathMLEnsureStarted();
        qz::QzTablesEnsureStarted();
        qz::QzGifEnsureStarted();
        qz::QzImageEnsureStarted();
        qz::QzCanvasDXEnsureStarted();
        return true;
    }();
    (void)started;
}

// Width: the layout width, which is also the bitmap's; Height: the
// viewport painted.
inline void ShowPage(std::string_view Utf8, int Width, int Height)
{
    StartPageUnits();
    qz::TQzDocument doc(qz::TQzCanvasClassType::Of<qz::TQzCanvasDX>());
    doc.ScriptPolicy.AllowScripts = false;
    doc.Parse(plat::UTF8ToString(Utf8));
    doc.CalcSize(float(Width), float(Height));
    qz::TQzBitmapDX bitmap(Width, Height, true);
    std::unique_ptr<qz::TQzCanvas> canvas = qz::TQzCanvasClassType::Of<qz::TQzCanvasDX>()->Create();
    qz::TQzCanvasScene scene;
    scene.Init({ 0, 0, Width, Height }, &bitmap);
    scene.ClipRect = scene.ViewPort;
    canvas->BeginScene(scene);
    doc.RawPaint(canvas.get(), scene);
    canvas->EndScene();
    for (int y = 3; y < Height; y += Height / 6)
        for (int x = 3; x < Width; x += Width / 8)
            doc.OnMouseMove(x, y, {});
}

} // namespace qzfuzz
