#pragma once
// The window host: what the library's controls ask of the windowing system.
// A window (IHostWindow) shows a back buffer that keeps its pixels between
// frames, scrolls them, repaints only what was invalidated, hosts real child
// controls that move with the content, and carries pointer, wheel and key
// input, scroll-bar requests and posted messages to its owner. The host
// (IWindowHost) makes windows, popups and child controls and offers the
// desktop's services: timers, key state, the cursor, DPI and monitor work
// areas, the clipboard, dialogs, the print service, opening a URI and the
// message loop that pumps the main thread's queue.
//
// Two hosts exist: the headless one (always built; offscreen back buffers,
// injected input, the process clock) that the tests use, and the GTK 3 one
// (library plathostgtk, the only code that links GTK). WindowHost() is the
// process's host: the headless one until a program installs another.
//
// Everything here is for the main (GUI) thread, except PostMessage and
// the main-thread wake-up, which any thread may call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/enumset.h"
#include "platform/graphics/bitmap32.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/uitypes.h"
#include "platform/print/printdialog.h"
#include "platform/text/ustring.h"

namespace plat {

using TBytes = std::vector<uint8_t>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual key numbers of the keys the controls look at (the platform's
// numbering: letters and digits are their upper-case ASCII codes).
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                          Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
                          Down = 40, Insert = 45, Delete = 46, Add = 107, Subtract = 109, F1 = 112;
// The modifier keys themselves: a press or release of one reports the key
// of its side; KeyPressed answers for the sided and the plain key alike.
// AltGr (the right Alt of a layout with a third level) reports RMenu and
// never adds ssCtrl or ssAlt to the shift state.
inline constexpr uint16_t LShift = 160, RShift = 161, LControl = 162, RControl = 163, LMenu = 164, RMenu = 165;
// The punctuation keys, named by what they type without Shift.
inline constexpr uint16_t OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190;
// Shift, Control or Menu for a sided modifier key; any other key as it is.
constexpr uint16_t PlainKey(uint16_t Key)
{
    return Key == LShift || Key == RShift ? Shift
        : Key == LControl || Key == RControl ? Control
        : Key == LMenu || Key == RMenu       ? Menu
                                             : Key;
}
}

// Scroll-bar request codes (what a click on a part of the bar asks for).
enum TScrollCode : uint8_t {
    sbLineUp = 0,
    sbLineDown = 1,
    sbPageUp = 2,
    sbPageDown = 3,
    sbThumbPosition = 4,
    sbThumbTrack = 5,
    sbTop = 6,
    sbBottom = 7,
    sbEndScroll = 8,
};

// A bar's range: it shows only while Page <= Max - Min (a page that covers
// the whole range hides it), as the platform's bars do.
struct TScrollInfo {
    int32_t Min = 0, Max = 0, Page = 0, Pos = 0;
    // The thumb's position while it is being dragged, else Pos.
    int32_t TrackPos = 0;
    bool operator==(const TScrollInfo&) const = default;
};
inline bool ScrollBarShows(const TScrollInfo& I) { return I.Page <= I.Max - I.Min; }

class IHostWindow;

// The pointer over an owner-drawn scroll bar.
enum TBarPointer : uint8_t { bpDown, bpMove, bpUp, bpLeave };

// A touch gesture over a window: two fingers pinching (zoom) or fingers
// dragging (pan), from the event that begins it to the one that ends it.
enum TGestureId : uint8_t { giZoom, giPan };
enum TGestureFlag : uint8_t { gfBegin, gfEnd };
using TGestureFlags = TEnumSet<TGestureFlag, uint8_t>;
struct TGestureEvent {
    TGestureId Id = giPan;
    TGestureFlags Flags {};
    // Client pixels: the fingers' centre.
    TPoint Location {};
    // A zoom's distance between the two fingers, in pixels.
    int Distance = 0;
};

// What a window reports to its owner. Coordinates are client pixels.
struct THostWindowEvents {
    // The window must paint Dirty (in client pixels) into its back buffer.
    std::function<void(IHostWindow& Sender, const std::vector<TRect>& Dirty)> OnPaint;
    std::function<void(IHostWindow& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown,
        OnMouseUp;
    std::function<void(IHostWindow& Sender, TShiftState Shift, int X, int Y)> OnMouseMove;
    // Delta in platform units (120 a notch, positive away from the user);
    // Pos in screen pixels. Answers whether the turn was used.
    std::function<bool(IHostWindow& Sender, TShiftState Shift, int Delta, TPoint Pos)> OnMouseWheel;
    // The tilt wheel (positive to the right).
    std::function<void(IHostWindow& Sender, int Delta)> OnMouseHWheel;
    std::function<void(IHostWindow& Sender)> OnMouseLeave;
    // Key may be set to 0 to stop further handling: a key-down set to 0
    // types nothing. Key-up fires on the release.
    std::function<void(IHostWindow& Sender, uint16_t& Key, TShiftState Shift)> OnKeyDown, OnKeyUp;
    // What a key types, one UTF-16 unit a call (a character above U+FFFF
    // comes as its two surrogates, high first). Ctrl+letter types the
    // control characters 1 to 26, Ctrl+Backspace 127, Ctrl+Enter 10;
    // Backspace, Tab, Enter and Escape type 8, 9, 13 and 27.
    std::function<void(IHostWindow& Sender, char16_t& Key)> OnKeyPress;
    // The window got or lost the keyboard focus.
    std::function<void(IHostWindow& Sender)> OnFocusIn, OnFocusOut;
    // An input method composes text: it starts, shows its pre-edit text
    // (the caret at Cursor, in UTF-16 units of PreEdit) as often as it
    // changes, hands over the result and ends. Without OnImeResult the
    // result comes through OnKeyPress, as typed text.
    std::function<void(IHostWindow& Sender)> OnImeStartComposition, OnImeEndComposition;
    std::function<void(IHostWindow& Sender, const String& PreEdit, int Cursor)> OnImeComposition;
    std::function<void(IHostWindow& Sender, const String& Text)> OnImeResult;
    // The user closed the top-level window: it is hidden already. Closing
    // the program's main window (its first top-level window) also ends
    // the message loop.
    std::function<void(IHostWindow& Sender)> OnClose;
    // Asked before the user's close of a top-level window (its title bar,
    // the window manager); CanClose false keeps it open.
    std::function<void(IHostWindow& Sender, bool& CanClose)> OnCloseQuery;
    // Return, Escape or Tab pressed anywhere in a window run modally (its
    // controls included): the dialog's default or cancel button, the next
    // control (the one before with Shift). True when used; an unused key
    // goes on to the control with the focus.
    std::function<bool(IHostWindow& Sender, uint16_t Key, TShiftState Shift)> OnDialogKey;
    std::function<void(IHostWindow& Sender, bool Vertical, TScrollCode Code, int32_t TrackPos)> OnScrollBar;
    // An owner-drawn vertical bar: paint Pixels (the bar's size); the
    // pointer pressed, moved, released over it or gone (bar pixels; while
    // a button is held the moves and the release come wherever the
    // pointer is).
    std::function<void(IHostWindow& Sender, TBitmap32& Pixels)> OnPaintVScrollBar;
    std::function<void(IHostWindow& Sender, TBarPointer Kind, int X, int Y)> OnVScrollBarPointer;
    std::function<void(IHostWindow& Sender)> OnResize;
    // A top-level window was moved (by the user or the program).
    std::function<void(IHostWindow& Sender)> OnMove;
    // A top-level window sees the key-downs of all its windows before the
    // focused one does; Key set to 0 keeps it from the focused window.
    std::function<void(IHostWindow& Sender, uint16_t& Key, TShiftState Shift)> OnKeyPreview;
    std::function<void(IHostWindow& Sender, uint32_t Msg, uintptr_t WParam, intptr_t LParam)> OnMessage;
    // The pointer rests: the hint text to show, or empty for none.
    std::function<String(IHostWindow& Sender)> OnHintShow;
    // A touch gesture; answers whether the owner used it.
    std::function<bool(IHostWindow& Sender, const TGestureEvent& Gesture)> OnGesture;
    // A drag from any program over a window that takes drops (SetDropTypes).
    // Mimes: the types the source offers that the window takes, in the
    // window's order. Enter and over answer whether a drop at the point
    // would be taken; leave ends a drag that did not drop. A drop hands
    // over the bytes of the first of those types (a text/uri-list keeps
    // its local file: addresses only, and drops nothing without one);
    // it answers whether the drop was used.
    std::function<bool(IHostWindow& Sender, const std::vector<std::string>& Mimes, int X, int Y)> OnDragEnter,
        OnDragOver;
    std::function<void(IHostWindow& Sender)> OnDragLeave;
    std::function<bool(IHostWindow& Sender, int X, int Y, const std::string& Mime, const TBytes& Data)> OnDrop;
};

// The first five serve pages' form fields; the rest make the run-time
// dialogs (a label, a push button, a check box, a radio button, a frame
// with a caption drawn around other controls, a combo that only picks
// from its list) and a row of tabs (its items are the tabs' captions, the
// item index the tab in front; it holds no pages: its owner shows what
// goes with the tab).
enum THostControlKind : uint8_t {
    hckEdit,
    hckNumber,
    hckCombo,
    hckMemo,
    hckDate,
    hckLabel,
    hckButton,
    hckCheck,
    hckRadio,
    hckFrame,
    hckList,
    hckTabs,
};

// A real toolkit control placed in a window. Its bounds are client pixels
// of the window and scroll with its content (ScrollWindow with children).
class IHostControl {
public:
    virtual ~IHostControl() = default;
    virtual THostControlKind Kind() const = 0;
    virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect& R) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;
    // The edit text, the number or date as shown, the memo's lines joined
    // by line feeds, the combo's edit text.
    virtual String Text() const = 0;
    virtual void SetText(const String& Value) = 0;
    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;
    virtual void SetFont(const String& Name, int SizePt, uint32_t ColorARGB) = 0;
    virtual void SetBackground(uint32_t ColorARGB) = 0;
    virtual void SetFrame(bool Value) = 0;
    // Edit and memo.
    virtual void SetPasswordChar(char16_t Value) = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual void SetMaxLength(int Value) = 0;
    virtual void SetPlaceholder(const String& Value) = 0;
    // 0 left, 1 right, 2 centre.
    virtual void SetAlignment(int Value) = 0;
    // Number box.
    virtual void SetRange(double Min, double Max, int Digits) = 0;
    // Combo box.
    virtual void SetItems(const std::vector<String>& Items) = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int Value) = 0;
    // The width the control takes beyond the text it shows (frame, padding,
    // a combo's button), in pixels; 0 where the host cannot say.
    virtual int ChromeWidth() const { return 0; }
    // Check box and radio button. Radio buttons of one window and one
    // group number exclude each other: checking one unchecks the rest.
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool Value) = 0;
    virtual void SetGroup(int Value) = 0;
    // A label's access key ("&" in its text) moves the focus to Target.
    virtual void SetFocusTarget(IHostControl* Target) = 0;

    // Raised for the user's changes and the program's alike.
    std::function<void()> OnChange, OnEnter, OnExit, OnClick;
    std::function<void(TShiftState Shift, int X, int Y)> OnMouseMove;
};

