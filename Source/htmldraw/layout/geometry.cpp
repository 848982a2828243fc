// Element geometry: where a box's coordinate origin lies in the document,
// on the drawing surface and on the device; the element's own transform;
// whether it is in view; whether a point hits it; its scroll offsets.
//
// The positions walk up the chain of containers in a loop rather than by
// recursion, so that a tree nested a hundred thousand levels deep costs
// time, not stack.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "htmlcss/value/elementshadow.h"
#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmlpars/tree/treeedits.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzutils/numtext.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;

namespace {



TElementPosition PositionOf(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    return s ? s->Position() : epStatic;
}

bool Dragged(TElement* E)
{
    return E->Flags.Contains(efDrag) && E->Flags.Contains(efDragMoved);
}

bool SetSide(TBaseElementStyle* s, TCSSProperty P)
{
    if (!s || !s->Present(P))
        return false;
    TMeasure m = P == cspLeft ? s->Left() : P == cspRight ? s->Right() : P == cspTop ? s->Top() : s->Bottom();
    return !m.GetAuto();
}

// The nearest ancestor whose display makes it the static reference of an
// absolute box with no offsets on an axis.
TElement* StaticAncestor(TElement* E)
{
    for (TElement* p = E->Parent(); p; p = p->Parent()) {
        TBaseElementStyle* s = p->BaseStyle();
        if (p->IsText() || !s)
            continue;
        if (OneOf(s->Display(), { dsBlock, dsInlineBlock, dsTable, dsTableRow, dsTableRowGroup, dsTableCell,
                                           dsListItem, dsFlex, dsInlineTable }))
            return p;
    }
    return nullptr;
}

bool IsRunningHeading(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    return s && s->RunningBlock() == u"heading";
}

int RoundAway(float v)
{
    return int(std::lround(v));
}

TFlow* ContainerFlow(TElement* E)
{
    TElement* c = ElementCast(E->FContainer);
    if (!c)
        return nullptr;
    if (c->SelfFlow)
        return c->SelfFlow.get();
    return c->Document == c ? c->Document->RootFlow.get() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Positions

// One walk for both axes: every step is either final or "a constant plus
// the position of some ancestor", which the loop continues with. Without
// StartShift a sticky Start is taken where the flow put it.
static float RealPosition(TElement* Start, bool Vertical, bool StartShift = true)
{
    float acc = 0;
    TElement* E = Start;
    while (E) {
        TQzDocument* doc = E->Document;
        const float docOffset = doc ? (Vertical ? doc->FDocOffsetY : doc->FDocOffsetX) : 0;
        const float drag = doc && Dragged(E) ? float(Vertical ? doc->DragY : doc->DragX) : 0;
        TElement* c = ElementCast(E->FContainer);
        TBaseElementStyle* s = E->BaseStyle();
        const TElementPosition pos = PositionOf(E);
        if (pos == epFixed)
            return acc + drag - docOffset;
        if (pos == epRunning && doc) {
            if (!Vertical)
                return acc - float(doc->PageMargins[3]);
            if (IsRunningHeading(E))
                return acc - float(doc->PageMargins[0]) - docOffset;
            if (doc->Paged)
                return acc + doc->PageHeightPixels - float(doc->PageMargins[2]) - float(doc->PageMargins[0])
                    - docOffset;
            acc -= docOffset;
        } else if (pos == epAbsolute && c && c != E) {
            acc += drag;
            const bool offsets = Vertical ? SetSide(s, cspTop) || SetSide(s, cspBottom)
                                          : SetSide(s, cspLeft) || SetSide(s, cspRight);
            if (!offsets) {
                if (TElement* a = StaticAncestor(E)) {
                    acc += Vertical ? a->PaddingRect().Top + a->VDelta : a->PaddingRect().Left;
                    E = a;
                    continue;
                }
            } else {
                // Offsets place it in its containing block: a padding box
                // or the view at the document's origin.
                TElement* a = AbsoluteContainingBox(E);
                if (!a)
                    return acc;
                acc += Vertical ? a->PaddingRect().Top + a->VDelta : a->PaddingRect().Left;
                E = a;
                continue;
            }
        } else if (pos == epRelative) {
            acc += drag;
            if (s->Sticky && (E != Start || StartShift))
                acc += StickyShift(E, Vertical);
        }
        // The base: the container's content origin, less its scrolling.
        if (!c || c == E)
            return acc;
        if (layout::IsRowGroup(c)) {
            E = c;
            continue;
        }
        if (Vertical) {
            acc += c->FOuterRect.Top + c->TopDelta();
            const bool floated = s && (s->Float() == fLeft || s->Float() == fRight);
            const bool cell = c->BaseStyle() && c->BaseStyle()->Display() == dsTableCell;
            if (!floated || cell)
                acc += c->VDelta;
            if (c->OverflowData())
                acc -= float(c->OverflowData()->VOffset);
        } else {
            acc += c->FOuterRect.Left + c->LeftDelta();
            if (c->OverflowData())
                acc -= float(c->OverflowData()->HOffset);
        }
        // Text elements answer for themselves (their container's origin).
        if (c->IsText())
            return acc + (Vertical ? c->RealTop() : c->RealLeft());
        E = c;
    }
    return acc;
}

// Both axes in one walk, where the walk is the same for both: up through
// static and relatively positioned boxes, adding what RealPosition adds on
// each axis, in its order. Anything else (a box placed out of the flow, a
// text as a container) takes the walk of each axis on its own.
static void RealPositions(TElement* Start, float& X, float& Y)
{
    float x = 0, y = 0;
    for (TElement* E = Start; E;) {
        TBaseElementStyle* s = E->BaseStyle();
        const TElementPosition pos = s ? s->Position() : epStatic;
        if ((pos != epStatic && pos != epRelative) || (s && s->Sticky)) {
            X = RealPosition(Start, false);
            Y = RealPosition(Start, true);
            return;
        }
        if (pos == epRelative) {
            TQzDocument* doc = E->Document;
            x += doc && Dragged(E) ? float(doc->DragX) : 0;
            y += doc && Dragged(E) ? float(doc->DragY) : 0;
        }
        TElement* c = ElementCast(E->FContainer);
        if (!c || c == E)
            break;
        if (layout::IsRowGroup(c)) {
            E = c;
            continue;
        }
        y += c->FOuterRect.Top + c->TopDelta();
        const bool floated = s && (s->Float() == fLeft || s->Float() == fRight);
        const bool cell = c->BaseStyle() && c->BaseStyle()->Display() == dsTableCell;
        if (!floated || cell)
            y += c->VDelta;
        x += c->FOuterRect.Left + c->LeftDelta();
        if (c->OverflowData()) {
            y -= float(c->OverflowData()->VOffset);
            x -= float(c->OverflowData()->HOffset);
        }
        if (c->IsText()) {
            X = RealPosition(Start, false);
            Y = RealPosition(Start, true);
            return;
        }
        E = c;
    }
    X = x;
    Y = y;
}

namespace {

// The side set on an axis, in pixels (percentages of the scrollport's
// size); false when it is auto or not given.
bool Inset(TBaseElementStyle& S, TCSSProperty P, float Ref, float& Px)
{
    if (!SetSide(&S, P))
        return false;
    TMeasure m = P == cspLeft ? S.Left() : P == cspRight ? S.Right() : P == cspTop ? S.Top() : S.Bottom();
    if (m.FMUnit == muPercent)
        m.Parent = &Ref;
    Px = m.AsPixels();
    return true;
}

} // namespace

float layout::StickyShift(TElement* E, bool Vertical)
{
    TBaseElementStyle* s = E->BaseStyle();
    TQzDocument* doc = E->Document;
    // An inline sticky box is painted by its lines, where it stays.
    if (!s || !s->Sticky || !doc || doc->Paged || E->IsText() || s->Display() == dsInline)
        return 0;
    // The scrollport less its padding, as Chromium takes it: of the nearest
    // ancestor that clips or scrolls, else the view.
    float portStart = 0, portEnd = 0;
    TElement* scroller = nullptr;
    for (TElement* p = E->Parent(); p && p != doc; p = p->Parent()) {
        TBaseElementStyle* ps = p->BaseStyle();
        if (!p->IsText() && ps && (ps->OverflowX() != eoVisible || ps->OverflowY() != eoVisible)) {
            scroller = p;
            break;
        }
    }
    if (scroller) {
        const plat::TRectF pad = scroller->PaddingRect();
        const float origin = Vertical ? scroller->RealTop() : scroller->RealLeft();
        portStart = origin + (Vertical ? pad.Top + scroller->PaddingTop : pad.Left + scroller->PaddingLeft());
        portEnd = origin + (Vertical ? pad.Bottom - scroller->PaddingBottom : pad.Right - scroller->PaddingRight());
    } else {
        portStart = -(Vertical ? doc->FDocOffsetY : doc->FDocOffsetX);
        portEnd = portStart + float(Vertical ? doc->ScaledClientHeight : doc->ScaledClientWidth);
    }
    const float origin = RealPosition(E, Vertical, false);
    const plat::TRectF border = E->BorderRect();
    const float start = origin + (Vertical ? border.Top : border.Left);
    const float end = origin + (Vertical ? border.Bottom : border.Right);
    const float marginStart = origin + (Vertical ? E->FOuterRect.Top : E->FOuterRect.Left);
    const float marginEnd = origin + (Vertical ? E->FOuterRect.Bottom : E->FOuterRect.Right);
    // The containing block: the container's content box, which starts at
    // the origin of E's coordinates.
    TStyledHTMLNode* c = E->FContainer;
    float cbEnd = origin;
    if (c && c != E) {
        const float inner = Vertical ? c->InnerHeight : c->InnerWidth;
        const float content = Vertical ? c->ContentHeight : c->ContentWidth;
        cbEnd = origin + (c == scroller ? std::max(inner, content) : inner);
    }
    const float size = portEnd - portStart;
    float shift = 0, inset = 0;
    // The end inset first: the start one wins where both apply.
    if (Inset(*s, Vertical ? cspBottom : cspRight, size, inset) && end > portEnd - inset)
        shift = std::min(0.0f, std::max(portEnd - inset - end, origin - marginStart));
    if (Inset(*s, Vertical ? cspTop : cspLeft, size, inset) && start < portStart + inset)
        shift = std::max(0.0f, std::min(portStart + inset - start, cbEnd - marginEnd));
    return shift;
}

float TElement::RealLeft()
{
    return RealPosition(this, false);
}

float TElement::RealTop()
{
    return RealPosition(this, true);
}

float TElement::SurfaceLeft()
{
    const TElementPosition pos = PositionOf(this);
    if (Document && pos == epFixed)
        return -Document->FDocOffsetX;
    if (Document && pos == epRunning)
        return -Document->FDocOffsetX - float(Document->PageMargins[3]);
    return RealLeft();
}

float TElement::SurfaceTop()
{
    const TElementPosition pos = PositionOf(this);
    if (Document && pos == epFixed)
        return -Document->FDocOffsetY;
    if (Document && pos == epRunning) {
        const int* m = Document->PageMargins;
        if (IsRunningHeading(this))
            return -Document->FDocOffsetY - float(m[0]);
        return Document->PageHeightPixels - float(m[2]) - Document->FDocOffsetY - float(m[0]);
    }
    return RealTop();
}

plat::TPoint TElement::AbsolutePosition()
{
    const plat::TRectF r = Rects(0);
    const float scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1;
    const float ox = Document ? Document->FDocOffsetX : 0, oy = Document ? Document->FDocOffsetY : 0;
    return { RoundAway((SurfaceLeft() + r.Left + ox) * scale), RoundAway((SurfaceTop() + r.Top + oy) * scale) };
}

plat::TPoint TElement::ClientToDestCanvas(plat::TPoint P)
{
    const float x = float(P.X) + RealLeft() + (Document ? Document->FDocOffsetX : 0);
    const float y = float(P.Y) + RealTop() + (Document ? Document->FDocOffsetY : 0);
    if (Document && Document->Surface)
        return { Document->Surface->Scale(x), Document->Surface->Scale(y) };
    return { int(numtext::RoundHalfEven(x)), int(numtext::RoundHalfEven(y)) };
}

plat::TPoint TElement::ClienttoDocument(plat::TPoint P)
{
    return { int(numtext::RoundHalfEven(double(P.X) + RealLeft() + FOuterRect.Left)),
        int(numtext::RoundHalfEven(double(P.Y) + RealTop() + FOuterRect.Top)) };
}

int TElement::ControlLeft()
{
    TBaseElementStyle* s = BaseStyle();
    const float scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1;
    const float vx = Document ? float(Document->Scene.ViewPort.Left) : 0;
    const float ox = Document ? Document->FDocOffsetX : 0;
    const bool inlineLike = s && OneOf(s->Display(), { dsInline, dsInlineBlock, dsInlineFlex, dsInlineTable });
    const float x = inlineLike ? Rects(0).Left + PaddingLeft() : InnerRect().Left;
    return int(numtext::RoundHalfEven(vx + (ox + RealLeft() + x) * scale));
}

int TElement::ControlTop()
{
    const float scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1;
    const float vy = Document ? float(Document->Scene.ViewPort.Top) : 0;
    const float oy = Document ? Document->FDocOffsetY : 0;
    return int(numtext::RoundHalfEven(vy + (oy + RealTop() + InnerRect().Top) * scale));
}

plat::TRectF TElement::GetBoundingClientRect()
{
    plat::TRectF r = BorderRect();
    r = Moved(r, SurfaceLeft(), SurfaceTop());
    for (TElement* e = this; e; e = e->Parent())
        if (e->MJoint()) {
            r = e->MJoint()->TransformRect(r);
            break;
        }
    if (Document && Document->Surface)
        r = Document->Surface->RootMatrix.TransformRect(r);
    return r;
}

// ---------------------------------------------------------------------------
// The rectangle of one line

plat::TRectF TElement::Rects(int Line)
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || s->Display() != dsInline || LineBlocks.Count() < 2)
        return BorderRect();
    TQzLineBlock* B = LineBlocks[0];
    TFlow* flow = ContainerFlow(this);
    const int S = StartLine();
    if (!flow || S < 0 || S >= flow->LineCount()) {
        plat::TRectF r = B->R();
        if (Flags.Contains(efVertical))
            r = { r.Top, r.Left, r.Top + (r.Bottom - r.Top), r.Left + (r.Right - r.Left) };
        return r;
    }
    const int L = S + Line;
    plat::TRectF r {};
    // The first block's top is the border top (its ascent counts the top
    // border) while its height is the content's: the rectangle is the
    // border box of the run on every line, so both borders are added below.
    // A border does not move a line's baseline, so the block keeps its
    // distance from the baseline line by line.
    if (Line == 0) {
        r.Top = B->Top;
        r.Bottom = B->Top + B->LogicalHeight() + BorderTop + BorderBottom;
    } else if (L < flow->LineCount()) {
        const TQzLineInfo& ls = flow->Lines[size_t(S)];
        const TQzLineInfo& ll = flow->Lines[size_t(L)];
        r.Top = ll.Y + ll.Ascent - (ls.Y + ls.Ascent - B->Top);
        r.Bottom = r.Top + InnerHeight + BorderTop + BorderBottom;
    }
    TQzLineBlock* last = LineBlocks[1];
    bool any = false;
    TQzLineBlock* lastCounted = nullptr;
    // A blank hanging past the line end has a negative width: it takes no
    // room, so it neither widens the rectangle nor is taken off again.
    const auto room = [](const TQzLineBlock* b) { return std::max(0.0f, b->XSize()); };
    for (TQzLineBlock* b = B; b; b = b->NextBlock()) {
        if (b->Line == L && b->InFlow()) {
            if (!any) {
                r.Left = b->X();
                r.Right = b->X() + room(b);
                any = true;
            } else {
                r.Left = std::min(r.Left, b->X());
                r.Right = std::max(r.Right, b->X() + room(b));
            }
            lastCounted = b;
        }
        if (b == last)
            break;
    }
    // A collapsible space before a wrap is not shown; kept blanks (pre,
    // pre-wrap) stay in the box, hanging past the line's end.
    const bool kept = lastCounted && (lastCounted->WhiteSpace() == wsPre || lastCounted->WhiteSpace() == wsPreWrap);
    if (lastCounted && lastCounted->Has(trfSpace) && L != EndLine() && !kept)
        r.Right -= room(lastCounted);
    if (Line == 0)
        r.Left += MarginLeft;
    if (L == EndLine())
        r.Right -= MarginRight;
    r.Top -= PaddingTop;
    r.Bottom += PaddingBottom;
    return r;
}

