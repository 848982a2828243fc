/*
 * Writes GIF files with giflib from a plain description in memory and reads files back into the
 * same description, so that results can be compared field by field. EncodeWithGiflib sends the
 * screen, the extensions and the rows of each frame through the Append callback into a string.
 * DecodeWithGiflib feeds a string to giflib through Take and copies what giflib parsed before the
 * handle is closed. Both callbacks find their state in the handle's UserData, which is a string
 * when writing and a TReader when reading. FrameRGBA then resolves a frame's indices to colours,
 * so that frames can be compared without regard to their tables.
 */
#pragma once
// giflib, the reference the codec is compared with in the tests and the
// benchmarks: GIF files made from a plain description with EGifSpew, and
// files read with DGifSlurp into the same description.

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qzgiftest {

struct TGifFrameDesc {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlace = false;
    std::vector<uint32_t> Local; // $RRGGBB; empty: the global table
    // The encoder takes Width bytes at y * Width for each row, so Width * Height indices have to
    // be present.
    std::vector<uint8_t> Pixels; // rows top to bottom
    int Disposal = 0;
    // -1 means no transparent index, the value giflib uses for it too.
    int Transparent = -1;
    // In hundredths of a second, as the format stores it.
    int Delay = 0;
    bool UserInput = false;
    // Asks for the extension even when the fields above hold their defaults; the decoder sets it
    // whenever the frame had one.
    bool HasControl = false; // a graphic control extension
};

struct TGifDesc {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Global;
    int Background = 0;
    int Loops = -1; // the loop extension's value; -1: none
    std::vector<TGifFrameDesc> Frames;
};

namespace detail {

inline ColorMapObject* MakeMap(const std::vector<uint32_t>& colors)
{
    if (colors.empty())
        return nullptr;
    // giflib accepts only powers of two as a table size, so the count is rounded up and the rest
    // is black: 3 colours make a table of 4, and a single colour makes 2. Reading the file back
    // gives the padded table.
    int n = 2;
    while (n < int(colors.size()))
        n *= 2;
    auto c = std::vector<GifColorType>(size_t(n));
    for (size_t i = 0; i < colors.size(); ++i)
        c[i] = { GifByteType(colors[i] >> 16), GifByteType(colors[i] >> 8), GifByteType(colors[i]) };
    // giflib copies the colours, so the local vector may go; the caller frees the returned map.
    return GifMakeMapObject(n, c.data());
}

inline int Append(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    // giflib takes a count other than n as a write error.
    return n;
}

struct TReader {
    // Borrowed: the string has to outlive the giflib handle.
    const std::string* Bytes;
    size_t Pos;
};

inline int Take(GifFileType* gif, GifByteType* data, int n)
{
    auto* r = static_cast<TReader*>(gif->UserData);
    // Pos stays at or below the size, so the subtraction cannot wrap. With 4 bytes left and 10
    // asked for, 4 are copied and returned, and giflib sees the short count as the end of its
    // input.
    const size_t k = std::min(size_t(n), r->Bytes->size() - r->Pos);
    std::memcpy(data, r->Bytes->data() + r->Pos, k);
    r->Pos += k;
    return int(k);
}

} // namespace detail

// The file giflib writes for the description (through its line-by-line
// interface, rows of interlaced frames in pass order); empty when it fails.
inline std::string EncodeWithGiflib(const TGifDesc& desc)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, detail::Append, &error);
    if (!gif)
        return {};
    // The signature is written together with the screen descriptor, so the version has to be set
    // before it.
    EGifSetGifVersion(gif, true);
    bool ok = true;
    ColorMapObject* global = detail::MakeMap(desc.Global);
    ok = EGifPutScreenDesc(gif, desc.Width, desc.Height, 8, desc.Background, global) == GIF_OK;
    // The handle keeps its own copy of the map, so this one is freed whether or not the call
    // succeeded; a null map is accepted.
    GifFreeMapObject(global);
    for (size_t i = 0; ok && i < desc.Frames.size(); ++i) {
        const TGifFrameDesc& f = desc.Frames[i];
        if (i == 0 && desc.Loops >= 0) {
            // Sub-block id 1, then the value with its low byte first: 300 becomes 1, 44, 1.
            unsigned char loop[] = { 1, GifByteType(desc.Loops & 255), GifByteType(desc.Loops >> 8) };
            ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
                && EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK
                && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        if (ok && (f.HasControl || f.Transparent >= 0 || f.Disposal || f.Delay || f.UserInput)) {
            GraphicsControlBlock gcb { f.Disposal, f.UserInput, f.Delay, f.Transparent };
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        }
        ColorMapObject* local = detail::MakeMap(f.Local);
        // After an earlier failure the call is skipped, but the map made above is still freed
        // below.
        ok = ok && EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local) == GIF_OK;
        GifFreeMapObject(local);
        // giflib writes rows in the order it is given them, so the interlacing is done here. Ten
        // rows go out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int start[4] = { 0, 4, 2, 1 }, step[4] = { 8, 8, 4, 2 };
        for (int pass = 0; ok && pass < (f.Interlace ? 4 : 1); ++pass)
            for (int y = f.Interlace ? start[pass] : 0; ok && y < f.Height; y += f.Interlace ? step[pass] : 1)
                ok = EGifPutLine(gif, const_cast<GifByteType*>(f.Pixels.data()) + size_t(y) * size_t(f.Width), f.Width)
                    == GIF_OK;
    }
    // The close comes first in the condition because it must run after a failure too: it writes
    // the trailer and releases the handle.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return out;
}

