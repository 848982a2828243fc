// PNG read through libpng's simplified API, which keeps libpng's longjmp
// error handling inside libpng and reports failures by return value and
// message; written with zlib alone.

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace plat {

namespace {

// Straight 0xAARRGGBB in native byte order, with and without alpha.
constexpr png_uint_32 FormatARGB32 = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

[[noreturn]] void Fail(const png_image& image, const char* what)
{
    throw EImageError(Format(u"PNG %s error: %s", { what, image.message[0] ? image.message : "unknown" }));
}

struct TImage {
    png_image I;
    TImage()
    {
        std::memset(&I, 0, sizeof I);
        I.version = PNG_IMAGE_VERSION;
    }
    ~TImage() { png_image_free(&I); }
};

} // namespace

namespace {

// Reads the chunks before the pixel data; what is too large to decode is
// refused here already.
void BeginRead(TImage& image, const void* data, size_t size)
{
    if (!png_image_begin_read_from_memory(&image.I, data, size))
        Fail(image.I, "decode");
    if (!TBitmap32::WithinDecodeBudget(image.I.width, image.I.height))
        throw EImageError(Format(u"PNG decode error: image too large (%u x %u)", { image.I.width, image.I.height }));
}

} // namespace

TPNGSize ReadPNGSize(const void* data, size_t size)
{
    TImage image;
    BeginRead(image, data, size);
    return { int(image.I.width), int(image.I.height) };
}

TBitmap32 DecodePNG(const void* data, size_t size)
{
    TImage image;
    BeginRead(image, data, size);
    image.I.format = FormatARGB32;
    TBitmap32 bitmap(int(image.I.width), int(image.I.height));
    if (!png_image_finish_read(&image.I, nullptr, bitmap.Data(), bitmap.Stride(), nullptr))
        Fail(image.I, "decode");
    // The bitmap holds straight alpha now; premultiply in place.
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = TBitmap32::Premultiply(row[x]);
    }
    return bitmap;
}

uint32_t Adler32(uint32_t Adler, const void* Data, size_t Size)
{
    // zlib's own sum goes a byte at a time; libdeflate's takes the
    // processor's vector paths and gives the same value.
    return libdeflate_adler32(Adler, Data, Size);
}

namespace {

void PutU32(std::string& Out, uint32_t V)
{
    const char b[4] = { char(V >> 24), char(V >> 16), char(V >> 8), char(V) };
    Out.append(b, 4);
}

// A chunk's CRC covers its type and data, which start At in Out.
void EndChunk(std::string& Out, size_t At)
{
    const size_t n = Out.size() - At - 4;
    const uint32_t crc
        = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(Out.data() + At), uInt(Out.size() - At)));
    const char len[4] = { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
    Out.replace(At - 4, 4, len, 4);
    PutU32(Out, crc);
}

// One band of rows, filtered and deflated as a piece of a raw deflate
// stream that ends on a byte edge (or, for the last band, ends the stream),
// so that the bands' pieces joined in order are one stream. Zlib's fastest
// level with its ordinary matching: on rendered pages it takes no more time
// than run-length matching alone and writes a third to a half less, since
// text repeats its glyphs along a row. The rows come one at a time, so that
// a picture handed over in parts deflates to the same bytes as a whole one.
class TBand {
public:
    TBand() = default;
    TBand(const TBand&) = delete;
    TBand& operator=(const TBand&) = delete;
    TBand(TBand&&) = delete;
    TBand& operator=(TBand&&) = delete;
    ~TBand() { End(); }

    void Deflate(const TBitmap32& Bitmap, int Y0, int Y1, bool AOpaque, bool ALast) noexcept
    {
        try {
            Start(Bitmap.Width(), Y1 - Y0, AOpaque, ALast);
            for (int y = Y0; y < Y1 && Sound; ++y)
                Row(Bitmap.ScanLine(y));
        } catch (...) {
            Sound = false;
        }
        End();
    }

