// How the panel turns pointer, wheel and key input into document events,
// scrolling and zooming; link and element clicks; hints; the popup menu
// extended from the page's markup; find and replace.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmlpanel/boxscrollbar.h"
#include "htmlpanel/drawnlistbox.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpanel/panel.h"
#include "platform/threads/clock.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

// Input goes down a chain of takers: the program's own handler first, then a drawn list or box
// scroll bar, and the document or page last. A press on a list or bar captures it, so moves and
// the release go there until the button comes up, and it also picks who gets the scrolling keys.
// Link and element clicks wait in fUrlClickList and are worked off when the button is released,
// unless the press turned into a scroll. HTML changed during a document press or release is
// rebuilt only after that event has ended. Hint, popup and search code share the document's
// elements and its selection.
bool IsLetter(char16_t c) { return plat::LowerCase(plat::String(1, c)) != plat::UpperCase(plat::String(1, c)); }

} // namespace

// ---- Mouse ----

void TQzPanel::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
    // Set by a drag in MouseMove or by a wheel turn. MouseUp reads it to end the press as a
    // scroll, without clicks or a menu.
    fTouchScrolled = false;
    fIsDoubleClick = Shift.Contains(plat::ssDouble);
    fIsTouchClick = Shift.Contains(plat::ssTouch);
    if (FDoc)
        FDoc->TouchEnabled = FTouchEnabled && Shift.Contains(plat::ssTouch);
    // The start of a drag scroll. MouseMove moves it along, so each step scrolls only by the
    // distance since the one before.
    MouseDownPos = plat::TPoint(X, Y);
    FHintStr.clear();
    if (AllowFocus && FWindow)
        FWindow->SetFocus();
    // Keys follow the last press: unless this one lands on a list, the list pressed earlier gives
    // them up.
    FKeyList = nullptr;
    for (TQzDrawnListBox* list : FBoxBars->Lists)
        if (list->Holds(X, Y)) {
            // Until MouseUp, moves and the release go to this list alone, and the document never
            // hears of the press.
            FListCapture = FKeyList = list;
            FKeyBox = 0;
            list->Press(X, Y, Shift.Contains(plat::ssCtrl));
            return;
        }
    // A box's own bar takes the press; the box takes the scrolling keys.
    if (TQzBoxScrollBar* bar = FBoxBars->BarAt(X, Y)) {
        // A bar is remembered by its serial, not by pointer. Later events look it up with Find and
        // go on without it if it no longer exists.
        FBarCapture = FKeyBox = bar->Serial();
        bar->Pointer(plat::bpDown, X, Y);
        return;
    }
    const TElement* box = FBoxBars->BoxAt(X, Y);
    // BarOf with true gives the up-and-down bar, with false the sideways one. Either will do as a
    // handle, since BoxScrollKey goes from it to the box and picks the bar that fits the key.
    const TQzBoxScrollBar* keyBar = box ? FBoxBars->BarOf(box, true) : nullptr;
    if (box && !keyBar)
        keyBar = FBoxBars->BarOf(box, false);
    FKeyBox = keyBar ? keyBar->Serial() : 0;
    if (FDoc) {
        // The flag must drop on both ways out, including an exception, and it is down before the
        // rebuild, which replaces the document that was handling the event.
        FInDocEvent = true;
        try {
            FDoc->OnMouseDown(X, Y, true, Shift);
        } catch (...) {
            FInDocEvent = false;
            throw;
        }
        FInDocEvent = false;
        if (FHTMLChanged)
            RebuildDocument();
    }
}

