/*
 * Reads colours from the current GTK theme and writes them into the platform's system-colour
 * table. FillSysColorsFromGtkTheme builds a small tree of style nodes, parents before children,
 * asks them for text or background colours and stores the results through SetSysColor. No widget
 * is created: a node is just a widget path and a style context. Translucent colours are blended
 * down the chain of parents until they rest on white, because the packed values carry no alpha.
 */
#include "platform/host/gtk/gtktheme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/syscolors.h"

namespace plat {

namespace {

struct TRGB {
    double R = 0, G = 0, B = 0;
};

// Red ends up in the low byte. Channels are clamped to 0..1 and rounded, so 0.5 becomes 128 and
// pure red gives 0x0000FF.
uint32_t ToBGR(const TRGB& c)
{
    const auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(c.B) << 16 | byte(c.G) << 8 | byte(c.R);
}

// Blends c onto an opaque colour: black with alpha 0.25 over white gives 0.75 in each channel.
TRGB Over(const GdkRGBA& c, const TRGB& Under)
{
    const double a = std::clamp(c.alpha, 0.0, 1.0);
    return { c.red * a + Under.R * (1 - a), c.green * a + Under.G * (1 - a), c.blue * a + Under.B * (1 - a) };
}

// One CSS node of the theme, styled as GTK styles its own widgets: a style
// context per node on the path from the toplevel, each the parent of the
// next, so that inherited properties (the text colour) arrive as they do on
// screen. A node is written "name.class.class:state".
class TThemeNode {
public:
    TThemeNode(const TThemeNode* Parent, std::string_view Selector)
        : FParent(Parent)
    {
        // Theme selectors match on the whole chain of ancestors, so the parent's path is copied
        // and one element appended. The index -1 below means that last element.
        GtkWidgetPath* path = Parent ? gtk_widget_path_copy(gtk_style_context_get_path(Parent->FContext)) : gtk_widget_path_new();
        gtk_widget_path_append_type(path, G_TYPE_NONE);
        GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
        // Walks the separators. "treeview.view:selected" gives the name "treeview", then the class
        // "view", then the state flag for "selected". A state word that the chain below doesn't
        // list is skipped.
        size_t i = Selector.find_first_of(".:");
        gtk_widget_path_iter_set_object_name(path, -1, std::string(Selector.substr(0, i)).c_str());
        while (i != std::string_view::npos) {
            const char kind = Selector[i];
            const size_t next = Selector.find_first_of(".:", i + 1);
            const std::string part(Selector.substr(i + 1, next == std::string_view::npos ? std::string_view::npos : next - i - 1));
            if (kind == '.')
                gtk_widget_path_iter_add_class(path, -1, part.c_str());
            else if (part == "selected")
                state = GtkStateFlags(state | GTK_STATE_FLAG_SELECTED);
            else if (part == "hover")
                state = GtkStateFlags(state | GTK_STATE_FLAG_PRELIGHT);
            else if (part == "disabled")
                state = GtkStateFlags(state | GTK_STATE_FLAG_INSENSITIVE);
            else if (part == "backdrop")
                state = GtkStateFlags(state | GTK_STATE_FLAG_BACKDROP);
            else if (part == "link")
                state = GtkStateFlags(state | GTK_STATE_FLAG_LINK);
            i = next;
        }
        // Backdrop is the one state taken over from the parent, so a header bar under the backdrop
        // window is styled as inactive without naming the state itself.
        if (Parent)
            state = GtkStateFlags(state | (gtk_style_context_get_state(Parent->FContext) & GTK_STATE_FLAG_BACKDROP));
        gtk_widget_path_iter_set_state(path, -1, state);
        FContext = gtk_style_context_new();
        gtk_style_context_set_path(FContext, path);
        gtk_widget_path_unref(path);
        if (Parent)
            gtk_style_context_set_parent(FContext, Parent->FContext);
        // Color() and Background() query with the context's own state, so it has to be set here as
        // well as in the path.
        gtk_style_context_set_state(FContext, state);
    }
    ~TThemeNode() { g_object_unref(FContext); }
    TThemeNode(const TThemeNode&) = delete;
    TThemeNode& operator=(const TThemeNode&) = delete;

