#include "qzcanvasdx/imagedx.h"

#include "platform/graphics/drawing.h"

namespace qz {

const plat::TBitmap32* TQzImageDX::PrepareImageBitmap(int32_t W, int32_t H, int64_t ContextVersion)
{
    const plat::TBitmap32& source = Bitmap();
    if (source.Empty())
        return nullptr;
    if (FHasPrepared && FPreparedFor == ContextVersion
        && (FPrepared.Width() >= W - 2 || FPrepared.Width() >= source.Width()))
        return &FPrepared;
    ++Prepared;
    FPreparedFor = ContextVersion;
    FHasPrepared = true;
    if (W == source.Width() || W <= 0 || H <= 0) {
        FPrepared = source;
        return &FPrepared;
    }
    FPrepared = plat::TBitmap32(W, H);
    plat::TDrawContext dc(FPrepared);
    dc.SetCopyMode(true);
    dc.DrawBitmap(source, { 0, 0, double(source.Width()), double(source.Height()) }, { 0, 0, double(W), double(H) }, 1,
        plat::TFilter::Good);
    return &FPrepared;
}

} // namespace qz
