// The image element: its source (attributes, fetching through the image
// cache), its content size, and the data URI it writes back when saved.

#include "htmldraw/replaced/imageelement.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/images/imageready.h"
#include "htmldraw/replaced/replaced_p.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzutils/base64.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

// Each thread has its own count, changed only by the constructor and destructor of
// TNestedRendering. A scope that ends through an exception therefore still gives its level back.
thread_local int tNestedRendering = 0;

} // namespace

TNestedRendering::TNestedRendering()
{
    ++tNestedRendering;
}

TNestedRendering::~TNestedRendering()
{
    --tNestedRendering;
}

int TNestedRendering::Depth()
{
    return tNestedRendering;
}

// Walks the ParentDocument chain starting at the parent, so Doc itself is not counted and null
// gives 0. A document held by a frame of a framed page has two ancestors and gives 2.
int NestingDepth(const TQzDocument* Doc)
{
    int depth = 0;
    for (const TQzDocument* d = Doc ? Doc->ParentDocument : nullptr; d; d = d->ParentDocument)
        ++depth;
    return depth;
}

namespace replaced {

// A declared value of auto counts as unset: the property has to be present and its measure must
// not be auto.
bool SizeSet(TBaseElementStyle& S, int PropID, const TMeasure& M)
{
    return S.Present(PropID) && !M.GetAuto();
}

bool GaveNothing(const TQzImage& Image)
{
    // The cache keeps an empty image for a URL that gave nothing, so that
    // it is not asked for again; an image made by reference only has its
    // address.
    return Image.LoadState == 0 && !Image.Loaded() && Image.Url.empty();
}

// State 3 is the failed load. An image in another state that is not decoded yet gives false here,
// so callers can tell waiting from failing.
bool NoImageOrFailed(const TQzImage* Image)
{
    return !Image || Image->LoadState == 3;
}

namespace {

// The frame's width and the room between it and the text.
constexpr float kAltInset = 3;

// Filled by AltText for both measuring and drawing, so the box and the text in it come from the
// same font, style and width.
struct TAltText {
    plat::String Text;
    TQzFont* Font = nullptr;
    TQzTextStyle Style;
    float Width = 0;
};

// On false, Alt may be partly filled and must not be used. On true, the document, its surface, the
// style and the font are all non-null, and both callers rely on that without checking again.
bool AltText(TElement& E, TAltText& Alt)
{
    TQzDocument* doc = E.Document;
    TElementStyle* s = E.Style();
    Alt.Text = plat::Trim(E.GetAttribute(u"alt"));
    if (Alt.Text.empty() || !doc || !doc->Surface || !s)
        return false;
    Alt.Font = s->GetFont();
    if (!Alt.Font)
        return false;
    Alt.Style.Color = s->TextColor();
    Alt.Width = doc->CanvasClass()->MeasureString(
        Alt.Text, Alt.Font, Alt.Style, doc->Surface->ScaleFactor(), 1, int32_t(Alt.Text.size()));
    return true;
}

} // namespace

bool AltBoxSize(TElement& E, float& Width, float& Height)
{
    TAltText alt;
    if (!AltText(E, alt))
        return false;
    const TElementStyle* s = E.Style();
    // Rounded up before the insets are added, so the text is not clipped by a fraction of a pixel.
    // A text 40.2 wide in a font of size 16 gives 41 + 6 = 47 by 20 + 6 = 26.
    Width = std::ceil(alt.Width) + 2 * kAltInset;
    Height = std::ceil(s->IntFontSize * 1.25f) + 2 * kAltInset;
    return true;
}

void DrawAltText(TElement& E, const plat::TRectF& Box)
{
    TAltText alt;
    if (!AltText(E, alt))
        return;
    TQzCanvas& C = *E.Document->Surface;
    const plat::TRectF inner { Box.Left + kAltInset, Box.Top + kAltInset, Box.Right - kAltInset,
        Box.Bottom - kAltInset };
    // A box no more than 6 wide or high has no room left between the insets.
    if (inner.Right <= inner.Left || inner.Bottom <= inner.Top)
        return;
    // A box sized by the page may be narrower than the text.
    TQzCanvasStateGuard state(C);
    C.IntersectClip(inner);
    // The rectangle keeps the full measured width even where that passes the box; the clip cuts
    // off the excess.
    C.DrawString(alt.Text, { inner.Left, inner.Top, inner.Left + alt.Width, inner.Bottom }, alt.Font, alt.Style, 1,
        int32_t(alt.Text.size()));
}

} // namespace replaced

using namespace replaced;

// ---------------------------------------------------------------------------
// Source

TImageElement::TImageElement() = default;

