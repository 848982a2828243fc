/*
 * Works out a page's pixel size and orientation from millimetres and gives the base answers for
 * its picture: no image, and an exception from both metafile calls.
 */
#include "qzcanvas/paint/page.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "qzcanvas/paint/image.h"

namespace qz {

// A page 210 mm wide at 96 DPI gets 793.7, so 794 pixels. Equal sides count as portrait.
TQzPage::TQzPage(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI)
    : Number(ANumber)
    , WidthMM(AWidthMM)
    , HeightMM(AHeightMM)
    , WidthPx(int32_t(std::nearbyint(double(ADPI) * AWidthMM / 25.4)))
    , HeightPx(int32_t(std::nearbyint(double(ADPI) * AHeightMM / 25.4)))
    , DPI(ADPI)
    , Orientation(AWidthMM > AHeightMM ? TCSSOrientation::coLandscape : TCSSOrientation::coPortrait)
    , FClassType(TQzPageClassType::Of<TQzPage>())
{
}

std::unique_ptr<TQzImage> TQzPage::AsImage(int32_t, int32_t)
{
    return nullptr;
}

TQzBytes TQzPage::AsMetaFileBytes()
{
    MetafileError();
}

std::unique_ptr<plat::TObject> TQzPage::AsMetaFile()
{
    MetafileError();
}

void TQzPage::MetafileError() const
{
    throw plat::Exception(u"Metafile is not implemented for class " + ClassName());
}

} // namespace qz
