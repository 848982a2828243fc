#pragma once
// The GTK host the window tests share, and the loop and xdotool helpers.

#include <gtk/gtk.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

inline bool Composited() { return gdk_screen_is_composited(gdk_screen_get_default()); }

inline plat::IWindowHost& Gtk()
{
    static std::unique_ptr<plat::IWindowHost> host = [] {
        StartCompositor();
        QzHtmlPanelEnsureStarted();
        return plat::CreateGtkHost();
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

// What the screen shows in R (screen pixels), read from the root window:
// with a compositor that is what it composed, not a window's own pixels.
inline plat::TBitmap32 CaptureScreen(const plat::TRect& R)
{
    Pump(150);
    plat::TBitmap32 b;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), R.Left, R.Top, R.Width(), R.Height());
    if (!pb)
        return b;
    b.SetSize(R.Width(), R.Height());
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < R.Height(); ++y)
        for (int x = 0; x < R.Width(); ++x) {
            const guchar* p = px + y * stride + x * n;
            b.SetPixel(x, y, 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    g_object_unref(pb);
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
