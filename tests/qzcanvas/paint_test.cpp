/*
 * Checks the paint objects that a drawing back end derives from: brushes, pens, fonts, images,
 * bitmaps and pages. Small subclasses stand in for a back end; several tests build objects through
 * a class reference from Of<T>() and then confirm that factories, clones and virtual calls still
 * reach the subclass. The remaining checks pin down computed state, such as completed gradient
 * stops, normalised angles, dash units, cached text widths, detected formats and page pixel sizes.
 * Operations the base classes cannot perform are expected to throw or to return an empty result.
 * The tests share only the colour constants and helper types, so they can run in any order.
 */
#include <cstring>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/paint/page.h"
#include "qzcanvas/paint/pen.h"

using namespace qz;
using plat::TRectF;

namespace {

// Back-end stand-ins: each class must come back from the factories and
// clones as itself.
class TTestBrush : public TQzBrush {
public:
    using TQzBrush::TQzBrush;
};
// Counts width writes so that a test can tell whether Assign calls the virtual setter or copies
// the field directly. The override still forwards to the base, otherwise Width() would keep its
// old value.
class TTestPen : public TQzPen {
public:
    using TQzPen::TQzPen;
    void SetWidth(float v) override
    {
        ++WidthWrites;
        TQzPen::SetWidth(v);
    }
    int WidthWrites = 0;
};

// Colours are laid out as AARRGGBB, so these four are opaque. The interpolation tests below read
// the expected channels in the same order.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

} // namespace

TEST(Brush, GradientStopsAreCompletedToOne)
{
    // Holds the stops handed in and the stops expected back. When the last position falls short of
    // 1, a stop at 1 repeating the last colour is appended: 0, 0.5 with red, blue becomes 0, 0.5,
    // 1 with red, blue, blue.
    struct Case {
        TSingleArray pos;
        TCardinalArray colors;
        TSingleArray wantPos;
        TCardinalArray wantColors;
    } cases[] = {
        { { 0, 0.5f }, { kRed, kBlue }, { 0, 0.5f, 1 }, { kRed, kBlue, kBlue } },
        { { 0, 1 }, { kRed, kBlue }, { 0, 1 }, { kRed, kBlue } },
        { { 0, 0.99995f }, { kRed, kBlue }, { 0, 0.99995f }, { kRed, kBlue } }, // 1 within the tolerance
        { {}, {}, {}, {} },
        // Unpaired positions are dropped rather than read past the colours.
        { { 0, 0.3f, 0.6f }, { kRed, kBlue }, { 0, 0.3f, 1 }, { kRed, kBlue, kBlue } },
    };
    for (const Case& c : cases) {
        TQzBrush b(TRectF { 0, 0, 10, 10 }, 0, 0, 90, TRectF { 0, 0, 10, 10 });
        b.SetGradientColors(c.pos, c.colors);
        EXPECT_EQ(b.GradientPositions, c.wantPos);
        EXPECT_EQ(b.GradientColors, c.wantColors);
    }
}

TEST(Brush, GradientAngleIsMadeNonNegative)
{
    // The huge one comes from a display-list stream: turning it by 360 at a
    // time never ended.
    const std::pair<float, float> cases[] = { { 30, 30 }, { -30, 330 }, { -720, 0 }, { -7e27f, -1 } };
    for (auto [given, want] : cases) {
        // The constructor alone must normalise the angle, since no setter is called. Adding whole
        // turns gives -30 + 360 = 330.
        const TQzBrush b(TRectF(0, 0, 1, 1), 0, 0, given, TRectF(0, 0, 1, 1));
        // A negative want means that no exact result is expected, because a float of that size is
        // too coarse to name one. The range check below still applies.
        if (want >= 0) {
            EXPECT_FLOAT_EQ(b.Angle, want) << given;
        }
        // The sign bit is tested separately because -0.0 passes both >= 0 and the comparison with
        // 0, so -720 could otherwise come out as negative zero unnoticed.
        EXPECT_TRUE(b.Angle >= 0 && b.Angle < 360 && !std::signbit(b.Angle)) << given;
    }
}

