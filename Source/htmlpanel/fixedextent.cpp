#include "htmlpanel/fixedextent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "htmlcss/value/elementshadow.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmlpars/tree/treeedits.h"

namespace qz {

namespace {

constexpr float kFar = std::numeric_limits<float>::max() / 4;

plat::TRectF Moved(const plat::TRectF& R, float DX, float DY)
{
    return { R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY };
}

plat::TRectF Grown(const plat::TRectF& R, float By) { return { R.Left - By, R.Top - By, R.Right + By, R.Bottom + By }; }

void Unite(plat::TRectF& A, bool& Any, const plat::TRectF& B)
{
    if (!(B.Right > B.Left && B.Bottom > B.Top))
        return;
    if (!Any) {
        A = B;
        Any = true;
        return;
    }
    A.Left = std::min(A.Left, B.Left);
    A.Top = std::min(A.Top, B.Top);
    A.Right = std::max(A.Right, B.Right);
    A.Bottom = std::max(A.Bottom, B.Bottom);
}

// The canvas blurs a shadow over three times its blur length beyond the
// offset box.
float ShadowReach(TElementShadow S)
{
    return std::max(std::abs(S.X.AsPixels()), std::abs(S.Y.AsPixels())) + 3 * std::max(0.0f, S.Blur.AsPixels());
}

// How far a box paints beyond its border box by itself: box and text shadows
// and its outline (drawn around the border box moved out by its offset).
float OwnReach(TBaseElementStyle& S)
{
    float reach = 0;
    if (!S.NoShadow())
        reach = std::max(reach, ShadowReach(S.BoxShadow()));
    if (!S.NoTextShadow())
        reach = std::max(reach, ShadowReach(S.TextShadow()));
    if (S.OutlineStyle() != lsNone && S.OutlineStyle() != lsHidden) {
        float offset = 0;
        if (const PCSSValue v = S.Present(cspOutlineOffset) ? S.FindOwnProp(cspOutlineOffset) : nullptr;
            v && !v->Tokens.empty())
            offset = v->CompiledFloat();
        reach = std::max(reach, S.OutlineWidthPx() + std::abs(offset));
    }
    return reach;
}

bool Positioned(TBaseElementStyle& S) { return S.Position() == epAbsolute || S.Position() == epFixed; }

struct TExtentWalk {
    plat::TRectF R {};
    bool Any = false;

