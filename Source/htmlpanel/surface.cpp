#include "htmlpanel/surface.h"

#include <map>
#include <mutex>

namespace qz {

namespace {

std::mutex GLock;
std::map<uintptr_t, TQzPanelSurface*>& Surfaces()
{
    static std::map<uintptr_t, TQzPanelSurface*> map;
    return map;
}

} // namespace

TQzPanelSurface::TQzPanelSurface(plat::IHostWindow& AWindow)
    : Window(AWindow)
{
    std::lock_guard lock(GLock);
    Surfaces()[Window.Handle()] = this;
}

TQzPanelSurface::~TQzPanelSurface()
{
    std::lock_guard lock(GLock);
    auto it = Surfaces().find(Window.Handle());
    if (it != Surfaces().end() && it->second == this)
        Surfaces().erase(it);
}

plat::TBitmap32& TQzPanelSurface::BackBuffer(int32_t, int32_t)
{
    // The window sizes its buffer to its client area, which is the view.
    return Window.BackBuffer();
}

void TQzPanelSurface::Present(const std::vector<plat::TRect>& DirtyRects, const plat::TRect&, int32_t, int32_t)
{
    // The window moved its pixels when it scrolled; what changed since
    // is what the canvas painted.
    if (!BeforePresent) {
        Window.Present(DirtyRects);
        return;
    }
    std::vector<plat::TRect> shown = DirtyRects;
    BeforePresent(Window.BackBuffer(), shown);
    Window.Present(shown);
}

TQzPanelSurface* FindPanelSurface(uintptr_t Handle)
{
    std::lock_guard lock(GLock);
    auto it = Surfaces().find(Handle);
    return it == Surfaces().end() ? nullptr : it->second;
}

void InstallPanelSurfaceLookup()
{
    SetDXWindowSurfaceLookup([](uintptr_t h) -> IQzDXWindowSurface* { return FindPanelSurface(h); });
}

} // namespace qz
