#pragma once
// The headless host: windows are offscreen back buffers, input is injected
// by the caller, time is the process clock (a test's fake clock when one is
// installed), dialogs answer what the test scripted, the clipboard and the
// print service keep what they were given. Paints happen when the loop
// runs (ProcessMessages) or Update is called, as a real window paints when
// its loop gets to it.

#include <deque>
#include <mutex>
#include <optional>
#include <set>

#include "platform/host/caret.h"
#include "platform/host/host.h"

namespace plat {

class THeadlessHost;

class THeadlessControl : public IHostControl {
public:
    explicit THeadlessControl(THostControlKind AKind) : FKind(AKind) { }
    THostControlKind Kind() const override { return FKind; }
    TRect Bounds() const override { return FBounds; }
    void SetBounds(const TRect& R) override { FBounds = R; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool Value) override { FVisible = Value; }
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool Value) override { FEnabled = Value; }
    String Text() const override { return FText; }
    void SetText(const String& Value) override;
    bool Focused() const override;
    void SetFocus() override;
    void SetFont(const String& Name, int SizePt, uint32_t ColorARGB) override;
    void SetBackground(uint32_t ColorARGB) override { Background = ColorARGB; }
    void SetFrame(bool Value) override { Frame = Value; }
    void SetPasswordChar(char16_t Value) override { PasswordChar = Value; }
    void SetReadOnly(bool Value) override { ReadOnly = Value; }
    void SetMaxLength(int Value) override { MaxLength = Value; }
    void SetPlaceholder(const String& Value) override { Placeholder = Value; }
    void SetAlignment(int Value) override { Alignment = Value; }
    void SetRange(double AMin, double AMax, int ADigits) override;
    void SetItems(const std::vector<String>& AItems) override { Items = AItems; }
    int ItemIndex() const override { return FItemIndex; }
    void SetItemIndex(int Value) override;
    bool Checked() const override { return FChecked; }
    void SetChecked(bool Value) override;
    void SetGroup(int Value) override { Group = Value; }
    void SetFocusTarget(IHostControl* Target) override { FocusTarget = Target; }

    // What the user does: types (read only: nothing; cut at MaxLength),
    // picks a combo item, clicks (a check box toggles, a radio button is
    // checked; nothing while disabled), tabs away.
    void UserType(const String& Value);
    void UserSelect(int Index);
    void UserClick();
    void KillFocus();

    // What the program set, for tests to read.
    String FontName;
    int FontSize = 0;
    uint32_t FontColor = 0, Background = 0;
    bool Frame = true, ReadOnly = false;
    char16_t PasswordChar = 0;
    int MaxLength = 0, Alignment = 0, Digits = 0;
    String Placeholder;
    double Min = 0, Max = 0;
    std::vector<String> Items;
    int Group = 0;
    IHostControl* FocusTarget = nullptr;
    class THeadlessWindow* Window = nullptr;

private:
    THostControlKind FKind;
    TRect FBounds { 0, 0, 121, 21 };
    bool FVisible = false, FEnabled = true;
    String FText;
    int FItemIndex = -1;
    bool FChecked = false;
};

class THeadlessWindow : public IHostWindow {
public:
    THeadlessWindow(THeadlessHost& AHost, THeadlessWindow* AParent, const TRect& AScreenRect, bool APopup);
    ~THeadlessWindow() override;

