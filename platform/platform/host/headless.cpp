/*
 * Implements the host interface without a display: windows, controls, timers, focus and dialogs
 * live as plain data in memory, where a caller can drive and inspect them. Input enters through
 * methods such as MouseDown, Stroke, UserType or InjectClose, which update state shared through
 * the host (focus, held keys, cursor, grab) and call the event handlers directly. Posted messages,
 * timers and painting wait for ProcessMessages, which Run repeats until told to quit; a window can
 * also deliver its own messages or paint earlier. Dialogs take their answers from queues filled
 * beforehand. Windows register with their host and must not outlive it.
 */
#include "platform/host/headless.h"

#include "platform/graphics/imagecodecs.h"

#include <algorithm>
#include <atomic>

#include "platform/threads/clock.h"
#include "platform/threads/mainthread.h"

namespace plat {

namespace {

// Handles name windows across every host of the process (surfaces are
// looked up by them).
uintptr_t NextWindowHandle()
{
    // Starts above zero because 0 means "no window" in FMainWindow and "all windows" in
    // DeliverPosted.
    static std::atomic<uintptr_t> next { 0x1000 };
    return next++;
}

bool EmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

} // namespace

// ---- Controls ----

void THeadlessControl::SetText(const String& Value)
{
    // The text is cut before it is compared, so with MaxLength 3 and "abc" in place, setting
    // "abcd" changes nothing and sends no OnChange. A MaxLength of 0 or less sets no limit.
    String v = Value;
    if (MaxLength > 0 && int(v.size()) > MaxLength)
        v.resize(size_t(MaxLength));
    if (v == FText)
        return;
    FText = v;
    if (FKind == hckCombo) {
        // The index of a combo follows its text: the first equal item wins among duplicates, and
        // text outside the list gives -1.
        auto it = std::find(Items.begin(), Items.end(), FText);
        FItemIndex = it == Items.end() ? -1 : int(it - Items.begin());
    }
    if (OnChange)
        OnChange();
}

bool THeadlessControl::Focused() const
{
    return Window && Window->FHost.FFocusedControl == this;
}

void THeadlessControl::SetFocus()
{
    if (!Window)
        return;
    THeadlessControl*& slot = Window->FHost.FFocusedControl;
    if (slot == this)
        return;
    if (THeadlessControl* old = slot) {
        // Emptied before OnExit runs, so the old control already reports itself as not focused
        // inside its handler.
        slot = nullptr;
        if (old->OnExit)
            old->OnExit();
    }
    slot = this;
    if (OnEnter)
        OnEnter();
}

void THeadlessControl::KillFocus()
{
    if (!Window || Window->FHost.FFocusedControl != this)
        return;
    Window->FHost.FFocusedControl = nullptr;
    if (OnExit)
        OnExit();
}

void THeadlessControl::SetFont(const String& Name, int SizePt, uint32_t ColorARGB)
{
    FontName = Name;
    FontSize = SizePt;
    FontColor = ColorARGB;
}

void THeadlessControl::SetRange(double AMin, double AMax, int ADigits)
{
    Min = AMin;
    Max = AMax;
    Digits = ADigits;
}

void THeadlessControl::SetItemIndex(int Value)
{
    // Any index outside the list means no selection, which also clears the text below.
    if (Value < -1 || Value >= int(Items.size()))
        Value = -1;
    if (Value == FItemIndex)
        return;
    FItemIndex = Value;
    // Written directly and not through SetText, so OnChange comes once and MaxLength does not cut
    // an item.
    FText = Value >= 0 ? Items[size_t(Value)] : String();
    if (OnChange)
        OnChange();
}

void THeadlessControl::UserType(const String& Value)
{
    // ReadOnly stops the user's typing here, while SetText still works for the program. Focus is
    // taken first, so OnEnter comes before OnChange.
    if (ReadOnly || !FEnabled)
        return;
    SetFocus();
    SetText(Value);
}

void THeadlessControl::UserSelect(int Index)
{
    if (!FEnabled)
        return;
    SetFocus();
    SetItemIndex(Index);
}

void THeadlessControl::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    // FChecked is already set when the rest of the group is cleared. The nested calls pass false
    // and so go no deeper, and their OnChange handlers run before this control's own.
    if (Value && FKind == hckRadio && Window)
        for (THeadlessControl* c : Window->FControls)
            if (c != this && c->FKind == hckRadio && c->Group == Group)
                c->SetChecked(false);
    if (OnChange)
        OnChange();
}

void THeadlessControl::UserClick()
{
    if (!FEnabled)
        return;
    // The state changes before OnClick, so the handler sees the new value. Clicking a radio button
    // that is already checked sends OnClick without OnChange.
    if (FKind == hckCheck)
        SetChecked(!FChecked);
    else if (FKind == hckRadio)
        SetChecked(true);
    if (OnClick)
        OnClick();
}

