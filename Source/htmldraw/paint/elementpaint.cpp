// The paint passes of an element: visibility, opacity and transform, the
// box (blur, shadow, background, border, outline), the overflow clip, the
// content, the designer marks, and link targets and areas for paged output.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/paint/paintvisits.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzutils/colorutils.h"
#include "qzutils/stackroom.h"

namespace qz {

namespace {

using layout::Moved;

// Paints an element and, through its flow, everything below it. Draw settles the origin,
// visibility, transform and opacity, then passes inline elements to DrawInline and all others to
// DrawBlock. DrawBlock paints the box, sets the clip and calls DrawInnerElements, whose flow
// painter comes back through DrawRun to Draw for each child. DI.ZIndex names the current pass: a
// box paints itself only when its own ZIndex matches. A parent has to be drawn before its
// children, as their opacity is multiplied from its CalculatedOpacity.
bool Clips(TElementOverflow O)
{
    return O == eoHidden || O == eoScroll || O == eoAuto;
}

// CurrentPC holds one bit for each pseudo-class, picked by its enum number.
bool HasLinkState(const TBaseElementStyle& S)
{
    return (S.CurrentPC & (1u << pcLink)) != 0;
}


// Saves the canvas state on construction and restores it on destruction
// (also when painting raises) when it saved.
struct TStateGuard {
    // Null until Save is called, so a box that sets no clip restores nothing.
    TQzCanvas* Canvas = nullptr;
    void Save(TQzCanvas* C)
    {
        Canvas = C;
        Canvas->SaveState();
    }
    ~TStateGuard()
    {
        if (Canvas)
            Canvas->RestoreState();
    }
};

} // namespace

// Counted per thread, by Draw for elements and by the flow painter for text blocks. The reference
// lets a caller reset the count as well as read it.
uint64_t& PaintVisits()
{
    thread_local uint64_t n = 0;
    return n;
}

void TElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    // Each level of a nested box costs some stack: near its end the
    // subtree goes on on a fresh one, as layout does.
    if (!StackRoomLeft(layout::kStackMargin)) {
        // The repeated call starts Draw from the top. Nothing has been done yet, so the event
        // fires and the visit counts once.
        CallOnFreshStack(layout::kFreshStackBytes, [&] { Draw(Flow, DI); });
        return;
    }
    TQzDocument* doc = Document;
    if (doc && doc->BeforeElementDraw)
        doc->BeforeElementDraw(this);
    TElementStyle* s = Style();
    if (!doc || !s)
        return;
    ++PaintVisits();
    // D gets the element's own origin, while DI stays as the caller gave it for the view test and
    // the inline pass test below.
    TQzDrawInfo D = DI;
    CalcDrawOrigin(D);
    // Has to come before efDrawn is set: the flag is what keeps a later Draw of the same element
    // from writing its anchors again.
    if (doc->Paged && !Flags.Contains(efDrawn))
        DrawAnchors();
    Flags.Include(efDrawn);
    if (s->Visibility == cvHidden || (s->Position() == epRunning && !doc->Paged)) {
        // Marks the flow as fully printed, so that paging does not wait for content that is never
        // painted.
        if (SelfFlow)
            SelfFlow->FirstNonPrintedBlock = SelfFlow->LastBlocktoPrint;
        HideControls();
        return;
    }
    // With both axes hidden nothing inside can show beyond the box, so the whole subtree is
    // dropped. Other boxes go on, as their content may overflow into the view.
    if (s->OverflowX() == eoHidden && s->OverflowY() == eoHidden && !BoxInView(DI.CX, DI.CY))
        return;
    const bool transformed = s->Display() != dsInline || IsReplacedElement() || s->HasTransform();
    if (transformed && !ApplyTransform(D.CX, D.CY))
        return;
    // Created only after ApplyTransform has succeeded, so a refused transform is not restored. It
    // covers the normal end as well as an exception from painting.
    struct TTransformGuard {
        TElement* E;
        ~TTransformGuard()
        {
            if (E)
                E->RestoreTransform();
        }
    } restore { transformed ? this : nullptr };