TEST(Brush, GradientColourAlongTheGradientLine)
{
    // Width and height differ on purpose: swapping them in the gradient line calculation would
    // change the expected colours.
    const TRectF box { 0, 0, 200, 100 };
    auto brush = [&](float angle, TSingleArray pos, TCardinalArray colors) {
        TQzBrush b(box, 0, 0, angle, box);
        b.SetGradientColors(pos, colors);
        return b;
    };
    // Halfway between black and white: 127.5 per channel rounds to 128.
    TQzBrush right = brush(90, { 0, 1 }, { kBlack, kWhite });
    // At 90 degrees only x counts: 100 / 200 = 0.5, and the y of 37 has no effect.
    EXPECT_EQ(right.CalcGradientColor(100, 37), 0xFF808080u);
    EXPECT_EQ(right.CalcGradientColor(0, 0), kBlack);
    // A point beyond the end of the gradient line takes the last colour instead of extrapolating.
    EXPECT_EQ(right.CalcGradientColor(250, 0), kWhite);
    // 0 degrees runs bottom to top over the box's height, 180 top to bottom.
    TQzBrush up = brush(0, { 0, 1 }, { kBlack, kWhite });
    EXPECT_EQ(up.CalcGradientColor(10, 100), kBlack);
    EXPECT_EQ(up.CalcGradientColor(10, 50), 0xFF808080u);
    EXPECT_EQ(up.CalcGradientColor(10, 0), kWhite);
    // y = 25 is a quarter of the height of 100, so each colour channel is 0.25 * 255 = 63.75,
    // rounded to 64 = 0x40.
    EXPECT_EQ(brush(180, { 0, 1 }, { kBlack, kWhite }).CalcGradientColor(150, 25), 0xFF404040u);
    // A diagonal goes from its start corner to the opposite one.
    TQzBrush diag = brush(45, { 0, 1 }, { kBlack, kWhite });
    EXPECT_EQ(diag.CalcGradientColor(0, 100), kBlack);
    EXPECT_EQ(diag.CalcGradientColor(200, 0), kWhite);
    EXPECT_EQ(diag.CalcGradientColor(100, 50), 0xFF808080u);

    // Three stops with a hard edge at 0.5, and every channel interpolated.
    TQzBrush hard = brush(90, { 0, 0.5f, 0.5f, 1 }, { 0x00000000, 0xFF204060, kRed, kBlue });
    // x = 50 is position 0.25, halfway between the stops at 0 and 0.5. Alpha 0 to 255 gives 128,
    // and 0x20, 0x40, 0x60 are halved.
    EXPECT_EQ(hard.CalcGradientColor(50, 0), 0x80102030u);
    // Halfway down from 255 is 255 + round(-127.5) = 127, halfway up 128.
    EXPECT_EQ(hard.CalcGradientColor(150, 0), 0xFF7F0080u);

    TQzBrush none = brush(90, {}, {});
    none.SetColor(kRed);
    // Without stops the brush's plain colour is the fallback.
    EXPECT_EQ(none.CalcGradientColor(10, 10), kRed);
    // A point before the first stop takes the first stop's colour.
    EXPECT_EQ(brush(90, { 0.3f }, { kBlue }).CalcGradientColor(0, 0), kBlue);

    TQzBrush negative(box, 0, 0, -90, box);
    EXPECT_EQ(negative.Angle, 270);
    EXPECT_EQ(TQzBrush(box, 0, 0, -450, box).Angle, 270);
}

