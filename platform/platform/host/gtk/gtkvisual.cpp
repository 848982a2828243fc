#include "platform/host/gtk/gtkvisual.h"

// Xlib only here: its macros (None, Success, Bool...) stay out of the host.
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace plat {

// Our windows show the back buffer through cairo and never draw with GL.
// Left on, GTK starts GL (Mesa and its shader compiler) when it opens the
// display, a quarter of a second and 50 MB before anything shows, and it
// gives every window the visual GL prefers. The caller's own setting wins.
//
// With GL off GTK still takes its visuals from the root window's
// GDK_VISUALS property, which the first GTK program on the display that
// started GL left there, so the setting alone changes nothing once such a
// program has run. On some X servers (Xvfb, without or with a compositor)
// a pop-up or dialog in that visual that lies wholly over a window of its
// own program shows black, or not at all. The property is only a cache:
// GTK computes the same values again wherever GL is wanted and writes them
// back. So it is taken away before GTK opens the display, and GTK gives
// every window the screen's default visual: ours, and the pop-ups and
// dialogs GTK makes itself (tooltips, combo menus, the colour chooser,
// the file dialogs), which a visual set on the host's own windows before
// they are realized would miss.
void UseTheScreensDefaultVisual()
{
    setenv("GDK_GL", "disable", 0);
    const char* gl = std::getenv("GDK_GL");
    const char* backend = std::getenv("GDK_BACKEND");
    if (!std::strstr(gl, "disable") || (backend && *backend && !std::strstr(backend, "x11")))
        return;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    const Atom cached = XInternAtom(d, "GDK_VISUALS", True);
    if (cached != None)
        XDeleteProperty(d, DefaultRootWindow(d), cached);
    XCloseDisplay(d);
}

} // namespace plat
