// Font collections, the named image list and the measuring canvas with
// real fonts (DejaVu, 2048 units per em: measured at 2048 pixels one unit is
// one pixel).

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/imagecodecs.h"
#include "platform/core/streams.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/rasterimage.h"
#include "qzcanvas/text/textruns.h"
#include "testcanvas.h"

using namespace qz;
using plat::TRectF;

namespace {

constexpr TQzFontStyles kBold { TQzFontStyle::qfsBold };

TEST(FontCollection, RequestsShareFontsByKey)
{
    TQzFontCollection fonts(test::TestCanvasClass(), false);
    TQzFont* arial = fonts.GetFont(u"Arial", 12, kBold);
    EXPECT_EQ(fonts.GetFont(u"Arial", 12, kBold), arial);
    EXPECT_EQ(fonts.GetFont(u"arial", 12, kBold), arial);
    {
        // Case is folded at the letters' edges only ("@" and "[" stay, and
        // are not "`" and "{"), and past ASCII by the full mapping.
        TQzFontCollection other(test::TestCanvasClass(), false);
        EXPECT_EQ(other.GetFont(u"A@Z[", 12, kBold), other.GetFont(u"a@z[", 12, kBold));
        EXPECT_NE(other.GetFont(u"A@Z[", 12, kBold), other.GetFont(u"a`z{", 12, kBold));
        TQzFont* umlaut = other.GetFont(u"ÄRIAL Neue", 12, kBold);
        EXPECT_EQ(other.GetFont(u"ärial neue", 12, kBold), umlaut);
        EXPECT_EQ(umlaut->FontKey(), TQzFontCollection::FontKey(u"Ärial NEUE", 12, kBold, {}));
    }
    // Both sizes read 12 with two fraction digits.
    EXPECT_EQ(fonts.GetFont(u"Arial", 12.001f, kBold), arial);
    EXPECT_NE(fonts.GetFont(u"Arial", 12.5f, kBold), arial);
    EXPECT_NE(fonts.GetFont(u"Arial", 12, {}), arial);
    const plat::String liga[] = { u"liga" };
    EXPECT_NE(fonts.GetFont(u"Arial", 12, kBold, liga), arial);
    EXPECT_EQ(fonts.GetFont(u"Arial", 12, kBold, liga), fonts.GetFont(u"Arial", 12, kBold, liga));
    // Decorations share the font, which shows the latest request.
    TQzFont* underlined = fonts.GetFont(u"Arial", 12, kBold + TQzFontStyles { TQzFontStyle::qfsUnderline });
    EXPECT_EQ(underlined, arial);
    EXPECT_TRUE(arial->Style().Contains(TQzFontStyle::qfsUnderline));
    EXPECT_EQ(fonts.Count(), 4);

    EXPECT_EQ(arial->Height(), 12);
    EXPECT_EQ(arial->Size(), 9);
    EXPECT_EQ(arial->Owner(), &fonts);
    // Generic families are decoded by the collection's canvas class.
    EXPECT_EQ(fonts.GetFont(u"serif", 10, {})->RealName, u"Times New Roman");

    const plat::String longName(40, u'X');
    TQzFont* cut = fonts.GetFont(longName, 10, {});
    EXPECT_EQ(cut->Family(), plat::String(31, u'X'));
    EXPECT_EQ(cut->FontKey().substr(0, 40), plat::String(40, u'x'));

    plat::TStringList used;
    used.Add(u"Arial");
    fonts.GetUsedFamilies(used);
    EXPECT_EQ(used.Count(), 3);

    // Missing files are ignored; the base registers nothing.
    fonts.AddFontFile(u"Nothing", u"/no/such/font.ttf");
    EXPECT_EQ(fonts.CustomFonts.Count(), 0);
    EXPECT_TRUE(fonts.GetFontData().empty());
}

// Own images are freed when their entry or the list goes, shared ones never
// (a flag on the image decided it, so deleting or replacing an entry leaked
// its image and a flag set late freed a shared one).
TEST(ImageList, FindsByURLIgnoringCaseAndFreesWhatItOwns)
{
    static int freed = 0;
    class TCountedImage : public TQzImage {
    public:
        ~TCountedImage() override { ++freed; }
    };
    TCountedImage kept;
    {
        TQzImages images;
        auto own = std::make_unique<TCountedImage>();
        TCountedImage* a = own.get();
        images.AddImage(u"http://Example/B.png", std::move(own));
        images.AddSharedImage(u"http://example/a.png", &kept);
        images.AddImage(u"http://example/none.png", nullptr);
        EXPECT_EQ(images.FindImage(u"HTTP://EXAMPLE/b.PNG"), a);
        EXPECT_EQ(images.FindImage(u"http://example/a.png"), &kept);
        EXPECT_EQ(images.FindImage(u"http://example/c.png"), nullptr);
        EXPECT_EQ(images[0], u"http://example/a.png"); // sorted
        // A URL listed already keeps its image; an own one given for it goes.
        EXPECT_EQ(images.AddImage(u"http://example/B.png", std::make_unique<TCountedImage>()), 1);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(images.FindImage(u"http://example/b.png"), a);
        images.Delete(1);
        EXPECT_EQ(freed, 2);
        images.AddImage(u"http://example/d.png", std::make_unique<TCountedImage>());
        images.Delete(0);
        images.Clear();
        EXPECT_EQ(freed, 3);
        images.AddImage(u"http://example/e.png", std::make_unique<TCountedImage>());
    }
    EXPECT_EQ(freed, 4);
}

// The files of installed DejaVu faces.
plat::String FontFile(const char16_t* family, int weight = plat::FontWeightNormal)
{
    return plat::TFontService::Default().Resolve(family, weight)->FileName();
}

TQzCanvasClass MeasureClass()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

float Measure(TQzFont* font, plat::StringView s, const TQzTextStyle& style = {}, int32_t first = 1, int32_t length = -1)
{
    return MeasureClass()->MeasureString(s, font, style, 1, first, length);
}

TEST(MeasureCanvas, InstalledFontsMeasureText)
{
    TQzFontCollection* shared = MeasureClass()->SharedFontCollection();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(MeasureClass()->SharedFontCollection(), shared);
    EXPECT_TRUE(shared->Shared);
    TQzFont* sans = shared->GetFont(u"DejaVu Sans", 2048, {});
    ASSERT_NE(dynamic_cast<TQzMeasureFont*>(sans), nullptr);
    EXPECT_FLOAT_EQ(sans->Ascent, 1901);
    EXPECT_FLOAT_EQ(sans->Descent, 483);
    EXPECT_FLOAT_EQ(sans->SpaceWidth, 651);
    EXPECT_FALSE(sans->Custom);
    EXPECT_FALSE(sans->Fixed);
    // H 1540 + e 1260 + l 569 + l 569 + o 1253.
    EXPECT_FLOAT_EQ(Measure(sans, u"Hello"), 5191);
    EXPECT_FLOAT_EQ(Measure(sans, u"xHellox", {}, 2, 5), 5191);
    EXPECT_FLOAT_EQ(Measure(sans, u"Hello", {}, 9, 2), 0);
    // Letter spacing for every character, word spacing for every blank.
    TQzTextStyle spaced;
    spaced.LetterSpacing = 10;
    spaced.WordSpacing = 100;
    EXPECT_FLOAT_EQ(Measure(sans, u"Hello Hello", spaced), 2 * 5191 + 651 + 11 * 10 + 100);
    // The bold face is taken for the bold style, also when the style changes.
    TQzFont* bold = shared->GetFont(u"DejaVu Sans", 2048, kBold);
    EXPECT_GT(Measure(bold, u"Hello"), 5191);
    EXPECT_EQ(static_cast<TQzMeasureFont*>(bold)->Face()->Weight(), plat::FontWeightBold);
    EXPECT_TRUE(shared->GetFont(u"monospace", 20, {})->Fixed);

    EXPECT_TRUE(MeasureClass()->HasFont(u"DejaVu Sans"));
    EXPECT_TRUE(MeasureClass()->HasFont(u"dejavu sans mono bold"));
    EXPECT_FALSE(MeasureClass()->HasFont(u"No Such Family 1234"));
    // Generic families become the installed family fontconfig picks, which
    // HasFont then confirms; other names stay as written.
    for (plat::StringView generic : { u"serif", u"SANS-SERIF", u"monospace" }) {
        plat::String family(generic);
        MeasureClass()->DecodeFontFamily(family);
        EXPECT_NE(plat::LowerCase(family), plat::LowerCase(generic)) << plat::StringToUTF8(generic);
        EXPECT_TRUE(MeasureClass()->HasFont(family)) << plat::StringToUTF8(family);
    }
    plat::String named = u"No Such Family 1234";
    MeasureClass()->DecodeFontFamily(named);
    EXPECT_EQ(named, u"No Such Family 1234");

    // No pixels: drawing does nothing.
    std::unique_ptr<TQzCanvas> c = MeasureClass()->Create();
    TQzPen pen(0xFF000000, 1);
    c->DrawLine(&pen, 0, 0, 10, 10);
    c->DrawString(u"Hello", TRectF(0, 0, 100, 20), sans, TQzTextStyle {}, 1, 5);
    TQzShadowProps shadow;
    shadow.Init(TRectF(0, 0, 300, 300), 0, true, 2, 2, 4, 0xFF000000, 255, false);
    c->DrawShadow(nullptr, shadow);
}

// Layout measures all the runs of a text in one call: each run must get
// the width MeasureString gives it alone, with the font's and the style's
// features and the spacing, and the runs of spaces are left to layout.
TEST(MeasureCanvas, ATextsRunsMeasureAsEachRunAlone)
{
    TQzFontCollection* shared = MeasureClass()->SharedFontCollection();
    const plat::String liga[] = { u"\"liga\" 0" };
    struct TCase {
        const char* Name;
        TQzFont* Font;
        float LetterSpacing, WordSpacing;
        const char16_t* Features;
    };
    const TCase cases[] = {
        { "plain", shared->GetFont(u"DejaVu Sans", 16, {}), 0, 0, nullptr },
        { "bold, spaced", shared->GetFont(u"DejaVu Sans", 13.5f, kBold), 1.5f, 4, nullptr },
        { "the font's features", shared->GetFont(u"DejaVu Serif", 20, {}, liga), 0, 0, nullptr },
        { "the style's features", shared->GetFont(u"DejaVu Sans", 16, {}), 0, 0, u"\"kern\" 0" },
        { "monospace", shared->GetFont(u"monospace", 12, {}), 0, 0, nullptr },
    };
    const plat::String text = u"Office affluence: AVAWAY\u00A0Ta, 100,000 fi-fl 4-3 open/read \u05E9\u05DC\u05D5\u05DD x";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Font, nullptr);
        TQzTextStyle style;
        style.LetterSpacing = c.LetterSpacing;
        style.WordSpacing = c.WordSpacing;
        if (c.Features)
            style.FontFeatures = plat::String(c.Features);
        TQzTextRuns runs;
        SplitTextRuns(text, runs, TQzTextRunClassType::Of<TQzTextRun>());
        // A run past the text's end measures nothing.
        auto* past = new TQzTextRun;
        past->Start = int32_t(text.size()) + 5;
        past->Count = 3;
        runs.Add(past);
        for (int i = 0; i < runs.Count(); ++i)
            runs[i]->LogicalWidth = -7;
        TQzMeasureCanvas::MeasureTextRuns(text, c.Font, style, runs);
        int words = 0;
        for (int i = 0; i < runs.Count(); ++i) {
            const TQzTextRun& r = *runs[i];
            SCOPED_TRACE(i);
            if (r.Flags.Contains(TQzTextRunFlag::trfSpace)) {
                EXPECT_EQ(r.LogicalWidth, -7);
                continue;
            }
            words += r.LogicalWidth > 0;
            EXPECT_EQ(r.LogicalWidth, Measure(c.Font, text, style, r.Start, r.Count));
        }
        EXPECT_GT(words, 15);
        EXPECT_EQ(past->LogicalWidth, 0);
    }
}

