// Reading GIF files: what is accepted, what is tolerated, the errors, and
// the decoder's pixels against data it did not write itself.

#include <gtest/gtest.h>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// Tests the GIF reader on byte strings put together block by block, so that a test can leave out,
// cut or distort a single part. A test chains blocks on a TGifBytes, hands the string to Load and
// compares frames, pixels or extensions with what went in. Codes packs chosen LZW code numbers,
// for decoder states that ordinary data would not reach. Tolerated oddities have to load with a
// stated result, while broken files have to raise a stated message, which GIFErrorOf returns.
const std::vector<uint32_t> kFour = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };

std::string OneFrame(const char* signature, const std::vector<uint8_t>& pixels = { 1, 2, 3, 0 })
{
    return TGifBytes().Header(2, 2, kFour, signature).Image(0, 0, 2, 2, pixels, 2).Trailer().s;
}

} // namespace

TEST(GifRead, SignatureIsCaseInsensitiveAndMayFollowFourBytes)
{
    // The version after GIF is not checked, so GIFxyz loads. In the fourth string the reader has
    // to get past four other bytes to find the signature.
    for (const std::string& bytes : { OneFrame("GIF89a"), OneFrame("gif89a"), OneFrame("GiF87a"),
             "\x01\x02\x03\x04" + OneFrame("GIF89a"), OneFrame("GIFxyz") }) {
        TQzGifImage image;
        Load(image, bytes);
        ASSERT_EQ(image.Frames().Count(), 1);
        EXPECT_EQ(FramePixels(*image.Frames()[0]), std::vector<uint8_t>({ 1, 2, 3, 0 }));
        EXPECT_EQ(image.GlobalColorTable()->Count(), 4);
    }
}

TEST(GifRead, InterlacedFramesOfEveryHeightDecodeEveryRow)
{
    std::vector<uint32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint32_t(i * 0x010101);
    // Interlaced rows come in four passes: from 0 by 8, from 4 by 8, from 2 by 4 and from 1 by 2.
    // With 1 row the last three passes are empty, with 2 rows the middle two; 9 and 17 rows just
    // reach one more row of the first pass.
    for (int height : { 1, 2, 3, 9, 17 }) {
        std::vector<uint8_t> pixels;
        // The values differ from pixel to pixel, so a misplaced row shows, and the largest, 16 *
        // 10 + 4 = 164, fits a byte.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x)
                pixels.push_back(uint8_t(y * 10 + x));
        TQzGifImage image;
        Load(image, TGifBytes().Header(5, height, {}).Image(0, 0, 5, height, pixels, 8, table, true).Trailer().s);
        ASSERT_EQ(image.Frames().Count(), 1) << height;
        TQzGIFFrame& f = *image.Frames()[0];
        EXPECT_TRUE(f.Interlaced());
        EXPECT_EQ(f.ColorTable()->Count(), 256);
        EXPECT_EQ(FramePixels(f), pixels) << height;
    }
}

TEST(GifRead, PixelsTheDataDoesNotReachKeepTheFillValue)
{
    // Five of sixteen pixels, then the file ends inside the sub-block.
    const std::string lzw = LiteralLZW({ 1, 1, 1, 1, 1 }, 2, false);
    for (bool transparent : { false, true }) {
        TGifBytes b;
        b.Header(4, 4, kFour);
        if (transparent)
            b.GCE(0, true, 3, 0);
        // The sub-block announces ten bytes more than follow, so the file ends inside it.
        b.Descriptor(0, 0, 4, 4).Raw("\x02").Raw(std::string(1, char(lzw.size() + 10)) + lzw);
        TQzGifImage image;
        Load(image, b.s);
        ASSERT_EQ(image.Frames().Count(), 1);
        // The fill value is the transparent index when the frame has one, otherwise 0.
        std::vector<uint8_t> expected(16, transparent ? 3 : 0);
        std::fill_n(expected.begin(), 5, 1);
        EXPECT_EQ(FramePixels(*image.Frames()[0]), expected);
    }
}

TEST(GifRead, TheLastCodeIsDeliveredWhenItEndsOnTheLastBit)
{
    // Eight 3-bit codes fill three bytes exactly; there is no end code.
    const std::string lzw = LiteralLZW({ 1, 2, 3, 1, 2 }, 2, false);
    // Guards the premise: with spare bits in the last byte the final code would not end on its
    // edge.
    ASSERT_EQ(lzw.size(), 3u);
    TQzGifImage image;
    Load(image, TGifBytes().Header(5, 1, kFour).Descriptor(0, 0, 5, 1).Raw("\x02" + SubBlocks(lzw)).Trailer().s);
    EXPECT_EQ(FramePixels(*image.Frames()[0]), std::vector<uint8_t>({ 1, 2, 3, 1, 2 }));
}

