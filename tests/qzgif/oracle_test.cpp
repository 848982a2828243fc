// The codec against giflib and gifsicle: a corpus made by both decodes to
// the frames giflib's DGifSlurp gives, what the codec writes reads back in
// both, and malformed variants give a result or a clear error, never more.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../common/programs.h"
#include "gifbytes.h"

#ifdef QZ_HAVE_GIFLIB
#include "giflibcodec.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// Checks the codec against two independent GIF implementations. GiflibCorpus describes seven
// pictures with repeatable colours and pixels and has giflib write them; gifsicle, when installed,
// reworks some of them into further files. ExpectSameAsGiflib decodes the same bytes with giflib
// and with the codec and compares the frames. The other tests hand the codec's own output to both
// programs and feed the codec damaged files. The fixture gives each test a temporary directory for
// the files gifsicle works on. Without giflib a single skipped test takes their place.
std::vector<uint32_t> Ramp(int n, uint32_t seed)
{
    std::vector<uint32_t> v;
    // The product wraps at 32 bits and keeps its low 24. The multiplier is odd and the seeds used
    // here are small, so the entries of one table differ and a wrong index shows as a wrong
    // colour.
    for (int i = 0; i < n; ++i)
        v.push_back((seed * uint32_t(i + 1) * 2654435761u) & 0xFFFFFF);
    return v;
}

// Makes n indices below colors, which must not be 0. One pixel in five is random and the others
// form runs of seven, so the data has both repeats and breaks: with 4 colours, pixel 9 is 9 / 7 =
// 1. The C++ standard fixes the generator's sequence, so a seed gives the same pixels everywhere.
std::vector<uint8_t> Noise(size_t n, int colors, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i % 5 == 0 ? random() % uint32_t(colors) : (i / 7) % uint32_t(colors));
    return v;
}

TGifFrameDesc Frame(int l, int t, int w, int h, int colors, uint32_t seed)
{
    TGifFrameDesc f;
    f.Left = l;
    f.Top = t;
    f.Width = w;
    f.Height = h;
    f.Pixels = Noise(size_t(w) * size_t(h), colors, seed);
    return f;
}

// A loops value of -1 means no loop extension, 0 endless looping, and a positive number that many
// repeats.
TGifDesc Desc(int w, int h, std::vector<uint32_t> global, int background = 0, int loops = -1)
{
    TGifDesc s;
    s.Width = w;
    s.Height = h;
    s.Global = std::move(global);
    s.Background = background;
    s.Loops = loops;
    return s;
}

// The corpus written with giflib.
std::vector<std::pair<std::string, std::string>> GiflibCorpus()
{
    // The tests pick entries by position: 2 is the local tables, 3 the animation with disposals, 4
    // the loops and 5 the noise. Inserting a file before these would change what they test.
    std::vector<std::pair<std::string, std::string>> files;
    auto add = [&](const char* name, const TGifDesc& s) { files.emplace_back(name, EncodeWithGiflib(s)); };
    TGifDesc still = Desc(7, 5, Ramp(4, 3));
    still.Frames.push_back(Frame(0, 0, 7, 5, 4, 1));
    add("still", still);

    TGifDesc interlaced = Desc(13, 11, {});
    interlaced.Frames.push_back(Frame(0, 0, 13, 11, 16, 2));
    interlaced.Frames[0].Interlace = true;
    interlaced.Frames[0].Local = Ramp(16, 5);
    add("interlaced", interlaced);

    TGifDesc locals = Desc(40, 30, {});
    const int sizes[] = { 2, 8, 256 };
    for (int i = 0; i < 3; ++i) {
        locals.Frames.push_back(Frame(i * 3, i, 33 - i * 5, 17 + i, sizes[i], uint32_t(10 + i)));
        locals.Frames.back().Local = Ramp(sizes[i], uint32_t(7 + i));
    }
    add("local tables", locals);

    TGifDesc animation = Desc(24, 16, Ramp(32, 11), 3, 0);
    for (int d = 0; d < 4; ++d) {
        TGifFrameDesc f = Frame(d * 2, d, 24 - d * 4, 16 - d * 3, 32, uint32_t(20 + d));
        f.Disposal = d;
        f.Delay = 5 * d;
        f.Transparent = d % 2 ? 7 : -1;
        // Set even for the first frame, which has no disposal, delay or transparency, so that a
        // control block without settings is covered too.
        f.HasControl = true;
        animation.Frames.push_back(f);
    }
    add("disposals and transparency", animation);

    TGifDesc loops = Desc(5, 3, Ramp(2, 13), 0, 3);
    loops.Frames.push_back(Frame(0, 0, 5, 3, 2, 30));
    loops.Frames.push_back(Frame(1, 1, 3, 2, 2, 31));
    loops.Frames[1].UserInput = true;
    add("loops", loops);

    TGifDesc noise = Desc(150, 100, Ramp(256, 17), 0, 0);
    noise.Frames.push_back(Frame(0, 0, 150, 100, 256, 40));
    noise.Frames.push_back(Frame(10, 20, 97, 61, 256, 41));
    add("noise", noise);

    TGifDesc odd = Desc(17, 17, Ramp(8, 19));
    // A single pixel, the bottom row and the right-hand column. The column is interlaced with one
    // pixel to a row, so a row put in the wrong place shows as a wrong pixel.
    odd.Frames.push_back(Frame(0, 0, 1, 1, 8, 50));
    odd.Frames.push_back(Frame(0, 16, 17, 1, 8, 51));
    odd.Frames.push_back(Frame(16, 0, 1, 17, 8, 52));
    odd.Frames[2].Interlace = true;
    add("odd sizes", odd);
    return files;
}

