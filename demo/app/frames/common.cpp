#include <cmath>
#include <cstdio>

#include "app/frames/frames.h"

namespace qz {

void PlacePanel(TQzPanel& Panel, int X, int Y, int W, int H)
{
    Panel.SetBounds(std::max(1, W), std::max(1, H));
    if (Panel.Window())
        Panel.Window()->SetPosition(X, Y);
}

TPanelPageFrame::TPanelPageFrame(plat::IWindowHost& AHost)
    : TFrame(AHost)
    , QzPanel1(&AHost, this)
{
}

void TPanelPageFrame::CreateControls()
{
    QzPanel1.SetVerticalScrollBar(qsbAuto);
    // A zoomed page wraps again at the zoomed width; what stays wider than
    // the window (a wide table, an image) scrolls sideways.
    QzPanel1.SetHorizontalScrollBar(qsbAuto);
    QzPanel1.SetAdaptiveZoom(true);
    QzPanel1.SetParent(FWindow.get());
    QzPanel1.SetStyles(PageStyles());
    QzPanel1.SetHTML(PageHTML());
}

void TPanelPageFrame::Arrange(const plat::TRect& Area)
{
    PlacePanel(QzPanel1, Area.Left, Area.Top, Area.Width(), Area.Height());
}

double DockZoom(double D) { return std::max(1.0, (200.0 - D) / 200.0 + 1.0); }

plat::String DockZoomText(double Z)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", Z);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return plat::UTF8ToString(s);
}

} // namespace qz
