#pragma once
// A small virtual tree-grid: the string tree the HTML tree view stands on,
// drawn by us into the control's bitmap. The application owns the data;
// the tree asks for it through events (cell texts, children on demand,
// heights, comparisons), so nodes cost a few words each.
//
// What it has:
// - virtual nodes: RootNodeCount, children made on the first expansion
//   (OnInitNode may mark a node as having children, OnInitChildren tells
//   how many), user data per node, expand / collapse, full expansion;
// - columns with a header: captions with their alignment, right-to-left
//   columns, per-column colours, a main column, width tracking by dragging
//   a caption's right edge (OnAfterColumnWidthTracking), sorting by a
//   header click (hoHeaderClickAutoSort, OnCompareNodes, else the texts);
// - grid lines, check boxes (ctCheckBox nodes, click or Space), buttons of
//   nodes with children, indentation by level (toShowRoot adds one);
// - variable node heights (toVariableNodeHeight): a node is measured when
//   it is first shown and again after ReinitNode;
// - focus per cell (toExtendedFocus moves it between columns), selection
//   of nodes (Ctrl toggles and Shift extends with toMultiSelect), full-row
//   selection, the keyboard (arrows, Home, End, page keys, + and -, Space,
//   F2), pixel scrolling with scroll bars and the wheel, hints per cell
//   (OnGetHint), filtered nodes (hidden), editing hooks (OnEditing,
//   OnNewText, OnEdited) over a real edit control of the window host.
//
// What a full tree component has and this one leaves out: tree lines,
// node images and state images, drag and drop, incremental search, hot
// tracking, header drag reordering, column auto-sizing, animated
// expansion, tri-state check propagation, radio buttons and button-style
// checks, clipboard export, and the explorer theme (its option only picks
// the selection colour).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "htmlpanel/control.h"
#include "platform/core/enumset.h"
#include "platform/graphics/syscolors.h"
#include "treegrid/menus.h"

