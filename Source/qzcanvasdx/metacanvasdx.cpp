#include "qzcanvasdx/metacanvasdx.h"

#include "qzcanvas/record/metaprint.h"
#include "qzcanvasdx/canvasdx.h"

namespace qz {

TQzCanvasClass TQzMetaCanvasDX::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

// The pages are replayed onto the printer's PDF pages by the default
// canvas, which draws on PDF surfaces.
bool TQzMetaCanvasDX::Print(plat::TObject* PrintDialog, const plat::String& Title)
{
    return QzPrintRecordedPages(*this, PrintDialog, Title, TQzCanvasClassType::Of<TQzCanvasDX>());
}

TQzCanvasClass TQzSVGCanvasDX::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

} // namespace qz
