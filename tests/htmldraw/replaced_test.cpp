// The image and inline frame elements: content sizes from the picture and
// the CSS, the frame of a missing image, embedded images and saving, the
// end of a resize (CSS sizes, or a crop into an embedded PNG), and frames:
// the placeholder, the nested document loaded once per URL, and pages that
// show themselves.

#include "paintlog.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/export/docconverter.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metarecords.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

// A PNG of W x H: the left half red, the right half blue.
TQzBytes TwoColourPNG(int W, int H)
{
    // The whole bitmap is filled opaque blue first and its left half then painted over in red.
    // Colours are ARGB. W / 2 is an integer division, so an odd width leaves the blue half one
    // pixel wider.
    plat::TBitmap32 b(W, H, 0xFF0000FF);
    b.FillRect(0, 0, W / 2, H, 0xFFFF0000);
    const std::string png = plat::EncodePNG(b);
    return TQzBytes(png.begin(), png.end());
}

// Builds the same prefix that the tests expect from InlinePrefix, so an address made here can be
// compared as a whole with a source or with saved markup.
plat::String DataUri(const TQzBytes& Png)
{
    return u"data:image/png;base64," + FastBase64Encode(Png);
}

// The cast to a reference throws when the element has another type, so a wrong id or tag ends the
// test at once instead of yielding a null pointer.
TImageElement& Img(TElement& Root, std::string_view Id)
{
    return dynamic_cast<TImageElement&>(ById(Root, Id));
}

// The image element class paints its picture through DrawImage: logged.
class TImageLogCanvas : public TPaintLogCanvas {
public:
    using TQzCanvas::DrawImage;
    // Logs the picture's own pixel size, then the box it is drawn into, then the opacity. "Image
    // 200x50 2,2,102,27 1" is a 200 by 50 picture shrunk into a 100 by 25 box. The using line
    // above keeps the other DrawImage overloads visible, which this override would hide.
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override
    {
        Add("Image", std::to_string(Image->Width) + "x" + std::to_string(Image->Height) + " " + Box(R) + " "
                + Num(Opacity));
    }
};

// Gives back a document that is parsed and laid out at 800 by 600 but not painted; a test that
// looks at the log has to call Paint itself.
std::unique_ptr<TQzDocument> ImageDoc(plat::StringView Html, const std::function<void(TQzDocument&)>& Setup = {})
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TImageLogCanvas>());
    doc->ParseStyles(BoxFontCss() + u"body { margin: 0 } img { vertical-align: top }");
    // Handlers must be in place before Parse, because sources can be asked for while the markup is
    // read. Without a Setup the std::function is empty, and calling it would throw.
    if (Setup)
        Setup(*doc);
    doc->Parse(plat::String(Html));
    doc->CalcSize(800, 600);
    return doc;
}

TEST(ImageElement, ContentSizeFromThePictureAndTheCss)
{
    // The wide picture has a ratio of 4 to 1, so width 100 gives height 25 and height 20 gives
    // width 80. The tall one is 2 to 1, so max-width 50 gives height 25. With both sizes set the
    // ratio is dropped, and without a picture the box falls back to 16 by 16.
    const plat::String wide = DataUri(TwoColourPNG(200, 50)), tall = DataUri(TwoColourPNG(200, 100));
    struct TCase {
        const char* Name;
        plat::String Attrs;
        float W, H;
    } cases[] = {
        { "natural size", u"src='" + wide + u"'", 200, 50 },
        { "width keeps the ratio", u"width=100 src='" + wide + u"'", 100, 25 },
        { "height keeps the ratio", u"height=20 src='" + wide + u"'", 80, 20 },
        { "max-width", u"style='max-width: 50px' src='" + tall + u"'", 50, 25 },
        { "both set", u"width=30 height=40 src='" + wide + u"'", 30, 40 },
        { "no image", u"src='missing.png'", 16, 16 },
        { "no source", u"", 16, 16 },
    };
    for (const TCase& c : cases) {
        auto doc = ImageDoc(u"<img id=i " + c.Attrs + u">");
        TImageElement& img = Img(*doc, "i");
        // The layout's box, and the element's own measure of it.
        EXPECT_FLOAT_EQ(img.InnerWidth, c.W) << c.Name;
        EXPECT_FLOAT_EQ(img.InnerHeight, c.H) << c.Name;
        // Layout has already filled these fields. They are zeroed so that the checks below see
        // what CalcImageSize works out and not what layout left behind.
        img.ContentWidth = img.ContentHeight = 0;
        img.CalcImageSize();
        EXPECT_FLOAT_EQ(img.ContentWidth, c.W) << c.Name;
        EXPECT_FLOAT_EQ(img.ContentHeight, c.H) << c.Name;
    }
}

