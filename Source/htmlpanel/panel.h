#pragma once
// The HTML viewer control: a window of the window host that shows exactly
// one document and rebuilds it whole from its three source lists (HTML,
// Styles, Script) whenever one changes. It paints the document into the
// window's back buffer through the default canvas, scrolls the window's
// pixels and repaints only the uncovered strip, zooms (smoothly, driven by
// the animation thread's ticks posted to its window), turns pointer, wheel
// and key input into document events, follows links and "#id" jumps,
// shows "title" hints and float hints, extends the popup menu from the
// page's "popup-menu" markup and finds text through the find dialog.
//
// A panel without a parent window has no document.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmlpanel/fixedextent.h"
#include "htmlpanel/panelstrings.h"
#include "platform/host/host.h"

namespace qz {

class TQzInetClient;
class TQzPanelSurface;
class TQzScrollingStyleHook;
struct TQzBoxBarList;
class TQzDrawnListBox;

enum TQzScrollbar : uint8_t { qsbNone, qsbAlways, qsbAuto };

// Messages the panel's window carries.
inline constexpr uint32_t QzPanelRepaintMessage = 1025;
inline constexpr uint32_t QzPanelSmoothScrollMessage = 1027;
inline constexpr uint32_t QzPanelSmoothZoomMessage = 1028;
// Posted by the first paint of a page laid out only as far as the view.
inline constexpr uint32_t QzPanelWholeLayoutMessage = 1029;
// The tag of the popup items the panel adds from the page's markup.
inline constexpr int QzPanelPopupItemTag = 9928837;

using TAfterImageLoaded = std::function<void(plat::TObject* Sender, TQzImage* Image)>;
using TElementClickEx = std::function<void(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)>;
using TMouseWheelEvent
    = std::function<void(plat::TObject* Sender, plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos, bool& Handled)>;
using TQzKeyEvent = std::function<void(plat::TObject* Sender, uint16_t& Key, plat::TShiftState Shift)>;
using TQzMouseDownEvent
    = std::function<void(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)>;
using TQzMouseMoveEvent = std::function<void(plat::TObject* Sender, plat::TShiftState Shift, int X, int Y)>;

// One item of the panel's popup menu.
struct TQzPopupItem {
    plat::String Caption, Name, Hint;
    int Tag = 0;
    int ImageIndex = -1;
    std::function<void(TQzPopupItem& Item)> OnClick;
    // The item's bitmap: the caption's image "glyph".
    TQzBytes Bitmap;
    // A disabled item is drawn grey and runs nothing.
    bool Enabled = true;
    // The items of its submenu, which opens beside it.
    std::vector<TQzPopupItem> Items {};
};

class TQzBitmapDX;
struct TQzMenuWindow;

// A popup menu whose item captions are HTML: every item is measured and
// drawn by a document made for it and freed after (popupmenu.cpp). Popup
// shows the items in a popup window of the host that holds the pointer
// grab; a release on an item runs it, Escape or a press outside closes.
// An item with items of its own opens them as a submenu in a popup beside
// it when the pointer rests on it or Right is pressed; Left or Escape
// closes the innermost submenu. Up and Down move the highlight, Return
// runs the highlighted item. The innermost open menu holds the grab; the
// pointer's events go to the menu under it, wherever they arrive.
// A caption "-" is a separator line; an empty caption is not shown.
class TQzPopupMenu {
public:
    TQzPopupMenu();
    ~TQzPopupMenu();
    TQzPopupMenu(const TQzPopupMenu&) = delete;
    TQzPopupMenu& operator=(const TQzPopupMenu&) = delete;

    std::vector<TQzPopupItem> Items;
    // Runs before the menu shows; the panel installs its own when empty.
    std::function<void(TQzPopupMenu& Sender)> OnPopup;
    // The point (screen pixels) the menu opens at.
    plat::TPoint PopupPoint {};