void TQzPanel::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
    // If the captured bar has gone, Find gives null and the move is handled as an ordinary one.
    if (TQzBoxScrollBar* bar = FBarCapture ? FBoxBars->Find(FBarCapture) : nullptr) {
        bar->Pointer(plat::bpMove, X, Y);
        return;
    }
    if (TQzDrawnListBox* list = LiveList(FListCapture)) {
        list->Move(X, Y);
        return;
    }
    HoverBars(X, Y);
    if (FDoc) {
        // The touch state comes from the press, so the whole drag counts as touch even if this
        // move does not carry the flag.
        if (fIsTouchClick)
            Shift.Include(plat::ssTouch);
        FDoc->TouchEnabled = FTouchEnabled && fIsTouchClick;
        // A drag that scrolls the page is kept from the document. Dragging or sizing an element
        // comes first and still gets its moves.
        const bool dragScroll = Shift.Contains(plat::ssLeft) && TouchScroll && !FDoc->DragElement && !FDoc->SizingElement;
        if (!(fIsTouchClick && FTouchEnabled) && !dragScroll)
            FDoc->OnMouseMove(X, Y, Shift);
    }
    if (!HintElement && QzFloatHint && QzFloatHint->Showing())
        QzFloatHint->Hide(false);
    if (TouchScroll && FDoc && !FDoc->DragElement && !FDoc->SizingElement && Shift.Contains(plat::ssLeft)
        && !Shift.Contains(plat::ssShift) && !Shift.Contains(plat::ssCtrl)) {
        // From a press at (100, 200), a move to (100, 180) scrolls by (0, 20). The start point
        // then becomes (100, 180), so a further move to y 170 scrolls 10 more and not 30.
        if (X != MouseDownPos.X || Y != MouseDownPos.Y) {
            fTouchScrolled = true;
            Scroll(float(MouseDownPos.X - X), float(MouseDownPos.Y - Y), true);
        }
        MouseDownPos = plat::TPoint(X, Y);
    }
    // Selecting beyond the top or bottom edge pulls the page along, 10 units for each move event,
    // so it stops when the pointer rests.
    if (FDoc && FDoc->EnableSelection && Shift.Contains(plat::ssLeft)) {
        if (Y > FHeight)
            Scroll(0, 10, true);
        else if (Y < 0)
            Scroll(0, -10, true);
    }
}

// Ends a capture, or else sends the release to the document, runs the waiting clicks, opens the
// context menu and finally selects a word or paragraph. Handlers called on the way may destroy the
// panel, so the order of calls and checks matters.
void TQzPanel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    // The capture is cleared before the list is told, so it cannot outlast the release. If the
    // list is gone, the release goes on to the next taker.
    if (FListCapture) {
        TQzDrawnListBox* list = LiveList(FListCapture);
        FListCapture = nullptr;
        fIsTouchClick = fIsDoubleClick = false;
        if (list) {
            list->Release(X, Y);
            return;
        }
    }
    if (FBarCapture) {
        TQzBoxScrollBar* bar = FBoxBars->Find(FBarCapture);
        FBarCapture = 0;
        fIsTouchClick = fIsDoubleClick = false;
        if (bar) {
            bar->Pointer(plat::bpUp, X, Y);
            return;
        }
    }
    fIsTouchClick = false;
    // The double-click mark was taken at the press. It is put back here because the word selection
    // below tests Shift for it.
    if (fIsDoubleClick)
        Shift.Include(plat::ssDouble);
    Shift.Include(Button == plat::mbLeft ? plat::ssLeft : Button == plat::mbRight ? plat::ssRight : plat::ssMiddle);
    FHintStr = Hint;
    // This copy keeps the flag readable after the panel itself is gone. Once it reads false, no
    // member may be touched, so a check follows the calls below that run outside code.
    const std::shared_ptr<bool> alive = FAlive;
    FInDocEvent = true;
    try {
        if (FDoc) {
            // After a scroll the document gets no release, only the end of the active state, so
            // the drag does not count as a click.
            if (fTouchScrolled)
                FDoc->SetPseudoClass(pcActive, false, true);
            else
                FDoc->OnMouseDown(X, Y, false, Shift);
        }
        if (fTouchScrolled)
            fUrlClickList.clear();
        // The element stays at the front while its handlers run and is removed only if it is still
        // there, because a handler may have changed the list.
        while (!fUrlClickList.empty()) {
            TElement* e = fUrlClickList.front();
            if (plat::SameTextASCII(e->Tag(), u"a")) {
                // A program that sets OnUrlClick takes over links entirely; the built-in opening
                // below is then skipped for all buttons. While editing, a plain click does not
                // follow a link and Ctrl is needed.
                if (OnUrlClick) {
                    if (Button == plat::mbLeft)
                        OnUrlClick(e);
                } else if (Button == plat::mbLeft && (!EditorMode || Shift.Contains(plat::ssCtrl))) {
                    // An SVG link may name its target in xlink:href alone.
                    plat::String href = e->GetAttribute(u"href");
                    if (href.empty())
                        href = e->GetAttribute(u"xlink:href");
                    // A link such as "#notes" stays in the page: the nodes are walked in order and
                    // the first element whose id is "notes" is scrolled to.
                    if (!href.empty() && href[0] == u'#') {
                        const plat::String id = href.substr(1);
                        for (TQzNode* n = FDoc ? FDoc->NextNode() : nullptr; n; n = n->NextNode())
                            if (auto* t = dynamic_cast<TElement*>(n); t && t->GetAttribute(u"id") == id) {
                                ScrollIntoTop(t);
                                break;
                            }
                    } else if (!href.empty())
                        OpenLink(href);
                }
            }
            if (!*alive)
                return;
            // This event is for the left button only, while OnElementClickEx gets every button and
            // the shift state.
            if (OnElementClick && Button == plat::mbLeft)
                OnElementClick(e);
            if (!*alive)
                return;
            if (OnElementClickEx)
                OnElementClickEx(e, Button, Shift);
            if (!*alive)
                return;
            if (!fUrlClickList.empty() && fUrlClickList.front() == e)
                fUrlClickList.erase(fUrlClickList.begin());
        }
        if (Button == plat::mbRight && !fTouchScrolled)
            ContextMenu(X, Y);
        if (!*alive)
            return;
        if (Button == plat::mbLeft && FDoc && FDoc->Selection) {
            TDocSelection& sel = *FDoc->Selection;
            const int64_t now = plat::GetTickCountMs();
            // A release soon after a double click selects the paragraph. With a limit of 500 ms, a
            // double click at 10000 and a release at 10300 differ by 300, so it counts. The stored
            // time is then set far back, so the next release cannot count again.
            if (now - DoubleClickTime <= FHost.DoubleClickTimeMs()) {
                DoubleClickTime = -1000000;
                if (auto* t = dynamic_cast<TTextElement*>(sel.StartElement)) {
                    t->SelectPara();
                    Repaint();
                }
            } else if (Shift.Contains(plat::ssDouble)) {
                DoubleClickTime = now;
                if (sel.StartElement && sel.StartElement->IsText())
                    if (auto* t = dynamic_cast<TTextElement*>(sel.StartElement)) {
                        t->SelectWordAt(sel.StartPos);
                        Repaint();
                    }
            }
        }
    } catch (...) {
        // Members are reset only if the panel still exists; the exception goes on to the caller
        // either way.
        if (*alive) {
            fUrlClickList.clear();
            FInDocEvent = false;
        }
        throw;
    }
    fUrlClickList.clear();
    fIsDoubleClick = false;
    FInDocEvent = false;
    if (FHTMLChanged)
        RebuildDocument();
}