    void Start(int Width, int Rows, bool AOpaque, bool ALast)
    {
        End();
        FWidth = Width;
        FRows = Rows;
        FFed = 0;
        FLast = ALast;
        Opaque = AOpaque;
        Sound = false;
        Used = 0;
        const size_t bpp = Opaque ? 3 : 4, rowBytes = size_t(Width) * bpp;
        Raw = (rowBytes + 1) * size_t(Rows);
        // Zlib's bound for its whole format, which holds the raw stream and
        // the flush marker's few bytes.
        FRoom = size_t(compressBound(uLong(Raw))) + 64;
        Out.reset(new uint8_t[FRoom]);
        FRaw.assign(rowBytes, 0);
        FRow.assign(rowBytes + 1, 0);
        std::memset(&FZ, 0, sizeof FZ);
        if (deflateInit2(&FZ, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        FOpen = true;
        FZ.next_out = Out.get();
        FZ.avail_out = uInt(FRoom);
        Adler = adler32(0, nullptr, 0);
        FRow[0] = 1;
        Sound = true;
    }

    // The next row: each pixel as R, G, B (and A, straight) bytes, filtered
    // by Sub (each byte less the same sample of the pixel before it).
    void Row(const uint32_t* In)
    {
        if (!Sound || FFed >= FRows)
            return;
        const int w = FWidth;
        const size_t bpp = Opaque ? 3 : 4, rowBytes = size_t(w) * bpp;
        uint8_t* raw = FRaw.data();
        uint8_t* row = FRow.data();
        if (Opaque)
            for (int x = 0; x < w; ++x) {
                raw[3 * size_t(x)] = uint8_t(In[x] >> 16);
                raw[3 * size_t(x) + 1] = uint8_t(In[x] >> 8);
                raw[3 * size_t(x) + 2] = uint8_t(In[x]);
            }
        else
            for (int x = 0; x < w; ++x) {
                const uint32_t c = TBitmap32::Unpremultiply(In[x]);
                raw[4 * size_t(x)] = uint8_t(c >> 16);
                raw[4 * size_t(x) + 1] = uint8_t(c >> 8);
                raw[4 * size_t(x) + 2] = uint8_t(c);
                raw[4 * size_t(x) + 3] = uint8_t(c >> 24);
            }
        for (size_t i = 0; i < bpp; ++i)
            row[1 + i] = raw[i];
        for (size_t i = bpp; i < rowBytes; ++i)
            row[1 + i] = uint8_t(raw[i] - raw[i - bpp]);
        Adler = Adler32(uint32_t(Adler), row, FRow.size());
        FZ.next_in = row;
        FZ.avail_in = uInt(FRow.size());
        const bool end = ++FFed == FRows;
        // The bound holds the whole band: one call takes each row.
        const int r = deflate(&FZ, end ? (FLast ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        Sound = FZ.avail_in == 0 && r == (end && FLast ? Z_STREAM_END : Z_OK);
        Used = FRoom - FZ.avail_out;
        if (end || !Sound)
            End();
    }

    bool Full() const { return FFed == FRows; }
    int Fed() const { return FFed; }

    // What the band holds so far as opaque rows of straight RGB, read back
    // from its deflated bytes (the band's stream is flushed for it), for a
    // band that must be written with alpha after all.
    template <class F> bool ReadBack(F&& EachRow)
    {
        if (!Sound || !Opaque)
            return false;
        if (FOpen) {
            FZ.avail_in = 0;
            if (deflate(&FZ, Z_SYNC_FLUSH) != Z_OK)
                return false;
            Used = FRoom - FZ.avail_out;
            End();
        }
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (inflateInit2(&z, -15) != Z_OK)
            return false;
        const size_t rowBytes = size_t(FWidth) * 3;
        std::vector<uint8_t> row(rowBytes + 1);
        std::vector<uint32_t> pixels(static_cast<size_t>(FWidth));
        z.next_in = Out.get();
        z.avail_in = uInt(Used);
        bool sound = true;
        for (int y = 0; y < FFed && sound; ++y) {
            z.next_out = row.data();
            z.avail_out = uInt(row.size());
            const int r = inflate(&z, Z_SYNC_FLUSH);
            sound = z.avail_out == 0 && (r == Z_OK || r == Z_STREAM_END) && row[0] == 1;
            if (!sound)
                break;
            uint8_t* raw = row.data() + 1;
            for (size_t i = 3; i < rowBytes; ++i)
                raw[i] = uint8_t(raw[i] + raw[i - 3]);
            for (int x = 0; x < FWidth; ++x)
                pixels[size_t(x)] = 0xFF000000u | uint32_t(raw[3 * size_t(x)]) << 16
                    | uint32_t(raw[3 * size_t(x) + 1]) << 8 | uint32_t(raw[3 * size_t(x) + 2]);
            EachRow(pixels.data());
        }
        inflateEnd(&z);
        return sound;
    }

    // Left uninitialised: only the pages written take memory.
    std::unique_ptr<uint8_t[]> Out;
    size_t Used = 0, Raw = 0;
    uLong Adler = 0;
    bool Sound = false;
    bool Opaque = true;

private:
    void End() noexcept
    {
        if (FOpen)
            deflateEnd(&FZ);
        FOpen = false;
    }

    z_stream FZ {};
    int FWidth = 0, FRows = 0, FFed = 0;
    bool FLast = false, FOpen = false;
    size_t FRoom = 0;
    std::vector<uint8_t> FRaw, FRow;
};

// Bands of at least this many pixels: below it a thread costs more than it
// saves.
constexpr size_t kBandPixels = 256 * 1024;
constexpr int kMaxBands = 4;

int BandCount(int W, int H)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp<size_t>(size_t(W) * size_t(H) / kBandPixels, 1,
        std::min<size_t>({ size_t(kMaxBands), size_t(cores), size_t(H) })));
}

int BandTop(int H, int Bands, int I)
{
    return int(int64_t(H) * I / Bands);
}

bool OpaqueRow(const uint32_t* In, int W)
{
    // Without an early way out of the row, which the compiler can then test
    // many pixels at a time.
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < W; ++x)
        all &= In[x];
    return (all >> 24) == 255;
}

// The file around the bands' deflated pieces.
std::string Assemble(int W, int H, bool Opaque, const std::vector<const TBand*>& Bands)
{
    size_t bytes = 8 + 25 + 12 + 2 + 4 + 12;
    for (const TBand* b : Bands) {
        if (!b->Sound)
            throw EImageError(u"PNG encode error: zlib failed");
        bytes += b->Used;
    }
    std::string out;
    out.reserve(bytes);
    out.append("\x89PNG\r\n\x1a\n", 8);
    PutU32(out, 13);
    size_t at = out.size();
    out += "IHDR";
    PutU32(out, uint32_t(W));
    PutU32(out, uint32_t(H));
    // 8 bits a sample; truecolour, with alpha unless opaque; deflate; the
    // adaptive filters; not interlaced.
    const char ihdr[5] = { 8, char(Opaque ? 2 : 6), 0, 0, 0 };
    out.append(ihdr, 5);
    EndChunk(out, at);
    PutU32(out, 0);
    at = out.size();
    out += "IDAT";
    // The zlib header: deflate with a 32 KiB window, fastest level.
    out.append("\x78\x01", 2);
    uLong adler = adler32(0, nullptr, 0);
    for (const TBand* b : Bands) {
        out.append(reinterpret_cast<const char*>(b->Out.get()), b->Used);
        adler = adler32_combine(adler, b->Adler, z_off_t(b->Raw));
    }
    PutU32(out, uint32_t(adler));
    EndChunk(out, at);
    PutU32(out, 0);
    at = out.size();
    out += "IEND";
    EndChunk(out, at);
    return out;
}

} // namespace