TEST(ImageElement, MissingImagePaintsALightGreyFrame)
{
    // The images stand side by side without margins: the first takes x 0 to 16 at the fallback
    // size, the second runs from 16 to 16 + 40 = 56 and is 30 high. These are the boxes looked for
    // in the log.
    auto doc = ImageDoc(u"<img id=i src='missing.png'><img id=big width=40 height=30 src='missing.png'>");
    TImageElement& img = Img(*doc, "i");
    EXPECT_EQ(img.HI, nullptr);
    // Not asked for again until the source is set anew.
    EXPECT_TRUE(img.Url().empty());
    Paint(*doc);
    EXPECT_TRUE(TPaintLogCanvas::Has("Rect 0,0,16,16 FFDDDDDD 1 solid"));
    // A larger frame is dashed (and the pen is handed back solid).
    EXPECT_TRUE(TPaintLogCanvas::Has("Rect 16,0,56,30 FFDDDDDD 1 dash"));
    EXPECT_TRUE(TPaintLogCanvas::With("Image").empty());
}

TEST(ImageElement, PicturePaintsOverItsBackgroundAndUnderItsBorder)
{
    // Width 100 scales the 200 by 50 picture to 100 by 25. The 2 pixel border moves it to 2,2 and
    // makes the border box 104 by 29, which gives the coordinates expected below.
    auto doc = ImageDoc(u"<img id=i width=100 style='border: 2px solid red; background: green' src='"
        + DataUri(TwoColourPNG(200, 50)) + u"'>");
    Paint(*doc);
    const size_t image = TPaintLogCanvas::IndexOf("Image 200x50 2,2,102,27 1");
    // npos is the largest size_t, so for a picture that was never logged the less-than checks
    // below would hold without proving any order.
    ASSERT_NE(image, std::string::npos);
    EXPECT_LT(TPaintLogCanvas::IndexOf("FillRect"), image);
    // Clipped to the border box while it paints.
    EXPECT_LT(TPaintLogCanvas::IndexOf("ClipPath"), image);
    EXPECT_GT(TPaintLogCanvas::IndexOf("Rect 0,0,104,29 FFFF0000 2"), image);
}

// While the image is loaded its data is not kept a second time in the src attribute. The element
// keeps only the prefix, and the full address is put together again for saving.
TEST(ImageElement, EmbeddedSourceIsEmptiedAndWrittenBackWhenSaved)
{
    const plat::String uri = DataUri(TwoColourPNG(4, 2));
    auto doc = ImageDoc(u"<p><img id=i src='" + uri + u"'></p>");
    TImageElement& img = Img(*doc, "i");
    ASSERT_TRUE(img.Loaded());
    EXPECT_TRUE(img.Embedded());
    EXPECT_EQ(U8(img.InlinePrefix()), "data:image/png;base64,");
    EXPECT_EQ(img.GetAttribute(u"src"), u"");
    // Both the plain and the formatted writer have to restore the address, complete and in quotes.
    for (const plat::String& saved : { doc->OuterHTML(), doc->FormattedHTML(2) })
        EXPECT_NE(saved.find(u"src=\"" + uri + u"\""), plat::String::npos) << U8(saved);
    // Saving must leave the element as it was: the address goes into the output, not back into the
    // attribute.
    EXPECT_EQ(img.GetAttribute(u"src"), u"");
    // Once the cache let its images go the address still holds the data.
    doc->ClearSharedImages();
    // The element's pointer has to go together with the cache's images, or it would point at an
    // image that is no longer held.
    EXPECT_EQ(img.HI, nullptr);
    EXPECT_NE(doc->OuterHTML().find(uri), plat::String::npos);
}

