// The dock page: a row of icons that grow as the pointer comes near them.

#include <cmath>

#include "app/frames/frames.h"
#include "htmldraw/element/element.h"

namespace qz {

namespace {

class TDockFrame;

// The dock panel: its pointer moves reach the frame (the panel's
// OnMouseMove).
class TDockPanel : public TFramePanel {
public:
    TDockPanel(plat::IWindowHost* AHost, plat::TObject* AOwner)
        : TFramePanel(AHost, AOwner)
    {
    }
    void MouseMove(plat::TShiftState Shift, int X, int Y) override
    {
        TQzPanel::MouseMove(Shift, X, Y);
        if (OnMouseMove)
            OnMouseMove(Shift, X, Y);
    }
    std::function<void(plat::TShiftState Shift, int X, int Y)> OnMouseMove;
};

class TDockFrame : public TFrame {
public:
    explicit TDockFrame(plat::IWindowHost& AHost)
        : TFrame(AHost)
        , DockPanel(&AHost, this)
    {
    }
    ~TDockFrame() override { DockPanel.SetParent(nullptr); }

    void DockPanelMouseMove(plat::TShiftState, int X, int Y)
    {
        if (plat::TPoint(X, Y) == LastP)
            return;
        LastP = plat::TPoint(X, Y);
        TQzDocument* doc = DockPanel.Document();
        if (!doc || !DockPanel.Window())
            return;
        const plat::TPoint s = DockPanel.Window()->ClientToScreen(plat::TPoint(X, Y));
        const plat::TPoint p = DockPanel.Screen2Doc(s.X, s.Y);
        TElement* dock = nullptr;
        for (TQzNode* n = doc->NextNode(); n && !dock; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == u"dock")
                dock = e;
        if (!dock)
            return;
        for (int i = 0; i < dock->Count(); ++i) {
            auto* child = dynamic_cast<TElement*>(dock->GetNode(i));
            if (!child || child->Tag() != u"a")
                continue;
            plat::TRectF r = child->Rects(0);
            const float dx = std::round(child->RealLeft()), dy = std::round(child->RealTop());
            const double cx = (r.Left + r.Right) / 2 + dx, cy = (r.Top + r.Bottom) / 2 + dy;
            const double d = std::hypot(double(p.X) - cx, double(p.Y) - cy);
            child->AddCSS(u"zoom: " + DockZoomText(DockZoom(d)), false, 0);
        }
        doc->SetChanged(true);
        doc->SetNeedRecalc(true);
        DockPanel.Repaint();
    }

    TDockPanel DockPanel;
    plat::TPoint LastP { -1, -1 };

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Mac-style dock</h3><p>Move the pointer along the row of icons: each grows as the pointer "
               u"comes near it, to twice its size under the pointer (the page sets the CSS zoom of each icon "
               u"as the pointer moves).</p>";
    }
    void CreateControls() override
    {
        DockPanel.Images = [](int Index) { return SideBarIcon(Index); };
        DockPanel.SetStyles(u"body {background: linear-gradient(#9ab, #456); margin: 0; height: 100%} "
                            u"#dock {position: absolute; left: 40px; bottom: 20px; padding: 6px 10px; "
                            u"background: rgba(255, 255, 255, 0.3); border-radius: 12px; white-space: nowrap} "
                            u"#dock a {display: inline-block; margin: 0 4px; vertical-align: bottom} "
                            u"#dock img {width: 48px; height: 48px; background: #333; border-radius: 10px}");
        DockPanel.OnMouseMove = [this](plat::TShiftState s, int x, int y) { DockPanelMouseMove(s, x, y); };
        DockPanel.SetParent(FWindow.get());
        plat::String html = u"<div id=\"dock\">";
        for (int i = 0; i < 12; ++i)
            html += u"<a><img src=\"" + plat::IntToStr(i) + u"\"></a>";
        DockPanel.SetHTML(html + u"</div>");
    }
    void Arrange(const plat::TRect& Area) override
    {
        PlacePanel(DockPanel, Area.Left, Area.Top, Area.Width(), Area.Height());
    }
};

} // namespace

void fDockFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TDockFrame>(H); },
        u"Mac Dock", 10);
}

} // namespace qz
