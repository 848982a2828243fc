#pragma once
// GIF colour tables: the global table of the header and the local table of
// a frame. The palette array is shared with whoever imported or exported it;
// its length is the capacity, Count the entries in use (0 to 256).
// Colours given and answered as integers are $00BBGGRR.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "qzgif/giftypes.h"

namespace qz {

class TQzGifImage;
class TQzGIFFrame;
class TGIFHeader;

class TGIFColorTable : public plat::TObject {
public:
    // Uses of every entry (index 0 to 255) by the pixels that refer to the
    // table.
    using TCounts = int64_t[256];

    TGIFColorTable() = default;
    TGIFColorTable(const TGIFColorTable&) = delete;
    TGIFColorTable& operator=(const TGIFColorTable&) = delete;

    virtual void CountUses(TCounts& Counts) const = 0;
    // Rewrites those pixels, and the transparent indices of their frames,
    // through a map from old to new index.
    virtual void MapIndices(const uint8_t (&Map)[256]) = 0;
    // Sorts the entries by decreasing use and drops the unused ones when the
    // order changed; answers whether it sorted.
    virtual bool Optimize();
    // Drops what was cached from the table.
    virtual void Changed() = 0;

    // Empties the palette; Count 0, not Optimized. The owner drops what it
    // cached itself (Changed is not called).
    void Clear();
    // "Too many colors" on a full table; answers the new index.
    int Add(int32_t Color);
    int AddUnique(int32_t Color);
    // The first entry of the colour, or -1.
    int IndexOf(int32_t Color) const;
    // "Bad color index" outside 0..Count-1.
    void Delete(int Index);
    // An index outside 0..Count-1 reads entry 0; "Color table is empty"
    // when there is none.
    int32_t GetColor(int Index) const;
    // "Bad color index" outside 0..Count-1.
    void SetColor(int Index, int32_t Value);
    int32_t Colors(int Index) const { return GetColor(Index); }
    // Shares the array; Count := its length (at most 256).
    void ImportPalette(const TGIFPalette& Palette);
    // Another colour table: its palette (shared) and its Optimized flag.
    // Anything else raises EConvertError.
    void Assign(const plat::TObject* Source);
    // Count entries, then black ones up to 2^BitsPerPixel; nothing when empty.
    void SaveToStream(plat::TStream& Stream) const;
    // ACount entries of three bytes, read exactly.
    void LoadFromStream(plat::TStream& Stream, int ACount);

    const TGIFPalette& Data() const { return FPalette; }
    // A palette of its own holding the Count entries in use.
    TGIFPalette EntriesInUse() const;
    int Count() const { return FCount; }
    bool Optimized() const { return FOptimized; }
    void SetOptimized(bool Value) { FOptimized = Value; }
    // 0 for an empty table, else the smallest b >= 1 with 2^b >= Count.
    int BitsPerPixel() const;

protected:
    TGIFPalette FPalette;
    int FCount = 0;
    bool FOptimized = false;
};

class TGIFGlobalColorTable : public TGIFColorTable {
public:
    explicit TGIFGlobalColorTable(TGIFHeader* AHeader)
        : FHeader(AHeader)
    {
    }
    // The pixels of every frame whose active table this is.
    void CountUses(TCounts& Counts) const override;
    void MapIndices(const uint8_t (&Map)[256]) override;
    // False at once for an image without frames.
    bool Optimize() override;
    void Changed() override;

private:
    TQzGifImage* Image() const;
    TGIFHeader* FHeader;
};

class TGIFLocalColorTable : public TGIFColorTable {
public:
    explicit TGIFLocalColorTable(TQzGIFFrame* AFrame)
        : FFrame(AFrame)
    {
    }
    void CountUses(TCounts& Counts) const override;
    void MapIndices(const uint8_t (&Map)[256]) override;
    void Changed() override;

private:
    TQzGIFFrame* FFrame;
};

} // namespace qz
