#pragma once
// Helpers of the default canvas's tests: the canvas class, a scene on a
// bitmap, the box font in the back end's shared collection.

#include <memory>
#include <string>

#include "qzcanvasdx/qzcanvasdx.h"

namespace qz::test {

// The folder of the tests' data files (defined in the oracle library).
std::string TestDataFolder();

inline TQzCanvasClass DXClass()
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

inline std::unique_ptr<TQzCanvasDX> NewDX()
{
    std::unique_ptr<TQzCanvas> c = DXClass()->Create();
    return std::unique_ptr<TQzCanvasDX>(static_cast<TQzCanvasDX*>(c.release()));
}

// The box font: every glyph one em wide, ascent 0.8 em, descent 0.2 em.
inline TQzFont* BoxFont(float Px = 20, TQzFontStyles Style = {})
{
    static const bool registered = [] {
        DXClass()->SharedFontCollection()->AddFontFile(u"QzBox", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
    return DXClass()->SharedFontCollection()->GetFont(u"QzBox", Px, Style);
}

// A canvas in a scene on a W x H bitmap filled with Background.
struct TBitmapScene {
    std::unique_ptr<TQzBitmapDX> Bitmap;
    std::unique_ptr<TQzCanvasDX> Canvas;
    TQzCanvasScene Scene;

    TBitmapScene(int W, int H, uint32_t Background = 0xFFFFFFFFu, float Scale = 1)
        : Bitmap(std::make_unique<TQzBitmapDX>(W, H, true))
        , Canvas(NewDX())
    {
        Bitmap->Pixels().Fill(Background);
        Scene.Init({ 0, 0, W, H }, Bitmap.get());
        Scene.Scale = Scale;
        Canvas->BeginScene(Scene);
    }
    // Ends the scene; the pixels.
    const plat::TBitmap32& End()
    {
        Canvas->EndScene();
        return Bitmap->Pixels();
    }
};

} // namespace qz::test