    TRGB Color() const
    {
        GdkRGBA c {};
        gtk_style_context_get_color(FContext, gtk_style_context_get_state(FContext), &c);
        return Over(c, Background());
    }
    // A translucent or missing background shows the nodes under it; under
    // the toplevel lies white.
    TRGB Background() const
    {
        // The getter hands out an allocated copy that has to be freed here; a null result counts
        // as fully transparent.
        GdkRGBA* c = nullptr;
        gtk_style_context_get(FContext, gtk_style_context_get_state(FContext), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &c, nullptr);
        const TRGB under = FParent ? FParent->Background() : TRGB { 1, 1, 1 };
        const TRGB r = c ? Over(*c, under) : under;
        if (c)
            gdk_rgba_free(c);
        return r;
    }

private:
    // Not owned. Background() walks up through it, so a parent must outlive its children;
    // declaring parents first, as the function below does, ensures that.
    const TThemeNode* FParent;
    GtkStyleContext* FContext;
};

} // namespace

void FillSysColorsFromGtkTheme()
{
    const TThemeNode window(nullptr, "window.background");
    const TThemeNode backdrop(nullptr, "window.background:backdrop");
    const TThemeNode view(&window, "treeview.view");
    const TThemeNode selected(&window, "treeview.view:selected");
    const TThemeNode button(&window, "button.text-button");
    const TThemeNode disabled(&window, "label:disabled");
    const TThemeNode link(&window, "label:link");
    const TThemeNode titlebar(&window, "headerbar.titlebar");
    const TThemeNode titlebarBackdrop(&backdrop, "headerbar.titlebar");
    const TThemeNode popup(nullptr, "window.background.popup");
    const TThemeNode menu(&popup, "menu");
    const TThemeNode menuItem(&menu, "menuitem");
    const TThemeNode menuHover(&menu, "menuitem:hover");
    const TThemeNode tooltip(nullptr, "tooltip.background");
    const TThemeNode tooltipText(&tooltip, "label");

    // The plain window background also serves as button face, workspace and menu bar, so these
    // areas blend into one surface.
    const TRGB face = window.Background();
    const std::vector<std::pair<int, TRGB>> table = {
        { COLOR_WINDOW, view.Background() },
        { COLOR_WINDOWTEXT, view.Color() },
        { COLOR_HIGHLIGHT, selected.Background() },
        { COLOR_HIGHLIGHTTEXT, selected.Color() },
        { COLOR_BTNFACE, face },
        { COLOR_BTNTEXT, button.Color() },
        { COLOR_APPWORKSPACE, face },
        { COLOR_GRAYTEXT, disabled.Color() },
        { COLOR_HOTLIGHT, link.Color() },
        { COLOR_ACTIVECAPTION, titlebar.Background() },
        { COLOR_GRADIENTACTIVECAPTION, titlebar.Background() },
        { COLOR_CAPTIONTEXT, titlebar.Color() },
        { COLOR_INACTIVECAPTION, titlebarBackdrop.Background() },
        { COLOR_GRADIENTINACTIVECAPTION, titlebarBackdrop.Background() },
        { COLOR_INACTIVECAPTIONTEXT, titlebarBackdrop.Color() },
        { COLOR_MENU, menu.Background() },
        { COLOR_MENUBAR, face },
        { COLOR_MENUTEXT, menuItem.Color() },
        { COLOR_MENUHILIGHT, menuHover.Background() },
        { COLOR_INFOBK, tooltip.Background() },
        { COLOR_INFOTEXT, tooltipText.Color() },
    };
    for (const auto& [index, color] : table)
        SetSysColor(index, ToBGR(color));
}

} // namespace plat
