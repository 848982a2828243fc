/*
 * Ties a page to the display list of its drawing, keeps their numbers in step and offers the page
 * as a vector image.
 */
#include "qzcanvas/record/metapage.h"

#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/paint/image.h"

namespace qz {

namespace {

// A picture drawn from a display list; it has nothing left to load.
class TQzMetaImage : public TQzImage {
public:
    TQzMetaImage() { FLoaded = true; }
};

} // namespace

TQzPageMeta::TQzPageMeta(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI)
    : TQzPage(AWidthMM, AHeightMM, ANumber, ADPI)
    , FMeta(std::make_unique<TQzMetaList>(true))
{
    FMeta->Page = ANumber - 1;
}

void TQzPageMeta::SetNumber(int32_t ANumber)
{
    Number = ANumber;
    FMeta->Page = ANumber - 1;
}

std::unique_ptr<TQzImage> TQzPageMeta::AsImage(int32_t, int32_t DPI)
{
    const double dpi = DPI ? DPI : 96;
    std::unique_ptr<TQzImage> image = TQzImageClassType::Of<TQzMetaImage>()->Create();
    image->IsVector = true;
    // The image uses the page's list without owning it, so the page must outlive the image.
    image->ShareMetaList(FMeta.get());
    // Millimetres to pixels: 210 mm at 96 DPI is 793.7, rounded to 794.
    image->Width = canvasdetail::RoundEven(double(WidthMM) * dpi / 25.4);
    image->Height = canvasdetail::RoundEven(double(HeightMM) * dpi / 25.4);
    return image;
}

TQzBytes TQzPageMeta::AsMetaFileBytes()
{
    return {};
}

} // namespace qz