TEST(ImageElement, NewSourceDropsTheImageAndAsksForLayout)
{
    auto doc = ImageDoc(u"<img id=i src='" + DataUri(TwoColourPNG(4, 2)) + u"'>");
    TImageElement& img = Img(*doc, "i");
    ASSERT_NE(img.HI, nullptr);
    // Clearing the flag here makes sure that the request for layout seen below comes from
    // SetAttribute and not from the first parse.
    doc->SetNeedRecalc(false);
    const plat::String other = DataUri(TwoColourPNG(8, 8));
    img.SetAttribute(u"src", other);
    EXPECT_EQ(img.HI, nullptr);
    EXPECT_TRUE(img.InlinePrefix().empty());
    EXPECT_TRUE(doc->NeedRecalc());
    // The new picture is in place after the next layout, and the box takes its natural width of 8.
    doc->CalcSize(800, 600);
    EXPECT_FLOAT_EQ(img.InnerWidth, 8);
    // Url writes alone keep the image until the next reset.
    TQzImage* shown = img.HI;
    // Unlike SetAttribute, SetUrl changes the stored address and leaves HI alone, so the picture
    // shown and the src attribute may differ for a while.
    img.SetUrl(u"elsewhere.png");
    EXPECT_EQ(img.HI, shown);
    EXPECT_EQ(img.GetAttribute(u"src"), u"elsewhere.png");
}

TEST(ImageElement, SelectedPictureIsTinted)
{
    auto doc = ImageDoc(u"<p>a<img id=i src='" + DataUri(TwoColourPNG(20, 10)) + u"'>b</p>");
    doc->EnableSelection = true;
    doc->Selection->SelectAll();
    Paint(*doc);
    // Keeps the red, green and blue of the system highlight colour and sets the alpha to 0x30, 48
    // of 255, so the picture shows through the tint.
    const uint32_t tint = (ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT) & 0xFFFFFF) | 0x30000000;
    const size_t image = TPaintLogCanvas::IndexOf("Image 20x10");
    ASSERT_NE(image, std::string::npos);
    bool tinted = false;
    // The search starts at the picture's own entry because a tint painted earlier would be covered
    // by it. Entries are matched by the colour at their end, whatever shape was filled.
    for (size_t i = image; i < TPaintLogCanvas::Log.size(); ++i)
        tinted |= TPaintLogCanvas::Log[i].ends_with(" " + Hex(tint));
    EXPECT_TRUE(tinted) << ::testing::PrintToString(TPaintLogCanvas::Log);
    // With blended selection the piece joins the selection region instead.
    doc->BlendedSelection = true;
    Paint(*doc);
    EXPECT_FALSE(std::any_of(TPaintLogCanvas::Log.begin(), TPaintLogCanvas::Log.end(),
        [&](const std::string& e) { return e.starts_with("FillRect") && e.ends_with(" " + Hex(tint)); }));
}

TEST(ImageElement, SpacesBecomeMargins)
{
    // Each attribute sets two margins, hspace left and right, vspace top and bottom. A missing
    // picture is enough, since the margins don't depend on its size.
    auto doc = ImageDoc(u"<img id=i hspace=5 vspace=3 src='missing.png'>");
    TImageElement& img = Img(*doc, "i");
    EXPECT_FLOAT_EQ(img.MarginLeft, 5);
    EXPECT_FLOAT_EQ(img.MarginRight, 5);
    EXPECT_FLOAT_EQ(img.MarginTop, 3);
    EXPECT_FLOAT_EQ(img.MarginBottom, 3);
}

