// Image resolution: the document's image cache and the URL forms it
// resolves (data URIs, virtual sources, the host's events, local files
// inside the base folder, the URL resolver), markup images and freeing the
// cache.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../common/claimed_size_images.h"
#include "docs.h"
#include "paintlog.h"
#include "htmlcss/value/background.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/core/resources.h"
#include "qzcanvas/bitmap/bmpfile.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/paint/rasterimage.h"
#include "qzcanvas/record/metalist.h"
#include "platform/core/debuglog.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// A 3 x 2 PNG, all green.
TQzBytes GreenPNG()
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(3, 2, 0xFF00FF00));
    return TQzBytes(png.begin(), png.end());
}

plat::String PNGDataUri()
{
    return u"data:image/png;base64," + FastBase64Encode(GreenPNG());
}

TQzBytes Bytes(std::string_view s)
{
    return TQzBytes(s.begin(), s.end());
}

TEST(ImageCache, DataUrisAreSharedWithinADocument)
{
    auto doc = MakeDoc(u"<p>x</p>");
    TQzImage* a = doc->GetImage(PNGDataUri(), nullptr);
    EXPECT_EQ(doc->GetImage(PNGDataUri(), nullptr), a);
    EXPECT_EQ(a->LoadState, 2);
    EXPECT_TRUE(a->Loaded());
    EXPECT_EQ(a->Format, TQzImageFormat::ifPNG);
    EXPECT_EQ(a->Width, 3);
    EXPECT_EQ(a->Height, 2);
    // Another document parses its own.
    auto other = MakeDoc(u"<p>y</p>");
    EXPECT_NE(other->GetImage(PNGDataUri(), nullptr), a);
}

TEST(ImageCache, MarkupDataUrisBecomeVectorImages)
{
    auto doc = MakeDoc(u"<p>x</p>");
    for (const plat::String& uri : {
             plat::String(u"data:image/svg+xml;utf8,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%3E%3C/svg%3E"),
             // Without ";utf8" the payload follows the first comma.
             plat::String(u"data:image/svg+xml,%3Csvg%3E%3Crect/%3E%3C/svg%3E"),
             u"data:image/svg+xml;base64," + StringToBase64(u"<svg><circle r='3'/></svg>"),
         }) {
        TQzImage* image = doc->GetImage(uri, nullptr);
        EXPECT_EQ(image->LoadState, 2) << U8(uri);
        EXPECT_EQ(image->Format, TQzImageFormat::ifSVG) << U8(uri);
        EXPECT_TRUE(image->IsVector && image->MetaList() && image->Loaded()) << U8(uri);
        // Markup without a size gives no natural size (it is drawn over a
        // 1000 x 1000 view).
        EXPECT_EQ(image->Width, 0);
    }
}

TEST(ImageCache, VirtualSourcesThenTheHostsEvents)
{
    plat::RegisterResource(u"LOGO", 10, GreenPNG());
    auto doc = MakeDoc(u"<p>x</p>");
    std::vector<std::string> asked;
    doc->OnGetImage = [&](TQzDocument*, const plat::String& Url, TElement*) {
        asked.push_back(U8(Url));
        if (Url == u"host.png")
            return GreenPNG();
        if (Url == u"pic.SVG")
            return Bytes("<svg width='4' height='4'/>");
        return TQzBytes();
    };
    doc->OnGetUrl = [&](TQzDocument*, const plat::String& Url, TElement*) {
        asked.push_back("url " + U8(Url));
        return plat::String();
    };
    TQzImage* logo = doc->GetImage(u"_resource/LOGO:10", nullptr);
    EXPECT_TRUE(logo->Loaded());
    EXPECT_EQ(logo->Width, 3);
    // A virtual source that has nothing falls through to the host.
    doc->GetImage(u"_resource/NONE", nullptr);
    EXPECT_TRUE(doc->GetImage(u"host.png", nullptr)->Loaded());
    EXPECT_TRUE(doc->GetImage(u"pic.SVG", nullptr)->IsVector);
    // Nothing anywhere: an empty image, cached, so nobody is asked again.
    TQzImage* none = doc->GetImage(u"none.png", nullptr);
    EXPECT_EQ(doc->GetImage(u"none.png", nullptr), none);
    EXPECT_FALSE(none->Loaded());
    EXPECT_EQ(none->LoadState, 0);
    EXPECT_EQ(asked, (std::vector<std::string> { "_resource/NONE", "url _resource/NONE", "host.png", "pic.SVG",
                         "none.png", "url none.png" }));
    plat::UnregisterResource(u"LOGO", 10);

    // The host's own image objects, and images made by reference only.
    auto objects = MakeDoc(u"<p>x</p>");
    auto* mine = new TQzRasterImage;
    objects->OnGetImageObject = [&](TQzDocument*, const plat::String& Url, TElement*) {
        return Url == u"mine" ? static_cast<TQzImage*>(mine) : nullptr;
    };
    EXPECT_EQ(objects->GetImage(u"mine", nullptr), mine);
    EXPECT_EQ(mine->LoadState, 2);
    TQzImage* ref = objects->GetImage(u"http://example.invalid/a.png", nullptr, true);
    EXPECT_EQ(U8(ref->Url), "http://example.invalid/a.png");
}

