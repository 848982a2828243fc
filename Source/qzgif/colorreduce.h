#pragma once
// Colour reduction of true-colour pixels to a palette of at most 256
// colours: an octree quantizer, a fast nearest-colour lookup and two
// scanning engines (nearest colour, and Floyd-Steinberg error diffusion in
// serpentine order with a clamped error table).
//
// Colours handed to Lookup and Dither are integers with red in bits 16-23,
// green in 8-15 and blue in 0-7 (a 24-bit pixel read as an integer); the
// chosen colour comes back as three bytes blue, green, red.

#include <cstdint>
#include <memory>
#include <vector>

#include "qzgif/gifbitmap.h"
#include "qzgif/giftypes.h"

namespace qz {

class TFastColorLookup {
public:
    explicit TFastColorLookup(const TGIFPalette& Palette);
    // The index of the palette entry nearest to RGB; Res receives its blue,
    // green and red. Every colour of the same 5-6-5 key gets the answer
    // found for the first of them.
    int Lookup(int32_t RGB, uint8_t* Res);
    int Colors() const { return FColors; }

private:
    static int Key(int R, int G, int B) { return (R >> 3) | ((G >> 2) << 5) | ((B >> 3) << 11); }

    int FColors = 0;
    uint8_t FPaletteEntries[768] = {};
    std::vector<int16_t> FInverseLookup;
};

// Nearest colour, rows scanned alternately left to right and right to left.
class TDitherEngine {
public:
    TDitherEngine(int AWidth, TFastColorLookup& Lookup);
    virtual ~TDitherEngine() = default;

    virtual void Reset();
    virtual int Dither(int32_t RGB, uint8_t* Res);
    virtual void NextLine();

    int Direction() const { return FDirection; }
    int Column() const { return FColumn; }
    int Width() const { return FWidth; }
    // The error added for an error v (-255..255).
    int32_t ErrorLimit(int v) const { return FErrorLimit[size_t(v + 255)]; }

protected:
    int FDirection = 1;
    int FColumn = 0;
    TFastColorLookup& FLookup;
    int FWidth;
    int32_t FErrorLimit[511];
};

// Floyd-Steinberg: 7/16 of a pixel's error goes ahead, 3/16 below behind,
// 5/16 below and 1/16 below ahead; errors are limited as in the IJG
// library's two-pass quantizer (step 16).
class TFloydSteinbergDitherer : public TDitherEngine {
public:
    TFloydSteinbergDitherer(int AWidth, TFastColorLookup& Lookup);

    void Reset() override;
    int Dither(int32_t RGB, uint8_t* Res) override;
    void NextLine() override;

private:
    struct TChannel {
        std::vector<int32_t> Errors; // Width + 2 entries
        int Pos = 0; // the current entry
        int32_t Current = 0;
        int32_t Below = 0;
        int32_t BelowPrev = 0;
    };
    int Correct(TChannel& C, int Value);
    void Spread(TChannel& C, int Err);

    TChannel FChannels[3]; // red, green, blue
};

class TOctreeNode {
public:
    TOctreeNode(int Level, int ColorBits, int& LeafCount, TOctreeNode** ReducibleNodes);

    bool IsLeaf = false;
    int64_t PixelCount = 0;
    int64_t RedSum = 0;
    int64_t GreenSum = 0;
    int64_t BlueSum = 0;
    TOctreeNode* Next = nullptr; // in the reducible list of its level
    std::unique_ptr<TOctreeNode> Child[8];
};

class TColorQuantizer {
public:
    TColorQuantizer(int MaxColors, int ColorBits);
    virtual ~TColorQuantizer() = default;

    // The leaves' colours in depth-first order (children 0 to 7), as blue,
    // green, red, 0 quadruples; answers how many were written.
    int GetColorTable(std::vector<uint8_t>& RGBQuadArray) const;
    int ColorCount() const { return FLeafCount; }
    // A palette of MaxColors entries: the leaves' colours, then black.
    TGIFPalette Palette() const;

protected:
    void AddColor(int R, int G, int B);
    // Merges the children of the deepest reducible node into it; false
    // when no node is left to reduce.
    bool ReduceTree();

    std::unique_ptr<TOctreeNode> FTree;
    int FLeafCount = 0;
    TOctreeNode* FReducibleNodes[9] = {};
    int FMaxColors;
    int FColorBits;
};

class TDIBQuantizer : public TColorQuantizer {
public:
    using TColorQuantizer::TColorQuantizer;
    // Every pixel of a 24-bit bitmap, rows top down.
    void ProcessImage(const TGifBitmap& DIB);
};

// A new 8-bit bitmap of the pixels reduced to a palette (rmQuantize: the
// octree's 2^ReductionBits colours; rmPalette: `Palette`), or, with rmNone,
// a 24-bit bitmap sharing the pixels. The source is read as 24 bits and
// gets the chosen colours written back over its pixels. An empty target
// palette gives an empty (0 x 0) result.
std::unique_ptr<TGifBitmap> ReduceColors(TGifBitmap& Bitmap, TColorReduction ColorReduction,
    TDitherMode DitherMode, int ReductionBits, const TGIFPalette& Palette);

} // namespace qz