TEST(GifRead, AnEndCodeRightAfterAClearIsNoPixel)
{
    // For code size 2 the clear code is 4 and the end code 5, each three bits wide. The end code
    // comes where the first pixel is due and must not be stored, so both pixels keep the fill
    // value 0.
    TQzGifImage image;
    Load(image,
        TGifBytes().Header(2, 1, kFour).Descriptor(0, 0, 2, 1).Raw("\x02" + SubBlocks(Codes({ 4, 5 }, 3))).Trailer().s);
    EXPECT_EQ(FramePixels(*image.Frames()[0]), std::vector<uint8_t>({ 0, 0 }));
}

TEST(GifRead, ExtensionsAfterTheLastImageMakeAFrameWithoutImage)
{
    const std::string bytes = TGifBytes()
                                  .Header(2, 2, kFour)
                                  .Image(0, 0, 2, 2, { 1, 1, 1, 1 }, 2)
                                  .Raw(std::string(3, '\0')) // zero bytes between blocks
                                  .Image(0, 0, 1, 1, { 2 }, 2)
                                  .Comment("made by\r\nhand")
                                  .s; // no trailer
    TQzGifImage image;
    Load(image, bytes);
    ASSERT_EQ(image.Frames().Count(), 3);
    TQzGIFFrame& last = *image.Frames()[2];
    EXPECT_TRUE(last.Empty());
    ASSERT_EQ(last.Extensions().Count(), 1);
    auto* comment = dynamic_cast<TGIFCommentExtension*>(last.Extensions()[0]);
    ASSERT_NE(comment, nullptr);
    // CR LF counts as one line break; taken as two, it would give three lines.
    ASSERT_EQ(comment->Text().Count(), 2);
    EXPECT_EQ(comment->Text()[1], u"hand");
}

TEST(GifRead, AnUnknownBlockIntroducerEndsTheBlocksWithoutError)
{
    // The X comes after a complete image, so what was read stands. Behind a graphic control
    // extension the same byte is an error, as the separator case among the malformed files shows.
    TQzGifImage image;
    Load(image, TGifBytes().Header(2, 2, kFour).Image(0, 0, 2, 2, { 1, 1, 1, 1 }, 2).Raw("X garbage").s);
    EXPECT_EQ(image.Frames().Count(), 1);
}

TEST(GifRead, LoopCountCountsPlays)
{
    struct Case {
        std::vector<int> loops;
        int expected;
    };
    // The stored number counts repeats, so 5 gives 6 plays, while 0 stays 0 for endless looping
    // and no extension means one play. Of two loop extensions the first counts: { 2, 7 } gives 3.
    for (const Case& c : { Case { {}, 1 }, Case { { 0 }, 0 }, Case { { 5 }, 6 }, Case { { 2, 7 }, 3 } }) {
        TGifBytes b;
        b.Header(1, 1, kFour);
        for (int l : c.loops)
            b.Loop(l);
        b.Image(0, 0, 1, 1, { 1 }, 2).Image(0, 0, 1, 1, { 2 }, 2).Trailer();
        TQzGifImage image;
        Load(image, b.s);
        EXPECT_EQ(image.LoopCount(), c.expected);
    }
}