// ---- Windows ----

THeadlessWindow::THeadlessWindow(THeadlessHost& AHost, THeadlessWindow* AParent, const TRect& AScreenRect, bool APopup)
    : FHost(AHost)
    , FParent(AParent)
    , FHandle(NextWindowHandle())
    , FScreenRect(AScreenRect)
    , FPopup(APopup)
    , FCaret(AHost, nullptr)
{
    FHost.FWindows.push_back(this);
    SyncBuffer();
}

THeadlessWindow::~THeadlessWindow()
{
    auto& w = FHost.FWindows;
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    if (FHost.FFocusedWindow == this)
        FHost.FFocusedWindow = nullptr;
    if (FHost.FMainWindow == FHandle)
        FHost.FMainWindow = 0;
    if (FHost.FGrab == this)
        FHost.FGrab = nullptr;
    // The controls belong to whoever created them and may live longer than the window, so they are
    // detached here, not freed.
    for (THeadlessControl* c : FControls) {
        c->Window = nullptr;
        if (FHost.FFocusedControl == c)
            FHost.FFocusedControl = nullptr;
    }
    // Messages still waiting for this handle go with the window; the lock is needed because
    // PostMessage fills the same queue.
    std::lock_guard lock(FHost.FQueueLock);
    auto& q = FHost.FQueue;
    q.erase(std::remove_if(q.begin(), q.end(), [this](const THeadlessHost::TPosted& p) { return p.Window == FHandle; }),
        q.end());
}

TRect THeadlessWindow::ClientRect() const
{
    // A bar takes room when it is switched on and its range makes it show. A window smaller than
    // its bars gets an empty client area, not a negative one.
    int w = FScreenRect.Width(), h = FScreenRect.Height();
    if (FHasV && ScrollBarShows(FVInfo))
        w -= ScrollBarSize;
    if (FHasH && ScrollBarShows(FHInfo))
        h -= ScrollBarSize;
    return TRect(0, 0, std::max(w, 0), std::max(h, 0));
}

void THeadlessWindow::SyncBuffer()
{
    // A new size drops the pending rectangles, which were measured against the old buffer, and
    // marks the whole client area instead. With an unchanged size the pending ones stay.
    const TRect c = ClientRect();
    if (FBuffer.Width() == c.Width() && FBuffer.Height() == c.Height())
        return;
    FBuffer.SetSize(c.Width(), c.Height());
    FInvalid.clear();
    if (!EmptyRect(c))
        FInvalid.push_back(c);
}

void THeadlessWindow::SetSize(int Width, int Height)
{
    if (Width == FScreenRect.Width() && Height == FScreenRect.Height())
        return;
    FScreenRect.Right = FScreenRect.Left + Width;
    FScreenRect.Bottom = FScreenRect.Top + Height;
    SyncBuffer();
    if (Events.OnResize)
        Events.OnResize(*this);
}

void THeadlessWindow::SetPosition(int Left, int Top)
{
    const int w = FScreenRect.Width(), h = FScreenRect.Height();
    FScreenRect = TRect(Left, Top, Left + w, Top + h);
}

TPoint THeadlessWindow::ClientToScreen(TPoint P) const
{
    // For a child window FScreenRect is relative to its parent, so the offsets add up along the
    // chain: (1, 2) in a child at (10, 20) of a parent at (100, 50) becomes (111, 72).
    TPoint r = P;
    r.X += FScreenRect.Left;
    r.Y += FScreenRect.Top;
    if (FParent)
        return FParent->ClientToScreen(r);
    return r;
}

TPoint THeadlessWindow::ScreenToClient(TPoint P) const
{
    // The mapping is a pure shift, so subtracting the screen position of the client origin inverts
    // it.
    const TPoint origin = ClientToScreen(TPoint {});
    TPoint r = P;
    r.X -= origin.X;
    r.Y -= origin.Y;
    return r;
}

void THeadlessWindow::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (Value)
        Invalidate();
    else if (FHost.FGrab == this)
        FHost.FGrab = nullptr; // a hidden window lets the pointer go
}

TBitmap32& THeadlessWindow::BackBuffer()
{
    SyncBuffer();
    return FBuffer;
}

// There is no screen to copy to; the call is just counted.
void THeadlessWindow::Present(const std::vector<TRect>&) { ++Presents; }

void THeadlessWindow::Invalidate(const TRect* R)
{
    const TRect c = ClientRect();
    hostdetail::AddInvalid(FInvalid, R ? *R : c, c);
}