// Written here rather than through libpng, which deflates at zlib's default
// level and tries every filter on every row: a rendered picture is encoded
// at several times the speed this way, a little larger, and decodes to the
// same pixels. A tall picture is deflated in bands on threads of their own
// (as parallel gzip writers do), each band starting afresh: the file grows
// by well under a percent, and a page's picture is written in a fraction of
// the time.
std::string EncodePNG(const TBitmap32& bitmap)
{
    if (bitmap.Empty())
        throw EImageError(u"PNG encode error: the bitmap is empty");
    const int w = bitmap.Width(), h = bitmap.Height();
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        opaque = OpaqueRow(bitmap.ScanLine(y), w);
    const int bands = BandCount(w, h);
    std::vector<TBand> band(static_cast<size_t>(bands));
    {
        std::vector<std::thread> threads;
        const auto deflate = [&](int i) {
            band[size_t(i)].Deflate(bitmap, BandTop(h, bands, i), BandTop(h, bands, i + 1), opaque, i + 1 == bands);
        };
        for (int i = 1; i < bands; ++i)
            try {
                threads.emplace_back(deflate, i);
            } catch (const std::system_error&) {
                // No thread to be had: the band is done here.
                deflate(i);
            }
        deflate(0);
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<const TBand*> pieces;
    for (const TBand& b : band)
        pieces.push_back(&b);
    return Assemble(w, h, opaque, pieces);
}

// Each band of the file has a thread of its own, which deflates the parts
// of it it is handed in order; the caller is asked for the bands' parts in
// turn, so that all bands deflate at once as EncodePNG's do. A band holds a
// few parts waiting for its thread, so that the caller seldom waits for
// one: on a busy machine a thread that was woken may wait for a processor
// for milliseconds, and a caller that waited each time for the part before
// stood still for the sum of those waits. A band written without alpha is
// written again with it, from its own deflated bytes, once any part holds
// a pixel that is not opaque.
struct TPNGWriter::TState {
    // A part handed over and not yet deflated: its rows First..First+Count-1.
    struct TPart {
        TBitmap32 Bitmap;
        int First = 0, Count = 0;
    };
    // Parts a band holds before the caller waits for (or helps) its thread.
    static constexpr size_t kWaiting = 3;

    struct TSlot {
        int Top = 0, Rows = 0;
        // Rows handed out by NextRows (the caller's side).
        int Asked = 0;
        // Deflated into by the thread that set Busy; the caller's once the
        // threads have ended.
        std::unique_ptr<TBand> Band;
        // Under Lock: the parts waiting, and whether one is being deflated
        // (by the band's thread, or by the caller when the band is full);
        // the thread waits on Ready for them.
        std::deque<TPart> Waiting;
        bool Busy = false;
        // Rows handed over (under Lock).
        int Given = 0;
        std::unique_ptr<std::condition_variable> Ready = std::make_unique<std::condition_variable>();
        std::thread Worker;
        bool HasWorker = false;
    };

    int W = 0, H = 0;
    std::vector<TSlot> Slots;
    // The band and the rows NextRows gave last.
    int Turn = 0, Last = -1, LastCount = 0;
    std::atomic<bool> Alpha { false };
    std::mutex Lock;
    // The caller waits on it for room in a band.
    std::condition_variable Taken;
    // Closing: no more parts come; Abandoned: those waiting are not wanted.
    bool Closing = false, Abandoned = false;
    // Under Lock: the pixels of parts deflated, for the caller's next parts.
    std::vector<TBitmap32> Spare;

    // The part's pixels, deflated: kept for TakeSpare while a few are.
    void Keep(TPart& P)
    {
        if (Spare.size() < kWaiting * Slots.size())
            Spare.push_back(std::move(P.Bitmap));
    }

    void Take(TSlot& S, const uint32_t* Row)
    {
        if (!S.Band) {
            S.Band = std::make_unique<TBand>();
            S.Band->Start(W, S.Rows, !Alpha.load(), &S == &Slots.back());
        }
        if (S.Band->Opaque && !OpaqueRow(Row, W))
            Alpha = true;
        if (S.Band->Opaque && Alpha.load())
            ToAlpha(S);
        S.Band->Row(Row);
    }

    void ToAlpha(TSlot& S)
    {
        auto band = std::make_unique<TBand>();
        band->Start(W, S.Rows, false, &S == &Slots.back());
        if (!S.Band->ReadBack([&](const uint32_t* Row) { band->Row(Row); }))
            band->Sound = false;
        S.Band = std::move(band);
    }

    void Deflate(TSlot& S, const TPart& P) noexcept
    {
        try {
            for (int y = 0; y < P.Count; ++y)
                Take(S, P.Bitmap.ScanLine(P.First + y));
        } catch (...) {
            if (!S.Band)
                S.Band = std::make_unique<TBand>();
            S.Band->Sound = false;
        }
    }

    // The next part of S deflated by the thread that calls, which holds
    // Lock; false when S has none waiting or another thread deflates S.
    bool DeflateNext(TSlot& S, std::unique_lock<std::mutex>& Held)
    {
        if (S.Waiting.empty() || S.Busy)
            return false;
        TPart part = std::move(S.Waiting.front());
        S.Waiting.pop_front();
        S.Busy = true;
        Held.unlock();
        Taken.notify_all();
        Deflate(S, part);
        Held.lock();
        Keep(part);
        S.Busy = false;
        return true;
    }

    // Started with the writer, so that the threads are there (and have
    // been given a processor once) by the time the first parts come. A
    // thread ends as soon as it has deflated the last rows of its band,
    // while it still runs: one that went to sleep with nothing left to do
    // would have to wait for a processor again before it could end, and
    // the caller would wait for it.
    void Work(TSlot& S)
    {
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            S.Ready->wait(lock, [&] { return (!S.Waiting.empty() && !S.Busy) || (Closing && !S.Busy) || Abandoned; });
            if (Abandoned)
                return;
            if (DeflateNext(S, lock)) {
                if (S.Given == S.Rows && S.Waiting.empty())
                    return;
            } else if (Closing)
                return;
        }
    }

    // Ends the threads, which first deflate what they were handed unless
    // Abandon.
    void Close(bool Abandon) noexcept
    {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Closing = true;
            Abandoned = Abandon;
        }
        for (TSlot& s : Slots)
            s.Ready->notify_one();
        for (TSlot& s : Slots)
            if (s.HasWorker) {
                s.Worker.join();
                s.HasWorker = false;
            }
    }
};