TEST(GifRead, ApplicationExtensionsByIdentifierAndBlockSize)
{
    TQzGifImage image;
    // The strings get explicit lengths because a plain literal would stop at its first zero byte.
    // Sub-block 1 holds the loop count and sub-block 2 the buffer size, low byte first: 00 10 00
    // 00 is 0x1000.
    Load(image,
        TGifBytes()
            .Header(1, 1, kFour)
            .AppBlocks("NETSCAPE2.0", { std::string("\x01\x00\x00", 3), std::string("\x02\x00\x10\x00\x00", 5) })
            .AppBlocks("ANIMEXTS1.0", { std::string("\x01\x04\x00", 3) })
            .App("XYZAPP01abc", "one-two")
            .App("SHORTID012", "x", 10)
            .AppBlocks("NETSCAPE2.0+extra", { std::string("\x01\x09\x00", 3) })
            .Image(0, 0, 1, 1, { 1 }, 2)
            .Trailer()
            .s);
    TGIFExtensionList& exts = image.Frames()[0]->Extensions();
    ASSERT_EQ(exts.Count(), 5);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(exts[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Loops(), 0);
    EXPECT_EQ(loop->BufferSize(), 0x1000u);
    ASSERT_NE(dynamic_cast<TGIFAppExtNSLoop*>(exts[1]), nullptr);
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(exts[1])->Loops(), 4);
    auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(exts[2]);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Identifier(), u"XYZAPP01");
    EXPECT_EQ(unknown->Authentication(), u"abc");
    ASSERT_EQ(unknown->Blocks().Count(), 1);
    EXPECT_EQ(unknown->Blocks()[0]->Size(), 7);
    auto* ten = dynamic_cast<TGIFUnknownAppExtension*>(exts[3]);
    ASSERT_NE(ten, nullptr);
    // This block has 10 bytes instead of 11: eight go to the identifier, "12" to the
    // authentication code, and the third byte of that is 0.
    EXPECT_EQ(ten->Ident().Authentication[2], 0);
    EXPECT_EQ(ten->Identifier(), u"SHORTID0");
    // A longer block is known by its first 11 bytes.
    ASSERT_NE(dynamic_cast<TGIFAppExtNSLoop*>(exts[4]), nullptr);
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(exts[4])->Loops(), 9);

    // Written back with their data, the unknown blocks included.
    TQzGifImage again;
    Load(again, Save(image));
    TGIFExtensionList& copies = again.Frames()[0]->Extensions();
    ASSERT_EQ(copies.Count(), 5);
    auto* copy = dynamic_cast<TGIFUnknownAppExtension*>(copies[2]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->Blocks()[0]->Data().begin(), copy->Blocks()[0]->Data().end()), "one-two");
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(copies[0])->BufferSize(), 0x1000u);
}

TEST(GifRead, AZeroSizedFrameCoversTheScreenFromItsPlace)
{
    const std::string lzw = "\x02" + SubBlocks(LiteralLZW({ 1, 2, 3, 3, 2, 1 }, 2));
    struct Case {
        // left and top go into the file; width and height are what should remain of the 3 x 2
        // screen from there.
        int left, top, width, height;
    };
    // The descriptor's width of 0 is enough for this, and its height of 5 is replaced as well.
    // From (1, 0) there are 2 x 2 pixels left; (3, 0) is already on the right-hand edge.
    for (const Case& c : { Case { 0, 0, 3, 2 }, Case { 1, 0, 2, 2 }, Case { 2, 1, 1, 1 }, Case { 3, 0, 0, 0 } }) {
        TQzGifImage image;
        Load(image, TGifBytes().Header(3, 2, kFour).Descriptor(c.left, c.top, 0, 5).Raw(lzw).Image(0, 0, 1, 1, { 1 }, 2).Trailer().s);
        EXPECT_EQ(image.Width(), 3);
        EXPECT_EQ(image.Height(), 2);
        if (c.width == 0) {
            // Nothing of the screen is left: the frame has no pixels.
            ASSERT_EQ(image.Frames().Count(), 1);
            continue;
        }
        ASSERT_EQ(image.Frames().Count(), 2);
        TQzGIFFrame& f = *image.Frames()[0];
        EXPECT_EQ(f.BoundsRect(), plat::TRect(c.left, c.top, c.left + c.width, c.top + c.height));
        const std::vector<uint8_t> all = { 1, 2, 3, 3, 2, 1 };
        // The data is not clipped but read in order into the smaller frame: at (1, 0) its pixels
        // are 1, 2, 3, 3.
        EXPECT_EQ(FramePixels(f), std::vector<uint8_t>(all.begin(), all.begin() + c.width * c.height));
    }
}

TEST(GifRead, AFrameOutsideTheScreenGrowsIt)
{
    TQzGifImage image;
    Load(image, TGifBytes().Header(2, 2, kFour).Image(3, 1, 2, 2, { 1, 1, 1, 1 }, 2).Trailer().s);
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
}

TEST(GifRead, ACodeSizeAbove12LeavesTheFrameWithoutPixels)
{
    TQzGifImage image;
    // 0x0D is the code size, 13. The literal is split before abc because these letters are hex
    // digits and would be taken into the escape \x03. The control extension before the image still
    // applies, so the delay of 5 remains.
    Load(image, TGifBytes().Header(2, 2, kFour).GCE(0, false, 0, 5).Descriptor(0, 0, 2, 2).Raw("\x0D\x03" "abc" "\x00").Trailer().s);
    ASSERT_EQ(image.Frames().Count(), 1);
    EXPECT_TRUE(image.Frames()[0]->Empty());
    EXPECT_EQ(image.Frames()[0]->Delay(), 5);
}

