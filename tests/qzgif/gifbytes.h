#pragma once
// GIF files written byte by byte for the tests: blocks as the format lays
// them out, and an LZW coder of its own that sends every pixel as a literal
// code (a clear code before the table would grow), so that the decoder is
// checked against data it did not make itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/streams.h"
#include "qzgif/qzgif.h"

namespace qzgiftest {

inline void Put16(std::string& s, int v)
{
    s += char(v & 255);
    s += char((v >> 8) & 255);
}

// Colours as $RRGGBB.
inline std::string ColorTableBytes(const std::vector<uint32_t>& colors, int entries)
{
    std::string s;
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = i < int(colors.size()) ? colors[size_t(i)] : 0;
        s += char(c >> 16);
        s += char(c >> 8);
        s += char(c);
    }
    return s;
}

// The size field of a table of `count` colours.
inline int SizeField(size_t count)
{
    int f = 0;
    while ((2u << f) < count)
        ++f;
    return f;
}

inline std::string SubBlocks(const std::string& data, bool terminator = true)
{
    std::string s;
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        s += char(n);
        s += data.substr(i, n);
    }
    if (terminator)
        s += '\0';
    return s;
}

// Codes of one fixed width, least significant bit first; the last byte is
// padded with zero bits.
inline std::string Codes(const std::vector<int>& codes, int bits)
{
    std::string out;
    uint32_t bucket = 0;
    int held = 0;
    for (int c : codes) {
        bucket |= uint32_t(c) << held;
        held += bits;
        while (held >= 8) {
            out += char(bucket & 255);
            bucket >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        out += char(bucket & 255);
    return out;
}

// Codes of `minCodeSize` + 1 bits: a clear, the pixels as literals with a
// clear before the table would grow, the end code unless `end` is false.
inline std::string LiteralLZW(const std::vector<uint8_t>& pixels, int minCodeSize, bool end = true)
{
    const int clear = 1 << minCodeSize;
    std::vector<int> codes = { clear };
    int run = 0;
    for (uint8_t p : pixels) {
        if (run == clear - 2) {
            codes.push_back(clear);
            run = 0;
        }
        codes.push_back(p);
        ++run;
    }
    if (end)
        codes.push_back(clear + 1);
    return Codes(codes, minCodeSize + 1);
}

inline std::vector<uint8_t> InterlaceOrder(const std::vector<uint8_t>& rows, int width, int height)
{
    std::vector<uint8_t> out;
    const int start[4] = { 0, 4, 2, 1 }, step[4] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            out.insert(out.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
    return out;
}

struct TGifBytes {
    std::string s;

    TGifBytes& Header(int w, int h, const std::vector<uint32_t>& global, const char* signature = "GIF89a",
        int background = 0, int aspect = 0)
    {
        s += signature;
        Put16(s, w);
        Put16(s, h);
        const int f = SizeField(global.size());
        s += char(global.empty() ? 0 : 0x80 | f << 4 | f);
        s += char(background);
        s += char(aspect);
        if (!global.empty())
            s += ColorTableBytes(global, 2 << f);
        return *this;
    }
    TGifBytes& GCE(int disposal, bool transparent, int index, int delay, bool userInput = false)
    {
        s += "\x21\xF9\x04";
        s += char(disposal << 2 | (userInput ? 2 : 0) | (transparent ? 1 : 0));
        Put16(s, delay);
        s += char(index);
        s += '\0';
        return *this;
    }
    TGifBytes& Comment(const std::string& text)
    {
        s += "\x21\xFE";
        s += SubBlocks(text);
        return *this;
    }
    TGifBytes& App(const std::string& ident, const std::string& data, int blockSize = 11)
    {
        s += "\x21\xFF";
        s += char(blockSize);
        s += ident.substr(0, size_t(blockSize));
        s += SubBlocks(data);
        return *this;
    }
    // Each string one data sub-block; an identifier longer than 11 bytes
    // makes a longer block.
    TGifBytes& AppBlocks(const std::string& ident, const std::vector<std::string>& blocks)
    {
        s += "\x21\xFF" + std::string(1, char(ident.size())) + ident;
        for (const std::string& b : blocks)
            s += char(b.size()) + b;
        s += '\0';
        return *this;
    }
    TGifBytes& Loop(int loops)
    {
        std::string d = "\x01";
        Put16(d, loops);
        return App("NETSCAPE2.0", d);
    }
    // Pixels in row order; interlaced frames are sent in pass order.
    TGifBytes& Image(int left, int top, int w, int h, const std::vector<uint8_t>& pixels, int minCodeSize,
        const std::vector<uint32_t>& local = {}, bool interlaced = false)
    {
        Descriptor(left, top, w, h, local, interlaced);
        s += char(minCodeSize);
        s += SubBlocks(LiteralLZW(interlaced ? InterlaceOrder(pixels, w, h) : pixels, minCodeSize));
        return *this;
    }
    TGifBytes& Descriptor(
        int left, int top, int w, int h, const std::vector<uint32_t>& local = {}, bool interlaced = false)
    {
        s += ',';
        Put16(s, left);
        Put16(s, top);
        Put16(s, w);
        Put16(s, h);
        const int f = SizeField(local.size());
        s += char((local.empty() ? 0 : 0x80 | f) | (interlaced ? 0x40 : 0));
        if (!local.empty())
            s += ColorTableBytes(local, 2 << f);
        return *this;
    }
    TGifBytes& Raw(const std::string& bytes)
    {
        s += bytes;
        return *this;
    }
    TGifBytes& Trailer()
    {
        s += ';';
        return *this;
    }
};

// Loads bytes into an image.
inline void Load(qz::TQzGifImage& image, const std::string& bytes)
{
    plat::TMemoryStream st(bytes);
    image.LoadFromStream(st);
}

inline std::string Save(qz::TQzGifImage& image)
{
    plat::TMemoryStream st;
    image.SaveToStream(st);
    return st.DataString();
}

// The message of the EQzGIFException that `f` raises; empty when it raises
// none.
template <class F> std::string GIFErrorOf(F&& f)
{
    try {
        f();
    } catch (const qz::EQzGIFException& e) {
        return e.what();
    }
    return {};
}

inline std::vector<uint8_t> FramePixels(qz::TQzGIFFrame& f)
{
    return std::vector<uint8_t>(f.Data(), f.Data() + f.DataSize());
}

} // namespace qzgiftest