// ---------------------------------------------------------------------------
// Transforms

void TElement::GetTransformOrigin(float& OX, float& OY, float CX, float CY, TTransform& T)
{
    const plat::TRectF R = BorderRect();
    float w = R.Right - R.Left, h = R.Bottom - R.Top;
    const auto along = [](TMeasure& m, float lo, float size, float* ref, TMeasureFlag low, TMeasureFlag high) {
        if (m.Flags.Contains(low))
            return lo;
        if (m.Flags.Contains(high))
            return lo + size;
        if (m.Flags.Contains(mfCenter) && m.FMUnit != muPercent && m.FValue == 0)
            return lo + size / 2;
        m.Parent = ref;
        return lo + m.AsPixels();
    };
    OX = along(T.OriginX, R.Left, w, &w, mfLeft, mfRight) + CX;
    OY = along(T.OriginY, R.Top, h, &h, mfTop, mfBottom) + CY;
}

namespace {

float Arg(TTransformItem& I, size_t N)
{
    return N < I.Args.size() ? I.Args[N].AsPixels() : 0;
}

// The argument as a plain number (scales, angles in degrees).
float Number(TTransformItem& I, size_t N)
{
    return N < I.Args.size() ? I.Args[N].FValue : 0;
}

constexpr float kDegToRad = float(3.14159265358979323846 / 180.0);

} // namespace