// DGifSlurp's reading of the file; false when giflib refuses it.
inline bool DecodeWithGiflib(const std::string& bytes, TGifDesc& desc)
{
    detail::TReader reader { &bytes, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, detail::Take, &error);
    if (!gif)
        return false;
    const bool ok = DGifSlurp(gif) == GIF_OK;
    if (ok) {
        // Reset only after a successful read, so a refused file leaves the caller's description as
        // it was.
        desc = {};
        desc.Width = gif->SWidth;
        desc.Height = gif->SHeight;
        desc.Background = gif->SBackGroundColor;
        auto colors = [](const ColorMapObject* map) {
            std::vector<uint32_t> v;
            for (int i = 0; map && i < map->ColorCount; ++i)
                v.push_back(uint32_t(map->Colors[i].Red) << 16 | uint32_t(map->Colors[i].Green) << 8
                    | map->Colors[i].Blue);
            return v;
        };
        desc.Global = colors(gif->SColorMap);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& sp = gif->SavedImages[i];
            TGifFrameDesc f;
            f.Left = sp.ImageDesc.Left;
            f.Top = sp.ImageDesc.Top;
            f.Width = sp.ImageDesc.Width;
            f.Height = sp.ImageDesc.Height;
            f.Interlace = sp.ImageDesc.Interlace;
            f.Local = colors(sp.ImageDesc.ColorMap);
            // DGifSlurp has already put interlaced rows back in top-to-bottom order.
            f.Pixels.assign(sp.RasterBits, sp.RasterBits + size_t(f.Width) * size_t(f.Height));
            GraphicsControlBlock gcb;
            // Fails when the frame has no control extension, and the defaults of the description
            // then stand.
            if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
                f.HasControl = true;
                f.Disposal = gcb.DisposalMode;
                f.Transparent = gcb.TransparentColor;
                f.Delay = gcb.DelayTime;
                f.UserInput = gcb.UserInputFlag;
            }
            // giflib keeps each sub-block as an entry of its own, so the identifier and its data
            // are neighbours, and the loop stops one entry early to leave room for the pair.
            for (int k = 0; k + 1 < sp.ExtensionBlockCount; ++k) {
                const ExtensionBlock& e = sp.ExtensionBlocks[k];
                const ExtensionBlock& d = sp.ExtensionBlocks[k + 1];
                // The first loop extension found in any frame wins. The lengths are tested before
                // the bytes are read.
                if (desc.Loops < 0 && e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11
                    && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && d.ByteCount >= 3 && d.Bytes[0] == 1)
                    desc.Loops = d.Bytes[1] | d.Bytes[2] << 8;
            }
            desc.Frames.push_back(std::move(f));
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// A frame's pixels as straight RGBA words ($AABBGGRR; transparent pixels 0):
// indices beyond the table take its last colour.
inline std::vector<uint32_t> FrameRGBA(const TGifDesc& desc, const TGifFrameDesc& f)
{
    const std::vector<uint32_t>& map = f.Local.empty() ? desc.Global : f.Local;
    std::vector<uint32_t> out;
    out.reserve(f.Pixels.size());
    for (uint8_t v : f.Pixels) {
        // Still pushes a word, so the output keeps one entry per pixel.
        if (int(v) == f.Transparent || map.empty()) {
            out.push_back(0);
            continue;
        }
        const uint32_t c = map[std::min<size_t>(v, map.size() - 1)];
        // Swaps red and blue: 0x112233 becomes 0xFF332211.
        out.push_back(0xFF000000u | (c & 255) << 16 | (c & 0xFF00) | (c >> 16 & 255));
    }
    return out;
}

} // namespace qzgiftest
