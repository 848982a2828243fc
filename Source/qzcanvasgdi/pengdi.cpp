/*
 * Reduces a pen to two derived values: whether it is geometric, and its device width. The
 * constructor and the setters store through TQzPen first and call RealizePen afterwards, so both
 * values follow the pen's present state.
 */
#include "qzcanvasgdi/pengdi.h"

#include <cmath>

namespace qz {

TQzPenGDI::TQzPenGDI(uint32_t AColor, float AWidth)
    : TQzPen(AColor, AWidth)
{
    RealizePen();
}

void TQzPenGDI::RealizePen()
{
    FGeometric = !(Style() == TQzPenStyle::qpsSolid && LineJoin() == TQzLineJoin::ljMiter
        && LineCap() == TQzLineCap::lcFlat && Width() <= 1);
    // Under the default rounding mode halves go to the even number: a width of 2.5 gives 2 and 3.5
    // gives 4.
    FDeviceWidth = FGeometric ? int32_t(std::nearbyint(Width())) : 1;
}

void TQzPenGDI::SetColor(uint32_t v)
{
    TQzPen::SetColor(v);
    RealizePen();
}

void TQzPenGDI::SetWidth(float v)
{
    TQzPen::SetWidth(v);
    RealizePen();
}

void TQzPenGDI::SetAlignInset(bool v)
{
    TQzPen::SetAlignInset(v);
    RealizePen();
}

void TQzPenGDI::SetStyle(TQzPenStyle v)
{
    TQzPen::SetStyle(v);
    RealizePen();
}

void TQzPenGDI::SetLineJoin(TQzLineJoin v)
{
    TQzPen::SetLineJoin(v);
    RealizePen();
}

void TQzPenGDI::SetDashOffset(float v)
{
    TQzPen::SetDashOffset(v);
    RealizePen();
}

void TQzPenGDI::SetLineCap(TQzLineCap v)
{
    TQzPen::SetLineCap(v);
    RealizePen();
}

} // namespace qz