// Turns a relative link of a local page into a file address, asks the file policy, and passes the
// result to the host. Returns false when the link is refused, otherwise what the host reports.
bool TQzPanel::OpenLink(const plat::String& Href)
{
    plat::String uri = Href;
    // A relative link of a local page names a file beside it.
    if (uri.find(u':') == plat::String::npos && !FCurrentFile.empty() && FCurrentFile.find(u"://") == plat::String::npos) {
        const auto p = FCurrentFile.find_last_of(u"/\\");
        const plat::String dir = p == plat::String::npos ? plat::String() : FCurrentFile.substr(0, p + 1);
        uri = u"file://" + dir + uri;
    }
    const plat::String base = [&] {
        const auto p = FCurrentFile.find_last_of(u"/\\");
        return p == plat::String::npos ? plat::String() : FCurrentFile.substr(0, p + 1);
    }();
    plat::String local;
    // The callback judges a file against the page's folder. An empty path refuses it; a path found
    // stays in local for the step below, while a link that never reaches the callback leaves local
    // empty.
    const bool ok = plat::URISchemeAllowed(uri, [&](const plat::String& f) {
        local = FilePolicy.LocalPath(base, f);
        return !local.empty();
    });
    if (!ok) {
        FHost.MessageBox(u"The link \"" + Href + u"\" was not opened: only http, https and mailto links and files of this page's folder open.",
            u"Link", plat::mbOK);
        return false;
    }
    // The file the policy judged opens, not the address as written, which
    // the desktop would decode once more.
    if (!local.empty()) {
        // The fragment is not part of the path the policy returned, so it is cut from the address
        // and added again: "b.html#s2" keeps its "#s2".
        const size_t fragment = uri.find(u'#');
        uri = FileURL(local) + (fragment == plat::String::npos ? plat::String() : uri.substr(fragment));
    }
    return FHost.OpenURI(uri);
}