TEST(ImageElement, EmbedAllImagesActsOnImageElements)
{
    // The handler captures these bytes by reference. They are declared before the document and so
    // outlive it.
    const TQzBytes png = TwoColourPNG(6, 3);
    auto doc = ImageDoc(u"<img id=a src='a.png'><img id=b src='missing.png'>", [&](TQzDocument& D) {
        D.OnGetImage = [&](TQzDocument*, const plat::String& Url, TElement*) {
            // Empty bytes tell the document that there is no such image, which is why the second
            // element must keep its address unchanged below.
            return Url == u"a.png" ? png : TQzBytes();
        };
    });
    doc->EmbedAllImages();
    const plat::String uri = DataUri(png);
    // Here the attribute holds the whole data address, unlike an image that was embedded in the
    // markup from the start, whose src is emptied on loading.
    EXPECT_EQ(Img(*doc, "a").GetAttribute(u"src"), uri);
    EXPECT_EQ(U8(Img(*doc, "a").InlinePrefix()), "data:image/png;base64,");
    EXPECT_EQ(Img(*doc, "b").GetAttribute(u"src"), u"missing.png");
    // Saved once, and still there afterwards.
    const plat::String saved = doc->OuterHTML();
    // The first and the last place found are the same, so the data occurs once. This would fail if
    // the writer added the image's data to an attribute that already carries it.
    EXPECT_EQ(saved.find(uri), saved.rfind(uri));
    EXPECT_NE(saved.find(uri), plat::String::npos);
    EXPECT_EQ(Img(*doc, "a").GetAttribute(u"src"), uri);
}

// ---------------------------------------------------------------------------
// The end of a resize

// A converter on the landed PNG codec: 32-bit bitmap data with straight
// alpha.
class TPNGConverter : public plat::TInterfacedObject, public IQzImageConverter {
public:
    // The crop tests need only DecodePNG and EncodePNG. The other conversions answer with an empty
    // result, with false or by doing nothing.
    plat::String EMFtoSVG(plat::TObject*, const TQzBytes&, int32_t, int32_t, const plat::String&, bool) override
    {
        return {};
    }
    void MakeTransparent(plat::TObject*, TQzBytes&, plat::String&, uint32_t) override { }
    bool DecodeJPEG(const TQzBytes&, std::unique_ptr<TQzBitmapData>&) override { return false; }
    bool DecodeJPEG2000(const TQzBytes&) override { return false; }
    // Creates the result at the decoded size with 32 bits per pixel and copies the rows into it
    // with straight alpha, using the target's own stride. The caller owns the bitmap through Res.
    bool DecodePNG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) override
    {
        const plat::TBitmap32 b = plat::DecodePNG(Data.data(), Data.size());
        Res = std::make_unique<TQzBitmapData>(b.Width(), b.Height(), 32);
        b.CopyToStraight(Res->GetScanLine(0), Res->Stride());
        return true;
    }
    bool DecodeGIF(const TQzBytes&, std::unique_ptr<TQzBitmapData>&) override { return false; }
    // The way back from DecodePNG: the rows are read as straight alpha into a plat bitmap, which
    // is then encoded. Res is replaced, not appended to.
    bool EncodePNG(TQzBitmapData& B, TQzBytes& Res) override
    {
        plat::TBitmap32 b;
        b.AssignStraight(B.Width(), B.Height(), B.GetScanLine(0), B.Stride());
        const std::string png = plat::EncodePNG(b);
        Res.assign(png.begin(), png.end());
        return true;
    }
    bool EncodeJPEG(TQzBitmapData&, TQzBytes&) override { return false; }
    bool HTMLtoPNG(plat::TObject*, const plat::String&, int32_t, int32_t, int32_t, int32_t, const TQzGetImageData&,
        TQzBytes&, bool) override
    {
        return false;
    }
    plat::String WMZtoSVG(plat::TObject*, const TQzBytes&, int32_t, int32_t, const plat::String&) override
    {
        return {};
    }
    TQzBytes SVGtoEMF(plat::TObject*, const plat::String&, int32_t&, int32_t&) override { return {}; }
    plat::String HTMLtoSVG(const plat::String&, const plat::String&, int32_t, int32_t, bool) override { return {}; }
};