TPNGWriter::TPNGWriter(int Width, int Height)
    : F(std::make_unique<TState>())
{
    if (Width <= 0 || Height <= 0)
        throw EImageError(u"PNG encode error: the bitmap is empty");
    F->W = Width;
    F->H = Height;
    const int bands = BandCount(Width, Height);
    F->Slots.resize(size_t(bands));
    for (int i = 0; i < bands; ++i) {
        TState::TSlot& s = F->Slots[size_t(i)];
        s.Top = BandTop(Height, bands, i);
        s.Rows = BandTop(Height, bands, i + 1) - s.Top;
        try {
            s.Worker = std::thread([this, &s] { F->Work(s); });
            s.HasWorker = true;
        } catch (const std::system_error&) {
            // No thread to be had: the band is deflated by the caller.
        }
    }
}

TPNGWriter::~TPNGWriter()
{
    F->Close(true);
}

bool TPNGWriter::NextRows(int MaxRows, int& Top, int& Count)
{
    const int n = int(F->Slots.size());
    for (int k = 0; k < n; ++k) {
        const int i = (F->Turn + k) % n;
        TState::TSlot& s = F->Slots[size_t(i)];
        if (s.Asked == s.Rows)
            continue;
        Top = s.Top + s.Asked;
        Count = std::min(std::max(1, MaxRows), s.Rows - s.Asked);
        s.Asked += Count;
        F->Turn = (i + 1) % n;
        F->Last = i;
        F->LastCount = Count;
        return true;
    }
    F->Last = -1;
    return false;
}

