/*
 * Holds demo pages as frames that make their controls in CreateControls, place them in Arrange and
 * get their events through lambdas or calls from the page's own script. The scripts and dock pages
 * look up elements afresh in the panel's document, alter them in place, then flag the document for
 * a new layout and repaint. The canvas page works without a panel for its drawing and goes through
 * a bitmap instead. Controls hold callbacks into their frame, so the frames free or detach them
 * before the TFrame base goes.
 */
#pragma once
// The demo pages that tests and benchmarks reach into (their controls and
// handlers); the other pages stay inside their units.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/frames/frames.h"
#include "htmldraw/element/element.h"
#include "htmlpanel/checkbox.h"
#include "htmlpanel/combobox.h"
#include "htmlpanel/combolist.h"
#include "htmlpanel/control.h"
#include "htmlpanel/metropanel.h"
#include "htmlpanel/speedbutton.h"
#include "htmlvtree/htmlvtree.h"
#include "qzeditcore/editservices.h"
#include "qzxml/xmlnode.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/paint/page.h"
#include "qzcanvasGDIP/bitmapgp.h"

namespace qz {

// The canvas page: Button1Click paints a document on the paint box,
// PaintBox1Paint fills it white again.
class TPaintFrame : public TFrame {
public:
    using TFrame::TFrame;
    // The paint box goes first, as its OnPaint handler holds this frame and writes Painted.
    ~TPaintFrame() override { PaintBox1.reset(); }

    // Draws outside the paint cycle: the document is painted on a bitmap, copied to the window's
    // back buffer and presented. Nothing keeps the picture, so the next PaintBox1Paint wipes it.
    void Button1Click()
    {
        const int w = BoxWidth, h = BoxHeight;
        TQzDocument doc(nullptr, false);
        doc.Parse(u"This is <b>HTML</b> <span color=\"green\">text<span>", THtmlEncoding::heDefault, 0);
        TQzBitmapGP bitmap(w, h, true);
        // The sample line sets no background of its own; the white under the text comes from this
        // fill.
        bitmap.Pixels().Fill(0xFFFFFFFF);
        doc.Draw(&bitmap, plat::TRect(0, 0, w, h));
        plat::TBitmap32& screen = PaintBox1->BackBuffer();
        // The copy is cut to the smaller of the two sizes, because BoxWidth and BoxHeight are the
        // sizes asked for and the back buffer may differ.
        screen.CopyRect(bitmap.Pixels(), 0, 0, std::min(w, screen.Width()), std::min(h, screen.Height()), 0, 0);
        PaintBox1->Present({});
        Painted = true;
    }
    void PaintBox1Paint(plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty)
    {
        // The whole client area is filled even if a small part is dirty, so no remnant of the
        // document stays in the buffer.
        W.BackBuffer().FillRect(0, 0, W.ClientWidth(), W.ClientHeight(), 0xFFFFFFFF);
        W.Present(Dirty);
        Painted = false;
    }

    std::unique_ptr<plat::IHostWindow> PaintBox1;
    std::unique_ptr<TQzPanel> Button1;
    // True from the end of Button1Click until the box next paints itself white.
    bool Painted = false;
    // The start values match the size given to CreateWindow; Arrange replaces them, and the next
    // Button1Click lays the document out to the new size.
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
        // The element is ignored because the button's page has a single link.
        Button1->OnUrlClick = [this](TElement*) { Button1Click(); };
        Button1->SetHTML(u"<a href=\"paint\" id=\"Button1\">Paint</a>");
        PaintBox1 = FHost.CreateWindow(FWindow.get(), 400, 200);
        PaintBox1->Events.OnPaint = [this](plat::IHostWindow& W, const std::vector<plat::TRect>& D) { PaintBox1Paint(W, D); };
    }
    void Arrange(const plat::TRect& Area) override
    {
        PaintBox1->SetPosition(Area.Left + 10, Area.Top + 10);
        // The 64 is the margin of 10 above, the gap of 10, the button's 34 and the margin of 10
        // below: in an area 264 high the box spans 10 to 210 and the button 220 to 254.
        BoxWidth = std::max(1, Area.Width() - 20), BoxHeight = std::max(1, Area.Height() - 64);
        PaintBox1->SetSize(BoxWidth, BoxHeight);
        PlacePanel(*Button1, Area.Left + 10, Area.Bottom - 44, 90, 34);
    }
};