// ---- Wheels ----

bool TQzPanel::DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos)
{
    if (!FDoc || !FWindow)
        return false;
    // Turns waiting in the queue are taken together.
    const int pending = FWindow->RemovePending(0x020A);
    // Each waiting turn counts as much as this one: with two waiting, a turn of 120 acts as 360.
    const int delta = WheelDelta * (pending + 1);
    if (std::abs(WheelDelta) > 3)
        fTouchScrolled = true;
    if (OnMouseWheel) {
        bool handled = false;
        OnMouseWheel(this, Shift, delta, MousePos, handled);
        if (handled)
            return true;
    }
    const plat::TPoint p = FWindow->ScreenToClient(MousePos);
    if (FHost.KeyPressed(plat::vk::Control) && AllowScaling) {
        // While a smooth zoom runs, the next step builds on its target and not on the scale
        // reached so far, so quick turns add up.
        const int base = FInSmoothZoom ? FTargetScale : Scale();
        const double sign = delta > 0 ? 1 : delta < 0 ? -1 : 0;
        // At scale 100 a turn of 120 gives 100 + 12 + 1 = 113, and -120 gives 87. The extra 1
        // makes even a tiny turn change the scale; without it, a turn of 1 would round back to
        // 100.
        int target = int(std::nearbyint(double(base) + double(base) * delta / 1000.0 + sign));
        target = std::max(target, 20);
        FLastZoomCenter = ScaleFromCenter ? p : plat::TPoint(0, p.Y);
        SetTargetScale(target);
        return true;
    }
    for (TQzDrawnListBox* list : FBoxBars->Lists)
        if (list->Holds(p.X, p.Y)) {
            list->Wheel(delta);
            return true;
        }
    // A box under the pointer that can still move that way takes the turn
    // alone; at its end the page scrolls.
    for (const TElement* box = FBoxBars->BoxAt(p.X, p.Y); box;) {
        // Only the up-and-down bar is asked. A positive turn moves towards the top, hence the
        // minus sign. The loop never runs twice, as both ways through it leave.
        const TQzBoxScrollBar* bar = FBoxBars->BarOf(box, true);
        if (!bar || !bar->CanMove(-delta))
            break;
        FDoc->OnMouseWheel(Shift, delta, p);
        return true;
    }
    // As with zooming, turns add up on the target: at 0 and on the way to 120, another turn of
    // -120 aims at 240.
    const int base = FInSmoothScroll && FSubscribedtoAnimation ? FTargetYOffset : OffsetY;
    SetTargetPosition(OffsetX, base - delta);
    FDoc->OnMouseWheel(Shift, delta, p);
    return FWindow->ControlCount() == 0;
}

void TQzPanel::MouseHWheel(int Delta)
{
    if (!FDoc)
        return;
    if (std::abs(Delta) > 3)
        fTouchScrolled = true;
    // Added here, where the vertical wheel subtracts: a positive turn raises the sideways offset.
    SetTargetPosition((FInSmoothScroll ? FTargetXOffset : OffsetX) + Delta, OffsetY);
}

// ---- Keys ----

bool TQzPanel::BoxScrollKey(uint16_t Key, plat::TShiftState Shift)
{
    const TQzBoxScrollBar* held = FKeyBox ? FBoxBars->Find(FKeyBox) : nullptr;
    if (!held || Shift.Contains(plat::ssAlt))
        return false;
    const bool across = Key == plat::vk::Left || Key == plat::vk::Right;
    // The remembered bar may be the other one of the box. Left and Right need the sideways bar,
    // the remaining keys the up-and-down one.
    TQzBoxScrollBar* bar = FBoxBars->BarOf(held->Element(), !across);
    if (!bar)
        return false;
    const int page = std::max(1, bar->LargeChange());
    int delta = 0;
    switch (Key) {
    case plat::vk::Up:
    case plat::vk::Left: delta = -TQzBoxScrollBar::LineStep; break;
    case plat::vk::Down:
    case plat::vk::Right: delta = TQzBoxScrollBar::LineStep; break;
    case plat::vk::Prior: delta = -page; break;
    case plat::vk::Next: delta = page; break;
    case plat::vk::Home: delta = -bar->Position(); break;
    // The last position is Max less one page. With Max 1000, a page of 200 and position 300, the
    // step is 500 and ends at 800.
    case plat::vk::End: delta = bar->Max() - bar->PageSize() - bar->Position(); break;
    default: return false;
    }
    // At its end the page takes the key.
    if (!bar->CanMove(delta))
        return false;
    bar->SetPosition(bar->Position() + delta);
    return true;
}