    uintptr_t Handle() const override { return FHandle; }
    TRect ClientRect() const override;
    void SetSize(int Width, int Height) override;
    void SetPosition(int Left, int Top) override;
    TRect BoundsRect() const override { return FScreenRect; }
    void SetAlpha(uint8_t Value) override { FAlpha = Value; }
    uint8_t Alpha() const override { return FAlpha; }
    // Nothing lies beneath a headless window: its picture is all there is.
    void SetShapeKey(uint32_t) override { }
    TPoint ClientToScreen(TPoint P) const override;
    TPoint ScreenToClient(TPoint P) const override;
    bool Visible() const override { return FVisible; }
    void SetVisible(bool Value) override;
    void SetTitle(const String& Value) override { Title = Value; }
    // A top-level window takes its monitor's work area and gives it back.
    bool Maximized() const override { return FMaximized; }
    void SetMaximized(bool Value) override;
    TRect RestoredBounds() const override { return FMaximized ? FRestored : FScreenRect; }
    TBitmap32& BackBuffer() override;
    void Present(const std::vector<TRect>& Rects) override;
    void Invalidate(const TRect* R = nullptr) override;
    std::vector<TRect> InvalidRects() const override { return FInvalid; }
    void Update() override;
    void ScrollWindow(int dx, int dy, const TRect* ScrollRect, bool InvalidateStrip, bool Children) override;
    void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;
    int RemovePending(uint32_t Msg) override;
    void SetCursor(TCursor Value) override { FCursor = Value; }
    TCursor Cursor() const override { return FCursor; }
    bool Focused() const override;
    void SetFocus() override;
    int DPI() const override;
    void SetHasScrollBar(bool Vertical, bool Value) override;
    bool HasScrollBar(bool Vertical) const override { return Vertical ? FHasV : FHasH; }
    TScrollInfo GetScrollInfo(bool Vertical) const override { return Vertical ? FVInfo : FHInfo; }
    void SetScrollInfo(bool Vertical, const TScrollInfo& Info) override;
    void SetVScrollBarOwnerDrawn(bool Value) override;
    bool VScrollBarOwnerDrawn() const override { return FVOwnerDrawn; }
    TRect VScrollBarRect() const override;
    // Paints the owner-drawn bar into VScrollBarPixels at once.
    void InvalidateVScrollBar() override;
    std::unique_ptr<IHostControl> CreateControl(THostControlKind Kind) override;
    int ControlCount() const override { return int(FControls.size()); }
    void MoveControlsTo(IHostWindow& Target) override;
    bool SetPointerGrab(bool Value) override;
    bool PointerGrabbed() const override;
    void CreateCaret(int Width, int Height) override;
    void SetCaretPos(int X, int Y) override;
    void ShowCaret() override;
    void HideCaret() override;
    void DestroyCaret() override;
    void SetImeCaretRect(const TRect& R) override { FImeRect = R; }
    void SetWantsKeys(bool Tab, bool Return) override { FWantsTab = Tab, FWantsReturn = Return; }
    void SetDropTypes(const std::vector<std::string>& Mimes) override { FDropTypes = Mimes; }
    void SetDropMarker(const TRect& R) override { FDropMarker = R; }
    TRect DropMarker() const override { return FDropMarker; }
    const std::vector<std::string>& DropTypes() const { return FDropTypes; }

    // The caret as the desktop would draw it now (made, shown, the window
    // focused, in its on phase; the phase moves on the host's timers by
    // the host's CaretBlinkTime), and its place.
    bool CaretVisible() const { return FCaret.Visible(); }
    bool CaretShown() const { return FCaret.Shown(); }
    TRect CaretRect() const { return FCaret.Rect(); }
    // Where an input method would place its window.
    TRect ImeCaretRect() const { return FImeRect; }
    bool WantsTab() const { return FWantsTab; }
    bool WantsReturn() const { return FWantsReturn; }
    // The Tabs and Enters the window did not want, passed on to the
    // desktop (to move the focus, to press the dialog's default button).
    int KeysPassedOn = 0;