    // The width captions are laid out at.
    int DefaultWidth = 200;
    // Themed menus keep the canvas's colours for the selected item.
    bool Themed = false;
    TGetImageEvent OnGetImage;
    // Entry N of the menu's images (integer image URLs).
    std::function<TQzBytes(int Index)> Images;
    // The item's document's size at the screen's DPI.
    plat::TPoint MeasureItem(TQzPopupItem& Item, int ScreenDPI);
    void DrawItem(TQzPopupItem& Item, TQzBitmapDX& Target, const plat::TRect& R, bool Selected, int ScreenDPI);
    // OnPopup, then the menu's window at (X, Y) on Host's screen (nil: the
    // process's host).
    void Popup(int X, int Y, plat::IWindowHost* Host = nullptr);
    void CloseMenu();
    bool Showing() const;
    // How many menus are open: the menu and its open submenus.
    int Levels() const;
    // The window of the menu (Level 0) or of an open submenu; nil when
    // that level is not open.
    plat::IHostWindow* MenuWindow(int Level = 0) const;
    // The highlighted item of a level; -1 for none.
    int HotIndex(int Level = 0) const;
    // The item rectangle in the level's window's pixels.
    plat::TRect ItemRect(int Index, int Level = 0) const;

private:
    std::unique_ptr<TQzMenuWindow> FMenu;
    TQzBytes ResolveImage(TQzPopupItem& Item, const plat::String& Url);
    void OpenLevel(std::vector<TQzPopupItem>& LevelItems, const plat::TRect& Beside);
    void CloseLevelsAbove(int Level);
    void OpenSubmenu(int Level, int Index);
    void PaintLevel(plat::IHostWindow& Win);
    void PointerMove(plat::IHostWindow& Win, int X, int Y);
    void PointerDown(plat::IHostWindow& Win, int X, int Y);
    void PointerUp(plat::IHostWindow& Win, int X, int Y);
    void Key(plat::IHostWindow& Win, uint16_t& Key);
    void Choose(int Level, int Index);
    // The innermost level whose window holds the screen point; -1 for none.
    int LevelAt(plat::TPoint Screen, int& Index) const;
};

// The panel shows its float hints through this seam: a floating HTML window
// (TQzFloatHintWindow) that the panel makes when the first one shows,
// unless the program installed another.
class IQzFloatHint {
public:
    virtual ~IQzFloatHint() = default;
    virtual void Show(int X, int Y, int W, int H, const plat::String& Template, TQzDocument* Doc, int Animation) = 0;
    virtual void Hide(bool Animate) = 0;
    virtual bool Showing() const = 0;
};

class TQzPanel : public TQzDocumentHost, public plat::TObject {
public:
    // Host nil: the process's window host.
    explicit TQzPanel(plat::IWindowHost* AHost = nullptr);
    ~TQzPanel() override;

    // ---- Parent and window ----

