/*
 * Chooses the canvas class used for measuring: QzMeasureCanvasClass first, then
 * QzDefaultCanvasClass, and finally TQzCanvas's own class.
 */
#include "qzcanvas/refcanvas.h"

#include "qzcanvas/canvas.h"

namespace qz {

TQzCanvasClass QzMeasureCanvasClass = nullptr;

TQzCanvasClass QzRefCanvasClass()
{
    if (QzMeasureCanvasClass)
        return QzMeasureCanvasClass;
    if (QzDefaultCanvasClass)
        return QzDefaultCanvasClass;
    return TQzCanvasClassType::Of<TQzCanvas>();
}

} // namespace qz
