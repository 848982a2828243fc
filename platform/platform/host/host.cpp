/*
 * Hands out the process's window host, decides which URIs may be opened, and holds helpers for
 * back buffers, invalid areas and text input. A host set through SetWindowHost wins; without one,
 * a headless host is made on demand. Scrolling moves pixels in place, carries the pending invalid
 * rectangles along and passes the uncovered strips to AddInvalid, which clips them to the client
 * area.
 */
#include "platform/host/host.h"

#include <algorithm>
#include <cstring>

#include "platform/host/headless.h"

namespace plat {

namespace {
IWindowHost* GInstalled = nullptr;
} // namespace

IWindowHost& WindowHost()
{
    if (GInstalled)
        return *GInstalled;
    // Made on first use and kept to the end: windows of static objects may
    // still reach it while the process goes down.
    static THeadlessHost* headless = new THeadlessHost();
    return *headless;
}

// Null brings back the headless host. The pointer returned is null if none was installed, so
// handing it back later restores the earlier state; nothing is deleted here.
IWindowHost* SetWindowHost(IWindowHost* Host)
{
    IWindowHost* old = GInstalled;
    GInstalled = Host;
    return old;
}

bool URISchemeAllowed(StringView Uri, const std::function<bool(const String& FileName)>& AllowFile)
{
    auto starts = [&](StringView prefix) {
        return Uri.size() >= prefix.size() && SameTextASCII(Uri.substr(0, prefix.size()), prefix);
    };
    if (starts(u"http://") || starts(u"https://") || starts(u"mailto:"))
        return true;
    if (starts(u"file:")) {
        StringView rest = Uri.substr(5);
        // file:///path and file://host/path: only the local form names a
        // file of this machine.
        if (rest.size() >= 3 && rest.substr(0, 3) == u"///")
            rest = rest.substr(2);
        else if (rest.size() >= 2 && rest.substr(0, 2) == u"//")
            return false;
        // Without an AllowFile callback every file URI is refused, as is a bare "file:".
        return AllowFile && !rest.empty() && AllowFile(String(rest));
    }
    return false;
}

namespace hostdetail {

namespace {

bool EmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool Contains(const TRect& Outer, const TRect& Inner)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right
        && Inner.Bottom <= Outer.Bottom;
}

} // namespace

TRect Intersect(const TRect& A, const TRect& B)
{
    TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
    // Rectangles that only touch, such as (0,0,10,10) and (10,0,20,10), count as disjoint.
    if (EmptyRect(r))
        return TRect();
    return r;
}

// Keeps any rectangle from lying inside the one being added: with (0,0,10,10) listed, adding
// (0,0,20,20) replaces it, while the reverse adds nothing. Partly overlapping rectangles both
// stay.
void AddInvalid(std::vector<TRect>& Invalid, const TRect& R, const TRect& Client)
{
    const TRect r = Intersect(R, Client);
    if (EmptyRect(r))
        return;
    for (const TRect& i : Invalid)
        if (Contains(i, r))
            return;
    Invalid.erase(std::remove_if(Invalid.begin(), Invalid.end(), [&](const TRect& i) { return Contains(r, i); }),
        Invalid.end());
    Invalid.push_back(r);
}

void ScrollBackBuffer(TBitmap32& B, const TRect& c, const TRect* ScrollRect, int dx, int dy,
    std::vector<TRect>& Invalid, bool InvalidateStrip)
{
    const TRect s = ScrollRect ? Intersect(*ScrollRect, c) : c;
    if ((dx == 0 && dy == 0) || EmptyRect(s))
        return;
    // The source part that stays inside s after the move.
    const TRect src = Intersect(TRect(s.Left - dx, s.Top - dy, s.Right - dx, s.Bottom - dy), s);
    if (!EmptyRect(src)) {
        // In place, row by row, in the order that reads each row before it
        // is overwritten: a scroll of a frame allocates nothing.
        const size_t bytes = size_t(src.Width()) * 4;
        // Moving down starts at the bottom row, moving up at the top. With dy 0 a row is shifted
        // onto itself, hence memmove.
        for (int i = 0; i < src.Height(); ++i) {
            const int y = dy > 0 ? src.Bottom - 1 - i : src.Top + i;
            std::memmove(B.ScanLine(y + dy) + src.Left + dx, B.ScanLine(y) + src.Left, bytes);
        }
    }
    // Invalid rectangles move with the pixels they stand for.
    for (TRect& r : Invalid)
        if (!EmptyRect(Intersect(r, s))) {
            const TRect moved(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
            // The union of old and new place: (10,20,30,40) scrolled by dy -5 becomes
            // (10,15,30,40). It may reach outside s, so it is clipped to the client area only.
            r = Intersect(TRect(std::min(r.Left, moved.Left), std::min(r.Top, moved.Top), std::max(r.Right, moved.Right),
                              std::max(r.Bottom, moved.Bottom)),
                c);
        }
    Invalid.erase(std::remove_if(Invalid.begin(), Invalid.end(), EmptyRect), Invalid.end());
    if (!InvalidateStrip)
        return;
    // Where valid pixels landed. For s (0,0,100,100) and dy -10, src is (0,10,100,100) and moved
    // (0,0,100,90), so only the strip (0,90,100,100) is left. A scroll by the full height or more
    // keeps nothing, and all of s becomes invalid.
    const TRect moved = EmptyRect(src) ? TRect() : TRect(src.Left + dx, src.Top + dy, src.Right + dx, src.Bottom + dy);
    if (EmptyRect(moved)) {
        AddInvalid(Invalid, s, c);
        return;
    }
    // s without moved: at most four strips.
    const TRect strips[4] = {
        TRect(s.Left, s.Top, s.Right, moved.Top),
        TRect(s.Left, moved.Bottom, s.Right, s.Bottom),
        TRect(s.Left, moved.Top, moved.Left, moved.Bottom),
        TRect(moved.Right, moved.Top, s.Right, moved.Bottom),
    };
    for (const TRect& r : strips)
        if (!EmptyRect(r))
            AddInvalid(Invalid, r, c);
}

// Gives 0 when the key types no control character. Alt overrides Ctrl; Ctrl+A gives 1 and Ctrl+Z
// 26.
char16_t ControlCharOf(uint16_t Key, TShiftState Shift)
{
    if (Shift.Contains(ssAlt))
        return 0;
    if (Shift.Contains(ssCtrl)) {
        if (Key >= 'A' && Key <= 'Z')
            return char16_t(Key - 'A' + 1);
        return Key == vk::Back ? u'\x7F' : Key == vk::Return ? u'\n' : 0;
    }
    switch (Key) {
    case vk::Back: return 8;
    case vk::Tab: return 9;
    case vk::Return: return 13;
    case vk::Escape: return 27;
    default: return 0;
    }
}

void DeliverImeResult(IHostWindow& Window, const String& Text)
{
    if (Window.Events.OnImeResult) {
        Window.Events.OnImeResult(Window, Text);
        return;
    }
    // One key press per UTF-16 unit, so a surrogate pair arrives as two. OnKeyPress is tested each
    // time round, as a handler may clear it.
    for (char16_t c : Text)
        if (Window.Events.OnKeyPress) {
            char16_t k = c;
            Window.Events.OnKeyPress(Window, k);
        }
}

} // namespace hostdetail

} // namespace plat