    // The desktop gives the window the focus or takes it away (to no
    // window of the program).
    void InjectFocus(bool Focused);
    // An input method composing text.
    void InjectImeStart();
    void InjectImeComposition(const String& PreEdit, int Cursor);
    void InjectImeResult(const String& Text);
    void InjectImeEnd();
    // The user closes the top-level window: OnCloseQuery may refuse it;
    // else it hides and OnClose fires. Gives back whether it closed.
    bool InjectClose();
    // Return, Escape or Tab in a modal window: what OnDialogKey answered.
    bool InjectDialogKey(uint16_t Key, TShiftState Shift = {});
    // Another program drags over the window, offering these types (the
    // types of Data on the drop); each answers what the window's owner
    // answered (false while the window takes none of the types). A drag
    // that ends in a drop leaves first, as the desktop's drags do.
    bool InjectDragEnter(const std::vector<std::string>& Offered, int X, int Y);
    bool InjectDragOver(int X, int Y);
    void InjectDragLeave();
    bool InjectDrop(int X, int Y, const std::map<std::string, TBytes>& Data);

    // Injected input, delivered at once as the loop would deliver it. Mouse
    // coordinates are client pixels; the host's key and button state
    // follows.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TShiftState Shift, int X, int Y);
    // A left click, or a double click (the second press carries ssDouble).
    void Click(int X, int Y, TShiftState Shift = {});
    void DoubleClick(int X, int Y);
    bool Wheel(TShiftState Shift, int Delta, int X, int Y);
    // Key events as the desktop delivers them; an unwanted Tab or Enter
    // goes to KeysPassedOn instead. KeyDown and KeyUp fire one event;
    // Stroke presses and releases the key, typing between the two what
    // the key types (Char, else ControlCharOf) unless the key-down set the
    // key to 0. TypeText types Text as an input method commits it, one
    // UTF-16 unit a key press.
    void KeyDown(uint16_t Key, TShiftState Shift = {});
    void KeyUp(uint16_t Key, TShiftState Shift = {});
    void KeyPress(char16_t Char);
    void Stroke(uint16_t Key, TShiftState Shift = {}, char16_t Char = 0);
    void TypeText(const String& Text);
    void ScrollBarRequest(bool Vertical, TScrollCode Code, int32_t TrackPos = 0);
    // The pointer over the owner-drawn vertical bar (bar pixels).
    void VScrollBarPointer(TBarPointer Kind, int X, int Y);
    void MouseLeave();
    // A touch gesture; gives back whether the owner used it.
    bool Gesture(const TGestureEvent& G);
    // The hint the window would show now (OnHintShow).
    String HintText();

    // Which rectangles the last paints were asked for (cleared by tests).
    std::vector<std::vector<TRect>> PaintLog;
    // How many times Present was called.
    int Presents = 0;
    int ScrollBarSize = 16;
    // What the owner last painted into its vertical bar.
    TBitmap32 VScrollBarPixels;
    String Title;
    const std::vector<THeadlessControl*>& Controls() const { return FControls; }
    // Delivers this window's posted messages queued so far.
    bool DeliverMessages();

private:
    friend class THeadlessControl;
    friend class THeadlessHost;
    THeadlessHost& FHost;
    THeadlessWindow* FParent;
    uintptr_t FHandle;
    TRect FScreenRect;
    bool FPopup;
    bool FVisible = true;
    bool FMaximized = false;
    TRect FRestored {};
    uint8_t FAlpha = 255;
    TBitmap32 FBuffer;
    std::vector<TRect> FInvalid;
    TCursor FCursor = crDefault;
    bool FHasV = false, FHasH = false, FVOwnerDrawn = false;
    TScrollInfo FVInfo, FHInfo;
    std::vector<THeadlessControl*> FControls;
    bool FInPaint = false;
    THostCaret FCaret;
    TRect FImeRect {};
    bool FWantsTab = false, FWantsReturn = true;
    std::vector<std::string> FDropTypes, FDragOffered;
    TRect FDropMarker {};
    void SyncBuffer();
    // Whether the key reaches the window (Tab and Enter only when wanted).
    bool Wanted(uint16_t Key);
    // Fires the key-down; false when the handler set the key to 0.
    bool SendKeyDown(uint16_t Key, TShiftState Shift);
};

class THeadlessPrintService : public IHostPrintService {
public:
    bool PrintPDF(const TBytes& Pdf, const String& Title) override
    {
        Jobs.push_back({ Pdf, Title });
        return Answer;
    }
    struct TJob {
        TBytes Pdf;
        String Title;
    };
    std::vector<TJob> Jobs;
    bool Answer = true;
};