void THeadlessWindow::Update()
{
    // A paint handler that calls Update returns here instead of recursing. A hidden window keeps
    // its invalid areas until it is shown.
    if (FInPaint || FInvalid.empty() || !FVisible)
        return;
    SyncBuffer();
    std::vector<TRect> dirty;
    // Taken out before painting, so that areas the handler invalidates collect for the next Update
    // and are not lost.
    dirty.swap(FInvalid);
    PaintLog.push_back(dirty);
    FInPaint = true;
    // Without the reset on an exception FInPaint would stay set and the window would not paint
    // again.
    try {
        if (Events.OnPaint)
            Events.OnPaint(*this, dirty);
    } catch (...) {
        FInPaint = false;
        throw;
    }
    FInPaint = false;
}

void THeadlessWindow::ScrollWindow(int dx, int dy, const TRect* ScrollRect, bool InvalidateStrip, bool Children)
{
    SyncBuffer();
    if (Children)
        for (THeadlessControl* ctl : FControls) {
            TRect b = ctl->Bounds();
            b.Left += dx, b.Right += dx, b.Top += dy, b.Bottom += dy;
            ctl->SetBounds(b);
        }
    hostdetail::ScrollBackBuffer(FBuffer, ClientRect(), ScrollRect, dx, dy, FInvalid, InvalidateStrip);
}

void THeadlessWindow::PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    {
        std::lock_guard lock(FHost.FQueueLock);
        // The handle is queued, not a pointer, so delivery can find out whether the window still
        // exists.
        FHost.FQueue.push_back({ FHandle, Msg, WParam, LParam });
    }
    // Called after the lock is released, so that a woken main thread can take the queue at once.
    detail::NotifyMainThread();
}

// Returns how many messages were dropped. Those that DeliverPosted has already moved into its
// batch are out of reach and still arrive.
int THeadlessWindow::RemovePending(uint32_t Msg)
{
    std::lock_guard lock(FHost.FQueueLock);
    auto& q = FHost.FQueue;
    const auto old = q.size();
    q.erase(std::remove_if(q.begin(), q.end(),
                [&](const THeadlessHost::TPosted& p) { return p.Window == FHandle && p.Msg == Msg; }),
        q.end());
    return int(old - q.size());
}

bool THeadlessWindow::DeliverMessages() { return FHost.DeliverPosted(FHandle); }

bool THeadlessWindow::Focused() const { return FHost.FFocusedWindow == this; }

void THeadlessWindow::SetFocus()
{
    // The focused control goes first, so its OnExit runs before any focus handler of the windows.
    if (THeadlessControl* c = FHost.FFocusedControl)
        c->KillFocus();
    FHost.FocusTo(this);
}

void THeadlessWindow::InjectFocus(bool Focused)
{
    if (Focused)
        SetFocus();
    else if (FHost.FFocusedWindow == this)
        FHost.FocusTo(nullptr);
}

void THeadlessHost::FocusTo(THeadlessWindow* W)
{
    THeadlessWindow* old = FFocusedWindow;
    if (old == W)
        return;
    // Set before the handlers run, so that Focused() gives the new answer inside them. A null W
    // takes the focus away without giving it to another window.
    FFocusedWindow = W;
    if (old) {
        // The host's blink settings can change at any time, so they are copied to the caret before
        // each step that may restart its blinking.
        old->FCaret.SetBlinkTime(CaretBlinkTime);
        old->FCaret.SetBlinkTimeout(CaretBlinkTimeout);
        old->FCaret.SetFocused(false);
        if (old->Events.OnFocusOut)
            old->Events.OnFocusOut(*old);
    }
    // The focus-out handler may have moved the focus again.
    if (W && FFocusedWindow == W) {
        W->FCaret.SetBlinkTime(CaretBlinkTime);
        W->FCaret.SetBlinkTimeout(CaretBlinkTimeout);
        W->FCaret.SetFocused(true);
        if (W->Events.OnFocusIn)
            W->Events.OnFocusIn(*W);
    }
}

void THeadlessWindow::CreateCaret(int Width, int Height)
{
    FCaret.SetBlinkTime(FHost.CaretBlinkTime);
    FCaret.SetBlinkTimeout(FHost.CaretBlinkTimeout);
    FCaret.Create(Width, Height);
    // Creating or moving the caret overwrites FImeRect, so a different rectangle for the input
    // method has to be set again afterwards.
    FImeRect = FCaret.Rect();
}

void THeadlessWindow::SetCaretPos(int X, int Y)
{
    FCaret.SetBlinkTime(FHost.CaretBlinkTime);
    FCaret.SetBlinkTimeout(FHost.CaretBlinkTimeout);
    FCaret.SetPos(X, Y);
    FImeRect = FCaret.Rect();
}

void THeadlessWindow::ShowCaret()
{
    FCaret.SetBlinkTime(FHost.CaretBlinkTime);
    FCaret.SetBlinkTimeout(FHost.CaretBlinkTimeout);
    FCaret.Show();
}

void THeadlessWindow::HideCaret() { FCaret.Hide(); }

void THeadlessWindow::DestroyCaret() { FCaret.Destroy(); }