    // Adds E and what it holds, cut to Clip (the padding boxes of the
    // boxes around that hide their overflow). False on a transform.
    bool Add(TElement& E, const plat::TRectF& Clip)
    {
        TBaseElementStyle* s = E.BaseStyle();
        if (!s || s->Display() == dsNone)
            return true;
        if (s->HasTransform())
            return false;
        const float x = E.SurfaceLeft(), y = E.SurfaceTop();
        plat::TRectF own {};
        bool any = false;
        if (s->Display() == dsInline && !E.IsReplacedElement()) {
            for (int i = 0; i < E.LineBlocks.Count(); ++i)
                Unite(own, any, Moved(E.LineBlocks[i]->R(), x, y));
        } else {
            Unite(own, any, Moved(E.BorderRect(), x, y));
            // Content that overflows the box, as far as its flow reaches,
            // measured from the margin box and from the content's origin.
            if (TFlow* f = E.SelfFlow.get(); f && f->FirstBlock) {
                const plat::TRectF& o = E.OuterRect();
                const float dx = std::min(0.0f, E.LeftDelta()), dx2 = std::max(0.0f, E.LeftDelta());
                const float dy = std::min(0.0f, E.TopDelta() + E.VDelta), dy2 = std::max(0.0f, E.TopDelta() + E.VDelta);
                Unite(own, any,
                    Moved({ o.Left + dx + f->ContentRect.Left, o.Top + dy + f->ContentRect.Top,
                              o.Left + dx2 + f->ContentRect.Right, o.Top + dy2 + f->ContentRect.Bottom },
                        x, y));
            }
        }
        if (any) {
            own = Grown(own, OwnReach(*s));
            own = { std::max(own.Left, Clip.Left), std::max(own.Top, Clip.Top), std::min(own.Right, Clip.Right),
                std::min(own.Bottom, Clip.Bottom) };
            Unite(R, Any, own);
        }
        // What a box hides beyond its padding box stays hidden, except
        // positioned boxes, whose containing block may lie further out.
        plat::TRectF inner = Clip;
        const bool clipX = s->OverflowX() != eoVisible, clipY = s->OverflowY() != eoVisible;
        if (clipX || clipY) {
            const plat::TRectF p = Moved(E.PaddingRect(), x, y);
            if (clipX)
                inner.Left = std::max(inner.Left, p.Left), inner.Right = std::min(inner.Right, p.Right);
            if (clipY)
                inner.Top = std::max(inner.Top, p.Top), inner.Bottom = std::min(inner.Bottom, p.Bottom);
        }
        const plat::TRectF open { -kFar, -kFar, kFar, kFar };
        for (int i = 0; i < E.Count(); ++i) {
            TElement* c = ElementCast(E.GetNode(i));
            if (!c || c->IsText())
                continue;
            TBaseElementStyle* cs = c->BaseStyle();
            if (cs && !Add(*c, Positioned(*cs) ? open : inner))
                return false;
        }
        return true;
    }
};

// The extents of Doc's fixed boxes in CSS pixels from the view's origin
// (the document's scroll offset added back); false as for QzFixedBoxExtents.
bool ViewExtents(TQzDocument& Doc, std::vector<plat::TRectF>& Out)
{
    Out.clear();
    for (TElement* f : Doc.FixedElements()) {
        for (TElement* a = f->Parent(); a; a = a->Parent())
            if (TBaseElementStyle* s = a->BaseStyle(); s && s->HasTransform())
                return false;
        TExtentWalk w;
        if (!w.Add(*f, { -kFar, -kFar, kFar, kFar }))
            return false;
        if (w.Any)
            Out.push_back(Moved(w.R, Doc.FDocOffsetX, Doc.FDocOffsetY));
    }
    return true;
}

bool Unbounded(TQzDocument& Doc) { return Doc.ForceFullRepaint || Doc.HasFixedBackground || !Doc.Surface; }

void ToClient(TQzDocument& Doc, const std::vector<plat::TRectF>& Extents, const plat::TRect& Client,
    std::vector<plat::TRect>& Out)
{
    Out.clear();
    const float sf = Doc.Surface->ScaleFactor();
    // The boxes were placed at the document's offset, the pixels go where
    // its whole-pixel offset puts them.
    const float ox = float(Doc.DocOffsetX()) - Doc.FDocOffsetX, oy = float(Doc.DocOffsetY()) - Doc.FDocOffsetY;
    const float vx = float(Doc.Scene.ViewPort.Left), vy = float(Doc.Scene.ViewPort.Top);
    for (const plat::TRectF& e : Extents) {
        // Antialiased edges and rounding reach a pixel further.
        plat::TRect r(int(std::floor(vx + (e.Left + ox) * sf)) - 2, int(std::floor(vy + (e.Top + oy) * sf)) - 2,
            int(std::ceil(vx + (e.Right + ox) * sf)) + 2, int(std::ceil(vy + (e.Bottom + oy) * sf)) + 2);
        r = { std::max(r.Left, Client.Left), std::max(r.Top, Client.Top), std::min(r.Right, Client.Right),
            std::min(r.Bottom, Client.Bottom) };
        if (!r.IsEmpty())
            Out.push_back(r);
    }
}

} // namespace

bool QzFixedBoxExtents(TQzDocument& Doc, const plat::TRect& Client, std::vector<plat::TRect>& Out)
{
    Out.clear();
    std::vector<plat::TRectF> extents;
    if (Unbounded(Doc) || !ViewExtents(Doc, extents))
        return false;
    ToClient(Doc, extents, Client, Out);
    return true;
}

bool TQzFixedExtents::Get(TQzDocument& Doc, const plat::TRect& Client, std::vector<plat::TRect>& Out)
{
    Out.clear();
    if (Unbounded(Doc))
        return false;
    const TKey key { &Doc, Doc.LayoutGeneration, TreeEditCount(), StyleEditCount(), Doc.RepaintRequests,
        Doc.Surface->ScaleFactor(), Doc.DragX, Doc.DragY };
    if (!FValid || !(FKey == key)) {
        ++FWalks;
        FBounded = ViewExtents(Doc, FExtents);
        FKey = key;
        FValid = true;
    }
    if (!FBounded)
        return false;
    ToClient(Doc, FExtents, Client, Out);
    return true;
}

} // namespace qz