// A page in a folder of its own, with images inside and outside it.
class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file outside the base folder lies in a folder of this process
        // too: tests of this fixture run in parallel processes.
        Root = fs::temp_directory_path() / ("qzimages-" + std::to_string(::getpid()));
        Base = Root / "base";
        fs::create_directories(Base / "img");
        Write(Base / "img" / "a.png", GreenPNG());
        Write(Root / "outside.png", GreenPNG());
        Doc = MakeDoc(u"<p>x</p>");
        Doc->SetCurrentFile(plat::UTF8ToString((Base / "page.html").string()));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    static void Write(const fs::path& P, const TQzBytes& B)
    {
        std::ofstream(P, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
    }
    bool Loads(const std::string& Url) { return Doc->GetImage(plat::UTF8ToString(Url), nullptr)->Loaded(); }

    fs::path Root, Base;
    std::unique_ptr<TQzDocument> Doc;
};

TEST_F(ImageFolder, LocalFilesComeFromTheBaseFolderOnly)
{
    EXPECT_TRUE(Loads("img/a.png"));
    EXPECT_TRUE(Loads("file://" + (Base / "img" / "a.png").string()));
    const std::string outside = (Root / "outside.png").string();
    for (const std::string& refused : { std::string("../outside.png"), outside, "file://" + outside,
             std::string("\\\\server\\share\\a.png"), std::string("img/../../outside.png") })
        EXPECT_FALSE(Loads(refused)) << refused;
    // The host may allow more.
    Doc->FilePolicy.AllowOutsideBase = true;
    EXPECT_TRUE(Loads("./../outside.png"));
}

// A BMP file of 2 x 2 pixels at 8 bits with a palette, bottom-up.
TQzBytes PaletteBMP()
{
    TQzBytes f(14 + 40 + 256 * 4 + 2 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 14 + 40 + 256 * 4);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    f[26] = 1;
    f[28] = 8;
    put32(14 + 40 + 1 * 4, 0x000000FF); // entry 1: blue (stored B, G, R)
    put32(14 + 40 + 2 * 4, 0x00FF0000); // entry 2: red
    const size_t rows = 14 + 40 + 256 * 4;
    f[rows] = 1; // bottom row: blue, red
    f[rows + 1] = 2;
    f[rows + 4] = 2; // top row: red, blue
    f[rows + 5] = 1;
    return f;
}