TEST(Brush, CloneKeepsClassAndEverything)
{
    TQzBrushClass cls = TQzBrushClassType::Of<TTestBrush>();
    EXPECT_EQ(cls, TQzBrushClassType::Of<TTestBrush>());
    std::unique_ptr<TQzBrush> g = cls->CreateGradient({ 1, 2, 3, 4 }, kRed, kBlue, 30, { 5, 6, 7, 8 });
    g->SetGradientColors({ 0, 0.5f }, { kRed, kBlue });
    g->SetColor(kWhite);
    TQzImage image;
    // Image holds a plain address. The clone is expected to point at the same image object, not at
    // a copy of it.
    g->Image = &image;
    std::unique_ptr<TQzBrush> c = g->Clone();
    EXPECT_NE(dynamic_cast<TTestBrush*>(c.get()), nullptr);
    EXPECT_EQ(c->ClassType(), cls);
    EXPECT_EQ(c->Kind, TQzBrushKind::qbGradient);
    EXPECT_EQ(c->Angle, 30);
    EXPECT_EQ(c->GradientRect, (TRectF { 1, 2, 3, 4 }));
    EXPECT_EQ(c->FillRect, (TRectF { 5, 6, 7, 8 }));
    // The clone carries the completed stops, including the one that SetGradientColors appended at
    // 1.
    EXPECT_EQ(c->GradientPositions, (TSingleArray { 0, 0.5f, 1 }));
    EXPECT_EQ(c->Color(), kWhite);
    EXPECT_EQ(c->Image, &image);

    TQzMatrixData m;
    m.Init(2, 0, 0, 2, 1, 1);
    // The source brush is a temporary destroyed at the end of this statement, so the checks below
    // also need the clone to stand on its own.
    auto radial = cls->CreateRadialGradient(1, 2, 3, 4, 5, 6, 7, m)->Clone();
    EXPECT_EQ(radial->Kind, TQzBrushKind::qbRadial);
    EXPECT_EQ(radial->FY, 6);
    EXPECT_EQ(radial->Radius, 7);
    EXPECT_EQ(radial->Matrix.Flags, TQzMatrixFlag::mfScale);
    auto solid = TQzBrush(kRed).Clone();
    EXPECT_EQ(solid->Kind, TQzBrushKind::qbSolid);
    EXPECT_EQ(solid->Color(), kRed);
    EXPECT_EQ(solid->ClassType(), TQzBrushClassType::Of<TQzBrush>());
}

TEST(Pen, DashesInUnitsOfWidthAndCopies)
{
    TQzPenClass cls = TQzPenClassType::Of<TTestPen>();
    std::unique_ptr<TQzPen> pen = cls->Create(kRed, 3);
    EXPECT_EQ(pen->Style(), TQzPenStyle::qpsSolid);
    EXPECT_EQ(pen->LineJoin(), TQzLineJoin::ljMiter);
    EXPECT_TRUE(pen->Dashes.empty());
    // Dashes are stored divided by the pen width: with width 3, 6 and 3 become 2 and 1.
    pen->SetDashes({ 6, 3 });
    EXPECT_EQ(pen->Dashes, (TSingleArray { 2, 1 }));
    pen->SetLineCap(TQzLineCap::lcRound);
    pen->SetStyle(TQzPenStyle::qpsDashDot);
    pen->SetDashOffset(1.5f);
    pen->SetMode(TQzLineDrawMode::ldmXOR);
    pen->SetAlignInset(true);
    EXPECT_FALSE(pen->AlignInset());

    std::unique_ptr<TQzPen> clone = pen->Clone();
    EXPECT_NE(dynamic_cast<TTestPen*>(clone.get()), nullptr);
    EXPECT_EQ(clone->Dashes, (TSingleArray { 2, 1 }));
    EXPECT_EQ(clone->LineCap(), TQzLineCap::lcRound);
    EXPECT_EQ(clone->Style(), TQzPenStyle::qpsDashDot);
    EXPECT_EQ(clone->DashOffset(), 1.5f);
    EXPECT_EQ(clone->Mode(), TQzLineDrawMode::ldmXOR);

    // Assign goes through the setters and leaves no dashes the source lacks.
    TTestPen target(kBlue, 1);
    // Gives the target dashes of its own, so that the empty list after Assign shows they were
    // removed and not merely absent from the start.
    target.SetDashes({ 4, 4 });
    TQzPen plain(kBlack, 2);
    target.Assign(plain);
    // Exactly one write: the constructor's width is not counted, because a virtual call made while
    // the base is being constructed does not reach the override.
    EXPECT_EQ(target.WidthWrites, 1);
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.Color(), kBlack);
    EXPECT_TRUE(target.Dashes.empty());
    target.Assign(*pen);
    // Stored dashes are already in units of width and must be copied as they are. Dividing them by
    // the width of 3 again would give 0.667 and 0.333.
    EXPECT_EQ(target.Dashes, (TSingleArray { 2, 1 }));

    // A pen without width keeps its dashes in pixels.
    TQzPen hairline(kBlack, 0);
    hairline.SetDashes({ 2, 5 });
    EXPECT_EQ(hairline.Dashes, (TSingleArray { 2, 5 }));
}