// The panel page's long sample document.
plat::String PanelSampleDocument();

// The panel page; its page script calls PrintPreview and SavetoPDF.
class TPanelFrame : public TFrame {
public:
    explicit TPanelFrame(plat::IWindowHost& AHost)
        : TFrame(AHost)
        , QzPanel1(&AHost, this)
    {
    }
    // The panel is a direct member and cannot be freed early like the controls held by pointer, so
    // it is taken off FWindow while the frame is still whole.
    ~TPanelFrame() override { QzPanel1.SetParent(nullptr); }

    // The modal print preview of the panel's document; the demo goes on
    // when it closes.
    void PrintPreview()
    {
        if (QzPanel1.Document())
            ShowDocumentPreview(QzPanel1.Document(), plat::String(), u"Print Preview", 1200, 800);
    }
    void SavetoPDF()
    {
        plat::String name;
        // A cancelled dialog ends the call before any document is built or file written.
        if (!FHost.SaveFileDialog(name, u"*.pdf|*.pdf|*.*|*.*"))
            return;
        SaveDocumentToPDF(name);
    }
    // What SavetoPDF does once the file is chosen.
    void SaveDocumentToPDF(const plat::String& FileName)
    {
        // Works on a second document, so paging for print leaves the one on the screen with its
        // own layout.
        const std::unique_ptr<TQzDocument> doc = PrintDocument();
        doc->Surface->SavetoPDF(FileName);
    }
    // The panel's HTML parsed again on its print canvas class, laid out and
    // paged.
    std::unique_ptr<TQzDocument> PrintDocument()
    {
        // The print class is derived from the canvas class the panel's document uses; without a
        // document, a null class is passed on.
        TQzCanvasClass cls = QzPanel1.Document() ? QzPanel1.Document()->CanvasClass() : nullptr;
        auto doc = std::make_unique<TQzDocument>(cls ? cls->PrintCanvasClass() : nullptr, false);
        doc->Parse(QzPanel1.GetHTMLText(), THtmlEncoding::heDefault, 0);
        // The order counts: paging splits a finished layout, and the layout needs the parsed
        // content.
        doc->Recalc();
        doc->GeneratePagesForPrint(0, 0, false);
        return doc;
    }

    TFramePanel QzPanel1;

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
        QzPanel1.SetHTML(PanelSampleDocument());
    }
    void Arrange(const plat::TRect& Area) override
    {
        PlacePanel(QzPanel1, Area.Left, Area.Top, Area.Width(), Area.Height());
    }
};

