#pragma once
// The platform's system colours taken from the GTK theme in use.

namespace plat {

// Sets the window, text, selection, button, menu, caption, tooltip and link
// entries of the system-colour table to what the current GTK theme shows
// for them; the entries GTK has no counterpart for keep their values.
// GUI thread, after GTK has started.
void FillSysColorsFromGtkTheme();

} // namespace plat