void THeadlessWindow::InjectImeStart()
{
    if (Events.OnImeStartComposition)
        Events.OnImeStartComposition(*this);
}

void THeadlessWindow::InjectImeComposition(const String& PreEdit, int Cursor)
{
    if (Events.OnImeComposition)
        Events.OnImeComposition(*this, PreEdit, Cursor);
}

void THeadlessWindow::InjectImeResult(const String& Text) { hostdetail::DeliverImeResult(*this, Text); }

void THeadlessWindow::InjectImeEnd()
{
    if (Events.OnImeEndComposition)
        Events.OnImeEndComposition(*this);
}

bool THeadlessWindow::InjectDialogKey(uint16_t Key, TShiftState Shift)
{
    return Events.OnDialogKey && Events.OnDialogKey(*this, Key, Shift);
}

bool THeadlessWindow::InjectClose()
{
    // Closing goes ahead unless OnCloseQuery clears this. After a refusal the window stays as it
    // was and the result is false.
    bool can = true;
    if (Events.OnCloseQuery)
        Events.OnCloseQuery(*this, can);
    if (!can)
        return false;
    // The owner may free the window in OnClose.
    THeadlessHost& host = FHost;
    // Read before OnClose: if the handler frees the window, neither its handle nor FMainWindow can
    // answer this any more.
    const bool main = host.FMainWindow == FHandle;
    SetVisible(false);
    if (Events.OnClose)
        Events.OnClose(*this);
    if (main)
        host.Quit();
    return true;
}

int THeadlessWindow::DPI() const { return FHost.DPI; }

void THeadlessWindow::SetHasScrollBar(bool Vertical, bool Value)
{
    (Vertical ? FHasV : FHasH) = Value;
    SyncBuffer();
}

void THeadlessWindow::SetScrollInfo(bool Vertical, const TScrollInfo& Info)
{
    // A new range can make a bar appear or vanish and so change the client area. When just the
    // position moves, the size stays and no OnResize is sent.
    const TRect before = ClientRect();
    (Vertical ? FVInfo : FHInfo) = Info;
    (Vertical ? FVInfo : FHInfo).TrackPos = Info.Pos;
    if (ClientRect() != before) {
        SyncBuffer();
        if (Events.OnResize)
            Events.OnResize(*this);
    }
    if (Vertical)
        InvalidateVScrollBar();
}

void THeadlessWindow::SetVScrollBarOwnerDrawn(bool Value)
{
    FVOwnerDrawn = Value;
    InvalidateVScrollBar();
}

TRect THeadlessWindow::VScrollBarRect() const
{
    if (!FHasV || !ScrollBarShows(FVInfo))
        return {};
    // The bar lies just right of the client area and ends at its bottom, which leaves the corner
    // free when a horizontal bar shows too.
    const TRect c = ClientRect();
    return TRect(c.Right, 0, c.Right + ScrollBarSize, c.Bottom);
}

void THeadlessWindow::InvalidateVScrollBar()
{
    const TRect r = VScrollBarRect();
    // A bar that is hidden or not owner-drawn gets an empty bitmap, so no old pixels remain.
    // Otherwise the handler paints at once, without waiting for Update.
    if (!FVOwnerDrawn || r.IsEmpty()) {
        VScrollBarPixels.SetSize(0, 0);
        return;
    }
    if (VScrollBarPixels.Width() != r.Width() || VScrollBarPixels.Height() != r.Height())
        VScrollBarPixels.SetSize(r.Width(), r.Height());
    if (Events.OnPaintVScrollBar)
        Events.OnPaintVScrollBar(*this, VScrollBarPixels);
}

void THeadlessWindow::VScrollBarPointer(TBarPointer Kind, int X, int Y)
{
    const TRect r = VScrollBarRect();
    // X and Y count from the bar's own corner: with the bar starting at 284, an X of 5 is 289 in
    // client coordinates.
    FHost.Cursor = ClientToScreen(TPoint { r.Left + X, r.Top + Y });
    if (FVOwnerDrawn && Events.OnVScrollBarPointer)
        Events.OnVScrollBarPointer(*this, Kind, X, Y);
}

std::unique_ptr<IHostControl> THeadlessWindow::CreateControl(THostControlKind Kind)
{
    // The window forgets the control when it goes.
    struct TOwned : THeadlessControl {
        using THeadlessControl::THeadlessControl;
        ~TOwned() override
        {
            // The caller owns the control, so either side may go first. Window is null here if the
            // window went before it.
            if (Window) {
                auto& v = Window->FControls;
                v.erase(std::remove(v.begin(), v.end(), static_cast<THeadlessControl*>(this)), v.end());
                if (Window->FHost.FFocusedControl == this)
                    Window->FHost.FFocusedControl = nullptr;
            }
        }
    };
    auto owned = std::make_unique<TOwned>(Kind);
    owned->Window = this;
    FControls.push_back(owned.get());
    return owned;
}