// The converter is registered for the whole program, not per document. The destructor takes it
// away again even when an ASSERT leaves the test early, so the following tests start without one.
struct TConverterScope {
    explicit TConverterScope(IQzImageConverterPtr C) { TQzDocumentConverter::RegisterImageConverter(std::move(C)); }
    ~TConverterScope() { TQzDocumentConverter::RegisterImageConverter(nullptr); }
};

// A sizing by the bottom-right handle to W x H, begun with Shift (crop) or
// without.
void SizeTo(TQzDocument& Doc, TImageElement& Img, int W, int H, bool Crop)
{
    // ApplyUserSize takes no arguments, so the state of the drag has to stand in the document and
    // the element before it is called. Crop travels as SizingFreeAspect.
    Doc.SizingElement = &Img;
    Doc.SizingFreeAspect = Crop;
    Doc.SizingHandle = 8;
    // A size of 0 means that this direction was not dragged, as in the resize test, which passes 0
    // for the height.
    Img.SetUserWidth(W);
    Img.SetUserHeight(H);
    Img.ApplyUserSize();
    // The drag is over; an element left here would still count as being sized when the document is
    // next painted.
    Doc.SizingElement = nullptr;
}

TEST(ImageElement, ResizeWritesTheSizeIntoTheElement)
{
    auto doc = ImageDoc(u"<img id=i style='resize: both' src='" + DataUri(TwoColourPNG(200, 50)) + u"'>");
    TImageElement& img = Img(*doc, "i");
    // Only the width is dragged. The height stays at the 50 it had and is written out as well, so
    // the ratio is given up: keeping it would have made the box 37.5 high.
    SizeTo(*doc, img, 150, 0, false);
    // The height the box has goes along (the CSS height is auto).
    EXPECT_EQ(U8(img.GetAttribute(u"width")), "150");
    EXPECT_EQ(U8(img.GetAttribute(u"height")), "50");
    const std::string style = U8(img.GetAttribute(u"style"));
    EXPECT_NE(style.find("width:150px"), std::string::npos) << style;
    EXPECT_NE(style.find("height:50px"), std::string::npos) << style;
    // Once the size is in the attributes and the style, the dragged size is reset, so that it
    // can't override them in later layouts.
    EXPECT_EQ(img.UserWidth(), 0);
    doc->CalcSize(800, 600);
    EXPECT_FLOAT_EQ(img.InnerWidth, 150);
    EXPECT_FLOAT_EQ(img.InnerHeight, 50);
}

TEST(ImageElement, ShiftResizeCropsIntoAnEmbeddedPNG)
{
    // The source is an ordinary address answered by the handler, not a data address. The crop
    // therefore also has to turn a linked picture into an embedded one.
    auto doc = ImageDoc(u"<img id=i style='resize: both' src='photo.png'>", [](TQzDocument& D) {
        D.OnGetImage = [](TQzDocument*, const plat::String&, TElement*) { return TwoColourPNG(200, 100); };
    });
    // Registered once the drawing unit is up, as a back end does.
    TConverterScope conv(IQzImageConverterPtr(new TPNGConverter));
    TImageElement& img = Img(*doc, "i");
    ASSERT_TRUE(img.Loaded());
    // The top-left quarter: all of it red.
    SizeTo(*doc, img, 100, 50, true);
    ASSERT_TRUE(img.Loaded());
    // The picture itself has become smaller, not just its box: HI now refers to an image of 100 by
    // 50 pixels.
    EXPECT_EQ(img.HI->Width, 100);
    EXPECT_EQ(img.HI->Height, 50);
    EXPECT_EQ(U8(img.InlinePrefix()), "data:image/png;base64,");
    EXPECT_TRUE(img.Embedded());
    EXPECT_EQ(img.UserWidth(), 0);
    EXPECT_TRUE(doc->NeedRecalc());
    const TQzBytes png = img.HI->AsBytes();
    const plat::TBitmap32 cropped = plat::DecodePNG(png.data(), png.size());
    EXPECT_EQ(cropped.Pixel(0, 0), 0xFFFF0000u);
    // This pixel tells a cut from a scaling. Column 99 of the source is still in the red half,
    // which ends before 100, whereas the whole picture shrunk to 100 by 50 would be blue here.
    EXPECT_EQ(cropped.Pixel(99, 49), 0xFFFF0000u);
    // The saved page must carry the bytes of the cropped image, so it no longer needs the original
    // address.
    EXPECT_NE(doc->OuterHTML().find(DataUri(png)), plat::String::npos);
    doc->CalcSize(800, 600);
    EXPECT_FLOAT_EQ(img.InnerWidth, 100);
}

