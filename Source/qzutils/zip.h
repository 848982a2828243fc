#pragma once
// Deflate compression of byte arrays in the zlib format (a two-byte header,
// deflate data and an Adler-32 check). TQzZIP is the library's one entry
// point; it forwards to a replaceable implementation, by default
// TDefZipImplementation over zlib, which the unit's start-up registers.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/object.h"

namespace qz {

class IQzZipImplementation : public virtual plat::IInterface {
public:
    virtual void Compress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed) = 0;
    virtual void Decompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest) = 0;
    virtual void ZCompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed) = 0;
    virtual void ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest) = 0;

protected:
    ~IQzZipImplementation() = default;
};

// Errors are EZCompressionError and EZDecompressionError with zlib's message
// for the error code ("data error", "buffer error" ...); corrupt or
// truncated input always raises, never gives part of the data.
class TDefZipImplementation : public plat::TInterfacedObject, public IQzZipImplementation {
public:
    // zlib's default level; `bestSpeed` has no effect. `dest` holds exactly
    // the compressed bytes.
    void Compress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed) override;
    // Inflates into `dest` as it is sized: the caller gives it the expected
    // length beforehand, and its length is not changed. Output that does not
    // fit raises "buffer error".
    void Decompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest) override;
    // Level 1 with `bestSpeed`, else level 9.
    void ZCompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed) override;
    // `dest` becomes the whole inflated data, collected in 1 MiB chunks;
    // bytes after the compressed data are ignored.
    void ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest) override;
};

class TQzZIP {
public:
    TQzZIP() = delete;

    // Replaces the registered implementation (the previous one is released).
    static void RegisterImplementation(plat::IPtr<IQzZipImplementation> implementation);
    // Forward to the registered implementation; EInvalidOperation "No zip
    // implementation is registered" when there is none (after shutdown of
    // the unit, or after registering nil).
    static void Compress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed);
    static void Decompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest);
    static void ZCompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest, bool bestSpeed);
    static void ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest);
};

namespace detail {
// For the unit's start-up and shutdown, which run while the unit is being
// started and so must not go through TQzZIP.
void SetZipImplementation(plat::IPtr<IQzZipImplementation> implementation);
} // namespace detail

} // namespace qz
