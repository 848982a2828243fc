/*
 * Shrinks a loaded GIF in two separate ways. OptimizeColorTable joins the colour tables in use
 * into one global table: histograms count the pixels per table, their entries are pooled by
 * pointer and given new indices, and the pixels are then rewritten through those indices. Optimize
 * runs the passes its options select over the frame list, changing pixels and extensions in place.
 * The order of the passes matters, since merging produces transparent pixels that cropping can cut
 * away, and the control extensions are judged last, on what the earlier passes left.
 */
#include "qzgif/gifoptimize.h"

#include <algorithm>
#include <climits>

#include "qzgif/gifimage.h"

namespace qz {

// The histogram of one table.

THistogram::THistogram(TGIFColorTable* AColorTable)
    : FCount(AColorTable->Count())
    , FColorTable(AColorTable)
    , PHistogram(size_t(FCount))
{
    // PHistogram gets its full size in the initializer list, from FCount, so FCount has to stay
    // declared before it. The vector must not grow later: FList, SameAs and the optimizer's pool
    // hold pointers into it.
    for (int i = 0; i < FCount; ++i) {
        TOptimizeEntry& e = PHistogram[size_t(i)];
        e.OldIndex = i;
        e.Value = AColorTable->GetColor(i);
        e.Color = IntToGIFColor(e.Value);
    }
}

// Needs a table with at least one colour, because a pixel out of range is sent to entry 0.
// CountFrames makes histograms only for tables that have entries.
bool THistogram::ProcessFrame(TQzGIFFrame* Image)
{
    FImages.push_back(Image);
    const bool transparent = Image->Transparent();
    // -1 equals no 8-bit pixel, so in an opaque frame no pixel is skipped.
    const int transparentIndex = transparent ? Image->GraphicControlExtension()->TransparentColorIndex() : -1;
    bool seen = false;
    uint8_t* p = Image->Data();
    for (int64_t i = 0, n = Image->DataSize(); i < n; ++i) {
        // Tested before the range check, because the transparent index may lie outside the table.
        // With 4 colours and transparent index 7, a pixel 7 stays 7 and counts as transparent
        // instead of turning into colour 0.
        if (p[i] == transparentIndex) {
            seen = true;
            continue;
        }
        if (p[i] >= FCount)
            p[i] = 0;
        TOptimizeEntry& e = PHistogram[p[i]];
        if (e.Count == INT32_MAX)
            break;
        ++e.Count;
    }
    // With the flag off, MapImages sends this frame through the plain mapping, and the frame does
    // not cost the merged table a transparent slot.
    if (transparent && !seen) {
        Image->GraphicControlExtension()->StoreTransparentColorIndex(0);
        Image->GraphicControlExtension()->SetTransparent(false);
    }
    return seen;
}

void THistogram::Prune()
{
    FList.clear();
    for (TOptimizeEntry& e : PHistogram)
        FList.push_back(&e);
    // Sorting by falling count gathers the unused entries at the end, where the loop below pops
    // them. Colours with equal counts keep their table order.
    std::stable_sort(FList.begin(), FList.end(), [](auto* a, auto* b) { return a->Count > b->Count; });
    while (!FList.empty() && FList.back()->Count == 0)
        FList.pop_back();
}

// Needs the NewIndex values from AssignIndices; the initial 256 would wrap to 0 in the 8-bit map.
void THistogram::MapImages(bool UseTransparency, int NewTransparentColorIndex)
{
    // Indices missing from FList stay at 0; Prune dropped them because no pixel was counted for
    // them.
    uint8_t map[256] = {};
    for (const TOptimizeEntry* e : FList)
        map[e->OldIndex] = uint8_t(e->NewIndex);
    for (TQzGIFFrame* frame : FImages) {
        uint8_t* p = frame->Data();
        const int64_t n = frame->DataSize();
        if (frame->Transparent() && UseTransparency) {
            TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
            const uint8_t old = gce->TransparentColorIndex();
            // The transparent index is compared before the map is used, since the same index can
            // also be looked up as a colour. The new index is stored only after the loop, and the
            // comparison works on the old one kept in a local.
            for (int64_t i = 0; i < n; ++i)
                p[i] = p[i] == old ? uint8_t(NewTransparentColorIndex) : map[p[i]];
            gce->StoreTransparentColorIndex(uint8_t(NewTransparentColorIndex));
        } else {
            for (int64_t i = 0; i < n; ++i)
                p[i] = map[p[i]];
        }
    }
}

// Joining the tables.

void TColorTableOptimizer::CountFrames()
{
    TGIFImageList& frames = FImage->Frames();
    TGIFGlobalColorTable* global = FImage->GlobalColorTable();
    if (global->Count() > 0) {
        auto h = std::make_unique<THistogram>(global);
        bool counted = false;
        // Frames without a table of their own draw from the global one, so they share a single
        // histogram and their counts add up.
        for (int i = 0; i < frames.Count(); ++i)
            if (!frames[i]->Empty() && frames[i]->ColorTable()->Count() == 0) {
                // ProcessFrame has to stand on the left of the ||. The other way round, the first
                // frame with transparency would short-circuit the rest, and their pixels would be
                // neither counted nor remapped.
                FUseTransparency = h->ProcessFrame(frames[i]) || FUseTransparency;
                counted = true;
            }
        // A global table that no frame uses is left out, so its colours take no room in the merged
        // table.
        if (counted)
            FHistogramList.push_back(std::move(h));
    }
    for (int i = 0; i < frames.Count(); ++i)
        if (!frames[i]->Empty() && frames[i]->ColorTable()->Count() > 0) {
            auto h = std::make_unique<THistogram>(frames[i]->ColorTable());
            FUseTransparency = h->ProcessFrame(frames[i]) || FUseTransparency;
            FHistogramList.push_back(std::move(h));
        }
}

void TColorTableOptimizer::AssignIndices()
{
    // Equal colours of all tables become one entry with the sum of counts.
    std::stable_sort(FHistogram.begin(), FHistogram.end(), [](auto* a, auto* b) { return a->Value > b->Value; });
    // The sort has put equal values side by side, so one run of neighbours is one colour. For
    // counts 5 and 3 the first entry becomes 8, and the second becomes 0 and points to the first
    // through SameAs.
    for (size_t i = 0; i < FHistogram.size();) {
        TOptimizeEntry* head = FHistogram[i];
        int64_t sum = head->Count;
        size_t j = i + 1;
        for (; j < FHistogram.size() && FHistogram[j]->Value == head->Value; ++j) {
            sum += FHistogram[j]->Count;
            FHistogram[j]->Count = 0;
            FHistogram[j]->SameAs = head;
        }
        // The sum is built in 64 bits and capped, as two 32-bit counts can add up to more than
        // Count holds.
        head->Count = int32_t(std::min<int64_t>(sum, INT32_MAX));
        i = j;
    }
    // Sorting again by count ranks the joined colours by use and moves the zeroed duplicates
    // behind them.
    std::stable_sort(FHistogram.begin(), FHistogram.end(), [](auto* a, auto* b) { return a->Count > b->Count; });
    // One of the 256 slots is held back when transparency is needed. With 255 colours kept, the
    // transparent index becomes 255, the last one a pixel can hold.
    const int room = FUseTransparency ? 255 : 256;
    FFinalCount = 0;
    while (FFinalCount < int(FHistogram.size()) && FFinalCount < room && FHistogram[size_t(FFinalCount)]->Count > 0)
        ++FFinalCount;
    FColorTable = TGIFPalette(256);
    for (int i = 0; i < FFinalCount; ++i) {
        FHistogram[size_t(i)]->NewIndex = i;
        FColorTable[i] = FHistogram[size_t(i)]->Color;
    }
    // Colours beyond the room take the nearest colour kept.
    for (size_t i = size_t(FFinalCount); i < FHistogram.size(); ++i) {
        TOptimizeEntry* e = FHistogram[i];
        if (e->Count == 0)
            continue;
        // 195075 is 3 * 255 * 255, the greatest squared distance two RGB colours can have. Should
        // no kept colour be nearer than that, index 0 is as good as the others.
        int best = 0, bestDistance = 195075;
        for (int k = 0; k < FFinalCount; ++k) {
            const TGIFColor c = FColorTable[k];
            const int dr = c.Red - e->Color.Red, dg = c.Green - e->Color.Green, db = c.Blue - e->Color.Blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        e->NewIndex = best;
    }
    // Duplicates copy the index of their head, so this must follow the loop above: a head beyond
    // the room gets its index only there.
    for (size_t i = size_t(FFinalCount); i < FHistogram.size(); ++i)
        if (FHistogram[i]->Count == 0 && FHistogram[i]->SameAs)
            FHistogram[i]->NewIndex = FHistogram[i]->SameAs->NewIndex;
    if (FUseTransparency) {
        // The slot right after the last colour. With 10 colours kept the transparent index is 10
        // and FFinalCount ends at 11.
        FNewTransparentColorIndex = FFinalCount;
        ++FFinalCount;
    }
}

void TColorTableOptimizer::Optimize()
{
    FUseTransparency = false;
    CountFrames();
    // No frame was counted, so the tables stay as they are.
    if (FHistogramList.empty())
        return;
    for (auto& h : FHistogramList) {
        h->Prune();
        // The pool only borrows the entries. They belong to the histograms in FHistogramList,
        // which have to live until MapImages has run.
        FHistogram.insert(FHistogram.end(), h->List().begin(), h->List().end());
    }
    AssignIndices();
    TGIFImageList& frames = FImage->Frames();
    // Frames with an empty local table use the global one. Clearing must wait until CountFrames is
    // done, because it tells by these counts which table a frame belongs to.
    for (int i = 0; i < frames.Count(); ++i)
        frames[i]->ColorTable()->Clear();
    TGIFGlobalColorTable* global = FImage->GlobalColorTable();
    global->ImportPalette(FColorTable);
    global->SetOptimized(true);
    for (auto& h : FHistogramList)
        h->MapImages(FUseTransparency, FNewTransparentColorIndex);
    for (int i = 0; i < frames.Count(); ++i) {
        frames[i]->PaletteChanged();
        frames[i]->DropBitmap();
    }
}

void TQzGifImage::OptimizeColorTable()
{
    // Optimize appends to the optimizer's lists and does not empty them, so each run gets a new
    // object.
    TColorTableOptimizer optimizer(this);
    optimizer.Optimize();
}

// Cropping and merging frames.

namespace {

// Screen rectangles of two frames: their intersection.
plat::TRect Intersection(const plat::TRect& A, const plat::TRect& B)
{
    // Rectangles that do not meet give Left beyond Right or Top beyond Bottom, so the callers test
    // IsEmpty first.
    return plat::TRect(
        std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
}

bool Contains(const plat::TRect& Outer, const plat::TRect& Inner)
{
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right
        && Outer.Bottom >= Inner.Bottom;
}

// True when the frame's pixels do not stay on screen after its time. A frame without a control
// extension counts as staying.
bool DisposesPixels(const TQzGIFFrame& Frame)
{
    const TGIFGraphicControlExtension* gce = Frame.GraphicControlExtension();
    return gce
        && (gce->Disposal() == TFrameDisposalMethod::fdmBackground
            || gce->Disposal() == TFrameDisposalMethod::fdmPreviousFrame);
}

bool SameColor(const TGIFColorTable& TA, int A, const TGIFColorTable& TB, int B)
{
    // The same index in identical tables is the same colour even when it lies past the end of the
    // table. Otherwise both indices must be in range, and the colours decide: index 3 in one table
    // may match index 9 in another.
    if (A == B && TA.Data().SameArray(TB.Data()) && !TA.Data().Empty())
        return true;
    return A < TA.Count() && B < TB.Count() && TA.Data()[A] == TB.Data()[B];
}

} // namespace

// Cuts the frame down to the smallest rectangle holding its non-transparent pixels, and moves its
// origin so that these stay where they were on screen. A frame of width 10 with columns 0 to 2 and
// 8 to 9 transparent gets left 3, right 7 and a new width of 5.
void TQzGIFFrame::Crop()
{
    if (Empty() || !Transparent())
        return;
    const uint8_t t = FGCE->TransparentColorIndex();
    const int w = Width(), h = Height();
    auto at = [&](int x, int y) { return FData[size_t(y) * size_t(w) + size_t(x)]; };
    auto columnUsed = [&](int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (at(x, y) != t)
                return true;
        return false;
    };
    auto rowUsed = [&](int y, int left, int right) {
        for (int x = left; x <= right; ++x)
            if (at(x, y) != t)
                return true;
        return false;
    };
    int left = 0;
    while (left < w && !columnUsed(left, 0, h - 1))
        ++left;
    // No column holds a visible pixel. A lone frame, or one with a delay, shrinks to one pixel;
    // with several frames and no delay it is cleared, and CropFrames then deletes it.
    if (left == w) {
        const int frames = FImage->Frames().Count();
        if ((frames > 1 && FGCE->Delay() > 0) || frames == 1) {
            // Kept as a single transparent pixel: the frame still takes its
            // time on screen.
            FImageDescriptor.Left = FImageDescriptor.Top = 0;
            FImageDescriptor.Width = FImageDescriptor.Height = 1;
            FData.assign(1, t);
            DropBitmap();
        } else
            Clear();
        return;
    }
    int right = w - 1;
    while (right > left && !columnUsed(right, 0, h - 1))
        --right;
    int top = 0;
    // Needs no lower bound: column left holds a visible pixel, so some row ends the loop.
    while (!rowUsed(top, left, right))
        ++top;
    int bottom = h - 1;
    while (bottom > top && !rowUsed(bottom, left, right))
        --bottom;
    const int cw = right - left + 1, ch = bottom - top + 1;
    std::vector<uint8_t> cut(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y)
        std::copy_n(FData.begin() + ptrdiff_t(size_t(top + y) * size_t(w) + size_t(left)), cw,
            cut.begin() + ptrdiff_t(size_t(y) * size_t(cw)));
    FData = std::move(cut);
    // Offsets inside the frame are added to its screen position: a frame at 20 that loses 3
    // columns moves to 23.
    FImageDescriptor.Left = uint16_t(Left() + left);
    FImageDescriptor.Top = uint16_t(Top() + top);
    FImageDescriptor.Width = uint16_t(cw);
    FImageDescriptor.Height = uint16_t(ch);
    DropBitmap();
}

int TQzGIFFrame::ChooseTransparentIndex()
{
    // A frame with its own table gets a new entry there. Merge has checked beforehand that fewer
    // than 256 are taken.
    if (FColorTable->Count() > 0)
        return FColorTable->Add(0);
    // The transparent index of another frame on the global table is shared,
    // unless this frame shows that colour itself.
    TGIFImageList& frames = FImage->Frames();
    for (int i = 0; i < frames.Count(); ++i) {
        TQzGIFFrame* other = frames[i];
        if (other == this || !other->Transparent() || other->ColorTable()->Count() > 0)
            continue;
        const uint8_t index = other->FGCE->TransparentColorIndex();
        if (std::find(FData.begin(), FData.end(), index) == FData.end())
            return index;
        // Only the first such frame is tried. If its index is in use here, the global table gets a
        // new entry.
        break;
    }
    return FImage->GlobalColorTable()->Add(0);
}

// Turns pixels transparent where Previous already shows the same colour, which gives long equal
// runs and borders that Crop can remove. This holds only if Previous leaves its pixels on screen,
// hence the test on its disposal.
void TQzGIFFrame::Merge(TQzGIFFrame* Previous)
{
    if (!Previous || Empty() || Previous->Empty() || DisposesPixels(*Previous))
        return;
    const plat::TRect r = Intersection(BoundsRect(), Previous->BoundsRect());
    if (r.IsEmpty())
        return;
    const bool wasTransparent = Transparent();
    int index = wasTransparent ? FGCE->TransparentColorIndex() : -1;
    if (!wasTransparent) {
        const int local = FColorTable->Count(), global = FImage->GlobalColorTable()->Count();
        // An opaque frame may need one more table entry, and its index must fit in a byte. A full
        // table of 256 ends the merge; a frame that is already transparent reuses its index.
        const bool room = local > 0 ? local < 256 : global >= 1 && global <= 255;
        if (!room)
            return;
    }
    const int previousIndex = Previous->Transparent() ? Previous->FGCE->TransparentColorIndex() : -1;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            // x and y are screen positions, so each frame subtracts its own origin. For a frame at
            // Left 10 and Top 0 with Width 5, the point (12, 2) is pixel 2 * 5 + 2 = 12.
            uint8_t& q = FData[size_t(y - Top()) * size_t(Width()) + size_t(x - Left())];
            const uint8_t p = Previous->FData[size_t(y - Previous->Top()) * size_t(Previous->Width())
                + size_t(x - Previous->Left())];
            // Where Previous is transparent, the colour on screen comes from an older frame and is
            // not known here, so the pixel stays.
            if (q == index || p == previousIndex)
                continue;
            // The tables are looked up afresh: choosing an index may add to them.
            if (!SameColor(*ActiveColorTable(), q, *Previous->ActiveColorTable(), p))
                continue;
            // Chosen at the first match only, so a frame without matches adds nothing to a table.
            if (index < 0)
                index = ChooseTransparentIndex();
            q = uint8_t(index);
        }
    if (!wasTransparent && index >= 0) {
        // The new extension is not stored here: its constructor registers it with this frame, and
        // the next line relies on FGCE being set by that.
        if (!FGCE)
            new TGIFGraphicControlExtension(this);
        FGCE->StoreTransparentColorIndex(uint8_t(index));
        FGCE->SetTransparent(true);
    }
    DropBitmap();
}

// The passes of Optimize.

namespace {

void SortTables(TQzGifImage& Image)
{
    if (Image.GlobalColorTable()->Count() > 0)
        Image.GlobalColorTable()->Optimize();
    for (int i = 0; i < Image.Frames().Count(); ++i)
        if (Image.Frames()[i]->ColorTable()->Count() > 0)
            Image.Frames()[i]->ColorTable()->Optimize();
}

// Unused transparency is switched off first, because the second loop counts only an opaque next
// frame as covering.
void CleanupTransparency(TQzGifImage& Image)
{
    TGIFImageList& frames = Image.Frames();
    for (int i = 0; i < frames.Count(); ++i) {
        TQzGIFFrame* f = frames[i];
        if (!f->Transparent())
            continue;
        const uint8_t t = f->GraphicControlExtension()->TransparentColorIndex();
        if (std::find(f->Data(), f->Data() + f->DataSize(), t) == f->Data() + f->DataSize())
            f->GraphicControlExtension()->SetTransparent(false);
    }
    // A disposal is pointless when the next frame covers it opaquely.
    for (int i = 0; i + 1 < frames.Count(); ++i) {
        TQzGIFFrame* f = frames[i];
        TQzGIFFrame* next = frames[i + 1];
        if (!DisposesPixels(*f) || next->Transparent())
            continue;
        // Contains alone would also accept an empty rectangle lying inside the next one.
        if (!Intersection(f->BoundsRect(), next->BoundsRect()).IsEmpty()
            && Contains(next->BoundsRect(), f->BoundsRect()))
            f->GraphicControlExtension()->SetDisposal(TFrameDisposalMethod::fdmUnspecified);
    }
}

void MergeFrames(TQzGifImage& Image)
{
    TGIFImageList& frames = Image.Frames();
    // Goes from the last frame back, so that frame j still has its own pixels when b is compared
    // with it. Going forward, j would already be full of transparent pixels, which Merge skips.
    for (int b = frames.Count() - 1; b >= 1; --b) {
        int j = b - 1;
        // A frame that restores the previous picture leaves nothing behind, so the search goes on
        // to the one before. If frame 1 restores, frame 2 is merged against frame 0. Frame 0 is
        // taken in any case, and Merge itself refuses it if it disposes its pixels.
        while (j > 0 && frames[j]->GraphicControlExtension()
            && frames[j]->GraphicControlExtension()->Disposal() == TFrameDisposalMethod::fdmPreviousFrame)
            --j;
        frames[b]->Merge(frames[j]);
    }
}

bool Disposable(const TGIFExtension* Ext, int FrameIndex, int FrameCount)
{
    if (dynamic_cast<const TGIFCommentExtension*>(Ext) || dynamic_cast<const TGIFTextExtension*>(Ext)
        || dynamic_cast<const TGIFUnknownAppExtension*>(Ext))
        return true;
    // The loop extension matters only on the first frame of an animation; elsewhere, or with a
    // single frame, it can go.
    return dynamic_cast<const TGIFAppExtNSLoop*>(Ext) && (FrameIndex != 0 || FrameCount == 1);
}

void CleanupExtensions(TQzGifImage& Image)
{
    TGIFImageList& frames = Image.Frames();
    // Both loops run backwards, so a deletion does not shift the items still to be visited. The
    // frame count is read anew, so frame 0 is judged by the number of frames that remain.
    for (int i = frames.Count() - 1; i >= 0; --i) {
        TGIFExtensionList& exts = frames[i]->Extensions();
        for (int k = exts.Count() - 1; k >= 0; --k)
            if (Disposable(exts[k], i, frames.Count()))
                exts.Delete(k);
        if (frames[i]->Empty() && exts.Count() == 0)
            frames.Delete(i);
    }
}

void CropFrames(TQzGifImage& Image)
{
    TGIFImageList& frames = Image.Frames();
    for (int i = frames.Count() - 1; i >= 0; --i) {
        TQzGIFFrame* f = frames[i];
        if (f->Empty() || !f->Transparent())
            continue;
        // Read before Crop, as the frame may be gone when the delay is needed.
        const int delay = f->Delay();
        f->Crop();
        if (!f->Empty())
            continue;
        frames.Delete(i);
        // The time the removed frame stood on screen goes to the one before.
        if (i > 0 && frames[i - 1]->Transparent())
            frames[i - 1]->SetDelay(frames[i - 1]->Delay() + delay);
    }
}

void CleanupControlExtensions(TQzGifImage& Image)
{
    TGIFImageList& frames = Image.Frames();
    for (int i = frames.Count() - 1; i >= 0; --i) {
        TQzGIFFrame* f = frames[i];
        TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
        // Worked out on each turn, since frames may be deleted on the way.
        const bool only = frames.Count() == 1;
        // The extension stays if it carries a delay, transparency or a wait for user input. In a
        // single frame the delay does not count, and neither does the disposal below.
        if (!gce || !(gce->Delay() == 0 || only) || gce->Transparent() || gce->UserInput())
            continue;
        const TFrameDisposalMethod d = gce->Disposal();
        if (d == TFrameDisposalMethod::fdmUnspecified || d == TFrameDisposalMethod::fdmNoDisposal || only)
            f->Extensions().Delete(f->Extensions().IndexOf(gce));
        if (f->Empty() && f->Extensions().Count() == 0)
            frames.Delete(i);
    }
}

} // namespace

// Transparency is cleaned before merging, so that unused flags are gone, and cropping follows
// merging to cut the borders it made transparent. Control extensions come last, because cropping
// can delete frames and leave only one.
void TQzGifImage::Optimize(TGIFOptimizeOptions Options)
{
    if (FFrames->Count() == 0)
        return;
    if (Options.Contains(TGIFOptimizeOption::ooColorTable))
        SortTables(*this);
    if (Options.Contains(TGIFOptimizeOption::ooCleanup))
        CleanupTransparency(*this);
    if (Options.Contains(TGIFOptimizeOption::ooMerge))
        MergeFrames(*this);
    if (Options.Contains(TGIFOptimizeOption::ooCleanup))
        CleanupExtensions(*this);
    if (Options.Contains(TGIFOptimizeOption::ooCrop))
        CropFrames(*this);
    if (Options.Contains(TGIFOptimizeOption::ooCleanup))
        CleanupControlExtensions(*this);
    DropBitmap();
}

} // namespace qz
