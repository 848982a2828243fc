#include "qzcanvas/paint/pen.h"

namespace qz {

TQzPen::TQzPen(uint32_t AColor, float AWidth)
    : FColor(AColor)
    , FWidth(AWidth)
    , FClassType(TQzPenClassType::Of<TQzPen>())
{
}

void TQzPen::SetDashes(const TSingleArray& ADashes)
{
    // A pen without width has no unit to measure in; its dashes stay pixels.
    const float w = Width();
    Dashes.clear();
    Dashes.reserve(ADashes.size());
    for (float d : ADashes)
        Dashes.push_back(w != 0 ? d / w : d);
}

std::unique_ptr<TQzPen> TQzPen::Clone() const
{
    std::unique_ptr<TQzPen> p = FClassType->Create(Color(), Width());
    p->SetLineJoin(LineJoin());
    p->SetLineCap(LineCap());
    p->SetStyle(Style());
    p->SetDashOffset(DashOffset());
    p->SetMode(Mode());
    p->Dashes = Dashes;
    return p;
}

void TQzPen::Assign(const TQzPen& ASource)
{
    SetColor(ASource.Color());
    SetWidth(ASource.Width());
    SetLineJoin(ASource.LineJoin());
    SetLineCap(ASource.LineCap());
    SetStyle(ASource.Style());
    SetDashOffset(ASource.DashOffset());
    SetMode(ASource.Mode());
    // Also when the source has none: the pen is to draw as the source does.
    Dashes = ASource.Dashes;
}

} // namespace qz