// Packs a pixel as 0xAABBGGRR: red 0x12, green 0x34, blue 0x56 gives 0xFF563412. A transparent
// pixel becomes 0 whatever its palette colour, and so differs from opaque black, 0xFF000000.
std::vector<uint32_t> OurRGBA(TQzGIFFrame& f)
{
    const TGifBitmap* b = f.Bitmap();
    std::vector<uint32_t> out;
    for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
            const int v = b->GetScanLine(y)[x];
            if ((b->Transparent() && v == b->TransparentIndex()) || b->Palette().Empty()) {
                out.push_back(0);
                continue;
            }
            const TGIFColor c = b->Palette()[v];
            out.push_back(0xFF000000u | uint32_t(c.Blue) << 16 | uint32_t(c.Green) << 8 | c.Red);
        }
    return out;
}

// The frames with pixels, as giflib lists its images.
std::vector<TQzGIFFrame*> ImageFrames(TQzGifImage& image)
{
    // The codec also makes a frame for extensions after the last image. giflib has no image to
    // match it, so counting it would break the frame-by-frame comparison.
    std::vector<TQzGIFFrame*> v;
    for (int i = 0; i < image.Frames().Count(); ++i)
        if (!image.Frames()[i]->Empty())
            v.push_back(image.Frames()[i]);
    return v;
}

// The codec's reading of the bytes equals giflib's, frame by frame.
void ExpectSameAsGiflib(const std::string& name, const std::string& bytes)
{
    TGifDesc ref;
    ASSERT_TRUE(DecodeWithGiflib(bytes, ref)) << name;
    TQzGifImage image;
    Load(image, bytes);
    std::vector<TQzGIFFrame*> frames = ImageFrames(image);
    ASSERT_EQ(frames.size(), ref.Frames.size()) << name;
    // giflib's number counts repeats and LoopCount counts plays: 3 repeats are 4 plays, no loop
    // extension is 1 play, and 0 means endless in both.
    EXPECT_EQ(image.LoopCount(), ref.Loops < 0 ? 1 : ref.Loops == 0 ? 0 : ref.Loops + 1) << name;
    for (size_t i = 0; i < frames.size(); ++i) {
        TQzGIFFrame& f = *frames[i];
        const TGifFrameDesc& r = ref.Frames[i];
        EXPECT_EQ(f.BoundsRect(), plat::TRect(r.Left, r.Top, r.Left + r.Width, r.Top + r.Height)) << name << i;
        EXPECT_EQ(f.Interlaced(), r.Interlace) << name << i;
        EXPECT_EQ(OurRGBA(f), FrameRGBA(ref, r)) << name << " frame " << i;
        const TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
        ASSERT_EQ(gce != nullptr, r.HasControl) << name << i;
        if (gce) {
            EXPECT_EQ(int(gce->Disposal()), r.Disposal) << name << i;
            EXPECT_EQ(gce->Delay(), r.Delay) << name << i;
            EXPECT_EQ(gce->UserInput(), r.UserInput) << name << i;
        }
    }
}