// Key is passed by reference, so the program's handler can set it to 0 and keep the panel from
// acting on it. A pressed list is asked next, then the pressed box, then the page.
void TQzPanel::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    if (DisableKeyboard || Key == 0)
        return;
    if (TQzDrawnListBox* list = LiveList(FKeyList); list && !Shift.Contains(plat::ssAlt) && list->Key(Key))
        return;
    if (BoxScrollKey(Key, Shift))
        return;
    const bool ctrl = Shift.Contains(plat::ssCtrl);
    switch (Key) {
    case plat::vk::Prior:
        PageUp();
        break;
    case plat::vk::Next:
        PageDown();
        break;
    case plat::vk::End:
        if (ctrl)
            ScrollY(1073741823);
        break;
    case plat::vk::Home:
        // ScrollY takes a distance, so going back by the present offset arrives at 0.
        if (ctrl)
            ScrollY(-OffsetY);
        break;
    case plat::vk::Up:
        ScrollY(-16);
        break;
    case plat::vk::Down:
        ScrollY(16);
        break;
    case plat::vk::Insert:
        if (ctrl)
            CopySelectiontoClipboard();
        break;
    case u'C':
        // AltGr arrives as Ctrl with Alt on Windows, so a stroke made with it is not taken for a
        // copy.
        if (ctrl && !Shift.Contains(plat::ssAlt))
            CopySelectiontoClipboard();
        break;
    case u'0':
        if (ctrl)
            SetScale(100);
        break;
    case plat::vk::Add:
        if (ctrl)
            SetScale(Scale() + 10);
        break;
    case plat::vk::Subtract:
        if (ctrl)
            SetScale(std::max(Scale() - 10, 10));
        break;
    default:
        break;
    }
}

// ---- Hints ----

void TQzPanel::DoElementEnter(TElement* Sender)
{
    if (OnElementEnter)
        OnElementEnter(Sender);
    if (!Sender)
        return;
    const bool leftUp = !FHost.KeyPressed(1);
    const plat::String& title = Sender->GetAttribute(u"title");
    if (!title.empty() && leftUp && ShowHint) {
        FHintStr = title;
        HintElement = Sender;
        return;
    }
    const plat::String& floathint = Sender->GetAttribute(u"floathint");
    if (!floathint.empty() && leftUp && MakeFloatHint()) {
        // Entering the same element again leaves its window where it is instead of showing it anew
        // at the cursor.
        if (HintElement == Sender && QzFloatHint->Showing())
            return;
        HintElement = Sender;
        const plat::TPoint c = FHost.CursorPos();
        QzFloatHint->Show(c.X, c.Y, 200, 200, floathint, Sender->Document, 0);
    }
}

// The floating window of the page's float hints, made the first time one
// shows (a float window holds a panel of its own: made with every panel,
// each would make the next).
IQzFloatHint* TQzPanel::MakeFloatHint()
{
    if (!QzFloatHint)
        QzFloatHint = std::make_unique<TQzFloatHintWindow>(&FHost);
    return QzFloatHint.get();
}

void TQzPanel::DoElementExit(TElement* Sender)
{
    if (OnElementExit)
        OnElementExit(Sender);
    if (!Sender)
        return;
    if (!Sender->GetAttribute(u"title").empty())
        FHintStr = Hint;
    // Only the element that owns the hint closes it. If another has taken it over in the meantime,
    // its window stays.
    if (HintElement == Sender) {
        if (QzFloatHint && QzFloatHint->Showing())
            QzFloatHint->Hide(false);
        HintElement = nullptr;
    }
}

void TQzPanel::ShowFloatHint(TElement* AElement, const plat::String& Template, int Animation)
{
    if (!AElement || !MakeFloatHint())
        return;
    // With an owner set, MouseMove leaves the window open; it closes when the pointer leaves this
    // element.
    HintElement = AElement;
    const plat::TPoint c = FHost.CursorPos();
    QzFloatHint->Show(c.X, c.Y, 500, 500, Template, AElement->Document, Animation);
}

void TQzPanel::HideFloatHint()
{
    if (QzFloatHint)
        QzFloatHint->Hide(false);
}