// The scripts page: its rows, buttons and links call these from the page.
class TScriptsFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

    // Selects or unselects the Index-th row (from 0); answers the change of
    // the count.
    int ToggleRow(int Index)
    {
        const std::vector<TElement*> rows = Rows();
        // An index outside the rows answers 0, so the script's sum stays as it was and nothing is
        // restyled.
        if (Index < 0 || Index >= int(rows.size()))
            return 0;
        TElement* row = rows[size_t(Index)];
        // The class attribute is the only record of the selection. A row with any other class
        // counts as unselected, and Mark overwrites that class.
        const bool on = row->StyleClass() != u"selected";
        Mark(row, on);
        Changed();
        // The page adds this to its count: with two rows selected, a click on a third gives 2 + 1
        // = 3, and a second click on it 3 - 1 = 2.
        return on ? 1 : -1;
    }
    // Every row selected (or none); answers the count.
    int SelectAll(bool Value)
    {
        int n = 0;
        for (TElement* row : Rows()) {
            Mark(row, Value);
            ++n;
        }
        Changed();
        // The page assigns this result instead of adding it, so the count is right whatever was
        // selected before: 6 for the six rows, or 0.
        return Value ? n : 0;
    }
    void ShowCount(int Count)
    {
        // Only 1 takes the singular: "1 row selected", but "0 rows selected". The script passes
        // its count in; the rows are not counted here.
        if (TElement* e = ById(u"counter"))
            e->SetInnerText(plat::IntToStr(Count) + (Count == 1 ? u" row selected" : u" rows selected"));
        Changed();
    }
    void ShowPicture(int Index)
    {
        // Replaces the earlier picture. The index goes into src as text and is resolved by the
        // Images callback set in CreateControls.
        if (TElement* e = ById(u"picture"))
            e->SetInnerHTML(u"<img src=\"" + plat::IntToStr(Index) + u"\" style=\"background: #555; padding: 8px; "
                            u"border-radius: 6px; width: 48px; height: 48px\">");
        Changed();
    }

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Scripts</h3><p>The page below carries its own script: clicking a row selects it and the "
               u"script keeps count; the buttons select all rows or none; the links choose a picture.</p>";
    }
    plat::String PageStyles() const override
    {
        return u"body {font-family: 'Segoe UI'; font-size: 14px; margin: 10px} table {border-collapse: collapse; "
               u"width: 420px} td {border: 1px solid #ccc; padding: 4px 8px} tr {cursor: pointer} "
               u"tr.selected td {background: #369; color: white} .button {display: inline-block; padding: 4px 10px; "
               u"margin: 8px 6px 8px 0; border: 1px solid #888; border-radius: 3px; background: #eee; color: black; "
               u"text-decoration: none} #counter {font-weight: bold; color: #369}";
    }
    plat::String PageHTML() const override
    {
        // The script's count starts at 0 and must agree with the text of the counter paragraph,
        // which is not written by ShowCount until the first click.
        plat::String s = u"<script type=\"text/zeradidez\">var count: integer; begin count := 0 end</script>"
                         u"<p id=\"counter\">0 rows selected</p><table>";
        const char16_t* const fruits[] = { u"Apples", u"Pears", u"Plums", u"Cherries", u"Grapes", u"Lemons" };
        int n = 0;
        for (const char16_t* f : fruits) {
            // Calls count from 0 and the visible column from 1: "Pears" shows 2 and calls
            // ToggleRow(1). The index must equal the row's place among the table rows that Rows
            // collects.
            s += u"<tr onclick=\"count := count + form.ToggleRow(" + plat::IntToStr(n)
                + u"); form.ShowCount(count)\"><td>" + plat::IntToStr(n + 1) + u"</td><td>" + f + u"</td></tr>";
            ++n;
        }
        s += u"</table><a class=\"button\" href=\"#\" onclick=\"count := form.SelectAll(true); form.ShowCount(count)\">"
             u"Select all</a><a class=\"button\" href=\"#\" onclick=\"count := form.SelectAll(false); "
             u"form.ShowCount(count)\">Select none</a>"
             u"<p>Choose a picture: ";
        for (int i = 0; i < 6; ++i)
            s += u"<a href=\"#\" onclick=\"form.ShowPicture(" + plat::IntToStr(i) + u")\">" + plat::IntToStr(i + 1)
                + u"</a> ";
        return s + u"</p><div id=\"picture\"></div>";
    }
    void CreateControls() override
    {
        // Set before the base creates its part, so that the callback is already there for the
        // panel's first document.
        QzPanel1.Images = [](int Index) { return SideBarIcon(Index); };
        TPanelPageFrame::CreateControls();
    }

