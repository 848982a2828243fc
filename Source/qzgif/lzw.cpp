/*
 * Converts GIF image data to pixels and back. DecodeLZW asks a decoder for one row at a time; the
 * decoder rebuilds the string table from the codes it reads, and TInterlaceRows gives the row
 * order of interlaced frames. In the other direction Compress frames the run, while the overrides
 * of DoCompress, Output and Clear match strings and set the code width. Both sides must number new
 * strings alike and widen codes at the same point, or every later code is misread.
 */
#include "qzgif/lzw.h"

#include <cstring>
#include <memory>

#include "qzgif/gifexception.h"

namespace qz {

namespace {

constexpr int MaxCodes = 4096;
constexpr int StackSize = 8192;

// The decoder of one frame. Next() answers the next pixel, or -1 at the
// end of the data; the strings of the table are unwound onto a stack and
// handed out from its top.
class TLZWDecoder {
public:
    TLZWDecoder(plat::TStream& Stream, int MinCodeSize)
        : FBits(Stream)
        , FMinCodeSize(MinCodeSize)
        , FClearCode(1 << MinCodeSize)
        , FEndCode(FClearCode + 1)
    {
    }

    int Next()
    {
        if (FSp > 0)
            return FStack[--FSp];
        return NextCode();
    }

    // Fills up to `Count` pixels; answers how many were set before the data
    // ended.
    int Fill(uint8_t* Out, int Count)
    {
        int i = 0;
        while (i < Count) {
            if (FSp > 0) {
                // Unwinding the stack straight into the row.
                const int n = std::min(FSp, Count - i);
                // The stack holds a string with its first pixel on top, so the copy runs
                // downwards.
                for (int k = 0; k < n; ++k)
                    Out[i + k] = uint8_t(FStack[FSp - 1 - k]);
                FSp -= n;
                i += n;
                continue;
            }
            const int v = NextCode();
            if (v < 0)
                break;
            Out[i++] = uint8_t(v);
        }
        return i;
    }

    void SkipData() { FBits.SkipData(); }

private:
    void Push(int Value)
    {
        // This limit also ends a prefix chain that loops through several codes, which the
        // self-reference test in NextCode does not catch.
        if (FSp >= StackSize)
            GIFError(gifmsg::InvalidData);
        FStack[FSp++] = uint16_t(Value);
    }

    // Answers a clear code: the table shrinks to the single pixels, and the first code after it
    // adds no entry, as there is no earlier string to extend.
    int Restart()
    {
        std::memset(FPrefix, 0, sizeof FPrefix);
        for (int i = 0; i < FClearCode; ++i)
            FSuffix[i] = uint16_t(i);
        FCodeSize = FMinCodeSize + 1;
        FCodeLimit = FClearCode * 2;
        FNextFree = FClearCode + 2;
        FSp = 0;
        int code;
        do
            code = FBits.ReadBits(FCodeSize);
        while (code == FClearCode);
        // The end code straight after a clear ends the data: it is no pixel.
        if (code < 0 || code == FEndCode)
            return -1;
        FFirstChar = FPrevCode = code;
        return code;
    }

    int NextCode()
    {
        // The first call acts as if a clear code had been read, so data that lacks a leading one
        // still decodes.
        int code = FNeedClear ? FClearCode : FBits.ReadBits(FCodeSize);
        FNeedClear = false;
        if (code < 0)
            return -1;
        if (code == FClearCode)
            return Restart();
        if (code == FEndCode)
            return -1;
        const int current = code;
        // The code may name the very string this step is about to add: the previous string
        // followed by its own first pixel. With a minimum code size of 2, codes 4, 1, 6 reach this
        // with 6 still free; pixel 1 and the string of code 1 are pushed, giving 1, 1 after the
        // earlier 1.
        if (code >= FNextFree) {
            Push(FFirstChar);
            code = FPrevCode;
        }
        while (code >= FClearCode) {
            Push(FSuffix[code]);
            if (FPrefix[code] == code)
                GIFError(gifmsg::DecodeCircular);
            code = FPrefix[code];
        }
        FFirstChar = FSuffix[code];
        Push(FFirstChar);
        // The new entry is the previous string plus the first pixel of this one. A full table
        // stays as it is until the next clear code.
        if (FNextFree < MaxCodes) {
            FPrefix[FNextFree] = uint16_t(FPrevCode);
            FSuffix[FNextFree] = uint16_t(FFirstChar);
            ++FNextFree;
            // With a minimum code size of 2, entries 6 and 7 use up three bits, so the next code
            // is read with four. The width stops at 12.
            if (FNextFree >= FCodeLimit && FCodeLimit < MaxCodes) {
                FCodeLimit *= 2;
                ++FCodeSize;
            }
        }
        FPrevCode = current;
        return FStack[--FSp];
    }

