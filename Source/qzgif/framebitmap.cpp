// Frames to and from the codec's pixel buffer.

#include <algorithm>

#include "qzgif/colorreduce.h"
#include "qzgif/gifexception.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifimage.h"

namespace qz {

namespace {

// Tells bitmaps whose pixels are palette indices from those that carry colours and must go through
// colour reduction or collection.
bool IsIndexed(TQzGIFPixelFormat F)
{
    return F == TQzGIFPixelFormat::gpf1bit || F == TQzGIFPixelFormat::gpf4bit || F == TQzGIFPixelFormat::gpf8bit;
}

// A small ring of the colours met last, searched backwards from the last
// hit: runs and repeats of a few colours skip the table search.
class TRecentColors {
public:
    // Answers the table index remembered for the colour, or -1 when the caller has to search the
    // table and then call Remember.
    int Find(uint32_t Color)
    {
        for (int k = 0; k < 8; ++k) {
            // The mask wraps negative values too: last hit 1 with k = 3 gives -2, which becomes
            // slot 6.
            const int slot = (FLastHit - k) & 7;
            // Without the used flag, an empty slot would pass for colour 0.
            if (FUsed[slot] && FColors[slot] == Color) {
                FLastHit = slot;
                return FIndices[slot];
            }
        }
        return -1;
    }
    void Remember(uint32_t Color, int Index)
    {
        // Moves on one slot, so once eight colours are held the oldest is overwritten.
        FLastUsed = (FLastUsed + 1) & 7;
        FColors[FLastUsed] = Color;
        FIndices[FLastUsed] = Index;
        FUsed[FLastUsed] = true;
        FLastHit = FLastUsed;
    }

private:
    uint32_t FColors[8] = {};
    int FIndices[8] = {};
    bool FUsed[8] = {};
    int FLastHit = 0;
    // Starts at 7 so that the first colour lands in slot 0.
    int FLastUsed = 7;
};

} // namespace

void TQzGIFFrame::BuildBitmap()
{
    auto bitmap = std::make_unique<TGifBitmap>();
    const TGIFPalette palette = Palette();
    // Gives the bitmap its format, size and palette; the rows fetched below do not exist before
    // this.
    TDIBWriter writer(bitmap.get(), TQzGIFPixelFormat::gpf8bit, Width(), Height(), palette);
    bitmap->SetTransparent(Transparent());
    if (Transparent())
        bitmap->SetTransparentIndex(FGCE->TransparentColorIndex());
    // Pixels beyond the palette are drawn in its last colour: with 4 entries a 9 becomes 3. An
    // empty palette gives 0, not a wrapped -1.
    const uint8_t last = uint8_t(std::max(palette.Length(), 1) - 1);
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* in = FData.data() + size_t(y) * size_t(Width());
        uint8_t* out = bitmap->GetScanLine(y);
        for (int x = 0; x < Width(); ++x)
            out[x] = std::min(in[x], last);
    }
    // Stored only when complete, so an exception leaves the previous bitmap.
    FBitmap = std::move(bitmap);
}

// Replaces the frame's pixels and colours by those of Source, keeping its position. Indexed
// bitmaps are copied as they are, others are reduced first; any failure leaves the frame cleared
// and is passed on.
void TQzGIFFrame::AssignBitmap(TGifBitmap& Source)
{
    try {
        Clear();
        SetBounds(Left(), Top(), std::abs(Source.Width()), std::abs(Source.Height()));
        std::unique_ptr<TGifBitmap> cached;
        if (IsIndexed(Source.PixelFormat())) {
            cached = std::make_unique<TGifBitmap>();
            cached->Assign(&Source);
        } else {
            cached = ReduceColors(Source, FImage->ColorReduction(), FImage->DitherMode(), FImage->ReductionBits(),
                Source.Palette());
            // An empty target palette leaves nothing to take the pixels from.
            if (cached->Width() == 0 && Width() > 0)
                GIFError(gifmsg::EmptyColorMap);
        }
        FBitmap = std::move(cached);
        const TGifBitmap& bitmap = *FBitmap;
        // Asked again of the cached bitmap, because the reduced result may be indexed or true
        // colour.
        const bool indexed = IsIndexed(bitmap.PixelFormat());
        if (indexed) {
            // Held here: importing the palette may drop the cached bitmap.
            const TGifBitmap keep = bitmap;
            CopyBitmapPixels(keep);
        } else {
            // Each colour added reports a change of the table to the frame, so the pixels are read
            // from this copy and not from FBitmap.
            const TGifBitmap keep = bitmap;
            CollectTrueColors(keep);
        }
        if (Source.Transparent() && indexed) {
            // Looked up by colour, which picks the first entry that has it; a colour not in the
            // table leaves the frame opaque.
            const int index = FColorTable->IndexOf(Source.TransparentColor());
            if (index >= 0)
                MakeTransparent(index);
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TQzGIFFrame::CopyBitmapPixels(const TGifBitmap& Cached)
{
    FColorTable->ImportPalette(Cached.Palette());
    const int w = Width(), h = Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = Cached.GetScanLine(y);
        uint8_t* out = FData.data() + size_t(y) * size_t(w);
        switch (Cached.PixelFormat()) {
        case TQzGIFPixelFormat::gpf1bit:
            // The leftmost pixel lies in the highest bit: x = 10 reads bit 5 of byte 1.
            for (int x = 0; x < w; ++x)
                out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case TQzGIFPixelFormat::gpf4bit:
            // Even pixels lie in the high half of a byte, odd ones in the low half: x = 3 reads
            // the low half of byte 1.
            for (int x = 0; x < w; ++x)
                out[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
            break;
        default:
            std::copy_n(in, w, out);
            break;
        }
    }
    const int count = FColorTable->Count();
    // With 256 entries every byte is valid; with fewer, an index past the end becomes 0.
    if (count < 256)
        for (uint8_t& p : FData)
            if (p >= count)
                p = 0;
}

void TQzGIFFrame::CollectTrueColors(const TGifBitmap& Cached)
{
    TRecentColors recent;
    const int w = Width(), h = Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = Cached.GetScanLine(y);
        uint8_t* out = FData.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, in += 3) {
            // Blue, green, red as they lie; swapped into order at the end.
            const uint32_t c = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
            int index = recent.Find(c);
            if (index < 0) {
                // A colour beyond the 256th raises an error here, and AssignBitmap then clears the
                // frame.
                index = FColorTable->AddUnique(int32_t(c));
                recent.Remember(c, index);
            }
            out[x] = uint8_t(index);
        }
    }
    const int count = FColorTable->Count();
    if (count == 0)
        return;
    // Bytes 10, 20, 30 were entered with red 10 and blue 30; swapping yields red 30 and blue 10.
    // The order of entries stays, so the indices already written remain right. The length is
    // exactly count, because ImportPalette takes the length as Count.
    TGIFPalette swapped(count);
    for (int i = 0; i < count; ++i) {
        const TGIFColor c = FColorTable->Data()[i];
        swapped[i] = { c.Blue, c.Green, c.Red };
    }
    FColorTable->ImportPalette(swapped);
}

} // namespace qz