private:
    // Walks the document in node order and answers the first match, or null when there is no
    // document or no such id; callers must test for it.
    TElement* ById(plat::StringView Id)
    {
        TQzDocument* doc = QzPanel1.Document();
        for (TQzNode* n = doc ? doc->NextNode() : nullptr; n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    }
    // Collects the table rows of the whole document, at any depth. Another table placed above this
    // one would shift the indexes PageHTML wrote into the clicks. The pointers belong to the
    // document and are not kept between calls.
    std::vector<TElement*> Rows()
    {
        std::vector<TElement*> rows;
        TQzDocument* doc = QzPanel1.Document();
        for (TQzNode* n = doc ? doc->NextNode() : nullptr; n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == u"tr")
                rows.push_back(e);
        return rows;
    }
    void Mark(TElement* Row, bool On)
    {
        Row->SetStyleClass(On ? u"selected" : u"");
        // The row's children need new styles too, since the rule "tr.selected td" colours the
        // cells and not the row.
        RestyleTree(*Row);
    }
    void Changed()
    {
        // A layout is asked for as well as new styles, because a changed counter text or picture
        // can alter sizes.
        if (TQzDocument* doc = QzPanel1.Document()) {
            doc->RecalcStyles();
            doc->SetNeedRecalc(true);
        }
        QzPanel1.Repaint();
    }
};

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
        // The panel's own handling comes first, so hover state is dealt with before the frame
        // changes the document.
        TQzPanel::MouseMove(Shift, X, Y);
        // Calling an empty std::function throws, so a panel without a handler must be caught here.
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
        // A report of the same point is dropped before the costly search and layout. The point is
        // stored before the document is checked, so one that arrives too early is not tried again
        // until the pointer moves.
        if (plat::TPoint(X, Y) == LastP)
            return;
        LastP = plat::TPoint(X, Y);
        TQzDocument* doc = DockPanel.Document();
        if (!doc || !DockPanel.Window())
            return;
        // Screen2Doc takes screen coordinates while the mouse event gives client ones, hence the
        // step in between.
        const plat::TPoint s = DockPanel.Window()->ClientToScreen(plat::TPoint(X, Y));
        const plat::TPoint p = DockPanel.Screen2Doc(s.X, s.Y);
        TElement* dock = nullptr;
        for (TQzNode* n = doc->NextNode(); n && !dock; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == u"dock")
                dock = e;
        if (!dock)
            return;
        for (int i = 0; i < dock->Count(); ++i) {
            // Direct children that are links count as icons; other nodes in the dock are passed
            // over and keep their size.
            auto* child = dynamic_cast<TElement*>(dock->GetNode(i));
            if (!child || child->Tag() != u"a")
                continue;
            plat::TRectF r = child->Rects(0);
            const float dx = std::round(child->RealLeft()), dy = std::round(child->RealTop());
            // The centre is the middle of the element's first rectangle, shifted by its rounded
            // position: a rectangle from 0 to 48 at position 100.4 has its centre at 24 + 100 =
            // 124. It comes from the current layout, so earlier zooms are included.
            const double cx = (r.Left + r.Right) / 2 + dx, cy = (r.Top + r.Bottom) / 2 + dy;
            const double d = std::hypot(double(p.X) - cx, double(p.Y) - cy);
            // At a distance of 50 the zoom is (200 - 50) / 200 + 1 = 1.75.
            child->AddCSS(u"zoom: " + DockZoomText(DockZoom(d)), false, 0);
        }
        // Flagged once after the loop, so one new layout serves all the icons.
        doc->SetChanged(true);
        doc->SetNeedRecalc(true);
        DockPanel.Repaint();
    }

    TDockPanel DockPanel;
    // Starts outside the client area, so that the first move inside it differs and is handled.
    plat::TPoint LastP { -1, -1 };
    // The icons in the row (set before the frame gets its window).
    int IconCount = 12;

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
        // Aligning the links at the bottom makes an icon grow upwards from a common base line.
        DockPanel.SetStyles(u"body {background: linear-gradient(#9ab, #456); margin: 0; height: 100%} "
                            u"#dock {position: absolute; left: 40px; bottom: 20px; padding: 6px 10px; "
                            u"background: rgba(255, 255, 255, 0.3); border-radius: 12px; white-space: nowrap} "
                            u"#dock a {display: inline-block; margin: 0 4px; vertical-align: bottom} "
                            u"#dock img {width: 48px; height: 48px; background: #333; border-radius: 10px}");
        DockPanel.OnMouseMove = [this](plat::TShiftState s, int x, int y) { DockPanelMouseMove(s, x, y); };
        DockPanel.SetParent(FWindow.get());
        plat::String html = u"<div id=\"dock\">";
        // Pictures repeat after twelve: with a larger IconCount, the icon at index 12 shows
        // picture 0 again.
        for (int i = 0; i < IconCount; ++i)
            html += u"<a><img src=\"" + plat::IntToStr(i % 12) + u"\"></a>";
        DockPanel.SetHTML(html + u"</div>");
    }
    void Arrange(const plat::TRect& Area) override
    {
        PlacePanel(DockPanel, Area.Left, Area.Top, Area.Width(), Area.Height());
    }
};