void THeadlessWindow::MoveControlsTo(IHostWindow& Target)
{
    // Target must be a headless window other than this one, since the loop appends to its list
    // while walking ours. Bounds and ownership stay as they are.
    auto& to = static_cast<THeadlessWindow&>(Target);
    for (THeadlessControl* c : FControls) {
        c->Window = &to;
        to.FControls.push_back(c);
    }
    FControls.clear();
}

bool THeadlessWindow::Gesture(const TGestureEvent& G) { return Events.OnGesture && Events.OnGesture(*this, G); }

void THeadlessWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FHost.Cursor = ClientToScreen(TPoint { X, Y });
    // Mouse buttons share the set with the keys: 1 for left, 2 for right, 4 for any other. The
    // handler already finds the button held, and on MouseUp already released.
    FHost.Keys.insert(Button == mbLeft ? 1 : Button == mbRight ? 2 : 4);
    FCaret.NoteInput();
    if (Events.OnMouseDown)
        Events.OnMouseDown(*this, Button, Shift, X, Y);
}

void THeadlessWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FHost.Cursor = ClientToScreen(TPoint { X, Y });
    FHost.Keys.erase(Button == mbLeft ? 1 : Button == mbRight ? 2 : 4);
    if (Events.OnMouseUp)
        Events.OnMouseUp(*this, Button, Shift, X, Y);
}

void THeadlessWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    FHost.Cursor = ClientToScreen(TPoint { X, Y });
    if (Events.OnMouseMove)
        Events.OnMouseMove(*this, Shift, X, Y);
}

void THeadlessWindow::Click(int X, int Y, TShiftState Shift)
{
    // The press reports the left button as down, the release reports the modifiers alone.
    TShiftState down = Shift;
    down.Include(ssLeft);
    MouseDown(mbLeft, down, X, Y);
    MouseUp(mbLeft, Shift, X, Y);
}

void THeadlessWindow::DoubleClick(int X, int Y)
{
    // The handlers see down, up, down with ssDouble, up: the first click arrives as an ordinary
    // one.
    Click(X, Y);
    MouseDown(mbLeft, TShiftState { ssLeft, ssDouble }, X, Y);
    MouseUp(mbLeft, TShiftState {}, X, Y);
}

bool THeadlessWindow::Wheel(TShiftState Shift, int Delta, int X, int Y)
{
    FHost.Cursor = ClientToScreen(TPoint { X, Y });
    // The wheel handler gets the screen position, unlike the other mouse handlers here, which get
    // client coordinates. Without a handler the result is false.
    return Events.OnMouseWheel && Events.OnMouseWheel(*this, Shift, Delta, FHost.Cursor);
}

namespace {

// The keys held while a key event of Key (0: none, as on a release) with
// Shift is delivered: the modifiers of the shift state and the key itself
// (a sided modifier also as its plain key). Released when it goes.
class THeldKeys {
public:
    THeldKeys(std::set<uint16_t>& AKeys, uint16_t Key, TShiftState Shift)
        : FKeys(AKeys)
    {
        if (Shift.Contains(ssCtrl))
            Hold(vk::Control);
        if (Shift.Contains(ssShift))
            Hold(vk::Shift);
        if (Shift.Contains(ssAlt))
            Hold(vk::Menu);
        Hold(Key);
        Hold(vk::PlainKey(Key));
    }
    ~THeldKeys()
    {
        for (uint16_t k : FHeld)
            FKeys.erase(k);
    }

private:
    std::set<uint16_t>& FKeys;
    std::vector<uint16_t> FHeld;
    void Hold(uint16_t K)
    {
        // Remembers just the keys this object added itself, so one already held, say by an outer
        // key event whose handler sends another key, stays held when this object goes. Key 0 means
        // none.
        if (K != 0 && FKeys.insert(K).second)
            FHeld.push_back(K);
    }
};

} // namespace

bool THeadlessWindow::Wanted(uint16_t Key)
{
    // Tab and Return reach the window only when it asked for them; otherwise they are counted as
    // passed on.
    if ((Key == vk::Tab && !FWantsTab) || (Key == vk::Return && !FWantsReturn)) {
        ++KeysPassedOn;
        return false;
    }
    return true;
}

bool THeadlessWindow::SendKeyDown(uint16_t Key, TShiftState Shift)
{
    THeldKeys held(FHost.Keys, Key, Shift);
    FCaret.NoteInput();
    // The handler gets the key by reference and can set it to 0 to consume it; the result then
    // tells Stroke to send no character.
    uint16_t k = Key;
    if (Events.OnKeyDown)
        Events.OnKeyDown(*this, k, Shift);
    return k != 0;
}

void THeadlessWindow::KeyDown(uint16_t Key, TShiftState Shift)
{
    if (Wanted(Key))
        SendKeyDown(Key, Shift);
}

