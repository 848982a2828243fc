/*
 * Turns 24-bit pixels into palette indices. When no palette is given, an octree gathers the pixel
 * colours and merges branches until few enough leaves remain, and the leaf averages become the
 * palette. ReduceColors then drives a dither engine over the rows: it asks for the engine's
 * column, hands over the pixel, and calls NextLine at the end of each row. The engine owns the
 * scan position and shares one lookup, whose cache fills as colours are met.
 */
#include "qzgif/colorreduce.h"

#include <algorithm>

namespace qz {

// The nearest-colour lookup.

TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette)
    : FColors(std::min(Palette.Length(), 256))
    , FInverseLookup(65536, int16_t(-1))
{
    for (int i = 0; i < FColors; ++i) {
        const TGIFColor c = Palette[i];
        FPaletteEntries[3 * i] = c.Red;
        FPaletteEntries[3 * i + 1] = c.Green;
        FPaletteEntries[3 * i + 2] = c.Blue;
        // When several entries share a 5-6-5 key, the first one keeps the slot, so a later entry
        // is found only by a search started from another key.
        int16_t& slot = FInverseLookup[size_t(Key(c.Red, c.Green, c.Blue))];
        if (slot < 0)
            slot = int16_t(i);
    }
}

int TFastColorLookup::Lookup(int32_t RGB, uint8_t* Res)
{
    const int r = (RGB >> 16) & 255, g = (RGB >> 8) & 255, b = RGB & 255;
    int16_t& slot = FInverseLookup[size_t(Key(r, g, b))];
    if (slot < 0) {
        int best = 0;
        // The largest real distance is 3 x 255 x 255 = 195075, so the first entry compared is
        // taken. Equal distances keep the lower index.
        int bestDistance = 196608; // above every real distance
        for (int i = 0; i < FColors; ++i) {
            const int dr = r - FPaletteEntries[3 * i], dg = g - FPaletteEntries[3 * i + 1],
                      db = b - FPaletteEntries[3 * i + 2];
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // Remembered for the whole key, so the full search runs at most once per key. The answer
        // therefore depends on which colour of the key came first.
        slot = int16_t(best);
    }
    const uint8_t* e = FPaletteEntries + 3 * slot;
    Res[0] = e[2];
    Res[1] = e[1];
    Res[2] = e[0];
    return slot;
}

// Nearest colour.

TDitherEngine::TDitherEngine(int AWidth, TFastColorLookup& Lookup)
    : FLookup(Lookup)
    , FWidth(AWidth)
{
    // The identity table: this engine leaves errors unlimited, and a derived engine overwrites the
    // entries.
    for (int i = -255; i <= 255; ++i)
        FErrorLimit[i + 255] = i;
}

void TDitherEngine::Reset()
{
    FDirection = 1;
    FColumn = 0;
}

int TDitherEngine::Dither(int32_t RGB, uint8_t* Res)
{
    const int index = FLookup.Lookup(RGB, Res);
    FColumn += FDirection;
    return index;
}

void TDitherEngine::NextLine()
{
    // The row just finished left the column one step outside the bitmap, so the new row starts at
    // the edge it ended on: for width 4, column 3 after a left-to-right row.
    FDirection = -FDirection;
    FColumn = FDirection == 1 ? 0 : FWidth - 1;
}

// Floyd-Steinberg.

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int AWidth, TFastColorLookup& Lookup)
    : TDitherEngine(AWidth, Lookup)
{
    for (int v = 0; v <= 255; ++v) {
        // Small errors pass whole, middling ones at half slope, and large ones stop at 32: 10
        // stays 10, 40 becomes 16 + 12 = 28, and 200 becomes 32. This keeps a colour far from the
        // palette from smearing across its neighbours.
        const int limited = v < 16 ? v : v < 48 ? 16 + (v - 16) / 2 : 32;
        FErrorLimit[255 + v] = limited;
        FErrorLimit[255 - v] = -limited;
    }
    // Pos runs from 0 up to Width on one row and from Width + 1 down to 1 on the next, which takes
    // two entries more than there are pixels.
    for (TChannel& c : FChannels)
        c.Errors.assign(size_t(AWidth) + 2, 0);
}

void TFloydSteinbergDitherer::Reset()
{
    TDitherEngine::Reset();
    for (TChannel& c : FChannels) {
        std::fill(c.Errors.begin(), c.Errors.end(), 0);
        c.Pos = 0;
        c.Current = c.Below = c.BelowPrev = 0;
    }
}