class THeadlessClipboard : public IHostClipboard {
public:
    void SetFormats(std::map<std::string, TBytes> AFormats) override { Formats = std::move(AFormats); }
    bool HasFormat(const std::string& Mime) const override { return Formats.count(Mime) != 0; }
    TBytes GetFormat(const std::string& Mime) const override;
    std::map<std::string, TBytes> Formats;
};

class THeadlessFindDialog : public IFindDialog {
public:
    explicit THeadlessFindDialog(bool AReplace) : IsReplace(AReplace) { }
    void Execute() override { FShowing = true, ++Shown; }
    void CloseDialog() override { FShowing = false; }
    bool Showing() const override { return FShowing; }
    // The user presses "Find next" or "Replace" / "Replace all".
    void UserFind(const String& Text, TFindOptions AOptions);
    void UserReplace(const String& Text, const String& With, TFindOptions AOptions);
    bool IsReplace;
    int Shown = 0;

private:
    bool FShowing = false;
};

class THeadlessHost : public IWindowHost {
public:
    THeadlessHost();
    ~THeadlessHost() override;
    const char* Name() const override { return "headless"; }
    std::unique_ptr<IHostWindow> CreateWindow(IHostWindow* Parent, int Width, int Height) override;
    std::unique_ptr<IHostWindow> CreatePopup(const TRect& ScreenRect) override;
    uintptr_t SetTimer(int IntervalMs, std::function<void()> Proc) override;
    void KillTimer(uintptr_t Id) override;
    bool KeyPressed(uint16_t Key) const override { return Keys.count(Key) != 0; }
    TPoint CursorPos() const override { return Cursor; }
    int DoubleClickTimeMs() const override { return DoubleClickTime; }
    int ScreenDPI() const override { return DPI; }
    TRect ScreenRect() const override { return Screen; }
    TRect WorkArea(TPoint P) const override;
    bool TouchScreen() const override { return Touch; }
    IHostClipboard& Clipboard() override { return FClipboard; }
    IHostPrintService* PrintService() override { return &FPrint; }
    std::unique_ptr<IFindDialog> CreateFindDialog(bool Replace) override;
    TModalResult MessageBox(const String& Text, const String& Caption, TMsgButtons Buttons) override;
    bool OpenFileDialog(String& FileName, const String& Filter) override;
    bool SaveFileDialog(String& FileName, const String& Filter) override;
    // Takes the front of FileDialogAnswers, then of FilterIndexAnswers
    // (none: the index stays); the index it opened with goes to
    // FilterIndexShown.
    bool SaveFileDialog(String& FileName, const String& Filter, int& FilterIndex) override;
    // Takes the front of PageSetupAnswers (none or nullopt: Cancel); the
    // setup it opened on goes to PageSetupShown.
    bool PageSetupDialog(TPageSetup& Setup) override;
    bool OpenURI(const String& Uri) override;
    // Built-in pictures: a page for every file type, a coloured disc for
    // the dialog icons; nothing for other names.
    TBytes FileTypeIcon(const String& FileName, int Size) override;
    TBytes ThemeIcon(const std::string& Name, int Size) override;
    void Run() override;
    void Quit() override { FQuit = true; }
    bool ProcessMessages() override;
    // Takes the front of ColorDialogAnswers (none: Cancel); the colour the
    // dialog opened on goes to ColorDialogShown.
    bool ChooseColor(uint32_t& Color) override;
    // Shows the window and hands it to the front of ModalUsers, the
    // test's scripted user; when none is left, or the window still shows
    // after the user's turn, the user closes it (InjectClose; a refused
    // close hides it all the same, as a test has no one left to answer).
    void RunModal(IHostWindow& Window) override;
    // Takes the front of InputQueryAnswers (nullopt or none: Cancel); the
    // prompt and the value shown go to InputQueriesShown.
    bool InputQuery(const String& Caption, const String& Prompt, String& Value) override;