namespace plat {

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;

// A platform colour as opaque ARGB (system colours resolved).
uint32_t TreeColorToARGB(TColor C);

enum TVirtualNodeState : uint8_t {
    vsInitialized,
    vsHasChildren,
    vsExpanded,
    vsSelected,
    vsHeightMeasured,
    vsFiltered,
    vsMultiline,
    vsChildrenInitialized,
};
using TVirtualNodeStates = TEnumSet<TVirtualNodeState, uint16_t>;

enum TVirtualNodeInitState : uint8_t { ivsHasChildren, ivsExpanded, ivsMultiline, ivsFiltered };
using TVirtualNodeInitStates = TEnumSet<TVirtualNodeInitState, uint8_t>;

enum TCheckType : uint8_t { ctNone, ctCheckBox };
enum TCheckState : uint8_t { csUncheckedNormal, csCheckedNormal, csMixedNormal };

struct TVirtualNode {
    TVirtualNode* Parent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> Children;
    uint32_t Index = 0; // among its siblings
    int NodeHeight = 0;
    TVirtualNodeStates States;
    TCheckType CheckType = ctNone;
    TCheckState CheckState = csUncheckedNormal;
    // The application's data.
    void* Data = nullptr;
    // Whether the node is a root-level node (its parent is the tree's root).
    bool IsRootChild() const { return Parent && !Parent->Parent; }
};
using PVirtualNode = TVirtualNode*;

using TColumnIndex = int;
inline constexpr TColumnIndex NoColumn = -1;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TSortDirection : uint8_t { sdAscending, sdDescending };
enum TVSTTextType : uint8_t { ttNormal, ttStatic };
enum TCellPaintMode : uint8_t { cpmPaint, cpmGetContentMargin };

enum TVTColumnOption : uint8_t { coVisible, coParentColor, coResizable };
using TVTColumnOptions = TEnumSet<TVTColumnOption, uint8_t>;

struct TVirtualTreeColumn {
    String Text;
    int Width = 100;
    TAlignment Alignment = taLeftJustify;
    TAlignment CaptionAlignment = taLeftJustify;
    bool RightToLeft = false;
    TColor Color = clWindow;
    TVTColumnOptions Options { coVisible, coParentColor, coResizable };
    int Margin = 4;
    bool Visible() const { return Options.Contains(coVisible); }
    bool ParentColor() const { return Options.Contains(coParentColor); }
};

enum TVTHeaderOption : uint8_t { hoVisible, hoHeaderClickAutoSort, hoColumnResize };
using TVTHeaderOptions = TEnumSet<TVTHeaderOption, uint8_t>;

// The font of a canvas or of the header: a family, a size and its colour.
// Height in pixels, negative for a character height (the platform's way);
// Size in points, negative when the height was given.
enum TFontStyleItem : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyleItem, uint8_t>;
struct TTreeFont {
    String Name = u"Segoe UI";
    int Size = 9;
    TColor Color = clWindowText;
    TFontStyles Style;
    // Pixels at 96 dpi, derived from Size.
    int Height() const;
    bool operator==(const TTreeFont&) const = default;
};

enum TVTPaintOption : uint8_t {
    toShowHorzGridLines,
    toShowVertGridLines,
    toShowRoot,
    toShowTreeLines,
    toShowButtons,
    toUseExplorerTheme,
    toHideSelection,
};
enum TVTMiscOption : uint8_t { toGridExtensions, toVariableNodeHeight, toCheckSupport, toEditable };
enum TVTSelectionOption : uint8_t { toExtendedFocus, toFullRowSelect, toMultiSelect };
using TVTPaintOptions = TEnumSet<TVTPaintOption, uint8_t>;
using TVTMiscOptions = TEnumSet<TVTMiscOption, uint8_t>;
using TVTSelectionOptions = TEnumSet<TVTSelectionOption, uint8_t>;

// Drawing formats of cell texts.
enum TDrawTextFlag : uint8_t { dtLeft, dtRight, dtCenter, dtVCenter, dtWordBreak, dtCalcRect, dtSingleLine, dtRTLReading };
using TDrawTextFlags = TEnumSet<TDrawTextFlag, uint8_t>;

// A canvas over the control's bitmap: one font, one brush, text and fills.
class TTreeCanvas {
public:
    // Target nil: measuring only.
    explicit TTreeCanvas(qz::TQzBitmapDX* Target) : FTarget(Target) { }
    qz::TQzBitmapDX* Target() const { return FTarget; }
    TTreeFont Font;
    TColor BrushColor = clWindow;
    // Scales the font (the control's DPI / 96).
    float FontScale = 1;
    void FillRect(const TRect& R);
    void FillRect(const TRect& R, uint32_t ARGB);
    int TextWidth(StringView S) const;
    int TextHeight() const;
    // Lines of S in R (with dtWordBreak broken at spaces to R's width);
    // with dtCalcRect nothing is drawn and R's bottom (and right, for one
    // line) become the text's extent; dtVCenter centres the lines in R.
    // Returns the text's height.
    int DrawText(StringView S, TRect& R, TDrawTextFlags Flags);
    // A horizontal or vertical line one pixel wide.
    void Line(int X1, int Y1, int X2, int Y2, uint32_t ARGB);

private:
    qz::TQzBitmapDX* FTarget;
};

struct TVTPaintInfo {
    TTreeCanvas* Canvas = nullptr;
    PVirtualNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    TRect CellRect, ContentRect;
    // The cell's bitmap, for drawing through the back end's canvas.
    qz::TQzBitmapDX* Target = nullptr;
};

class TVirtualStringTree : public qz::TQzControl {
public:
    explicit TVirtualStringTree(IWindowHost* AHost = nullptr);
    ~TVirtualStringTree() override;

    // Ends construction: what a form does once all properties are read.
    virtual void Loaded();