void THeadlessWindow::KeyUp(uint16_t Key, TShiftState Shift)
{
    // Repeats the test of Wanted without its counter, so a KeyDown and KeyUp pair of an unwanted
    // key counts once.
    if ((Key == vk::Tab && !FWantsTab) || (Key == vk::Return && !FWantsReturn))
        return;
    THeldKeys held(FHost.Keys, uint16_t(0), Shift);
    uint16_t k = Key;
    if (Events.OnKeyUp)
        Events.OnKeyUp(*this, k, Shift);
}

void THeadlessWindow::KeyPress(char16_t Char)
{
    FCaret.NoteInput();
    char16_t c = Char;
    if (Events.OnKeyPress)
        Events.OnKeyPress(*this, c);
}

void THeadlessWindow::Stroke(uint16_t Key, TShiftState Shift, char16_t Char)
{
    if (!Wanted(Key))
        return;
    if (SendKeyDown(Key, Shift)) {
        // A given Char wins over the control character derived from the key. With neither, the
        // stroke is just key-down and key-up.
        const char16_t c = Char ? Char : hostdetail::ControlCharOf(Key, Shift);
        if (c) {
            // The hold taken inside SendKeyDown has ended, so the keys are held again while the
            // character is delivered.
            THeldKeys held(FHost.Keys, Key, Shift);
            KeyPress(c);
        }
    }
    KeyUp(Key, Shift);
}

void THeadlessWindow::TypeText(const String& Text)
{
    // Sends characters alone, without key-down or key-up. A character outside the 16-bit range
    // arrives as its two surrogate halves.
    for (char16_t c : Text)
        KeyPress(c);
}

void THeadlessWindow::ScrollBarRequest(bool Vertical, TScrollCode Code, int32_t TrackPos)
{
    // Just the two thumb codes carry a position; for the others the stored TrackPos stays.
    if (Code == sbThumbTrack || Code == sbThumbPosition)
        (Vertical ? FVInfo : FHInfo).TrackPos = TrackPos;
    if (Events.OnScrollBar)
        Events.OnScrollBar(*this, Vertical, Code, TrackPos);
}

void THeadlessWindow::MouseLeave()
{
    if (Events.OnMouseLeave)
        Events.OnMouseLeave(*this);
}

String THeadlessWindow::HintText() { return Events.OnHintShow ? Events.OnHintShow(*this) : String(); }

// ---- Dialogs ----

void THeadlessFindDialog::UserFind(const String& Text, TFindOptions AOptions)
{
    FindText = Text;
    Options = AOptions;
    Options.Include(frFindNext);
    if (OnFind)
        OnFind(*this);
}

void THeadlessFindDialog::UserReplace(const String& Text, const String& With, TFindOptions AOptions)
{
    FindText = Text;
    ReplaceText = With;
    Options = AOptions;
    Options.Include(frReplace);
    if (OnReplace)
        OnReplace(*this);
}

TBytes THeadlessClipboard::GetFormat(const std::string& Mime) const
{
    auto it = Formats.find(Mime);
    // An absent format and an empty one look the same to the caller.
    return it == Formats.end() ? TBytes() : it->second;
}

// ---- Host ----

THeadlessHost::THeadlessHost() = default;
THeadlessHost::~THeadlessHost() = default;

std::unique_ptr<IHostWindow> THeadlessHost::CreateWindow(IHostWindow* Parent, int Width, int Height)
{
    auto* parent = dynamic_cast<THeadlessWindow*>(Parent);
    auto w = std::make_unique<THeadlessWindow>(*this, parent, TRect(0, 0, Width, Height), false);
    // The first window without a parent becomes the main one, and closing it quits the host. Once
    // it is destroyed the field is 0 again, so the next such window takes its place.
    if (!parent && FMainWindow == 0)
        FMainWindow = w->Handle();
    return w;
}

std::unique_ptr<IHostWindow> THeadlessHost::CreatePopup(const TRect& ScreenRect)
{
    return std::make_unique<THeadlessWindow>(*this, nullptr, ScreenRect, true);
}

uintptr_t THeadlessHost::SetTimer(int IntervalMs, std::function<void()> Proc)
{
    const uintptr_t id = FNextTimer++;
    // Intervals below 1 ms are raised to 1: with 0 the timer would be due on every pass and Run
    // would not get to sleep.
    FTimers[id] = { std::max(IntervalMs, 1), GetTickCountMs() + std::max(IntervalMs, 1), std::move(Proc) };
    return id;
}

void THeadlessHost::KillTimer(uintptr_t Id) { FTimers.erase(Id); }

namespace {

TBytes PngOf(const TBitmap32& B)
{
    const std::string png = EncodePNG(B);
    return TBytes(png.begin(), png.end());
}

} // namespace