TEST(MeasureCanvas, FontsFromFilesAndMemory)
{
    std::unique_ptr<TQzFontCollection> fonts = MeasureClass()->CreateFontCollection();
    ASSERT_NE(dynamic_cast<TQzMeasureFontCollection*>(fonts.get()), nullptr);
    EXPECT_FALSE(fonts->Shared);
    fonts->AddFontFile(u"Test Serif", FontFile(u"DejaVu Serif"));
    const std::string mono = plat::ReadFileBytes(FontFile(u"DejaVu Sans Mono"));
    plat::TMemoryStream stream(mono);
    fonts->AddFontStream(u"Test Mono", stream);
    ASSERT_EQ(fonts->CustomFonts.Count(), 2);
    TQzCustomFont* kept;
    ASSERT_TRUE(fonts->CustomFonts.TryGetValue(u"test mono", kept));
    EXPECT_EQ(kept->FontName, u"Test Mono");
    EXPECT_EQ(kept->FontData.size(), mono.size());

    TQzFont* serif = fonts->GetFont(u"Test Serif", 2048, {});
    TQzFont* monoFont = fonts->GetFont(u"Test Mono", 2048, {});
    EXPECT_TRUE(serif->Custom);
    EXPECT_TRUE(monoFont->Fixed);
    TQzFont* installedSerif = MeasureClass()->SharedFontCollection()->GetFont(u"DejaVu Serif", 2048, {});
    EXPECT_FLOAT_EQ(Measure(serif, u"Hello"), Measure(installedSerif, u"Hello"));
    EXPECT_FLOAT_EQ(Measure(monoFont, u"iiiiiiii"), Measure(monoFont, u"MMMMMMMM"));

    // A private collection's fonts are its own; copying brings them over.
    std::unique_ptr<TQzFontCollection> other = MeasureClass()->CreateFontCollection();
    EXPECT_FALSE(other->GetFont(u"Test Mono", 20, {})->Custom);
    other->CopyCustomFonts(*fonts);
    EXPECT_EQ(other->CustomFonts.Count(), 2);
    EXPECT_TRUE(other->GetFont(u"Test Mono", 2048, {})->Custom);
    EXPECT_FLOAT_EQ(Measure(other->GetFont(u"Test Mono", 2048, {}), u"abc"), Measure(monoFont, u"abc"));
    EXPECT_FALSE(MeasureClass()->SharedFontCollection()->GetFont(u"Test Mono", 20, {})->Custom);

    plat::TMemoryStream junk(std::string(64, 'x'));
    EXPECT_THROW(fonts->AddFontStream(u"Junk", junk), plat::EFontError);
    EXPECT_EQ(fonts->CustomFonts.Count(), 2);
}