bool TElement::CalcTransformMatrix(float CX, float CY)
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || !s->HasTransform()) {
        ResetM();
        SetMJoint(nullptr);
        return true;
    }
    TQzMatrixData& M = EditM();
    M.Reset();
    bool result = true;
    TTransform T;
    s->GetTransform(T, true);
    // Percentages refer to the border box, unless the origin's override
    // measures them across a reference box of its own (HTML inside SVG:
    // the svg's viewport).
    T.RefWidth = CalcWidth() - MarginLeft - MarginRight;
    T.RefHeight = CalcHeight() - MarginTop - MarginBottom;
    float ox = 0, oy = 0;
    GetTransformOrigin(ox, oy, CX, CY, T);
    const bool shifted = ox != 0 || oy != 0;
    if (shifted)
        M.Translate(-ox, -oy);
    for (auto it = T.Items.rbegin(); it != T.Items.rend(); ++it) {
        TTransformItem& I = *it;
        if (I.Args.empty())
            continue;
        for (TMeasure& a : I.Args)
            if (a.FMUnit == muPercent)
                a.Parent = &T.RefWidth;
        if (I.TransformType == ttTranslateY || I.TransformType == ttTranslate || I.TransformType == ttTranslate3d) {
            const size_t yArg = I.TransformType == ttTranslateY ? 0 : 1;
            if (yArg < I.Args.size() && I.Args[yArg].FMUnit == muPercent)
                I.Args[yArg].Parent = &T.RefHeight;
        }
        switch (I.TransformType) {
        case ttTranslate:
        case ttTranslate3d:
            M.Translate(Arg(I, 0), Arg(I, 1));
            break;
        case ttTranslateX:
            M.Translate(Arg(I, 0), 0);
            break;
        case ttTranslateY:
            M.Translate(0, Arg(I, 0));
            break;
        case ttRotate: {
            const float a = Number(I, 0);
            if (a == 0)
                break;
            if (I.Args.size() >= 3) {
                const float cx = Number(I, 1), cy = Number(I, 2);
                M.Translate(-cx, -cy);
                M.Rotate(a);
                M.Translate(cx, cy);
            } else
                M.Rotate(a);
            break;
        }
        case ttRotateX: {
            const float a = Number(I, 0);
            if (a != 0)
                M.Scale(1, std::cos(a * kDegToRad));
            break;
        }
        case ttScale: {
            const float sx = Number(I, 0), sy = I.Args.size() > 1 ? Number(I, 1) : sx;
            if (sx == 1 && sy == 1)
                break;
            M.Scale(sx, sy);
            if (sx == 0 || sy == 0)
                result = false;
            break;
        }
        case ttScaleX:
            if (Number(I, 0) != 1)
                M.Scale(Number(I, 0), 1);
            break;
        case ttScaleY:
            if (Number(I, 0) != 1)
                M.Scale(1, Number(I, 0));
            break;
        case ttMatrix: {
            TQzMatrixData m;
            m.Init(Number(I, 0), Number(I, 1), Number(I, 2), Number(I, 3), Number(I, 4), Number(I, 5));
            // M followed by that matrix: the matrix acts after what is there.
            m.Multiply(M);
            M = m;
            break;
        }
        default: // translateZ, skew
            break;
        }
    }
    if (shifted)
        M.Translate(ox, oy);
    return result;
}