// The combo page: two colour combos (text and background of the sample),
// a combo whose drop-down is an HTML page, a combo list of HTML items,
// check box and radio buttons, speed buttons and the frame's popup menu.
class TComboFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TComboFrame() override;

    // The sample's page for the chosen colours.
    void UpdateSample();
    // The popup menu at a point of the frame's window.
    void FramePopup(int X, int Y);

    std::unique_ptr<TQzColorCombo> TextColorCombo, BackColorCombo;
    std::unique_ptr<TQzComboBox> QzComboBox1;
    std::unique_ptr<TQzComboList> QzComboList1;
    std::vector<std::unique_ptr<TQzCheckControl>> Checks;
    std::vector<std::unique_ptr<TQzSpeedButton>> SpeedButtons;
    std::unique_ptr<TQzPanel> Sample;
    TQzPopupMenu PopupMenu1;
    // What the last menu item or speed button did (the page shows it).
    plat::String LastAction;

protected:
    plat::String Introduction() const override;
    void CreateControls() override;
    void Arrange(const plat::TRect& Area) override;
};

// The tree page: a tree view with HTML cells whose root nodes are the
// child nodes of the XML kept in a hidden list.
class TTreeFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TTreeFrame() override;

    // Joins the lines of TreeXML, parses them into TreeData and refills the tree with one root
    // node per child. Tree and TreeXML must be ready, which is why CreateControls calls it last.
    void Loaded();
    // Columns 0, 1 and 2 read the attributes f1, f2 and f3 of the XML node behind the row. For
    // static text, another column or a node without data, CellText is left as it came.
    void TreeGetText(plat::TVirtualStringTree* Sender, plat::PVirtualNode Node, plat::TColumnIndex Column,
        plat::TVSTTextType TextType, plat::String& CellText);

    std::unique_ptr<TQzVirtualTree> Tree;
    // The hidden list's text: one row of XML per line.
    std::vector<plat::String> TreeXML;
    // Owns the XML nodes that the tree's rows point to. Declared after Tree, it would be destroyed
    // first by default, so the destructor resets Tree explicitly beforehand.
    std::unique_ptr<TQzXMLNode> TreeData;

protected:
    plat::String Introduction() const override;
    void CreateControls() override;
    void Arrange(const plat::TRect& Area) override;
};

// The metro page: six tiles on a tile panel; a click names the tile.
class TMetroFrame : public TFrame {
public:
    using TFrame::TFrame;
    ~TMetroFrame() override;

    // Adds the tiles and renders the panel. FillTiles does not clear the list, so a second call
    // would add the same six again.
    void Loaded();
    void FillTiles();
    // Shows the tile's Id, such as "1" for the mail tile; a sender that is not a metro item is
    // ignored.
    void QzMetroPanelUrlClick(plat::TObject* Sender);

    std::unique_ptr<TQzMetroPanel> QzMetroPanel;

protected:
    plat::String Introduction() const override;
    void CreateControls() override;
    void Arrange(const plat::TRect& Area) override;
};

} // namespace qz
