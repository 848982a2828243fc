#include "qzcanvasdx/metacanvasdx.h"

#include "qzcanvasdx/canvasdx.h"

namespace qz {

TQzCanvasClass TQzMetaCanvasDX::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

TQzCanvasClass TQzSVGCanvasDX::RefCanvas(TQzCanvasClass)
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

} // namespace qz
