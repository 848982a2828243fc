#pragma once
// The default canvas's off-screen bitmap: the GDI+ back end's 32-bit bitmap
// as it is.

#include "qzcanvasGDIP/bitmapgp.h"

namespace qz {

class TQzBitmapDX : public TQzBitmapGP {
public:
    TQzBitmapDX(int32_t AWidth, int32_t AHeight, bool DIB)
        : TQzBitmapGP(AWidth, AHeight, DIB)
    {
    }
    TQzBitmapDX(int32_t AWidth, int32_t AHeight, plat::TBitmap32&& Room)
        : TQzBitmapGP(AWidth, AHeight, std::move(Room))
    {
    }
};

} // namespace qz
