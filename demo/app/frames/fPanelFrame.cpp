// The panel page: the viewer's features on a long sample document, list
// items that extend the popup menu, and links whose page script calls the
// frame's published methods: the print preview and saving as PDF.

#include "app/frames/frames.h"
#include "htmldraw/document/printpreview.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/paint/page.h"

namespace qz {

namespace {

// The print preview: the recorded pages of a print document shown as
// pictures, one to a sheet, in a window of their own.
class TPreviewWindow {
public:
    TPreviewWindow(plat::IWindowHost& Host, std::unique_ptr<TQzDocument> APrintDoc, const plat::String& Title, int W,
        int H)
        : PrintDoc(std::move(APrintDoc))
        , Panel(&Host)
    {
        Window = Host.CreateWindow(nullptr, W, H);
        Window->SetTitle(Title);
        Panel.SetColor(0xFF808080);
        Panel.SetVerticalScrollBar(qsbAuto);
        Panel.SetBounds(W, H);
        Panel.Images = [this](int Index) { return PageImage(Index); };
        Panel.SetParent(Window.get());
        Window->Events.OnResize = [this](plat::IHostWindow& Wnd) { Panel.SetBounds(Wnd.ClientWidth(), Wnd.ClientHeight()); };
        Panel.SetHTML(GeneratePrintPreviewTemplate(PrintDoc.get(), 60, 1, 1, false));
        Window->SetVisible(true);
    }
    ~TPreviewWindow()
    {
        Panel.SetParent(nullptr);
        Window.reset();
    }
    TQzBytes PageImage(int Index)
    {
        TQzCanvas* pages = PrintDoc->Surface.get();
        if (!pages || Index < 0 || Index >= pages->PageCount())
            return {};
        TQzPage* page = pages->GetPage(Index);
        const std::unique_ptr<TQzImage> image = page->AsImage(page->WidthPx, page->DPI);
        return image ? image->AsBytes() : TQzBytes();
    }
    std::unique_ptr<TQzDocument> PrintDoc;
    std::unique_ptr<plat::IHostWindow> Window;
    TQzPanel Panel;
};

const char16_t* const kSample = uR"html(<h1>The HTML panel</h1>
<p>The panel shows one document in a window: it scrolls with the wheel, the bars and the keys (smoothly),
zooms with Ctrl and the wheel, selects text with the mouse, follows links and in-page jumps, shows hints and
finds text (Ctrl+F).</p>
<p><a href="#" onclick="Form.PrintPreview()">Print preview</a> &nbsp;
<a href="#" onclick="Form.SaveToPDF()">Save as PDF</a></p>
<h2>Popup menus from the page</h2>
<ul>
<li title="Right-click me">Right-click this item: its menu has two extra entries.
<popup-menu><item caption="Say hello" name="hello"/><item caption="Say goodbye" name="bye"/></popup-menu></li>
<li>And this one has another.<popup-menu><item caption="Another entry" name="other"/></popup-menu></li>
</ul>
<h2 id="sample">A long document</h2>
)html";

plat::String SampleDocument()
{
    plat::String s = kSample;
    for (int i = 1; i <= 40; ++i) {
        s += u"<h3>Section " + plat::IntToStr(i) + u"</h3><p>This paragraph is part of a long sample document, "
            u"long enough to scroll and to fill several printed pages. It has <b>bold</b>, <i>italic</i> and "
            u"<span style=\"color: #369\">coloured</span> words, and a <a href=\"#sample\">jump back</a> to the "
            u"heading of the sample.</p>";
        if (i % 8 == 0)
            s += u"<table border=1 cellpadding=4 style=\"border-collapse: collapse\"><tr><th>Column A</th><th>"
                 u"Column B</th><th>Column C</th></tr><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td><td>"
                 u"5</td><td>6</td></tr></table>";
    }
    return s;
}

} // namespace

class TPanelFrame : public TFrame {
public:
    explicit TPanelFrame(plat::IWindowHost& AHost)
        : TFrame(AHost)
        , QzPanel1(&AHost, this)
    {
    }
    ~TPanelFrame() override
    {
        Preview.reset();
        QzPanel1.SetParent(nullptr);
    }

    void PrintPreview()
    {
        Preview.reset();
        Preview = std::make_unique<TPreviewWindow>(FHost, PrintDocument(), u"Print Preview", 1200, 800);
    }
    void SavetoPDF()
    {
        plat::String name;
        if (!FHost.SaveFileDialog(name, u"*.pdf|*.pdf|*.*|*.*"))
            return;
        SaveDocumentToPDF(name);
    }
    // What SavetoPDF does once the file is chosen.
    void SaveDocumentToPDF(const plat::String& FileName)
    {
        const std::unique_ptr<TQzDocument> doc = PrintDocument();
        doc->Surface->SavetoPDF(FileName);
    }
    // The panel's HTML parsed again on its print canvas class, laid out and
    // paged.
    std::unique_ptr<TQzDocument> PrintDocument()
    {
        TQzCanvasClass cls = QzPanel1.Document() ? QzPanel1.Document()->CanvasClass() : nullptr;
        auto doc = std::make_unique<TQzDocument>(cls ? cls->PrintCanvasClass() : nullptr, false);
        doc->Parse(QzPanel1.GetHTMLText(), THtmlEncoding::heDefault, 0);
        doc->Recalc();
        doc->GeneratePagesForPrint(0, 0, false);
        return doc;
    }

    TFramePanel QzPanel1;
    std::unique_ptr<TPreviewWindow> Preview;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>HTML panel</h3><p>The viewer control itself, with its popup menu extended by the page, "
               u"print preview and PDF export called from the page's script.</p>";
    }
    void CreateControls() override
    {
        QzPanel1.SetVerticalScrollBar(qsbAuto);
        QzPanel1.SetEnableSelection(true);
        QzPanel1.SetParent(FWindow.get());
        QzPanel1.SetStyles(u"body {font-family: 'Segoe UI'; font-size: 14px; margin: 12px}");
        QzPanel1.SetHTML(SampleDocument());
    }
    void Arrange(const plat::TRect& Area) override
    {
        PlacePanel(QzPanel1, Area.Left, Area.Top, Area.Width(), Area.Height());
    }
};

void fPanelFrameStartup()
{
    static const bool described = [] {
        plat::RegisterClass<TPanelFrame>(u"TPanelFrame")
            .Method(u"PrintPreview", &TPanelFrame::PrintPreview)
            .Method(u"SavetoPDF", &TPanelFrame::SavetoPDF);
        return true;
    }();
    (void)described;
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TPanelFrame>(H); },
        u"Panel", 7);
}

} // namespace qz