    if (doc->Paged && StartPage == -1)
        StartPage = doc->Page;
    const TElementStyle* ps = Parent() ? Parent()->Style() : nullptr;
    // Opacity multiplies down the tree: 0.5 inside a parent of 0.5 gives 0.25. The root starts
    // from the document's Opacity.
    s->CalculatedOpacity = s->Opacity() * (ps && this != doc ? ps->CalculatedOpacity : doc->Opacity);
    switch (s->Display()) {
    // An inline element paints in its own pass only. Blocks get every pass, as their descendants
    // may belong to another one.
    case dsInline:
        if (DI.ZIndex == s->ZIndex)
            DrawInline(Flow, D);
        break;
    case dsTable:
    case dsInlineTable: DrawTable(Flow, D); break;
    default: DrawBlock(Flow, D); break;
    }
}

void TElement::DrawTable(TFlow* Flow, const TQzDrawInfo& DI)
{
    DrawBlock(Flow, DI);
}

void TElement::DrawBlock(TFlow* Flow, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    // Outside its pass a box paints no decoration but still walks its content: a box of ZIndex 0
    // met in pass 2 lets its descendants of 2 paint. A stacking context returns instead, because
    // it runs the passes of its content itself when its own pass comes.
    const bool inPass = s->ZIndex == DI.ZIndex;
    if ((Flags.Contains(efStackingContext) && !inPass) || s->CalculatedOpacity == 0)
        return;
    const TDisplayStyle display = s->Display();
    // Rows and designer-selected boxes count as visible wherever they lie. The flag rules the
    // box's own painting, not its content.
    const bool visible = inPass
        && (Flags.Contains(efDesignerSelected) || display == dsTableRow || BoxInView(DI.CX, DI.CY));
    const bool clips = Clips(s->OverflowY()) || Clips(s->OverflowX());
    const bool zeroHeight = !doc->Paged && clips && BorderRect().Bottom - BorderRect().Top == 0;

    if (inPass && !zeroHeight && visible) {
        if (s->Present(cspFilter))
            DrawFilterBlur(DI);
        const bool tablePart = display == dsTableRow || display == dsTableCell;
        TElementShadow shadow {};
        // The shadow is read from the style inside the condition, so only when the property is
        // present and the box is no row or cell.
        const bool hasShadow = s->Present(cspBoxShadow) && !tablePart && !(shadow = s->BoxShadow()).IsEmpty();
        const bool background = Flags.Contains(efHasBackground) && !tablePart;
        // An inset shadow lies on top of the background, an outer one beneath it, hence the two
        // orders.
        if (hasShadow && shadow.Inset) {
            if (background)
                FillBackground(DI);
            DrawBoxShadow(DI, shadow);
        } else {
            if (hasShadow)
                DrawBoxShadow(DI, shadow);
            if (background)
                FillBackground(DI);
        }
        DrawBorder(DI);
        if (s->Present(cspOutline) || s->Present(cspOutlineStyle))
            DrawOutline(DI);
    }

    // Declared outside the if so that the clip lasts until the function returns, over content and
    // designer marks. Border, shadow and outline are painted before it and stay uncut.
    TStateGuard clip;
    if (clips) {
        // A visible axis is opened far beyond the box, so with overflow-x hidden and overflow-y
        // visible only the left and right sides cut.
        plat::TRectF R = Moved(PaddingRect(), DI.CX, DI.CY);
        if (s->OverflowX() == eoVisible)
            R.Left = -1000000, R.Right = 1000000;
        if (s->OverflowY() == eoVisible)
            R.Top = -1000000, R.Bottom = 1000000;
        if (!RectInView(R))
            return;
        // A static box met in a pass above its own ZIndex sets no clip.
        if (!zeroHeight && (s->Position() != epStatic || s->ZIndex >= DI.ZIndex)) {
            clip.Save(doc->Surface.get());
            // A box continued from an earlier page is clipped from the top of the surface.
            if (doc->Paged && !NotOnEarlierPage())
                R.Top = 0;
            if (s->OverflowX() == eoHidden && s->OverflowY() == eoHidden && s->Present(cspBorderTopLeftradius)) {
                std::unique_ptr<TQzPath> path = CreatePaddingRadiusPath(R);
                doc->Surface->IntersectClip(path.get());
            } else
                doc->Surface->IntersectClip(R);
        }
    }
    if (!zeroHeight)
        DrawInnerElements(Flow, DI);
    if (!visible || s->CalculatedOpacity == 0)
        return;
    if (Flags.Contains(efDesignerSelected))
        DrawDesignerSelection(DI);
    if (display == dsTableCell && IsTableCellClass())
        DrawCellDesignerMarks(DI);
}

void TElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    // The text of an inline box is not painted here: its container's flow draws it as separate
    // blocks. Only replaced elements have inner content to draw.
    if (Flags.Contains(efHasBackground))
        FillBackground(DI);
    if (Flags.Contains(efHasBorder))
        DrawBorder(DI);
    if (s->Present(cspOutline) || s->Present(cspOutlineStyle))
        DrawOutline(DI);
    if (IsReplacedElement())
        DrawInnerElements(Flow, DI);
    if (Flags.Contains(efDesignerSelected))
        DrawDesignerSelection(DI);
    if (HasLinkState(*s))
        DrawLinkAreas();
}

// The first run paints the inline box for all its lines. A later run only closes the link that
// DrawLinkAreas opened, so the text between them falls inside it.
void TElement::DrawRun(TFlow* Flow, TQzLineBlock* LB, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    if (!s || s->Display() != dsInline || LB == FirstRun())
        Draw(Flow, DI);
    else if (Document && Document->Paged && HasLinkState(*s))
        Document->Surface->EndLink();
}

void TElement::DrawAnchors()
{
    const plat::String id = GetAttribute(u"id");
    if (id.empty())
        return;
    const int first = StartLine(), last = EndLine();
    for (int L = first; L <= last; ++L)
        Document->Surface->DrawLink(Moved(Rects(L - first), SurfaceLeft(), SurfaceTop()), id, true);
}

void TElement::DrawLinkAreas()
{
    if (!Document->Paged)
        return;
    const plat::String href = GetAttribute(u"href");
    Document->Surface->BeginLink(href, GetAttribute(u"title"));
    const int first = StartLine(), last = EndLine();
    for (int L = first; L <= last; ++L)
        Document->Surface->DrawLink(Moved(Rects(L - first), SurfaceLeft(), SurfaceTop()), href, false);
}

// ---------------------------------------------------------------------------
// Designer marks

plat::TRectF TElement::GetSizingRect()
{
    TElementStyle* s = Style();
    plat::TRectF R = s->Display() == dsInline ? Rects(0) : FOuterRect;
    if (s->Resize() == erNone || Document->SizingHandle == 0)
        return R;
    // Handles are numbered row by row from the top left, without the centre: 1 to 3 on top, 4 and
    // 5 at the sides, 6 to 8 below. The edge opposite the dragged one stays put: handle 4 with
    // Right at 300 and a user width of 120 moves Left to 180. A user size of 0 leaves that
    // direction alone.
    const int h = Document->SizingHandle;
    const int w = UserWidth(), uh = UserHeight();
    if (w != 0) {
        if (h == 1 || h == 4 || h == 6)
            R.Left = R.Right - float(w);
        if (h == 3 || h == 5 || h == 8)
            R.Right = R.Left + float(w);
    }
    if (uh != 0) {
        if (h == 1 || h == 2 || h == 3)
            R.Top = R.Bottom - float(uh);
        if (h == 6 || h == 7 || h == 8)
            R.Bottom = R.Top + float(uh);
    }
    return R;
}

