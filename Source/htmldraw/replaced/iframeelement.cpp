// The inline frame: a nested document loaded from the frame's URL, laid out
// and painted in the frame's content box, or a labelled placeholder while
// there is none.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/replaced/replaced_p.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

using layout::Moved;

// A recording canvas draws nothing itself: the nested document paints
// through the class that measures for it.
TQzCanvasClass NestedCanvasClass(TQzCanvasClass Parent)
{
    if (const auto* ref = dynamic_cast<const TQzRefCanvasClassType*>(Parent))
        return ref->RefCanvas();
    return Parent;
}

plat::TRect Rounded(const plat::TRectF& R)
{
    return { int(std::lround(R.Left)), int(std::lround(R.Top)), int(std::lround(R.Right)), int(std::lround(R.Bottom)) };
}

} // namespace

TIFrameElement::TIFrameElement() = default;
TIFrameElement::~TIFrameElement() = default;

TQzNodeClass TIFrameElement::ClassType() const
{
    return ElementClassOf<TIFrameElement>();
}

void TIFrameElement::LoadImage()
{
    if (FUrl.empty() || !Document || Document->EditorMode)
        return;
    // Layout asks on every pass; the document of a URL is loaded once.
    if (FUrl == FLoadedUrl)
        return;
    FLoadedUrl = FUrl;
    // A page that frames itself stops at a few levels.
    if (std::max(NestingDepth(Document), TNestedRendering::Depth()) >= QzMaxNestedDocuments)
        return;
    const plat::String text = Document->GetURL(FUrl, nullptr);
    if (text.empty())
        return;
    FDocument.reset();
    auto doc = std::make_unique<TQzDocument>(NestedCanvasClass(Document->CanvasClass()), false);
    doc->ParentDocument = Document;
    doc->OnGetImage = Document->OnGetImage;
    doc->OnGetUrl = Document->OnGetUrl;
    doc->OnRepaint = Document->OnRepaint;
    // What the host allows the page to read holds for its frames too.
    doc->FilePolicy = Document->FilePolicy;
    doc->SetCurrentFile(CombineURL(Document->CurrentFile(), FUrl));
    doc->Surface->SetScaleFactor(Document->Surface->ScaleFactor());
    {
        TNestedRendering nested;
        doc->Parse(text);
        doc->CalcStyle(*doc->Styles);
    }
    FDocument = std::move(doc);
}

bool TIFrameElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    // As an image that has not loaded: a frame without a width is a 16 x 16
    // box until its CSS sizes it.
    Width = Height = 0;
    HasRatio = false;
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone || replaced::SizeSet(*s, cspWidth, s->Width()))
        return false;
    Width = Height = 16;
    ContentWidth = ContentHeight = 16;
    return true;
}

void TIFrameElement::CalcImageSize()
{
    TElementStyle* s = Style();
    if (!s)
        return;
    TMeasure w = s->Width(), h = s->Height();
    ContentWidth = replaced::SizeSet(*s, cspWidth, w) ? w.AsPixels() : 0;
    ContentHeight = replaced::SizeSet(*s, cspHeight, h) ? h.AsPixels() : 0;
}

void TIFrameElement::DrawImage(const plat::TRectF& R0, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    if (!doc || !doc->ShowImages())
        return;
    CalcImageSize();
    plat::TRectF content;
    if (!PlaceContent(R0, DI, content))
        return;
    TQzCanvas& C = *doc->Surface;
    LoadImage();
    if (FDocument && !doc->EditorMode) {
        // Paged output records on its own surface, with no destination the
        // nested document could paint on.
        if (doc->DestCanvas())
            DrawNestedDocument(Moved(R0, DI.CX, DI.CY), DI);
    }
    // The size label is for whoever edits the page: a rendered page shows
    // an empty frame, as a browser does for a frame it cannot load.
    else if (ContentWidth > 0 && ContentHeight > 0 && !doc->Paged && doc->EditorMode)
        DrawFramePlaceholder(content);
    if (doc->Selection && !doc->Selection->Empty() && doc->Selection->InSelection(this))
        C.FillRectangle(C.GetBrush(0x503030FF), content.Left, content.Top, ContentWidth, ContentHeight);
    if (doc->SizingElement == this)
        DrawSizingPreview(DI);
}