class IHostWindow {
public:
    virtual ~IHostWindow() = default;
    // A non-zero number that names the window (the drawing back end looks
    // its surface up by it).
    virtual uintptr_t Handle() const = 0;
    // (0, 0, width, height) of the area inside the scroll bars.
    virtual TRect ClientRect() const = 0;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    // Outer size, scroll bars included.
    virtual void SetSize(int Width, int Height) = 0;
    // Moves the window: a child inside its parent's client area, any other
    // on the screen.
    virtual void SetPosition(int Left, int Top) = 0;
    // The outer rectangle: in the parent's client pixels for a child, in
    // screen pixels otherwise.
    virtual TRect BoundsRect() const = 0;
    // The whole window's opacity (255 opaque); popups fade in with it.
    // Where the display has no compositor the window stays opaque.
    virtual void SetAlpha(uint8_t Value) = 0;
    virtual uint8_t Alpha() const = 0;
    // A top-level window's pixels of this colour ($AARRGGBB, alpha
    // ignored) are no part of it: the screen shows what lies beneath them
    // and clicks there go through, also without a compositor. 0: the whole
    // rectangle is the window. The shape follows each picture presented.
    virtual void SetShapeKey(uint32_t Color) = 0;
    virtual TPoint ClientToScreen(TPoint P) const = 0;
    virtual TPoint ScreenToClient(TPoint P) const = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual void SetTitle(const String& Value) = 0;
    // A top-level window filling the work area of its monitor; the
    // restored bounds are those it goes back to (its bounds while it is
    // not maximised). Windows that cannot be maximised answer false.
    virtual bool Maximized() const { return false; }
    virtual void SetMaximized(bool) { }
    virtual TRect RestoredBounds() const { return BoundsRect(); }