bool TElement::ApplyTransform(float CX, float CY)
{
    const bool r = CalcTransformMatrix(CX, CY);
    if (M().Flags != TQzMatrixFlag::mfIdentity) {
        InitJointMatrix();
        // M followed by the ancestors' joint matrix.
        TQzMatrixData joint = MJoint()->Matrix;
        TQzMatrixData own = M();
        joint.Multiply(own);
        MJoint()->Matrix = joint;
        if (r && Document && Document->Surface) {
            Document->Surface->SaveState();
            Document->Surface->MatrixTransform(M(), true);
        }
    } else
        SetMJoint(nullptr);
    return r;
}

void TElement::RestoreTransform()
{
    if (M().Flags != TQzMatrixFlag::mfIdentity && Document && Document->Surface)
        Document->Surface->RestoreState();
}

void TElement::InitJointMatrix()
{
    SetMJoint(nullptr);
    for (TElement* p = Parent(); p; p = p->Parent())
        if (p->MJoint()) {
            SetMJoint(p->MJoint()->Clone());
            return;
        }
    SetMJoint(std::make_unique<TQzCustomMatrix>());
}

void TElement::InverseTransformPoint(plat::TPointF& P)
{
    if (M().Flags == TQzMatrixFlag::mfIdentity)
        return;
    TQzMatrixData inv = M();
    if (std::abs(inv.Determinant()) < 1e-4f)
        return;
    inv.Inverse();
    P = inv.TransformPoint(P);
}

