/*
 * Checks the zlib wrapper in two layers: the static calls, which forward to one registered
 * implementation, and the decompression stream, which inflates from another stream as it is read.
 * The registered implementation is shared by the whole process, so a test that replaces or
 * releases it has to put the default back before it ends, or later tests could not compress.
 * Generated sample data feeds the round trips, and small helpers turn exceptions into text so that
 * a result can be compared in one line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzutils/unitinit.h"
#include "qzutils/zip.h"
#include "qzutils/zstream.h"

using namespace qz;
using Bytes = std::vector<uint8_t>;

namespace {

// Text-like data that compresses, with enough noise that large inputs take
// several 64 KiB blocks of compressed input.
Bytes Sample(size_t n, unsigned seed = 1)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    static const char kWords[][8] = { "<div>", "class", "style", "</p>", " ", "color", "\n" };
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        // About one draw in four adds a random byte, the others a word. The size check inside the
        // word loop cuts the last word, so that the result has exactly n bytes.
        if (rng() % 4 == 0)
            out.push_back(uint8_t(rng()));
        else
            for (const char* w = kWords[rng() % 7]; *w && out.size() < n; ++w)
                out.push_back(uint8_t(*w));
    }
    return out;
}

Bytes ZCompressed(const Bytes& data, bool bestSpeed = false)
{
    Bytes z;
    TQzZIP::ZCompress(data, z, bestSpeed);
    return z;
}

std::string ZDecompressError(const Bytes& z)
{
    Bytes out;
    try {
        TQzZIP::ZDecompress(z, out);
    } catch (const plat::EZDecompressionError& e) {
        return e.what();
    }
    // Success also yields a text, so a missing exception shows up as a readable mismatch, and a
    // test can compare with it to confirm that data was read.
    return "no error, " + std::to_string(out.size()) + " bytes";
}

} // namespace

TEST(Zip, RoundTripsThroughTheRegisteredImplementation)
{
    for (size_t n : { size_t(0), size_t(1), size_t(1000), size_t(3) * 1048576 + 17, size_t(2) * 1048576 }) {
        SCOPED_TRACE(n);
        Bytes data = Sample(n);
        for (bool bestSpeed : { false, true }) {
            Bytes z = ZCompressed(data, bestSpeed);
            Bytes back { 1, 2, 3 }; // emptied first
            TQzZIP::ZDecompress(z, back);
            ASSERT_EQ(back, data);
        }
        Bytes c;
        TQzZIP::Compress(data, c, false);
        // Decompress takes the expected size from the buffer it is given, so the buffer is sized
        // first; ZDecompress finds the size itself.
        Bytes back(data.size());
        TQzZIP::Decompress(c, back);
        ASSERT_EQ(back, data);
    }
}

TEST(Zip, WritesTheZlibFormatAtTheLevelAsked)
{
    Bytes data = Sample(5000);
    Bytes fast = ZCompressed(data, true), best = ZCompressed(data, false), normal;
    TQzZIP::Compress(data, normal, true); // bestSpeed does not apply here
    // The second header byte carries the level class.
    EXPECT_EQ(fast[0], 0x78);
    EXPECT_EQ(fast[1], 0x01);
    EXPECT_EQ(best[1], 0xDA);
    EXPECT_EQ(normal[1], 0x9C);
    EXPECT_LT(best.size(), data.size());
}

TEST(Zip, CorruptOrTruncatedInputRaises)
{
    Bytes data = Sample(300000);
    Bytes z = ZCompressed(data);
    Bytes truncated(z.begin(), z.end() - 4); // the check value is missing
    Bytes halved(z.begin(), z.begin() + z.size() / 2);
    Bytes badCheck = z;
    // Flips one bit in the check value at the end; the compressed data before it stays intact.
    badCheck.back() ^= 1;
    Bytes badHeader = z;
    // The low four bits of this byte name the method, 8 for deflate; 0x12 gives 2.
    badHeader[0] = 0x12;
    for (const Bytes* bad : { &truncated, &halved, &badCheck, &badHeader }) {
        EXPECT_EQ(ZDecompressError(*bad), "data error");
        // The right size, so that the exception comes from the bad input and not from output that
        // does not fit.
        Bytes out(data.size());
        EXPECT_THROW(TQzZIP::Decompress(*bad, out), plat::EZDecompressionError);
    }
    EXPECT_EQ(ZDecompressError({}), "data error");
    // Output that does not fit the caller's size is not cut silently.
    Bytes small(data.size() - 1);
    EXPECT_THROW(TQzZIP::Decompress(z, small), plat::EZDecompressionError);
    // Bytes after the compressed data do not matter.
    Bytes tail = z;
    tail.insert(tail.end(), { 'x', 'y' });
    Bytes back;
    TQzZIP::ZDecompress(tail, back);
    EXPECT_EQ(back, data);
}

namespace {

// Stands in for the real implementation. Each method leaves a mark of its own in the output, which
// shows where a call was forwarded; Compress adds the speed flag and ZDecompress echoes its input,
// to show that arguments arrive.
struct FakeZip : plat::TInterfacedObject, IQzZipImplementation {
    explicit FakeZip(bool* freed)
        : FFreed(freed)
    {
    }
    ~FakeZip() override { *FFreed = true; }
    void Compress(std::span<const uint8_t>, std::vector<uint8_t>& dest, bool bestSpeed) override
    {
        dest = { 'C', uint8_t(bestSpeed) };
    }
    void Decompress(std::span<const uint8_t>, std::vector<uint8_t>& dest) override { dest = { 'D' }; }
    void ZCompress(std::span<const uint8_t>, std::vector<uint8_t>& dest, bool) override { dest = { 'Z' }; }
    void ZDecompress(std::span<const uint8_t> src, std::vector<uint8_t>& dest) override
    {
        dest.assign(src.begin(), src.end());
    }
    // Belongs to the test and is written by the destructor, so it must outlive the object.
    bool* FFreed;
};

} // namespace

TEST(Zip, ForwardsToTheImplementationRegisteredLast)
{
    bool freed = false;
    // The test keeps no reference of its own, so the object goes as soon as the registration lets
    // go of it.
    TQzZIP::RegisterImplementation(plat::IPtr<IQzZipImplementation>(new FakeZip(&freed)));
    Bytes out;
    TQzZIP::Compress(Bytes { 1 }, out, true);
    EXPECT_EQ(out, (Bytes { 'C', 1 }));
    TQzZIP::Decompress(Bytes { 1 }, out);
    EXPECT_EQ(out, Bytes { 'D' });
    TQzZIP::ZCompress(Bytes { 1 }, out, false);
    EXPECT_EQ(out, Bytes { 'Z' });
    TQzZIP::ZDecompress(Bytes { 7, 8 }, out);
    EXPECT_EQ(out, (Bytes { 7, 8 }));

    TQzZIP::RegisterImplementation(nullptr);
    EXPECT_TRUE(freed); // the previous implementation is released
    EXPECT_THROW(TQzZIP::ZCompress(Bytes { 1 }, out, false), plat::EInvalidOperation);
    // Puts the default back for the tests that follow.
    TQzZIP::RegisterImplementation(plat::IPtr<IQzZipImplementation>(new TDefZipImplementation));
    EXPECT_EQ(ZDecompressError(ZCompressed(Bytes { 1 })), "no error, 1 bytes");
}

TEST(Zip, UnitShutdownReleasesAndStartupRegistersTheDefault)
{
    // At least one start must be held here. Otherwise the start below would be the first, and the
    // shutdown after it the last, which would release the fake too early.
    QzUtilsEnsureStarted();
    bool freed = false;
    TQzZIP::RegisterImplementation(plat::IPtr<IQzZipImplementation>(new FakeZip(&freed)));
    QzUtilsStartup(); // a nested start changes nothing
    QzUtilsShutdown();
    EXPECT_FALSE(freed);

    // Remembers how many starts are held, so that the same number can be undone and then made
    // again.
    int held = QzUtilsStartCount();
    ASSERT_GE(held, 1);
    for (int i = 0; i < held; ++i)
        QzUtilsShutdown();
    EXPECT_TRUE(freed);
    Bytes out;
    EXPECT_THROW(TQzZIP::Compress(Bytes { 1 }, out, false), plat::EInvalidOperation);
    // Were this counted below zero, the starts that follow would end one short of held.
    QzUtilsShutdown(); // ignored when stopped
    for (int i = 0; i < held; ++i)
        QzUtilsStartup();
    EXPECT_EQ(QzUtilsStartCount(), held);
    TQzZIP::ZCompress(Bytes { 5, 6 }, out, false);
    EXPECT_EQ(out[0], 0x78); // the zlib implementation again
}

namespace {

// A memory stream holding `prefix`, a zlib stream of `data`, then `suffix`,
// positioned at the start of the compressed data.
std::unique_ptr<plat::TMemoryStream> Framed(const std::string& prefix, const Bytes& data, const std::string& suffix)
{
    Bytes z = ZCompressed(data);
    std::string all = prefix + std::string(z.begin(), z.end()) + suffix;
    auto s = std::make_unique<plat::TMemoryStream>(all);
    s->SetPosition(int64_t(prefix.size()));
    return s;
}

Bytes ReadN(plat::TStream& s, int64_t n)
{
    Bytes out(static_cast<size_t>(n));
    // Shrinks to what Read delivered, so asking for more than is left gives a shorter result
    // instead of padding.
    out.resize(size_t(s.Read(out.data(), n)));
    return out;
}

std::string ZStreamError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const plat::EZDecompressionError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ZDecompressionStream, StopsAtTheEndAndLeavesTheSourceRightAfterIt)
{
    for (size_t n : { size_t(10), size_t(400000) }) { // one input block, several
        SCOPED_TRACE(n);
        Bytes data = Sample(n, 7);
        auto source = Framed("HEAD", data, "TAIL+more");
        TFixedZDecompressionStream z(*source);
        // Asks for 100 bytes more than there are, so that the read meets the end of the compressed
        // data. Input is taken in blocks, which can swallow the suffix too; the source must then
        // be set back for "TAIL" to be next.
        Bytes got = ReadN(z, int64_t(n) + 100);
        EXPECT_EQ(got, data);
        EXPECT_EQ(z.Read(got.data(), 10), 0);
        char next[4];
        source->ReadBuffer(next, 4);
        EXPECT_EQ(std::string(next, 4), "TAIL");
    }
}

TEST(ZDecompressionStream, ReadsOnWhenTheSourceWasMovedMeanwhile)
{
    Bytes data = Sample(400000, 3);
    auto source = Framed("", data, "");
    TFixedZDecompressionStream z(*source);
    Bytes got = ReadN(z, 1000);
    // The stream has to go on from its own place in the source, not from wherever the source now
    // stands.
    source->SetPosition(0); // somebody else reads the source
    char peek[2];
    source->ReadBuffer(peek, 2);
    Bytes rest = ReadN(z, int64_t(data.size()));
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, data);
}

TEST(ZDecompressionStream, SeeksByInflating)
{
    Bytes data = Sample(100000, 5);
    TFixedZDecompressionStream z(Framed("", data, ""));
    EXPECT_TRUE(z.OwnsStream());
    // The format does not store the inflated size, so reaching the end means inflating everything.
    EXPECT_EQ(z.Seek(0, plat::TSeekOrigin::soEnd), int64_t(data.size()));
    EXPECT_EQ(z.Size(), int64_t(data.size()));
    EXPECT_EQ(z.Position(), int64_t(data.size())); // Size goes back where it was
    // From the beginning again: inflating restarts.
    EXPECT_EQ(z.Seek(0, plat::TSeekOrigin::soBeginning), 0);
    EXPECT_EQ(ReadN(z, 3), Bytes(data.begin(), data.begin() + 3));
    EXPECT_EQ(z.Seek(50000, plat::TSeekOrigin::soBeginning), 50000);
    EXPECT_EQ(z.Seek(10, plat::TSeekOrigin::soCurrent), 50010);
    EXPECT_EQ(ReadN(z, 4), Bytes(data.begin() + 50010, data.begin() + 50014));
    EXPECT_EQ(z.Seek(20, plat::TSeekOrigin::soBeginning), 20); // backwards
    EXPECT_EQ(ReadN(z, 2), Bytes(data.begin() + 20, data.begin() + 22));

    const std::string invalid = "Invalid ZStream operation!";
    // The position is 22 here, so one back would be a real place. Going back works with an offset
    // from the beginning, as above, but not relative to the current place.
    EXPECT_EQ(ZStreamError([&] { z.Seek(-1, plat::TSeekOrigin::soCurrent); }), invalid);
    EXPECT_EQ(ZStreamError([&] { z.Seek(1, plat::TSeekOrigin::soEnd); }), invalid);
    EXPECT_EQ(ZStreamError([&] { z.Seek(-1, plat::TSeekOrigin::soBeginning); }), invalid);
    EXPECT_THROW(z.Seek(int64_t(data.size()) + 1, plat::TSeekOrigin::soBeginning), plat::EReadError);
}

TEST(ZDecompressionStream, IsReadOnly)
{
    TFixedZDecompressionStream z(Framed("", Sample(10), ""));
    const std::string invalid = "Invalid ZStream operation!";
    EXPECT_EQ(ZStreamError([&] { z.Write("x", 1); }), invalid);
    std::vector<uint8_t> bytes { 1, 2 };
    EXPECT_EQ(ZStreamError([&] { z.Write(bytes, 0, 2); }), invalid);
    EXPECT_EQ(ZStreamError([&] { z.WriteBuffer("x", 1); }), invalid);
}

TEST(ZDecompressionStream, OtherFormatsAndBadData)
{
    // Raw deflate: the zlib stream without its two-byte header.
    Bytes data = Sample(2000, 9);
    Bytes z = ZCompressed(data);
    // Drops the four bytes of check value at the end as well, since raw deflate has neither; the
    // negative window size of -15 tells zlib to expect that.
    plat::TMemoryStream raw(std::string(z.begin() + 2, z.end() - 4));
    TFixedZDecompressionStream inflater(raw, -15);
    EXPECT_EQ(ReadN(inflater, 5000), data);

    plat::TMemoryStream cut(std::string(z.begin(), z.begin() + 100));
    TFixedZDecompressionStream truncated(cut);
    Bytes out(5000);
    EXPECT_EQ(ZStreamError([&] { truncated.Read(out.data(), 5000); }), "data error");

    plat::TMemoryStream any(std::string("x"));
    // 99 is no window size zlib accepts, so the constructor itself raises.
    EXPECT_EQ(ZStreamError([&] { TFixedZDecompressionStream bad(any, 99); }), "stream error");
}