namespace {
class TGenericFamilies : public IQzFontOwner {
public:
    // Rewrites the name in place; a family it does not recognise passes through unchanged.
    void DecodeFontFamily(plat::String& Family) const override
    {
        if (Family == u"serif")
            Family = u"Times New Roman";
    }
};
} // namespace

TEST(Font, SizeNameAndWidthCache)
{
    // Declared before the font, which receives its address, so that it is destroyed after the
    // font.
    TGenericFamilies owner;
    std::unique_ptr<TQzFont> f
        = TQzFontClassType::Of<TQzFont>()->Create(&owner, u"serif", 16, { TQzFontStyle::qfsBold });
    // The size passed in is scaled by 72 / 96: 16 * 0.75 = 12.
    EXPECT_EQ(f->Size(), 12);
    // Family keeps the name as requested, while RealName holds what the owner decoded it to. With
    // a null owner the two are the same.
    EXPECT_EQ(f->Family(), u"serif");
    EXPECT_EQ(f->RealName, u"Times New Roman");
    EXPECT_EQ(f->Scale(), 1);
    EXPECT_TRUE(f->Style().Contains(TQzFontStyle::qfsBold));
    EXPECT_EQ(TQzFont(nullptr, u"Arial", 20, {}).RealName, u"Arial");

    // The -1 is a marker: a failed lookup must return false and leave the output argument
    // untouched.
    float w = -1;
    EXPECT_FALSE(f->GetWidth(u"Hello", 1, 5, w));
    EXPECT_EQ(w, -1);
    f->AddWidth(u"Hello", 31.5f);
    f->AddWidth(u"Hello", 32); // replaces (the old record is freed)
    // Start positions count from 1, so start 5 and length 5 in "say hello" select "hello".
    f->AddWidth(u"say hello", 5, 5, 30); // "hello"
    // "Hello" and "hello" are separate entries because the cache is case-sensitive; the second
    // "Hello" replaced the first.
    EXPECT_EQ(f->Widths().Count(), 2);
    // Looked up in place, by the characters of the range only.
    EXPECT_TRUE(f->GetWidth(u">>Hello<<", 3, 5, w));
    EXPECT_EQ(w, 32);
    EXPECT_TRUE(f->GetWidth(u"hello", 1, 5, w));
    EXPECT_EQ(w, 30);
    EXPECT_FALSE(f->GetWidth(u"HELLO", 1, 5, w));
    // A range past the end is cut to the text.
    EXPECT_TRUE(f->GetWidth(u"xxHello", 3, 99, w));
    EXPECT_EQ(w, 32);
}

