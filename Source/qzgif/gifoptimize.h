#pragma once
// Merging all colour tables of an image into one global table: a histogram
// per table in use, and the optimizer that joins them.

#include <cstdint>
#include <memory>
#include <vector>

#include "qzgif/colortable.h"
#include "qzgif/giftypes.h"

namespace qz {

class TQzGifImage;
class TQzGIFFrame;

// One colour of one table.
struct TOptimizeEntry {
    int32_t Count = 0; // pixels using the colour
    int32_t OldIndex = 0; // index in its table
    int32_t NewIndex = 256; // index in the merged table; 256 until assigned
    int32_t Value = 0; // the colour as $00BBGGRR
    TGIFColor Color;
    TOptimizeEntry* SameAs = nullptr; // the entry this one was merged into
};

class THistogram {
public:
    explicit THistogram(TGIFColorTable* AColorTable);

    // Counts the frame's pixels that are not transparent (values outside
    // the table are set to 0 in the frame); a transparent frame none of
    // whose pixels is transparent stops being transparent. Answers whether
    // transparent pixels were seen.
    bool ProcessFrame(TQzGIFFrame* Image);
    // The entries by decreasing count, the unused ones dropped.
    void Prune();
    // Rewrites the pixels of the counted frames through the new indices;
    // with UseTransparency transparent pixels take NewTransparentColorIndex.
    void MapImages(bool UseTransparency, int NewTransparentColorIndex);

    int Count() const { return FCount; }
    TGIFColorTable* ColorTable() const { return FColorTable; }
    std::vector<TOptimizeEntry*>& List() { return FList; }

private:
    int FCount;
    TGIFColorTable* FColorTable;
    std::vector<TOptimizeEntry> PHistogram;
    std::vector<TOptimizeEntry*> FList;
    std::vector<TQzGIFFrame*> FImages;
};

class TColorTableOptimizer {
public:
    explicit TColorTableOptimizer(TQzGifImage* AImage)
        : FImage(AImage)
    {
    }
    void Optimize();

private:
    void CountFrames();
    void AssignIndices();

    TQzGifImage* FImage;
    std::vector<std::unique_ptr<THistogram>> FHistogramList;
    std::vector<TOptimizeEntry*> FHistogram;
    TGIFPalette FColorTable;
    int FFinalCount = 0;
    bool FUseTransparency = false;
    int FNewTransparentColorIndex = 0;
};

} // namespace qz
