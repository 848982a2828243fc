#pragma once
// The GTK host the window tests share, and the loop and xdotool helpers.

#include <gtk/gtk.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/gtk/gtkhost.h"

namespace qz {

// With QZ_TEST_COMPOSITOR set the display gets a compositing manager
// (xcompmgr) before the first window, so that the same tests show what a
// desktop with a compositor shows; it ends with the process.
inline void StartCompositor()
{
    static pid_t pid = 0;
    const char* want = std::getenv("QZ_TEST_COMPOSITOR");
    if (pid != 0 || !want || !*want)
        return;
    char prog[] = "xcompmgr";
    char* argv[] = { prog, nullptr };
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        pid = -1;
        return;
    }
    std::atexit([] {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    });
    // It owns the compositing selection once it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

inline void EndOtherProgram(pid_t Pid)
{
    if (Pid > 0) {
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
}

// A GTK program that starts GL runs on the display before ours, as any
// other GTK program on a desktop may: it leaves the visuals GL prefers in
// the root window's cache, where the toolkit of every later program looks
// for them. Pop-ups in such a visual have shown black, or not at all, over
// their own program's window. It stays connected until EndOtherProgram,
// as the server forgets every property when its last client leaves.
inline pid_t StartAGlProgram()
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        unsetenv("GDK_GL");
        if (gtk_init_check(nullptr, nullptr))
            gdk_display_sync(gdk_display_get_default());
        const char done = 1;
        if (write(ready[1], &done, 1) == 1)
            pause();
        _exit(0);
    }
    close(ready[1]);
    char done = 0;
    const bool published = pid > 0 && read(ready[0], &done, 1) == 1;
    close(ready[0]);
    if (!published)
        EndOtherProgram(pid);
    return published ? pid : -1;
}

inline bool Composited() { return gdk_screen_is_composited(gdk_screen_get_default()); }

inline plat::IWindowHost& Gtk()
{
    static std::unique_ptr<plat::IWindowHost> host = [] {
        const pid_t other = StartAGlProgram();
        StartCompositor();
        QzHtmlPanelEnsureStarted();
        std::unique_ptr<plat::IWindowHost> h = plat::CreateGtkHost();
        EndOtherProgram(other);
        return h;
    }();
    return *host;
}

// Runs the loop until Done holds or Ms pass.
inline bool PumpUntil(const std::function<bool()>& Done, int Ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < end) {
        Gtk().ProcessMessages();
        if (Done && Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Done ? Done() : true;
}

inline void Pump(int Ms) { PumpUntil(nullptr, Ms); }

// What a window's client area shows, read back from the X server (W x H
// pixels from its origin; empty when it cannot be read).
inline plat::TBitmap32 CaptureWindow(plat::IHostWindow& Window, int W, int H)
{
    Pump(100);
    GdkWindow* w = gtk_layout_get_bin_window(GTK_LAYOUT(plat::GtkLayoutOf(Window)));
    plat::TBitmap32 b;
    GdkPixbuf* pb = w ? gdk_pixbuf_get_from_window(w, 0, 0, W, H) : nullptr;
    if (!pb)
        return b;
    b.SetSize(W, H);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const guchar* p = px + y * stride + x * n;
            b.SetPixel(x, y, 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    g_object_unref(pb);
    return b;
}

// What the screen shows in R (screen pixels), as another X client reads it
// from the root window (xwd): with a compositor that is what it composed.
// The process's own read of the root window is no proof: it has shown a
// pop-up whole where every other client saw a black rectangle. Empty when
// the screen cannot be read.
inline plat::TBitmap32 CaptureScreen(const plat::TRect& R)
{
    Pump(150);
    gdk_display_sync(gdk_display_get_default());
    plat::TBitmap32 b;
    std::string dump;
    if (FILE* p = popen("xwd -root -silent 2>/dev/null", "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            dump.append(buf, n);
        pclose(p);
    }
    if (dump.size() < 100)
        return b;
    auto field = [&](int i) {
        const auto* q = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
        return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    };
    const uint32_t headerSize = field(0), width = field(4), height = field(5);
    const bool lsbFirst = field(7) == 0;
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    // With a window in another visual on the screen xwd says 24 bits a
    // pixel but still gives each pixel four bytes.
    const uint32_t step = bitsPerPixel == 32 || (bitsPerPixel == 24 && bytesPerLine >= width * 4) ? 4 : bitsPerPixel == 24 ? 3 : 0;
    if (step == 0 || R.Left < 0 || R.Top < 0 || uint32_t(R.Right) > width || uint32_t(R.Bottom) > height
        || dump.size() < start + size_t(bytesPerLine) * height)
        return b;
    b.SetSize(R.Width(), R.Height());
    for (int y = 0; y < R.Height(); ++y)
        for (int x = 0; x < R.Width(); ++x) {
            const auto* q = reinterpret_cast<const unsigned char*>(dump.data()) + start + size_t(R.Top + y) * bytesPerLine + size_t(R.Left + x) * step;
            const uint32_t v = lsbFirst ? uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16
                                        : uint32_t(q[step - 1]) | uint32_t(q[step - 2]) << 8 | uint32_t(q[step - 3]) << 16;
            b.SetPixel(x, y, 0xFF000000u | v);
        }
    return b;
}

// The screen rectangle of a window's client area.
inline plat::TRect ScreenRectOf(plat::IHostWindow& W)
{
    const plat::TPoint o = W.ClientToScreen(plat::TPoint(0, 0));
    return plat::TRect(o.X, o.Y, o.X + W.ClientWidth(), o.Y + W.ClientHeight());
}

// Pixels of A and B that differ by more than Tolerance in a channel; -1
// when the sizes differ.
inline int Differences(const plat::TBitmap32& A, const plat::TBitmap32& B, int Tolerance = 2)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return -1;
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            const uint32_t a = A.Pixel(x, y), b = B.Pixel(x, y);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > Tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

inline bool Xdo(const std::string& Args)
{
    const bool ok = std::system(("xdotool " + Args + " >/dev/null 2>&1").c_str()) == 0;
    Pump(150);
    return ok;
}

} // namespace qz
