#pragma once
// The GTK host the window tests share, and the loop and xdotool helpers.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/gtk/gtkhost.h"

namespace qz {

inline plat::IWindowHost& Gtk()
{
    static std::unique_ptr<plat::IWindowHost> host = [] {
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

inline bool Xdo(const std::string& Args)
{
    const bool ok = std::system(("xdotool " + Args + " >/dev/null 2>&1").c_str()) == 0;
    Pump(150);
    return ok;
}

} // namespace qz
