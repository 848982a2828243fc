/*
 * Connects GTK's drag destination signals on the layout to the window's drag and drop events.
 * Motion asks the owner on each move whether it would take the drop, Drop picks the type and
 * requests the data, and Received delivers the bytes and finishes the drag. FDropMime carries the
 * chosen type from Drop to Received. The drop marker is separate state, drawn over the page when
 * the window draws.
 */
#include "platform/host/gtk/gtkdrop.h"

#include <gtk/gtk.h>

namespace plat {

struct TGtkDropTarget::TSignals {
    static gboolean Motion(GtkWidget*, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Self)
    {
        auto* t = static_cast<TGtkDropTarget*>(Self);
        const std::vector<std::string> m = hostdetail::OfferedDropTypes(t->FTypes, t->Offered(C));
        const bool enter = !t->FInside;
        t->FInside = true;
        // The first motion after a leave goes to OnDragEnter and the following ones to OnDragOver,
        // as GTK has no enter signal of its own.
        auto& ev = enter ? t->FWindow.Events.OnDragEnter : t->FWindow.Events.OnDragOver;
        const bool ok = !m.empty() && ev && ev(t->FWindow, m, X, Y);
        // Action 0 tells the source that a drop here would be refused.
        gdk_drag_status(C, ok ? GDK_ACTION_COPY : GdkDragAction(0), Time);
        return TRUE;
    }
    static void Leave(GtkWidget*, GdkDragContext*, guint, gpointer Self)
    {
        auto* t = static_cast<TGtkDropTarget*>(Self);
        t->FInside = false;
        if (t->FWindow.Events.OnDragLeave)
            t->FWindow.Events.OnDragLeave(t->FWindow);
    }
    static gboolean Drop(GtkWidget* W, GdkDragContext* C, gint, gint, guint Time, gpointer Self)
    {
        auto* t = static_cast<TGtkDropTarget*>(Self);
        t->FDropMime = hostdetail::ChooseDropType(t->FTypes, t->Offered(C));
        if (t->FDropMime.empty()) {
            // The drag must be finished on this path too, or the source would go on waiting for an
            // answer.
            gtk_drag_finish(C, FALSE, FALSE, Time);
            return TRUE;
        }
        // The data comes to Received, with the drop point again.
        gtk_drag_get_data(W, C, gdk_atom_intern(t->FDropMime.c_str(), FALSE), Time);
        return TRUE;
    }
    static void Received(GtkWidget*, GdkDragContext* C, gint X, gint Y, GtkSelectionData* D, guint, guint Time,
        gpointer Self)
    {
        auto* t = static_cast<TGtkDropTarget*>(Self);
        // Moved out before delivery, so data that arrives without a pending drop finds an empty
        // type and is refused.
        const std::string mime = std::move(t->FDropMime);
        t->FDropMime.clear();
        const gint n = D ? gtk_selection_data_get_length(D) : -1;
        bool ok = false;
        if (!mime.empty() && n >= 0) {
            const guchar* p = gtk_selection_data_get_data(D);
            const TBytes bytes(p, p + n);
            ok = hostdetail::DeliverDrop(t->FWindow, X, Y, mime, bytes);
        }
        gtk_drag_finish(C, ok, FALSE, Time);
    }
};

TGtkDropTarget::TGtkDropTarget(IHostWindow& Window, GtkWidget* Layout)
    : FWindow(Window)
    , FLayout(Layout)
{
    g_signal_connect(Layout, "drag-motion", G_CALLBACK(TSignals::Motion), this);
    g_signal_connect(Layout, "drag-leave", G_CALLBACK(TSignals::Leave), this);
    g_signal_connect(Layout, "drag-drop", G_CALLBACK(TSignals::Drop), this);
    g_signal_connect(Layout, "drag-data-received", G_CALLBACK(TSignals::Received), this);
}

TGtkDropTarget::~TGtkDropTarget()
{
    // The handlers hold a raw pointer to this object, so they must go before it does.
    g_signal_handlers_disconnect_by_data(FLayout, this);
}

std::vector<std::string> TGtkDropTarget::Offered(GdkDragContext* Context) const
{
    std::vector<std::string> r;
    for (GList* l = gdk_drag_context_list_targets(Context); l; l = l->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
        r.emplace_back(name);
        g_free(name);
    }
    return r;
}

void TGtkDropTarget::SetTypes(const std::vector<std::string>& Mimes)
{
    FTypes = Mimes;
    if (Mimes.empty()) {
        gtk_drag_dest_unset(FLayout);
        return;
    }
    std::vector<GtkTargetEntry> t;
    for (size_t i = 0; i < FTypes.size(); ++i)
        t.push_back(GtkTargetEntry { const_cast<gchar*>(FTypes[i].c_str()), 0, guint(i) });
    // No default handling: the owner says where a drop would go and
    // whether it is taken.
    gtk_drag_dest_set(FLayout, GtkDestDefaults(0), t.data(), gint(t.size()), GDK_ACTION_COPY);
}

void TGtkDropTarget::Redraw(const TRect& R)
{
    // The margin covers the two-pixel line, which reaches past a narrow marker: with Left 10 and
    // width 1 it is centred on 10.5 and spans 9.5 to 11.5.
    if (!R.IsEmpty())
        gtk_widget_queue_draw_area(FLayout, R.Left - 2, R.Top - 2, R.Width() + 4, R.Height() + 4);
}

void TGtkDropTarget::SetMarker(const TRect& R)
{
    if (R == FMarker)
        return;
    // Both places are queued, the old one to remove the line and the new one to show it.
    Redraw(FMarker);
    FMarker = R;
    Redraw(FMarker);
}

void TGtkDropTarget::DrawMarker(cairo_t* cr) const
{
    if (FMarker.IsEmpty())
        return;
    // A grey dash-dot line two pixels wide that inverts what it covers, so
    // it shows on any background.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 2);
    const double dash[] = { 6, 2, 2, 2 };
    cairo_set_dash(cr, dash, 4, 0);
    const double x = FMarker.Left + 0.5 * std::max(FMarker.Width(), 1);
    cairo_move_to(cr, x, FMarker.Top);
    cairo_line_to(cr, x, FMarker.Bottom);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace plat