    // The pixels the window shows, client size, kept between frames.
    virtual TBitmap32& BackBuffer() = 0;
    // The back buffer changed in Rects (all of it when empty): show them.
    virtual void Present(const std::vector<TRect>& Rects) = 0;
    // Marks R (nil: the client area) for painting; nothing is erased.
    virtual void Invalidate(const TRect* R = nullptr) = 0;
    // The rectangles waiting for a paint.
    virtual std::vector<TRect> InvalidRects() const = 0;
    // Paints what is invalid now (OnPaint), without waiting for the loop.
    virtual void Update() = 0;
    // Moves the back buffer's pixels inside ScrollRect (nil: the client
    // area) by (dx, dy), clipped to the client area; with InvalidateStrip
    // the uncovered part is invalidated; with Children the child controls
    // move by the same amount in the same step. Rectangles already invalid
    // move with the pixels.
    virtual void ScrollWindow(int dx, int dy, const TRect* ScrollRect, bool InvalidateStrip, bool Children) = 0;

    // Any thread: queued for the window's OnMessage on the GUI thread;
    // dropped when the window is gone by then.
    virtual void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) = 0;
    // Takes out the queued messages Msg of this window; gives back how many.
    virtual int RemovePending(uint32_t Msg) = 0;

    virtual void SetCursor(TCursor Value) = 0;
    virtual TCursor Cursor() const = 0;
    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;
    virtual int DPI() const = 0;

    // Scroll bars: a window has a bar when told to (it then shows or hides
    // it by the range rule of ScrollBarShows).
    virtual void SetHasScrollBar(bool Vertical, bool Value) = 0;
    virtual bool HasScrollBar(bool Vertical) const = 0;
    virtual TScrollInfo GetScrollInfo(bool Vertical) const = 0;
    virtual void SetScrollInfo(bool Vertical, const TScrollInfo& Info) = 0;
    // The vertical bar drawn by the window's owner: it keeps its place and
    // its range rule, but the window draws and hit-tests nothing there; it
    // asks OnPaintVScrollBar for the pixels (again after SetScrollInfo
    // and InvalidateVScrollBar) and hands the pointer to
    // OnVScrollBarPointer.
    virtual void SetVScrollBarOwnerDrawn(bool Value) = 0;
    virtual bool VScrollBarOwnerDrawn() const = 0;
    // The vertical bar, right of the client area, in client coordinates;
    // empty while it does not show.
    virtual TRect VScrollBarRect() const = 0;
    virtual void InvalidateVScrollBar() = 0;

    // A real control of the toolkit in this window, hidden at first.
    virtual std::unique_ptr<IHostControl> CreateControl(THostControlKind Kind) = 0;
    virtual int ControlCount() const = 0;
    // Hands this window's child controls to Target, at the same places of
    // its client area, as a window made again keeps its children.
    virtual void MoveControlsTo(IHostWindow& Target) = 0;

    // Drop-downs: a popup takes every pointer and key event of the desktop
    // until released (a press outside it arrives with a point outside its
    // client area). False when the desktop refused the grab.
    virtual bool SetPointerGrab(bool Value) = 0;
    virtual bool PointerGrabbed() const = 0;

    // The text caret: one per window, made hidden at its last place (0, 0
    // at first), Width x Height client pixels. The host draws it over what
    // the window presents (never into the back buffer, so scrolling and
    // painting leave it alone), blinking by the desktop's setting, and
    // only while the window has the focus. Show and hide are not counted:
    // one ShowCaret shows it after any number of HideCaret. A move shows
    // it at once and starts its blink again.
    virtual void CreateCaret(int Width, int Height) = 0;
    virtual void SetCaretPos(int X, int Y) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void DestroyCaret() = 0;
    // Where an input method places its window: follows the caret's
    // rectangle on every move, or R (client pixels) when set later.
    virtual void SetImeCaretRect(const TRect& R) = 0;
    // Whether Tab and Enter reach the window's key events. A Tab that is
    // not wanted moves the focus on, an Enter that is not wanted goes to
    // the window's dialog (its default button). At first Enter is wanted
    // and Tab is not.
    virtual void SetWantsKeys(bool Tab, bool Return) = 0;

    // Drops from other programs: the window takes these MIME types, the
    // first it is offered of them (none: it takes no drops).
    virtual void SetDropTypes(const std::vector<std::string>& Mimes) = 0;
    // Where a drop would go: a marker drawn over what the window presents,
    // as the caret is (never into the back buffer); an empty R removes it.
    virtual void SetDropMarker(const TRect& R) = 0;
    virtual TRect DropMarker() const = 0;

    THostWindowEvents Events;
};