int TFloydSteinbergDitherer::Correct(TChannel& C, int Value)
{
    // The three errors that reach a pixel sum to at most 16 x 255, so the
    // index stays inside the table; the clamp only guards it.
    const int e = std::clamp((C.Current + C.Errors[size_t(C.Pos)] + 8) / 16, -255, 255);
    // Current changes meaning here: it came in as an error in sixteenths and leaves as the
    // corrected channel value, held to a byte's range. Spread must follow before the next Correct
    // to turn it back into an error.
    C.Current = std::clamp(Value + ErrorLimit(e), 0, 255);
    return C.Current;
}

void TFloydSteinbergDitherer::Spread(TChannel& C, int Err)
{
    // A zero error spreads too: the rows of errors move on by one pixel
    // whatever the error, and no pixel value is left behind as an error.
    C.Errors[size_t(C.Pos)] = C.BelowPrev + 3 * Err;
    C.BelowPrev = C.Below + 5 * Err;
    C.Below = Err;
    C.Current = 7 * Err;
}

int TFloydSteinbergDitherer::Dither(int32_t RGB, uint8_t* Res)
{
    const int r = Correct(FChannels[0], (RGB >> 16) & 255);
    const int g = Correct(FChannels[1], (RGB >> 8) & 255);
    const int b = Correct(FChannels[2], RGB & 255);
    const int index = FLookup.Lookup(r << 16 | g << 8 | b, Res);
    FColumn += FDirection;
    // The error is measured from the corrected value, not the source pixel, so what earlier pixels
    // passed on is not lost. Res is blue first, hence red against Res[2].
    Spread(FChannels[0], r - Res[2]);
    Spread(FChannels[1], g - Res[1]);
    Spread(FChannels[2], b - Res[0]);
    for (TChannel& c : FChannels)
        c.Pos += FDirection;
    return index;
}

void TFloydSteinbergDitherer::NextLine()
{
    for (TChannel& c : FChannels) {
        // The last sum for the row below is still waiting in BelowPrev, since it is stored only
        // when a further pixel comes. The carried errors are then cleared so that none crosses the
        // turn.
        c.Errors[size_t(c.Pos)] = c.BelowPrev;
        c.Current = c.Below = c.BelowPrev = 0;
    }
    // The base flips the direction first; the start positions below depend on the new one.
    TDitherEngine::NextLine();
    for (TChannel& c : FChannels)
        c.Pos = FDirection == 1 ? 0 : FWidth + 1;
}

// The octree.

TOctreeNode::TOctreeNode(int Level, int ColorBits, int& LeafCount, TOctreeNode** ReducibleNodes)
{
    if (Level == ColorBits) {
        IsLeaf = true;
        ++LeafCount;
    } else {
        // Every inner node joins the list of its level and leaves it only when ReduceTree makes it
        // a leaf. Nodes are freed only as leaves, so these plain pointers do not dangle.
        Next = ReducibleNodes[Level];
        ReducibleNodes[Level] = this;
    }
}

// Depth is held to 1 to 8 because AddColor takes one bit of each byte per level; at least 1 also
// makes the root start as an inner node.
TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits)
    : FMaxColors(MaxColors)
    , FColorBits(std::clamp(ColorBits, 1, 8))
{
}

void TColorQuantizer::AddColor(int R, int G, int B)
{
    if (!FTree)
        FTree = std::make_unique<TOctreeNode>(0, FColorBits, FLeafCount, FReducibleNodes);
    TOctreeNode* node = FTree.get();
    // The walk stops at the first leaf, which may be a merged node well above full depth; later
    // colours of that branch are then summed there.
    for (int level = 0; !node->IsLeaf; ++level) {
        const int mask = 0x80 >> level, shift = 7 - level;
        // One bit each of red, green and blue picks the child, highest bits first: 200, 100, 50
        // goes to child 4 at the root, then to child 6.
        const int index = ((R & mask) >> shift) << 2 | ((G & mask) >> shift) << 1 | ((B & mask) >> shift);
        std::unique_ptr<TOctreeNode>& child = node->Child[index];
        if (!child)
            child = std::make_unique<TOctreeNode>(level + 1, FColorBits, FLeafCount, FReducibleNodes);
        node = child.get();
    }
    ++node->PixelCount;
    node->RedSum += R;
    node->GreenSum += G;
    node->BlueSum += B;
}