namespace {
// An image whose source bytes live in a stream of its own choosing.
class TStreamImage : public TQzImage {
public:
    // Returns a borrowed pointer; the image keeps ownership of the stream.
    plat::TStream* GetStream() override { return Stream.get(); }
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override
    {
        // The base call has to come first, because it sets the Format that the next statement uses
        // to decide whether the image counts as loaded.
        TQzImage::LoadFromBytes(ABytes, AOption);
        FLoaded = Format != TQzImageFormat::ifUnknown;
        Stream = std::make_unique<plat::TMemoryStream>(std::string(ABytes.begin(), ABytes.end()));
    }
    std::unique_ptr<plat::TStream> Stream;
};

// A stream that is not a memory stream, read from wherever it stands.
class TFixedStream : public plat::TStream {
public:
    explicit TFixedStream(std::string bytes)
        : FBytes(std::move(bytes))
    {
    }
    int64_t Read(void* buffer, int64_t count) override
    {
        // Cuts the request to the bytes that remain, so a read at the end copies nothing and
        // returns 0.
        const int64_t n = std::min<int64_t>(count, int64_t(FBytes.size()) - FPos);
        std::memcpy(buffer, FBytes.data() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override
    {
        FPos = origin == plat::TSeekOrigin::soBeginning ? offset
            : origin == plat::TSeekOrigin::soCurrent    ? FPos + offset
                                                        : int64_t(FBytes.size()) + offset;
        return FPos;
    }

private:
    std::string FBytes;
    int64_t FPos = 0;
};

using namespace std::literals;

// Takes a string_view so that data with embedded zeros can be passed with the sv suffix. A bare
// literal would be cut at its first zero byte: "BM6\0\0\0" would arrive as three bytes.
TQzBytes Bytes(std::string_view s)
{
    return TQzBytes(s.begin(), s.end());
}
} // namespace

TEST(Image, FormatByFirstBytes)
{
    using IF = TQzImageFormat;
    struct Case {
        TQzBytes bytes;
        IF format;
    } cases[] = {
        { { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10 }, IF::ifJPEG },
        { { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A }, IF::ifPNG },
        { { 0x89, 'P', 'N', 'G', 0x0D }, IF::ifUnknown }, // five bytes are not enough
        { Bytes("GIF89a"), IF::ifGIF },
        { Bytes("BM6\0\0\0"sv), IF::ifBMP },
        { Bytes("<svg xmlns"), IF::ifSVG },
        { Bytes("<SVG XMLNS"), IF::ifSVG },
        { Bytes("<?xml version"), IF::ifSVG },
        { Bytes("<sva xmlns"), IF::ifUnknown },
        { { 0, 0, 1, 0, 1, 0 }, IF::ifICO },
        { Bytes("II*\0\x08\0"sv), IF::ifTIFF },
        { Bytes("MMnot a tiff"), IF::ifTIFF },
        { Bytes("plain text"), IF::ifUnknown },
    };
    for (const Case& c : cases) {
        // Each case needs a fresh image, since a failed detection keeps the format found earlier.
        TQzImage image;
        image.LoadFromBytes(c.bytes, false);
        EXPECT_EQ(image.Format, c.format) << std::string(c.bytes.begin(), c.bytes.end());
        EXPECT_FALSE(image.Loaded()); // the base recognises, it does not decode
    }
    // No match leaves an earlier result.
    TQzImage image;
    image.DetectFormat(Bytes("GIF89a"));
    image.DetectFormat(Bytes("<sv"));
    image.DetectFormat(Bytes("unknown bytes"));
    EXPECT_EQ(image.Format, TQzImageFormat::ifGIF);
    EXPECT_TRUE(TQzImage::IsSVG(Bytes("<Svg x=1")));
    EXPECT_FALSE(TQzImage::IsPNG({ 0x89, 'P', 'N', 'G', 0x0D }));
}

TEST(Image, LoadingThroughTheClassRunsTheBackEndDecoder)
{
    TQzImageClass cls = TQzImageClassType::Of<TStreamImage>();
    std::unique_ptr<TQzImage> svg = cls->CreateFromText(u"<svg width=\"1\"/>");
    EXPECT_EQ(svg->Format, TQzImageFormat::ifSVG);
    // Loaded is true only if the factory called the override of LoadFromBytes; the base version
    // leaves it false.
    EXPECT_TRUE(svg->Loaded());
    EXPECT_EQ(svg->AsBytes(), Bytes("<svg width=\"1\"/>"));
    EXPECT_EQ(svg->ClassType(), cls);
    // Empty input matches no signature, so the format stays unknown and the image is not loaded.
    EXPECT_FALSE(cls->CreateFromBytes({})->Loaded());
    EXPECT_FALSE(svg->NextFrame(100));

    TStreamImage other;
    other.Stream = std::make_unique<TFixedStream>("GIF89a...");
    // Leaves the stream in the middle. AsBytes has to rewind first, or only "9a..." would come
    // back.
    other.Stream->Seek(4, plat::TSeekOrigin::soBeginning);
    EXPECT_EQ(other.AsBytes(), Bytes("GIF89a..."));
    EXPECT_TRUE(TQzImage().AsBytes().empty());
}

TEST(Bitmap, PixelOperationsBelongToTheBackEnd)
{
    // The base class can be instantiated, so a missing pixel operation shows up as an exception
    // when called, not as a compile error.
    std::unique_ptr<TQzBitmap> b = TQzBitmapClassType::Of<TQzBitmap>()->Create(10, 10, true);
    EXPECT_EQ(b->VerticalInverted, 1);
    EXPECT_THROW(b->Width(), plat::EAbstractError);
    EXPECT_THROW(b->FillRect({ 0, 0, 1, 1 }, 0), plat::EAbstractError);
    EXPECT_THROW(b->SetSize(2, 2), plat::EAbstractError);
    // CopyFromCanvas is the exception here: the base version accepts the call, even with a null
    // canvas, and does not throw.
    EXPECT_NO_THROW(b->CopyFromCanvas(nullptr, {}));
}

namespace {
// Adds nothing but a class name of its own, which the error message is expected to report.
class TRecordedPage : public TQzPage {
public:
    using TQzPage::TQzPage;
};
} // namespace

TEST(Page, SizeOrientationAndMetafiles)
{
    std::unique_ptr<TQzPage> landscape = TQzPageClassType::Of<TQzPage>()->Create(297, 210, 1, 96);
    EXPECT_EQ(landscape->Orientation, TCSSOrientation::coLandscape);
    // Page sizes are in millimetres and pixels are rounded to nearest: 297 * 96 / 25.4 = 1122.5
    // gives 1123, and 210 gives 793.7, so 794.
    EXPECT_EQ(landscape->WidthPx, 1123);
    EXPECT_EQ(landscape->HeightPx, 794);
    EXPECT_EQ(landscape->Number, 1);
    EXPECT_FALSE(landscape->Disabled);
    TQzPage portrait(210, 297, 2, 300);
    EXPECT_EQ(portrait.Orientation, TCSSOrientation::coPortrait);
    EXPECT_EQ(portrait.WidthPx, 2480);
    EXPECT_EQ(portrait.HeightPx, 3508);
    // A square page counts as portrait; landscape needs a width greater than the height.
    EXPECT_EQ(TQzPage(100, 100, 1, 96).Orientation, TCSSOrientation::coPortrait);
    EXPECT_EQ(portrait.AsImage(100, 96), nullptr);

    auto message = [](TQzPage& p) {
        try {
            p.AsMetaFileBytes();
        } catch (const plat::Exception& e) {
            return e.Message();
        }
        // Reached only when nothing was thrown, which makes the comparison fail with a readable
        // text. The explicit String keeps both returns at one type, as the lambda's deduced return
        // type requires.
        return plat::String(u"no error");
    };
    EXPECT_EQ(message(*landscape), u"Metafile is not implemented for class TQzPage");
    TRecordedPage recorded(10, 10, 1, 96);
    EXPECT_EQ(message(recorded), u"Metafile is not implemented for class TRecordedPage");
    EXPECT_THROW(recorded.AsMetaFile(), plat::Exception);
}