TEST(ImageElement, CropChangesNothingWithoutAConverterOrARealCut)
{
    auto doc = ImageDoc(u"<img id=i src='" + DataUri(TwoColourPNG(200, 100)) + u"'>");
    TImageElement& img = Img(*doc, "i");
    TQzImage* before = img.HI;
    // No converter is registered yet, so the crop can't be carried out. The picture stays, but the
    // dragged size is cleared all the same, and the box does not remain at a size that was never
    // applied.
    SizeTo(*doc, img, 100, 50, true);
    EXPECT_EQ(img.HI, before);
    EXPECT_EQ(img.UserWidth(), 0);
    EXPECT_EQ(img.UserHeight(), 0);
    // Within a pixel of the whole picture nothing is cut either.
    TConverterScope conv(IQzImageConverterPtr(new TPNGConverter));
    // 199 is one pixel short of the 200 wide picture and 100 is its full height, which counts as
    // no cut.
    SizeTo(*doc, img, 199, 100, true);
    EXPECT_EQ(img.HI, before);
    // A crop that cuts nothing must not turn into an ordinary resize either, so no width is
    // written.
    EXPECT_FALSE(img.HasAttribute(u"width"));
}

TEST(ImageElement, SizingPreviewShowsTheNewSizeOrVeilsTheCut)
{
    auto doc = ImageDoc(u"<img id=i style='resize: both' src='" + DataUri(TwoColourPNG(200, 100)) + u"'>");
    TImageElement& img = Img(*doc, "i");
    // The drag is left open here, without ApplyUserSize, because the preview exists only while an
    // element is being sized.
    doc->SizingElement = &img;
    doc->SizingHandle = 8;
    img.SetUserWidth(100);
    img.SetUserHeight(50);
    Paint(*doc);
    // An ordinary resize shows the whole picture squeezed into the dragged size at half opacity.
    EXPECT_TRUE(TPaintLogCanvas::Has("Image 200x100 0,0,100,50 0.5"));
    // The same drag now counts as a crop. The outer path runs clockwise and the inner one
    // counter-clockwise, so the 100 by 50 part stays clear under either fill rule and the white
    // veil covers only what would be cut off.
    doc->SizingFreeAspect = true;
    Paint(*doc);
    // The border box, then the dragged rectangle the other way round.
    EXPECT_TRUE(TPaintLogCanvas::Has("FillPath BBFFFFFF M0 0h200 v100 h-200 zM0 0v50 h100 v-50 z"));
    EXPECT_EQ(TPaintLogCanvas::With("Image").size(), 1u);
    doc->SizingElement = nullptr;
}

