/*
 * Works out the sizes and offsets of frames along one axis. A frameset parses its "rows" or "cols"
 * into track lengths, and looks up Sizes by a frame's place among the frame children. A frame
 * whose user size changes during a mouse move reports it to its parent frameset, which settles the
 * difference with the next frame.
 */
#include "qzclasses/frames.h"

#include <algorithm>

#include "htmlpars/text/stringparser.h"

namespace qz {

// ---------------------------------------------------------------------------
// TFrameElement

TQzNodeClass TFrameElement::ClassType() const
{
    return ElementClassOf<TFrameElement>();
}

void TFrameElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    if (Param == u"src")
        SetContent(plat::String(Value));
    else
        TElement::ParseAttribute(Param, Value);
}

bool TFrameElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    // Read before the base call, so that a resize made during this very move shows in the
    // comparison below.
    const int w0 = UserWidth(), h0 = UserHeight();
    const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
    const int w = UserWidth(), h = UserHeight();
    // The frame's new size, which UpdateSize takes as the frame's own.
    if (w != w0 || h != h0)
        if (auto* set = dynamic_cast<TFrameSetElement*>(Parent()))
            set->UpdateSize(this, w, h);
    return result;
}

// ---------------------------------------------------------------------------
// TFrameSetElement

TQzNodeClass TFrameSetElement::ClassType() const
{
    return ElementClassOf<TFrameSetElement>();
}

void TFrameSetElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    if (Param == u"rows")
        ParseTrackList(Value, true);
    else if (Param == u"cols")
        ParseTrackList(Value, false);
    else
        TFrameElement::ParseAttribute(Param, Value);
}

void TFrameSetElement::ParseTrackList(plat::StringView Value, bool ARows)
{
    // The list parsed last decides the axis and replaces the earlier one: after "rows" and then
    // "cols" only the columns remain.
    IsRows = ARows;
    Rows.clear();
    TStringParser parser { plat::String(Value) };
    plat::String item;
    while (!parser.Empty()) {
        parser.ReadParam(item);
        // Blanks around a length are no part of it; blanks alone make no
        // item.
        const plat::String length = plat::Trim(item);
        if (length.empty())
            continue;
        TMeasure m;
        m.Init(Style());
        m.Parent = ARows ? &InnerHeight : &InnerWidth;
        m.Parse(length);
        Rows.push_back(m);
    }
}

// A nested frameset counts as a frame too. For children text, frame, text, frame the second frame
// has index 1; null or a stranger gives -1.
int TFrameSetElement::FrameIndex(const TElement* Frame) const
{
    int index = -1;
    for (int i = 0; i < Count(); ++i) {
        TQzNode* n = GetNode(i);
        if (!dynamic_cast<TFrameElement*>(n))
            continue; // another child is no frame, and has no place among them
        ++index;
        if (n == Frame)
            return index;
    }
    return -1;
}

int TFrameSetElement::FrameSize(const TElement* Frame) const
{
    const int i = FrameIndex(Frame);
    return i >= 0 && size_t(i) < Sizes.size() ? Sizes[size_t(i)] : 0;
}

int TFrameSetElement::FrameLeft(const TElement* E) const
{
    const int i = FrameIndex(E);
    if (i < 0)
        return 0;
    int sum = 0;
    // With sizes 100, 200, 300 the third frame starts at 300; a frame beyond the last size starts
    // at the total.
    for (size_t k = 0; k < std::min(size_t(i), Sizes.size()); ++k)
        sum += Sizes[k];
    return sum;
}

void TFrameSetElement::UpdateSize(const TElement* E, int W, int h)
{
    const int i = FrameIndex(E);
    // The last frame has no follower to take up the difference, so its resize is ignored.
    if (i < 0 || size_t(i) + 1 >= Sizes.size())
        return;
    const int v = IsRows ? h : W;
    if (v == 0)
        return;
    // Must come before the frame's own size is overwritten. With sizes 100 and 200 and a new size
    // of 130, the follower gets 200 + 100 - 130 = 170, and the sum stays 300.
    Sizes[size_t(i) + 1] += Sizes[size_t(i)] - v;
    Sizes[size_t(i)] = v;
}

} // namespace qz