void TPNGWriter::Put(TBitmap32&& Part, int First)
{
    if (F->Last < 0)
        throw EImageError(u"PNG encode error: no rows were asked for");
    TState::TSlot& s = F->Slots[size_t(F->Last)];
    F->Last = -1;
    const int count = F->LastCount;
    if (Part.Width() != F->W || First < 0 || count > Part.Height() - First)
        throw EImageError(u"PNG encode error: the part does not hold the rows asked for");
    TState::TPart part { std::move(Part), First, count };
    if (!s.HasWorker) {
        F->Deflate(s, part);
        std::lock_guard<std::mutex> lock(F->Lock);
        F->Keep(part);
        return;
    }
    std::unique_lock<std::mutex> lock(F->Lock);
    // A full band whose thread has not begun its next part is helped here.
    while (s.Waiting.size() >= TState::kWaiting)
        if (F->DeflateNext(s, lock))
            s.Ready->notify_one();
        else
            F->Taken.wait(lock);
    s.Given += count;
    s.Waiting.push_back(std::move(part));
    lock.unlock();
    s.Ready->notify_one();
}

TBitmap32 TPNGWriter::TakeSpare()
{
    std::lock_guard<std::mutex> lock(F->Lock);
    if (F->Spare.empty())
        return {};
    TBitmap32 b = std::move(F->Spare.back());
    F->Spare.pop_back();
    return b;
}

std::string TPNGWriter::Finish()
{
    F->Close(false);
    std::vector<const TBand*> pieces;
    for (TState::TSlot& s : F->Slots) {
        if (!s.Band || (s.Band->Sound && !s.Band->Full()))
            throw EImageError(u"PNG encode error: not every row of the picture was given");
        if (s.Band->Opaque && F->Alpha.load())
            F->ToAlpha(s);
        pieces.push_back(s.Band.get());
    }
    return Assemble(F->W, F->H, !F->Alpha.load(), pieces);
}

} // namespace plat