TEST(ImageElement, PrintedPagesRecordThePictureAndFrames)
{
    // The measuring class is a global variable. It is set before the document is made and put back
    // to null after the pages are generated, so that other tests don't measure with it.
    QzMeasureCanvasClass = MeasureClass();
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class());
    doc->ParseStyles(u"body { font: 20px QzBox; margin: 0 } @page { size: 400px 300px; margin: 0 }");
    doc->OnGetUrl = [](TQzDocument*, const plat::String&, TElement*) { return plat::String(u"<p>inside</p>"); };
    doc->Parse(u"<img id=i width=100 src='" + DataUri(TwoColourPNG(200, 50))
        + u"'><iframe id=f style='width: 100px; height: 50px' src='a.html'></iframe>");
    doc->GeneratePagesForPrint(0, 0, false);
    QzMeasureCanvasClass = nullptr;
    ASSERT_EQ(doc->Surface->PageCount(), 1);
    // The cast is unchecked. It relies on the document having been created with the TQzMetaCanvas
    // class, whose pages are TQzPageMeta objects.
    const TQzMetaList& meta = *static_cast<TQzPageMeta*>(doc->Surface->GetPage(0))->Meta();
    int images = 0;
    // Each comparison adds 0 or 1, so this counts the picture records. The dynamic_cast gives null
    // for records of other kinds.
    for (int r = 0; r < meta.Count(); ++r)
        images += dynamic_cast<TQzMetaImageRec*>(meta.GetRec(r)) != nullptr;
    EXPECT_EQ(images, 1);
    EXPECT_FLOAT_EQ(Img(*doc, "i").ContentHeight, 25);
    // The frame's document measures through the class the recorder
    // measures with.
    auto& frame = dynamic_cast<TIFrameElement&>(ById(*doc, "f"));
    ASSERT_NE(frame.NestedDocument(), nullptr);
    EXPECT_EQ(frame.NestedDocument()->CanvasClass(), MeasureClass());
}

// ---------------------------------------------------------------------------
// Frames

// A frame without a document is blank in a rendered page; the editor
// outlines it and names its size.
TEST(IFrameElement, WithoutADocumentShowsItsSizeInTheEditorOnly)
{
    // The handler answers with an empty string, which leaves the frame without a document. Its box
    // still has the size from the CSS.
    auto doc = ImageDoc(u"<iframe id=f style='width: 300px; height: 150px' src='nowhere.html'></iframe>",
        [](TQzDocument& D) { D.OnGetUrl = [](TQzDocument*, const plat::String&, TElement*) { return plat::String(); }; });
    auto& frame = dynamic_cast<TIFrameElement&>(ById(*doc, "f"));
    EXPECT_EQ(frame.NestedDocument(), nullptr);
    EXPECT_FLOAT_EQ(frame.InnerWidth, 300);
    EXPECT_FLOAT_EQ(frame.InnerHeight, 150);
    Paint(*doc);
    EXPECT_FALSE(TPaintLogCanvas::Has("Rect 0,0,300,150 FF909090 1 solid"));
    EXPECT_FALSE(TPaintLogCanvas::Has("DrawString IFRAME"));
    // Switching the mode needs no new layout: the same boxes are painted again, this time with the
    // outline and the label.
    doc->EditorMode = true;
    Paint(*doc);
    EXPECT_TRUE(TPaintLogCanvas::Has("Rect 0,0,300,150 FF909090 1 solid"));
    EXPECT_TRUE(TPaintLogCanvas::Has("DrawString IFRAME 300x150"));
}

