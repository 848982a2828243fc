#pragma once
// The demo pages. Each unit's start-up registers its frame with the main
// form's registry; the program calls them in the order of its pages.

#include <memory>

#include "app/UnitMain.h"

namespace qz {

void fPaintOnCanvasStartup();
void fLabelFrameStartup();
void fListBoxStartup();
void fComboFrameStartup();
void fPanelFrameStartup();
void fTreeViewStartup();
void fCharmapStartup();
void fSVGFrameStartup();
void fMetroFrameStartup();
void fScriptsFrameStartup();
void fDockFrameStartup();
void fFontAwesomeStartup();
void fHintsStartup();

// Places a panel's window at (X, Y) in its parent, W x H.
void PlacePanel(TQzPanel& Panel, int X, int Y, int W, int H);

// A page whose whole content is one panel under the start panel.
class TPanelPageFrame : public TFrame {
public:
    explicit TPanelPageFrame(plat::IWindowHost& AHost);
    TFramePanel QzPanel1;

protected:
    virtual plat::String PageHTML() const = 0;
    virtual plat::String PageStyles() const { return {}; }
    void CreateControls() override;
    void Arrange(const plat::TRect& Area) override;
};

// The dock's zoom of an icon whose centre is D document pixels from the
// pointer: (200 - D) / 200 + 1, never below 1.
double DockZoom(double D);
// The zoom as the inline style's text: at most two decimals, "." as the
// separator, no trailing zeros ("2", "1.5", "1.25").
plat::String DockZoomText(double Z);

// The list box page's generated item (time as "dd.mm.yyyy hh:nn:ss").
plat::String ListBoxItem(double Time, int Number);

} // namespace qz
