// The blended selection: the pieces the painters collected during one paint
// are merged into line rectangles and filled as one outlined region.

#include <algorithm>

#include "htmldraw/document/document.h"
#include "platform/graphics/syscolors.h"
#include "qzcanvas/path/path.h"

namespace qz {

namespace {

// Turns the document's SelectionRects into one closed path and paints it in two tones of the
// system highlight colour. PaintSelectionRegion drives the steps: the list is merged in place,
// OutlineRight starts the figure and ends at the last rectangle's top left, and OutlineLeft
// continues from that point back up to the first. Both outline helpers need a list that is not
// empty, and they rely on its order.
float Overlap(const plat::TRectF& A, const plat::TRectF& B)
{
    return std::max(0.0f, std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top));
}

// The system highlight colour with the alpha byte.
uint32_t HighlightColor(uint8_t Alpha)
{
    const uint32_t bgr = plat::GetSysColor(plat::COLOR_HIGHLIGHT);
    // GetSysColor gives red in the low byte, while the result has blue there: 0x00D77800 with
    // alpha 0x40 becomes 0x400078D7.
    const uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return uint32_t(Alpha) << 24 | r << 16 | g << 8 | b;
}

// The right side from the first rectangle down to the last.
void OutlineRight(TQzPath& P, const std::vector<plat::TRectF>& R)
{
    P.MoveTo(R[0].Left, R[0].Top);
    P.LineTo(R[0].Right, R[0].Top);
    P.LineTo(R[0].Right, R[0].Bottom);
    for (size_t i = 1; i < R.size(); ++i) {
        const plat::TRectF &p = R[i - 1], &c = R[i];
        if (c.Right != p.Right) {
            if (c.Top > p.Bottom)
                P.LineTo(p.Right, c.Top);
            // The two overlap vertically. A wider p is left along its bottom edge, then the path
            // climbs to c.Top; a narrower p is traced round once more, so the path reaches c.Top
            // on p's right side.
            if (p.Bottom > c.Top) {
                if (p.Right > c.Right) {
                    const float x = std::max(c.Right, p.Left);
                    P.LineTo(x, p.Bottom);
                    P.LineTo(x, c.Top);
                } else {
                    P.LineTo(p.Left, p.Bottom);
                    P.LineTo(p.Left, p.Top);
                    P.LineTo(p.Right, p.Top);
                    P.LineTo(p.Right, c.Top);
                }
            }
            P.LineTo(c.Right, c.Top);
        }
        P.LineTo(c.Right, c.Bottom);
    }
    P.LineTo(R.back().Left, R.back().Bottom);
    P.LineTo(R.back().Left, R.back().Top);
}

// The left side from the second-to-last rectangle back up to the first.
void OutlineLeft(TQzPath& P, const std::vector<plat::TRectF>& R)
{
    size_t below = R.size() - 1;
    for (size_t i = R.size() - 1; i-- > 0;) {
        const plat::TRectF &c = R[i], &n = R[below];
        // Skipped without moving below, so the next rectangle up is still joined to the last one
        // outlined.
        if (c.Bottom > n.Bottom)
            continue;
        if (c.Left != n.Left) {
            if (c.Bottom <= n.Top)
                P.LineTo(n.Left, c.Bottom);
            if (c.Bottom > n.Top) {
                if (n.Left >= c.Left) {
                    const float y = std::max(n.Top, c.Top), x = std::min(n.Left, c.Right);
                    P.LineTo(n.Left, y);
                    P.LineTo(x, y);
                    P.LineTo(x, c.Bottom);
                } else
                    P.LineTo(c.Left, n.Top);
            }
            P.LineTo(c.Left, c.Bottom);
        }
        P.LineTo(c.Left, c.Top);
        below = i;
    }
}

} // namespace

void TQzDocument::MergeSelectionRects(std::vector<plat::TRectF>& Rects)
{
    for (size_t i = 0; i < Rects.size(); ++i) {
        plat::TRectF& ri = Rects[i];
        size_t j = i + 1;
        while (j < Rects.size()) {
            const plat::TRectF& rj = Rects[j];
            const float half = std::max(ri.Bottom - ri.Top, rj.Bottom - rj.Top) / 2;
            // Heights 0..20 and 5..21 overlap by 15, more than half of 20, so they join as 0..21.
            // The grown ri is then tested against the next neighbour, and the first misfit ends
            // its run.
            if (!(rj.Left >= ri.Left && Overlap(ri, rj) > half))
                break;
            ri = { ri.Left, std::min(ri.Top, rj.Top), std::max(ri.Right, rj.Right), std::max(ri.Bottom, rj.Bottom) };
            Rects.erase(Rects.begin() + std::ptrdiff_t(j));
        }
    }
}

void TQzDocument::PaintSelectionRegion()
{
    // The outlines read R[0] and R.size() - 1, which an empty list does not have.
    if (SelectionRects.empty())
        return;
    MergeSelectionRects(SelectionRects);
    std::unique_ptr<TQzPath> path = FCanvasClass->PathClass()->Create(false);
    // Where the outline goes round a rectangle twice, an even-odd fill would leave it empty.
    path->SetFillModeWinding(true);
    OutlineRight(*path, SelectionRects);
    OutlineLeft(*path, SelectionRects);
    path->CloseFigure();
    Surface->SetSmoothingMode(false);
    Surface->FillPath(Surface->GetBrush(HighlightColor(0x40)), path.get());
    Surface->DrawPath(Surface->GetPen(HighlightColor(0xFF), 1), path.get());
}

} // namespace qz
