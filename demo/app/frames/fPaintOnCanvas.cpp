// The canvas page: a document painted on a bitmap of its own, without a
// panel, then shown in a plain paint box.

#include "app/frames/pages.h"
#include "htmldraw/document/document.h"
#include "htmlpanel/control.h"
#include "qzcanvasGDIP/bitmapgp.h"

namespace qz {

void fPaintOnCanvasStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TPaintFrame>(H); },
        u"Canvas", 0);
}

} // namespace qz
