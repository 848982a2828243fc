#include "qzimage/docrender.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "htmldraw/element/textelement.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/layout/layoutbound.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzutils/faststring.h"

namespace qz {

namespace {

TQzCanvasClass DXClass()
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

void CheckRequest(const TQzRenderRequest& R)
{
    if (R.Width <= 0 || R.Height < 0)
        throw plat::Exception(u"Invalid view size " + plat::IntToStr(R.Width) + u" x " + plat::IntToStr(R.Height));
    if (!(R.Scale > 0) || !std::isfinite(R.Scale))
        throw plat::Exception(u"Invalid scale: it must be greater than 0");
    if (R.Page < 0)
        throw plat::Exception(u"Invalid page number " + plat::IntToStr(R.Page));
}

// CSS pixels to device pixels, within what a picture may hold.
int32_t DeviceSide(double Css, float Scale)
{
    const double px = std::nearbyint(Css * Scale);
    if (px > QzMaxRenderSide)
        throw plat::Exception(u"The picture would be " + plat::IntToStr(int64_t(px)) + u" pixels on a side (at most "
            + plat::IntToStr(QzMaxRenderSide) + u")");
    return std::max<int32_t>(1, int32_t(px));
}

namespace fs = std::filesystem;

bool Inside(const fs::path& Folder, const fs::path& Path)
{
    auto f = Folder.begin(), p = Path.begin();
    for (; f != Folder.end(); ++f, ++p)
        if (f->empty())
            continue;
        else if (p == Path.end() || *f != *p)
            return false;
    return true;
}

// Local links of the page: the path a relative or absolute link names,
// without its query and fragment, when it lies inside Root; empty for
// anything else (other schemes, paths outside), which the document's own
// file policy then refuses or resolves.
plat::String ResolveLocal(const fs::path& PageFolder, const fs::path& Root, const plat::String& Url)
{
    std::string u = plat::StringToUTF8(Url);
    if (u.rfind("file://", 0) == 0)
        u.erase(0, 7);
    else if (const size_t colon = u.find(':'); colon != std::string::npos && colon > 1
             && u.find_first_of("/?#") > colon)
        return {};
    u = u.substr(0, u.find_first_of("?#"));
    if (u.empty())
        return {};
    const fs::path full = (u[0] == '/' ? fs::path(u) : PageFolder / u).lexically_normal();
    if (!Inside(Root, full))
        return {};
    return plat::UTF8ToString(full.string());
}

// Handed: the request's own text, given over by the caller, which is let
// go once the tree is built; the layout and the picture then take its
// room.
void Load(TQzDocument& Doc, const TQzRenderRequest& R, plat::String* Handed = nullptr)
{
    std::error_code ec;
    const fs::path page = R.FileName.empty() ? fs::current_path(ec) / "page.html"
                                             : fs::absolute(plat::StringToUTF8(R.FileName), ec);
    const fs::path folder = page.parent_path().lexically_normal();
    const fs::path root = R.RootFolder.empty() ? folder
                                               : fs::absolute(plat::StringToUTF8(R.RootFolder), ec).lexically_normal();
    Doc.SetCurrentFile(plat::UTF8ToString(page.string()));
    Doc.FilePolicy.ResolvePath = [folder, root](const plat::String& Url) { return ResolveLocal(folder, root, Url); };
    if (!R.DefaultStyles.empty())
        Doc.ParseDefaultStyles(R.DefaultStyles);
    Doc.Parse(R.HTML);
    if (Handed)
        plat::String().swap(*Handed);
    // A program that set its fonts up ahead has read the page meanwhile:
    // missing fonts are reported here, before anything is measured.
    QzCanvasDXCheckFonts();
}

// A stream that appends what is written to a string: a finished document
// handed on through it is held once beside its writer's bytes, where a
// memory stream and the string made of it held it twice.
class TStringSink final : public plat::TStream {
public:
    std::string Bytes;

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        Bytes.append(static_cast<const char*>(Buffer), size_t(Count));
        return Count;
    }
    // Only its end can be asked for.
    int64_t Seek(int64_t Offset, plat::TSeekOrigin Origin) override
    {
        const auto end = int64_t(Bytes.size());
        if (Offset != (Origin == plat::TSeekOrigin::soBeginning ? end : 0))
            throw plat::Exception(u"A string sink is written at its end only");
        return end;
    }
};

void CheckPage(int32_t Page, int32_t Count)
{
    if (Page > Count)
        throw plat::Exception(u"Page " + plat::IntToStr(Page) + u" is out of range: the document has "
            + plat::IntToStr(Count) + (Count == 1 ? u" page" : u" pages"));
}

// The view laid out for the picture, and the picture's size in device
// pixels.
struct TLaidOutView {
    std::unique_ptr<TQzDocument> Doc;
    int32_t W = 0, H = 0;
};

TLaidOutView LayOutView(const TQzRenderRequest& R, plat::String* Handed)
{
    auto owned = std::make_unique<TQzDocument>(DXClass(), false);
    TQzDocument& doc = *owned;
    // Pages that set no background show on white, as in a browser.
    doc.DefaultBackgroundColor = 0xFFFFFFFFu;
    // The view's width is set before the page is read, so that the style
    // pass of Parse tests the media queries at that width: set after, the
    // first layout would restyle whatever they select (on long pages, most
    // of the tree) a second time.
    doc.CalcSize(R.Width, R.Height > 0 ? R.Height : R.Width);
    // A view of a given height shows nothing of what lies wholly below it:
    // the layout may leave that out where it can tell nothing of it paints
    // into the view. Set before the page is read, the style pass leaves
    // for the layout to style what it may never reach.
    if (R.Height > 0)
        doc.LayoutBound = float(R.Height);
    Load(doc, R, Handed);
    int32_t height = R.Height;
    // The texts are split and measured on several threads before the
    // layout, which would otherwise do each in turn. A bounded layout
    // measures only the texts it reaches (a few screens' worth, fewer than
    // threads pay for): preparing them all would measure the whole page.
    if (height == 0 || !layout::BoundKeepsPositionedBoxes(doc))
        TTextElement::PrepareAhead(doc);
    if (height == 0) {
        // A first layout at a square view finds the page's length; the
        // second lays it out at that view, which viewport units follow.
        doc.CalcSize(R.Width, R.Width);
        height = std::max(1, doc.DocumentHeight);
    }
    doc.CalcSize(R.Width, height);
    if (R.Height == 0 && doc.DocumentHeight > height) {
        height = doc.DocumentHeight;
        doc.CalcSize(R.Width, height);
    }
    const int32_t w = DeviceSide(R.Width, R.Scale), h = DeviceSide(height, R.Scale);
    doc.Surface->SetScaleFactor(R.Scale);
    return { std::move(owned), w, h };
}

TQzRenderedPicture RenderView(const TQzRenderRequest& R, plat::String* Handed)
{
    TLaidOutView view = LayOutView(R, Handed);
    const int32_t w = view.W, h = view.H;
    TQzBitmapDX bitmap(w, h, true);
    bitmap.Pixels().Fill(0xFFFFFFFFu);
    view.Doc->Draw(&bitmap, plat::TRect { 0, 0, w, h }, plat::TRect { 0, 0, w, h }, 0, 0, 0);
    return { std::move(bitmap.Pixels()), std::move(view.Doc) };
}

// Rows of a part of the picture drawn at a time: 512 KiB of pixels. The
// parts of the PNG's bands are deflated while the next are drawn. Each part
// paints the page again: parts a quarter this size cost the thread that
// draws a long page's view 7 % more instructions, and handed the deflating
// threads four times as many parts, each a thread to be woken.
constexpr int64_t kPartPixels = 128 * 1024;

// The rows Top..Bottom-1 of the view's picture drawn into a bitmap of
// their own. The first part is drawn as a whole picture is (which lays out
// again if anything changed since); the others paint the same layout
// again, each only what reaches its rows. Boxes are left out by their
// rectangles, while some ink reaches a little past them (a text's
// underline rounded out to the next device row): what lies within Margin
// device pixels of the part is painted too.
void DrawPart(TQzDocument& Doc, TQzBitmapDX& Part, int32_t W, int32_t H, int32_t Top, int32_t Margin, bool First)
{
    Part.Pixels().Fill(0xFFFFFFFFu);
    const plat::TRect view { 0, -Top, W, H - Top }, clip { 0, -Margin, W, Part.Height() + Margin };
    if (First) {
        // The canvas repaints its whole view whatever the clip; an update
        // rectangle still leaves out what does not reach the part.
        Doc.Scene.UpdateRects.assign(1, clip);
        try {
            Doc.Draw(&Part, view, clip, 0, 0, 0);
        } catch (...) {
            Doc.Scene.UpdateRects.clear();
            throw;
        }
        Doc.Scene.UpdateRects.clear();
        return;
    }
    Doc.Scene.Canvas = &Part;
    Doc.Scene.ViewPort = view;
    Doc.Scene.ClipRect = clip;
    Doc.Painting = true;
    try {
        Doc.PaintScene();
    } catch (...) {
        Doc.Painting = false;
        throw;
    }
    Doc.Painting = false;
}

// The view drawn part by part straight into the PNG writer, so that the
// picture is never held whole. A blur works on the pixels its rectangle
// holds: a part that cut one is drawn again, grown to hold it whole.
std::string DrawViewAsPNG(TQzDocument& Doc, int32_t W, int32_t H)
{
    auto* dx = dynamic_cast<TQzCanvasDX*>(Doc.Surface.get());
    plat::TPNGWriter png(W, H);
    const int32_t partRows = int32_t(std::max<int64_t>(1, kPartPixels / W));
    const int32_t margin = 2 + int32_t(std::ceil(16 * Doc.Surface->ScaleFactor()));
    bool first = true;
    int top = 0, count = 0;
    while (png.NextRows(partRows, top, count)) {
        int32_t from = top, to = top + count;
        for (;;) {
            // The memory of a part deflated already, where there is one.
            plat::TBitmap32 room = png.TakeSpare();
            auto part = room.Empty() ? std::make_unique<TQzBitmapDX>(W, to - from, true)
                                     : std::make_unique<TQzBitmapDX>(W, to - from, std::move(room));
            DrawPart(Doc, *part, W, H, from, margin, first);
            first = false;
            const plat::TRect blurred = dx ? dx->BlurredArea() : plat::TRect();
            int32_t needFrom = from, needTo = to;
            if (blurred.Bottom > blurred.Top) {
                // As the canvas cuts a blur to its target: a rectangle that
                // starts above it keeps its height from the top.
                const int32_t t = blurred.Top + from, b = blurred.Bottom + from;
                needFrom = std::min(needFrom, std::max(0, t));
                needTo = std::max(needTo, std::min(H, b + std::max(0, -t)));
            }
            if (needFrom == from && needTo == to) {
                png.Put(std::move(part->Pixels()), top - from);
                break;
            }
            from = needFrom;
            to = needTo;
        }
    }
    // The document is left as a whole picture's drawing leaves it.
    Doc.Scene.Canvas = nullptr;
    Doc.Scene.ViewPort = Doc.Scene.ClipRect = plat::TRect { 0, 0, W, H };
    return png.Finish();
}

TQzRenderedPNG RenderViewPNG(const TQzRenderRequest& R, plat::String* Handed)
{
    TLaidOutView view = LayOutView(R, Handed);
    std::string bytes = DrawViewAsPNG(*view.Doc, view.W, view.H);
    return { std::move(bytes), std::move(view.Doc) };
}

TQzRenderedPicture RenderPage(const TQzRenderRequest& R, plat::String* Handed)
{
    auto owned = std::make_unique<TQzDocument>(DXClass()->PrintCanvasClass(), false);
    TQzDocument& doc = *owned;
    Load(doc, R, Handed);
    doc.GeneratePagesForPrint(0, 0, false);
    CheckPage(R.Page, doc.Surface->PageCount());
    auto* page = dynamic_cast<TQzPageMeta*>(doc.Surface->GetPage(R.Page - 1));
    if (!page)
        throw plat::Exception(u"The printed page holds no recording");
    const int32_t w = DeviceSide(page->WidthPx, R.Scale), h = DeviceSide(page->HeightPx, R.Scale);
    TQzBitmapDX bitmap(w, h, true);
    std::unique_ptr<TQzCanvas> canvas = DXClass()->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, w, h }, &bitmap);
    scene.Scale = R.Scale;
    canvas->BeginScene(scene);
    try {
        canvas->Clear(0xFFFFFFFFu);
        page->Meta()->Play(*canvas, 1);
    } catch (...) {
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
    return { std::move(bitmap.Pixels()), std::move(owned) };
}

} // namespace