// ---- Services ----

enum TFindOption : uint8_t { frDown, frMatchCase, frWholeWord, frFindNext, frReplace, frReplaceAll };
using TFindOptions = TEnumSet<TFindOption, uint8_t>;

// The find or the find-and-replace dialog, made once and shown again.
class IFindDialog {
public:
    virtual ~IFindDialog() = default;
    virtual void Execute() = 0;
    virtual void CloseDialog() = 0;
    virtual bool Showing() const = 0;
    String FindText, ReplaceText;
    TFindOptions Options { frDown };
    // Find next; replace (one, or all with frReplaceAll in Options).
    std::function<void(IFindDialog& Sender)> OnFind, OnReplace;
};

// A page's setup as the desktop's page setup dialog edits it: the paper
// by name ("A4", "A5", "B5", "letter", "legal", "executive"), the
// orientation and the margins in millimetres.
struct TPageSetup {
    String PaperName = u"A4";
    bool Landscape = false;
    double MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
    bool operator==(const TPageSetup&) const = default;
};

enum TMsgButtons : uint8_t { mbOK, mbOKCancel, mbYesNo };
// 1 OK, 2 Cancel, 6 Yes, 7 No (the platform's answers).
using TModalResult = int;

class IHostClipboard {
public:
    virtual ~IHostClipboard() = default;
    // Replaces the clipboard's content with these formats (MIME type ->
    // bytes; text as UTF-8). Taken by value: a caller that moves its
    // formats in hands over large selections without a copy.
    virtual void SetFormats(std::map<std::string, TBytes> Formats) = 0;
    virtual bool HasFormat(const std::string& Mime) const = 0;
    virtual TBytes GetFormat(const std::string& Mime) const = 0;
};

