#pragma once
// The drop side of a GTK window: drags from other programs over it (the
// toolkit's drag destination with the types the window takes) to the
// window's drag and drop events, and the drop marker drawn over what the
// window shows.

#include <string>
#include <vector>

#include "platform/host/host.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDragContext GdkDragContext;
typedef struct _GtkSelectionData GtkSelectionData;
typedef struct _cairo cairo_t;

namespace plat {

class TGtkDropTarget {
public:
    TGtkDropTarget(IHostWindow& Window, GtkWidget* Layout);
    ~TGtkDropTarget();
    TGtkDropTarget(const TGtkDropTarget&) = delete;
    TGtkDropTarget& operator=(const TGtkDropTarget&) = delete;

    void SetTypes(const std::vector<std::string>& Mimes);
    void SetMarker(const TRect& R);
    TRect Marker() const { return FMarker; }
    // Draws the marker (when there is one) over what cr holds.
    void DrawMarker(cairo_t* cr) const;

private:
    struct TSignals;
    IHostWindow& FWindow;
    GtkWidget* FLayout;
    std::vector<std::string> FTypes;
    TRect FMarker {};
    // A drag is over the window (its first motion was the enter).
    bool FInside = false;
    // The drop whose data was asked for.
    std::string FDropMime;
    std::vector<std::string> Offered(GdkDragContext* Context) const;
    void Redraw(const TRect& R);
};

} // namespace plat