plat::TPointF TElement::TransformByParents(plat::TPointF P)
{
    for (TElement* p = Parent(); p; p = p->Parent())
        if (p->MJoint())
            return p->MJoint()->TransformPoint(P);
    return P;
}

// ---------------------------------------------------------------------------
// View tests

bool layout::IsRowGroup(TElement* E)
{
    TBaseElementStyle* s = E->IsText() ? nullptr : E->BaseStyle();
    return s && s->Display() == dsTableRowGroup;
}

namespace {

// The canvas blurs a shadow out to three blur lengths beyond its offset
// box; a pixel more holds the rounding.
float ShadowReach(TElementShadow Shadow)
{
    return std::ceil(3 * std::max(0.0f, Shadow.Blur.AsPixels())
               + std::max(std::abs(Shadow.X.AsPixels()), std::abs(Shadow.Y.AsPixels())))
        + 1;
}

} // namespace

float layout::BoxShadowReach(TBaseElementStyle& S)
{
    return S.NoShadow() ? 0 : ShadowReach(S.BoxShadow());
}

float layout::TextShadowReach(TBaseElementStyle& S)
{
    return S.NoTextShadow() ? 0 : ShadowReach(S.TextShadow());
}

float layout::OutlineReach(TBaseElementStyle& S)
{
    if (!S.Present(cspOutline) && !S.Present(cspOutlineStyle))
        return 0;
    float offset = 0;
    if (const PCSSValue v = S.Present(cspOutlineOffset) ? S.FindOwnProp(cspOutlineOffset) : nullptr;
        v && !v->Tokens.empty())
        offset = v->CompiledFloat();
    return S.OutlineWidthPx() + std::abs(offset) + 1;
}