TEST_F(ImageFolder, BitmapFilesAreReadAs24Bits)
{
    Write(Base / "img" / "p.BMP", PaletteBMP());
    const TQzBytes bytes = TQzDocument::ImageFiletoBytes(plat::UTF8ToString((Base / "img" / "p.BMP").string()));
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], 24); // bits a pixel
    const TQzBitmapData back = ReadBMPFile(bytes);
    EXPECT_EQ(back.GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u); // top left red
    EXPECT_EQ(back.GetPixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(back.GetPixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    // Other files as they are; nothing for no name, a missing file or a
    // damaged bitmap.
    EXPECT_EQ(TQzDocument::ImageFiletoBytes(plat::UTF8ToString((Base / "img" / "a.png").string())), GreenPNG());
    Write(Base / "img" / "bad.bmp", Bytes("BMnot a bitmap at all, not at all"));
    for (const fs::path& p : { Base / "img" / "bad.bmp", Base / "img" / "missing.png", fs::path(" ") })
        EXPECT_TRUE(TQzDocument::ImageFiletoBytes(plat::UTF8ToString(p.string())).empty()) << p;
    Write(Base / "img" / "t.txt", Bytes("ab\xE9"));
    EXPECT_EQ(TQzDocument::ImageFiletoString(plat::UTF8ToString((Base / "img" / "t.txt").string())).size(), 3u);
}

// The private document lays its markup out over 300 x 150 and paints it:
// the image's display list holds the box it drew, and its size is the
// content's, as the same markup lays out as a page (measured with real
// font metrics, which give the svg element's line its height).
TEST(ImageCache, MarkupImagesAreLaidOutAndPainted)
{
    const plat::String markup = u"<svg><div style='width:20px;height:10px;background:%23ff0000'></div></svg>";
    auto doc = MakeDoc(u"<p>x</p>");
    TQzImage* image = doc->GetImage(u"data:image/svg+xml;utf8," + markup, nullptr);
    ASSERT_TRUE(image->IsVector && image->MetaList());
    EXPECT_GT(image->MetaList()->Count(), 0);
    EXPECT_EQ(image->Width, 20);
    auto page = MakeDoc(markup);
    page->CalcSize(300, 150);
    EXPECT_GE(image->Height, 10);
    EXPECT_EQ(image->Height, int(std::lround(page->ContentHeight)));
}

// The private document of a markup image measures its text with the
// measuring canvas when the host has named no canvas class: a page with
// such an image lays out (it used to raise out of CalcSize).
TEST(ImageCache, MarkupImagesMeasureTextWithoutAHostCanvas)
{
    ASSERT_EQ(QzMeasureCanvasClass, nullptr);
    ASSERT_EQ(QzDefaultCanvasClass, nullptr);
    const plat::String src
        = u"data:image/svg+xml;utf8,<svg><span style='display:inline-block;font-size:10px'>some words</span></svg>";
    auto doc = MakeDoc(u"<p><img src=\"" + src + u"\"></p>");
    EXPECT_NO_THROW(doc->CalcSize(400, 300));
    TQzImage* image = doc->GetImage(src, nullptr);
    ASSERT_TRUE(image->IsVector && image->MetaList());
    EXPECT_GT(image->MetaList()->Count(), 0);
    EXPECT_GT(image->Width, 0);
}

TEST(ImageCache, MarkupImagesRunNoScripts)
{
    // With an adapter class that counts what it is given, the private
    // document of a markup image never makes one.
    int adapters = 0;
    const CQzScriptAdapter saved = QzGlobal().ScriptAdapterClass();
    QzGlobal().SetScriptAdapterClass([&]() -> std::unique_ptr<TQzScriptAdapter> {
        ++adapters;
        return std::make_unique<TRecordingAdapter>();
    });
    auto doc = MakeDoc(u"<p>x</p>");
    const int before = adapters;
    TQzImage* image = doc->GetImage(
        u"data:image/svg+xml;utf8,<svg onload='x()'><script>alert(1)</script></svg>", nullptr);
    EXPECT_TRUE(image->IsVector);
    EXPECT_EQ(adapters, before);
    QzGlobal().SetScriptAdapterClass(saved);
}

TEST(ImageCache, ClearingForgetsTheElementsImagesAndTheCache)
{
    auto doc = MakeDoc(u"<div id=d style='background-image: url(a.png)'>x</div>");
    TQzImage* image = doc->GetImage(PNGDataUri(), nullptr);
    TElementBackground& b = ById(*doc, "d").Style()->Background();
    b.Image = image;
    b.PreviousImage = image;
    doc->ResetImageCache();
    EXPECT_EQ(b.Image, nullptr);
    EXPECT_EQ(b.PreviousImage, nullptr);
    EXPECT_EQ(doc->ImageCache->Count(), 0);
    // Looked up again afresh.
    EXPECT_TRUE(doc->GetImage(PNGDataUri(), nullptr)->Loaded());
}

// An image element as far as embedding needs one: the image it shows (from
// the document's cache, by its "src") and the prefix it keeps.
class TShowingImage : public TElement {
public:
    TQzNodeClass ClassType() const override { return ElementClassOf<TShowingImage>(); }
    TQzImage* ShownImage() const override { return Shown; }
    plat::String InlinePrefix() const override { return Prefix; }
    void SetInlinePrefix(const plat::String& Value) override { Prefix = Value; }
    TQzImage* Shown = nullptr;
    plat::String Prefix;
};

TEST(ImageCache, EmbeddingPutsLoadedImagesIntoTheirSources)
{
    const TQzNodeClass imageClass = GetElementClass(u"img");
    RegisterElementClass(u"img", ElementClassOf<TShowingImage>());
    auto doc = MakeDoc(u"<img id=png src=a.png><img id=svg src=b.svg><img id=none src=c.png>"
                       u"<img id=done src=d.png><img id=blank src=e.png>");
    RegisterElementClass(u"img", imageClass);
    auto show = [&](const char* Id, const plat::String& Url) -> TShowingImage& {
        auto& img = dynamic_cast<TShowingImage&>(ById(*doc, Id));
        img.Shown = Url.empty() ? nullptr : doc->GetImage(Url, &img);
        return img;
    };
    show("png", PNGDataUri());
    show("svg", u"data:image/svg+xml;base64," + StringToBase64(u"<svg width='2' height='2'/>"));
    show("none", u"missing.png"); // not loaded
    show("done", PNGDataUri()).Prefix = u"data:image/png;base64,"; // embedded already
    show("blank", {});
    doc->EmbedAllImages();
    auto src = [&](const char* Id) { return U8(ById(*doc, Id).GetAttribute(u"src")); };
    EXPECT_EQ(src("png"), "data:image/png;base64," + U8(FastBase64Encode(GreenPNG())));
    EXPECT_TRUE(src("svg").starts_with("data:image/svg;base64,")) << src("svg");
    EXPECT_EQ(src("none"), "c.png");
    EXPECT_EQ(src("done"), "d.png");
    EXPECT_EQ(src("blank"), "e.png");
    // A second call leaves what the first made.
    const std::string first = src("png");
    doc->EmbedAllImages();
    EXPECT_EQ(src("png"), first);
}

// A logging canvas that also notes the images and fonts it is given, read
// through them (a freed one is a use after free under the sanitizers). Two
// classes of it, so that a document can switch between them.
template <int N> class TNotingCanvas : public TPaintLogCanvas {
public:
    void FillImage(const plat::TRectF&, TQzImage* Image, float, float, TElementBackground*, float, float) override
    {
        Add("FillImage", std::to_string(Image->Width) + "x" + std::to_string(Image->Height));
    }
    void DrawImage(TQzImage* Image, const plat::TRectF&, float) override
    {
        Add("DrawImage", std::to_string(Image->Width) + "x" + std::to_string(Image->Height));
    }
    void DrawString(plat::StringView s, const plat::TRectF&, TQzFont* Font, const TQzTextStyle&, int32_t AFirstChar,
        int32_t ALength) override
    {
        Add("DrawString", U8(plat::StringView(s).substr(size_t(AFirstChar - 1), size_t(ALength))) + " "
                + U8(Font->Family()));
    }
};

// Backgrounds, image elements and the page's own fonts survive switching
// the canvas class: what the old class's cache and font collection held is
// asked for again from the new ones, never read after they went.
TEST(ImageCache, ACanvasSwitchFetchesImagesAndFontsAnew)
{
    const TQzCanvasClass classes[] = { TQzCanvasClassType::Of<TNotingCanvas<1>>(),
        TQzCanvasClassType::Of<TNotingCanvas<2>>() };
    // Threaded: the document's own font collection goes with the switch.
    TQzDocument doc(classes[0], true);
    doc.SetCurrentFile(plat::UTF8ToString(TestDataFolder() + "/page.html"));
    int asked = 0;
    doc.OnGetImageObject = [&](TQzDocument* Sender, const plat::String&, TElement*) -> TQzImage* {
        ++asked;
        return Sender->CanvasClass()->ImageClass()->CreateFromBytes(GreenPNG()).release();
    };
    doc.Styles->Parse(u"@font-face { font-family: PageFont; src: url(fonts/QzBox.ttf) }");
    doc.Parse(u"<div style='width: 30px; height: 20px; background: url(a.png)'></div><img src=b.png>"
              u"<p style='font-family: PageFont'>x</p>");
    const plat::String pageFont = doc.CustomFontName(u"PageFont");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        doc.CalcSize(800, 600);
        Paint(doc);
        EXPECT_EQ(TPaintLogCanvas::With("FillImage"), (std::vector<std::string> { "FillImage 3x2" }));
        EXPECT_EQ(TPaintLogCanvas::With("DrawImage"), (std::vector<std::string> { "DrawImage 3x2" }));
        EXPECT_EQ(TPaintLogCanvas::With("DrawString"), (std::vector<std::string> { "DrawString x " + U8(pageFont) }));
        EXPECT_EQ(asked, 2 * (round + 1));
        EXPECT_TRUE(doc.FontCollection->CustomFonts.Count() > 0);
        doc.SetCanvasClass(classes[(round + 1) % 2]);
    }
}

