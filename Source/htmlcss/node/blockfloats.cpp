#include "htmlcss/node/blockfloats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "htmlcss/node/styledhtmlnode.h"
#include "qzutils/numtext.h"

namespace qz {

size_t TBlockSide::FirstEndingBelow(float Y) const
{
    const auto it = std::partition_point(
        Items.begin(), Items.end(), [Y](const TBlockSideRec& r) { return r.Bottom <= Y; });
    return size_t(it - Items.begin());
}

void TBlockSide::Added(const TBlockSideRec& Band)
{
    FElements.insert(Band.Element);
    // The widest band, the last of equals: with bottoms in order that is the
    // lowest of the widest, whatever order the bands came in.
    if (FWidestKnown
        && (Band.Width > FWidest.Width || (Band.Width == FWidest.Width && Band.Bottom >= FWidest.Bottom)))
        FWidest = { Band.Width, Band.Bottom };
}

void TBlockSide::Dropped(const TBlockSideRec& Band)
{
    if (FWidestKnown && Band.Width == FWidest.Width && Band.Bottom == FWidest.Bottom)
        FWidestKnown = false;
}

void TBlockSide::Reindex(size_t First, size_t Last)
{
    if (Items.empty())
        return;
    Last = std::min(Last, Items.size() - 1);
    float onward = Last + 1 < Items.size() ? Items[Last + 1].MinTopOnward : std::numeric_limits<float>::infinity();
    for (size_t k = Last + 1; k-- > 0;) {
        const float v = std::min(Items[k].Top, onward);
        if (k < First && v == Items[k].MinTopOnward)
            return;
        Items[k].MinTopOnward = v;
        onward = v;
    }
}

void TBlockSide::AddInterval(float Top, float Bottom, float Width, TStyledHTMLNode* Element)
{
    const float T = std::max(0.0f, Top);
    // A band that is empty once it starts at 0 would still count for a
    // query at the top, so it is not kept (nor one without a bottom).
    if (Width <= 0 || !(Bottom > T))
        return;
    MaxTop = std::max(MaxTop, T);
    const TBlockSideRec added { T, Bottom, Width, Element };
    const auto insertAt = [&](size_t i, const TBlockSideRec& r) {
        Items.insert(Items.begin() + std::ptrdiff_t(i), r);
        Added(r);
    };
    if (!Items.empty() && Bottom <= Items.front().Top) {
        insertAt(0, added);
        Reindex(0, 0);
        return;
    }
    size_t i = FirstEndingBelow(T);
    if (i == Items.size()) {
        insertAt(i, added);
        Reindex(i, i);
        return;
    }
    if (Items[i].Top == T && Items[i].Bottom == Bottom) {
        Items[i].Width = std::max(Items[i].Width, Width);
        Added(Items[i]);
        return;
    }
    if (Bottom <= Items[i].Top) {
        insertAt(i, added);
        Reindex(i, i);
        return;
    }
    const size_t first = i;
    // The new band overlaps band i, which keeps its element throughout.
    if (T > Items[i].Top) {
        TBlockSideRec head = Items[i];
        head.Bottom = T;
        insertAt(i, head);
        ++i;
    }
    const TBlockSideRec old = Items[i];
    Dropped(old);
    TBlockSideRec& band = Items[i];
    band.Top = T;
    if (Bottom <= band.Bottom) {
        band.Bottom = Bottom;
        band.Width = Width;
        Added(band);
        if (Bottom < old.Bottom)
            insertAt(i + 1, TBlockSideRec { Bottom, old.Bottom, old.Width, old.Element });
        Reindex(first, i + 1);
        return;
    }
    band.Bottom = Bottom;
    band.Width = Width;
    Added(band);
    size_t end = i + 1;
    while (end < Items.size() && Items[end].Bottom <= Bottom)
        Dropped(Items[end++]);
    const bool removed = end > i + 1;
    Items.erase(Items.begin() + std::ptrdiff_t(i + 1), Items.begin() + std::ptrdiff_t(end));
    // After a removal the next band keeps its top and may overlap the new one.
    if (!removed && i + 1 < Items.size() && Items[i + 1].Top < Bottom)
        Items[i + 1].Top = Bottom;
    Reindex(first, i + 1);
}

void TBlockSide::CopyFrom(const TBlockSide& Source, float DX, float DY)
{
    Clear();
    // Bands ending above DY end above the block.
    for (size_t k = Source.FirstEndingBelow(DY); k < Source.Items.size(); ++k) {
        const TBlockSideRec& r = Source.Items[k];
        const float w = r.Width - DX;
        const float b = r.Bottom - DY;
        if (w <= 0 || !(b > 0))
            continue;
        const float t = std::max(0.0f, r.Top - DY);
        Items.push_back({ t, b, w, r.Element });
        Added(Items.back());
        MaxTop = std::max(MaxTop, t);
    }
    Reindex(0, Items.size());
}

bool TBlockSide::TakeOut(const std::unordered_set<const TStyledHTMLNode*>& Of, std::vector<TBlockSideRec>& Out)
{
    size_t first = Items.size();
    for (size_t k = Items.size(); k-- > 0 && Of.count(Items[k].Element);)
        first = k;
    for (size_t k = 0; k < first; ++k)
        if (Of.count(Items[k].Element))
            return false;
    Out.assign(Items.begin() + std::ptrdiff_t(first), Items.end());
    if (Out.empty())
        return true;
    Items.erase(Items.begin() + std::ptrdiff_t(first), Items.end());
    FWidestKnown = false;
    if (!Items.empty())
        Reindex(Items.size() - 1, Items.size() - 1);
    return true;
}

bool TBlockSide::PutBack(TBlockSideRec Band, float DTop, float DBottom)
{
    Band.Top += DTop;
    Band.Bottom += DBottom;
    if (!(Band.Bottom > Band.Top))
        return false;
    if (!Items.empty() && Items.back().Bottom > Band.Bottom)
        return false;
    Items.push_back(Band);
    Added(Band);
    MaxTop = std::max(MaxTop, Band.Top);
    Reindex(Items.size() - 1, Items.size() - 1);
    return true;
}

void TBlockSide::Clear()
{
    Items.clear();
    MaxTop = 0;
    FElements.clear();
    FWidest = {};
    FWidestKnown = true;
}

float TBlockSide::WidthAt(float Y1, float Y2) const
{
    float w = 0;
    // A band ending above Y1 meets neither test (one ending at Y1 may, when
    // it is empty).
    const auto from = std::partition_point(
        Items.begin(), Items.end(), [Y1](const TBlockSideRec& r) { return r.Bottom < Y1; });
    for (auto it = from; it != Items.end(); ++it) {
        const TBlockSideRec& r = *it;
        // No band from here on starts at or above Y1, nor before Y2 - 1.
        if (r.MinTopOnward > Y1 && r.MinTopOnward >= Y2 - 1)
            break;
        if ((Y1 <= r.Top && Y2 - 1 > r.Top) || (Y1 >= r.Top && Y1 < r.Bottom - 1))
            w = std::max(w, r.Width);
    }
    return w;
}

TBlockSide::TWidest TBlockSide::LowestFloat() const
{
    if (!FWidestKnown) {
        FWidest = {};
        for (const TBlockSideRec& r : Items)
            if (r.Width >= FWidest.Width)
                FWidest = { r.Width, r.Bottom };
        FWidestKnown = true;
    }
    return FWidest;
}

float TBlockSide::FindOnSide(
    float BoxWidth, float Y, float BoxHeight, float LineWidth, TStyledHTMLNode* Element, float& W) const
{
    W = 0;
    if (Items.empty() || Y >= ClearTop())
        return Y;
    if (BoxWidth >= LineWidth)
        return std::max(Y, ClearTop());
    // A box never has to move past the bands of its own float; a box
    // without one (a line) has none.
    const auto own = [&](const TBlockSideRec& r) { return Element && r.Element == Element; };
    size_t i = FirstEndingBelow(Y);
    if (Element && FElements.count(Element))
        for (size_t k = 0; k < i; ++k)
            if (own(Items[k]))
                return Y;
    for (; i < Items.size() && !own(Items[i]); ++i) {
        const TBlockSideRec& band = Items[i];
        const float boxBottom = Y + BoxHeight;
        if (band.Top > boxBottom || (band.Top == boxBottom && BoxHeight > 0)) {
            W = 0;
            return Y;
        }
        // Every band the box meets counts, not only this one: a box taller
        // than a narrow band may reach a wider one below it.
        W = WidthAt(Y, boxBottom);
        if (LineWidth - BoxWidth >= W)
            return Y;
        Y = band.Bottom;
    }
    if (i == Items.size())
        W = 0;
    return Y;
}

// TBlockFloats

namespace {

TFloat FloatOf(TStyledHTMLNode& e)
{
    TBaseElementStyle* s = e.BaseStyle();
    return s ? s->Float() : fNone;
}

// The block the owner's floats are passed on to: none once a formatting
// context starts here.
TStyledHTMLNode* OuterBlock(TStyledHTMLNode& owner)
{
    if (!owner.ParentElement() || owner.IsBlockContainer())
        return nullptr;
    TStyledHTMLNode* c = owner.Container();
    return c == &owner ? nullptr : c;
}

} // namespace

void TBlockFloats::Clear()
{
    LeftSide.Clear();
    RightSide.Clear();
    LineWidth = float(numtext::RoundHalfEven(double(Owner->InnerWidth)));
}

void TBlockFloats::AddFloat(TStyledHTMLNode* Element, bool ApplyRelative)
{
    plat::TRectF box = Element->OuterRect();
    if (box.Bottom - box.Top == 0 || box.Right - box.Left == 0)
        return;
    TBaseElementStyle* s = Element->BaseStyle();
    if (ApplyRelative && s && s->Position() == epRelative) {
        const float dx = s->Left().AsPixels();
        const float dy = s->Top().AsPixels();
        box = { box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy };
    }
    const TFloat side = FloatOf(*Element);
    if (side == fLeft)
        LeftSide.AddInterval(box.Top, box.Bottom, box.Right, Element);
    else if (side == fRight)
        RightSide.AddInterval(box.Top, box.Bottom, Owner->InnerWidth - box.Left, Element);
    else
        return;
    TStyledHTMLNode* outer = OuterBlock(*Owner);
    if (!outer)
        return;
    const plat::TRectF r = Owner->InnerRect();
    if (side == fLeft)
        outer->FloatMap().AddSide(box.Top + r.Top, box.Bottom + r.Top, r.Left + box.Right, 0, Element);
    else
        outer->FloatMap().AddSide(box.Top + r.Top, box.Bottom + r.Top, 0,
            (Owner->InnerWidth - box.Left) + (outer->InnerWidth - r.Right), Element);
}

void TBlockFloats::AddSide(float Top, float Bottom, float LeftWidth, float RightWidth, TStyledHTMLNode* Element)
{
    // Walks out block by block rather than recursing: the chain of
    // enclosing blocks is as deep as the document.
    for (TBlockFloats* map = this;;) {
        if (LeftWidth > 0)
            map->LeftSide.AddInterval(Top, Bottom, LeftWidth, Element);
        if (RightWidth > 0)
            map->RightSide.AddInterval(Top, Bottom, RightWidth, Element);
        TStyledHTMLNode& owner = *map->Owner;
        TStyledHTMLNode* outer = OuterBlock(owner);
        if (!outer)
            return;
        const plat::TRectF r = owner.InnerRect();
        Top += r.Top;
        Bottom += r.Top;
        if (LeftWidth > 0)
            LeftWidth += r.Left;
        if (RightWidth > 0)
            RightWidth += outer->InnerWidth - r.Right;
        map = &outer->FloatMap();
    }
}

void TBlockFloats::InheritFromContainer()
{
    // The floats come from the block the owner's own would be passed on to.
    TStyledHTMLNode* c = OuterBlock(*Owner);
    const TBlockFloats* map = c ? c->FloatMapOrNil() : nullptr;
    if (!map)
        return;
    const TBlockFloats& from = *map;
    const plat::TRectF outerRect = Owner->OuterRect();
    const plat::TRectF inner = Owner->InnerRect();
    LeftSide.CopyFrom(from.LeftSide, outerRect.Left + Owner->LeftDelta(), outerRect.Top + Owner->TopDelta());
    RightSide.CopyFrom(from.RightSide, c->InnerWidth - inner.Right, inner.Top);
}

float TBlockFloats::FreeWidth(float Y, float Height, float& LeftW, float& RightW)
{
    LeftW = 0;
    RightW = 0;
    LineWidth = Owner->InnerWidth;
    if ((LeftSide.Items.empty() && RightSide.Items.empty())
        || (Y >= LeftSide.ClearTop() && Y >= RightSide.ClearTop()))
        return Owner->InnerWidth;
    LeftW = LeftSide.WidthAt(Y, Y + Height);
    RightW = RightSide.WidthAt(Y, Y + Height);
    return std::max(0.0f, Owner->InnerWidth - LeftW - RightW);
}

float TBlockFloats::FindPlace(float BoxWidth, float Y, float BoxHeight, TStyledHTMLNode* Element, float& LeftW,
    float& RightW, bool ClearLeft, bool ClearRight)
{
    LeftW = 0;
    RightW = 0;
    LineWidth = Owner->InnerWidth;
    if (LeftSide.Items.empty() && RightSide.Items.empty())
        return Y;
    const bool tooWide = BoxWidth > LineWidth;
    const bool belowLeft = ClearLeft || tooWide;
    const bool belowRight = ClearRight || tooWide;
    float r = Y;
    if (belowLeft && LeftSide.WidthAt(r, r + BoxHeight) != 0)
        r = std::max(r, LeftSide.ClearTop());
    if (belowRight && RightSide.WidthAt(r, r + BoxHeight) != 0) {
        r = std::max(r, RightSide.ClearTop());
        // Moving below the right floats may have met left ones.
        if (belowLeft && LeftSide.WidthAt(r, r + BoxHeight) != 0)
            r = std::max(r, LeftSide.ClearTop());
    }
    if (tooWide || (ClearLeft && ClearRight) || (r >= LeftSide.ClearTop() && r >= RightSide.ClearTop()))
        return r;
    if (ClearLeft || LeftSide.Items.empty() || r >= LeftSide.ClearTop())
        return RightSide.FindOnSide(BoxWidth, r, BoxHeight, LineWidth, Element, RightW);
    if (ClearRight || RightSide.Items.empty() || r >= RightSide.ClearTop())
        return LeftSide.FindOnSide(BoxWidth, r, BoxHeight, LineWidth, Element, LeftW);
    // Floats on both sides: the room beside them grows only where a band
    // ends, so the box tries Y and then each bottom below it, in order.
    for (;;) {
        LeftW = LeftSide.WidthAt(r, r + BoxHeight);
        RightW = RightSide.WidthAt(r, r + BoxHeight);
        if (LineWidth >= LeftW + RightW + BoxWidth)
            return r;
        const float next = std::min(LeftSide.NextBottomBelow(r), RightSide.NextBottomBelow(r));
        if (!(next > r) || std::isinf(next))
            return std::max({ r, LeftSide.ClearTop(), RightSide.ClearTop() });
        r = next;
    }
}

} // namespace qz