    // The desktop the tests see.
    std::set<uint16_t> Keys;
    TPoint Cursor {};
    int DoubleClickTime = 500;
    int DPI = 96;
    // A touch screen is ready.
    bool Touch = false;
    TRect Screen { 0, 0, 1920, 1080 };
    // Monitors' work areas; the screen without a 40 px panel at the bottom
    // when none are given.
    std::vector<TRect> WorkAreas;
    // Dialog answers, taken front first; an empty list answers Cancel.
    std::deque<TModalResult> MessageBoxAnswers;
    std::deque<String> FileDialogAnswers;
    std::deque<int> FilterIndexAnswers;
    std::vector<int> FilterIndexShown;
    std::deque<std::optional<TPageSetup>> PageSetupAnswers;
    std::vector<TPageSetup> PageSetupShown;
    // The file names the file dialogs opened with, in order.
    std::vector<String> FileDialogsShown;
    std::vector<String> MessagesShown;
    std::vector<String> OpenedURIs;
    THeadlessClipboard& HeadlessClipboard() { return FClipboard; }
    THeadlessPrintService& HeadlessPrint() { return FPrint; }
    // The window of a handle; nil when gone.
    THeadlessWindow* FindWindow(uintptr_t Handle) const;
    // The last find dialog made.
    THeadlessFindDialog* LastFindDialog = nullptr;
    // The colour dialog's answers, front first (nullopt: Cancel), and the
    // colours it was opened on.
    std::deque<std::optional<uint32_t>> ColorDialogAnswers;
    std::vector<uint32_t> ColorDialogShown;
    std::deque<std::function<void(THeadlessWindow& Window)>> ModalUsers;
    // Windows run modally so far (their titles) and the one running now.
    std::vector<String> ModalRuns;
    THeadlessWindow* ModalWindow() const { return FModal.empty() ? nullptr : FModal.back(); }
    std::deque<std::optional<String>> InputQueryAnswers;
    struct TInputQueryShown {
        String Caption, Prompt, Value;
    };
    std::vector<TInputQueryShown> InputQueriesShown;
    // The window holding the pointer grab; nil when none.
    THeadlessWindow* GrabWindow() const { return FGrab; }
    // The desktop's caret blink cycle in ms (0: steady), read by the
    // windows' carets when they change.
    int CaretBlinkTime = 1200;
    // Seconds without input after which a caret stops blinking and stays
    // drawn (0: never), read as CaretBlinkTime is.
    int CaretBlinkTimeout = 10;
    // The window with the focus; nil when none.
    THeadlessWindow* FocusedWindow() const { return FFocusedWindow; }

private:
    friend class THeadlessWindow;
    friend class THeadlessControl;
    struct TPosted {
        uintptr_t Window;
        uint32_t Msg;
        uintptr_t WParam;
        intptr_t LParam;
    };
    struct TTimer {
        int Interval;
        int64_t Due;
        std::function<void()> Proc;
    };
    THeadlessClipboard FClipboard;
    THeadlessPrintService FPrint;
    std::vector<THeadlessWindow*> FWindows;
    mutable std::mutex FQueueLock;
    std::deque<TPosted> FQueue;
    std::map<uintptr_t, TTimer> FTimers;
    uintptr_t FNextTimer = 1;
    THeadlessControl* FFocusedControl = nullptr;
    THeadlessWindow* FFocusedWindow = nullptr;
    bool FQuit = false;
    THeadlessWindow* FGrab = nullptr;
    std::vector<THeadlessWindow*> FModal;
    // The first top-level window made: closing it ends Run.
    uintptr_t FMainWindow = 0;
    // Moves the focus to W (nil: away from the program), with the focus
    // events.
    void FocusTo(THeadlessWindow* W);
    // Delivers the posted messages queued so far to Window's (nil: every
    // window's) handlers.
    bool DeliverPosted(uintptr_t Window);
};

} // namespace plat