// Gives the title of the element entered, or the panel's own Hint after leaving it. A press
// empties it until the button is released.
plat::String TQzPanel::HintShow() { return FHintStr; }

void TQzPanel::HoverBars(int X, int Y)
{
    // Copies: a redraw must not find the loop's list changed under it.
    const std::vector<TQzBoxScrollBar*> bars = FBoxBars->Bars;
    for (TQzBoxScrollBar* bar : bars)
        bar->Hover(X, Y);
    const std::vector<TQzDrawnListBox*> lists = FBoxBars->Lists;
    for (TQzDrawnListBox* list : lists)
        list->Hover(X, Y);
}

void TQzPanel::MouseLeave()
{
    // A point far outside takes the hover from bars and lists. During a capture this waits, since
    // a drag may leave the panel and still go on.
    if (!FBarCapture && !FListCapture)
        HoverBars(-1000000, -1000000);
    if (FDoc)
        FDoc->OnMouseMove(-1000, -1000, {});
    if (QzFloatHint && QzFloatHint->Showing())
        QzFloatHint->Hide(false);
    HintElement = nullptr;
}

// ---- Touch gestures ----

bool TQzPanel::DoGesture(const plat::TGestureEvent& G)
{
    if (!FDoc)
        return false;
    const bool begin = G.Flags.Contains(plat::gfBegin), end = G.Flags.Contains(plat::gfEnd);
    if (G.Id == plat::giZoom) {
        if (begin) {
            // At least 1, because later steps divide by it, and 0 stands for no zoom under way.
            fZoomStartDistance = std::max(G.Distance, 1);
            fZoomStartScale = Scale();
            // The steps stretch the laid-out page; the end lays it out.
            fInZoom = true;
            return true;
        }
        if (end) {
            fInZoom = false;
            FDoc->Recalc();
        }
        if (fZoomStartDistance > 0) {
            // Reckoned from the start of the pinch, so rounding does not build up: scale 100 and
            // distance 200 give 150 at distance 300. Near 100 the result snaps, so distance 206
            // gives 103 and becomes 100.
            int S = int(std::nearbyint(double(fZoomStartScale) * G.Distance / fZoomStartDistance));
            S = std::max(S, 20);
            if (S >= 96 && S <= 104)
                S = 100;
            SetScale(S);
        }
        if (end)
            fZoomStartDistance = 0;
        return true;
    }
    // The finger covers the point it means: a little above its centre.
    const int px = G.Location.X, py = G.Location.Y - 3;
    TDocSelection* sel = FDoc->Selection.get();
    // The release matches the press sent when the gesture began, so the document finishes its
    // selection drag.
    if (end && TouchSelectionMode) {
        FDoc->OnMouseDown(px, py, false, {});
        TouchSelectionMode = false;
        return true;
    }
    if (!end && (!sel || sel->Empty()) && !TouchSelectionMode)
        return false;
    if (begin) {
        TouchSelectionMode = false;
        const float sf = FDoc->Surface->ScaleFactor();
        // Turns panel pixels into document units: pixel 300 at factor 2 with a document offset of
        // -50 gives 150 + 50 = 200.
        const int dx = int(std::round(double(px) / sf)) - int(FDoc->DocOffsetX());
        const int dy = int(std::round(double(py) / sf)) - int(FDoc->DocOffsetY());
        bool left = false;
        // The drag starts only if the finger is on the existing selection. The document then gets
        // a left press, and later steps reach it as moves with the button held.
        if (sel && sel->AtPoint(dx, dy, left)) {
            TouchSelectionMode = true;
            FDoc->OnMouseDown(px, py, true, plat::TShiftState { plat::ssLeft });
            return true;
        }
        return false;
    }
    if (end)
        return false;
    if (TouchSelectionMode) {
        // The old end is kept so that a repaint follows only when the move changed the selection.
        const TElement* e = sel ? sel->EndElement : nullptr;
        const int32_t pos = sel ? sel->EndPos : 0;
        FDoc->OnMouseMove(px, py, plat::TShiftState { plat::ssLeft, plat::ssTouch });
        if (sel && (sel->EndElement != e || sel->EndPos != pos))
            Repaint();
        return true;
    }
    if (FDoc->DragElement || FDoc->SizingElement) {
        FDoc->OnMouseMove(px, py, {});
        return true;
    }
    return false;
}

// ---- Popup menu ----

