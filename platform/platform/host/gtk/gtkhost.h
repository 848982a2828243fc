#pragma once
// The GTK 3 window host. A window is a GtkLayout subclass whose "draw"
// shows the window's back buffer and whose children are the real toolkit
// controls (GtkEntry, GtkSpinButton, GtkComboBoxText, GtkTextView, an entry
// with a GtkCalendar popover), moved with the content in the same step as
// the pixels; scroll bars are GtkScrollbars beside it. Only this library
// links GTK.

#include "platform/host/host.h"

typedef struct _GtkWidget GtkWidget;

namespace plat {

class TGtkHost;

// Makes the host on the default display; EOSError "Cannot open display"
// when there is none. Install it with SetWindowHost.
std::unique_ptr<IWindowHost> CreateGtkHost();

// The widget of a window (the grid of the layout and its bars), to embed
// in an application's own GTK windows; nil for a window of another host.
GtkWidget* GtkWidgetOf(IHostWindow& Window);
// The GtkLayout that shows the back buffer.
GtkWidget* GtkLayoutOf(IHostWindow& Window);

// The page setup's paper names (TPageSetup::PaperName, any case) and
// GTK's (PWG) names of the same papers, both ways; nil and empty for a
// paper the other side has no name for.
const char* GtkPaperName(const String& PaperName);
String PaperNameOfGtk(const char* GtkName);

} // namespace plat
