// The dock page: a row of icons that grow as the pointer comes near them.

#include <cmath>

#include "app/frames/pages.h"
#include "htmldraw/element/element.h"

namespace qz {

void fDockFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TDockFrame>(H); },
        u"Mac Dock", 10);
}

} // namespace qz