// What a document's caches let go while its elements hold it (the image
// cache emptied or reset, the font collection cleared, its fonts removed
// one by one) is asked for again by the next paint, and by the next
// layout, never read after it went.
TEST(ImageCache, EntriesTheCachesLetGoAreFetchedAgain)
{
    const auto removeFonts = [](TQzDocument& Doc) {
        std::vector<plat::String> keys;
        int index = 0;
        while (plat::TObject* font = Doc.FontCollection->GetNext(index))
            keys.push_back(static_cast<TQzFont*>(font)->FontKey());
        for (const plat::String& key : keys)
            Doc.FontCollection->Delete(key);
    };
    const struct {
        const char* Name;
        std::function<void(TQzDocument&)> LetGo;
        int Asked; // images the host gave in all
    } cases[] = {
        { "image cache emptied", [](TQzDocument& Doc) { Doc.ImageCache->Clear(); }, 4 },
        { "image cache reset", [](TQzDocument& Doc) { Doc.ResetImageCache(); }, 4 },
        { "font collection cleared", [](TQzDocument& Doc) { Doc.FontCollection->Clear(); }, 2 },
        { "fonts removed", removeFonts, 2 },
    };
    for (const auto& c : cases)
        for (const bool relayout : { false, true }) {
            SCOPED_TRACE(std::string(c.Name) + (relayout ? ", laid out again" : ", painted again"));
            // Threaded: the document has a font collection of its own.
            TQzDocument doc(TQzCanvasClassType::Of<TNotingCanvas<1>>(), true);
            int asked = 0;
            doc.OnGetImageObject = [&](TQzDocument* Sender, const plat::String&, TElement*) -> TQzImage* {
                ++asked;
                return Sender->CanvasClass()->ImageClass()->CreateFromBytes(GreenPNG()).release();
            };
            doc.Parse(u"<div style='width: 30px; height: 20px; background: url(a.png)'></div><img src=b.png>"
                      u"<p style='font-family: serif'>x</p>");
            doc.CalcSize(800, 600);
            Paint(doc);
            const std::vector<std::string> text = TPaintLogCanvas::With("DrawString");
            ASSERT_EQ(text.size(), 1u);
            c.LetGo(doc);
            if (relayout) {
                doc.SetNeedRecalc(true);
                doc.CalcSize(800, 600);
            }
            Paint(doc);
            EXPECT_EQ(TPaintLogCanvas::With("FillImage"), (std::vector<std::string> { "FillImage 3x2" }));
            EXPECT_EQ(TPaintLogCanvas::With("DrawImage"), (std::vector<std::string> { "DrawImage 3x2" }));
            EXPECT_EQ(TPaintLogCanvas::With("DrawString"), text);
            EXPECT_EQ(asked, c.Asked);
        }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// Reads the pixels of each raster image it draws, as the drawing canvases
// do.
class TPixelReadingCanvas : public TPaintLogCanvas {
public:
    void DrawImage(TQzImage* Image, const plat::TRectF&, float) override
    {
        // A markup image is a raster image of the class holding a picture.
        if (Image->IsVector) {
            if (Image->MetaList())
                Add("DrawImage", "picture " + std::to_string(Image->Width) + "x" + std::to_string(Image->Height));
        } else if (auto* raster = dynamic_cast<TQzRasterImage*>(Image))
            Add("DrawImage", Hex(raster->Bitmap().Pixel(0, 0)));
    }
};

// Layout learns an image's size from its header alone; the pixels are
// decoded when the image is painted, and an image that is never painted
// (hidden, or out of the painted view) is never decoded.
TEST(ImageCache, PixelsAreDecodedWhenPaintedNotWhenLaidOut)
{
    const auto uri = [](int W, int H, uint32_t Colour) {
        const std::string png = plat::EncodePNG(plat::TBitmap32(W, H, Colour));
        return u"data:image/png;base64," + FastBase64Encode(TQzBytes(png.begin(), png.end()));
    };
    const plat::String shown = uri(40, 30, 0xFF0000FF), hidden = uri(20, 10, 0xFFFF0000),
                       below = uri(7, 5, 0xFF00FF00);
    TQzDocument doc(TQzCanvasClassType::Of<TPixelReadingCanvas>());
    doc.Parse(u"<img id=a src='" + shown + u"'><div style='visibility: hidden'><img id=b src='" + hidden
        + u"'></div><div style='height: 2000px'></div><img id=c src='" + below + u"'>");
    doc.CalcSize(800, 600);
    const struct {
        const char* Id;
        const plat::String& Uri;
        float W, H;
        bool Painted;
    } images[] = { { "a", shown, 40, 30, true }, { "b", hidden, 20, 10, false }, { "c", below, 7, 5, false } };
    for (const auto& i : images) {
        SCOPED_TRACE(i.Id);
        const TElement& e = ById(doc, i.Id);
        EXPECT_FLOAT_EQ(e.ContentWidth, i.W);
        EXPECT_FLOAT_EQ(e.ContentHeight, i.H);
        auto* image = dynamic_cast<TQzRasterImage*>(doc.GetImage(i.Uri, nullptr));
        ASSERT_TRUE(image && image->Loaded());
        EXPECT_FALSE(image->Decoded());
    }
    Paint(doc);
    EXPECT_EQ(TPaintLogCanvas::With("DrawImage"), std::vector<std::string> { "DrawImage " + Hex(0xFF0000FF) });
    for (const auto& i : images)
        EXPECT_EQ(dynamic_cast<TQzRasterImage*>(doc.GetImage(i.Uri, nullptr))->Decoded(), i.Painted) << i.Id;
}

// An image whose header claims more pixels than are made for a picture is
// an image that failed: the page lays it out as one and shows the
// broken-image frame in its box.
TEST(ImageCache, ImagesClaimingTooManyPixelsShowTheBrokenImageBox)
{
    for (const std::string& bytes : { testimages::PngClaiming(16384, 16384), testimages::JpegClaiming(16384, 16384) }) {
        const plat::String uri = u"data:image/png;base64," + FastBase64Encode(Bytes(bytes));
        auto doc = PaintDoc(u"<p>a</p><img id=i width=40 height=30 src='" + uri + u"'><p>b</p>");
        TQzImage* image = doc->GetImage(uri, nullptr);
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->Loaded());
        EXPECT_EQ(image->Width, 0);
        Paint(*doc);
        EXPECT_TRUE(TPaintLogCanvas::With("DrawImage").empty());
        bool frame = false;
        for (const std::string& r : TPaintLogCanvas::With("Rect"))
            frame = frame || r.find(Hex(0xFFDDDDDD)) != std::string::npos;
        EXPECT_TRUE(frame) << bytes.size();
        EXPECT_FALSE(TPaintLogCanvas::With("DrawString b").empty());
    }
}

