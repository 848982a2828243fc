#pragma once
// Byte-level reading and writing of GIF data: exact and tolerant reads, the
// data sub-block streams (a chain of sub-blocks read and written as one
// byte stream) and the bit reader under the LZW decoder.

#include <cstdint>
#include <vector>

#include "platform/core/streams.h"

namespace qz {

// Reads `Count` bytes or raises "Premature end of data".
void GIFReadExact(plat::TStream& Stream, void* Buffer, int64_t Count);
// One byte; a byte that cannot be read counts as 0.
uint8_t GIFReadByte(plat::TStream& Stream);
// One byte; false at the end of the stream.
bool GIFTryReadByte(plat::TStream& Stream, uint8_t& Value);
// Bytes left behind the position (0 for a stream that cannot tell).
int64_t GIFBytesLeft(plat::TStream& Stream);
// Moves over `Count` bytes, stopping at the end of the stream.
void GIFSkip(plat::TStream& Stream, int64_t Count);

// A stream over another one (not owned). Seeking is not supported: Seek
// answers 0.
class TGIFStream : public plat::TStream {
public:
    explicit TGIFStream(plat::TStream& Stream)
        : FStream(&Stream)
    {
    }
    int64_t Seek(int64_t, plat::TSeekOrigin) override { return 0; }

protected:
    plat::TStream* FStream;
};

// Reads the data of a chain of data sub-blocks, up to and including the
// zero-length terminator, as one byte stream.
class TGIFReader : public TGIFStream {
public:
    TGIFReader(plat::TStream& Stream, int ABufferSize);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    // The terminator or the end of the underlying stream was met and every
    // byte read before it has been delivered.
    bool Eof() const { return FEOF && FBufferCount == 0; }
    // Skips the remaining sub-blocks, the terminator included.
    void SkipData();

private:
    void FillBuffer();

    std::vector<uint8_t> FBuffer;
    int FData = 0; // read position in FBuffer
    int FBufferSize;
    int FBufferCount = 0; // bytes available at FData
    bool FEOF = false;
};

// Writes bytes as data sub-blocks of at most 255 bytes. Close writes the
// last, partly filled sub-block; the terminator is the caller's.
class TGIFWriter : public TGIFStream {
public:
    explicit TGIFWriter(plat::TStream& Stream)
        : TGIFStream(Stream)
    {
    }

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override;
    void WriteByte(uint8_t Value)
    {
        FNeedsFlush = true;
        FBuffer[FBufferCount++] = Value;
        if (FBufferCount == 256)
            Flush();
    }
    // Writes the pending sub-block when it holds at least one byte.
    void Close();

private:
    void Flush();

    uint8_t FBuffer[256]; // byte 0: the sub-block length
    int FBufferCount = 1;
    bool FNeedsFlush = false;
};

// Reads codes of 1 to 12 bits, least significant bit first, from the
// sub-blocks behind the stream's position. The buffer keeps the last two
// bytes of each fill so that a code never spans more than three bytes.
class TGIFBitReader {
public:
    explicit TGIFBitReader(plat::TStream& Stream)
        : FStream(Stream, 4096)
    {
    }

    // The next code, or -1 when the data holds fewer than `Bits` bits more.
    int ReadBits(int Bits)
    {
        if (FLastBit - FStartBit < Bits && !Refill(Bits))
            return -1;
        const int index = FStartBit >> 3;
        const uint32_t v = uint32_t(FBuffer[index]) | uint32_t(FBuffer[index + 1]) << 8
            | uint32_t(FBuffer[index + 2]) << 16;
        const int r = int((v >> (FStartBit & 7)) & ((1u << Bits) - 1));
        FStartBit += Bits;
        return r;
    }
    void SkipData()
    {
        FStream.SkipData();
        FEOF = true;
    }

private:
    bool Refill(int Bits);

    TGIFReader FStream;
    // Two spare bytes behind the 256 of the buffer let ReadBits gather three
    // bytes at every position.
    uint8_t FBuffer[258] = {};
    int FStartBit = 0; // next bit to deliver, from bit 0 of FBuffer[0]
    int FLastBit = 0; // bits held
    int FLastByte = 2; // bytes held
    bool FEOF = false;
};

} // namespace qz