void TQzPanel::PopupAt(plat::TPoint ScreenPos)
{
    if (!PopupMenu)
        return;
    // OnPopup runs first, then the menu's window shows.
    PopupMenu->Popup(ScreenPos.X, ScreenPos.Y, &FHost);
}

// A right click: the program's menu with the page's items added, or, where
// the program set none, a menu of the page's items alone when the element
// under the pointer has any.
void TQzPanel::ContextMenu(int X, int Y)
{
    if (!FWindow)
        return;
    const plat::TPoint at = FWindow->ClientToScreen(plat::TPoint(X, Y));
    if (PopupMenu) {
        PopupAt(at);
        return;
    }
    if (!fPageMenu) {
        fPageMenu = std::make_unique<TQzPopupMenu>();
        fPageMenu->OnPopup = [this](TQzPopupMenu& m) { DoPopupMenuPopup(m); };
    }
    // Set by hand because the filling below reads the point from the menu before Popup is called.
    fPageMenu->PopupPoint = at;
    // Filled before showing, to learn whether there are items at all; an empty menu does not open.
    // Popup runs OnPopup and fills it again, which adds no doubles because the old page items are
    // removed first.
    DoPopupMenuPopup(*fPageMenu);
    if (!fPageMenu->Items.empty())
        fPageMenu->Popup(at.X, at.Y, &FHost);
}

TQzPopupMenu* TQzPanel::ShownPopupMenu() const
{
    if (PopupMenu && PopupMenu->Showing())
        return PopupMenu;
    return fPageMenu && fPageMenu->Showing() ? fPageMenu.get() : nullptr;
}

void TQzPanel::DoPopupMenuPopup(TQzPopupMenu& Sender)
{
    auto& items = Sender.Items;
    // Page items carry their own tag and sit at the end, so removing from the back stops at the
    // program's last item, and repeated openings do not pile them up.
    while (!items.empty() && items.back().Tag == QzPanelPopupItemTag)
        items.pop_back();
    fPopupMenuOrigin = nullptr;
    if (!FDoc || !FWindow)
        return;
    const plat::TPoint p = FWindow->ScreenToClient(Sender.PopupPoint);
    TElement* e = FDoc->GetElementAt(p.X, p.Y, u"*", plat::String());
    fPopupMenuOrigin = e;
    TQzNode* menu = nullptr;
    // Climbs from the element under the pointer, so the nearest ancestor with a popup-menu child
    // supplies the items, and only the first such child counts.
    for (TQzNode* n = e; n && !menu; n = n->Parent())
        for (int i = 0; i < n->Count(); ++i)
            if (TQzNode* c = n->GetNode(i); c && plat::SameTextASCII(c->Tag(), u"popup-menu")) {
                menu = c;
                break;
            }
    if (!menu)
        return;
    // A separator is needed only after program items. It has the page tag too, so it goes when
    // they do.
    if (!items.empty()) {
        TQzPopupItem sep;
        sep.Caption.assign(1, u'-');
        sep.Tag = QzPanelPopupItemTag;
        items.push_back(sep);
    }
    for (int i = 0; i < menu->Count(); ++i) {
        TQzNode* c = menu->GetNode(i);
        if (!c || c->Tag().empty())
            continue;
        TQzPopupItem item;
        item.Tag = QzPanelPopupItemTag;
        item.Caption = c->GetAttribute(u"caption");
        item.Name = c->GetAttribute(u"name");
        // Hint carries the item's script, which DoPopupItemClick runs when it is chosen.
        item.Hint = c->GetAttribute(u"onclick");
        const plat::String& idx = c->GetAttribute(u"imageindex");
        if (!idx.empty())
            item.ImageIndex = plat::StrToInt(idx); // EConvertError for a non-number
        item.OnClick = [this](TQzPopupItem& it) { DoPopupItemClick(it); };
        items.push_back(std::move(item));
    }
}

void TQzPanel::DoPopupItemClick(TQzPopupItem& Item)
{
    if (!FDoc || Item.Hint.empty())
        return;
    if (TQzScriptAdapter* a = FDoc->ScriptAdapter())
        a->Run(fPopupMenuOrigin, u"click", Item.Hint);
}

// ---- Find and replace ----

