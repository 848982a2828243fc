// The canvas page: a document painted on a bitmap of its own, without a
// panel, then shown in a plain paint box.

#include "app/frames/frames.h"
#include "htmldraw/document/document.h"
#include "htmlpanel/control.h"
#include "qzcanvasGDIP/bitmapgp.h"

namespace qz {

namespace {

class TPaintFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TPaintFrame() override { PaintBox1.reset(); }

    void Button1Click()
    {
        const int w = BoxWidth, h = BoxHeight;
        TQzDocument doc(nullptr, false);
        doc.Parse(u"This is <b>HTML</b> <span color=\"green\">text<span>", THtmlEncoding::heDefault, 0);
        TQzBitmapGP bitmap(w, h, true);
        bitmap.Pixels().Fill(0xFFFFFFFF);
        doc.Draw(&bitmap, plat::TRect(0, 0, w, h));
        plat::TBitmap32& screen = PaintBox1->BackBuffer();
        screen.CopyRect(bitmap.Pixels(), 0, 0, std::min(w, screen.Width()), std::min(h, screen.Height()), 0, 0);
        PaintBox1->Present({});
        Painted = true;
    }
    void PaintBox1Paint(plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty)
    {
        W.BackBuffer().FillRect(0, 0, W.ClientWidth(), W.ClientHeight(), 0xFFFFFFFF);
        W.Present(Dirty);
        Painted = false;
    }

    std::unique_ptr<plat::IHostWindow> PaintBox1;
    std::unique_ptr<TQzPanel> Button1;
    bool Painted = false;
    int BoxWidth = 400, BoxHeight = 200;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Painting on any canvas</h3><p>A document does not need a panel: the button below makes one, "
               u"parses a line of HTML and draws it straight onto the white paint box's canvas. The next time "
               u"the box repaints itself (cover the window, resize it) it fills itself white again.</p>";
    }
    void CreateControls() override
    {
        Button1 = std::make_unique<TQzPanel>(&FHost);
        Button1->SetColor(QzColorBtnFace);
        Button1->SetStyles(u"body {margin: 0} a {display: block; margin: 2px; padding: 5px 0; text-align: center; "
                           u"border: 1px solid #888; border-radius: 3px; background: #e8e8e8; color: black; "
                           u"text-decoration: none; font: 13px 'Segoe UI'} a:hover {background: #d8e8f8}");
        Button1->SetBounds(90, 34);
        Button1->SetParent(FWindow.get());
        Button1->OnUrlClick = [this](TElement*) { Button1Click(); };
        Button1->SetHTML(u"<a href=\"paint\" id=\"Button1\">Paint</a>");
        PaintBox1 = FHost.CreateWindow(FWindow.get(), 400, 200);
        PaintBox1->Events.OnPaint = [this](plat::IHostWindow& W, const std::vector<plat::TRect>& D) { PaintBox1Paint(W, D); };
    }
    void Arrange(const plat::TRect& Area) override
    {
        PaintBox1->SetPosition(Area.Left + 10, Area.Top + 10);
        BoxWidth = std::max(1, Area.Width() - 20), BoxHeight = std::max(1, Area.Height() - 64);
        PaintBox1->SetSize(BoxWidth, BoxHeight);
        PlacePanel(*Button1, Area.Left + 10, Area.Bottom - 44, 90, 34);
    }
};

} // namespace

void fPaintOnCanvasStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TPaintFrame>(H); },
        u"Canvas", 0);
}

} // namespace qz