bool TElement::BoxInView(float X, float Y)
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || (Document && Document->Body() == this) || s->Position() == epRunning)
        return true;
    plat::TRectF R {};
    if (s->Display() != dsInline) {
        R = BorderRect();
        R = Moved(R, X, Y);
        if (const float grow = std::max(BoxShadowReach(*s), OutlineReach(*s)); grow > 0)
            R = { R.Left - grow, R.Top - grow, R.Right + grow, R.Bottom + grow };
    } else if (IsReplacedElement()) {
        for (int i = 0; i < LineBlocks.Count(); ++i) {
            plat::TRectF r = LineBlocks[i]->R();
            r = Moved(r, X, Y);
            r.Top -= PaddingTop + BorderTop;
            r.Bottom = r.Top + CalcHeight();
            if (RectInView(r))
                return true;
        }
        return false;
    } else {
        if (LineBlocks.Count() == 0)
            return false;
        TQzLineBlock* b0 = LineBlocks[0];
        R = b0->R();
        if (LineBlocks.Count() > 1) {
            TQzLineBlock* b1 = LineBlocks[1];
            const plat::TRectF r1 = b1->R();
            R.Right = std::max(R.Right, r1.Right);
            R.Bottom = std::max(R.Bottom, r1.Bottom);
            if (b1->Line != b0->Line) {
                R.Left = 0;
                TStyledHTMLNode* c = FContainer;
                R.Right = c ? c->CalcWidth() : R.Right;
            }
        }
        // The line blocks hold the content's height: the background covers
        // the padding and borders above and below it too, which a line
        // does not make room for.
        R.Top -= PaddingTop + BorderTop;
        R.Bottom += PaddingBottom + BorderTop + BorderBottom;
        if (const float grow = OutlineReach(*s); grow > 0)
            R = { R.Left - grow, R.Top - grow, R.Right + grow, R.Bottom + grow };
        R = Moved(R, X, Y);
    }
    return RectInView(R);
}

bool TElement::RectInView(const plat::TRectF& R)
{
    return !Document || !Document->Surface || Document->Surface->DocumentRectInView(R);
}

bool TElement::RectInView(const plat::TRect& R)
{
    return RectInView(plat::TRectF { float(R.Left), float(R.Top), float(R.Right), float(R.Bottom) });
}

bool TElement::InView()
{
    return BoxInView(SurfaceLeft(), SurfaceTop());
}

