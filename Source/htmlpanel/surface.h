#pragma once
// The back buffer of a panel's window as the default canvas draws into it:
// the window keeps its frame (scrolling moves its pixels), so the canvas
// repaints only what the scene marks.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/host.h"
#include "qzcanvasdx/canvasdx.h"

namespace qz {

class TQzPanelSurface : public IQzDXWindowSurface {
public:
    explicit TQzPanelSurface(plat::IHostWindow& AWindow);
    ~TQzPanelSurface() override;
    plat::TBitmap32& BackBuffer(int32_t Width, int32_t Height) override;
    bool KeepsFrame() const override { return true; }
    void Present(const std::vector<plat::TRect>& DirtyRects, const plat::TRect& ScrollRect, int32_t dx, int32_t dy) override;
    plat::IHostWindow& Window;
    // Draws over the canvas's picture before it shows (the rectangles it
    // draws are added to those shown).
    std::function<void(plat::TBitmap32&, std::vector<plat::TRect>&)> BeforePresent;
};

// Installs the canvas's lookup of window surfaces (once).
void InstallPanelSurfaceLookup();
// The surface of a window handle; nil for none.
TQzPanelSurface* FindPanelSurface(uintptr_t Handle);

} // namespace qz
