/*
 * Keeps the colours of a whole GIF or of one frame, edits and streams them, and can reorder them
 * so that the most used come first. The base class works on the array, its count and the sorted
 * flag; two subclasses decide which pixels refer to the table and who is told of a change. Sorting
 * counts uses through CountUses, sends an old-to-new map through MapIndices to the pixels, then
 * permutes the palette by the same map. Edits other than Clear call Changed, so that the image or
 * frame learns its cached bitmaps are out of date.
 */
#include "qzgif/colortable.h"

#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "qzgif/gifexception.h"
#include "qzgif/gifimage.h"
#include "qzgif/gifstreams.h"

namespace qz {

namespace {

struct TUsePair {
    int64_t Count;
    int OldIndex;
};

// The classic quicksort by decreasing count; its handling of equal counts
// fixes the order the sorted table gets.
void SortByUse(std::vector<TUsePair>& P, int L, int R)
{
    int I;
    do {
        I = L;
        int J = R;
        // Taken by value, since the swaps below may move the pivot's own element.
        const int64_t pivot = P[size_t((L + R) >> 1)].Count;
        do {
            while (P[size_t(I)].Count - pivot > 0)
                ++I;
            while (P[size_t(J)].Count - pivot < 0)
                --J;
            // Equal counts are swapped too. With counts {5, 5} neither scan moves, so the two
            // entries trade places.
            if (I <= J) {
                std::swap(P[size_t(I)], P[size_t(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        // Only the left part recurses; the loop carries on with the right one.
        if (L < J)
            SortByUse(P, L, J);
        L = I;
    } while (I < R);
}

// Counts and rewrites the pixels of one frame.
void CountFrame(const TQzGIFFrame& F, TGIFColorTable::TCounts& Counts)
{
    const uint8_t* p = F.Data();
    for (int64_t i = 0, n = F.DataSize(); i < n; ++i)
        ++Counts[p[i]];
}

void MapFrame(TQzGIFFrame& F, const uint8_t (&Map)[256])
{
    // A byte cannot exceed 255 and Map has 256 entries, so no index needs a range check.
    uint8_t* p = F.Data();
    for (int64_t i = 0, n = F.DataSize(); i < n; ++i)
        p[i] = Map[p[i]];
    // The transparent index is a pixel value as well; left unmapped, it would make another colour
    // transparent.
    if (F.Transparent())
        F.GraphicControlExtension()->StoreTransparentColorIndex(
            Map[F.GraphicControlExtension()->TransparentColorIndex()]);
    F.DropBitmap();
}

} // namespace

TGIFPalette TGIFColorTable::EntriesInUse() const
{
    // Sized to Count, so the spare capacity of the array is not passed on as colours.
    TGIFPalette p(FCount);
    std::copy_n(FPalette.Data(), FCount, p.Data());
    return p;
}

int TGIFColorTable::BitsPerPixel() const
{
    if (FCount == 0)
        return 0;
    // A single colour still takes one bit. Five colours give 3, as 2 and 4 are too small and 8 is
    // enough.
    int b = 1;
    while ((1 << b) < FCount)
        ++b;
    return b;
}

void TGIFColorTable::Clear()
{
    FPalette.Reset();
    FCount = 0;
    FOptimized = false;
}

int TGIFColorTable::Add(int32_t Color)
{
    if (FCount >= 256)
        GIFError(gifmsg::TooManyColors);
    const int needed = FCount + 1;
    // Entries beyond Count must be this table's own: another table sharing
    // the array would otherwise see them change.
    FPalette.MakeUnique();
    // Capacity grows in steps to save reallocations: 16 for the first colour, 48 for the 17th, 80
    // for the 49th, and never beyond 256.
    if (needed > FPalette.Length())
        FPalette.SetLength(needed <= 16 ? 16 : std::min(needed + 31, 256));
    FPalette[FCount] = IntToGIFColor(Color);
    ++FCount;
    FOptimized = false;
    Changed();
    return FCount - 1;
}

int TGIFColorTable::AddUnique(int32_t Color)
{
    // The search comes first, so a full table still answers for a colour it holds; only a new one
    // can raise the error.
    const int i = IndexOf(Color);
    return i >= 0 ? i : Add(Color);
}

int TGIFColorTable::IndexOf(int32_t Color) const
{
    const TGIFColor c = IntToGIFColor(Color);
    // Stops at Count: the spare entries behind it are no colours of the table.
    for (int i = 0; i < FCount; ++i)
        if (FPalette[i] == c)
            return i;
    return -1;
}

void TGIFColorTable::Delete(int Index)
{
    if (Index < 0 || Index >= FCount)
        GIFError(gifmsg::BadColorIndex);
    // The shift below writes into the array, which another table may share.
    FPalette.MakeUnique();
    // Entries after Index move down by one, so a pixel value above Index names a different entry
    // afterwards; no pixel is rewritten here.
    for (int i = Index; i < FCount - 1; ++i)
        FPalette[i] = FPalette[i + 1];
    --FCount;
    FOptimized = false;
    Changed();
}

int32_t TGIFColorTable::GetColor(int Index) const
{
    if (FCount == 0)
        GIFError(gifmsg::EmptyColorMap);
    if (Index < 0 || Index >= FCount)
        Index = 0;
    return GIFColorToInt(FPalette[Index]);
}

void TGIFColorTable::SetColor(int Index, int32_t Value)
{
    if (Index < 0 || Index >= FCount)
        GIFError(gifmsg::BadColorIndex);
    FPalette[Index] = IntToGIFColor(Value);
    Changed();
}

void TGIFColorTable::ImportPalette(const TGIFPalette& Palette)
{
    // Palette must not be this table's own array, which is emptied here before Palette is read.
    Clear();
    FPalette = Palette;
    FCount = std::min(Palette.Length(), 256);
    Changed();
}

void TGIFColorTable::Assign(const plat::TObject* Source)
{
    const auto* src = dynamic_cast<const TGIFColorTable*>(Source);
    if (!src)
        throw plat::EConvertError(plat::Format(u"Cannot assign a %s to a %s",
            { Source ? Source->ClassName() : plat::String(u"nil"), ClassName() }));
    // Importing its own palette would first clear it.
    if (src == this)
        return;
    ImportPalette(src->FPalette);
    // The entries in use, not the capacity of the shared array.
    FCount = src->FCount;
    // Set last, because the import clears the flag.
    FOptimized = src->FOptimized;
}

void TGIFColorTable::SaveToStream(plat::TStream& Stream) const
{
    if (FCount == 0)
        return;
    // The file format wants a power of two: 5 colours need 3 bits, so 8 entries or 24 bytes are
    // written.
    std::vector<TGIFColor> entries(size_t(1) << BitsPerPixel());
    std::copy_n(FPalette.Data(), FCount, entries.begin());
    Stream.WriteBuffer(entries.data(), int64_t(entries.size() * sizeof(TGIFColor)));
}

void TGIFColorTable::LoadFromStream(plat::TStream& Stream, int ACount)
{
    Clear();
    // Read into a local palette, so a failed read leaves the table empty and not half filled.
    TGIFPalette palette(ACount);
    GIFReadExact(Stream, palette.Data(), int64_t(ACount) * int64_t(sizeof(TGIFColor)));
    FPalette = palette;
    FCount = ACount;
    Changed();
}

bool TGIFColorTable::Optimize()
{
    if (FCount <= 1)
        return false;
    FOptimized = true;
    TCounts counts {};
    CountUses(counts);
    auto pairs = std::vector<TUsePair>(size_t(FCount));
    for (int i = 0; i < FCount; ++i)
        pairs[size_t(i)] = { counts[i], i };
    SortByUse(pairs, 0, FCount - 1);
    bool moved = false;
    for (int i = 0; i < FCount && !moved; ++i)
        moved = pairs[size_t(i)].OldIndex != i;
    // Already in order: pixels and palette stay as they are, and so do unused entries at the end.
    if (!moved)
        return true;
    uint8_t map[256];
    // Starts as the identity, so pixel values at or beyond Count pass through unchanged.
    for (int i = 0; i < 256; ++i)
        map[i] = uint8_t(i);
    int used = FCount;
    // Walks from the least used entry up, so used ends at the first new index with no uses. Counts
    // {0, 7, 3} sort to old indices 1, 2, 0; the map becomes 0 to 2, 1 to 0, 2 to 1, and used is
    // 2.
    for (int i = FCount - 1; i >= 0; --i) {
        map[pairs[size_t(i)].OldIndex] = uint8_t(i);
        if (pairs[size_t(i)].Count == 0)
            used = i;
    }
    // Pixels and palette must go through the same map, or the pixels would change colour.
    MapIndices(map);
    TGIFPalette sorted(FPalette.Length());
    for (int i = 0; i < FCount; ++i)
        sorted[map[i]] = FPalette[i];
    FPalette = sorted;
    FCount = used;
    Changed();
    return true;
}

// The global table.

TQzGifImage* TGIFGlobalColorTable::Image() const
{
    return FHeader->Image();
}

void TGIFGlobalColorTable::CountUses(TCounts& Counts) const
{
    TGIFImageList& frames = Image()->Frames();
    // Frames drawn with a table of their own are left out; MapIndices must pick by the same test,
    // or pixels would be counted but not rewritten.
    for (int i = 0; i < frames.Count(); ++i)
        if (frames[i]->ActiveColorTable() == this)
            CountFrame(*frames[i], Counts);
}

void TGIFGlobalColorTable::MapIndices(const uint8_t (&Map)[256])
{
    TGIFImageList& frames = Image()->Frames();
    for (int i = 0; i < frames.Count(); ++i)
        if (frames[i]->ActiveColorTable() == this)
            MapFrame(*frames[i], Map);
}

bool TGIFGlobalColorTable::Optimize()
{
    // Without frames every count would be 0, and the sort could drop the whole palette.
    return Image()->Frames().Count() > 0 && TGIFColorTable::Optimize();
}

void TGIFGlobalColorTable::Changed()
{
    TQzGifImage* image = Image();
    image->DropPalette();
    image->DropBitmap();
    // Frames without a table of their own built their bitmaps on this one.
    TGIFImageList& frames = image->Frames();
    for (int i = 0; i < frames.Count(); ++i)
        if (frames[i]->ColorTable()->Count() == 0)
            frames[i]->DropBitmap();
}

// A local table.

void TGIFLocalColorTable::CountUses(TCounts& Counts) const
{
    CountFrame(*FFrame, Counts);
}

void TGIFLocalColorTable::MapIndices(const uint8_t (&Map)[256])
{
    MapFrame(*FFrame, Map);
}

void TGIFLocalColorTable::Changed()
{
    FFrame->PaletteChanged();
}

} // namespace qz