TBytes THeadlessHost::FileTypeIcon(const String& FileName, int Size)
{
    if (Size <= 0)
        return {};
    // A page with a folded corner, tinted by the name's extension so that
    // types tell apart.
    uint32_t tint = 0xFF808080;
    const size_t dot = FileName.rfind(u'.');
    if (dot != String::npos) {
        // A 32-bit FNV-1a hash of the extension, lower-cased so that "TXT" and "txt" get the same
        // tint.
        uint32_t h = 2166136261u;
        for (size_t i = dot + 1; i < FileName.size(); ++i)
            h = (h ^ uint32_t(LowerCharASCII(FileName[i]))) * 16777619u;
        // The masks keep each colour channel within 0x40..0x7F, darker than the white upper half
        // of the page.
        tint = 0xFF000000 | (h & 0x7F7F7F) | 0x404040;
    }
    TBitmap32 b(Size, Size);
    // With Size 32 the page spans columns 4 to 27 and the fold is 8 wide: pixels right of the
    // diagonal from (20, 0) to (27, 7) are left out, and the diagonal itself is drawn as an edge.
    const int l = Size / 8, r = Size - Size / 8, t = 0, fold = Size / 4;
    for (int y = t; y < Size; ++y)
        for (int x = l; x < r; ++x) {
            if (x >= r - fold && y < fold && (x - (r - fold)) > y)
                continue;
            const bool edge = x == l || x == r - 1 || y == Size - 1 || y == 0 || (x - (r - fold)) == y;
            b.SetPixel(x, y, edge ? 0xFF404040 : y > Size / 2 ? tint : 0xFFFFFFFF);
        }
    return PngOf(b);
}

TBytes THeadlessHost::ThemeIcon(const std::string& Name, int Size)
{
    static const std::map<std::string, uint32_t> colours = { { "dialog-information", 0xFF2A6FDB },
        { "dialog-warning", 0xFFF2B600 }, { "dialog-error", 0xFFD32F2F }, { "dialog-question", 0xFF3C9D40 },
        { "security-high", 0xFF1565C0 }, { "start-here", 0xFF7B1FA2 } };
    auto it = colours.find(Name);
    if (it == colours.end() || Size <= 0)
        return {};
    TBitmap32 b(Size, Size);
    // Distances are taken from pixel centres. With Size 16 the centre is 7.5 and the squared
    // radius 64, so (0, 7) at 56.5 is painted and the corner (0, 0) at 112.5 is not.
    const double c = (Size - 1) / 2.0, rad = Size / 2.0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= rad * rad)
                b.SetPixel(x, y, it->second);
    return PngOf(b);
}

TRect THeadlessHost::WorkArea(TPoint P) const
{
    // Right and bottom edges are exclusive, so a point on the border of two adjoining areas
    // belongs to one of them. A point outside them all gets the first area.
    for (const TRect& r : WorkAreas)
        if (P.X >= r.Left && P.X < r.Right && P.Y >= r.Top && P.Y < r.Bottom)
            return r;
    if (!WorkAreas.empty())
        return WorkAreas.front();
    TRect r = Screen;
    r.Bottom -= 40;
    return r;
}

std::unique_ptr<IFindDialog> THeadlessHost::CreateFindDialog(bool Replace)
{
    auto d = std::make_unique<THeadlessFindDialog>(Replace);
    // Not owned: valid as long as the caller keeps the dialog.
    LastFindDialog = d.get();
    return d;
}

TModalResult THeadlessHost::MessageBox(const String& Text, const String&, TMsgButtons)
{
    MessagesShown.push_back(Text);
    // Queued answers are used up in order, one per box; with none left the result is 2.
    if (MessageBoxAnswers.empty())
        return 2;
    const TModalResult r = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return r;
}

bool THeadlessWindow::SetPointerGrab(bool Value)
{
    // Only a shown popup can hold the pointer, as on a desktop.
    if (Value && (!FPopup || !FVisible))
        return false;
    if (Value)
        FHost.FGrab = this;
    else if (FHost.FGrab == this)
        FHost.FGrab = nullptr;
    // Letting go without holding the grab also succeeds, and leaves another window's grab alone.
    return true;
}

bool THeadlessWindow::PointerGrabbed() const { return FHost.FGrab == this; }

bool THeadlessHost::ChooseColor(uint32_t& Color)
{
    ColorDialogShown.push_back(Color);
    if (ColorDialogAnswers.empty())
        return false;
    // A queued empty answer plays a cancelled dialog, as does an empty queue: Color stays
    // unchanged. A chosen colour is made opaque, so 0x00FF8000 comes back as 0xFFFF8000.
    const std::optional<uint32_t> a = ColorDialogAnswers.front();
    ColorDialogAnswers.pop_front();
    if (!a)
        return false;
    Color = *a | 0xFF000000u;
    return true;
}