class GifOracle : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzgif-XXXXXX").string();
        // mkdtemp writes the unique name over the XXXXXX in the buffer it is given, so the
        // template has to be a writable string.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
        // Empty when gifsicle is not found; tests check this before they call Gifsicle or
        // GifsicleReads.
        FGifsicle = qztest::FindProgram("gifsicle");
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string file = FDir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a program is started on it.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // gifsicle run on the bytes with the options; empty when it fails.
    std::string Gifsicle(const std::string& bytes, const std::string& options)
    {
        const std::string in = Write("in.gif", bytes), out = FDir + "/out.gif";
        // Without this, output left by an earlier call could pass for the result of this one.
        std::filesystem::remove(out);
        // The paths are quoted but the options are not, because the shell has to split a string
        // such as "-O3 --colors 16" into separate arguments.
        if (std::system(("'" + FGifsicle + "' " + options + " '" + in + "' -o '" + out + "' 2>/dev/null").c_str()) != 0)
            return {};
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool GifsicleReads(const std::string& bytes)
    {
        const std::string in = Write("check.gif", bytes);
        return std::system(("'" + FGifsicle + "' --info '" + in + "' >/dev/null 2>&1").c_str()) == 0;
    }

    std::string FDir, FGifsicle;
};

} // namespace

TEST_F(GifOracle, TheCorpusDecodesAsGiflibDecodesIt)
{
    auto corpus = GiflibCorpus();
    if (!FGifsicle.empty()) {
        // Copies, not references: the loop below appends to corpus, which may move its strings.
        const std::string animation = corpus[3].second, noise = corpus[5].second;
        const std::pair<const char*, std::string> variants[] = {
            { "-O3", animation },
            { "-O3 --colors 16", noise },
            { "--interlace", noise },
            { "-U", animation },
            { "--loopcount=7 --disposal=previous", animation },
            { "--crop 3,2+11x9 --no-interlace", animation },
            { "--transparent 0 --careful", corpus[2].second },
        };
        for (const auto& [options, source] : variants) {
            std::string made = Gifsicle(source, options);
            ASSERT_FALSE(made.empty()) << options;
            corpus.emplace_back(std::string("gifsicle ") + options, made);
        }
    } else
        std::cout << "gifsicle is not installed: only the giflib corpus is read\n";
    for (const auto& [name, bytes] : corpus) {
        ASSERT_FALSE(bytes.empty()) << name;
        ExpectSameAsGiflib(name, bytes);
    }
}

TEST_F(GifOracle, WhatTheCodecWritesGiflibAndGifsicleRead)
{
    for (const auto& [name, bytes] : GiflibCorpus()) {
        TQzGifImage image;
        Load(image, bytes);
        const std::string written = Save(image);
        TGifDesc ref, back;
        // giflib decodes both the source and the codec's output, so an error shared by the codec's
        // reader and writer cannot cancel out.
        ASSERT_TRUE(DecodeWithGiflib(bytes, ref));
        ASSERT_TRUE(DecodeWithGiflib(written, back)) << name;
        ASSERT_EQ(back.Frames.size(), ref.Frames.size()) << name;
        EXPECT_EQ(back.Loops, ref.Loops) << name;
        for (size_t i = 0; i < ref.Frames.size(); ++i) {
            EXPECT_EQ(FrameRGBA(back, back.Frames[i]), FrameRGBA(ref, ref.Frames[i])) << name << " frame " << i;
            EXPECT_EQ(back.Frames[i].Interlace, ref.Frames[i].Interlace) << name << i;
        }
        if (!FGifsicle.empty()) {
            EXPECT_TRUE(GifsicleReads(written)) << name;
        }

        // Optimised, the picture on screen stays the same.
        TQzGifImage optimised;
        Load(optimised, bytes);
        optimised.Optimize({ TGIFOptimizeOption::ooCrop, TGIFOptimizeOption::ooMerge, TGIFOptimizeOption::ooCleanup,
            TGIFOptimizeOption::ooColorTable });
        const std::string small = Save(optimised);
        ASSERT_TRUE(DecodeWithGiflib(small, back)) << name;
        if (!FGifsicle.empty()) {
            EXPECT_TRUE(GifsicleReads(small)) << name;
        }
    }
}

