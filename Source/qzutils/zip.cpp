/*
 * Deflates and inflates byte arrays with zlib, and holds the one implementation that the
 * forwarding calls of TQzZIP share. Each such call starts the unit if need be, copies the
 * registered pointer under a mutex and works with the mutex released, so a long job does not block
 * other threads. Inflating either fills a buffer the caller has sized or, when the length is
 * unknown, goes through the inflating stream.
 */
#include "qzutils/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzutils/unitinit.h"
#include "qzutils/zstream.h"

namespace qz {

namespace {

constexpr int64_t kOutputChunk = 1048576;

// A read-only stream over bytes the caller keeps alive.
class TSpanStream : public plat::TStream {
public:
    explicit TSpanStream(std::span<const uint8_t> data)
        : FData(data)
    {
    }
    int64_t Read(void* buffer, int64_t count) override
    {
        // At position 8 of 10 bytes a count of 5 gives 2; at position 12 the remainder of -2
        // becomes 0, which reads as the end. The inner max keeps the upper bound from falling
        // below 0, as std::clamp requires.
        int64_t n = std::clamp<int64_t>(int64_t(FData.size()) - FPosition, 0, std::max<int64_t>(count, 0));
        if (n > 0)
            std::memcpy(buffer, FData.data() + FPosition, size_t(n));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override
    {
        int64_t base = origin == plat::TSeekOrigin::soBeginning ? 0
            : origin == plat::TSeekOrigin::soCurrent            ? FPosition
                                                                : int64_t(FData.size());
        FPosition = std::max<int64_t>(base + offset, 0);
        return FPosition;
    }

private:
    std::span<const uint8_t> FData;
    int64_t FPosition = 0;
};

void CompressAt(std::span<const uint8_t> src, std::vector<uint8_t>& dest, int level)
{
    // compressBound gives the worst case, so the output fits whatever the data. `length` goes in
    // as the room and comes back as the bytes written, to which the second resize cuts `dest`.
    uLongf length = compressBound(uLong(src.size()));
    dest.resize(length);
    int ret = compress2(dest.data(), &length, src.data(), uLong(src.size()), level);
    if (ret != Z_OK)
        throw plat::EZCompressionError(plat::UTF8ToString(zError(ret)));
    dest.resize(length);
}

struct TRegistry {
    std::mutex Lock;
    plat::IPtr<IQzZipImplementation> Implementation;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

plat::IPtr<IQzZipImplementation> Registered()
{
    // Must come before the lock: start-up registers the default through SetZipImplementation,
    // which takes the same non-recursive mutex.
    QzUtilsEnsureStarted();
    plat::IPtr<IQzZipImplementation> impl;
    {
        std::lock_guard<std::mutex> lock(Registry().Lock);
        impl = Registry().Implementation;
    }
    if (!impl)
        throw plat::EInvalidOperation(u"No zip implementation is registered");
    return impl;
}

} // namespace

void TDefZipImplementation::Compress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool)
{
    CompressAt(src, dest, Z_DEFAULT_COMPRESSION);
}

void TDefZipImplementation::Decompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest)
{
    uLongf length = uLongf(dest.size());
    uLong srcLength = uLong(src.size());
    int ret = uncompress2(dest.data(), &length, src.data(), &srcLength);
    if (ret != Z_OK)
        throw plat::EZDecompressionError(plat::UTF8ToString(zError(ret)));
}

void TDefZipImplementation::ZCompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed)
{
    CompressAt(src, dest, bestSpeed ? 1 : 9);
}

void TDefZipImplementation::ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest)
{
    // `src` must not point into `dest`, whose bytes are overwritten from here on.
    dest.clear();
    TSpanStream source(src);
    TFixedZDecompressionStream z(source, 15);
    // A short read marks the end: 2.5 MiB of output takes reads of 1, 1 and 0.5 MiB. Output of
    // exactly 1 MiB takes a second read, which gives 0 and shrinks `dest` back.
    for (;;) {
        size_t old = dest.size();
        dest.resize(old + size_t(kOutputChunk));
        int64_t n = z.Read(dest.data() + old, kOutputChunk);
        dest.resize(old + size_t(n));
        if (n < kOutputChunk)
            break;
    }
}

void TQzZIP::RegisterImplementation(plat::IPtr<IQzZipImplementation> implementation)
{
    // Start-up first, so that its default does not replace this one later.
    QzUtilsEnsureStarted();
    detail::SetZipImplementation(std::move(implementation));
}

void TQzZIP::Compress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed)
{
    Registered()->Compress(src, dest, bestSpeed);
}

void TQzZIP::Decompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest)
{
    Registered()->Decompress(src, dest);
}

void TQzZIP::ZCompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed)
{
    Registered()->ZCompress(src, dest, bestSpeed);
}

void TQzZIP::ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest)
{
    Registered()->ZDecompress(src, dest);
}

void detail::SetZipImplementation(plat::IPtr<IQzZipImplementation> implementation)
{
    {
        std::lock_guard<std::mutex> lock(Registry().Lock);
        // The swap leaves the old implementation in the parameter, so its destructor, which might
        // call back into the registry, does not run while the mutex is held.
        std::swap(Registry().Implementation, implementation);
    }
    // The previous implementation is released here, outside the lock.
}

} // namespace qz
