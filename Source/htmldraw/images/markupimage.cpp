// Markup images: SVG or XML text rendered once into a display list by a
// private document on the recording canvas. The image loader runs this on
// its own thread, so the private document shares nothing it could change
// with the GUI thread's documents: it has a font collection of its own, no
// scripts, no animations and no host, and what it reads of the process
// (element classes, style caches, the global sheet) is locked.

#include <cmath>
#include <memory>

#include "htmldraw/document/document.h"
#include "htmldraw/replaced/imageelement.h"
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
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
    doc->ScriptPolicy.AllowScripts = false;
    doc->ScriptPolicy.AllowExternalScripts = false;
    doc->SetEnableAnimations(false);
    doc->DoubleBuffered = false;
    doc->Parse(Text.empty() ? MarkupText(Bytes) : Text);

    doc->CalcSize(plat::TRect { 0, 0, 300, 150 });
    const float contentWidth = doc->ContentWidth;
    const float contentHeight = doc->ContentHeight;
    TQzCanvasScene scene;
    scene.Init(plat::TRect { 0, 0, ViewportExtent(contentWidth), ViewportExtent(contentHeight) }, nullptr);
    doc->DefaultBackgroundColor = 0;
    auto& canvas = static_cast<TQzMetaCanvas&>(*doc->Surface);
    canvas.BeginScene(scene);
    try {
        doc->RawPaint(&canvas, scene);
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
    Image->SetMetaSource(std::move(list), int32_t(std::lround(contentWidth)), int32_t(std::lround(contentHeight)));
}

} // namespace qz