    // ---- Nodes ----
    PVirtualNode RootNode() const { return FRoot.get(); }
    uint32_t RootNodeCount() const { return uint32_t(FRoot->Children.size()); }
    void SetRootNodeCount(uint32_t Value);
    // A child appended under Parent (nil: the root), initialised.
    PVirtualNode AddChild(PVirtualNode Parent, void* Data = nullptr);
    void Clear();
    // Many changes in a row: the scroll bars and the total height are
    // brought up to date once, at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // The scroll bars after changes made outside the tree's own calls.
    void UpdateVerticalScrollBar() { UpdateScrollBars(); }
    uint32_t ChildCount(PVirtualNode Node);
    // Children made on demand: asks OnInitChildren the first time.
    void InitChildren(PVirtualNode Node);
    int GetNodeLevel(PVirtualNode Node) const;
    bool Expanded(PVirtualNode Node) const { return Node->States.Contains(vsExpanded); }
    void SetExpanded(PVirtualNode Node, bool Value);
    void FullExpand(PVirtualNode Node = nullptr);
    void FullCollapse(PVirtualNode Node = nullptr);
    bool HasChildren(PVirtualNode Node) const { return Node->States.Contains(vsHasChildren); }
    // Tree order, from the first root child; with Visible only what is shown
    // (parents expanded, not filtered).
    PVirtualNode GetFirst() const;
    PVirtualNode GetNext(PVirtualNode Node) const;
    PVirtualNode GetFirstVisible() const;
    PVirtualNode GetNextVisible(PVirtualNode Node) const;
    PVirtualNode GetPreviousVisible(PVirtualNode Node) const;
    PVirtualNode GetLastVisible() const;
    bool IsVisible(PVirtualNode Node) const;
    void SetIsFiltered(PVirtualNode Node, bool Value);
    void SetCheckType(PVirtualNode Node, TCheckType Value);
    void SetCheckState(PVirtualNode Node, TCheckState Value);
    // Everything OnInitNode said is forgotten and the height measured again,
    // for Node (nil: the root's children) and, with Recursive, below it.
    void ReinitNode(PVirtualNode Node, bool Recursive);
    // Sorts the children of every node by Column.
    void SortTree(TColumnIndex Column, TSortDirection Direction);
    int NodeHeight(PVirtualNode Node);
    void SetNodeHeight(PVirtualNode Node, int Value);
    // The node's text in a column through OnGetText.
    String Text(PVirtualNode Node, TColumnIndex Column);

    // ---- Selection and focus ----
    PVirtualNode FocusedNode() const { return FFocusedNode; }
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedNode(PVirtualNode Node);
    void SetFocusedColumn(TColumnIndex Column);
    bool Selected(PVirtualNode Node) const { return Node && Node->States.Contains(vsSelected); }
    void SetSelected(PVirtualNode Node, bool Value);
    void ClearSelection();
    int SelectedCount() const { return FSelectedCount; }

    // ---- Geometry ----
    // Height of all shown nodes.
    int64_t TotalHeight() const { return FTotalHeight; }
    int OffsetY() const { return FOffsetY; }
    int OffsetX() const { return FOffsetX; }
    void SetOffsetY(int Value);
    void SetOffsetX(int Value);
    // The header's height while it shows, else 0.
    int HeaderHeight() const;
    // The node row's rectangle in client pixels (all columns).
    TRect GetDisplayRect(PVirtualNode Node, TColumnIndex Column);
    // The node and column at a client point (nil, NoColumn off the nodes).
    PVirtualNode GetNodeAt(int X, int Y, TColumnIndex* Column = nullptr);
    // Columns in display order that are visible; -1 alone without columns.
    std::vector<TColumnIndex> VisibleColumns() const;
    bool UseColumns() const { return !Columns.empty(); }
    int ColumnLeft(TColumnIndex Column) const;
    // Brings the node into view.
    void ScrollIntoView(PVirtualNode Node);

    // ---- Editing ----
    bool EditNode(PVirtualNode Node, TColumnIndex Column);
    bool IsEditing() const { return FEditor != nullptr; }
    // Commits (Accept) or drops the running edit.
    void EndEditNode(bool Accept = true);
    IHostControl* Editor() const { return FEditor.get(); }