// Prints finished documents (PDF bytes); the back ends' own printing comes
// later and hands its pages here.
class IHostPrintService {
public:
    virtual ~IHostPrintService() = default;
    // False when the user cancelled or nothing could print.
    virtual bool PrintPDF(const TBytes& Pdf, const String& Title) = 0;
};

class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    // "headless" or "gtk".
    virtual const char* Name() const = 0;
    // A top-level window (Parent nil) or a child window filling part of
    // Parent; Width x Height outer pixels.
    virtual std::unique_ptr<IHostWindow> CreateWindow(IHostWindow* Parent, int Width, int Height) = 0;
    // A borderless window above the others at screen coordinates (hints,
    // floating windows); it does not take the focus.
    virtual std::unique_ptr<IHostWindow> CreatePopup(const TRect& ScreenRect) = 0;

    // Timers: Proc runs on the GUI thread every Interval ms until killed.
    virtual uintptr_t SetTimer(int IntervalMs, std::function<void()> Proc) = 0;
    virtual void KillTimer(uintptr_t Id) = 0;

    // Whether the key is held now (the asynchronous key state).
    virtual bool KeyPressed(uint16_t Key) const = 0;
    virtual TPoint CursorPos() const = 0;
    virtual int DoubleClickTimeMs() const = 0;
    virtual int ScreenDPI() const = 0;
    virtual TRect ScreenRect() const = 0;
    // The work area (without panels and docks) of the monitor at P.
    virtual TRect WorkArea(TPoint P) const = 0;
    // Whether a touch screen is ready (a multi-touch digitizer).
    virtual bool TouchScreen() const = 0;

    virtual IHostClipboard& Clipboard() = 0;
    virtual IHostPrintService* PrintService() = 0;
    // The desktop's print dialog for the library's own printing (queue,
    // pages, copies), asked before a document prints; nil where the host
    // has none (a printing routine then prints to the default queue).
    virtual std::unique_ptr<TPrintDialog> CreatePrintDialog() { return nullptr; }
    virtual std::unique_ptr<IFindDialog> CreateFindDialog(bool Replace) = 0;
    virtual TModalResult MessageBox(const String& Text, const String& Caption, TMsgButtons Buttons) = 0;
    // False when cancelled; FileName holds the choice.
    virtual bool OpenFileDialog(String& FileName, const String& Filter) = 0;
    virtual bool SaveFileDialog(String& FileName, const String& Filter) = 0;
    // The same with the filter shown first, 1-based (as the platform
    // counts it); on OK FilterIndex is the filter chosen last.
    virtual bool SaveFileDialog(String& FileName, const String& Filter, int& FilterIndex)
    {
        (void)FilterIndex;
        return SaveFileDialog(FileName, Filter);
    }
    // The page setup dialog opened on Setup; on OK Setup holds the choice.
    // False when cancelled, and where the host has no such dialog.
    virtual bool PageSetupDialog(TPageSetup& Setup)
    {
        (void)Setup;
        return false;
    }
    // The desktop's icon of a file name's type (by its name; the file need
    // not exist), Size pixels square, as PNG bytes; empty for none.
    virtual TBytes FileTypeIcon(const String& FileName, int Size) = 0;
    // A named icon of the desktop's theme ("dialog-warning"), as PNG bytes;
    // empty for none.
    virtual TBytes ThemeIcon(const std::string& Name, int Size) = 0;
    // Hands the URI to the desktop (browser, mail program, file viewer).
    virtual bool OpenURI(const String& Uri) = 0;

    // The message loop: runs until Quit, pumping posted messages, timers,
    // paints and the main thread's queue.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // Runs what is waiting now (posted messages, due timers, the main
    // thread's queue, paints) and returns; gives back whether anything ran.
    virtual bool ProcessMessages() = 0;

    // Shows a top-level window modally (above the program's other windows,
    // which take no input meanwhile) and returns once it is hidden: its
    // owner hides it from a handler, or the user closed it (OnCloseQuery
    // allowing).
    virtual void RunModal(IHostWindow& Window) = 0;
    // The one-line question: Caption over Prompt and an edit holding
    // Value. True on OK, with Value the edited text; false on Cancel,
    // Value as it was.
    virtual bool InputQuery(const String& Caption, const String& Prompt, String& Value) = 0;

    // The desktop's colour chooser opened on Color ($AARRGGBB); on OK Color
    // holds the choice, opaque. False when cancelled.
    virtual bool ChooseColor(uint32_t& Color) = 0;
};