    // Makes the panel's window inside Parent (a top-level window when the
    // host makes top-level windows for nil) and builds the document; nil
    // takes the window and the document away.
    void SetParent(plat::IHostWindow* Parent);
    bool HasParent() const { return FParented; }
    plat::IHostWindow* Window() const { return FWindow.get(); }
    void SetBounds(int Width, int Height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ClientWidth() const;
    int ClientHeight() const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    plat::IWindowHost& Host() const { return FHost; }
    // Makes the window again in the same parent, with the same size, bars
    // and hosted controls; the document repaints whole into it.
    void RecreateWindow();

    // ---- Document hosting ----

    TQzDocument* Doc() const { return FDoc.get(); }
    TQzDocument* Document() const { return FDoc.get(); }
    TQzPanelStrings& HTML() { return FHTML; }
    TQzPanelStrings& Styles() { return FStyles; }
    TQzPanelStrings& Script() { return FScript; }
    void SetHTML(const plat::String& Text) { FHTML.SetText(Text); }
    void SetStyles(const plat::String& Text) { FStyles.SetText(Text); }
    // A browser's default sheet each new document reads ahead of the
    // page's own (TQzDocument::ParseDefaultStyles); empty: none. Taken by
    // the next document made.
    plat::String DefaultStyles;

    virtual plat::String GetHTMLText();
    virtual void RebuildDocument();
    // Empties the document's sheet down to what a new document starts
    // with (the default sheet and the panel's styles), before the page's
    // own style elements are read again.
    void ResetDocumentStyles();
    virtual void CreateDocument();
    virtual void LoadFromFile(const plat::String& FileName);
    // A page read and parsed before the window is there, so that a program
    // opens its window while a long page is read: a panel with no parent
    // reads the file into its document as LoadFromFile would, without
    // laying it out. It touches no window, so it may run on a thread of
    // its own while nothing else uses that panel; the window's panel, set
    // up as this one, then takes the document with TakeDocument on the
    // window's thread. With a parent, ParseAhead is LoadFromFile.
    void ParseAhead(const plat::String& FileName);
    // Takes the document From parsed ahead, and shows it as if it had read
    // the file itself. A panel that keeps its lines, has a script adapter
    // or is of a derived class reads the file again instead.
    void TakeDocument(TQzPanel& From);
    virtual void LoadFromURL(const plat::String& AURL);
    virtual void LoadFromString(const plat::String& s, THtmlEncoding AEncoding = THtmlEncoding::heDefault, int ACodePage = 0);
    // An HTML resource (type 23) of the program.
    virtual void LoadfromResource(const plat::String& AResourceName, THtmlEncoding AEncoding = THtmlEncoding::heDefault);
    plat::String Location() const;
    const plat::String& CurrentFile() const { return FCurrentFile; }
    void SetCurrentFile(const plat::String& Value) { FCurrentFile = Value; }

    virtual plat::String DoGetUrl(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    TQzBytes DefaultGetImage(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    virtual TQzImage* DoGetImageObject(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    virtual plat::String DoGetParam(const TElement* Element, const plat::String& Param);
    virtual void DoElementClick(TElement* Element);
    virtual void DoElementDeleted(TElement* Element);
    virtual void DoUrlEnter(TElement* Sender);
    virtual void DoUrlExit(TElement* Sender);
    virtual void DoElementEnter(TElement* Sender);
    virtual void DoElementExit(TElement* Sender);
    void NotifyDocumentChanged();

    // Prints through the print canvas class, then the host's print service.
    void Print(plat::TObject* PrintDialog, float PrintScale = 1);
    virtual void CopySelectiontoClipboard();
    virtual void CopytoClipboard();

    // Settings that reach the live document.
    void SetHighlightTextColor(uint32_t Value);
    uint32_t HighlightTextColor() const { return FHighlightTextColor; }
    virtual bool EnableSelection() const { return FEnableSelection; }
    virtual void SetEnableSelection(bool Value);
    void SetAdaptiveZoom(bool Value);
    void SetQuirksModeSelector(TQzQuirksMode Value);
    void SetScriptAdapter(TQzScriptAdapter* Value);
    void SetCanvasClass(TQzCanvasClass Value);
    TQzCanvasClass CanvasClass() const { return FCanvasClass; }
    void SetTransparent(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetColor(uint32_t ARGB);
    uint32_t Color() const { return FColor; }
    void SetFont(const plat::String& Name, int HeightPx, uint32_t ColorARGB);

    // ---- Painting, scrolling, zooming ----

    virtual void Paint(const std::vector<plat::TRect>& Dirty);
    void Repaint();
    void DoRepaint(plat::TObject* Sender);
    virtual void Scroll(float DX, float DY, bool AUpdateScrollBars);
    void ScrollX(int DX) { Scroll(float(DX), 0, false); }
    void ScrollY(int DY) { Scroll(0, float(DY), false); }
    void PageDown() { Scroll(0, float(FHeight), true); }
    void PageUp() { Scroll(0, -float(FHeight), true); }
    void UpdateScrollBars();
    // Hides the vertical bar and scrolls to the top, for a view about to be
    // sized to its content; the next layout shows the bar again if needed.
    void DropVerticalBar();
    void ScrollIntoView(TElement* E);
    void ScrollIntoCenter(TElement* E);
    void ScrollIntoTop(TElement* E);
    void ScrollRectIntoView(const plat::TRect& R);
    void ScrollCanvasRectIntoCenter(const plat::TRect& R);
    void ScrollSelectionIntoView();
    void ScrollSelectionIntoCenter();
    void SetTargetPosition(int TargetX, int TargetY);
    void SetTargetScale(int TargetScale);
    int Scale() const;
    virtual void SetScale(int Value);
    void ScalefromPoint(int ScalePercent, plat::TPoint Center, bool Fast);
    void SetDPI(int NewDPI);
    plat::TPoint Screen2Doc(int X, int Y) const;
    int InnerWidth() const;
    int InnerHeight() const;
    virtual int GetDocumentWidth();
    virtual int GetDocumentHeight();
    virtual int GetVisibleHeight() { return ClientHeight(); }
    virtual void BeginSmoothScroll() { FInSmoothScroll = true; }
    virtual void EndSmoothScroll() { FInSmoothScroll = false; }
    void AdjustSize();
    void Resize();
    void SetAutoHeight(bool Value);
    bool AutoHeight() const { return fAutoHeight; }
    void SetVerticalScrollBar(TQzScrollbar Value);
    void SetHorizontalScrollBar(TQzScrollbar Value);
    // Runs on the animation thread: posts the step messages.
    void AnimationTick(int Elapsed);
    bool SubscribedtoAnimation() const { return FSubscribedtoAnimation; }
    bool InSmoothScroll() const { return FInSmoothScroll; }
    bool InSmoothZoom() const { return FInSmoothZoom; }
    int TargetScale() const { return FTargetScale; }
    int TargetYOffset() const { return FTargetYOffset; }
    int TargetXOffset() const { return FTargetXOffset; }
    // The panel's window messages (1025, 1027, 1028 and the rest).
    virtual void HandleMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
    void HandleScrollBar(bool Vertical, plat::TScrollCode Code, int32_t TrackPos);
    // What draws the vertical bar and hit-tests it (scrollbarhook.h).
    TQzScrollingStyleHook& ScrollingStyleHook() const { return *FScrollHook; }

    // ---- Input ----

    virtual void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    virtual void MouseMove(plat::TShiftState Shift, int X, int Y);
    virtual void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos);
    void MouseHWheel(int Delta);
    virtual void KeyDown(uint16_t& Key, plat::TShiftState Shift);
    void MouseLeave();
    // The box bars' and drawn list boxes' parts under the pointer light up.
    void HoverBars(int X, int Y);
    // A touch gesture: pinch zooms, a pan from a selection handle drags
    // that end of the selection. False leaves it to the host (a pan then
    // scrolls).
    virtual bool DoGesture(const plat::TGestureEvent& Gesture);
    bool InTouchZoom() const { return fInZoom; }
    bool InTouchSelection() const { return TouchSelectionMode; }
    plat::String HintShow();
    void ShowFloatHint(TElement* AElement, const plat::String& Template, int Animation);
    void HideFloatHint();
    void DoPopupMenuPopup(TQzPopupMenu& Sender);
    void DoPopupItemClick(TQzPopupItem& Item);
    // Opens the popup menu at a screen point (what a right click asks for).
    void PopupAt(plat::TPoint ScreenPos);
    // The menu a right click opened (the program's or the page's own);
    // nil when none shows.
    TQzPopupMenu* ShownPopupMenu() const;
    void FindDialog(plat::IFindDialog* ADialog = nullptr);
    void ReplaceDialog(plat::IFindDialog* ADialog = nullptr);
    void DoFindDialogFind(plat::IFindDialog& Dialog);
    void DoReplaceDialogReplace(plat::IFindDialog& Dialog);
    // Opens a link's address through the host: http, https and mailto, and
    // files the file policy allows; anything else is refused with a message
    // box. Gives back whether it went out.
    bool OpenLink(const plat::String& Href);

    // ---- TQzDocumentHost ----

    void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;
    void SetCursor(plat::TCursor Value) override;
    std::unique_ptr<IQzControl> CreateControl(plat::StringView ClassName, TElement* Element) override;
    // In a window, the bars that the panel draws over the page and gives
    // the pointer, the wheel and the keys (htmlpanel/boxscrollbar.h).
    std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement* Element, bool Vertical) override;
    // The bars of the page's scrolling boxes.
    const TQzBoxBarList& BoxBars() const { return *FBoxBars; }

    // ---- Properties (published) ----

    bool Active = true;
    bool AllowFocus = true;
    bool WebLoading = true;
    bool CleartypeText = true;
    bool AllowScaling = true;
    bool TouchScroll = true;
    bool ScaleFromCenter = false;
    bool PreservePositionOnHTMLChange = false;
    bool ClearHTMLAfterLoad = false;
    // A page's first layout stops below the view where nothing it leaves
    // out can reach into it, so that a long page shows sooner; the whole
    // page is laid out right after that first paint, and at once by
    // anything that scrolls or asks where something lies below.
    bool LayOutViewFirst = false;
    // Lays out what the first layout left out, when it left something.
    void FinishLayout();
    bool LazyImageLoading = false;
    bool BackgroundImageLoading = false;
    bool ShowHint = true;
    TQzSelectHandleStyle SelectHandleStyle = shWindows;
    float ScaleMin = 10, ScaleMax = 1000;
    plat::String Hint;
    // Images whose URL is a number: the bytes of entry N.
    std::function<TQzBytes(int Index)> Images;
    // "/form/Name/..." image URLs: the owner's components by name (a
    // picture's bytes, or an image list's entry).
    std::function<TQzBytes(const plat::String& Component, const plat::String& Rest)> FindComponentImage;
    TQzPopupMenu* PopupMenu = nullptr;
    // Which local files pages may name (style sheets, images, links).
    TQzFilePolicy FilePolicy;
    // A local file the page names (a style sheet, an image, a frame) that
    // FilePolicy refused, with the page's own spelling of it.
    std::function<void(const plat::String& Url)> OnFileRefused;
    std::unique_ptr<IQzFloatHint> QzFloatHint;

    // Events.
    TElementNotifyEvent OnUrlClick, OnURLEnter, OnURLExit, OnElementEnter, OnElementExit, OnElementClick,
        OnElementResizeEnd, OnShowResizeHint;
    TElementClickEx OnElementClickEx;
    TQzDragEndEvent OnElementDragEnd;
    TQzTableColumnMoveEvent AfterTableColumnMoved;
    TAniNotifyEvent OnAnimationEnd;
    TAfterImageLoaded OnAfterImageLoaded, OnImageLoadFailed;
    TGetUrlEvent OnGetURL;
    TGetImageEvent OnGetImage;
    TGetImageObject OnGetImageObject;
    TQzGetParamEvent OnGetParam;
    TMouseWheelEvent OnMouseWheel;
    // A press and a pointer move, seen before the document sees them.
    TQzMouseDownEvent OnMouseDown;
    TQzMouseMoveEvent OnMouseMove;
    TQzKeyEvent OnKeyDown;
    TQzCreateControlEvent OnCreateControl;
    TAfterControlCreated AfterControlCreated;
    TNotifyEvent AfterPaint, OnScroll;
    // Paints over the styled vertical bar's picture (the bar's size), after
    // the hook drew its parts.
    std::function<void(TQzScrollingStyleHook& Hook, plat::TBitmap32& Pixels)> OnVScrollBarPaint;

    // ---- Public state ----

    int OffsetX = 0, OffsetY = 0;
    int CurrentDPI = 96;
    plat::TObject* TagObject = nullptr;
    int64_t LastPaintTime = 0;
    // The same, unrounded (for measurements).
    double LastPaintMs = 0;
    bool EditorMode = false;
    bool DisableKeyboard = false;
    TElement* HintElement = nullptr;
    plat::String HintStr() const { return FHintStr; }
    int ClickListCount() const { return int(fUrlClickList.size()); }
    // How often a scroll found the fixed boxes' extents afresh.
    int FixedExtentWalks() const { return FFixedExtents.Walks(); }

protected:
    void DoDocumentSizeChanged(plat::TObject* Sender);
    void SmoothScrollStep(int Elapsed);
    void SmoothZoomStep(int Elapsed);
    void Subscribe();
    void Unsubscribe();
    // The steps of a rebuild: the old document let go, the new one made
    // and parsed (no window needed), and then laid out and shown.
    void DropDocument();
    void BuildDocument(float Scale, uint32_t Color);
    void ShowDocument();
    // The panel's settings and events given to its document.
    void BindDocument();
    void RegisterLive(bool Live);
    void BindSourceLists();
    virtual void BindWindow();
    void RepaintAll();
    bool CanvasHasFlag(TQzCanvasFlag Flag) const;
    int SnapOffset(float V) const;
    plat::TRectF ElementRect(TElement* E) const;
    plat::String ResolveLocal(const plat::String& Base, const plat::String& Url) const;
    IQzFloatHint* MakeFloatHint();
    void ContextMenu(int X, int Y);

    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> FWindow;
    plat::IHostWindow* FParentWindow = nullptr;
    bool FParented = false;
    bool FVisible = true;
    bool FDestroying = false;
    int FWidth = 400, FHeight = 300;
    std::unique_ptr<TQzDocument> FDoc;
    std::unique_ptr<TQzPanelSurface> FSurface;
    std::unique_ptr<TQzScrollingStyleHook> FScrollHook;
    std::shared_ptr<TQzBoxBarList> FBoxBars;
    // The box bar a press on it holds until the release, and a bar of the
    // box the last press fell in, which takes the scrolling keys (serial
    // numbers: 0 for none).
    uint64_t FBarCapture = 0, FKeyBox = 0;
    // The drawn list box a press holds, and the one that has the keys.
    TQzDrawnListBox* FListCapture = nullptr;
    TQzDrawnListBox* FKeyList = nullptr;
    // Nil once the box is gone.
    TQzDrawnListBox* LiveList(TQzDrawnListBox* List) const;
    void PaintBoxBars(plat::TBitmap32& Pixels, std::vector<plat::TRect>& Shown);
    // Scrolls the box that has the keys when Key moves it; false otherwise.
    bool BoxScrollKey(uint16_t Key, plat::TShiftState Shift);
    // What the document draws onto: the panel's window stands behind it.
    plat::TObject FCanvasObject;
    TQzPanelStrings FHTML, FStyles, FScript;
    plat::String FCurrentFile;
    plat::String FDirectHTML;
    THtmlEncoding fForcedEncoding = THtmlEncoding::heDefault;
    int fForcedCodePage = 0;
    TQzCanvasClass FCanvasClass = nullptr;
    TQzScriptAdapter* fScriptAdapter = nullptr;
    std::unique_ptr<TQzInetClient> fInetClient;
    std::unique_ptr<plat::IFindDialog> fFindDialog, fReplaceDialog;
    // The menu of a page's popup-menu items where the program set none.
    std::unique_ptr<TQzPopupMenu> fPageMenu;
    std::vector<TElement*> fUrlClickList;
    bool fUrlClickListAlive = true;
    uint32_t FHighlightTextColor = 0xFFFFEF80;
    uint32_t FColor = 0xFFFFFFFF;
    plat::String FFontName = u"Tahoma";
    int FFontHeight = 16;
    uint32_t FFontColor = 0xFF000000;
    bool FEnableSelection = false;
    bool FAdaptiveZoom = false;
    TQzQuirksMode FQuirksModeSelector = qmAuto;
    bool FTransparent = false;
    bool fAutoHeight = false;
    TQzScrollbar FVScrollBar = qsbNone, FHScrollBar = qsbNone;
    bool FInDocEvent = false, FHTMLChanged = false;
    bool FInAdjust = false;
    bool FWholeLayoutPosted = false;
    int FLastAdjustWidth = 0, FLastAdjustHeight = 0;
    bool FZoomUp = false;
    int64_t FLastZoomTime = 0, FLastFullPaintTime = 0;
    // Read by the animation thread's tick.
    std::atomic<bool> FInSmoothScroll { false }, FInSmoothZoom { false };
    bool FSubscribedtoAnimation = false;
    int FTargetYOffset = 0, FInitialYOffset = 0, FTargetXOffset = 0, FInitialXOffset = 0, FTargetScale = 100,
        FInitialScale = 100;
    int FScrollTimeCounter = 0, FLastScrollCounter = 0, FZoomTimeCounter = 0, FLastZoomTimeCounter = 0;
    int FScrollDX = 0, FScrollDY = 0;
    TQzFixedExtents FFixedExtents;
    plat::TPoint FLastZoomCenter {};
    plat::TPoint MouseDownPos {};
    int64_t DoubleClickTime = -1000000;
    bool fIsDoubleClick = false, fIsTouchClick = false, fTouchScrolled = false;
    bool fInZoom = false;
    int fZoomStartDistance = 0, fZoomStartScale = 100;
    bool TouchSelectionMode = false;
    bool FTouchEnabled = false;
    plat::String FHintStr;
    TElement* fPopupMenuOrigin = nullptr;
    bool FPopupInstalled = false;
    // Set while the panel lives; handlers that may destroy it check it.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Starts the units the panel stands on (the default canvas, the form
// classes) once.
void QzHtmlPanelEnsureStarted();

} // namespace qz