bool THeadlessHost::OpenFileDialog(String& FileName, const String&)
{
    if (FileDialogAnswers.empty())
        return false;
    FileName = FileDialogAnswers.front();
    FileDialogAnswers.pop_front();
    return true;
}

void THeadlessHost::RunModal(IHostWindow& Window)
{
    auto& w = dynamic_cast<THeadlessWindow&>(Window);
    ModalRuns.push_back(w.Title);
    FModal.push_back(&w);
    // Takes the window off the modal stack even when a handler or the queued user throws.
    struct TPop {
        std::vector<THeadlessWindow*>& Modal;
        ~TPop() { Modal.pop_back(); }
    } pop { FModal };
    w.SetVisible(true);
    FocusTo(&w);
    if (!ModalUsers.empty()) {
        // The queued user plays the part of the modal loop. It is removed from the queue before it
        // runs, so a RunModal nested inside it takes the next one.
        auto user = std::move(ModalUsers.front());
        ModalUsers.pop_front();
        user(w);
    }
    // If the user left the window open it is closed as by hand. A refusal from OnCloseQuery just
    // hides it, so the modal run still ends.
    if (w.Visible() && !w.InjectClose())
        w.SetVisible(false);
}

bool THeadlessHost::InputQuery(const String& Caption, const String& Prompt, String& Value)
{
    InputQueriesShown.push_back({ Caption, Prompt, Value });
    if (InputQueryAnswers.empty())
        return false;
    const std::optional<String> a = std::move(InputQueryAnswers.front());
    InputQueryAnswers.pop_front();
    if (!a)
        return false;
    Value = *a;
    return true;
}

// Shares the answer queue with OpenFileDialog, so answers must be queued in the order the dialogs
// will appear.
bool THeadlessHost::SaveFileDialog(String& FileName, const String& Filter) { return OpenFileDialog(FileName, Filter); }

bool THeadlessHost::OpenURI(const String& Uri)
{
    OpenedURIs.push_back(Uri);
    return true;
}

THeadlessWindow* THeadlessHost::FindWindow(uintptr_t Handle) const
{
    for (THeadlessWindow* w : FWindows)
        if (w->FHandle == Handle)
            return w;
    return nullptr;
}

bool THeadlessHost::DeliverPosted(uintptr_t Window)
{
    // The messages are moved out under the lock and delivered without it, so handlers can post
    // again; what they post waits for a later call.
    std::deque<TPosted> batch;
    {
        std::lock_guard lock(FQueueLock);
        if (Window == 0)
            batch.swap(FQueue);
        else
            for (auto it = FQueue.begin(); it != FQueue.end();)
                if (it->Window == Window) {
                    batch.push_back(*it);
                    it = FQueue.erase(it);
                } else
                    ++it;
    }
    // The window is looked up anew for each message, since an earlier handler may have destroyed
    // it.
    for (const TPosted& p : batch)
        if (THeadlessWindow* w = FindWindow(p.Window))
            if (w->Events.OnMessage)
                w->Events.OnMessage(*w, p.Msg, p.WParam, p.LParam);
    return !batch.empty();
}

bool THeadlessHost::ProcessMessages()
{
    // Painting comes last, so whatever the calls, messages and timers invalidate is painted in the
    // same pass.
    bool any = PumpMainThread();
    any |= DeliverPosted(0);
    const int64_t now = GetTickCountMs();
    // The ids are collected first because a timer procedure may add or kill timers; a timer killed
    // meanwhile is skipped below.
    std::vector<uintptr_t> due;
    for (auto& [id, t] : FTimers)
        if (t.Due <= now)
            due.push_back(id);
    for (uintptr_t id : due) {
        auto it = FTimers.find(id);
        if (it == FTimers.end())
            continue;
        // Counted from now, so missed intervals are not made up: with an interval of 10, due at
        // 100 and run at 135, it fires once and is next due at 145.
        it->second.Due = now + it->second.Interval;
        // Copied, because the procedure may kill its own timer and with it the stored function.
        auto proc = it->second.Proc;
        proc();
        any = true;
    }
    // Handlers may create or destroy windows while painting, so the loop walks a copy and checks
    // that each window is still registered before touching it.
    const std::vector<THeadlessWindow*> windows = FWindows;
    for (THeadlessWindow* w : windows)
        if (std::find(FWindows.begin(), FWindows.end(), w) != FWindows.end() && !w->FInvalid.empty() && w->FVisible) {
            w->Update();
            any = true;
        }
    return any;
}

void THeadlessHost::Run()
{
    // Cleared on entry, so a quit requested before Run does not end it.
    FQuit = false;
    while (!FQuit) {
        // Sleeps after a pass that found nothing to do, so that waiting does not keep the
        // processor busy.
        if (!ProcessMessages())
            Sleep(1);
    }
}

} // namespace plat
