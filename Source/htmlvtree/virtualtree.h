#pragma once
// The tree view with HTML cells. The application feeds cell texts through
// the tree-grid's text event as usual; a text that holds markup is shown as
// HTML: the tree builds one small document for the cell, lays it out at the
// cell's width, paints it into the cell and measures node heights from it.
// Only one cell document exists at a time: it is rebuilt for every HTML
// cell that is measured, painted or exported, so memory does not grow with
// the node count. On top of the grid: alternating row and column colours,
// a highlight of checked nodes, a column range selected with Shift, a text
// filter, zoom (Scale), a popup menu mirrored from a tool bar, an HTML
// export of the whole tree (AsHTML) and a floating window for HTML hints.

#include <memory>
#include <unordered_map>

#include "htmlpanel/control.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpanel/panel.h"
#include "htmlpanel/panelstrings.h"
#include "treegrid/treegrid.h"

namespace qz {

class TQzInetClient;

class TQzVirtualTree : public plat::TVirtualStringTree {
public:
    explicit TQzVirtualTree(plat::IWindowHost* AHost = nullptr);
    ~TQzVirtualTree() override;

    void Loaded() override;

    // ---- Documents ----
    // The cell's text (the text event) turned into the cell document.
    TQzDocument* GetNodeDocument(plat::PVirtualNode Node, plat::TColumnIndex Column);
    // The node whose address is the Tag of the document's TagObject.
    plat::PVirtualNode GetNodebyDocument(TQzDocument* Doc) const;
    // A new document for a non-empty Text (the one before it is freed);
    // nil for an empty Text.
    virtual TQzDocument* GetCellDocument(plat::PVirtualNode Node, plat::TColumnIndex Column, const plat::String& Text);
    // The image source of every cell document.
    virtual TQzBytes DoGetImage(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    // The cell documents' repaint requests: nothing the tree shows changes.
    virtual void DoDocumentRepaint(plat::TObject* Sender);
    // The hint window's link clicks: nothing unless a descendant says.
    virtual void DoHintUrlClick(TElement* Sender);
    // The current cell document (nil before the first HTML cell).
    TQzDocument* CellDocument() const { return fDoc.get(); }

    // ---- Export and preview ----
    plat::String AsHTML();
    // Builds and parses the export as a document, shows it in the print
    // preview when one is registered, and frees it.
    void PrintPreview(const plat::String& Caption);
    void BuildPopupMenu(plat::TToolBar* ToolBar);

    // ---- Properties ----
    bool HTML() const { return fHTML; }
    void SetHTML(bool Value);
    bool HTMLMultiline() const { return fMultiline; }
    void SetHTMLMultiline(bool Value);
    TQzPanelStrings& Styles() { return fStyles; }
    TGetUrlEvent OnGetUrl;
    TGetImageEvent OnGetImage;
    bool Active = false;
    bool Loading = false;
    const plat::String& Filter() const { return fFilter; }
    void SetFilter(const plat::String& Value);
    float Scale() const { return fScale; }
    void SetScale(float Value);
    float DPIScale() const { return fDPIScale; }
    plat::TColor OddRowColor = plat::clNone, EvenRowColor = plat::clNone;
    int ColorColDelta = 0;
    bool WebLoading() const { return fWebLoading; }
    virtual void SetWebLoading(bool Value) { fWebLoading = Value; }
    plat::TToolBar* Toolbar() const { return fToolBar; }
    void SetToolbar(plat::TToolBar* Value);
    bool HighlightCheckedNodes = false;
    int FirstSelectedColumn() const { return fFirstSelectedColumn; }
    int LastSelectedColumn() const { return fLastSelectedColumn; }
    int InitialNodeHeight() const { return fInitialNodeHeight; }
    TQzFloatWindow* QzHint() const { return fQzHint.get(); }
    plat::TPopupMenu* SelfPopupMenu() const { return fSelfPopupMenu.get(); }
    // The menu a right click shows: the popup menu's items (its drop-down
    // items as submenus), rebuilt from it at every popup.
    TQzPopupMenu* ShownMenu() const { return fShownMenu.get(); }
    void ShowPopupMenu(plat::TPoint ScreenPos) override;
    // What "/form/" image URLs and files reach (the owner's components, the
    // program's folder, the file reader).
    TQzImageResolverContext ImageSources;
    // Whether the control is being designed (no own menu then).
    bool Designing = false;

    // The export's hooks around the header, columns and nodes.
    std::function<void(TQzVirtualTree* Sender)> OnBeforeHeaderExport, OnAfterHeaderExport;
    std::function<void(TQzVirtualTree* Sender, plat::TColumnIndex Column)> OnBeforeColumnExport,
        OnAfterColumnExport;
    std::function<void(TQzVirtualTree* Sender, plat::PVirtualNode Node)> OnBeforeNodeExport, OnAfterNodeExport;
    // Which nodes the export lets through (all when unset).
    std::function<bool(TQzVirtualTree* Sender, plat::PVirtualNode Node)> OnExportNode;

    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, plat::TShiftState Shift) override;
    void MouseLeave() override;
    void Resize() override;
    void ChangeScale(int M, int D) override;

protected:
    void DoMeasureItem(plat::TTreeCanvas& Canvas, plat::PVirtualNode Node, int& NodeHeight) override;
    void DoBeforeCellPaint(plat::TTreeCanvas& Canvas, plat::PVirtualNode Node, plat::TColumnIndex Column,
        plat::TCellPaintMode Mode, const plat::TRect& CellRect, plat::TRect& ContentRect) override;
    void DoBeforeItemErase(plat::TTreeCanvas& Canvas, plat::PVirtualNode Node, const plat::TRect& ItemRect,
        plat::TColor& Color, bool& DoErase) override;
    void DoFocusChanged(plat::PVirtualNode Node, plat::TColumnIndex Column) override;
    plat::String DoShortenString(plat::TTreeCanvas& Canvas, plat::PVirtualNode Node, plat::TColumnIndex Column,
        const plat::String& S, int Width) override;
    void DoTextDrawing(plat::TVTPaintInfo& PaintInfo, const plat::String& Text, plat::TRect CellRect,
        plat::TDrawTextFlags DrawFormat) override;
    int ComputeNodeHeight(plat::TTreeCanvas& Canvas, plat::PVirtualNode Node, plat::TColumnIndex Column,
        const plat::String& S) override;
    // A web image's bytes (the inet client is made on first use).
    virtual TQzBytes GetWebBytes(const plat::String& Url);
    // Without OnCompareNodes a column sorts by the text its cells show,
    // not by their markup.
    int DoCompare(plat::PVirtualNode A, plat::PVirtualNode B, plat::TColumnIndex Column) override;
    // The text a cell's HTML shows, lower-cased (kept for the cell texts
    // met last, at least Room of them, so a sort parses each cell once).
    const plat::String& SortKey(const plat::String& Html, size_t Room = 0);

private:
    std::unordered_map<plat::String, plat::String> fSortKeys;
    float fScale = 1, fDPIScale = 1;
    bool fWebLoading = false;
    plat::TToolBar* fToolBar = nullptr;
    bool fHTML = true, fMultiline = false;
    TQzPanelStrings fStyles;
    std::unique_ptr<TQzDocument> fDoc;
    // The text style the current document was given.
    plat::TFontStyles fDocTextStyle;
    plat::String fFilter;
    int fInitialNodeHeight = 0;
    std::unique_ptr<TQzInetClient> fInetClient;
    int fStartSelectedColumn = 0, fFirstSelectedColumn = 0, fLastSelectedColumn = 0;
    bool fSelecting = false;
    std::unique_ptr<plat::TPopupMenu> fSelfPopupMenu;
    std::unique_ptr<TQzPopupMenu> fShownMenu;
    std::unique_ptr<TQzFloatWindow> fQzHint;

    std::unique_ptr<TQzDocument> BuildCellDocument();
    void SetDocTextStyle(TQzDocument& D, plat::TFontStyles Style);
    bool ShiftDown() const;
};

// The font of a cell or class as CSS declarations: the export's style text.
plat::String FontStyleCSS(const plat::TTreeFont& Font);

} // namespace qz