TQzRenderedPicture::TQzRenderedPicture(plat::TBitmap32 ABitmap, std::unique_ptr<TQzDocument> ADocument)
    : Bitmap(std::move(ABitmap))
    , Document(std::move(ADocument))
{
}
TQzRenderedPicture::TQzRenderedPicture(TQzRenderedPicture&&) = default;
TQzRenderedPicture& TQzRenderedPicture::operator=(TQzRenderedPicture&&) = default;
TQzRenderedPicture::~TQzRenderedPicture() = default;

TQzRenderedPicture RenderHTMLPicture(const TQzRenderRequest& Request)
{
    CheckRequest(Request);
    QzCanvasDXEnsureStarted();
    return Request.Page == 0 ? RenderView(Request, nullptr) : RenderPage(Request, nullptr);
}

TQzRenderedPicture RenderHTMLPicture(TQzRenderRequest&& Request)
{
    CheckRequest(Request);
    QzCanvasDXEnsureStarted();
    return Request.Page == 0 ? RenderView(Request, &Request.HTML) : RenderPage(Request, &Request.HTML);
}

TQzRenderedPNG::TQzRenderedPNG(std::string ABytes, std::unique_ptr<TQzDocument> ADocument)
    : Bytes(std::move(ABytes))
    , Document(std::move(ADocument))
{
}
TQzRenderedPNG::TQzRenderedPNG(TQzRenderedPNG&&) = default;
TQzRenderedPNG& TQzRenderedPNG::operator=(TQzRenderedPNG&&) = default;
TQzRenderedPNG::~TQzRenderedPNG() = default;