// X and Y are the centre and Size is half the side, so a Size of 5 gives a square of 10.
void TElement::DrawSelectionHandle(float X, float Y, int Size, uint32_t Color, TQzSelectHandleStyle Style)
{
    TQzCanvas& C = *Document->Surface;
    const float S = float(Size);
    if (Style == shiOS) {
        C.FillEllipse(C.GetBrush(Color), X - S, Y - S, 2 * S, 2 * S);
        C.FillEllipse(C.GetBrush(LightenColor(Color, 60)), X - 1 - S / 2, Y - 1 - S / 2, S / 2 + 1, S / 2 + 1);
        return;
    }
    C.FillRectangle(C.GetBrush(Color & 0x50FFFFFF), X - S, Y - S, 2 * S, 2 * S);
    C.DrawRectangle(C.GetPen(Color, 1), X - S, Y - S, 2 * S, 2 * S);
}

void TElement::DrawDesignerSelection(const TQzDrawInfo& DI)
{
    TQzDocument& doc = *Document;
    const uint32_t C = doc.DesignerSelectionColor;
    // A colour with zero alpha turns all these marks off, the sizing handles included.
    if ((C >> 24) == 0)
        return;
    TQzCanvas& canvas = *doc.Surface;
    const plat::TRectF R = Moved(GetSizingRect(), DI.CX, DI.CY);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    const TElementResize resize = Style()->Resize();
    const bool cell = IsTableCellClass();
    // The block highlight gives way to selected text and shows only while there is none.
    if (doc.HighlightCurrentBlock && (!doc.Selection || doc.Selection->Empty())) {
        if ((resize == erNone || cell) && W > 2 && H > 2)
            canvas.FillRectangle(canvas.GetBrush((C & 0xFFFFFF) | 0x10000000), R.Left + 1, R.Top + 1, W - 2, H - 2);
        TQzPen* pen = canvas.GetPen(C & 0x80FFFFFF, 1);
        pen->SetStyle(TQzPenStyle::qpsSolid);
        canvas.SetSmoothingMode(false);
        if (!cell)
            canvas.DrawRectangle(pen, R);
    }
    if (resize != erNone && !cell && doc.EnableResize()) {
        // This H is the handle colour and hides the height H above for the rest of the block.
        const uint32_t H = doc.SizingFreeAspect
            ? 0xA0FF5050
            : ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT);
        // Handles shrink with the square root of the scale: 5 at scale 1, and 2.5 rounded to 3 at
        // scale 4.
        const int S = int(std::lround(5 / std::sqrt(canvas.ScaleFactor())));
        const float midX = (R.Left + R.Right) / 2, midY = (R.Top + R.Bottom) / 2;
        // An image kept in proportion gets no side handles, only the corners below.
        if (!(ShownImage() && doc.ProportionalImageResize)) {
            if (resize == erBoth || resize == erHorizontal) {
                DrawSelectionHandle(R.Left, midY, S, H, shWindows);
                DrawSelectionHandle(R.Right, midY, S, H, shWindows);
            }
            if (resize == erBoth || resize == erVertical) {
                DrawSelectionHandle(midX, R.Top, S, H, shWindows);
                DrawSelectionHandle(midX, R.Bottom, S, H, shWindows);
            }
        }
        if (resize == erBoth) {
            canvas.DrawRectangle(canvas.GetPen(H, 1), R);
            DrawSelectionHandle(R.Left + 1, R.Top + 1, S, H, shWindows);
            DrawSelectionHandle(R.Right - 1, R.Top + 1, S, H, shWindows);
            DrawSelectionHandle(R.Left + 1, R.Bottom - 1, S, H, shWindows);
            DrawSelectionHandle(R.Right - 1, R.Bottom - 1, S, H, shWindows);
        }
    }
    canvas.SetSmoothingMode(true);
}

void TElement::DrawDesignerGrid(const TQzDrawInfo& DI)
{
    plat::TRectF R = Moved(BorderRect(), DI.CX, DI.CY);
    // Grows the box by half a pixel on each side: edges at 10 and 20 become 9.5 and 20.5.
    R = { R.Left - 0.5f, R.Top - 0.5f, R.Right + 0.5f, R.Bottom + 0.5f };
    TQzCanvas& canvas = *Document->Surface;
    canvas.DrawRectangle(canvas.GetPen(0xA0E0E0FF, 1), R);
}

} // namespace qz