TQzNodeClass TImageElement::ClassType() const
{
    return ElementClassOf<TImageElement>();
}

void TImageElement::SetUrl(const plat::String& Value)
{
    FUrl = Value;
    SetAttr(u"src", Value);
}

bool TImageElement::Embedded() const
{
    return !FInlinePrefix.empty() || plat::TrimLeft(FUrl).starts_with(u"data:");
}

void TImageElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    const plat::String old = FUrl;
    if (Param == u"src" || Param == u"xlink:href") {
        plat::String url = plat::TrimLeft(Value);
        // A data URI is kept as written, because decoding percent signs could alter its payload.
        // Other addresses are decoded.
        if (!url.starts_with(u"data:"))
            url = URLDecodeUTF8(url);
        FUrl = std::move(url);
        // The text content keeps the address for LoadImage, which recovers
        // it after a failed fetch emptied FUrl.
        if (Param == u"src" && FUrl.size() < 1000)
            SetContent(FUrl);
    } else if (Param == u"hspace") {
        AddVirtualCSS(u"margin-left: " + plat::String(Value) + u"px;");
        AddVirtualCSS(u"margin-right: " + plat::String(Value) + u"px;");
    } else if (Param == u"vspace") {
        AddVirtualCSS(u"margin-top: " + plat::String(Value) + u"px;");
        AddVirtualCSS(u"margin-bottom: " + plat::String(Value) + u"px;");
    }
    if (FUrl != old && HI) {
        HI = nullptr;
        if (Document)
            Document->SetNeedRecalc(true);
        FInlinePrefix.clear();
    }
    TElement::ParseAttribute(Param, Value);
}

// The same address keeps the image already fetched. The "src" attribute is not touched and no
// layout is requested here; the next LoadImage fetches the new address.
void TImageElement::SetGeneratedImage(const plat::String& Url)
{
    if (Url == FUrl)
        return;
    FUrl = Url;
    HI = nullptr;
    FInlinePrefix.clear();
}

bool TImageElement::CalcStyle(TCSSStyleSheet& Styles)
{
    const bool result = TElement::CalcStyle(Styles);
    // This has to follow the inherited pass, which computes the display. Other values, none among
    // them, stay as they are.
    if (TElementStyle* s = Style(); s && s->Display() == dsInline)
        s->SetDisplay(dsInlineBlock);
    return result;
}

void TImageElement::LoadImage()
{
    if (FUrl.empty() && !Content().empty())
        FUrl = plat::TrimLeft(Content());
    if (FUrl.empty() || !Document)
        return;
    // A recording canvas only needs the address.
    const bool refOnly = Document->CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfSupportsImageRef);
    HI = Document->GetImage(FUrl, this, refOnly);
    // The cache's empty entry for a fruitless address is treated as no image, so the rest of the
    // class needs to test only for null.
    if (HI && GaveNothing(*HI))
        HI = nullptr;
    if (!HI) {
        // Not asked for again until the address is set anew.
        FUrl.clear();
        return;
    }
    if (Embedded()) {
        // The data lives on in the image; saving writes it back.
        const size_t comma = FUrl.find(u',');
        // The head runs up to and including the comma: "data:image/png;base64,AAAA" leaves
        // "data:image/png;base64,". FUrl is not cleared, since WithEmbeddedSource falls back on it
        // when the image is gone.
        FInlinePrefix = comma == plat::String::npos ? plat::String() : FUrl.substr(0, comma + 1);
        SetAttr(u"src", u"");
    }
}

bool TImageElement::Loaded()
{
    return ImageReady(HI);
}

// ---------------------------------------------------------------------------
// Size