TEST(GifRead, MalformedFilesRaiseTheCodecsMessages)
{
    const std::string head = TGifBytes().Header(4, 4, kFour).s;
    const std::string pixels = "\x02" + SubBlocks(LiteralLZW({ 1, 1, 1, 1 }, 2));
    // A code that becomes its own prefix: literals until the next free code
    // is 299, then 300 twice (taken as the string of the code before), then
    // 300 again once it is defined through itself.
    std::vector<int> circular = { 256 };
    // With 256 as clear and 257 as end code, new codes start at 258. The first literal after a
    // clear defines none; the other 41 define 258 to 298.
    for (int i = 0; i < 42; ++i)
        circular.push_back(0);
    circular.insert(circular.end(), { 300, 300, 300 });
    // Code size 8 starts with codes of nine bits, which 300 still fits. A width of 64 leaves room
    // for the codes behind the 42 literals.
    const std::string circularImage = TGifBytes().Descriptor(0, 0, 64, 1).Raw("\x08" + SubBlocks(Codes(circular, 9))).s;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // head has 25 bytes: 13 of signature and screen descriptor, 12 of colours. Cut at 16 it keeps
    // one colour of four; the short local table has 4 of its 12 bytes behind a 10-byte descriptor.
    // The frame at 65500 would end at 65600.
    const Case cases[] = {
        { "signature", "PNG89a" + head.substr(6), "Bad GIF signature" },
        { "too short", "GIF8", "Premature end of data" },
        { "short global table", head.substr(0, 16), "Premature end of data" },
        { "short local table", head + TGifBytes().Descriptor(0, 0, 1, 1, kFour).s.substr(0, 14),
            "Premature end of data" },
        { "extension label", head + "\x21\x77\x01x\x00", "Unknown extension type" },
        { "application block size", head + "\x21\xFF\x05NETSC\x00", "Unsupported Application Extension block size" },
        { "separator", head + TGifBytes().GCE(0, false, 0, 0).s + "X123456789", "Invalid GIF data" },
        { "loop sub-block", head + TGifBytes().App("NETSCAPE2.0", "\x01\x05").s, "Invalid GIF data" },
        { "frame past 65535", head + TGifBytes().Descriptor(65500, 0, 100, 1).s + pixels, "Invalid image size" },
        // A 35-byte file claiming four thousand million pixels, and a small
        // frame placed so far out that the screen would grow to as many.
        { "frame of 65535 x 65535", TGifBytes().Header(1, 1, {}).s + TGifBytes().Descriptor(0, 0, 65535, 65535).s + pixels,
            "Image too large" },
        { "frame at 65000, 65000", head + TGifBytes().Descriptor(65000, 65000, 1, 1).s + pixels, "Image too large" },
        { "screen of 65535 x 65535", TGifBytes().Header(65535, 65535, kFour).Image(0, 0, 1, 1, { 1 }, 2).Trailer().s,
            "Image too large" },
        { "code size 12", head + TGifBytes().Descriptor(0, 0, 1, 1).s + "\x0C\x01\x00\x00", "Invalid GIF data" },
        { "circular code", head + circularImage, "Circular decoder table entry" },
        { "truncated comment", head + "\x21\xFE\x10short", "Premature end of data" },
    };
    for (const Case& c : cases) {
        TQzGifImage image;
        EXPECT_EQ(GIFErrorOf([&] { Load(image, c.bytes); }), c.message) << c.name;
    }
}

TEST(GifRead, ExtensionsCheckTheirIntroducerAndLabel)
{
    TQzGifImage image;
    TQzGIFFrame* frame = new TQzGIFFrame(&image);
    auto* gce = new TGIFGraphicControlExtension(frame);
    auto* comment = new TGIFCommentExtension(frame);
    // Apart from the ? in place of the !, these are the bytes of a complete graphic control
    // extension, so only the introducer can be the cause of the error.
    plat::TMemoryStream wrong(std::string("?\xF9\x04\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(GIFErrorOf([&] { gce->LoadFromStream(wrong); }), "Bad extension introducer");
    EXPECT_EQ(GIFErrorOf([&] { gce->Assign(*comment); }),
        "Internal error: Extension Instance does not match Extension Label");
}
