// The end of an interactive resize of an image: the new size into its own
// CSS and attributes, or, when the sizing started with Shift held, the
// image cropped to the dragged rectangle and embedded as a PNG.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/images/imageready.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/replaced/replaced_p.h"
#include "platform/core/streams.h"
#include "qzcanvas/export/docconverter.h"
#include "qzutils/base64.h"

namespace qz {

namespace {

constexpr char16_t kPNGPrefix[] = u"data:image/png;base64,";

// The image's pixels through the registered converter, by the format of
// its bytes; nil for a format it cannot decode.
std::unique_ptr<TQzBitmapData> DecodeImage(IQzImageConverter& Conv, TQzImage& Image)
{
    const TQzBytes bytes = Image.AsBytes();
    std::unique_ptr<TQzBitmapData> res;
    bool ok = false;
    if (TQzImage::IsBMP(bytes)) {
        // The pixels follow the 14-byte file header.
        constexpr size_t kFileHeader = 14;
        if (bytes.size() <= kFileHeader)
            return nullptr;
        plat::TMemoryStream st(std::string(bytes.begin() + kFileHeader, bytes.end()));
        res = std::make_unique<TQzBitmapData>(1, 1, 24);
        res->LoadfromDIB(st, {}, 24, true);
        ok = true;
    } else if (TQzImage::IsJPEG(bytes))
        ok = Conv.DecodeJPEG(bytes, res);
    else if (TQzImage::IsPNG(bytes))
        ok = Conv.DecodePNG(bytes, res);
    else if (TQzImage::IsGIF(bytes))
        ok = Conv.DecodeGIF(bytes, res);
    return ok ? std::move(res) : nullptr;
}

} // namespace

void TImageElement::ApplyUserSize()
{
    if (Document && Document->SizingFreeAspect) {
        // A crop that cannot be made changes nothing.
        try {
            CropToSizingRect();
        } catch (const std::exception&) {
        }
    } else
        ApplyCSSSize();
    SetUserWidth(0);
    SetUserHeight(0);
    Flags.Exclude(efHSizeTracking);
    Flags.Exclude(efVSizeTracking);
}

void TImageElement::ApplyCSSSize()
{
    TElementStyle* s = Style();
    if (!s)
        return;
    const auto side = [](int User, float Content, TMeasure M) {
        if (User > 0)
            return User;
        return M.GetAuto() ? int(std::lround(Content)) : 0;
    };
    const int w = side(UserWidth(), ContentWidth, s->Width());
    const int h = side(UserHeight(), ContentHeight, s->Height());
    if (w > 0) {
        AddCSS(u"width:" + plat::IntToStr(w) + u"px;", true, 0);
        SetAttr(u"width", plat::IntToStr(w));
    }
    if (h > 0) {
        AddCSS(u"height:" + plat::IntToStr(h) + u"px;", true, 0);
        SetAttr(u"height", plat::IntToStr(h));
    }
    NotifyChange(this, 1, 0);
}

bool TImageElement::CropToSizingRect()
{
    // The picture fills the content box: the dragged rectangle is cut to
    // it and measured in the image's pixels from its corner.
    const plat::TRectF O = InnerRect(), S = GetSizingRect();
    const plat::TRectF C { std::max(O.Left, S.Left), std::max(O.Top, S.Top), std::min(O.Right, S.Right),
        std::min(O.Bottom, S.Bottom) };
    const float ow = O.Right - O.Left, oh = O.Bottom - O.Top;
    if (ow <= 0 || oh <= 0 || C.Right <= C.Left || C.Bottom <= C.Top)
        return false;
    if (std::abs((C.Right - C.Left) - ow) <= 1 && std::abs((C.Bottom - C.Top) - oh) <= 1)
        return false;
    const IQzImageConverterPtr conv = TQzDocumentConverter::ImageConverter();
    if (!conv || !ImageReady(HI) || HI->Width <= 0 || HI->Height <= 0)
        return false;
    std::unique_ptr<TQzBitmapData> pixels = DecodeImage(*conv, *HI);
    if (!pixels)
        return false;
    const float sx = float(pixels->Width()) / ow, sy = float(pixels->Height()) / oh;
    const auto px = [](float v, int Max) { return std::clamp(int(std::lround(v)), 0, Max); };
    const plat::TRect crop { px((C.Left - O.Left) * sx, pixels->Width()), px((C.Top - O.Top) * sy, pixels->Height()),
        px((C.Right - O.Left) * sx, pixels->Width()), px((C.Bottom - O.Top) * sy, pixels->Height()) };
    if (crop.Right <= crop.Left || crop.Bottom <= crop.Top)
        return false;
    pixels->Crop(crop);
    TQzBytes png;
    if (!conv->EncodePNG(*pixels, png) || png.empty())
        return false;
    // The cropped picture is the element's embedded image from now on.
    FInlinePrefix = kPNGPrefix;
    FUrl = FInlinePrefix + FastBase64Encode(png);
    HI = Document->GetImage(FUrl, this);
    SetAttr(u"src", u"");
    SetContent({});
    Document->SetNeedRecalc(true);
    return true;
}

} // namespace qz