void TImageElement::CalcImageSize()
{
    TElementStyle* s = Style();
    if (!s)
        return;
    TMeasure W = s->Width(), H = s->Height();
    const bool wSet = SizeSet(*s, cspWidth, W), hSet = SizeSet(*s, cspHeight, H);
    const bool loaded = ImageReady(HI);
    // The maximum sizes apply only to a known size. Without a loaded image that means both CSS
    // sizes are set, so the default ratio of 1 is not used to derive a side.
    const bool sized = loaded || (wSet && hSet);
    float ratio = 1;
    if (loaded) {
        const float scale = s->Zoom * (Document ? Document->ContentZoom : 1);
        // The natural size is zoomed before the CSS sizes replace it: 200 x 100 at a combined zoom
        // of 2 becomes 400 x 200, ratio 2.
        ContentWidth = float(HI->Width) * scale;
        ContentHeight = float(HI->Height) * scale;
        if (ContentHeight > 0.01f)
            ratio = ContentWidth / ContentHeight;
    }
    // A single CSS size derives the other side from the ratio: at ratio 2, a width of 100 gives a
    // height of 50.
    if (wSet) {
        ContentWidth = W.AsPixels();
        if (!hSet && loaded)
            ContentHeight = ContentWidth / ratio;
    }
    if (hSet) {
        ContentHeight = float(H.AsIntPixels());
        if (!wSet && loaded)
            ContentWidth = ContentHeight * ratio;
    }
    // The height limit comes first and the width limit works on its result. For 400 x 200, a
    // max-height of 100 gives 200 x 100, then a max-width of 150 gives 150 x 75. A side set by CSS
    // is not rescaled to keep the ratio.
    if (TMeasure mh = s->MaxHeight(); sized && SizeSet(*s, cspMaxHeight, mh)) {
        ContentHeight = std::min(float(mh.AsIntPixels()), ContentHeight);
        if (!wSet)
            ContentWidth = ContentHeight * ratio;
    }
    if (TMeasure mw = s->MaxWidth(); sized && SizeSet(*s, cspMaxWidth, mw)) {
        ContentWidth = std::min(float(mw.AsIntPixels()), ContentWidth);
        // The ratio is 0 for an image of zero width, which must not be divided by.
        if (ratio != 0 && !hSet)
            ContentHeight = ContentWidth / ratio;
    }
    // AltBoxSize writes both sizes itself when it succeeds; 16 x 16 is left for an element without
    // usable alt text. An image still loading keeps its zero width.
    if (ContentWidth == 0 && NoImageOrFailed(HI) && !AltBoxSize(*this, ContentWidth, ContentHeight))
        ContentWidth = ContentHeight = 16;
}

// Reports the natural size unzoomed, with a ratio, once the image is ready. Otherwise it offers
// the alt text box without a ratio, or returns false.
bool TImageElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    Width = Height = 0;
    HasRatio = false;
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone)
        return false;
    if (!HI && Document) {
        // In a paged document with lazy loading only an image whose size
        // decides the layout is fetched now.
        if (!Document->LazyImageLoading)
            LoadImage();
        else if (Document->Paged && s->Width().Relative() && s->Height().Relative())
            LoadImage();
    }
    if (ImageReady(HI)) {
        Width = HI->Width;
        Height = HI->Height;
        HasRatio = true;
        return true;
    }
    // With a CSS width, or while the image is still on its way, no substitute size is offered.
    if (SizeSet(*s, cspWidth, s->Width()) || (HI && HI->LoadState != 3))
        return false;
    float w = 16, h = 16;
    // The result can be ignored: on false, w and h keep their 16.
    AltBoxSize(*this, w, h);
    Width = int(w);
    Height = int(h);
    ContentWidth = w;
    ContentHeight = h;
    return true;
}

bool TImageElement::CalcLayout()
{
    const bool result = TElement::CalcLayout();
    // InnerWidth and InnerHeight are read after the inherited layout has run, replacing what
    // CalcImageSize or HasIntrinsicSize left.
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
    return result;
}

// ---------------------------------------------------------------------------
// Serialisation

template <class Fn> void TImageElement::WithEmbeddedSource(Fn&& Write)
{
    plat::String full;
    // The URI is rebuilt from the image's own bytes, so it needs both the stored head and an image
    // that still has its stream.
    if (!FInlinePrefix.empty() && HI && HI->GetStream())
        full = FInlinePrefix + FastBase64Encode(HI->AsBytes());
    else if (!HI && FUrl.starts_with(u"data:") && GetAttribute(u"src").empty())
        // The image was let go (the cache was freed): the address still
        // holds the data.
        full = FUrl;
    // The source is not embedded, or its data cannot be had: the element is written with "src" as
    // it stands.
    if (full.empty()) {
        Write();
        return;
    }
    const plat::String saved = GetAttribute(u"src");
    SetAttr(u"src", full);
    // The attribute is put back on both ways out, so a failed write does not leave the full data
    // in "src".
    try {
        Write();
    } catch (...) {
        SetAttr(u"src", saved);
        throw;
    }
    SetAttr(u"src", saved);
}

void TImageElement::FastInnerHTML(TFastString& FS)
{
    // The inherited writer has to run inside the call, while "src" holds the full URI.
    WithEmbeddedSource([&] { TElement::FastInnerHTML(FS); });
}

void TImageElement::FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock)
{
    WithEmbeddedSource([&] { TElement::FastFormattedHTML(FS, Level, Spaces, AfterBlock); });
}

// ---------------------------------------------------------------------------
// Other

plat::TObject* TImageElement::InternalObject()
{
    // The caller gets the cache's image, not a copy, and null before a fetch.
    return HI;
}

} // namespace qz
