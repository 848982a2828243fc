/*
 * Presents compressed data in a source stream as a stream of inflated bytes, feeding zlib one
 * block at a time. Read does the inflating, and seeking is built on it by discarding output. The
 * stream remembers where its next block begins rather than trusting the source's position, so the
 * source may be moved by others between reads.
 */
#include "qzutils/zstream.h"

#include <zlib.h>

#include <algorithm>

#include "platform/core/exceptions.h"

namespace qz {

namespace {

constexpr size_t kInputBlock = 65536;
constexpr int64_t kSkipChunk = 8192;
// avail_out is 32 bits wide; larger reads go in pieces.
constexpr int64_t kMaxInflatePiece = int64_t(1) << 30;

[[noreturn]] void ZError(int code)
{
    throw plat::EZDecompressionError(plat::UTF8ToString(zError(code)));
}

plat::TStream& Deref(const std::unique_ptr<plat::TStream>& p)
{
    if (!p)
        throw plat::EArgumentException(u"The source stream is missing");
    return *p;
}

} // namespace

TFixedZDecompressionStream::TFixedZDecompressionStream(plat::TStream& source, int windowBits)
    : FSource(source)
{
    Init(windowBits);
}

// FSource must stay declared before FOwned: members are initialised in that order, and Deref has
// to see the pointer before the move empties it. The stream object itself does not move, so the
// reference stays valid.
TFixedZDecompressionStream::TFixedZDecompressionStream(std::unique_ptr<plat::TStream> source, int windowBits)
    : FSource(Deref(source))
    , FOwned(std::move(source))
{
    Init(windowBits);
}

void TFixedZDecompressionStream::Init(int windowBits)
{
    FStartPosition = FNextPosition = FSource.Position();
    FInput.resize(kInputBlock);
    // make_unique zeroes the structure, which gives zlib its default allocators and leaves
    // avail_in at 0, so that the first Read fetches a block.
    FZ = std::make_unique<z_stream>();
    int ret = inflateInit2(FZ.get(), windowBits);
    if (ret != Z_OK) {
        FZ.reset();
        ZError(ret);
    }
}

TFixedZDecompressionStream::~TFixedZDecompressionStream()
{
    if (FZ)
        inflateEnd(FZ.get());
}

void TFixedZDecompressionStream::InvalidOperation()
{
    throw plat::EZDecompressionError(u"Invalid ZStream operation!");
}

int64_t TFixedZDecompressionStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FEnded)
        return 0;
    z_stream& z = *FZ;
    auto* out = static_cast<Bytef*>(buffer);
    int64_t room = count;
    while (room > 0) {
        if (z.avail_in == 0) {
            if (FSource.Position() != FNextPosition)
                FSource.SetPosition(FNextPosition);
            int64_t n = FSource.Read(FInput.data(), int64_t(FInput.size()));
            // The source ended inside the compressed data: what came out so
            // far is not the whole.
            if (n <= 0)
                ZError(Z_DATA_ERROR);
            FNextPosition += n;
            z.next_in = FInput.data();
            z.avail_in = uInt(n);
        }
        uInt piece = uInt(std::min(room, kMaxInflatePiece));
        z.next_out = out;
        z.avail_out = piece;
        int ret = inflate(&z, Z_NO_FLUSH);
        uInt produced = piece - z.avail_out;
        out += produced;
        room -= produced;
        if (ret == Z_STREAM_END) {
            FEnded = true;
            break;
        }
        if (ret == Z_BUF_ERROR) // no progress possible
            break;
        // A preset dictionary cannot be given here, so such data cannot be
        // read at all.
        if (ret != Z_OK)
            ZError(ret);
    }
    if (FEnded && z.avail_in > 0) {
        // Gives back the input zlib did not use: if the block ended at source position 1100 with
        // 300 bytes left over, the source goes to 800.
        FNextPosition -= z.avail_in;
        z.avail_in = 0;
        FSource.SetPosition(FNextPosition);
    }
    return count - room;
}

int64_t TFixedZDecompressionStream::Write(const void*, int64_t)
{
    InvalidOperation();
}

void TFixedZDecompressionStream::Skip(int64_t count)
{
    uint8_t scratch[kSkipChunk];
    while (count > 0) {
        // Skipping 20000 bytes takes pieces of 8192, 8192 and 3616.
        int64_t n = std::min(count, kSkipChunk);
        ReadBuffer(scratch, n);
        count -= n;
    }
}

int64_t TFixedZDecompressionStream::Seek(int64_t offset, plat::TSeekOrigin origin)
{
    const int64_t position = int64_t(FZ->total_out);
    if (origin == plat::TSeekOrigin::soBeginning && offset >= 0) {
        if (offset < position) {
            // All of this state goes back together. Without clearing avail_in, the rest of the old
            // block would be taken for the start of the data; with FEnded still set, Read would
            // return 0. inflateReset also sets total_out, the position, to 0.
            inflateReset(FZ.get());
            FZ->avail_in = 0;
            FEnded = false;
            FNextPosition = FStartPosition;
            FSource.SetPosition(FStartPosition);
            Skip(offset);
        } else {
            Skip(offset - position);
        }
    } else if (origin == plat::TSeekOrigin::soCurrent && offset >= 0) {
        Skip(offset);
    } else if (origin == plat::TSeekOrigin::soEnd && offset == 0) {
        uint8_t scratch[kSkipChunk];
        // Reading on until nothing comes also takes in the check value behind the last inflated
        // byte, so the end is noticed and the source put back.
        while (Read(scratch, kSkipChunk) > 0) { }
    } else {
        InvalidOperation();
    }
    return int64_t(FZ->total_out);
}

int64_t TFixedZDecompressionStream::Size()
{
    // -1 means not measured yet. Measuring inflates everything and then, to return, inflates again
    // from the start up to the old position.
    if (FSize < 0)
        FSize = plat::TStream::Size();
    return FSize;
}

} // namespace qz