void TIFrameElement::DrawNestedDocument(const plat::TRectF& R, const TQzDrawInfo& DI)
{
    TQzDocument& doc = *Document;
    TQzCanvas& C = *doc.Surface;
    // The framed page paints into a picture of the frame's size, which the
    // page then draws like an image: painted onto the page's own target it
    // would need that target's kind (a window's surface is found by its
    // window, and sized to the frame), and its background would cover
    // everything outside the frame.
    const bool clip = Flags.Contains(efHasBorder);
    TQzBitmapClass bitmapClass = FDocument->CanvasClass()->BitmapClass();
    if (!bitmapClass || bitmapClass == TQzBitmapClassType::Of<TQzBitmap>()) {
        // A canvas without pixels of its own (one that measures or logs)
        // takes the framed page's drawing as it comes.
        replaced::TClipScope scope(C, clip ? CreateRadiusPath(Moved(BorderRect(), DI.CX, DI.CY), false) : nullptr);
        TNestedRendering nested;
        FDocument->Surface->SetScaleFactor(C.ScaleFactor());
        const plat::TRect view = Rounded(R);
        FDocument->Draw(doc.DestCanvas(), view, view, 0, 0, 0);
        return;
    }
    const float scale = C.ScaleFactor();
    const int w = int(std::lround(R.Width() * scale)), h = int(std::lround(R.Height() * scale));
    if (w <= 0 || h <= 0)
        return;
    if (!FFrameBuffer)
        FFrameBuffer = bitmapClass->Create(w, h, true);
    else if (FFrameBuffer->Width() != w || FFrameBuffer->Height() != h)
        FFrameBuffer->SetSize(w, h);
    FFrameBuffer->FillRect({ 0, 0, w, h }, 0);
    {
        TNestedRendering nested;
        FDocument->Surface->SetScaleFactor(scale);
        FDocument->Draw(FFrameBuffer->Canvas(), { 0, 0, w, h }, { 0, 0, w, h }, 0, 0, 0);
    }
    replaced::TClipScope scope(C, clip ? CreateRadiusPath(Moved(BorderRect(), DI.CX, DI.CY), false) : nullptr);
    C.DrawBitmap(FFrameBuffer.get(), R, { 0, 0, w, h }, 1);
}

void TIFrameElement::DrawFramePlaceholder(const plat::TRectF& R)
{
    TQzDocument& doc = *Document;
    TQzCanvas& C = *doc.Surface;
    TQzPen* pen = C.GetPen(0xFF909090, 1);
    pen->SetStyle(TQzPenStyle::qpsSolid);
    C.DrawRectangle(pen, R.Left, R.Top, ContentWidth, ContentHeight);
    if (!doc.FontCollection)
        return;
    TQzFont* font = doc.FontCollection->GetFont(u"Arial", 13, {});
    font->SetScale(C.ScaleFactor());
    const plat::String text = u"IFRAME " + plat::IntToStr(std::lround(ContentWidth)) + u"x"
        + plat::IntToStr(std::lround(ContentHeight));
    TQzTextStyle style;
    style.Color = 0xFF4040F0;
    const float tw
        = doc.CanvasClass()->MeasureString(text, font, style, C.ScaleFactor(), 1, int32_t(text.size()));
    const float x = R.Left + std::max(0.0f, (ContentWidth - tw) / 2);
    const float y = R.Top + std::max(0.0f, ContentHeight / 2 - 10);
    C.DrawString(text, { x, y, x + tw, y + 18 }, font, style, 1, int32_t(text.size()));
}

} // namespace qz