bool TColorQuantizer::ReduceTree()
{
    int level = FColorBits - 1;
    while (level > 0 && !FReducibleNodes[level])
        --level;
    // With no inner node left on a deeper level, the children of this one are all leaves, so
    // adding up their sums loses no subtree.
    TOctreeNode* node = FReducibleNodes[level];
    if (!node)
        return false;
    FReducibleNodes[level] = node->Next;
    int children = 0;
    for (std::unique_ptr<TOctreeNode>& child : node->Child) {
        if (!child)
            continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->IsLeaf = true;
    // The children go and the node itself becomes a leaf: three children lower the count by 2, a
    // single child by 0.
    FLeafCount -= children - 1;
    return true;
}

namespace {

void CollectLeaves(const TOctreeNode* Node, std::vector<uint8_t>& Quads, int& Count)
{
    if (!Node)
        return;
    if (Node->IsLeaf) {
        const int64_t n = Node->PixelCount;
        const size_t at = size_t(Count) * 4;
        if (Quads.size() < at + 4)
            Quads.resize(at + 4);
        // The leaf's colour is the mean of its pixels, rounded down.
        Quads[at] = uint8_t(n ? Node->BlueSum / n : 0);
        Quads[at + 1] = uint8_t(n ? Node->GreenSum / n : 0);
        Quads[at + 2] = uint8_t(n ? Node->RedSum / n : 0);
        Quads[at + 3] = 0;
        ++Count;
        return;
    }
    for (const std::unique_ptr<TOctreeNode>& child : Node->Child)
        CollectLeaves(child.get(), Quads, Count);
}

} // namespace

int TColorQuantizer::GetColorTable(std::vector<uint8_t>& RGBQuadArray) const
{
    int count = 0;
    CollectLeaves(FTree.get(), RGBQuadArray, count);
    return count;
}

TGIFPalette TColorQuantizer::Palette() const
{
    std::vector<uint8_t> quads;
    const int n = std::min(GetColorTable(quads), FMaxColors);
    TGIFPalette palette(FMaxColors);
    for (int i = 0; i < n; ++i)
        palette[i] = { quads[size_t(i) * 4 + 2], quads[size_t(i) * 4 + 1], quads[size_t(i) * 4] };
    return palette;
}

void TDIBQuantizer::ProcessImage(const TGifBitmap& DIB)
{
    for (int y = 0; y < DIB.Height(); ++y) {
        const uint8_t* p = DIB.GetScanLine(y);
        for (int x = 0; x < DIB.Width(); ++x, p += 3) {
            AddColor(p[2], p[1], p[0]);
            // Reducing after each pixel keeps the tree small while it grows. It takes a loop
            // because merging a node with one child does not lower the leaf count.
            while (FLeafCount > FMaxColors && ReduceTree()) {
            }
        }
    }
}

// Reducing a bitmap.

std::unique_ptr<TGifBitmap> ReduceColors(TGifBitmap& Bitmap, TColorReduction ColorReduction,
    TDitherMode DitherMode, int ReductionBits, const TGIFPalette& Palette)
{
    auto result = std::make_unique<TGifBitmap>();
    if (ColorReduction == TColorReduction::rmNone) {
        result->Assign(&Bitmap);
        TDIBReader convert(result.get(), TQzGIFPixelFormat::gpf24bit);
        return result;
    }
    // This has to come before the quantizer and the row loop, which both step through the source
    // three bytes at a time.
    TDIBReader reader(&Bitmap, TQzGIFPixelFormat::gpf24bit);
    TGIFPalette target = Palette;
    if (ColorReduction == TColorReduction::rmQuantize) {
        TDIBQuantizer quantizer(1 << ReductionBits, 6);
        quantizer.ProcessImage(Bitmap);
        target = quantizer.Palette();
    }
    TFastColorLookup lookup(target);
    // Without entries, Lookup would still answer index 0, which the palette does not have.
    if (lookup.Colors() == 0)
        return result;
    const int width = std::abs(Bitmap.Width()), height = std::abs(Bitmap.Height());
    std::unique_ptr<TDitherEngine> engine;
    if (DitherMode == TDitherMode::dmFloydSteinberg)
        engine = std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    else
        engine = std::make_unique<TDitherEngine>(width, lookup);
    TDIBWriter writer(result.get(), TQzGIFPixelFormat::gpf8bit, width, height, target);
    engine->Reset();
    for (int y = 0; y < height; ++y) {
        uint8_t* src = Bitmap.GetScanLine(y);
        uint8_t* dst = result->GetScanLine(y);
        // The engine moves its own column, so the same loop serves both directions: it ends at
        // width going right and at -1 going left.
        for (int x = engine->Column(); x >= 0 && x < width; x = engine->Column()) {
            uint8_t* p = src + size_t(x) * 3;
            dst[x] = uint8_t(engine->Dither(p[2] << 16 | p[1] << 8 | p[0], p));
        }
        engine->NextLine();
    }
    return result;
}

} // namespace qz