    TGIFBitReader FBits;
    const int FMinCodeSize;
    const int FClearCode;
    const int FEndCode;
    int FCodeSize = 0;
    int FCodeLimit = 0;
    int FNextFree = 0;
    int FFirstChar = 0;
    int FPrevCode = 0;
    bool FNeedClear = true;
    int FSp = 0;
    uint16_t FPrefix[MaxCodes];
    uint16_t FSuffix[MaxCodes] = {};
    uint16_t FStack[StackSize];
};

} // namespace

int TInterlaceRows::Next()
{
    if (FPass == 0) {
        FPass = 1;
        return FHeight > 0 ? 0 : -1;
    }
    FRow += FStep;
    // A loop, since a low frame can leave whole passes empty. Height 10 gives 0, 8, then 4, then
    // 2, 6, then 1, 3, 5, 7, 9.
    while (FRow >= FHeight) {
        if (FPass == 4)
            return -1;
        // The first two passes share the step 8.
        if (FPass > 1)
            FStep /= 2;
        ++FPass;
        FRow = FStep / 2;
    }
    return FRow;
}

void DecodeLZW(plat::TStream& Stream, int MinCodeSize, uint8_t* Pixels, int Width, int Height, bool Interlaced)
{
    // The tables and the stack are 40 KB: too much for the stack of a
    // thread that decodes inside deep call chains.
    auto decoder = std::make_unique<TLZWDecoder>(Stream, MinCodeSize);
    if (!Interlaced) {
        // Row by row: a 65535 x 65535 frame has more pixels than an int counts.
        for (int row = 0; row < Height; ++row)
            if (decoder->Fill(Pixels + int64_t(row) * Width, Width) < Width)
                break;
    } else {
        TInterlaceRows rows(Height);
        for (int row = rows.Next(); row >= 0; row = rows.Next())
            if (decoder->Fill(Pixels + int64_t(row) * Width, Width) < Width)
                break;
    }
    decoder->SkipData();
}

// The encoder.

void TGIFEncoder::Compress(
    plat::TStream& AStream, int ABitsPerPixel, int AWidth, int AHeight, const uint8_t* AData, int AMaxColor)
{
    BitsPerPixel = std::max(ABitsPerPixel, 2);
    const uint8_t codeSize = uint8_t(BitsPerPixel);
    AStream.WriteBuffer(&codeSize, 1);
    Stream = &AStream;
    Width = AWidth;
    Height = AHeight;
    Data = AData;
    MaxColor = AMaxColor;
    InitialBitsPerCode = BitsPerPixel + 1;
    BitsPerCode = InitialBitsPerCode;
    MaxCode = (1 << BitsPerCode) - 1;
    ClearCode = 1 << BitsPerPixel;
    EOFCode = ClearCode + 1;
    BaseCode = ClearCode + 2;
    OutputBucket = 0;
    OutputBits = 0;
    Pixel = 0;
    PixelsLeft = int64_t(std::max(AWidth, 0)) * std::max(AHeight, 0);
    TGIFWriter writer(AStream);
    GIFStream = &writer;
    if (AData && AWidth > 0 && AHeight > 0)
        DoCompress();
    // Must precede Close, as the end code also pushes out the last partial byte. Without pixels it
    // is the only code written.
    Output(EOFCode);
    writer.Close();
    GIFStream = nullptr;
    const uint8_t terminator = 0;
    AStream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::Output(int Value)
{
    // Codes fill each byte from its lowest bit. The three-bit codes 4, 1, 5 make 4 + 8 + 320 =
    // 332, written as the bytes 0x4C and 0x01.
    OutputBucket |= uint32_t(Value) << OutputBits;
    OutputBits += BitsPerCode;
    while (OutputBits >= 8) {
        GIFStream->WriteByte(uint8_t(OutputBucket));
        OutputBucket >>= 8;
        OutputBits -= 8;
    }
    if (Value == EOFCode && OutputBits > 0) {
        GIFStream->WriteByte(uint8_t(OutputBucket));
        OutputBucket = 0;
        OutputBits = 0;
    }
}

void TGIFEncoder::Clear()
{
    // Set before the output, which still writes the clear code at the old width and only then
    // returns to the initial one.
    ClearFlag = true;
    Output(ClearCode);
}

void TLZWEncoder::Output(int Value)
{
    TGIFEncoder::Output(Value);
    if (ClearFlag) {
        BitsPerCode = InitialBitsPerCode;
        MaxCode = (1 << BitsPerCode) - 1;
        ClearFlag = false;
    } else if (FreeEntry > MaxCode) {
        // Runs before DoCompress stores the string that follows this code. With 2 bits per pixel,
        // FreeEntry is 8 at the third code after a clear, so the fourth has four bits, just as the
        // decoder expects.
        ++BitsPerCode;
        MaxCode = BitsPerCode == 12 ? MaxCodes : (1 << BitsPerCode) - 1;
    }
}

void TLZWStringTable::Clear()
{
    std::fill_n(FSlots, Size, Free);
}

void TLZWEncoder::Clear()
{
    TGIFEncoder::Clear();
    HashTable->Clear();
    FreeEntry = ClearCode + 2;
}

void TLZWEncoder::DoCompress()
{
    auto table = std::make_unique<TLZWStringTable>();
    HashTable = table.get();
    // Needed before the first Find: a new table has no slots marked Free, and a search ends only
    // at such a slot or a match.
    Clear();
    // The loop keeps its position in locals; Pixel and PixelsLeft follow.
    const uint8_t* data = Data + Pixel;
    const uint8_t* const end = data + PixelsLeft;
    const int maxColor = MaxColor;
    // Relies on Compress calling this only when there is at least one pixel.
    int prefix = *data++;
    if (prefix >= maxColor)
        GIFError(gifmsg::ColorNotInTable);
    for (; data < end; ++data) {
        const int c = *data;
        if (c >= maxColor)
            GIFError(gifmsg::ColorNotInTable);
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(c);
        int slot;
        const int code = table->Find(key, slot);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        // The longest known string ends here. Its code goes out, and the string grown by this
        // pixel takes the slot Find reported, which stays valid because Output leaves the table
        // alone.
        Output(prefix);
        prefix = c;
        if (FreeEntry > 4094)
            Clear();
        else
            table->Store(slot, key, FreeEntry++);
    }
    Pixel += PixelsLeft;
    PixelsLeft = 0;
    // The last match is still pending. Three pixels of value 1 at 2 bits per pixel yield 4, 1 and,
    // here, 6.
    Output(prefix);
    HashTable = nullptr;
}

} // namespace qz