void TQzPanel::FindDialog(plat::IFindDialog* ADialog)
{
    plat::IFindDialog* d = ADialog;
    if (!d) {
        if (!fFindDialog)
            fFindDialog = FHost.CreateFindDialog(false);
        d = fFindDialog.get();
    }
    d->OnFind = [this](plat::IFindDialog& s) { DoFindDialogFind(s); };
    d->Execute();
}

void TQzPanel::ReplaceDialog(plat::IFindDialog* ADialog)
{
    plat::IFindDialog* d = ADialog;
    if (!d) {
        if (!fReplaceDialog)
            fReplaceDialog = FHost.CreateFindDialog(true);
        d = fReplaceDialog.get();
    }
    d->OnFind = [this](plat::IFindDialog& s) { DoFindDialogFind(s); };
    d->OnReplace = [this](plat::IFindDialog& s) { DoReplaceDialogReplace(s); };
    d->Execute();
}

// Searches on from the selection, from its end going down or its start going up, and without one
// from the start of the document. The match becomes the new selection, so repeated calls step from
// match to match.
void TQzPanel::DoFindDialogFind(plat::IFindDialog& Dialog)
{
    if (Dialog.FindText.empty() || !FDoc)
        return;
    const plat::String& text = Dialog.FindText;
    const bool down = Dialog.Options.Contains(plat::frDown);
    TDocSelection* sel = FDoc->Selection.get();
    int32_t pos = 1;
    TElement* start = FDoc.get();
    if (sel && !sel->Empty()) {
        start = down ? sel->RealEndElement() : sel->RealStartElement();
        pos = down ? sel->RealEndPos() : sel->RealStartPos();
    }
    TElement* found = nullptr;
    for (;;) {
        // pos counts from 1; it goes in as the place to start and comes back as the place of the
        // match.
        found = FDoc->FindText(text, pos, start, down, Dialog.Options.Contains(plat::frMatchCase));
        if (!found || !Dialog.Options.Contains(plat::frWholeWord))
            break;
        auto* t = dynamic_cast<TTextElement*>(found);
        const plat::String content = t ? t->Text : found->InnerText();
        const int32_t i = pos - 1;
        // IsLetter is true where lower and upper case differ, so digits end a word: "cat" in
        // "cat9" passes. In "a cats" the match is at pos 3, the index before it holds a space, but
        // index 5 holds "s", so it is rejected and the search resumes from 5.
        const bool before = i > 0 && i - 1 < int32_t(content.size()) && IsLetter(content[size_t(i - 1)]);
        const size_t after = size_t(i) + text.size();
        const bool afterLetter = after < content.size() && IsLetter(content[after]);
        if (!before && !afterLetter)
            break;
        start = found;
        pos = pos + int32_t(text.size()) - 1;
    }
    if (sel) {
        if (found) {
            sel->SetStartElement(found);
            sel->SetEndElement(found);
            sel->StartPos = pos;
            // The end lies one past the last character: "cat" found at 3 selects 3 to 6.
            sel->EndPos = pos + int32_t(text.size());
            ScrollSelectionIntoView();
        } else
            sel->Clear();
    }
    Repaint();
}

void TQzPanel::DoReplaceDialogReplace(plat::IFindDialog& Dialog)
{
    if (Dialog.FindText.empty() || !FDoc || !FDoc->Selection)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (Dialog.Options.Contains(plat::frReplaceAll)) {
        const bool matchCase = Dialog.Options.Contains(plat::frMatchCase);
        const int32_t n = int32_t(Dialog.FindText.size()), m = int32_t(Dialog.ReplaceText.size());
        // Replacing all runs downwards from the start of the document, whatever the selection or
        // the dialog's direction.
        TElement* start = FDoc.get();
        int32_t from = 1;
        for (;;) {
            int32_t pos = from;
            TElement* found = FDoc->FindText(Dialog.FindText, pos, start, true, matchCase);
            if (!found || pos <= 0)
                break;
            sel.SetStartElement(found);
            sel.SetEndElement(found);
            sel.StartPos = pos;
            sel.EndPos = pos + n;
            sel.SetText(Dialog.ReplaceText);
            // Go on after the replacement, so a replacement that holds the
            // text is not found again.
            start = found;
            // For "a" replaced by "aa" at position 4, the search goes on from 6.
            from = pos + m;
        }
        sel.Clear();
    } else if (!sel.Empty())
        sel.SetText(Dialog.ReplaceText);
    // Layout is redone once after the last replacement, not after each one.
    FDoc->Recalc();
    Repaint();
}

} // namespace qz
