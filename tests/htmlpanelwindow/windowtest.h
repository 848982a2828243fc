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

inline bool Xdo(const std::string& Args)
{
    const bool ok = std::system(("xdotool " + Args + " >/dev/null 2>&1").c_str()) == 0;
    Pump(150);
    return ok;
}

} // namespace qz
