#include "qzclasses/fieldset.h"

#include <memory>
#include <vector>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/canvas/stateguard.h"
#include "qzcanvas/path/path.h"

namespace qz {

namespace {

bool IsLegend(const TQzNode* N)
{
    return N->Tag() == u"legend";
}

} // namespace

TQzNodeClass TFieldSetElement::ClassType() const
{
    return ElementClassOf<TFieldSetElement>();
}

bool TFieldSetElement::IsLegendChild(const TElement* E) const
{
    // By address among the live children first: E itself may be gone.
    for (int i = 0; i < Count(); ++i)
        if (GetNode(i) == E)
            return IsLegend(E);
    return false;
}

TElement* TFieldSetElement::Legend() const
{
    return FLegend && IsLegendChild(FLegend) ? FLegend : nullptr;
}

void TFieldSetElement::CalcBoxes(TFlow* Flow)
{
    // The legend once found stays the one (a legend inserted before it
    // later does not take over), unless it has left the fieldset.
    if (!Legend()) {
        FLegend = nullptr;
        for (int i = 0; i < Count(); ++i)
            if (TElement* e = ElementCast(GetNode(i)); e && IsLegend(e)) {
                FLegend = e;
                break;
            }
    }
    TElement::CalcBoxes(Flow);
}

void TFieldSetElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    TElement* legend = Legend();
    // Paged output prints the legend with the page that holds its block; a
    // legend placed against an outer box is painted with that box; in a
    // stacking context of its own the legend keeps its pass among those
    // the content is painted in.
    if (!legend || !SelfFlow || !Document || Document->Paged || legend->Container() != this
        || Flags.Contains(efStackingContext)) {
        TElement::DrawInnerElements(Flow, DI);
        return;
    }
    // The legend first, where the content's painter would put it ...
    if (legend->Flags.Contains(efVisible)) {
        TQzDrawInfo d = DI;
        AddContentOffset(d.CX, d.CY);
        legend->Draw(SelfFlow.get(), d);
    }
    // ... and not once more among the content.
    std::vector<TQzLineBlock*> hidden;
    for (int i = 0; i < legend->LineBlocks.Count(); ++i)
        if (TQzLineBlock* b = legend->LineBlocks[i]; !b->Has(TQzTextRunFlag::trfHidden)) {
            b->Flags.Include(TQzTextRunFlag::trfHidden);
            hidden.push_back(b);
        }
    struct TShow {
        std::vector<TQzLineBlock*>& Blocks;
        ~TShow()
        {
            for (TQzLineBlock* b : Blocks)
                b->Flags.Exclude(TQzTextRunFlag::trfHidden);
        }
    } show { hidden };
    TElement::DrawInnerElements(Flow, DI);
}

void TFieldSetElement::GapEnds(TElement& L, float& X1, float& X2)
{
    TElementStyle& ls = *L.Style();
    TStyledHTMLNode* container = L.Container();
    const float* reference = container ? &container->InnerWidth : nullptr;
    TMeasure left, right;
    ls.GetMeasureProp(cspLeft, left, reference, false, true);
    if (left.Flags.Contains(mfNotAuto)) {
        X1 = float(left.AsIntPixels());
        X2 = X1 + L.CalcWidth();
        return;
    }
    ls.GetMeasureProp(cspRight, right, reference, false, true);
    const float start = Style()->CalculatedDirection == cdRTL ? FPaddingRight : FPaddingLeft;
    // 3 pixels of gap on either side of a legend placed from the right.
    X2 = InnerWidth + BorderLeft + start - float(right.AsIntPixels()) + 3;
    X1 = X2 - L.CalcWidth() - 6;
}

void TFieldSetElement::DrawBorder(const TQzDrawInfo& DI)
{
    TElement* legend = Legend();
    TQzDocument* doc = Document;
    if (!legend || !legend->Style() || !doc || !doc->Surface) {
        TElement::DrawBorder(DI);
        return;
    }
    const plat::TRectF b = BorderRect();
    const float L = b.Left + DI.CX, T = b.Top + DI.CY, R = b.Right + DI.CX, Bm = b.Bottom + DI.CY;
    float x1 = 0, x2 = 0;
    GapEnds(*legend, x1, x2);
    const float h = legend->CalcHeight();
    // Everything around the box but the band behind the legend.
    std::unique_ptr<TQzPath> clip = doc->CanvasClass()->PathClass()->Create(true);
    clip->MoveTo(L - 100, T - 100);
    clip->LineTo(L + x1, T - 100);
    clip->LineTo(L + x1, T + h);
    clip->LineTo(L + x2, T + h);
    clip->LineTo(L + x2, T - 100);
    clip->LineTo(R + 100, T - 100);
    clip->LineTo(R + 100, Bm + 100);
    clip->LineTo(L - 100, Bm + 100);
    clip->CloseFigure();
    clip->EndPath();
    const TQzCanvasStateGuard restore(*doc->Surface);
    doc->Surface->IntersectClip(clip.get());
    TElement::DrawBorder(DI);
}

} // namespace qz
