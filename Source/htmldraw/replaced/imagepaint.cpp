// Painting the image element: the picture (clipped to rounded borders), the
// frame of a missing image, the selection tint and the preview of a resize
// or crop in progress; the border goes on top of the picture.

#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/images/imageready.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/replaced/replaced_p.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

using layout::Moved;

// FDrawBorder off for the inherited painting, on again however it ends.
struct TBorderOff {
    bool& Flag;
    explicit TBorderOff(bool& F) : Flag(F) { Flag = false; }
    ~TBorderOff() { Flag = true; }
};

bool HasRadius(TBaseElementStyle& S)
{
    return S.Present(cspBorderRadius) || S.Present(cspBorderTopLeftradius) || S.Present(cspBorderTopRightRadius)
        || S.Present(cspBorderBottomLeftRadius) || S.Present(cspBorderBottomRightRadius);
}

} // namespace

void TImageElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    {
        TBorderOff off(FDrawBorder);
        TElement::DrawInline(Flow, DI);
    }
    if (Flags.Contains(efHasBorder) && BoxInView(DI.CX, DI.CY))
        DrawBorder(DI);
}

void TImageElement::DrawBlock(TFlow* Flow, const TQzDrawInfo& DI)
{
    if (Document && Document->Paged) {
        // Pages lay out only what they print: the box takes the picture's
        // size (with its edges) here.
        CalcImageSize();
        FOuterRect.Right = FOuterRect.Left + ContentWidth + InnerDeltaX() + OuterDeltaX();
        FOuterRect.Bottom = FOuterRect.Top + ContentHeight + InnerDeltaY() + OuterDeltaY();
    }
    {
        TBorderOff off(FDrawBorder);
        TElement::DrawBlock(Flow, DI);
    }
    if (Flags.Contains(efHasBorder))
        DrawBorder(DI);
}

void TImageElement::DrawBorder(const TQzDrawInfo& DI)
{
    if (FDrawBorder)
        TElement::DrawBorder(DI);
}

void TImageElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    if (TElementStyle* s = Style(); s && DI.ZIndex == s->ZIndex)
        DrawImage(InnerRect(), DI);
}

void TImageElement::ImageArrivedLate()
{
    if (const TElementPosition p = Style()->Position(); p != epAbsolute && p != epFixed)
        Document->SetNeedRecalc(true);
    Document->NeedRepaint = true;
    CalcImageSize();
}

void TImageElement::DrawImage(const plat::TRectF& R0, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    TElementStyle* s = Style();
    if (!doc || !s || !doc->ShowImages())
        return;
    // The cache let the image go (emptied, or replaced with the canvas
    // class) since the layout: the same address from the cache again.
    if (HI.Gone())
        LoadImage();
    if (InnerHeight == 0 && ImageReady(HI))
        ImageArrivedLate();
    plat::TRectF content;
    if (!PlaceContent(R0, DI, content))
        return;
    TQzCanvas& C = *doc->Surface;
    if (doc->LazyImageLoading && !HI) {
        LoadImage();
        if (ImageReady(HI))
            ImageArrivedLate();
    }
    const bool byReference = doc->CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfSupportsImageRef);
    if (HI && (ImageReady(HI) || (byReference && !HI->Loading()))) {
        if (HI->Animated)
            doc->Flags.Include(efHasAnimatedImages);
        {
            const bool clip = Flags.Contains(efHasBorder) || HasRadius(*s);
            replaced::TClipScope scope(C, clip ? CreateRadiusPath(Moved(BorderRect(), DI.CX, DI.CY), true) : nullptr);
            if (ContentWidth > 0 && ContentHeight > 0)
                C.DrawImage(HI, content, Flags.Contains(efDragMoved) ? 0.2f : s->CalculatedOpacity);
        }
        DrawSelectionTint(content);
    } else if (ContentWidth > 0 && ContentHeight > 0 && s->CalculatedOpacity > 0
        && ((!doc->BackgroundImageLoading && !doc->Paged) || replaced::NoImageOrFailed(HI)))
        DrawPlaceholder(content);
    if (doc->SizingElement == this)
        DrawSizingPreview(DI);
}

bool TImageElement::PlaceContent(const plat::TRectF& R, const TQzDrawInfo& DI, plat::TRectF& Content)
{
    const float x = R.Left + DI.CX, y = R.Top + DI.CY;
    Content = { x, y, x + ContentWidth, y + ContentHeight };
    return Document->Surface->DocumentRectInView(Content);
}

void TImageElement::DrawSelectionTint(const plat::TRectF& R)
{
    TQzDocument& doc = *Document;
    if (!doc.Selection || doc.Selection->Empty() || doc.HideSelection || !doc.Selection->InSelection(this))
        return;
    if (doc.BlendedSelection) {
        doc.AddSelectionRect(R);
        return;
    }
    TQzCanvas& C = *doc.Surface;
    const uint32_t highlight = ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT);
    C.FillRectangle(C.GetBrush((highlight & 0xFFFFFF) | 0x30000000), R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

void TImageElement::DrawPlaceholder(const plat::TRectF& R)
{
    TQzCanvas& C = *Document->Surface;
    const float w = R.Right - R.Left, h = R.Bottom - R.Top;
    // Small frames are solid; under a strong zoom the frame is a tint.
    const TQzMatrixData* m = C.CurrentMatrix();
    if (!m || m->m11 + m->m22 < 10) {
        TQzPen* pen = C.GetPen(0xFFDDDDDD, 1);
        pen->SetStyle(w > 20 || h > 20 ? TQzPenStyle::qpsDash : TQzPenStyle::qpsSolid);
        C.DrawRectangle(pen, R.Left, R.Top, w, h);
        pen->SetStyle(TQzPenStyle::qpsSolid);
    } else
        C.FillRectangle(C.GetBrush(0x50505050), R.Left, R.Top, w, h);
    if (replaced::NoImageOrFailed(HI))
        replaced::DrawAltText(*this, R);
}

void TImageElement::DrawSizingPreview(const TQzDrawInfo& DI)
{
    if (!ImageReady(HI))
        return;
    TQzDocument& doc = *Document;
    TQzCanvas& C = *doc.Surface;
    const plat::TRectF S = Moved(GetSizingRect(), SurfaceLeft(), SurfaceTop());
    if (!doc.SizingFreeAspect) {
        C.DrawImage(HI, S, 0.5f);
        return;
    }
    // What the crop cuts away is veiled: the border box less the dragged
    // rectangle (drawn the other way round).
    const plat::TRectF B = Moved(BorderRect(), DI.CX, DI.CY);
    std::unique_ptr<TQzPath> path = doc.CanvasClass()->PathClass()->Create(false);
    path->AddRectangle(B);
    path->MoveTo(S.Left, S.Top);
    path->LineTo(S.Left, S.Bottom);
    path->LineTo(S.Right, S.Bottom);
    path->LineTo(S.Right, S.Top);
    path->CloseFigure();
    C.FillPath(C.GetBrush(0xBBFFFFFF), path.get());
}

} // namespace qz
