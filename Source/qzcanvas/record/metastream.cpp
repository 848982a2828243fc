/*
 * Turns values into the display list's bytes and back, with a buffer on each side. Written bytes
 * gather until 64 KB are reached, and Flush hands over the rest. Reads refill their buffer through
 * Need, except for large payloads, which ReadBytes takes straight from the stream. FLeft plus the
 * unread part of the buffer is the limit that counts are checked against. The reader runs ahead of
 * what it has handed out, so Finish must be called before the stream is used for anything that
 * follows.
 */
#include "qzcanvas/record/metastream.h"

#include <algorithm>

namespace qz {

namespace {

constexpr size_t kChunk = 1 << 16;

} // namespace

// ---- Writer ----

void TQzMetaWriter::WriteBytes(const void* P, size_t N)
{
    const auto* b = static_cast<const uint8_t*>(P);
    // The limit is tested after the insert, so the buffer can exceed it by one whole write:
    // 100,000 characters go in as 200,000 bytes and are flushed at once.
    FBuf.insert(FBuf.end(), b, b + N);
    if (FBuf.size() >= kChunk)
        Flush();
}

void TQzMetaWriter::WriteString(plat::StringView s)
{
    // The count is in UTF-16 units, not bytes: 3 units take 4 + 6 = 10 bytes.
    WriteInt32(int32_t(s.size()));
    WriteBytes(s.data(), s.size() * 2);
}

void TQzMetaWriter::WriteRect(const plat::TRectF& R)
{
    const float v[4] = { R.Left, R.Top, R.Right, R.Bottom };
    WriteBytes(v, sizeof v);
}

void TQzMetaWriter::WriteMatrix(const TQzMatrixData& M)
{
    const float v[6] = { M.m11, M.m12, M.m21, M.m22, M.dx, M.dy };
    WriteBytes(v, sizeof v);
    // Three zero bytes pad the flags, which makes a matrix 24 + 4 = 28 bytes.
    const uint8_t tail[4] = { uint8_t(M.Flags), 0, 0, 0 };
    WriteBytes(tail, sizeof tail);
}

void TQzMetaWriter::WriteSingles(const TSingleArray& A)
{
    WriteInt32(int32_t(A.size()));
    WriteBytes(A.data(), A.size() * 4);
}

void TQzMetaWriter::WriteColors(const TCardinalArray& A)
{
    WriteInt32(int32_t(A.size()));
    WriteBytes(A.data(), A.size() * 4);
}

void TQzMetaWriter::Flush()
{
    if (!FBuf.empty())
        FStream.WriteBuffer(FBuf.data(), int64_t(FBuf.size()));
    FBuf.clear();
}

// ---- Reader ----

TQzMetaReader::TQzMetaReader(plat::TStream& ST)
    : FStream(ST)
    , FStart(ST.Position())
{
    const int64_t size = ST.Size();
    // A position at or past the end means nothing is left; the plain difference would wrap to a
    // huge unsigned number.
    FLeft = size > FStart ? uint64_t(size - FStart) : 0;
}

void TQzMetaReader::Truncated()
{
    throw plat::EReadError(u"Display list stream is truncated");
}

void TQzMetaReader::Corrupt(plat::StringView What)
{
    throw plat::EReadError(u"Display list stream is corrupt: " + plat::String(What));
}

void TQzMetaReader::Need(size_t N)
{
    if (FBuf.size() - FPos >= N)
        return;
    if (Left() < N)
        Truncated();
    FBuf.erase(FBuf.begin(), FBuf.begin() + ptrdiff_t(FPos));
    FPos = 0;
    // Asks for a chunk, or more if N needs it, but not beyond FLeft. With 10 bytes unread and N =
    // 28 that is max(18, 65536), cut to what the stream holds.
    const size_t want = size_t(std::min<uint64_t>(FLeft, std::max(N - FBuf.size(), kChunk)));
    const size_t have = FBuf.size();
    FBuf.resize(have + want);
    const int64_t got = FStream.Read(FBuf.data() + have, int64_t(want));
    FBuf.resize(have + size_t(std::max<int64_t>(got, 0)));
    FLeft -= std::min<uint64_t>(FLeft, uint64_t(std::max<int64_t>(got, 0)));
    if (FBuf.size() < N) {
        // The stream delivered less than its size promised.
        FLeft = 0;
        Truncated();
    }
}

void TQzMetaReader::ReadBytes(void* P, size_t N)
{
    if (N == 0)
        return;
    const size_t buffered = FBuf.size() - FPos;
    // Taken only when the buffer cannot satisfy the request: N = 100,000 with 30,000 buffered
    // copies those and reads 70,000 in place.
    if (N > kChunk && N > buffered) {
        // Large payloads go straight from the stream to their place.
        if (Left() < N)
            Truncated();
        if (buffered)
            std::memcpy(P, FBuf.data() + FPos, buffered);
        FPos = FBuf.size();
        const size_t rest = N - buffered;
        if (FStream.Read(static_cast<uint8_t*>(P) + buffered, int64_t(rest)) != int64_t(rest)) {
            FLeft = 0;
            Truncated();
        }
        FLeft -= rest;
        return;
    }
    Need(N);
    std::memcpy(P, FBuf.data() + FPos, N);
    FPos += N;
}

bool TQzMetaReader::ReadBoolean()
{
    return ReadEnum(2, u"Boolean") != 0;
}

uint8_t TQzMetaReader::ReadByte()
{
    Need(1);
    return FBuf[FPos++];
}

uint8_t TQzMetaReader::ReadEnum(uint8_t Limit, const char16_t* What)
{
    const uint8_t v = ReadByte();
    if (v >= Limit)
        Corrupt(What);
    return v;
}

int32_t TQzMetaReader::ReadCount(size_t ItemSize, const char16_t* What)
{
    const int32_t n = ReadInt32();
    if (n < 0)
        Corrupt(What);
    // The product is formed in 64 bits, so a large count cannot wrap past the test: 2^30 items of
    // 4 bytes give 2^32. Callers allocate only after this has passed.
    if (uint64_t(n) * ItemSize > Left())
        Truncated();
    return n;
}

plat::String TQzMetaReader::ReadString()
{
    const int32_t n = ReadCount(2, u"string length");
    plat::String s(size_t(n), u'\0');
    ReadBytes(s.data(), size_t(n) * 2);
    return s;
}

plat::TRectF TQzMetaReader::ReadRect()
{
    float v[4];
    ReadBytes(v, sizeof v);
    return plat::TRectF(v[0], v[1], v[2], v[3]);
}

TQzMatrixData TQzMetaReader::ReadMatrix()
{
    float v[6];
    ReadBytes(v, sizeof v);
    uint8_t tail[4];
    ReadBytes(tail, sizeof tail);
    if (tail[0] > uint8_t(TQzMatrixFlag::mfRotation))
        Corrupt(u"matrix flags");
    TQzMatrixData M;
    M.m11 = v[0];
    M.m12 = v[1];
    M.m21 = v[2];
    M.m22 = v[3];
    M.dx = v[4];
    M.dy = v[5];
    M.Flags = TQzMatrixFlag(tail[0]);
    return M;
}

TSingleArray TQzMetaReader::ReadSingles()
{
    TSingleArray a(size_t(ReadCount(4, u"array length")));
    ReadBytes(a.data(), a.size() * 4);
    return a;
}

TCardinalArray TQzMetaReader::ReadColors()
{
    TCardinalArray a(size_t(ReadCount(4, u"array length")));
    ReadBytes(a.data(), a.size() * 4);
    return a;
}

TQzBytes TQzMetaReader::ReadByteArray()
{
    TQzBytes a(size_t(ReadCount(1, u"image data length")));
    ReadBytes(a.data(), a.size());
    return a;
}

void TQzMetaReader::Finish()
{
    const size_t unread = FBuf.size() - FPos;
    // Moves the stream back over the bytes that were buffered but not handed out.
    if (unread)
        FStream.Seek(-int64_t(unread), plat::TSeekOrigin::soCurrent);
    FBuf.clear();
    FPos = 0;
}

void TQzMetaReader::Rewind()
{
    FStream.SetPosition(FStart);
    FBuf.clear();
    FPos = 0;
}

} // namespace qz
