#pragma once
// The byte encodings of the display list's stream: little-endian numbers,
// UTF-16 strings with a code-unit count, rectangles and matrices. The writer
// gathers bytes and hands them to the stream in large pieces; the reader
// takes them in large pieces and checks every count against what the stream
// still holds, so that a truncated or corrupt stream raises EReadError
// instead of reading past its end or allocating what it claims.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/geometry.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/path/matrix.h"

namespace qz {

static_assert(std::endian::native == std::endian::little, "the stream's numbers are written as the host keeps them");

class TQzMetaWriter {
public:
    explicit TQzMetaWriter(plat::TStream& ST)
        : FStream(ST)
    {
    }
    TQzMetaWriter(const TQzMetaWriter&) = delete;
    TQzMetaWriter& operator=(const TQzMetaWriter&) = delete;

    void WriteBytes(const void* P, size_t N);
    void WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
    void WriteByte(uint8_t v) { WriteBytes(&v, 1); }
    void WriteInt16(int16_t v) { WriteBytes(&v, 2); }
    void WriteInt32(int32_t v) { WriteBytes(&v, 4); }
    void WriteColor(uint32_t v) { WriteBytes(&v, 4); }
    void WriteSingle(float v) { WriteBytes(&v, 4); }
    void WriteString(plat::StringView s);
    void WriteRect(const plat::TRectF& R);
    void WriteMatrix(const TQzMatrixData& M);
    void WriteSingles(const TSingleArray& A);
    void WriteColors(const TCardinalArray& A);
    // Hands what is gathered to the stream; call it once at the end.
    void Flush();

private:
    plat::TStream& FStream;
    std::vector<uint8_t> FBuf;
};

class TQzMetaReader {
public:
    // Reads from the stream's position; what it holds is its size from there.
    explicit TQzMetaReader(plat::TStream& ST);
    TQzMetaReader(const TQzMetaReader&) = delete;
    TQzMetaReader& operator=(const TQzMetaReader&) = delete;

    void ReadBytes(void* P, size_t N);
    bool ReadBoolean();
    uint8_t ReadByte();
    int16_t ReadInt16() { return Read<int16_t>(); }
    int32_t ReadInt32() { return Read<int32_t>(); }
    uint32_t ReadColor() { return Read<uint32_t>(); }
    float ReadSingle() { return Read<float>(); }
    plat::String ReadString();
    plat::TRectF ReadRect();
    TQzMatrixData ReadMatrix();
    TSingleArray ReadSingles();
    TCardinalArray ReadColors();
    TQzBytes ReadByteArray();
    // A byte that must be below Limit (an enumeration's value count).
    uint8_t ReadEnum(uint8_t Limit, const char16_t* What);
    // A count of items of ItemSize bytes each that must fit in what is left.
    int32_t ReadCount(size_t ItemSize, const char16_t* What);

    // Leaves the stream just after what was read.
    void Finish();
    // Leaves the stream where reading started.
    void Rewind();

    [[noreturn]] static void Truncated();
    [[noreturn]] static void Corrupt(plat::StringView What);

private:
    template <class T> T Read()
    {
        T v;
        ReadBytes(&v, sizeof v);
        return v;
    }
    uint64_t Left() const { return FLeft + (FBuf.size() - FPos); }
    // At least N bytes buffered, or EReadError.
    void Need(size_t N);

    plat::TStream& FStream;
    int64_t FStart;
    uint64_t FLeft; // bytes not yet taken from the stream
    std::vector<uint8_t> FBuf;
    size_t FPos = 0;
};

} // namespace qz
