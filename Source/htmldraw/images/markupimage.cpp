// Markup images: SVG or XML text rendered once into a display list by a
// private document on the recording canvas. The image loader runs this on
// its own thread, so the private document shares nothing it could change
// with the GUI thread's documents: it has a font collection of its own, no
// scripts, no animations and no host, and what it reads of the process
// (element classes, style caches, the global sheet) is locked. A picture
// whose view box alone gives its size is parsed at once and laid out and
// recorded only when first drawn, on whichever thread draws it.

#include <cmath>
#include <memory>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/replaced/imageelement.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"

namespace qz {

namespace {

// Bytes as text: UTF-16 after its byte-order mark, else UTF-8 (the
// encoding XML and SVG files have unless they say otherwise).
plat::String MarkupText(const TQzBytes& Bytes)
{
    if (Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) {
        plat::String s;
        for (size_t i = 2; i + 1 < Bytes.size(); i += 2)
            s += char16_t(Bytes[i] | Bytes[i + 1] << 8);
        return s;
    }
    size_t start = 0;
    if (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF)
        start = 3;
    return plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(Bytes.data()) + start, Bytes.size() - start));
}

// A size of 0 (markup that gives none) is drawn over 1000 pixels.
int32_t ViewportExtent(float Content)
{
    const int32_t v = int32_t(std::lround(Content));
    return v == 0 ? 1000 : v;
}

// The size an "svg" root gives by its viewBox alone (no width or height
// of its own): what the image's ratio comes from, as browsers take it.
bool ViewBoxSize(TQzDocument& Doc, float& Width, float& Height)
{
    THtmlNode* svg = Doc.FindNode(u"svg");
    if (!svg || svg->HasAttribute(u"width") || svg->HasAttribute(u"height"))
        return false;
    plat::String box = svg->GetAttribute(u"viewBox");
    if (box.empty())
        box = svg->GetAttribute(u"viewbox");
    for (char16_t& c : box)
        if (c == u',')
            c = u' ';
    std::vector<double> v;
    size_t i = 0;
    while (i < box.size() && v.size() < 4) {
        while (i < box.size() && box[i] <= u' ')
            ++i;
        size_t k = i;
        while (k < box.size() && box[k] > u' ')
            ++k;
        double d = 0;
        if (k > i && plat::TryStrToFloat(plat::StringView(box).substr(i, k - i), d))
            v.push_back(d);
        else if (k > i)
            return false;
        i = k;
    }
    if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0))
        return false;
    Width = float(v[2]);
    Height = float(v[3]);
    return true;
}

} // namespace

namespace {

// Lays the private document out and records its picture, Width x Height
// pixels (the view box's size, when that gave it, else the layout's).
std::unique_ptr<TQzMetaList> RecordMarkup(TQzDocument& Doc, float& Width, float& Height, bool SizedByViewBox,
    std::unique_ptr<TQzFontCollection>& OwnFonts)
{
    Doc.CalcSize(plat::TRect { 0, 0, 300, 150 });
    if (!SizedByViewBox) {
        Width = Doc.ContentWidth;
        Height = Doc.ContentHeight;
    }
    TQzCanvasScene scene;
    scene.Init(plat::TRect { 0, 0, ViewportExtent(Width), ViewportExtent(Height) }, nullptr);
    Doc.DefaultBackgroundColor = 0;
    auto& canvas = static_cast<TQzMetaCanvas&>(*Doc.Surface);
    canvas.BeginScene(scene);
    try {
        Doc.RawPaint(&canvas, scene);
    } catch (...) {
        canvas.EndScene();
        throw;
    }
    canvas.EndScene();

    // The list the canvas made for the scene becomes the image's.
    std::unique_ptr<TQzMetaList> list = canvas.TakeMeta();
    if (!list)
        list = std::make_unique<TQzMetaList>(true);
    list->Unify();
    // The text records point at fonts of this document's own collection,
    // which must outlive the document as long as the image is drawn.
    list->KeepAlive(std::move(OwnFonts));
    return list;
}

} // namespace

void TQzDocument::RenderMarkupImage(TQzImage* Image, const TQzBytes& Bytes, const plat::String& Text)
{
    if (!Image)
        return;
    // Markup that shows itself as an image would render without end: a few
    // levels deep it renders nothing.
    if (TNestedRendering::Depth() >= QzMaxNestedDocuments)
        return;
    TNestedRendering nested;
    // The image keeps its source, as any other image does.
    if (!Bytes.empty() && !Image->GetStream())
        Image->LoadFromBytes(Bytes, false);
    // A page never fails for an image: markup that cannot be rendered
    // leaves the image without a picture, which shows as a broken image.
    try {
        auto doc = std::make_shared<TQzDocument>(TQzMetaCanvas::Class(), true);
        doc->ScriptPolicy.AllowScripts = false;
        doc->ScriptPolicy.AllowExternalScripts = false;
        doc->SetEnableAnimations(false);
        doc->DoubleBuffered = false;
        doc->Parse(Text.empty() ? MarkupText(Bytes) : Text);

        float width = 0, height = 0;
        if (ViewBoxSize(*doc, width, height)) {
            // The view box alone gives the size: the page lays out without
            // laying out or recording the picture, which is made when it
            // is first drawn (a page's images are mostly out of view).
            Image->SetMetaRender(
                [doc, width, height]() mutable {
                    if (TNestedRendering::Depth() >= QzMaxNestedDocuments)
                        return std::unique_ptr<TQzMetaList>();
                    TNestedRendering nestedLater;
                    return RecordMarkup(*doc, width, height, true, doc->FOwnFontCollection);
                },
                int32_t(std::lround(width)), int32_t(std::lround(height)));
            return;
        }
        std::unique_ptr<TQzMetaList> list = RecordMarkup(*doc, width, height, false, doc->FOwnFontCollection);
        Image->SetMetaSource(std::move(list), int32_t(std::lround(width)), int32_t(std::lround(height)));
    } catch (const plat::Exception&) {
    }
}

} // namespace qz
