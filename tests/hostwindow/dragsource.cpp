// Another program to drag from: a window at the given screen place whose
// whole area is a drag source of text/plain, text/uri-list and text/html,
// each offered when its text is given and not empty.
//   qz_dragsource X Y PLAIN URILIST [HTML]
// The window's title is "qz drag source"; it quits after a drag ends.

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

std::string Plain, Uris, Html;

void DataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* D, guint Info, guint, gpointer)
{
    const std::string& s = Info == 1 ? Uris : Info == 2 ? Html : Plain;
    gtk_selection_data_set(D, gtk_selection_data_get_target(D), 8, reinterpret_cast<const guchar*>(s.data()),
        gint(s.size()));
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 5)
        return 2;
    Plain = argv[3];
    Uris = argv[4];
    if (argc > 5)
        Html = argv[5];
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w), "qz drag source");
    gtk_window_set_default_size(GTK_WINDOW(w), 120, 80);
    gtk_window_move(GTK_WINDOW(w), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(w), box);
    GtkTargetEntry targets[3];
    gint n = 0;
    if (!Plain.empty())
        targets[n++] = { const_cast<gchar*>("text/plain"), 0, 0 };
    if (!Uris.empty())
        targets[n++] = { const_cast<gchar*>("text/uri-list"), 0, 1 };
    if (!Html.empty())
        targets[n++] = { const_cast<gchar*>("text/html"), 0, 2 };
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, n, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(DataGet), nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }),
        nullptr);
    g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(w);
    gtk_main();
    return 0;
}
