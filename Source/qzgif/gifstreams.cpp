/*
 * Reads and writes the length-prefixed data blocks of a GIF. The reader joins the blocks into one
 * run of bytes, the writer cuts a run into blocks of up to 255 bytes, and the bit reader refills
 * its window 254 bytes at a time. Small helpers for single bytes, exact reads and skips serve the
 * other loaders too.
 */
#include "qzgif/gifstreams.h"

#include <algorithm>
#include <cstring>

#include "qzgif/gifexception.h"

namespace qz {

// A short read is an error here, while a Count of zero or less reads nothing.
void GIFReadExact(plat::TStream& Stream, void* Buffer, int64_t Count)
{
    if (Count > 0 && Stream.Read(Buffer, Count) != Count)
        GIFError(gifmsg::PrematureEnd);
}

bool GIFTryReadByte(plat::TStream& Stream, uint8_t& Value)
{
    return Stream.Read(&Value, 1) == 1;
}

// Answers 0 at the end of the stream as well, so a caller who must tell the two apart needs
// GIFTryReadByte.
uint8_t GIFReadByte(plat::TStream& Stream)
{
    uint8_t b = 0;
    return GIFTryReadByte(Stream, b) ? b : 0;
}

int64_t GIFBytesLeft(plat::TStream& Stream)
{
    const int64_t pos = Stream.Position();
    const int64_t size = Stream.Size();
    return pos >= 0 && size > pos ? size - pos : 0;
}

void GIFSkip(plat::TStream& Stream, int64_t Count)
{
    if (Count > 0)
        Stream.Seek(std::min(Count, GIFBytesLeft(Stream)), plat::TSeekOrigin::soCurrent);
}

// At least 256 bytes, so that a block of 255 fits into an empty buffer. In a smaller one
// FillBuffer would step back before the same block again and again.
TGIFReader::TGIFReader(plat::TStream& Stream, int ABufferSize)
    : TGIFStream(Stream)
    , FBuffer(size_t(std::max(ABufferSize, 256)))
    , FBufferSize(int(FBuffer.size()))
{
}

void TGIFReader::FillBuffer()
{
    if (FBufferCount > 0 && FData > 0)
        std::memmove(FBuffer.data(), FBuffer.data() + FData, size_t(FBufferCount));
    FData = 0;
    while (!FEOF && FBufferCount < FBufferSize) {
        uint8_t len;
        if (!GIFTryReadByte(*FStream, len) || len == 0) {
            FEOF = true;
            break;
        }
        int n = int(std::min<int64_t>(len, GIFBytesLeft(*FStream)));
        // Blocks are taken whole. With 200 of 256 bytes filled, a block of 100 does not fit the 56
        // left and waits.
        if (n > FBufferSize - FBufferCount) {
            // The length byte stays for the next fill.
            FStream->Seek(-1, plat::TSeekOrigin::soCurrent);
            break;
        }
        FBufferCount += int(FStream->Read(FBuffer.data() + FBufferCount, n));
    }
}

int64_t TGIFReader::Read(void* Buffer, int64_t Count)
{
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        if (FBufferCount == 0) {
            if (FEOF)
                break;
            FillBuffer();
            if (FBufferCount == 0)
                break;
        }
        const int n = int(std::min<int64_t>(FBufferCount, Count - done));
        std::memcpy(out + done, FBuffer.data() + FData, size_t(n));
        FData += n;
        FBufferCount -= n;
        done += n;
    }
    return done;
}

void TGIFReader::SkipData()
{
    FData = 0;
    FBufferCount = 0;
    // Once FEOF is set the closing zero block has been read, and going on would eat bytes of
    // whatever follows.
    if (!FEOF) {
        uint8_t len;
        while (GIFTryReadByte(*FStream, len) && len != 0)
            GIFSkip(*FStream, len);
    }
    FEOF = true;
}

int64_t TGIFWriter::Write(const void* Buffer, int64_t Count)
{
    const auto* in = static_cast<const uint8_t*>(Buffer);
    FNeedsFlush = Count > 0 || FNeedsFlush;
    for (int64_t done = 0; done < Count;) {
        // Byte 0 is kept for the length, and FBufferCount includes it. Writing 300 bytes into an
        // empty buffer (count 1) sends 255 and leaves 45, with the count at 46.
        const int n = int(std::min<int64_t>(256 - FBufferCount, Count - done));
        std::memcpy(FBuffer + FBufferCount, in + done, size_t(n));
        FBufferCount += n;
        done += n;
        if (FBufferCount == 256)
            Flush();
    }
    return Count;
}

void TGIFWriter::Flush()
{
    FBuffer[0] = uint8_t(FBufferCount - 1);
    FStream->WriteBuffer(FBuffer, FBufferCount);
    FBufferCount = 1;
    FNeedsFlush = false;
}

void TGIFWriter::Close()
{
    // Flushing at count 1 would write a zero length byte, which ends the data in a GIF.
    if (FBufferCount > 1)
        Flush();
}

bool TGIFBitReader::Refill(int Bits)
{
    if (FEOF)
        return false;
    // The last two bytes move to the front, so a code split across two reads stays whole. With
    // FLastBit 2048 and FStartBit 2043, five bits are left; the new start is 2043 - 2048 + 16 =
    // 11, and bits 11 to 15 are those five.
    FBuffer[0] = FBuffer[FLastByte - 2];
    FBuffer[1] = FBuffer[FLastByte - 1];
    const int n = int(FStream.Read(FBuffer + 2, 254));
    FLastByte = 2 + n;
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = FLastByte * 8;
    FEOF = FStream.Eof();
    // A code whose last bit is the very last bit of the data is delivered.
    return FLastBit - FStartBit >= Bits;
}

} // namespace qz