TEST(IFrameElement, LoadsItsDocumentOncePerUrlWhenPaintedOrAskedFor)
{
    // Collects the addresses in the order they are requested. The handler holds a reference to it,
    // so it is declared before the document.
    std::vector<std::string> asked;
    auto doc = ImageDoc(u"<iframe id=f style='width: 200px; height: 100px' src='a.html'></iframe>",
        [&](TQzDocument& D) {
            // Set before parsing, as the base for relative addresses. The nested document's file
            // becomes pages/a.html, while the handler is still given a.html as written in the
            // markup.
            D.SetCurrentFile(u"pages/index.html");
            D.OnGetUrl = [&](TQzDocument*, const plat::String& Url, TElement*) {
                asked.push_back(U8(Url));
                return plat::String(u"<p>inside " + Url + u"</p>");
            };
        });
    auto& frame = dynamic_cast<TIFrameElement&>(ById(*doc, "f"));
    // Layout sizes the frame from its CSS alone: the page is not fetched.
    EXPECT_TRUE(asked.empty());
    EXPECT_FLOAT_EQ(frame.InnerWidth, 200);
    EXPECT_FLOAT_EQ(frame.InnerHeight, 100);
    // Asking for the nested document is enough to load it; nothing has been painted up to here.
    ASSERT_NE(frame.NestedDocument(), nullptr);
    EXPECT_EQ(frame.NestedDocument()->ParentDocument, doc.get());
    EXPECT_EQ(U8(frame.NestedDocument()->CurrentFile()), "pages/a.html");
    // The framed page's scripts run under the policy of the page that holds it.
    EXPECT_EQ(&frame.NestedDocument()->EffectiveScriptPolicy(), &doc->ScriptPolicy);
    // Repeated layouts and paints have to reuse the loaded document. A fetch in any round would
    // add a second entry to the list.
    for (int i = 0; i < 3; ++i) {
        doc->SetNeedRecalc(true);
        doc->CalcSize(800, 600);
        Paint(*doc);
    }
    EXPECT_EQ(asked, std::vector<std::string> { "a.html" });
    // The nested document paints in the frame.
    EXPECT_TRUE(TPaintLogCanvas::Has("DrawString inside"));
    EXPECT_FALSE(TPaintLogCanvas::Has("DrawString IFRAME 200x100"));
    // A new source takes effect as late as the first one did: layout alone doesn't fetch it, the
    // next paint does.
    frame.SetAttribute(u"src", u"b.html");
    doc->CalcSize(800, 600);
    EXPECT_EQ(asked, std::vector<std::string> { "a.html" });
    Paint(*doc);
    EXPECT_EQ(asked, (std::vector<std::string> { "a.html", "b.html" }));
    EXPECT_TRUE(TPaintLogCanvas::Has("DrawString b"));
}

TEST(IFrameElement, PagesThatShowThemselvesStopNestingDeep)
{
    int asked = 0;
    // The page contains a frame that shows the same page, under the same id on every level.
    // Without a limit each loaded document would bring in another one.
    auto doc = ImageDoc(u"<iframe id=f style='width: 200px; height: 100px' src='self.html'></iframe>",
        [&](TQzDocument& D) {
            D.OnGetUrl = [&](TQzDocument*, const plat::String&, TElement*) {
                ++asked;
                return plat::String(u"<iframe id=f style='width: 200px; height: 100px' src='self.html'></iframe>");
            };
        });
    Paint(*doc);
    // A second paint must not load a further level below the deepest one.
    Paint(*doc);
    int depth = 0;
    // Walks down from the outer document through the frame of each level and stops where a frame
    // has no nested document. NestedDocument can itself load a page, so the walk also tries to go
    // past the limit.
    for (TQzDocument* d = doc.get(); d;) {
        auto* f = dynamic_cast<TIFrameElement*>(d->FindNodebyAttr(u"", u"id", u"f"));
        d = f ? f->NestedDocument() : nullptr;
        if (d)
            ++depth;
    }
    EXPECT_EQ(depth, QzMaxNestedDocuments);
    // One request for each nested document: the frame at the deepest level is refused before it
    // asks for its page.
    EXPECT_EQ(asked, QzMaxNestedDocuments);
}

TEST(ImageElement, MarkupImagesThatShowThemselvesStopNestingDeep)
{
    int asked = 0;
    // This handler is set globally and not on one document. It refers to a local counter and
    // therefore has to be removed before the test ends.
    QzGlobal().SetOnGetUrl([&](TQzDocument*, const plat::String& Url, TElement*) {
        ++asked;
        return Url == u"loop.svg" ? plat::String(u"<svg width='10' height='10'><img src='loop.svg'></svg>")
                                  : plat::String();
    });
    auto doc = ImageDoc(u"<img id=i src='loop.svg'>");
    QzGlobal().SetOnGetUrl(nullptr);
    // The outer image counts as loaded although the chain inside it was broken off at the limit.
    EXPECT_TRUE(Img(*doc, "i").Loaded());
    // Each level asks once; the last one renders nothing.
    EXPECT_EQ(asked, QzMaxNestedDocuments + 1);
}

} // namespace
} // namespace qz::test