// The process's host: the headless one unless a program installed another.
IWindowHost& WindowHost();
// Installs Host (not owned; nil: the headless one again); gives back the
// previous one.
IWindowHost* SetWindowHost(IWindowHost* Host);

// The open-URI rule of pages: http, https and mailto always; file URIs
// only when AllowFile says so. Anything else is refused.
bool URISchemeAllowed(StringView Uri, const std::function<bool(const String& FileName)>& AllowFile);

// What every host's windows share: the list of invalid rectangles and the
// scroll of a back buffer.
namespace hostdetail {
TRect Intersect(const TRect& A, const TRect& B);
// Adds R (clipped to Client) unless a rectangle held covers it; drops the
// ones it covers.
void AddInvalid(std::vector<TRect>& Invalid, const TRect& R, const TRect& Client);
// Moves B's pixels inside ScrollRect (nil: Client) by (dx, dy); invalid
// rectangles move with them; with InvalidateStrip the uncovered part is
// added.
void ScrollBackBuffer(TBitmap32& B, const TRect& Client, const TRect* ScrollRect, int dx, int dy,
    std::vector<TRect>& Invalid, bool InvalidateStrip);
// What a key that types no text of its own types: the control characters
// of Ctrl+letter (1 to 26), Ctrl+Backspace (127) and Ctrl+Enter (10), and
// Backspace, Tab, Enter and Escape; 0 for any other key, and for every key
// while Alt is held.
char16_t ControlCharOf(uint16_t Key, TShiftState Shift);
// Hands an input method's result to OnImeResult, else to OnKeyPress one
// unit at a time.
void DeliverImeResult(IHostWindow& Window, const String& Text);
// The drop type a window takes of what a source offers: the first of
// Accepted that Offered holds; empty when none.
std::string ChooseDropType(const std::vector<std::string>& Accepted, const std::vector<std::string>& Offered);
// The types of Offered a window that takes Accepted is offered, in the
// window's order.
std::vector<std::string> OfferedDropTypes(const std::vector<std::string>& Accepted,
    const std::vector<std::string>& Offered);
// The local file: addresses of a text/uri-list (file:///path or
// file://localhost/path; comments, other schemes and other hosts left
// out), one a line ending in CR LF; empty without one.
TBytes LocalFileURIs(const TBytes& UriList);
// Hands a drop to OnDrop, a text/uri-list with its local files only;
// false when nothing was left to drop or the owner did not use it.
bool DeliverDrop(IHostWindow& Window, int X, int Y, const std::string& Mime, const TBytes& Data);
} // namespace hostdetail

} // namespace plat