TQzRenderedPNG RenderHTMLToPNG(const TQzRenderRequest& Request)
{
    CheckRequest(Request);
    QzCanvasDXEnsureStarted();
    if (Request.Page != 0) {
        TQzRenderedPicture picture = RenderPage(Request, nullptr);
        return { plat::EncodePNG(picture.Bitmap), std::move(picture.Document) };
    }
    return RenderViewPNG(Request, nullptr);
}

TQzRenderedPNG RenderHTMLToPNG(TQzRenderRequest&& Request)
{
    CheckRequest(Request);
    QzCanvasDXEnsureStarted();
    if (Request.Page != 0) {
        TQzRenderedPicture picture = RenderPage(Request, &Request.HTML);
        return { plat::EncodePNG(picture.Bitmap), std::move(picture.Document) };
    }
    return RenderViewPNG(Request, &Request.HTML);
}

plat::TBitmap32 RenderHTMLToBitmap(const TQzRenderRequest& Request)
{
    return RenderHTMLPicture(Request).Bitmap;
}

namespace {

std::unique_ptr<TQzDocument> LoadPrinted(const TQzRenderRequest& Request, plat::String* Handed)
{
    QzCanvasDXEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(DXClass()->PrintCanvasClass(), false);
    Load(*doc, Request, Handed);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

} // namespace

std::unique_ptr<TQzDocument> LoadPrintedHTML(const TQzRenderRequest& Request)
{
    return LoadPrinted(Request, nullptr);
}

std::unique_ptr<TQzDocument> LoadPrintedHTML(TQzRenderRequest&& Request)
{
    return LoadPrinted(Request, &Request.HTML);
}

std::string PrintHTMLToPDF(TQzRenderRequest&& Request, int32_t First, int32_t Last)
{
    const TQzPagedExporterClass cls = TQzPagedExporter::FindExporter(u"PDF");
    if (!cls)
        throw plat::Exception(u"PDF exporter not registered (add qzsynpdf unit into project)");
    QzCanvasDXEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(DXClass()->PrintCanvasClass(), false);
    auto* pages = dynamic_cast<TQzMetaCanvas*>(doc->Surface.get());
    if (!pages)
        throw plat::Exception(u"The document was not recorded for print");
    Load(*doc, Request, &Request.HTML);
    const std::unique_ptr<TQzPagedExporter> exporter = cls->Create();
    const auto wanted = [&](int32_t Index) { return Index + 1 >= First && (Last == 0 || Index + 1 <= Last); };
    // The pages before `written` are in the document or, outside the
    // range, let go. A page that waits for the page count holds itself and
    // every later page back until paging has ended and written it in.
    int32_t written = 0;
    bool held = false, stopped = false;
    exporter->BeginDocument();
    try {
        // A page is finished once the next one starts.
        doc->OnNewPage = [&](TQzDocument*, int Page) {
            for (; written < Page && !held && !stopped; ++written) {
                if (!wanted(written))
                    pages->GetPage(written)->Disabled = true;
                const auto done = pages->ExportPageAndRelease(*exporter, written);
                held = done == TQzMetaCanvas::TEarlyExport::WaitsForCount;
                stopped = done == TQzMetaCanvas::TEarlyExport::Stopped;
                if (held)
                    break;
            }
            return true;
        };
        doc->GeneratePagesForPrint(0, 0, false);
        doc->OnNewPage = nullptr;
        const int32_t count = pages->PageCount();
        CheckPage(First, count);
        CheckPage(Last, count);
        for (; written < count && !stopped; ++written) {
            auto& page = static_cast<TQzPageMeta&>(*pages->GetPage(written));
            if (wanted(written) && !page.Disabled)
                stopped = !exporter->RenderPage(*page.Meta(), float(page.WidthPx), float(page.HeightPx));
        }
        // Every page is in the writer: the document goes before the file is
        // finished, whose bytes then take the room of the layout instead of
        // adding to it at the peak.
        doc.reset();
    } catch (...) {
        exporter->EndDocument();
        throw;
    }
    exporter->EndDocument();
    TStringSink pdf;
    exporter->SavetoStream(pdf);
    return std::move(pdf.Bytes);
}

plat::String RenderHTMLToSVG(const TQzRenderRequest& Request)
{
    CheckRequest(Request);
    QzCanvasDXEnsureStarted();
    TQzDocument doc(TQzRefCanvasClassType::Of<TQzSVGCanvasDX>(), false);
    Load(doc, Request);
    doc.GeneratePagesForPrint(doc.PageWidthMM, doc.PageHeightMM, false);
    const int32_t number = std::max(1, Request.Page);
    CheckPage(number, doc.Surface->PageCount());
    auto* page = dynamic_cast<TQzPageSVG*>(doc.Surface->GetPage(number - 1));
    auto* canvas = dynamic_cast<TQzSVGCanvas*>(doc.Surface.get());
    if (!page || !canvas || page->SVG.empty())
        throw plat::Exception(u"The printed page holds no SVG");
    // The page's own opening tag is replaced by one that scales it and keeps
    // the spaces of its text runs (a renderer reading the file alone does
    // not see the page's white-space rule); the style sheet of its text
    // classes goes inside, where SVG keeps it.
    const size_t open = page->SVG.find(u'>');
    const int32_t w = DeviceSide(page->WidthPx, Request.Scale), h = DeviceSide(page->HeightPx, Request.Scale);
    TFastString svg(int(page->SVG.size() + 1024));
    svg.Add(u"<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            u"xml:space=\"preserve\" width=\"")
        .Add(w)
        .Add(u"\" height=\"")
        .Add(h)
        .Add(u"\" viewBox=\"0 0 ")
        .Add(page->WidthPx)
        .Add(u" ")
        .Add(page->HeightPx)
        .Add(u"\"><style><![CDATA[text {white-space:pre}\n")
        .Add(canvas->Style())
        .Add(u"]]></style>")
        .Add(plat::StringView(page->SVG).substr(open + 1))
        .Add(u"\n");
    return svg.AsString();
}

} // namespace qz
