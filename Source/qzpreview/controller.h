#pragma once
// The model of the print preview: the recorded pages of a print document
// shown as HTML in three panels it does not own (the large pages, the
// thumbnails and the search results), with paging, zoom, the column mode,
// several pages merged on a sheet, selected sheets, sheets dragged into a
// new order, a text moved on its page, the search over the recorded text
// and saving. What needs the platform's dialogs (printing, page setup, the
// save dialog, the browser, the side panels) is left to a descendant.

#include <memory>
#include <vector>

#include "htmldraw/document/document.h"
#include "platform/host/host.h"
#include "qzcanvas/canvas/styletypes.h"
#include "qzcanvas/record/metarecords.h"

namespace qz {

class TQzPanel;

class TQzPreviewController : public plat::TObject {
public:
    // Installs the controller's handlers on the three panels.
    TQzPreviewController(TQzPanel* APreviewPanel, TQzPanel* AThumbPanel, TQzPanel* ASearchPanel);
    ~TQzPreviewController() override;
    TQzPreviewController(const TQzPreviewController&) = delete;
    TQzPreviewController& operator=(const TQzPreviewController&) = delete;

    // ---- The print document ----

    TQzDocument* PrintDoc() const { return FPrintDoc.get(); }
    // Takes the document over (the previous one goes), hooks the search
    // shading into every page's display list and sizes the per-page flags
    // to its pages, keeping those of pages that still exist. What was
    // picked for moving or dragging belonged to the old pages and is let go.
    void SetPrintDoc(std::unique_ptr<TQzDocument> Value);
    // The page count of the print document; 0 without one.
    int PageCount() const;
    // The preview and thumbnail HTML of the print document.
    virtual void GeneratePreview();

    // ---- Paging and zoom ----

    int Page() const { return FPage; }
    // Goes to sheet Value (ChangePage(Value, false)).
    virtual void SetPage(int Value);
    // Scrolls the preview to sheet Value (clamped); in row mode with
    // ChangeRow the step goes on to the next line of sheets.
    virtual void ChangePage(int Value, bool ChangeRow);
    // Makes Value the current sheet without scrolling (the view is there
    // already: the user scrolled to it).
    void SetPageSilently(int Value) { FPage = Value; }
    // A percentage; -n fits n pages across (never taller than the area).
    int Zoom() const { return FZoom; }
    void SetZoom(int Value);
    bool ColumnMode() const { return FColumnMode; }
    void SetColumnMode(bool Value);
    // Pages per sheet: 1, 2, 4 or 6 (other values change nothing but the
    // stored number).
    int Merge() const { return FMerge; }
    void SetMerge(int Value);
    // The preview panel's client area less the room of its scroll bar.
    plat::TPoint PreviewArea() const;
    // The scale of the preview document's scene.
    float PreviewScale() const;

    // ---- Hit tests on the preview (viewport points) ----

    TElement* GetPageAt(plat::TPoint P) const;
    TElement* GetPageImageAt(plat::TPoint P) const;

    // ---- Selection ----

    void ClearSelection();
    // One of the two may be nil; it is found by id in the other panel.
    void TogglePageSelection(TElement* ThumbElement, TElement* PreviewElement);
    // The print order from the preview's order of sheets; unselected pages
    // are disabled while there is a selection.
    void SetSelectedPages();
    void BlendPagesforSelection();
    void BlendPagesforSearch();

    // ---- Operations of the frame ----

    // Here only the selection and order are handed to the print canvas.
    virtual void Print();
    virtual void PageSetup();
    virtual void SaveAs(const plat::String& AFormat);
    virtual void OpenBrowser();
    virtual void ShowSearch();
    virtual void ShowThumbnails();
    // Writes the print document as PDF (through the registered exporter),
    // CSV (its first table, tab-separated; no table writes no file), TXT
    // (its text) or, for any other format, AReport. An extension of
    // FileName wins over AFormat; without one, "." + AFormat is added.
    void SaveToFile(const plat::String& AFormat, const plat::String& FileName, const plat::String& AReport);

    // ---- Search ----

    const plat::String& SearchText() const { return FSearchText; }
    // Trimmed and lower-cased; a non-empty text searches every page,
    // lists the hits in the search panel and blends the pages without one.
    void SetSearchText(const plat::String& Value);
    // Marks the hit of a link of the search panel and goes to its page.
    void NavigateSearch(TElement* E);

    // ---- Panel handlers (public so that a host may forward to them) ----

    TQzImage* PanelGetImageObject(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    void ThumbPanelElementClickEx(TElement* E, plat::TMouseButton Button, plat::TShiftState Shift);
    void PreviewPanelElementClickEx(TElement* E, plat::TMouseButton Button, plat::TShiftState Shift);
    void PreviewPanelMouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    void PreviewPanelMouseMove(plat::TShiftState Shift, int X, int Y);
    void PreviewPanelMouseWheel(plat::TShiftState Shift, int WheelDelta, bool& Handled);
    void SearchPanelUrlClick(TElement* E);
    void PageDrawRec(TQzMetaCanvasRec* Sender, TQzCanvas& Canvas, float AOpacity, int APage);

    // ---- State ----

    TQzPanel* PreviewPanel;
    TQzPanel* ThumbPanel;
    TQzPanel* SearchPanel;
    TCSSOrientation Orientation = coDefault;
    TCSSOrientation MultipageOrientation = coDefault;
    // A page size name chosen in page setup; empty: the document's own.
    plat::String PageSize;
    int HPages = 1, VPages = 1;
    int SelectedCount = 0;
    // The page and rectangle of the search hit whose link was followed
    // last; page -1: none since the search text changed.
    int HighlightPage = -1;
    plat::TRectF HighlightRect {};
    bool ScaletoFit = false;
    bool PageMoved = false;
    bool TextMovingEnabled = false;

    // Per page: no search hit / not selected while a selection exists.
    const std::vector<bool>& SearchPagesBlend() const { return FSearchPagesBlend; }
    const std::vector<bool>& SelectionBlend() const { return FSelectionBlend; }
    TQzMetaTextRec* MovingText() const { return FMovingText; }
    TElement* DragPage() const { return FDragPage; }

protected:
    // Blend[i] true gives sheet "page<i+1>" the class "blended".
    void BlendPages(const std::vector<bool>& Blend);
    void SearchPages();
    TQzDocument* PreviewDoc() const;
    TQzDocument* ThumbDoc() const;
    // The element with the id in the document; nil when none.
    static TElement* ById(TQzDocument* Doc, const plat::String& Id);
    static void RefreshDoc(TQzDocument* Doc);

    int FMerge = 0;
    int FZoom = 100;
    int FPage = 0;
    bool FColumnMode = false;
    std::unique_ptr<TQzDocument> FPrintDoc;
    // The document replaced last, until the panels show the new one.
    std::unique_ptr<TQzDocument> FRetiredPrintDoc;
    std::vector<bool> FSearchPagesBlend;
    std::vector<bool> FSelectionBlend;
    plat::String FSearchText;
    TQzMetaTextRec* FMovingText = nullptr;
    plat::TPoint FMovingTextScreenPos {};
    plat::TPointF FMovingTextPos {};
    TElement* FDragPage = nullptr;
    plat::TPoint FDragPageStart {};
};

} // namespace qz
