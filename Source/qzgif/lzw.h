#pragma once
// The variable-code-length LZW coder of GIF image data.

#include <cstdint>

#include "platform/core/streams.h"
#include "qzgif/gifstreams.h"

namespace qz {

// Rows in the order of the four interlace passes: 0, 8, 16 ...; 4, 12 ...;
// 2, 6 ...; 1, 3 ...
class TInterlaceRows {
public:
    explicit TInterlaceRows(int Height)
        : FHeight(Height)
    {
    }
    // The next row, or -1 after the last pass.
    int Next();

private:
    int FHeight;
    int FPass = 0;
    int FRow = 0;
    int FStep = 8;
};

// Decodes the sub-blocks behind the stream's position (the minimum code
// size byte already read, 0 to 11) into Width x Height pixels, row by row
// or in the four interlace passes. Pixels the data does not reach keep
// their value. The rest of the sub-blocks, the terminator included, is
// skipped in every case.
void DecodeLZW(plat::TStream& Stream, int MinCodeSize, uint8_t* Pixels, int Width, int Height, bool Interlaced);

// The base of the encoder: code output into sub-blocks and the frame of a
// compression run.
class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;

    // Writes the minimum code size byte (ABitsPerPixel, at least 2), the
    // compressed pixels in sub-blocks and the terminator. A pixel value not
    // below AMaxColor raises "Color not in color table".
    void Compress(plat::TStream& AStream, int ABitsPerPixel, int AWidth, int AHeight, const uint8_t* AData,
        int AMaxColor);

protected:
    virtual void Output(int Value);
    virtual void Clear();
    virtual void DoCompress() = 0;

    int MaxColor = 0;
    int BitsPerPixel = 0;
    plat::TStream* Stream = nullptr;
    int Width = 0;
    int Height = 0;
    const uint8_t* Data = nullptr;
    TGIFWriter* GIFStream = nullptr;
    uint32_t OutputBucket = 0;
    int OutputBits = 0;
    bool ClearFlag = false;
    int BitsPerCode = 0;
    int InitialBitsPerCode = 0;
    int MaxCode = 0;
    int ClearCode = 0;
    int EOFCode = 0;
    int BaseCode = 0;
    int64_t Pixel = 0; // read position in Data
    int64_t PixelsLeft = 0;
};

// The strings of the encoder: an integer-keyed hash table of 8192 slots
// from (prefix shl 8 or pixel) to the code assigned. It never holds more
// than 4094 strings, so probes stay short, and a clear is one fill.
class TLZWStringTable {
public:
    // The code of the key, or -1 with Slot where it goes.
    int Find(uint32_t Key, int& Slot) const
    {
        for (uint32_t i = Home(Key);; i = (i + 1) & (Size - 1)) {
            const uint32_t s = FSlots[i];
            if (s == Free) {
                Slot = int(i);
                return -1;
            }
            if (s >> 12 == Key)
                return int(s & 0xFFF);
        }
    }
    void Store(int Slot, uint32_t Key, int Code) { FSlots[Slot] = Key << 12 | uint32_t(Code); }
    void Clear();

private:
    static constexpr uint32_t Size = 8192;
    // No key reaches 2^20 - 1: prefixes stay below 4095.
    static constexpr uint32_t Free = 0xFFFFFFFF;
    static uint32_t Home(uint32_t Key) { return (Key * 0x9E3779B1u) >> 19; }
    uint32_t FSlots[Size];
};

class TLZWEncoder final : public TGIFEncoder {
protected:
    void Output(int Value) override;
    void Clear() override;
    void DoCompress() override;

private:
    int FreeEntry = 0;
    TLZWStringTable* HashTable = nullptr;
};

} // namespace qz
