#pragma once
// A plain canvas in a scene on a white bitmap, and pixel sets to compare
// what it drew with.

#include <memory>
#include <set>
#include <utility>

#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasgdi/qzcanvasgdi.h"

namespace qz::test {

inline TQzCanvasClass GDIClass()
{
    QzCanvasGDIEnsureStarted();
    return TQzCanvasClassType::Of<TQzCanvasGDI>();
}

using TPixels = std::set<std::pair<int, int>>;

inline TPixels Box(int L, int T, int R, int B)
{
    TPixels s;
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            s.insert({ x, y });
    return s;
}

struct TGDIScene {
    TQzBitmapDX Bitmap;
    std::unique_ptr<TQzCanvas> Owned = GDIClass()->Create();
    TQzCanvasGDI& Canvas = static_cast<TQzCanvasGDI&>(*Owned);
    explicit TGDIScene(int W = 40, int H = 30, bool AllowGDIP = true)
        : Bitmap(W, H, true)
    {
        Canvas.AllowGDIP = AllowGDIP;
        Bitmap.Pixels().Fill(0xFFFFFFFFu);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, W, H }, &Bitmap);
        Canvas.BeginScene(scene);
    }
    const plat::TBitmap32& End()
    {
        Canvas.EndScene();
        return Bitmap.Pixels();
    }
    // The pixels that are not white.
    TPixels Inked()
    {
        const plat::TBitmap32& b = End();
        TPixels s;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (b.Pixel(x, y) != 0xFFFFFFFFu)
                    s.insert({ x, y });
        return s;
    }
};

} // namespace qz::test
