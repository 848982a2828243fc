// Image and background-image records.

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/record/metastream.h"

namespace qz {

// The source rectangle covers the whole image at its current size. Load passes no image, gets an
// empty rectangle and sets it afterwards.
TQzMetaImageRec::TQzMetaImageRec(TQzImage* AImage, const plat::TRectF& AR, float AOpacity)
    : Image(AImage)
    , RSource(0, 0, AImage ? float(AImage->Width) : 0, AImage ? float(AImage->Height) : 0)
    , RDest(AR)
    , Opacity(AOpacity)
{
}

TQzMetaImageRec::~TQzMetaImageRec() = default;

// Image then points at the owned object, so the drawing code uses one pointer for borrowed and
// owned images alike.
void TQzMetaImageRec::SetOwnImage(std::unique_ptr<TQzImage> AImage)
{
    FOwnImage = std::move(AImage);
    Image = FOwnImage.get();
}

TQzBytes TQzMetaImageRec::SourceBytes() const
{
    // Bytes once taken (by Unify or by reading) stay the source, also while
    // the record still holds an image that has no stream of its own.
    if (!ImageData.empty() || !Image)
        return ImageData;
    return Image->AsBytes();
}

// Builds a copy in the image class of the target canvas from the source bytes, for images it
// cannot take directly or that Unify has dropped. The copy takes over the recorded image's Width
// and Height while there is one. It belongs to the caller and is made anew on each draw; without
// bytes the result is null.
std::unique_ptr<TQzImage> TQzMetaImageRec::ForeignImage(TQzCanvas& Canvas) const
{
    const TQzBytes bytes = SourceBytes();
    if (bytes.empty())
        return nullptr;
    std::unique_ptr<TQzImage> image = Canvas.ClassType()->ImageClass()->CreateFromBytes(bytes);
    if (Image) {
        image->Width = Image->Width;
        image->Height = Image->Height;
    }
    return image;
}

// Image must not be null; both Draw methods test it first.
bool TQzMetaImageRec::Drawable(TQzCanvas& Canvas) const
{
    // Every canvas replays vector images, whatever their class.
    return Image->IsVector || Image->ClassType() == Canvas.ClassType()->ImageClass();
}

void TQzMetaImageRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    // Tested first, so an image outside the view is never decoded.
    if (!Canvas.DocumentRectInView(RDest))
        return;
    if (Image && Drawable(Canvas)) {
        Canvas.DrawImage(Image, RDest, Opacity * AOpacity);
        return;
    }
    std::unique_ptr<TQzImage> image = ForeignImage(Canvas);
    if (image && image->Loaded())
        Canvas.DrawImage(image.get(), RDest, Opacity * AOpacity);
}

void TQzMetaImageRec::Unify()
{
    if (!Image)
        return;
    // The bytes are fetched while Image is still valid. An image without a stream leaves ImageData
    // as it was, which keeps bytes taken earlier by Load.
    if (Image->GetStream())
        ImageData = Image->AsBytes();
    Image = nullptr;
    FOwnImage.reset();
}

void TQzMetaImageRec::SavetoStream(TQzMetaWriter& ST) const
{
    // Load depends on this order: both rectangles, the opacity, then the length and the bytes. The
    // kind in front is read by the list, which uses it to choose the loader.
    ST.WriteInt16(int16_t(TQzMetaKind::mkImage));
    ST.WriteRect(RSource);
    ST.WriteRect(RDest);
    ST.WriteSingle(Opacity);
    const TQzBytes bytes = SourceBytes();
    ST.WriteInt32(int32_t(bytes.size()));
    ST.WriteBytes(bytes.data(), bytes.size());
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaImageRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    const plat::TRectF source = ST.ReadRect();
    const plat::TRectF dest = ST.ReadRect();
    const float opacity = ST.ReadSingle();
    auto rec = std::make_unique<TQzMetaImageRec>(nullptr, dest, opacity);
    rec->RSource = source;
    // The bytes are kept next to the decoded image, so saving again or drawing on another canvas
    // class works from the same source.
    rec->ImageData = ST.ReadByteArray();
    rec->SetOwnImage(Context.CanvasClass->ImageClass()->CreateFromBytes(rec->ImageData));
    return rec;
}

// ---- Background image layer ----

namespace {

// The measure's pixels as a plain pixel value that no longer refers to the
// element's style (whose zoom it already holds) or to its boxes.
void Freeze(TMeasure& m)
{
    // The value is worked out while the style and boxes it may depend on are still attached. An
    // automatic measure stays automatic.
    if (!m.GetAuto())
        m.SetPixels(m.AsPixels());
    m.Style = nullptr;
    m.Parent = nullptr;
    m.Calc = nullptr;
}

} // namespace

TQzMetaFillImageRec::TQzMetaFillImageRec(const plat::TRectF& AR, TQzImage* AImage, float AOriginDeltaX,
    float AOriginDeltaY, const TElementBackground* ABackground, float AOpacity, float ARadius)
    : TQzMetaImageRec(AImage, AR, AOpacity)
    , OriginDeltaX(AOriginDeltaX)
    , OriginDeltaY(AOriginDeltaY)
    , Radius(ARadius)
{
    if (!ABackground)
        return;
    // A copy of its own lets the record outlive the element it was drawn for. With no background
    // given, the pointer stays null and is passed on that way.
    Background = std::make_unique<TElementBackground>();
    Background->Assign(*ABackground);
    for (TMeasure* m : { &Background->SizeX, &Background->SizeY, &Background->PositionX, &Background->PositionY })
        Freeze(*m);
}

void TQzMetaFillImageRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    if (Image && Drawable(Canvas)) {
        Canvas.FillImage(RDest, Image, OriginDeltaX, OriginDeltaY, Background.get(), Opacity * AOpacity, Radius);
        return;
    }
    if (std::unique_ptr<TQzImage> image = ForeignImage(Canvas))
        Canvas.FillImage(RDest, image.get(), OriginDeltaX, OriginDeltaY, Background.get(), Opacity * AOpacity, Radius);
}

} // namespace qz