    // ---- Properties ----
    std::vector<TVirtualTreeColumn> Columns;
    TColumnIndex MainColumn = 0;
    TVTHeaderOptions HeaderOptions;
    int HeaderHeightValue = 20;
    TTreeFont HeaderFont;
    TColumnIndex SortColumn = NoColumn;
    TSortDirection SortDirection = sdAscending;
    TVTPaintOptions PaintOptions { toShowRoot, toShowButtons, toShowTreeLines };
    TVTMiscOptions MiscOptions { toCheckSupport };
    TVTSelectionOptions SelectionOptions;
    int DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(int Value);
    int Indent = 18;
    int Margin = 4;
    int TextMargin = 4;
    TTreeFont Font;
    TColor TreeColor = clWindow;
    TAlignment Alignment = taLeftJustify;
    bool RightToLeft = false;
    TColor GridLineColor = 0xE0E0E0;
    TColor FocusedSelectionColor = clHighlight;
    TColor UnfocusedSelectionColor = clBtnFace;
    TColor ExplorerSelectionColor = 0xF7E6CC;
    // Opened by a right click (not owned).
    TPopupMenu* PopupMenu = nullptr;
    // The pictures cell documents may name by number.
    std::function<TBytes(int Index)> Images;
    // The control's own text (exports name it).
    String Caption;

    // ---- Events ----
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, TVSTTextType TextType,
        String& CellText)>
        OnGetText;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Parent, PVirtualNode Node,
        TVirtualNodeInitStates& InitialStates)>
        OnInitNode;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, uint32_t& ChildCount)> OnInitChildren;
    std::function<void(TVirtualStringTree* Sender, TTreeCanvas& Canvas, PVirtualNode Node, int& NodeHeight)>
        OnMeasureItem;
    std::function<void(TVirtualStringTree* Sender, TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column,
        TVSTTextType TextType)>
        OnPaintText;
    std::function<void(TVirtualStringTree* Sender, TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column,
        TCellPaintMode Mode, const TRect& CellRect, TRect& ContentRect)>
        OnBeforeCellPaint;
    // Color may be changed; DoErase false leaves the row as it is.
    std::function<void(TVirtualStringTree* Sender, TTreeCanvas& Canvas, PVirtualNode Node, const TRect& ItemRect,
        TColor& Color, bool& DoErase)>
        OnBeforeItemErase;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column)> OnFocusChanged;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node)> OnChecked, OnExpanded, OnCollapsed;
    std::function<int(TVirtualStringTree* Sender, PVirtualNode A, PVirtualNode B, TColumnIndex Column)>
        OnCompareNodes;
    std::function<void(TVirtualStringTree* Sender, TColumnIndex Column)> OnHeaderClick, OnAfterColumnWidthTracking;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, String& Hint)> OnGetHint;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& Allowed)> OnEditing;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column, const String& NewText)>
        OnNewText;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, TColumnIndex Column)> OnEdited;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node)> OnFreeNode;
    std::function<void(TVirtualStringTree* Sender, uint16_t& Key, TShiftState Shift)> OnKeyDown;

    // ---- What the window delivers ----
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // What a right click asks for: the popup menu at a screen point (here
    // its OnPopup; a tree that shows menus shows it).
    virtual void ShowPopupMenu(TPoint ScreenPos);
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    bool MouseWheel(TShiftState Shift, int Delta, TPoint Pos) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    String HintText() override;
    void Resize() override;
    void SetParent(IHostWindow* Parent) override;
    void SetFont(const String& Name, int SizePt, uint32_t Color) override;
    // A new DPI: node heights, indentation, the header and the columns
    // scale with it.
    void ChangeScale(int M, int D) override;

    // Paints a node's row into Target at Y (for exports and tests).
    void PaintNodeRow(qz::TQzBitmapDX& Target, PVirtualNode Node, int Y);
    // Whether the last full paint drew the node (it was in view).
    int PaintedRows() const { return FPaintedRows; }
    // The rectangle of a node's check box in client pixels (empty without).
    TRect CheckBoxRect(PVirtualNode Node);