bool TElement::InFixedBox()
{
    const TElementPosition pos = PositionOf(this);
    if (pos == epFixed || pos == epRunning)
        return true;
    if (!Document || !Document->HasFixedAttachment)
        return false;
    for (TElement* c = ElementCast(FContainer); c; c = ElementCast(c->FContainer)) {
        const TElementPosition p = PositionOf(c);
        if (p == epFixed || p == epRunning)
            return true;
        if (c->FContainer == c)
            break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Hit tests

namespace {

// The rectangle test of the point-in-rectangle convention: left and top
// edges in, right and bottom edges out.
bool Contains(const plat::TRectF& R, float X, float Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

bool HitVisible(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    return s && s->Display() != dsNone && E->Flags.Contains(efVisible) && E->Flags.Contains(efDrawn)
        && !E->Flags.Contains(efDragMoved);
}

bool Resizing(TElement* E)
{
    return E->Flags.Contains(efHSizeTracking) || E->Flags.Contains(efVSizeTracking);
}

} // namespace

bool TElement::HitTest(float X, float Y, bool SelfOnly, bool Outside)
{
    if (!HitVisible(this))
        return false;
    return IsPointInside(X, Y, RealLeft(), RealTop(), SelfOnly, Outside);
}

// An inline element over several lines of its container's flow: each line
// from the element's first block (or the line's first box) to its last.
static bool InsideInlineLines(TElement& E, TFlow& Flow, float dx, float dy)
{
    const int S = E.StartLine(), End = std::min(E.EndLine(), Flow.LineCount() - 1);
    if (S < 0 || S > End)
        return false;
    const float h = E.InnerHeight;
    const TQzLineInfo& last = Flow.Lines[size_t(End)];
    if (dy >= last.Y + last.Ascent + h)
        return false;
    TQzLineBlock* lastBlock = E.LineBlocks.Count() > 1 ? E.LineBlocks[1] : nullptr;
    for (int i = S; i <= End; ++i) {
        const TQzLineInfo& line = Flow.Lines[size_t(i)];
        if (dy < line.Y - h)
            return false;
        if (dy >= line.Y + line.Ascent + h)
            continue;
        TQzLineBlock* K = i == S ? E.LineBlocks[0] : line.FirstBox;
        if (!K || K->Line != i || dx < K->Left)
            continue;
        plat::TRectF r { K->Left, line.Y + line.Ascent - K->Ascent(), 0, 0 };
        r.Bottom = r.Top + h;
        r.Right = K->X() + K->XSize();
        for (TQzLineBlock* b = K; b && b->Line == i; b = b->NextBlock()) {
            r.Right = std::max(r.Right, b->X() + b->XSize());
            if (b == lastBlock)
                break;
        }
        if (Contains(r, dx, dy))
            return true;
    }
    return false;
}

bool TElement::IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside)
{
    if (Resizing(this))
        return true;
    if (!HitVisible(this))
        return false;
    TBaseElementStyle* s = BaseStyle();
    const float dx = X - OriginX, dy = Y - OriginY;
    bool hit = false;
    if (!Outside) {
        if (s->Display() == dsInline && FContainer) {
            const plat::TRectF R = Rects(0);
            TFlow* flow = ContainerFlow(this);
            if (dy < R.Top)
                hit = false;
            else if (StartLine() == EndLine() || !flow)
                hit = Contains(R, dx, dy);
            else
                hit = InsideInlineLines(*this, *flow, dx, dy);
        } else {
            plat::TRectF R = Rects(0);
            if (s->BorderCollapse() == bcCollapse) {
                R.Right -= BorderRight;
                R.Bottom -= BorderBottom;
            }
            hit = Contains(R, dx, dy);
        }
    }
    if (hit || SelfOnly)
        return hit;
    const bool inX = (dx >= 0 && dx <= CalcWidth()) || s->OverflowX() == eoVisible;
    const bool inY = (dy >= 0 && dy <= CalcHeight()) || s->OverflowY() == eoVisible;
    const bool C = inX && inY;
    plat::TPointF p { X, Y };
    PointToLocal(p);
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        if (c && !c->IsText() && c->HitTest(p.X, p.Y, false, Outside || !C))
            return true;
    }
    return false;
}

THitTestArea TElement::HitTestEx(int X, int Y)
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || s->Display() == dsNone || !Flags.Contains(efDrawn))
        return htOutside;
    if (Resizing(this))
        return htInside;
    const float dx = float(X) - RealLeft(), dy = float(Y) - RealTop();
    if (s->Display() == dsInline) {
        for (int i = 0; i <= EndLine() - StartLine(); ++i)
            if (Contains(Rects(i), dx, dy))
                return htInside;
        return htOutside;
    }
    const plat::TRectF inner = InnerRect();
    if (Contains(inner, dx, dy))
        return htInside;
    if (!Contains(FOuterRect, dx, dy))
        return htOutside;
    if (dy < inner.Top)
        return htBefore;
    if (dy >= inner.Bottom)
        return htAfter;
    return dx < inner.Left ? htBefore : htAfter;
}

// ---------------------------------------------------------------------------
// Scrolling

int TElement::ScrollLeft()
{
    return OverflowData() ? OverflowData()->HOffset : 0;
}

int TElement::ScrollTop()
{
    return OverflowData() ? OverflowData()->VOffset : 0;
}

void TElement::SetScrollLeft(int Value)
{
    if (OverflowData())
        OverflowData()->SetHOffset(Value);
    if (Document)
        Document->InvalidateControls();
}

void TElement::SetScrollTop(int Value)
{
    if (OverflowData())
        OverflowData()->SetVOffset(Value);
    if (Document)
        Document->InvalidateControls();
}

int TElement::VScrollBarWidth()
{
    if (!OverflowData() || !OverflowData()->VVisible || !OverflowData()->VBar)
        return 0;
    return OverflowData()->VBar->Thickness();
}

int TElement::HScrollBarHeight()
{
    if (!OverflowData() || !OverflowData()->HVisible || !OverflowData()->HBar)
        return 0;
    return OverflowData()->HBar->Thickness();
}

void TElement::ScrollIntoView(TElement* E)
{
    TBaseElementStyle* s = BaseStyle();
    if (!OverflowData() || !s || !E || !(s->OverflowY() == eoScroll || s->OverflowY() == eoAuto))
        return;
    if (!OverflowData()->VVisible || !E->HasAsParent(this))
        return;
    plat::TRectF R = E->FOuterRect;
    R = Moved(R, E->RealLeft() - RealLeft(), E->RealTop() - RealTop() - InnerRect().Top);
    const int v = OverflowData()->VOffset;
    if (R.Bottom > CalcHeight())
        SetScrollTop(RoundAway(std::min(R.Top + float(v), R.Bottom + float(v) - CalcHeight())));
    else if (R.Top < 0)
        SetScrollTop(RoundAway(R.Top + float(v)));
}