TEST(MeasureCanvas, ImagesDecodeThroughThePlatformCodecs)
{
    plat::TBitmap32 pixels(3, 2, 0xFF112233);
    const std::string png = plat::EncodePNG(pixels);
    const std::string jpeg = plat::EncodeJPEG(pixels);
    TQzImageClass images = MeasureClass()->ImageClass();
    for (const std::string& data : { png, jpeg }) {
        std::unique_ptr<TQzImage> image = images->CreateFromBytes(TQzBytes(data.begin(), data.end()));
        EXPECT_TRUE(image->Loaded());
        EXPECT_EQ(image->Width, 3);
        EXPECT_EQ(image->Height, 2);
        EXPECT_EQ(image->AsBytes(), TQzBytes(data.begin(), data.end()));
    }
    std::unique_ptr<TQzImage> decoded = images->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    EXPECT_EQ(static_cast<TQzRasterImage&>(*decoded).Bitmap().Pixel(2, 1), 0xFF112233u);
    // A PNG is sized when loaded and decoded when its pixels are asked
    // for; one damaged past its header keeps its size and has no pixels.
    std::unique_ptr<TQzImage> kept = images->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    auto& lazy = static_cast<TQzRasterImage&>(*kept);
    EXPECT_FALSE(lazy.Decoded());
    EXPECT_EQ(lazy.Bitmap().Pixel(0, 0), 0xFF112233u);
    EXPECT_TRUE(lazy.Decoded());
    const std::string cut = png.substr(0, png.size() - 16);
    std::unique_ptr<TQzImage> damaged = images->CreateFromBytes(TQzBytes(cut.begin(), cut.end()));
    EXPECT_TRUE(damaged->Loaded());
    EXPECT_EQ(damaged->Width, 3);
    EXPECT_TRUE(static_cast<TQzRasterImage&>(*damaged).Bitmap().Empty());
    // Damaged and unknown data: kept, but not loaded.
    for (std::string data : { png.substr(0, 40), std::string("GIF89a-not-decoded") }) {
        std::unique_ptr<TQzImage> image = images->CreateFromBytes(TQzBytes(data.begin(), data.end()));
        EXPECT_FALSE(image->Loaded());
        EXPECT_EQ(image->Width, 0);
        EXPECT_EQ(image->AsBytes().size(), data.size());
    }
}

} // namespace
