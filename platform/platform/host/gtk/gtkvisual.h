#pragma once
// The X visual the host's windows and GTK's own pop-ups are made in.

namespace plat {

// Before GTK starts: makes GTK open the display without GL and give every
// window the screen's default visual (unless the caller's GDK_GL asks for
// GL).
void UseTheScreensDefaultVisual();

} // namespace plat