namespace {

// What the containers from C up let the boxes inside them grow: the
// document's extents across and down (none past a clipping side), or
// nothing at all past a fixed box or a box that clips both.
struct TGrowth {
    bool Stops = false, X = true, Y = true;
};

// It follows from the containers' styles alone, and nested boxes ask for
// the same few containers over and over: the answers are kept, each for
// its container, while no tree or style is edited and the layout is the
// same.
TGrowth GrowthBelow(TStyledHTMLNode* Container, const TQzDocument& Doc)
{
    struct TKept {
        const TStyledHTMLNode* Container = nullptr;
        TGrowth Growth;
    };
    struct TTable {
        const TQzDocument* Doc = nullptr;
        uint64_t TreeEdits = 0, StyleEdits = 0, Generation = 0;
        std::array<TKept, 256> Slots {};
    };
    thread_local TTable table;
    const uint64_t treeEdits = TreeEditCount(), styleEdits = StyleEditCount();
    if (table.Doc != &Doc || table.TreeEdits != treeEdits || table.StyleEdits != styleEdits
        || table.Generation != Doc.LayoutGeneration) {
        table.Doc = &Doc;
        table.TreeEdits = treeEdits;
        table.StyleEdits = styleEdits;
        table.Generation = Doc.LayoutGeneration;
        table.Slots.fill({});
    }
    const auto slot = [&](const TStyledHTMLNode* C) -> TKept& {
        return table.Slots[(reinterpret_cast<uintptr_t>(C) >> 4) % table.Slots.size()];
    };
    // Up to a container whose answer is kept or that ends the way; then
    // each container on the way down takes its answer from the one above.
    thread_local std::vector<TElement*> way;
    way.clear();
    TGrowth above;
    for (TElement* c = ElementCast(Container); c && c != &Doc; c = ElementCast(c->FContainer)) {
        if (const TKept& k = slot(c); k.Container == c) {
            above = k.Growth;
            break;
        }
        way.push_back(c);
        TBaseElementStyle* cs = c->BaseStyle();
        if (!cs || cs->Position() == epFixed || c->FContainer == c)
            break;
    }
    TGrowth rest = above;
    for (size_t i = way.size(); i-- > 0;) {
        TElement* c = way[i];
        TBaseElementStyle* cs = c->BaseStyle();
        TGrowth g;
        // A container without a style ends the way as the document does.
        if (cs && cs->Position() == epFixed)
            g.Stops = true;
        else if (cs) {
            const TGrowth up = c->FContainer == c ? TGrowth {} : rest;
            if (up.Stops)
                g.Stops = true;
            else {
                g.X = cs->OverflowX() == eoVisible && up.X;
                g.Y = cs->OverflowY() == eoVisible && up.Y;
                g.Stops = !g.X && !g.Y;
            }
        }
        slot(c) = { c, g };
        rest = g;
    }
    return rest;
}

} // namespace

void TElement::ExtendContentBounds()
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || !Document)
        return;
    const TElementPosition pos = s->Position();
    if (pos == epFixed || pos == epRunning || OneOf(s->Display(), { dsInline, dsInlineBlock, dsTableCell }))
        return;
    const TGrowth kept = GrowthBelow(FContainer, *Document);
    if (kept.Stops)
        return;
    plat::TRectF R = BorderRect();
    const bool growX = kept.X, growY = kept.Y;
    if (SelfFlow && s->Display() != dsTable && s->Display() != dsInlineTable) {
        const plat::TRectF& f = SelfFlow->ContentRect;
        R.Left = std::min(R.Left, f.Left);
        R.Top = std::min(R.Top, f.Top);
        if (s->OverflowX() == eoVisible)
            R.Right = std::max(R.Right, f.Right);
        if (s->OverflowY() == eoVisible)
            R.Bottom = std::max(R.Bottom, f.Bottom);
    }
    // (A text and the document answer RealLeft and RealTop their own way.)
    float rl = 0, rt = 0;
    if (IsText() || Document == this) {
        rl = RealLeft();
        rt = RealTop();
    } else
        RealPositions(this, rl, rt);
    R = Moved(R, rl, rt);
    CalcTransformMatrix(rl, rt);
    R = M().TransformRect(R);
    if (growX)
        Document->ContentWidth = std::max(Document->ContentWidth, R.Right - Document->LeftDelta());
    if (growY)
        Document->ContentHeight = std::max(Document->ContentHeight, R.Bottom - Document->TopDelta());
    R = Moved(R, -rl, -rt);
    if (TFlow* flow = ContainerFlow(this))
        flow->UpdateContentRect(R);
}

} // namespace qz