protected:
    void Paint(qz::TQzBitmapDX& Target) override;

    // ---- Operations the events stand for; descendants override them ----
    virtual void DoInitNode(PVirtualNode Parent, PVirtualNode Node, TVirtualNodeInitStates& States);
    virtual void DoMeasureItem(TTreeCanvas& Canvas, PVirtualNode Node, int& NodeHeight);
    virtual void DoBeforeCellPaint(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column,
        TCellPaintMode Mode, const TRect& CellRect, TRect& ContentRect);
    virtual void DoBeforeItemErase(TTreeCanvas& Canvas, PVirtualNode Node, const TRect& ItemRect, TColor& Color,
        bool& DoErase);
    virtual void DoFocusChanged(PVirtualNode Node, TColumnIndex Column);
    virtual void DoPaintText(PVirtualNode Node, TTreeCanvas& Canvas, TColumnIndex Column, TVSTTextType TextType);
    // The text shortened with an ellipsis to Width pixels.
    virtual String DoShortenString(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const String& S,
        int Width);
    virtual void DoTextDrawing(TVTPaintInfo& PaintInfo, const String& Text, TRect CellRect, TDrawTextFlags DrawFormat);
    virtual int DoCompare(PVirtualNode A, PVirtualNode B, TColumnIndex Column);
    // The height the text needs in the column (multi-line nodes).
    virtual int ComputeNodeHeight(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const String& S);
    virtual String DoGetHint(PVirtualNode Node, TColumnIndex Column);
    virtual void DoAfterColumnWidthTracking(TColumnIndex Column);

    // The text rectangle of a cell: the cell without margins, indentation
    // and check box.
    TRect ContentRectOf(PVirtualNode Node, TColumnIndex Column, const TRect& CellRect);
    uint32_t SelectionColor() const;
    bool IsColumnSelectedForPaint(TColumnIndex Column) const;
    void PaintCell(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const TRect& CellRect);
    void ValidateHeight(PVirtualNode Node);
    bool FLoaded = false;

private:
    std::unique_ptr<TVirtualNode> FRoot;
    PVirtualNode FFocusedNode = nullptr, FRangeAnchor = nullptr;
    TColumnIndex FFocusedColumn = NoColumn;
    int FSelectedCount = 0;
    int64_t FTotalHeight = 0;
    int FOffsetX = 0, FOffsetY = 0;
    int FDefaultNodeHeight = 18;
    TColumnIndex FTrackColumn = NoColumn;
    int FTrackStartX = 0, FTrackStartWidth = 0;
    int FPaintedRows = 0;
    std::unique_ptr<IHostControl> FEditor;
    PVirtualNode FEditNode = nullptr;
    TColumnIndex FEditColumn = NoColumn;
    bool FUpdatingScroll = false;
    void InitNode(PVirtualNode Parent, PVirtualNode Node);
    // Frees the children from index From on (and everything below them).
    void FreeChildren(PVirtualNode Node, size_t From = 0);
    void SetChildCount(PVirtualNode Node, uint32_t Count);
    int64_t VisibleHeightBelow(PVirtualNode Node);
    void AdjustTotal(int64_t Delta) { FTotalHeight += Delta; }
    void RecalcTotal();
    void UpdateScrollBars();
    int ClientH() const;
    int ClientW() const;
    int64_t NodeTop(PVirtualNode Node);
    void SortChildren(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction);
    void HeaderMouseDown(int X);
    void ToggleCheck(PVirtualNode Node);
    void MoveFocus(PVirtualNode Node, TShiftState Shift);
    void PaintHeader(TTreeCanvas& Canvas, int Width);
    int FMouseX = -1, FMouseY = -1;
    // The band of client rows the running paint covers.
    int FPaintTop = 0, FPaintBottom = 1 << 30;
    // Paints the rows under the dirty rectangles and shows only those.
    void PaintDirty(const std::vector<TRect>& Dirty);
    // Measures the rows in view; the client y from which rows moved, or -1.
    int MeasureView(int ClientHeight);
    bool FPainting = false;
    int FUpdateCount = 0;
};

} // namespace plat
