#pragma once
// The recording canvas of the fallback back end: documents meant for
// printing and preview record their pages on it, measured by the fallback
// canvas, and print by replaying them on that canvas bound to the printer.

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzcanvas/record/metacanvas.h"

namespace qz {

class TQzMetaCanvasGP : public TQzMetaCanvas {
public:
    static TQzCanvasClass RefCanvas(TQzCanvasClass Self);
    // PrintMeta of its own pages.
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;
    // The pages of Source (in its print order, disabled ones left out)
    // replayed on the fallback canvas onto the printer's pages; the
    // printing canvases measure with a font collection of their own that
    // holds Source's custom fonts, freed after printing (see
    // QzPrintRecordedPages for the dialog, the jobs and failures).
    static bool PrintMeta(plat::TObject* PrintDialog, TQzMetaCanvas& Source, const plat::String& Title);
};

} // namespace qz
