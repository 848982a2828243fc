#pragma once
// A read-only stream that inflates zlib, raw deflate or gzip data from
// another stream. It reads the source in 64 KiB blocks, and when the
// compressed data ends it puts the source back right after its last byte,
// so that whoever reads the source next finds what follows. Seeking forward
// inflates and discards; seeking back restarts from the beginning.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/streams.h"

struct z_stream_s;

namespace qz {

class TFixedZDecompressionStream : public plat::TStream {
public:
    // `windowBits` has zlib's meaning: 8..15 the zlib format, -8..-15 raw
    // deflate, 24..31 gzip. The compressed data starts at the source's
    // current position. EZDecompressionError when zlib refuses the window.
    explicit TFixedZDecompressionStream(plat::TStream& source, int windowBits = 15);
    // The same, with the source freed together with this stream.
    explicit TFixedZDecompressionStream(std::unique_ptr<plat::TStream> source, int windowBits = 15);
    ~TFixedZDecompressionStream() override;
    TFixedZDecompressionStream(const TFixedZDecompressionStream&) = delete;
    TFixedZDecompressionStream& operator=(const TFixedZDecompressionStream&) = delete;

    using plat::TStream::Read;
    using plat::TStream::Write;
    // Up to `count` inflated bytes; fewer only at the end of the compressed
    // data. Corrupt data, or a source that ends before the compressed data
    // does, raises EZDecompressionError with zlib's message.
    int64_t Read(void* buffer, int64_t count) override;
    // EZDecompressionError "Invalid ZStream operation!".
    int64_t Write(const void* buffer, int64_t count) override;
    // The position counts inflated bytes. Allowed: from the beginning, from
    // the current position forward, and (0, from the end), which inflates
    // everything; anything else raises EZDecompressionError "Invalid ZStream
    // operation!". Skipping past the end raises EReadError.
    int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
    // Inflates to the end and back once; the result is kept.
    int64_t Size() override;

    bool OwnsStream() const { return FOwned != nullptr; }

private:
    void Init(int windowBits);
    [[noreturn]] static void InvalidOperation();
    void Skip(int64_t count);

    plat::TStream& FSource;
    std::unique_ptr<plat::TStream> FOwned;
    int64_t FStartPosition;
    int64_t FNextPosition; // where the next block of the source is read
    std::vector<uint8_t> FInput;
    std::unique_ptr<z_stream_s> FZ;
    bool FEnded = false;
    int64_t FSize = -1;
};

} // namespace qz
