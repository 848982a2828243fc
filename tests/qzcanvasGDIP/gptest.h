#pragma once
// Helpers of the fallback canvas's tests: the canvas class, a scene on a
// buffer bitmap, the box font in the back end's shared collection.

#include <memory>
#include <string>

#include "qz_test_data.h"
#include "qzcanvasGDIP/qzcanvasGDIP.h"

namespace qz::test {

inline TQzCanvasClass GPClass()
{
    QzCanvasGPEnsureStarted();
    return TQzCanvasClassType::Of<TQzCanvasGP>();
}

inline std::unique_ptr<TQzCanvasGP> NewGP()
{
    std::unique_ptr<TQzCanvas> c = GPClass()->Create();
    return std::unique_ptr<TQzCanvasGP>(static_cast<TQzCanvasGP*>(c.release()));
}

// The box font: every glyph one em wide, ascent 0.8 em, descent 0.2 em.
inline TQzFontGP* GPBoxFont(float Px = 20, TQzFontStyles Style = {})
{
    static const bool registered = [] {
        GPClass()->SharedFontCollection()->AddFontFile(u"QzBox", plat::UTF8ToString(QZ_TEST_DATA "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
    return static_cast<TQzFontGP*>(GPClass()->SharedFontCollection()->GetFont(u"QzBox", Px, Style));
}

// A canvas in a scene whose buffer and target is a W x H bitmap filled
// with Background.
struct TGPScene {
    TQzBitmapGP Bitmap;
    std::unique_ptr<TQzCanvasGP> Canvas = NewGP();
    explicit TGPScene(int W = 40, int H = 30, uint32_t Background = 0xFFFFFFFFu)
        : Bitmap(W, H, true)
    {
        Bitmap.Pixels().Fill(Background);
    }
    TGPScene& Begin(TQzCanvasScene Scene)
    {
        Canvas->BeginScene(Scene);
        return *this;
    }
    TGPScene& Begin()
    {
        TQzCanvasScene scene;
        scene.Init({ 0, 0, Bitmap.Width(), Bitmap.Height() }, &Bitmap);
        scene.Bitmap = &Bitmap;
        return Begin(scene);
    }
    const plat::TBitmap32& End()
    {
        Canvas->EndScene();
        return Bitmap.Pixels();
    }
};

} // namespace qz::test