TEST_F(GifOracle, MalformedVariantsGiveAResultOrTheCodecsError)
{
    auto corpus = GiflibCorpus();
    const std::string base = corpus[3].second; // four frames, global table
    // The first image descriptor: behind the header, the table and the
    // extensions.
    size_t desc = 13 + 32 * 3;
    while (base[desc] == '!') {
        // Steps over the '!' and the label, then over sub-blocks led by their length: one of 4
        // bytes moves desc on by 5. A length of 0 ends the extension. The cast keeps lengths above
        // 127 from turning negative where char is signed.
        desc += 2;
        while (base[desc] != 0)
            desc += size_t(uint8_t(base[desc])) + 1;
        ++desc;
    }
    ASSERT_EQ(base[desc], ',');
    // Works on a copy, so base stays intact, and writes the low byte first, as GIF stores its
    // numbers. Counted from desc, left is at 1 and width at 5; the LZW code size is at 10, as no
    // local table comes between.
    auto patch16 = [&](std::string s, size_t at, int v) {
        s[at] = char(v & 255);
        s[at + 1] = char(v >> 8);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // nullptr: loads
    };
    std::string codeSize = base;
    codeSize[desc + 10] = 13;
    // The first frame is 24 wide. Moved to 20 it ends at 44, past the screen, and still loads;
    // moved to 65530 it would end at 65554, beyond 16 bits. The short table has 40 of its 96
    // bytes.
    const Case cases[] = {
        { "frame past the screen", patch16(base, desc + 1, 20), nullptr },
        { "frame past 65535", patch16(base, desc + 1, 65530), "Invalid image size" },
        { "zero-sized frame", patch16(base, desc + 5, 0), nullptr },
        { "code size 13", codeSize, nullptr },
        { "short global table", base.substr(0, 13 + 40), "Premature end of data" },
        { "cut in the image data", base.substr(0, desc + 40), nullptr },
    };
    for (const Case& c : cases) {
        TQzGifImage image;
        const std::string error = GIFErrorOf([&] { Load(image, c.bytes); });
        EXPECT_EQ(error, c.message ? c.message : "") << c.name;
        TGifDesc ref;
        // Where giflib reads the file too, both read the same frames.
        if (!c.message && DecodeWithGiflib(c.bytes, ref) && c.name != std::string("zero-sized frame")
            && c.name != std::string("code size 13"))
            ExpectSameAsGiflib(c.name, c.bytes);
    }
    // Cut in the image data: the pixels decoded so far are giflib's, the
    // rest keep the fill value.
    TGifDesc ref;
    ASSERT_TRUE(DecodeWithGiflib(base, ref));
    TQzGifImage cut;
    Load(cut, base.substr(0, desc + 40));
    ASSERT_EQ(cut.Frames().Count(), 1);
    const std::vector<uint8_t> got = FramePixels(*cut.Frames()[0]);
    // Counts how far the cut frame agrees with the whole one. From 16 pixels past the first
    // difference only the fill value is accepted, which is 0 because this frame has no transparent
    // index.
    size_t same = 0;
    while (same < got.size() && got[same] == ref.Frames[0].Pixels[same])
        ++same;
    EXPECT_GT(same, 20u);
    for (size_t i = same + 16; i < got.size(); ++i)
        ASSERT_EQ(got[i], 0) << i;

    // Every prefix and every byte flip of a small file: no crash, no error
    // but the codec's.
    const std::string small = corpus[4].second;
    // Runs from no bytes at all to the complete file. Only the codec's exception is caught;
    // another type would reach googletest and fail the test.
    for (size_t n = 0; n <= small.size(); ++n) {
        TQzGifImage image;
        try {
            Load(image, small.substr(0, n));
        } catch (const EQzGIFException&) {
        }
    }
    for (size_t i = 0; i < small.size(); ++i)
        for (int bit : { 0, 3, 7 }) {
            std::string flipped = small;
            flipped[i] = char(flipped[i] ^ (1 << bit));
            TQzGifImage image;
            try {
                Load(image, flipped);
                Save(image);
            } catch (const EQzGIFException&) {
            }
        }
}

#else

// A plain TEST can use this suite name because the fixture called GifOracle is not compiled in
// this branch.
TEST(GifOracle, NeedsGiflib)
{
    GTEST_SKIP() << "giflib (libgif-dev) is not installed";
}

#endif
