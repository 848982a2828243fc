#pragma once
// The demo program's main form and its frame registry. Each demo page is a
// frame registered at start-up; every registration appends one icon link
// to the side bar's HTML, and the frame itself is made the first time its
// link is clicked, then only hidden and shown, so each page keeps its state.

#include <functional>
#include <memory>
#include <vector>

#include "htmlpanel/panel.h"
#include "platform/host/host.h"

namespace qz {

class TFrame;

// The form's client size and the side bar's width.
inline constexpr int FormClientWidth = 1283, FormClientHeight = 840, SideBarWidth = 105;

// A panel that names its frame as the page script's "form".
class TFramePanel : public TQzPanel {
public:
    TFramePanel(plat::IWindowHost* AHost, plat::TObject* AOwner)
        : TQzPanel(AHost)
        , Owner(AOwner)
    {
    }
    plat::TObject* ScriptOwner() override { return Owner; }
    plat::TObject* Owner;
};

// A demo page: a child window of the form's content area with a start
// panel on top (grey, white text, as high as its text) and the page's
// controls below it.
class TFrame : public plat::TObject {
public:
    explicit TFrame(plat::IWindowHost& AHost);
    ~TFrame() override;
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    // Makes the window inside Parent, Width x Height, and the page's
    // controls.
    void SetParent(plat::IHostWindow* Parent, int Width, int Height);
    void SetBounds(int Width, int Height);
    void SetVisible(bool Value);
    bool Visible() const;
    plat::IHostWindow* Window() const { return FWindow.get(); }
    plat::IWindowHost& Host() const { return FHost; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    TFramePanel StartPanel;

protected:
    // The introduction shown in the start panel.
    virtual plat::String Introduction() const = 0;
    // Makes the page's controls in the frame's window.
    virtual void CreateControls() = 0;
    // Places them in the rectangle under the start panel.
    virtual void Arrange(const plat::TRect& Area) = 0;
    void Relayout();

    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> FWindow;
    int FWidth = 800, FHeight = 600;
    bool FArranging = false;
};

// The class reference of a frame: makes one (no owner).
using TFrameClass = std::unique_ptr<TFrame> (*)(plat::IWindowHost& Host);

struct TFrameEntry {
    TFrameClass FrameClass = nullptr;
    std::unique_ptr<TFrame> Instance;
};

// The registry (index = the frame's id) and the side bar's page text.
std::vector<TFrameEntry>& FrameRegistry();
plat::String& SideBarHTML();
// One entry and one link "<a class="item" id="ID"><img src="IMAGE"/><br>CAPTION</a>".
void RegisterFrame(TFrameClass FrameClass, const plat::String& Caption, int ImageIndex);
// Empties both (what the unit's end does).
void ClearFrameRegistry();

// The side bar's style sheet and the start panel's.
extern const char16_t* const SideBarStyles;
extern const char16_t* const StartPanelStyles;
extern const char16_t* const WelcomePage;

// The 24 x 24 icons of the side bar (white glyphs of the icon font, alpha
// from their coverage) as PNG bytes; empty for an unknown index.
TQzBytes SideBarIcon(int Index);

class TForm1 : public plat::TObject {
public:
    explicit TForm1(plat::IWindowHost& AHost);
    ~TForm1() override;

    void FormCreate(plat::TObject* Sender);
    void SideBarPanelUrlClick(TElement* Sender);
    void StartPanelUrlClick(TElement* Sender);
    void Show();
    void Resize(int Width, int Height);

    plat::IHostWindow* Window() const { return FWindow.get(); }
    // The side-bar link whose id is Id (nil when there is none).
    TElement* SideBarLink(int Id) const;

    std::unique_ptr<TQzPanel> SideBarPanel;
    std::function<TQzBytes(int Index)> ImageList1;
    // The content area: a lowered frame that the pages fill.
    std::unique_ptr<plat::IHostWindow> Panel1;
    std::unique_ptr<TQzPanel> StartPanel;
    TFrame* CurrentFrame = nullptr;
    TElement* LastElement = nullptr;
    // Runs after a page was shown (the smoke test and the benchmark wait
    // for it).
    std::function<void(int Id)> OnFrameShown;

private:
    void PaintPanel1(plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty);
    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> FWindow;
    // The pages' size inside the content area's frame.
    int FContentWidth = FormClientWidth - SideBarWidth - 2, FContentHeight = FormClientHeight - 2;
};


} // namespace qz