// A markup image whose view box alone gives its size lays out at that size
// without laying out or recording its picture; the picture is made when it
// is first drawn. Markup that needs its layout to know its size is
// recorded at once.
TEST(ImageCache, MarkupSizedByItsViewBoxIsRecordedWhenFirstDrawn)
{
    const auto uri = [](const char16_t* Root) {
        return u"data:image/svg+xml;base64,"
            + StringToBase64(plat::String(Root) + u"<div style='width:20px;height:10px;background:red'></div></svg>");
    };
    const plat::String shown = uri(u"<svg viewBox='0 0 40.4 20.6'>"), below = uri(u"<svg viewBox='0,0,8,4'>"),
                       sized = uri(u"<svg width='30' viewBox='0 0 40 20'>"), flat = uri(u"<svg viewBox='0 0 0 20'>");
    TQzDocument doc(TQzCanvasClassType::Of<TPixelReadingCanvas>());
    doc.Parse(u"<img id=a src='" + shown + u"'><img id=s src='" + sized + u"'><img id=f src='" + flat
        + u"'><div style='height: 2000px'></div><img id=c src='" + below + u"'>");
    doc.CalcSize(800, 600);
    const struct {
        const char* Id;
        const plat::String& Uri;
        int W, H;
        bool LaidOutLater;
    } images[] = { { "a", shown, 40, 21, true }, { "c", below, 8, 4, true }, { "s", sized, 0, 0, false },
        { "f", flat, 0, 0, false } };
    for (const auto& i : images) {
        SCOPED_TRACE(i.Id);
        TQzImage* image = doc.GetImage(i.Uri, nullptr);
        ASSERT_TRUE(image && image->Loaded() && image->IsVector);
        EXPECT_EQ(image->RenderPending(), i.LaidOutLater);
        if (i.LaidOutLater) {
            EXPECT_EQ(image->Width, i.W);
            EXPECT_EQ(image->Height, i.H);
            EXPECT_FLOAT_EQ(ById(doc, i.Id).ContentWidth, float(i.W));
            EXPECT_FLOAT_EQ(ById(doc, i.Id).ContentHeight, float(i.H));
        }
    }
    Paint(doc);
    EXPECT_TRUE(TPaintLogCanvas::Has("DrawImage picture 40x21"));
    TQzImage* a = doc.GetImage(shown, nullptr);
    EXPECT_FALSE(a->RenderPending());
    ASSERT_NE(a->MetaList(), nullptr);
    EXPECT_GT(a->MetaList()->Count(), 0);
    // Out of view: still waiting, and made when asked for.
    TQzImage* c = doc.GetImage(below, nullptr);
    EXPECT_TRUE(c->RenderPending());
    ASSERT_NE(c->MetaList(), nullptr);
    EXPECT_GT(c->MetaList()->Count(), 0);
    EXPECT_EQ(c->Width, 8);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// Damaged or unreadable files of each format the decoders read: cut
// inside the header or the data, or not the format at all. (A PNG whose
// header is whole keeps its size and draws the rows that arrived, as in
// browsers.)
struct TDamaged {
    const char* Name;
    TQzBytes Bytes;
};

std::vector<TDamaged> DamagedImages()
{
    plat::TBitmap32 noise(40, 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            noise.SetPixel(x, y, 0xFF000000 | uint32_t(x * 2654435761u ^ y * 40503u));
    const auto cut = [](const std::string& S, size_t N) { return TQzBytes(S.begin(), S.begin() + long(N)); };
    const std::string png = plat::EncodePNG(noise), jpeg = plat::EncodeJPEG(noise);
    // A GIF whose global colour table of 256 entries ends after 100 bytes.
    std::string gif = "GIF89a";
    gif += std::string { 20, 0, 20, 0, char(0xF7), 0, 0 };
    gif += std::string(100, '\x10');
    // A BMP header for 20 x 20 at 24 bits with no pixels after it.
    TQzBytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The file size the header claims, little-endian.
    bmp[2] = (54 + 20 * 60) & 0xFF;
    bmp[3] = (54 + 20 * 60) >> 8;
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 20;
    bmp[22] = 20;
    bmp[26] = 1;
    bmp[28] = 24;
    return {
        { "a PNG cut inside its header", cut(png, 20) },
        { "a JPEG cut inside its header", cut(jpeg, 30) },
        { "a JPEG cut inside its pixels", cut(jpeg, jpeg.size() / 3) },
        { "a GIF cut inside its colour table", Bytes(gif) },
        { "a BMP without its pixels", bmp },
        { "no PNG at all", Bytes("\x89PNG\r\n\x1a\nnot a picture") },
    };
}

// The page with the image lays out and paints: the broken-image box holds
// the alt text, wider than the 16 px box without one.
void ExpectBrokenBox(TQzDocument& Doc, const char* What)
{
    Doc.CalcSize(800, 600);
    const TElement& img = ById(Doc, "i");
    EXPECT_GT(img.ContentWidth, 40) << What;
    Paint(Doc);
    const std::vector<std::string> text = TPaintLogCanvas::With("DrawString");
    EXPECT_NE(std::find(text.begin(), text.end(), "DrawString no picture"), text.end()) << What;
    EXPECT_TRUE(TPaintLogCanvas::With("DrawImage").empty()) << What;
}

bool Logged(const plat::TLogCapture& Log, const plat::String& Url)
{
    const std::vector<plat::String> lines = Log.Lines();
    return lines.size() == 1 && lines[0].starts_with(u"QzDocument: the image " + Url + u" cannot be read: ");
}

// Whatever path brings it, a damaged image is a failed one (state 3) with
// its failure in the debug log, kept by the cache so that it is read
// once; the page around it lays out and paints its broken-image box.
TEST(ImageCache, DamagedImagesGiveTheBrokenBoxWithTheAltTextOnEveryPath)
{
    const plat::String page = u"<p>a <img id=i src='d.img' alt='no picture'> b</p>";
    for (const TDamaged& d : DamagedImages()) {
        SCOPED_TRACE(d.Name);
        // The host's bytes, read at once.
        {
            TQzDocument doc(TQzCanvasClassType::Of<TPaintLogCanvas>());
            int asked = 0;
            doc.OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) {
                ++asked;
                return d.Bytes;
            };
            doc.Parse(page);
            plat::TLogCapture log;
            ExpectBrokenBox(doc, d.Name);
            TQzImage* image = doc.GetImage(u"d.img", nullptr);
            EXPECT_EQ(image->LoadState, 3);
            EXPECT_EQ(doc.GetImage(u"d.img", nullptr), image);
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(Logged(log, u"d.img")) << (log.Lines().empty() ? "" : U8(log.Lines()[0]));
        }
        // A data address.
        {
            const plat::String uri = u"data:image/png;base64," + FastBase64Encode(d.Bytes);
            TQzDocument doc(TQzCanvasClassType::Of<TPaintLogCanvas>());
            doc.Parse(u"<p>a <img id=i src='" + uri + u"' alt='no picture'> b</p>");
            plat::TLogCapture log;
            ExpectBrokenBox(doc, d.Name);
            EXPECT_EQ(doc.GetImage(uri, nullptr)->LoadState, 3);
            EXPECT_TRUE(Logged(log, u"in a data: address"));
        }
    }
}

TEST_F(ImageFolder, DamagedFilesGiveTheBrokenBox)
{
    int n = 0;
    for (const TDamaged& d : DamagedImages()) {
        SCOPED_TRACE(d.Name);
        const std::string name = "d" + std::to_string(n++) + ".img";
        Write(Base / "img" / name, d.Bytes);
        TQzDocument doc(TQzCanvasClassType::Of<TPaintLogCanvas>());
        doc.SetCurrentFile(plat::UTF8ToString((Base / "page.html").string()));
        doc.Parse(u"<p>a <img id=i src='img/" + plat::UTF8ToString(name) + u"' alt='no picture'> b</p>");
        plat::TLogCapture log;
        ExpectBrokenBox(doc, d.Name);
        EXPECT_EQ(doc.GetImage(u"img/" + plat::UTF8ToString(name), nullptr)->LoadState, 3);
        EXPECT_TRUE(Logged(log, u"img/" + plat::UTF8ToString(name)));
    }
    // A missing file has the same box.
    TQzDocument doc(TQzCanvasClassType::Of<TPaintLogCanvas>());
    doc.SetCurrentFile(plat::UTF8ToString((Base / "page.html").string()));
    doc.Parse(u"<p>a <img id=i src='img/none.png' alt='no picture'> b</p>");
    ExpectBrokenBox(doc, "a missing file");
}

} // namespace
} // namespace qz::test
