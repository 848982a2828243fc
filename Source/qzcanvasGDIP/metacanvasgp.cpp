/*
 * Prints recorded pages by replaying them on TQzCanvasGP, with the source's custom fonts copied
 * into a temporary collection.
 */
#include "qzcanvasGDIP/metacanvasgp.h"

#include <memory>

#include "qzcanvas/record/metaprint.h"
#include "qzcanvasGDIP/canvasgp.h"

namespace qz {

TQzCanvasClass TQzMetaCanvasGP::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasGP>();
}

bool TQzMetaCanvasGP::Print(plat::TObject* PrintDialog, const plat::String& Title)
{
    return PrintMeta(PrintDialog, *this, Title);
}

bool TQzMetaCanvasGP::PrintMeta(plat::TObject* PrintDialog, TQzMetaCanvas& Source, const plat::String& Title)
{
    TQzCanvasClass gp = TQzCanvasClassType::Of<TQzCanvasGP>();
    // Owned here because the canvases receive a plain pointer; it has to outlive the replay. It
    // stays null when Source has no collection, and the callback then sets nothing.
    std::unique_ptr<TQzFontCollection> fonts;
    if (TQzFontCollection* own = Source.FontCollection()) {
        fonts = gp->CreateFontCollection();
        fonts->CopyCustomFonts(*own);
    }
    return QzPrintRecordedPages(Source, PrintDialog, Title, gp, [&fonts](TQzCanvas& Canvas) {
        if (fonts)
            Canvas.SetFontCollection(fonts.get());
    });
}

} // namespace qz
