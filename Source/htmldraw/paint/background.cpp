// The background layers of an element: colour, image and gradient.

#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

namespace {

constexpr uint32_t clNoColor = 0x1FFFFFFFu;

bool PaintableColor(uint32_t C)
{
    return C != clNoColor && (C >> 24) != 0;
}

plat::TRectF MovedBy(plat::TRectF R, float DX, float DY)
{
    R.Left += DX, R.Right += DX;
    R.Top += DY, R.Bottom += DY;
    return R;
}

} // namespace

void TElement::FillBackground(const TQzDrawInfo& DI)
{
    TElementStyle* S = Style();
    if (!S || !Document || !Document->Surface || !S->BackgroundPresent())
        return;
    if (!BoxInView(DI.CX, DI.CY) || S->Opacity() == 0)
        return;
    const uint32_t Color = S->BackgroundColor();
    if (!PaintableColor(Color))
        return;
    TQzCanvas& C = *Document->Surface;
    TQzBrush* Brush = S->CreateBGColorBrush(Color, S->CalculatedOpacity);
    C.SetSmoothingMode(false);
    C.FillRectangle(Brush, MovedBy(BorderRect(), DI.CX, DI.CY));
    C.SetSmoothingMode(true);
}

void TElement::DrawBackgroundImage(const plat::TRectF& R, TBaseElementStyle* AStyle, bool TransitionPass, float Opacity)
{
    (void)R, (void)AStyle, (void)TransitionPass, (void)Opacity;
}

} // namespace qz
