/*
 * Implements the platform's windows, controls, clipboard, dialogs and printing on GTK, with
 * TGtkHost creating or handing out the rest. GTK signals carry raw pointers to the C++ objects,
 * whose handlers call the owner's event functions. Painting goes through a back buffer: Invalidate
 * collects rectangles, Update lets the owner paint them, and Draw shows the buffer below the
 * hosted controls. Posted messages wait in the host's locked queue until the main loop delivers
 * them by window handle. The host must outlive its windows, which reach the queue and the window
 * map through a reference.
 */
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/gtk/gtkdrop.h"
#include "platform/host/gtk/gtkinput.h"
#include "platform/host/gtk/gtktheme.h"
#include "platform/host/gtk/gtkvisual.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/syscolors.h"
#include "platform/print/printer.h"
#include "platform/text/datetimetext.h"
#include "platform/threads/mainthread.h"

// ---- The layout subclass: its draw shows the back buffer ----

namespace plat {
class TGtkWindow;
}

// Parent has to stay the first member, because GTK sees this object as a GtkLayout and the code
// casts the same pointer back. Owner is a plain pointer without a reference: it is null until the
// window's constructor sets it and null again once the destructor has run, so whoever reads it
// must test it.
struct QzLayout {
    GtkLayout Parent;
    plat::TGtkWindow* Owner;
};
struct QzLayoutClass {
    GtkLayoutClass ParentClass;
};

// The macro defines qz_layout_get_type and qz_layout_parent_class and expects qz_layout_class_init
// and qz_layout_init, which stand at the end outside the namespace.
G_DEFINE_TYPE(QzLayout, qz_layout, GTK_TYPE_LAYOUT)

namespace plat {

namespace {

std::string U8(const String& s) { return StringToUTF8(s); }
// Null becomes an empty string, so results of GTK getters that may return null can be passed
// straight in.
String U16(const char* s) { return s ? UTF8ToString(s) : String(); }

// Handles count upwards and are not handed out twice, so a message posted to a destroyed window
// cannot reach a newer one. They start far from 0, which FMainWindow uses for "no window".
uintptr_t NextHandle()
{
    static std::atomic<uintptr_t> next { 0x70000 };
    return next++;
}

TShiftState ShiftOf(guint state)
{
    return GtkShiftOf(state);
}

// Presses and moves that a finger makes (the toolkit's pointer emulation
// of a touch screen) carry ssTouch.
TShiftState ShiftOf(guint state, const GdkEvent* e)
{
    TShiftState s = ShiftOf(state);
    // The source device is the physical one; the event's plain device would be the shared pointer,
    // which does not tell a finger from a mouse.
    if (GdkDevice* d = gdk_event_get_source_device(e); d && gdk_device_get_source(d) == GDK_SOURCE_TOUCHSCREEN)
        s.Include(ssTouch);
    return s;
}

// GDK numbers the middle button 2 and the right one 3. Other numbers fall to the left button, so
// the callers turn away buttons above 3 first.
TMouseButton ButtonOf(guint b) { return b == 3 ? mbRight : b == 2 ? mbMiddle : mbLeft; }

// Several cursor numbers share one GDK shape, such as the hourglass, SQL wait and app start
// cursors. Numbers without a case of their own, a host's positive ones included, get the arrow.
GdkCursorType CursorTypeOf(TCursor c)
{
    switch (c) {
    case crIBeam: return GDK_XTERM;
    case crHandPoint: return GDK_HAND2;
    case crCross: return GDK_CROSSHAIR;
    case crSizeNS: case crVSplit: return GDK_SB_V_DOUBLE_ARROW;
    case crSizeWE: case crHSplit: return GDK_SB_H_DOUBLE_ARROW;
    case crSizeNWSE: return GDK_BOTTOM_RIGHT_CORNER;
    case crSizeNESW: return GDK_BOTTOM_LEFT_CORNER;
    case crSizeAll: case crDrag: return GDK_FLEUR;
    case crHourGlass: case crSQLWait: case crAppStart: return GDK_WATCH;
    case crNo: case crNoDrop: return GDK_X_CURSOR;
    case crHelp: return GDK_QUESTION_ARROW;
    default: return GDK_LEFT_PTR;
    }
}

// A provider added to a style context styles that one widget and not its children, which is why
// Compact has to walk them. Among providers of equal priority the one added last wins, so a second
// call with the same property replaces the earlier look. The context keeps its own reference to
// the provider.
void SetCss(GtkWidget* W, const std::string& Css)
{
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, Css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(W), GTK_STYLE_PROVIDER(p),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(p);
}

std::string CssColor(uint32_t c)
{
    char b[64];
    snprintf(b, sizeof b, "rgba(%u,%u,%u,%.3f)", (c >> 16) & 255, (c >> 8) & 255, c & 255, double((c >> 24) & 255) / 255.0);
    return b;
}

} // namespace

class TGtkHost;

// ---- Controls ----

class TGtkControl : public IHostControl {
public:
    TGtkControl(class TGtkWindow& AWindow, THostControlKind AKind);
    ~TGtkControl() override;
    THostControlKind Kind() const override { return FKind; }
    TRect Bounds() const override { return FBounds; }
    void SetBounds(const TRect& R) override;
    bool Visible() const override { return gtk_widget_get_visible(FOuter); }
    void SetVisible(bool Value) override { gtk_widget_set_visible(FOuter, Value); }
    bool Enabled() const override { return gtk_widget_get_sensitive(FOuter); }
    void SetEnabled(bool Value) override { gtk_widget_set_sensitive(FOuter, Value); }
    String Text() const override;
    void SetText(const String& Value) override;
    bool Focused() const override { return gtk_widget_has_focus(FFocus); }
    void SetFocus() override { gtk_widget_grab_focus(FFocus); }
    // An empty name or a size of 0 or less leaves that property to the theme, while the colour is
    // written in any case. The rule goes to FFocus, the widget that shows the text.
    void SetFont(const String& Name, int SizePt, uint32_t ColorARGB) override
    {
        std::string css = "* {";
        if (!Name.empty())
            css += " font-family: \"" + U8(Name) + "\";";
        if (SizePt > 0)
            css += " font-size: " + std::to_string(SizePt) + "pt;";
        css += " color: " + CssColor(ColorARGB) + "; }";
        SetCss(FFocus, css);
    }
    void SetBackground(uint32_t ColorARGB) override
    {
        SetCss(FFocus, "* { background-color: " + CssColor(ColorARGB) + "; background-image: none; }");
    }
    void SetFrame(bool Value) override
    {
        if (GTK_IS_ENTRY(FFocus))
            gtk_entry_set_has_frame(GTK_ENTRY(FFocus), Value);
    }
    // A value of 0 makes the text readable again; another value hides the text behind that
    // character.
    void SetPasswordChar(char16_t Value) override
    {
        if (GTK_IS_ENTRY(FFocus)) {
            gtk_entry_set_visibility(GTK_ENTRY(FFocus), Value == 0);
            if (Value)
                gtk_entry_set_invisible_char(GTK_ENTRY(FFocus), gunichar(Value));
        }
    }
    // An entry implements GtkEditable and a text view does not, so both kinds are tested for
    // separately.
    void SetReadOnly(bool Value) override
    {
        if (GTK_IS_EDITABLE(FFocus))
            gtk_editable_set_editable(GTK_EDITABLE(FFocus), !Value);
        if (GTK_IS_TEXT_VIEW(FFocus))
            gtk_text_view_set_editable(GTK_TEXT_VIEW(FFocus), !Value);
    }
    // To GTK a maximum of 0 means no limit.
    void SetMaxLength(int Value) override
    {
        if (GTK_IS_ENTRY(FFocus))
            gtk_entry_set_max_length(GTK_ENTRY(FFocus), Value);
    }
    void SetPlaceholder(const String& Value) override
    {
        if (GTK_IS_ENTRY(FFocus))
            gtk_entry_set_placeholder_text(GTK_ENTRY(FFocus), U8(Value).c_str());
    }
    // 1 aligns to the right and 2 to the centre; other values align to the left.
    void SetAlignment(int Value) override
    {
        if (GTK_IS_ENTRY(FFocus))
            gtk_entry_set_alignment(GTK_ENTRY(FFocus), Value == 1 ? 1.0f : Value == 2 ? 0.5f : 0.0f);
    }
    void SetRange(double Min, double Max, int Digits) override
    {
        if (!GTK_IS_SPIN_BUTTON(FFocus))
            return;
        auto* s = GTK_SPIN_BUTTON(FFocus);
        gtk_spin_button_set_digits(s, guint(std::max(Digits, 0)));
        // An empty or reversed range opens the control to the same wide limits the constructor
        // gives it.
        if (Max > Min)
            gtk_spin_button_set_range(s, Min, Max);
        else
            gtk_spin_button_set_range(s, -1e15, 1e15);
        // One step changes the last digit shown: with Digits 2 it is 0.01, without digits it is 1.
        // The page step stays 10.
        gtk_spin_button_set_increments(s, Digits > 0 ? std::pow(10.0, -Digits) : 1, 10);
    }
    void SetItems(const std::vector<String>& Items) override
    {
        if (GTK_IS_NOTEBOOK(FOuter)) {
            // Taking pages out and putting them in moves the notebook's current page, which GTK
            // reports like a user's switch. FSetting keeps these reports from the owner until the
            // new list is complete.
            FSetting = true;
            GtkNotebook* n = GTK_NOTEBOOK(FOuter);
            // Page number -1 stands for the last page, so the loop empties the notebook from its
            // end.
            while (gtk_notebook_get_n_pages(n) > 0)
                gtk_notebook_remove_page(n, -1);
            for (const String& i : Items) {
                // A notebook does not switch to a page that is not shown.
                GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                gtk_widget_show(page);
                gtk_notebook_append_page(n, page, gtk_label_new(U8(i).c_str()));
            }
            FSetting = false;
            return;
        }
        if (!GTK_IS_COMBO_BOX_TEXT(FOuter))
            return;
        // Clearing the list drops the active item and emits "changed"; the flag keeps that from
        // OnChange. Afterwards no item is active until SetItemIndex or the user picks one.
        FSetting = true;
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(FOuter));
        for (const String& i : Items)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(FOuter), U8(i).c_str());
        FSetting = false;
    }
    // The result is -1 when no item is active, for text typed into a combo that is not one of its
    // items, and for kinds without items.
    int ItemIndex() const override
    {
        if (GTK_IS_NOTEBOOK(FOuter))
            return gtk_notebook_get_current_page(GTK_NOTEBOOK(FOuter));
        return GTK_IS_COMBO_BOX(FOuter) ? gtk_combo_box_get_active(GTK_COMBO_BOX(FOuter)) : -1;
    }
    // FSetting is not set here, so a real change of item reaches OnChange as a user's choice does.
    // A value of -1 clears the choice of a combo but selects the last page of a notebook.
    void SetItemIndex(int Value) override
    {
        if (GTK_IS_NOTEBOOK(FOuter))
            gtk_notebook_set_current_page(GTK_NOTEBOOK(FOuter), Value);
        else if (GTK_IS_COMBO_BOX(FOuter))
            gtk_combo_box_set_active(GTK_COMBO_BOX(FOuter), Value);
    }
    int ChromeWidth() const override;
    bool Checked() const override
    {
        // Check boxes and radio buttons are both GtkToggleButtons. A plain push button is not, and
        // answers false.
        return GTK_IS_TOGGLE_BUTTON(FFocus) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(FFocus));
    }
    void SetChecked(bool Value) override
    {
        // A real change emits "toggled", so OnChange runs for it as for a user's click. Setting
        // the state it already has does nothing.
        if (GTK_IS_TOGGLE_BUTTON(FFocus))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FFocus), Value);
    }
    void SetGroup(int Value) override;
    void SetFocusTarget(IHostControl* Target) override
    {
        // A null target, or a control of another host, gives a null pointer here and removes the
        // link. With a link, the label's access key moves the focus to the target.
        auto* t = dynamic_cast<TGtkControl*>(Target);
        if (GTK_IS_LABEL(FFocus))
            gtk_label_set_mnemonic_widget(GTK_LABEL(FFocus), t ? t->FFocus : nullptr);
    }
    // The text of a caption with access keys: "&x" marks x ("_x" for
    // GTK), "&&" is an ampersand, a "_" of its own is doubled.
    static std::string Mnemonic(const String& Caption)
    {
        String m;
        for (size_t i = 0; i < Caption.size(); ++i) {
            const char16_t c = Caption[i];
            // "&Save_as" becomes "_Save__as" and "A && B" becomes "A & B". An "&" as the last
            // character has nothing to mark, so it fails the length test and is kept as it stands.
            if (c == u'&' && i + 1 < Caption.size()) {
                ++i;
                if (Caption[i] != u'&')
                    m += u'_';
                m += Caption[i];
            } else if (c == u'_')
                m += u"__";
            else
                m += c;
        }
        return U8(m);
    }

    GtkWidget* FOuter = nullptr; // what the layout holds
    GtkWidget* FFocus = nullptr; // what takes the keys
    // Null once the window has been destroyed, as a control may live longer than its window.
    // MoveControlsTo points it at the new window.
    class TGtkWindow* Window;
    // Set while SetItems rebuilds a list; Changed and PageChanged stay silent during that time.
    bool FSetting = false;
    int FGroup = 0;
    // The caption as the owner gave it, with its "&" marks. The widget holds the converted
    // mnemonic text, from which the original could not be read back.
    String FCaption;

private:
    THostControlKind FKind;
    TRect FBounds { 0, 0, 121, 21 };
    // Serves entries, text buffers, combos and toggle buttons alike, since their signals pass just
    // the sender and the user data. The sender is not used, so its type does not matter.
    static void Changed(gpointer, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (!c->FSetting && c->OnChange)
            c->OnChange();
    }
    static gboolean FocusIn(GtkWidget*, GdkEvent*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (c->OnEnter)
            c->OnEnter();
        // FALSE lets GTK's own focus handling go on, which an entry needs for its text cursor.
        return FALSE;
    }
    static gboolean FocusOut(GtkWidget*, GdkEvent*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (c->OnExit)
            c->OnExit();
        return FALSE;
    }
    static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (c->OnMouseMove)
            c->OnMouseMove(ShiftOf(e->state), int(e->x), int(e->y));
        return FALSE;
    }
    // Connected for field kinds alone, as buttons report through Clicked. It runs on the press,
    // for any mouse button, and lets the widget handle the event afterwards.
    static gboolean Press(GtkWidget*, GdkEventButton*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (c->OnClick)
            c->OnClick();
        return FALSE;
    }
    // A "notify" signal has a GParamSpec between the sender and the user data, so Changed, which
    // takes two arguments, cannot be connected to it.
    static void PageChanged(GObject*, GParamSpec*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (!c->FSetting && c->OnChange)
            c->OnChange();
    }
    static void Clicked(GtkButton*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        if (c->OnClick)
            c->OnClick();
    }
    // The widget and every widget inside it (a combo's button and entry).
    static void Compact(GtkWidget* W)
    {
        SetCss(W, "* { min-height: 0; padding-top: 0; padding-bottom: 0; }");
        // gtk_container_forall also visits internal children such as a combo's arrow button, which
        // gtk_container_foreach would leave out.
        if (GTK_IS_CONTAINER(W))
            gtk_container_forall(GTK_CONTAINER(W), [](GtkWidget* c, gpointer) { Compact(c); }, nullptr);
    }
    // Runs on a double click on a day. The calendar counts months from 0, so March arrives as 2
    // and is encoded as 3. Setting the entry's text emits "changed", through which the owner hears
    // of the new date.
    static void DayPicked(GtkCalendar* cl, gpointer p)
    {
        auto* ctl = static_cast<TGtkControl*>(p);
        guint y, m, d;
        gtk_calendar_get_date(cl, &y, &m, &d);
        // The entry shows the date in the default format, which the
        // picker parses.
        gtk_entry_set_text(GTK_ENTRY(ctl->FFocus), U8(DateToStr(EncodeDate(uint16_t(y), uint16_t(m + 1), uint16_t(d)))).c_str());
        gtk_widget_hide(gtk_widget_get_ancestor(GTK_WIDGET(cl), GTK_TYPE_POPOVER));
    }
    static void IconPress(GtkEntry* entry, GtkEntryIconPosition, GdkEvent*, gpointer self)
    {
        auto* c = static_cast<TGtkControl*>(self);
        GtkWidget* pop = gtk_popover_new(GTK_WIDGET(entry));
        GtkWidget* cal = gtk_calendar_new();
        gtk_container_add(GTK_CONTAINER(pop), cal);
        g_signal_connect(cal, "day-selected-double-click", G_CALLBACK(DayPicked), c);
        gtk_widget_show_all(pop);
        gtk_popover_popup(GTK_POPOVER(pop));
    }
};

// ---- Windows ----

class TGtkWindow : public IHostWindow {
public:
    TGtkWindow(TGtkHost& AHost, TGtkWindow* AParent, int W, int H, bool Popup, TPoint At);
    ~TGtkWindow() override;
    uintptr_t Handle() const override { return FHandle; }
    TRect ClientRect() const override { return TRect(0, 0, FClientW, FClientH); }
    void SetSize(int Width, int Height) override
    {
        FOuterW = Width, FOuterH = Height;
        // For a top-level window this is a request: the client size and OnResize follow when GTK
        // allocates the layout. A child window is allocated within this call, so its OnResize can
        // run before SetSize returns.
        if (FTop)
            gtk_window_resize(GTK_WINDOW(FTop), Width, Height);
        else {
            gtk_widget_set_size_request(FGrid, Width, Height);
            AllocateNow();
        }
    }
    void SetPosition(int Left, int Top) override
    {
        FPosX = Left, FPosY = Top;
        if (FTop)
            gtk_window_move(GTK_WINDOW(FTop), Left, Top);
        else if (GtkWidget* p = gtk_widget_get_parent(FGrid); p && GTK_IS_LAYOUT(p)) {
            gtk_layout_move(GTK_LAYOUT(p), FGrid, Left, Top);
            // At once, as a new size is: a resize just before the move
            // allocated the child at its old place, and the toolkit has
            // kept it there, the window showing the old arrangement
            // until its next resize.
            AllocateNow();
        }
    }
    TRect BoundsRect() const override
    {
        // The window system is asked once the window is realized, since a user or the window
        // manager may have moved it. Before that, and for child windows, the position last set is
        // the answer.
        int x = FPosX, y = FPosY;
        if (FTop && gtk_widget_get_realized(FTop))
            gtk_window_get_position(GTK_WINDOW(FTop), &x, &y);
        return TRect(x, y, x + FOuterW, y + FOuterH);
    }
    bool Maximized() const override { return FTop && gtk_window_is_maximized(GTK_WINDOW(FTop)); }
    void SetMaximized(bool Value) override
    {
        if (!FTop)
            return;
        if (Value)
            gtk_window_maximize(GTK_WINDOW(FTop));
        else
            gtk_window_unmaximize(GTK_WINDOW(FTop));
    }
    TRect RestoredBounds() const override { return Maximized() && FHaveRestored ? FRestored : BoundsRect(); }
    // The top-level window was configured: a move tells the owner; the
    // bounds of the normal placement are kept for when it is maximised.
    void Configured(int X, int Y, int W, int H)
    {
        // The first configure counts as a move, since the last position starts at INT32_MIN. A
        // change of size alone is not reported here; it reaches the owner through Allocated.
        const bool moved = X != FLastX || Y != FLastY;
        FLastX = X, FLastY = Y;
        // The bounds are left alone while the window is maximised, so FRestored goes on holding
        // the normal placement that RestoredBounds returns.
        if (!Maximized()) {
            FRestored = TRect(X, Y, X + W, Y + H);
            FHaveRestored = true;
        }
        if (moved && Events.OnMove)
            Events.OnMove(*this);
    }
    TRect FRestored {};
    bool FHaveRestored = false;
    int FLastX = INT32_MIN, FLastY = INT32_MIN;
    void SetAlpha(uint8_t Value) override
    {
        FAlpha = Value;
        gtk_widget_set_opacity(FTop ? FTop : FGrid, Value / 255.0);
    }
    uint8_t Alpha() const override { return FAlpha; }
    void SetShapeKey(uint32_t Color) override
    {
        // The key compares without the top byte, but the whole value decides whether there is a
        // shape. 0 turns the shape off, while 0xFF000000 makes black the key.
        FShapeKey = Color & 0xFFFFFFu;
        FHasShapeKey = Color != 0;
        ApplyShape();
    }
    // The window's shape from its picture: runs of pixels other than the
    // key, row by row (a hint's balloon is a few hundred of them).
    void ApplyShape()
    {
        if (!FTop)
            return;
        if (!FHasShapeKey || FBuffer.Empty()) {
            // A null region takes the shape away and gives the window its full rectangle back, for
            // drawing and for input.
            gtk_widget_shape_combine_region(FTop, nullptr);
            gtk_widget_input_shape_combine_region(FTop, nullptr);
            return;
        }
        cairo_region_t* shape = cairo_region_create();
        for (int y = 0; y < FBuffer.Height(); ++y) {
            const uint32_t* row = FBuffer.ScanLine(y);
            for (int x = 0; x < FBuffer.Width();) {
                // For a row of key, key, A, A, key the first loop stops at 2 and the second at 4,
                // which adds a run of width 2 at 2. The next round skips the last pixel and ends
                // with x equal to from, so no empty run is added.
                while (x < FBuffer.Width() && (row[x] & 0xFFFFFFu) == FShapeKey)
                    ++x;
                const int from = x;
                while (x < FBuffer.Width() && (row[x] & 0xFFFFFFu) != FShapeKey)
                    ++x;
                if (x > from) {
                    const cairo_rectangle_int_t run { from, y, x - from, 1 };
                    cairo_region_union_rectangle(shape, &run);
                }
            }
        }
        // The drawn shape and the input shape are set together, so a click on a cut-out pixel goes
        // to whatever lies below the window.
        gtk_widget_shape_combine_region(FTop, shape);
        gtk_widget_input_shape_combine_region(FTop, shape);
        cairo_region_destroy(shape);
    }
    TPoint ClientToScreen(TPoint P) const override
    {
        // An unrealized window has no place on the screen yet, so the point comes back unchanged;
        // ScreenToClient then changes nothing either.
        GdkWindow* w = gtk_widget_get_window(FLayout);
        if (!w)
            return P;
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_layout_get_bin_window(GTK_LAYOUT(FLayout)), &x, &y);
        return TPoint(P.X + x, P.Y + y);
    }
    TPoint ScreenToClient(TPoint P) const override
    {
        // The conversion is a pure shift, so the screen place of the client's origin is enough to
        // undo it.
        const TPoint o = ClientToScreen(TPoint(0, 0));
        return TPoint(P.X - o.X, P.Y - o.Y);
    }
    bool Visible() const override { return gtk_widget_get_visible(FTop ? FTop : FGrid); }
    void SetVisible(bool Value) override
    {
        if (FTop)
            Value ? gtk_widget_show_all(FTop) : gtk_widget_hide(FTop);
        else
            gtk_widget_set_visible(FGrid, Value);
        // The bars are marked to be left out by show_all, so whether they appear is settled here
        // from the current scroll ranges.
        ShowBars();
    }
    void SetTitle(const String& Value) override
    {
        if (FTop)
            gtk_window_set_title(GTK_WINDOW(FTop), U8(Value).c_str());
    }
    TBitmap32& BackBuffer() override
    {
        // Brings the buffer to the client size first, so the caller cannot paint into one of an
        // old size. If that changes the size, the old pixels are lost and the whole client becomes
        // invalid.
        SyncBuffer();
        return FBuffer;
    }
    void Present(const std::vector<TRect>& Rects) override
    {
        // The shape follows from the pixels, so each new picture needs it worked out again.
        if (FHasShapeKey)
            ApplyShape();
        // An empty list stands for the whole client, not for nothing.
        if (Rects.empty())
            gtk_widget_queue_draw(FLayout);
        else
            for (const TRect& r : Rects)
                gtk_widget_queue_draw_area(FLayout, r.Left, r.Top, r.Width(), r.Height());
    }
    void Invalidate(const TRect* R) override
    {
        const TRect c = ClientRect();
        // Without a rectangle the whole client is meant. A given one is cut to the client, and one
        // wholly outside it is dropped.
        const TRect r = R ? hostdetail::Intersect(*R, c) : c;
        if (r.IsEmpty())
            return;
        hostdetail::AddInvalid(FInvalid, r, c);
        // Nothing is painted yet: the queued draw reaches Draw, which calls Update for the
        // rectangles collected until then. Several invalidations before a frame thus end in one
        // paint.
        gtk_widget_queue_draw_area(FLayout, r.Left, r.Top, r.Width(), r.Height());
    }
    std::vector<TRect> InvalidRects() const override { return FInvalid; }
    void Update() override
    {
        // A paint handler that calls Update again would enter itself, so the inner call returns at
        // once.
        if (FInPaint || FInvalid.empty())
            return;
        SyncBuffer();
        std::vector<TRect> dirty;
        // The list is taken out before the handler runs. Rectangles the handler invalidates go
        // into the empty list and wait for the next update instead of being lost.
        dirty.swap(FInvalid);
        FInPaint = true;
        try {
            if (Events.OnPaint)
                Events.OnPaint(*this, dirty);
        } catch (...) {
            // Without this reset, one exception from a handler would block the window's later
            // paints.
            FInPaint = false;
            throw;
        }
        FInPaint = false;
    }
    void ScrollWindow(int dx, int dy, const TRect* ScrollRect, bool InvalidateStrip, bool Children) override
    {
        SyncBuffer();
        // The hosted controls are moved by the same distance as the pixels, so each stays over its
        // place on the page.
        if (Children)
            for (TGtkControl* c : FControls) {
                TRect b = c->Bounds();
                b.Left += dx, b.Right += dx, b.Top += dy, b.Bottom += dy;
                c->SetBounds(b);
            }
        hostdetail::ScrollBackBuffer(FBuffer, ClientRect(), ScrollRect, dx, dy, FInvalid, InvalidateStrip);
        // The moved pixels show at the next draw, with the strip painted.
        gtk_widget_queue_draw(FLayout);
    }
    void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;
    int RemovePending(uint32_t Msg) override;
    void SetCursor(TCursor Value) override
    {
        if (Value == FCursor)
            return;
        FCursor = Value;
        if (GdkWindow* w = gtk_layout_get_bin_window(GTK_LAYOUT(FLayout))) {
            GdkCursor* c = gdk_cursor_new_for_display(gdk_window_get_display(w), CursorTypeOf(Value));
            gdk_window_set_cursor(w, c);
            g_object_unref(c);
        }
    }
    TCursor Cursor() const override { return FCursor; }
    bool Focused() const override { return gtk_widget_has_focus(FLayout); }
    void SetFocus() override { gtk_widget_grab_focus(FLayout); }
    int DPI() const override;
    void SetHasScrollBar(bool Vertical, bool Value) override
    {
        (Vertical ? FHasV : FHasH) = Value;
        ShowBars();
    }
    bool HasScrollBar(bool Vertical) const override { return Vertical ? FHasV : FHasH; }
    TScrollInfo GetScrollInfo(bool Vertical) const override
    {
        TScrollInfo i = Vertical ? FVInfo : FHInfo;
        // Pos is what the owner last set, TrackPos where the thumb is now. The two differ during a
        // drag until the owner answers with SetScrollInfo.
        i.TrackPos = Vertical ? FVTrack : FHTrack;
        return i;
    }
    void SetScrollInfo(bool Vertical, const TScrollInfo& Info) override
    {
        (Vertical ? FVInfo : FHInfo) = Info;
        (Vertical ? FVTrack : FHTrack) = Info.Pos;
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(Vertical ? FVBar : FHBar));
        // Configuring the adjustment can emit "value-changed". The flag makes BarChanged ignore
        // that, or the owner's own setting would come back to it as a scroll by the user.
        FSettingBar = true;
        // Max is the last position inside the range, while GTK's upper end lies behind it, hence
        // the 1. With Min 0, Max 99 and Page 10 the upper end is 100 and the thumb stops at 90.
        gtk_adjustment_configure(a, Info.Pos, Info.Min, Info.Max + 1, 5, std::max(Info.Page, 1), std::max(Info.Page, 1));
        FSettingBar = false;
        ShowBars();
        if (Vertical)
            InvalidateVScrollBar();
    }
    void SetVScrollBarOwnerDrawn(bool Value) override
    {
        FVOwnerDrawn = Value;
        ShowBars();
    }
    bool VScrollBarOwnerDrawn() const override { return FVOwnerDrawn; }
    TRect VScrollBarRect() const override
    {
        GtkWidget* bar = FVOwnerDrawn ? FVOwn : FVBar;
        if (!FHasV || !ScrollBarShows(FVInfo) || !gtk_widget_get_visible(bar))
            return {};
        // The bar lies to the right of the client, so its rectangle starts at the client's width.
        // The width is at least 1, also before the bar has been allocated.
        return TRect(FClientW, 0, FClientW + std::max(gtk_widget_get_allocated_width(bar), 1), FClientH);
    }
    void InvalidateVScrollBar() override
    {
        if (FVOwnerDrawn)
            gtk_widget_queue_draw(FVOwn);
    }
    std::unique_ptr<IHostControl> CreateControl(THostControlKind Kind) override
    {
        auto c = std::make_unique<TGtkControl>(*this, Kind);
        // The caller owns the control and the list keeps a bare pointer, which the control's
        // destructor takes out again.
        FControls.push_back(c.get());
        return c;
    }
    int ControlCount() const override { return int(FControls.size()); }
    void MoveControlsTo(IHostWindow& Target) override;
    bool SetPointerGrab(bool Value) override
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        // Letting go without holding a grab succeeds and does nothing, so the destructor can call
        // this without a test.
        if (!Value) {
            if (FGrabbed) {
                gdk_seat_ungrab(seat);
                gtk_grab_remove(FLayout);
                FGrabbed = false;
            }
            return true;
        }
        if (!FTop || !gtk_widget_get_visible(FTop))
            return false;
        // The grab needs the layout's GDK window, which exists only once the widget is realized.
        gtk_widget_realize(FLayout);
        GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(FLayout));
        // Not owner events: every press, also on our own windows, reaches
        // the popup in its own coordinates, so a press outside it is seen.
        if (!bin
            || gdk_seat_grab(seat, bin, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr, nullptr, nullptr)
                != GDK_GRAB_SUCCESS)
            return false;
        // The seat grab brings the pointer and key events to this program's window; the GTK grab
        // then sends them to the layout rather than to another widget of the program. Both are
        // released together.
        gtk_grab_add(FLayout);
        FGrabbed = true;
        return true;
    }
    bool PointerGrabbed() const override { return FGrabbed; }
    void CreateCaret(int Width, int Height) override { FInput->CreateCaret(Width, Height); }
    void SetCaretPos(int X, int Y) override { FInput->SetCaretPos(X, Y); }
    void ShowCaret() override { FInput->Caret().Show(); }
    void HideCaret() override { FInput->Caret().Hide(); }
    void DestroyCaret() override { FInput->Caret().Destroy(); }
    void SetImeCaretRect(const TRect& R) override { FInput->SetImeCaretRect(R); }
    void SetWantsKeys(bool Tab, bool Return) override { FInput->SetWantsKeys(Tab, Return); }
    void SetDropTypes(const std::vector<std::string>& Mimes) override { FDrop->SetTypes(Mimes); }
    void SetDropMarker(const TRect& R) override { FDrop->SetMarker(R); }
    TRect DropMarker() const override { return FDrop->Marker(); }
    // The user closed the top-level window.
    void Closed();

    TGtkHost& FHost;
    std::unique_ptr<TGtkInput> FInput;
    std::unique_ptr<TGtkDropTarget> FDrop;
    // What messages carry instead of a pointer; it is looked up in the host's window map at
    // delivery.
    uintptr_t FHandle;
    GtkWidget* FTop = nullptr;
    GtkWidget* FGrid = nullptr;
    GtkWidget* FLayout = nullptr;
    GtkWidget *FVBar = nullptr, *FHBar = nullptr;
    // The owner-drawn vertical bar, shown in place of FVBar.
    GtkWidget* FVOwn = nullptr;
    TBitmap32 FVOwnPixels;
    // Not owned. SetGroup searches the list for a radio button of the same group.
    std::vector<TGtkControl*> FControls;
    // Touch gestures on the layout: a pinch and a one-finger drag.
    GtkGesture *FZoomGesture = nullptr, *FPanGesture = nullptr;
    // The point up to which a pan has been turned into scrolling, in client pixels.
    double FPanX = 0, FPanY = 0;
    int FZoomDistance = 0;
    TBitmap32 FBuffer;
    int FClientW = 0, FClientH = 0, FOuterW = 0, FOuterH = 0;
    int FPosX = 0, FPosY = 0;
    uint8_t FAlpha = 255;
    uint32_t FShapeKey = 0;
    bool FHasShapeKey = false;

private:
    friend struct TGtkSignals;
    std::vector<TRect> FInvalid;
    TCursor FCursor = crDefault;
    bool FHasV = false, FHasH = false, FSettingBar = false, FInPaint = false, FGrabbed = false;
    bool FVOwnerDrawn = false;
    TScrollInfo FVInfo, FHInfo;
    int FVTrack = 0, FHTrack = 0;
    void SyncBuffer()
    {
        // With the size unchanged the pixels and the pending rectangles stay as they are, so
        // calling this often costs nothing.
        if (FBuffer.Width() == FClientW && FBuffer.Height() == FClientH)
            return;
        // Nothing of the old pixels is kept: the whole client repaints.
        FBuffer.SetSize(FClientW, FClientH);
        // Opaque white, so a frame shown before the owner has painted is not see-through.
        FBuffer.Fill(0xFFFFFFFF);
        // The old rectangles belong to the old size; the one that replaces them covers the whole
        // client.
        FInvalid.clear();
        if (FClientW > 0 && FClientH > 0)
            FInvalid.push_back(ClientRect());
    }
    void ShowBars()
    {
        const bool v = FHasV && ScrollBarShows(FVInfo), h = FHasH && ScrollBarShows(FHInfo);
        // Compared before the flags below are set, as afterwards there would be no difference to
        // see. The drawn bar and the toolkit's bar are never wanted together.
        const bool changed = (v && !FVOwnerDrawn) != bool(gtk_widget_get_visible(FVBar))
            || (v && FVOwnerDrawn) != bool(gtk_widget_get_visible(FVOwn)) || h != bool(gtk_widget_get_visible(FHBar));
        gtk_widget_set_visible(FVBar, v && !FVOwnerDrawn);
        gtk_widget_set_visible(FVOwn, v && FVOwnerDrawn);
        gtk_widget_set_visible(FHBar, h);
        // A bar shown or hidden while the window is being allocated (a
        // resize handler that sets new ranges) queues no new layout: the
        // area it took or gave back would stay as it was. One more layout
        // is asked for once the allocation is over.
        // Ahead of the next frame's drawing, so that frame has the bar.
        if (changed && FGrid)
            g_idle_add_full(G_PRIORITY_HIGH_IDLE,
                [](gpointer g) {
                    // The idle callback may run after the window is gone. The reference taken when
                    // it was queued keeps the grid alive until here and is given back on the next
                    // line.
                    gtk_widget_queue_resize(GTK_WIDGET(g));
                    g_object_unref(g);
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(FGrid), nullptr);
    }
    // A child window takes its new size in the same step: asked for during
    // the parent's own allocation (a resize handler sizing its children)
    // the toolkit would only get to it a frame later, and that frame would
    // show the old layout in the new window.
    void AllocateNow()
    {
        GtkWidget* parent = gtk_widget_get_parent(FGrid);
        // A hidden grid, or one whose parent is not realized, is left to the toolkit, which
        // allocates it when it is shown.
        if (!parent || !gtk_widget_get_visible(FGrid) || !gtk_widget_get_realized(parent))
            return;
        GtkRequisition min {};
        gtk_widget_get_preferred_size(FGrid, &min, nullptr);
        // GTK does not accept an allocation below a widget's minimum, so a child asked to be
        // smaller gets its minimum size.
        GtkAllocation a { FPosX, FPosY, std::max(FOuterW, min.width), std::max(FOuterH, min.height) };
        gtk_widget_size_allocate(FGrid, &a);
    }

public:
    void Allocated(int W, int H)
    {
        // GTK allocates again for reasons other than a new size, a move for one; those end here
        // and the owner gets no OnResize.
        if (W == FClientW && H == FClientH)
            return;
        FClientW = W, FClientH = H;
        // The buffer is brought to the new size before OnResize, so a handler that paints at once
        // finds the right client rectangle and buffer.
        SyncBuffer();
        if (Events.OnResize)
            Events.OnResize(*this);
    }
    void Draw(cairo_t* cr)
    {
        // A frame painted late (the loop had not got to it) is painted now.
        if (!FInvalid.empty())
            Update();
        if (FBuffer.Empty())
            return;
        // The surface borrows the buffer's memory without copying it, so the buffer must keep its
        // size until the painting is done.
        cairo_surface_t* s = cairo_image_surface_create_for_data(FBuffer.Data(), CAIRO_FORMAT_ARGB32, FBuffer.Width(),
            FBuffer.Height(), FBuffer.Stride());
        // The page leaves the hosted controls' rectangles clear for them;
        // an opaque window would show a clear pixel black, and controls
        // whose theme draws no background of their own (a spin button)
        // would stand in a black box. Clear shows as the window colour.
        if (!FControls.empty()) {
            // System colours hold red in the low byte and blue in the third, the reverse of the
            // buffer's pixels, hence the order of the shifts below.
            const uint32_t w = plat::GetSysColor(COLOR_WINDOW);
            cairo_set_source_rgb(cr, (w & 255) / 255.0, ((w >> 8) & 255) / 255.0, ((w >> 16) & 255) / 255.0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            // OVER lets the clear rectangles show the colour just painted. Without controls SOURCE
            // is used instead and the buffer's pixels replace what was there, alpha included.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        } else
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(s);
        // The caret and the marker go on the frame and not into the buffer, so removing them takes
        // no more than another draw.
        FInput->DrawCaret(cr);
        FDrop->DrawMarker(cr);
    }
    void DrawOwnBar(cairo_t* cr)
    {
        const int w = gtk_widget_get_allocated_width(FVOwn), h = gtk_widget_get_allocated_height(FVOwn);
        if (w <= 0 || h <= 0 || !Events.OnPaintVScrollBar)
            return;
        // The pixels are kept between draws and sized anew when the bar's size changes. The owner
        // is asked to paint them at each draw.
        if (FVOwnPixels.Width() != w || FVOwnPixels.Height() != h)
            FVOwnPixels.SetSize(w, h);
        Events.OnPaintVScrollBar(*this, FVOwnPixels);
        cairo_surface_t* s = cairo_image_surface_create_for_data(FVOwnPixels.Data(), CAIRO_FORMAT_ARGB32,
            FVOwnPixels.Width(), FVOwnPixels.Height(), FVOwnPixels.Stride());
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_destroy(s);
    }
    void OwnBarPointer(TBarPointer Kind, double X, double Y)
    {
        // Rounded down, not towards zero: a pointer at -0.5 lies outside the bar and must be -1,
        // where a plain cast would make it 0.
        if (Events.OnVScrollBarPointer)
            Events.OnVScrollBarPointer(*this, Kind, int(std::floor(X)), int(std::floor(Y)));
    }
    void BarChanged(bool Vertical)
    {
        if (FSettingBar)
            return;
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(Vertical ? FVBar : FHBar));
        const int v = int(std::lround(gtk_adjustment_get_value(a)));
        (Vertical ? FVTrack : FHTrack) = v;
        if (Events.OnScrollBar)
            Events.OnScrollBar(*this, Vertical, sbThumbTrack, v);
    }
};

// ---- The host ----

class TGtkFindDialog : public IFindDialog {
public:
    explicit TGtkFindDialog(bool Replace);
    ~TGtkFindDialog() override
    {
        if (FDialog)
            gtk_widget_destroy(FDialog);
    }
    // The dialog is built once and then shown or hidden, so the entered text and the options are
    // still there the next time.
    void Execute() override { gtk_widget_show_all(FDialog), gtk_window_present(GTK_WINDOW(FDialog)); }
    void CloseDialog() override { gtk_widget_hide(FDialog); }
    bool Showing() const override { return gtk_widget_get_visible(FDialog); }

private:
    GtkWidget *FDialog, *FFind, *FWith = nullptr, *FCase, *FWhole, *FUp;
    // Copies the widgets' state to the public fields before a callback sees them. Options starts
    // from empty each time, so the action flag of the last button pressed does not stay set. The
    // box says "Search up" while the option means down, so the test is reversed.
    void Read()
    {
        FindText = U16(gtk_entry_get_text(GTK_ENTRY(FFind)));
        if (FWith)
            ReplaceText = U16(gtk_entry_get_text(GTK_ENTRY(FWith)));
        Options = {};
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(FUp)))
            Options.Include(frDown);
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(FCase)))
            Options.Include(frMatchCase);
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(FWhole)))
            Options.Include(frWholeWord);
    }
    // The ids 1, 2 and 3 are the ones the constructor gives to Find Next, Replace and Replace All.
    // Any other response, Close among them, hides the dialog.
    static void Response(GtkDialog*, gint id, gpointer self)
    {
        auto* d = static_cast<TGtkFindDialog*>(self);
        d->Read();
        if (id == 1) {
            d->Options.Include(frFindNext);
            if (d->OnFind)
                d->OnFind(*d);
        } else if (id == 2 || id == 3) {
            d->Options.Include(frReplace);
            if (id == 3)
                d->Options.Include(frReplaceAll);
            if (d->OnReplace)
                d->OnReplace(*d);
        } else
            gtk_widget_hide(d->FDialog);
    }
};

// Without Replace the second entry is not made and FWith stays null, which Read tests for, and the
// check boxes move up a row.
TGtkFindDialog::TGtkFindDialog(bool Replace)
{
    FDialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(FDialog), Replace ? "Replace" : "Find");
    // Closing by the window frame hides the dialog instead of destroying it, so FDialog stays
    // valid until the destructor.
    g_signal_connect(FDialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(FDialog));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Find what:"), 0, 0, 1, 1);
    FFind = gtk_entry_new();
    gtk_grid_attach(GTK_GRID(grid), FFind, 1, 0, 2, 1);
    int row = 1;
    if (Replace) {
        gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Replace with:"), 0, 1, 1, 1);
        FWith = gtk_entry_new();
        gtk_grid_attach(GTK_GRID(grid), FWith, 1, 1, 2, 1);
        row = 2;
    }
    FCase = gtk_check_button_new_with_label("Match case");
    FWhole = gtk_check_button_new_with_label("Match whole word only");
    FUp = gtk_check_button_new_with_label("Search up");
    gtk_grid_attach(GTK_GRID(grid), FCase, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), FWhole, 1, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), FUp, 2, row, 1, 1);
    gtk_box_pack_start(GTK_BOX(box), grid, TRUE, TRUE, 0);
    gtk_dialog_add_button(GTK_DIALOG(FDialog), "Find Next", 1);
    if (Replace) {
        gtk_dialog_add_button(GTK_DIALOG(FDialog), "Replace", 2);
        gtk_dialog_add_button(GTK_DIALOG(FDialog), "Replace All", 3);
    }
    gtk_dialog_add_button(GTK_DIALOG(FDialog), "Close", GTK_RESPONSE_CLOSE);
    g_signal_connect(FDialog, "response", G_CALLBACK(Response), this);
}

class TGtkClipboard : public IHostClipboard {
public:
    void SetFormats(std::map<std::string, TBytes> Formats) override
    {
        // The map lives on the heap because the clipboard asks for the data later, on each paste.
        // The clear callback below deletes it when the clipboard gets another owner or new
        // content.
        auto* data = new std::map<std::string, TBytes>(std::move(Formats));
        std::vector<GtkTargetEntry> targets;
        std::vector<std::string> names;
        for (const auto& [mime, bytes] : *data)
            names.push_back(mime);
        // Text goes under the names text programs ask for too.
        if (data->count("text/plain;charset=utf-8"))
            for (const char* alias : { "UTF8_STRING", "text/plain" })
                if (!data->count(alias)) {
                    (*data)[alias] = data->at("text/plain;charset=utf-8");
                    names.push_back(alias);
                }
        // Built after the last name is in place: the entries point into the strings, and a growing
        // vector could move them.
        for (size_t i = 0; i < names.size(); ++i)
            targets.push_back({ const_cast<gchar*>(names[i].c_str()), 0, guint(i) });
        gtk_clipboard_set_with_data(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets.data(), guint(targets.size()),
            [](GtkClipboard*, GtkSelectionData* sel, guint, gpointer p) {
                auto* m = static_cast<std::map<std::string, TBytes>*>(p);
                gchar* name = gdk_atom_name(gtk_selection_data_get_target(sel));
                auto it = m->find(name);
                // A target that is not in the map leaves the selection without data, which the
                // asking program sees as a refusal.
                if (it != m->end())
                    gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8, it->second.data(), gint(it->second.size()));
                g_free(name);
            },
            [](GtkClipboard*, gpointer p) { delete static_cast<std::map<std::string, TBytes>*>(p); }, data);
        gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }
    bool HasFormat(const std::string& Mime) const override
    {
        // The call waits for the clipboard's owner while the main loop runs, so other events may
        // be handled before it returns.
        return gtk_clipboard_wait_is_target_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(Mime.c_str(), FALSE));
    }
    TBytes GetFormat(const std::string& Mime) const override
    {
        GtkSelectionData* d = gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(Mime.c_str(), FALSE));
        if (!d)
            return {};
        gint n = 0;
        const guchar* p = gtk_selection_data_get_data_with_length(d, &n);
        // A length of -1 means that no data came and is treated as 0. The caller cannot tell a
        // missing format from an empty one.
        TBytes r(p, p + std::max(n, 0));
        gtk_selection_data_free(d);
        return r;
    }
};

// Prints a PDF through the desktop's print dialog (a GTK print job from the
// file).
class TGtkPrintService : public IHostPrintService {
public:
    // The bytes in a file of a folder of its own that only this user can
    // enter, both made with unguessable names (another user's link in a
    // shared temporary folder cannot catch the job); empty on failure.
    static std::filesystem::path WritePrivateTemp(const TBytes& Bytes)
    {
        std::string dir = (std::filesystem::temp_directory_path() / "qzprint-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place and makes the folder for this user
        // alone.
        if (!mkdtemp(dir.data()))
            return {};
        std::string name = dir + "/job-XXXXXX.pdf";
        // The 4 is the length of ".pdf", which follows the X's that mkstemps replaces.
        const int fd = mkstemps(name.data(), 4);
        if (fd < 0) {
            rmdir(dir.c_str());
            return {};
        }
        size_t done = 0;
        while (done < Bytes.size()) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
            // error ends it early, and the count below then shows that the file is incomplete.
            const ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        close(fd);
        if (done != Bytes.size()) {
            RemovePrivateTemp(name);
            return {};
        }
        return name;
    }
    // Expects a path made by WritePrivateTemp, since it removes the parent folder as well. The
    // file goes first, as only an empty folder can be removed. Errors are dropped because nothing
    // depends on them.
    static void RemovePrivateTemp(const std::filesystem::path& File)
    {
        std::error_code ec;
        std::filesystem::remove(File, ec);
        std::filesystem::remove(File.parent_path(), ec);
    }

    bool PrintPDF(const TBytes& Pdf, const String& Title) override
    {
        GtkWidget* dlg = gtk_print_unix_dialog_new(U8(Title).c_str(), nullptr);
        // Tells the dialog that the program produces PDF itself, so that printers which accept it
        // are offered.
        gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dlg), GTK_PRINT_CAPABILITY_GENERATE_PDF);
        const gint r = gtk_dialog_run(GTK_DIALOG(dlg));
        bool ok = false;
        if (r == GTK_RESPONSE_OK) {
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dlg));
            GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dlg));
            GtkPageSetup* page = gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(dlg));
            const std::filesystem::path file = WritePrivateTemp(Pdf);
            GtkPrintJob* job = file.empty() ? nullptr : gtk_print_job_new(U8(Title).c_str(), printer, settings, page);
            if (job && gtk_print_job_set_source_file(job, file.c_str(), nullptr)) {
                // Sending goes on after this function has returned, so the callback gets a copy of
                // the path on the heap and removes the file and the copy when the job is done with
                // it. True therefore means that the job was handed over, not that it was printed.
                gtk_print_job_send(job, [](GtkPrintJob*, gpointer f, const GError*) {
                    RemovePrivateTemp(*static_cast<std::filesystem::path*>(f));
                    delete static_cast<std::filesystem::path*>(f);
                }, new std::filesystem::path(file), nullptr);
                // From here the callback owns the temporary file; on the other path it is removed
                // at once.
                ok = true;
            } else if (!file.empty())
                RemovePrivateTemp(file);
            if (job)
                g_object_unref(job);
            g_object_unref(settings);
        }
        gtk_widget_destroy(dlg);
        return ok;
    }
};

// The queue chosen in the desktop's print dialog, which may be none of the
// print server's ("Print to File", a queue of another backend): jobs go to
// it as GTK print jobs, with the paper and settings chosen there.
class TGtkChosenPrinter : public IPrintService {
public:
    ~TGtkChosenPrinter() override { Clear(); }
    // Takes references to the printer and the page setup and copies the settings, so the two
    // changes below do not touch the caller's object. The caller must hold its own references
    // during the call, because Clear drops the earlier ones first.
    void Set(GtkPrinter* Printer, GtkPrintSettings* Settings, GtkPageSetup* Page)
    {
        Clear();
        FPrinter = GTK_PRINTER(g_object_ref(Printer));
        // The document holds the chosen pages and the printing routine
        // makes the copies: the queue is not to choose again.
        FSettings = gtk_print_settings_copy(Settings);
        gtk_print_settings_set_n_copies(FSettings, 1);
        gtk_print_settings_set_print_pages(FSettings, GTK_PRINT_PAGES_ALL);
        FPage = Page ? GTK_PAGE_SETUP(g_object_ref(Page)) : gtk_page_setup_new();
    }
    String DefaultPrinter() override { return FPrinter ? U16(gtk_printer_get_name(FPrinter)) : String(); }
    // The name passed in is ignored, as this service stands for the one chosen queue. Sizes are in
    // points and the margins are the paper's defaults, not those of the page setup.
    TPrinterMedia Media(const String&) override
    {
        if (!FPrinter)
            throw EPrinter(u"No printer was chosen");
        // The paper as it stands, portrait: the printer turns it itself.
        GtkPaperSize* paper = gtk_page_setup_get_paper_size(FPage);
        TPrinterMedia m;
        m.Name = U16(gtk_paper_size_get_name(paper));
        m.WidthPt = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
        m.HeightPt = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
        m.LeftPt = gtk_paper_size_get_default_left_margin(paper, GTK_UNIT_POINTS);
        m.TopPt = gtk_paper_size_get_default_top_margin(paper, GTK_UNIT_POINTS);
        m.RightPt = gtk_paper_size_get_default_right_margin(paper, GTK_UNIT_POINTS);
        m.BottomPt = gtk_paper_size_get_default_bottom_margin(paper, GTK_UNIT_POINTS);
        return m;
    }
    // Sent and waited for, so that a refusal reaches the caller and the
    // file is written when printing returns.
    int SubmitPDF(const String&, const String& Title, const std::string& Pdf) override
    {
        if (!FPrinter)
            throw EPrinter(u"No printer was chosen");
        const std::filesystem::path file = TGtkPrintService::WritePrivateTemp(TBytes(Pdf.begin(), Pdf.end()));
        if (file.empty())
            throw EPrinter(u"Print job not created: the document could not be written");
        GtkPrintJob* job = gtk_print_job_new(U8(Title).c_str(), FPrinter, FSettings, FPage);
        GError* err = nullptr;
        if (!gtk_print_job_set_source_file(job, file.c_str(), &err)) {
            // The message is copied before the error that holds it is freed.
            const String why = err ? U16(err->message) : String();
            if (err)
                g_error_free(err);
            g_object_unref(job);
            TGtkPrintService::RemovePrivateTemp(file);
            throw EPrinter(u"Print job not created: " + why);
        }
        // The callback writes into this local, so the function must not return before Done is set.
        // That is why the loop below has no other way out.
        struct TSent {
            bool Done = false;
            String Error;
        } sent;
        gtk_print_job_send(job, [](GtkPrintJob*, gpointer p, const GError* e) {
            auto* s = static_cast<TSent*>(p);
            if (e)
                s->Error = U16(e->message);
            s->Done = true;
        }, &sent, nullptr);
        // Each round blocks until something happens and then handles it, so timers, input and
        // paints of the program run while the job is sent.
        while (!sent.Done)
            g_main_context_iteration(nullptr, TRUE);
        g_object_unref(job);
        TGtkPrintService::RemovePrivateTemp(file);
        if (!sent.Error.empty())
            throw EPrinter(u"Print job not sent: " + sent.Error);
        // The number is fixed; a failure reaches the caller as an exception and not through the
        // result.
        return 1;
    }

private:
    // The pointers are set to null, so a second call, such as the destructor's after Set, releases
    // nothing twice.
    void Clear()
    {
        if (FPrinter)
            g_object_unref(FPrinter);
        if (FSettings)
            g_object_unref(FSettings);
        if (FPage)
            g_object_unref(FPage);
        FPrinter = nullptr;
        FSettings = nullptr;
        FPage = nullptr;
    }
    GtkPrinter* FPrinter = nullptr;
    GtkPrintSettings* FSettings = nullptr;
    GtkPageSetup* FPage = nullptr;
};

// The desktop's print dialog on the library's own printing: the queue the
// user picks, the page range and the copies; the job goes to that queue
// through GTK, so that its own printers ("Print to File") print too.
class TGtkPrintDialog : public TPrintDialog {
public:
    bool Execute() override
    {
        GtkWidget* dlg = gtk_print_unix_dialog_new(nullptr, nullptr);
        auto* ud = GTK_PRINT_UNIX_DIALOG(dlg);
        // The job is a PDF: "Print to File" offers that format.
        gtk_print_unix_dialog_set_manual_capabilities(ud, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET
            | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_GENERATE_PDF));
        GtkPrintSettings* start = gtk_print_settings_new();
        // The dialog opens with the caller's earlier choices; a copy count below 1 is raised to 1.
        gtk_print_settings_set_n_copies(start, std::max(Copies, 1));
        if (!PrinterName.empty())
            gtk_print_settings_set_printer(start, U8(PrinterName).c_str());
        gtk_print_unix_dialog_set_settings(ud, start);
        g_object_unref(start);
        const bool ok = gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_OK;
        // Cleared before the result is looked at, so after Cancel no earlier choice is left in
        // Service. The other fields keep their values then.
        Service = nullptr;
        if (ok) {
            GtkPrintSettings* st = gtk_print_unix_dialog_get_settings(ud);
            if (GtkPrinter* p = gtk_print_unix_dialog_get_selected_printer(ud)) {
                PrinterName = U16(gtk_printer_get_name(p));
                FChosen.Set(p, st, gtk_print_unix_dialog_get_page_setup(ud));
                // Points at a member of this dialog, so the dialog object must live until the
                // printing is done.
                Service = &FChosen;
            }
            // The count is kept here for the printing routine, while FChosen sends its jobs with a
            // count of 1, so copies are not multiplied.
            Copies = std::max(gtk_print_settings_get_n_copies(st), 1);
            PrintRange = TPrintRange::prAllPages;
            if (gtk_print_settings_get_print_pages(st) == GTK_PRINT_PAGES_RANGES) {
                gint n = 0;
                GtkPageRange* r = gtk_print_settings_get_page_ranges(st, &n);
                if (n > 0) {
                    // The dialog counts pages from 0; the first range is
                    // the one the printing routines take.
                    PrintRange = TPrintRange::prPageNums;
                    // Pages 2 to 5 arrive as 1 and 4. With MinPage 1 and MaxPage 3 they become 2
                    // and 3. The max in the upper bounds keeps each bound from falling below the
                    // lower one, which std::clamp requires.
                    FromPage = std::clamp(r[0].start + 1, MinPage, std::max(MaxPage, MinPage));
                    ToPage = std::clamp(r[0].end + 1, FromPage, std::max(MaxPage, FromPage));
                }
                g_free(r);
            }
            g_object_unref(st);
        }
        gtk_widget_destroy(dlg);
        return ok;
    }

private:
    TGtkChosenPrinter FChosen;
};

// A busy X server can refuse a connection for a moment (the socket's
// backlog is full: EAGAIN); a display that is named is asked again for a
// second before the host gives up. Without one named it fails at once.
static bool OpenDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty names no display.
    const bool named = (x && *x) || (wayland && *wayland);
    for (int attempt = 0;; ++attempt) {
        if (gtk_init_check(nullptr, nullptr))
            return true;
        // The attempts run from 0 to 9: ten tries with nine waits of 100 ms between them.
        if (!named || attempt == 9)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

class TGtkHost : public IWindowHost {
public:
    TGtkHost()
    {
        UseTheScreensDefaultVisual();
        if (!OpenDisplay())
            throw EOSError(0, u"Cannot open display");
        SetMainThreadWakeup([this] {
            // Any thread: the loop pumps the main thread's queue soon.
            if (!FPumpQueued.exchange(true))
                g_idle_add([](gpointer self) -> gboolean {
                    // Calls from several threads before the loop gets here share one idle
                    // callback. The flag is cleared before the pumping, so work queued meanwhile
                    // asks for a new callback; cleared afterwards, that request could be lost.
                    auto* h = static_cast<TGtkHost*>(self);
                    h->FPumpQueued = false;
                    PumpMainThread();
                    return G_SOURCE_REMOVE;
                }, this);
        });
        // The system colours follow the theme, also when the desktop
        // switches it while the program runs (connected after GTK's own
        // handler, which loads the new theme).
        FillSysColorsFromGtkTheme();
        GtkSettings* settings = gtk_settings_get_default();
        for (const char* name : { "notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme" })
            g_signal_connect_after(settings, name, G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { FillSysColorsFromGtkTheme(); }), this);
    }
    ~TGtkHost() override
    {
        // The theme handlers and the wakeup both hold this pointer, so both must be gone before
        // the host is.
        g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
        SetMainThreadWakeup(nullptr);
    }
    const char* Name() const override { return "gtk"; }
    std::unique_ptr<IHostWindow> CreateWindow(IHostWindow* Parent, int Width, int Height) override
    {
        // A null parent, or a window of another host, leads to a top-level window.
        return std::make_unique<TGtkWindow>(*this, dynamic_cast<TGtkWindow*>(Parent), Width, Height, false, TPoint());
    }
    std::unique_ptr<IHostWindow> CreatePopup(const TRect& R) override
    {
        // Popups are placed in screen pixels, as they are windows of their own and have no parent
        // layout.
        return std::make_unique<TGtkWindow>(*this, nullptr, R.Width(), R.Height(), true, TPoint(R.Left, R.Top));
    }
    uintptr_t SetTimer(int IntervalMs, std::function<void()> Proc) override
    {
        // The function object belongs to the GLib source and is deleted by its destroy callback
        // once the source is removed. GLib keeps it until a running call has returned, so a
        // timer's procedure may kill its own timer.
        auto* p = new std::function<void()>(std::move(Proc));
        const guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, guint(std::max(IntervalMs, 1)),
            [](gpointer d) -> gboolean {
                (*static_cast<std::function<void()>*>(d))();
                // The timer repeats until KillTimer removes it.
                return G_SOURCE_CONTINUE;
            },
            p, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
        return id;
    }
    void KillTimer(uintptr_t Id) override { g_source_remove(guint(Id)); }
    bool KeyPressed(uint16_t Key) const override
    {
        GdkDisplay* d = gdk_display_get_default();
        GdkSeat* seat = gdk_display_get_default_seat(d);
        GdkModifierType mods = GdkModifierType(0);
        GdkDevice* pointer = gdk_seat_get_pointer(seat);
        gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mods);
        const guint km = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(d));
        switch (Key) {
        // The modifier masks change only after a modifier key's own event:
        // the keys seen held answer during it.
        case vk::Control:
            return (mods & GDK_CONTROL_MASK) || (km & GDK_CONTROL_MASK) || GtkSidedKeyHeld(vk::LControl)
                || GtkSidedKeyHeld(vk::RControl);
        case vk::Shift:
            return (mods & GDK_SHIFT_MASK) || (km & GDK_SHIFT_MASK) || GtkSidedKeyHeld(vk::LShift)
                || GtkSidedKeyHeld(vk::RShift);
        case vk::Menu:
            // The right Alt key counts as Alt unless it is acting as AltGr, which types characters
            // instead.
            return (mods & GDK_MOD1_MASK) || (km & GDK_MOD1_MASK) || GtkSidedKeyHeld(vk::LMenu)
                || (GtkSidedKeyHeld(vk::RMenu) && !GtkAltGrHeld());
        case 1: return mods & GDK_BUTTON1_MASK;
        // GDK counts the right button as its third and the middle one as its second, so 2 and 4
        // are crossed over here.
        case 2: return mods & GDK_BUTTON3_MASK;
        case 4: return mods & GDK_BUTTON2_MASK;
        case vk::LShift: case vk::RShift: case vk::LControl: case vk::RControl: case vk::LMenu: case vk::RMenu:
            return GtkSidedKeyHeld(Key);
        default: return false;
        }
    }
    TPoint CursorPos() const override
    {
        gint x = 0, y = 0;
        GdkDevice* p = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gdk_device_get_position(p, nullptr, &x, &y);
        return TPoint(x, y);
    }
    int DoubleClickTimeMs() const override
    {
        // This value stands if the settings do not supply one.
        gint t = 400;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &t, nullptr);
        return t;
    }
    int ScreenDPI() const override
    {
        const double r = gdk_screen_get_resolution(gdk_screen_get_default());
        // GDK returns a negative number when no resolution is set; 96 takes its place.
        return r > 0 ? int(std::lround(r)) : 96;
    }
    TRect ScreenRect() const override
    {
        GdkRectangle g {};
        // A desktop need not name a primary monitor; then the first one is used. Without any
        // monitor the rectangle is empty.
        if (GdkMonitor* m = gdk_display_get_primary_monitor(gdk_display_get_default()))
            gdk_monitor_get_geometry(m, &g);
        else if (GdkMonitor* m0 = gdk_display_get_monitor(gdk_display_get_default(), 0))
            gdk_monitor_get_geometry(m0, &g);
        return TRect(g.x, g.y, g.x + g.width, g.y + g.height);
    }
    bool TouchScreen() const override
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        return seat && (gdk_seat_get_capabilities(seat) & GDK_SEAT_CAPABILITY_TOUCH);
    }
    TRect WorkArea(TPoint P) const override
    {
        GdkRectangle g {};
        GdkMonitor* m = gdk_display_get_monitor_at_point(gdk_display_get_default(), P.X, P.Y);
        if (!m)
            return ScreenRect();
        gdk_monitor_get_workarea(m, &g);
        return TRect(g.x, g.y, g.x + g.width, g.y + g.height);
    }
    IHostClipboard& Clipboard() override { return FClipboard; }
    IHostPrintService* PrintService() override { return &FPrint; }
    std::unique_ptr<TPrintDialog> CreatePrintDialog() override { return std::make_unique<TGtkPrintDialog>(); }
    std::unique_ptr<IFindDialog> CreateFindDialog(bool Replace) override { return std::make_unique<TGtkFindDialog>(Replace); }
    TModalResult MessageBox(const String& Text, const String& Caption, TMsgButtons Buttons) override
    {
        GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
            Buttons == mbYesNo ? GTK_BUTTONS_YES_NO : Buttons == mbOKCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
            U8(Text).c_str());
        gtk_window_set_title(GTK_WINDOW(d), U8(Caption).c_str());
        const gint r = gtk_dialog_run(GTK_DIALOG(d));
        gtk_widget_destroy(d);
        switch (r) {
        case GTK_RESPONSE_OK: return 1;
        case GTK_RESPONSE_YES: return 6;
        case GTK_RESPONSE_NO: return 7;
        // Cancel, Escape and closing the dialog by its frame all give 2, also when the buttons
        // were Yes and No.
        default: return 2;
        }
    }
    bool OpenFileDialog(String& FileName, const String& Filter) override { return FileDialog(FileName, Filter, false); }
    bool SaveFileDialog(String& FileName, const String& Filter) override { return FileDialog(FileName, Filter, true); }
    bool SaveFileDialog(String& FileName, const String& Filter, int& FilterIndex) override
    {
        return FileDialog(FileName, Filter, true, &FilterIndex);
    }
    bool PageSetupDialog(TPageSetup& Setup) override;
    bool OpenURI(const String& Uri) override
    {
        GError* err = nullptr;
        const bool ok = gtk_show_uri_on_window(nullptr, U8(Uri).c_str(), GDK_CURRENT_TIME, &err);
        if (err)
            g_error_free(err);
        return ok;
    }
    TBytes FileTypeIcon(const String& FileName, int Size) override
    {
        // The type by the name alone (GIO's content types), its icon from
        // the icon theme.
        gboolean uncertain = FALSE;
        gchar* type = g_content_type_guess(U8(FileName).c_str(), nullptr, 0, &uncertain);
        if (!type)
            return {};
        GIcon* icon = g_content_type_get_icon(type);
        g_free(type);
        if (!icon)
            return {};
        GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, Size, GTK_ICON_LOOKUP_FORCE_SIZE);
        g_object_unref(icon);
        // PngOfIcon takes a null info as well, so a type without an icon in the theme gives empty
        // bytes.
        return PngOfIcon(info);
    }
    TBytes ThemeIcon(const std::string& Name, int Size) override
    {
        return PngOfIcon(gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), Name.c_str(), Size, GTK_ICON_LOOKUP_FORCE_SIZE));
    }
    // Takes over the caller's reference to Info and gives it back right after loading. A null
    // info, an icon that cannot be loaded or a failed conversion gives an empty result.
    static TBytes PngOfIcon(GtkIconInfo* Info)
    {
        if (!Info)
            return {};
        GdkPixbuf* pix = gtk_icon_info_load_icon(Info, nullptr);
        g_object_unref(Info);
        if (!pix)
            return {};
        gchar* buf = nullptr;
        gsize len = 0;
        TBytes r;
        if (gdk_pixbuf_save_to_buffer(pix, &buf, &len, "png", nullptr, nullptr))
            r.assign(reinterpret_cast<uint8_t*>(buf), reinterpret_cast<uint8_t*>(buf) + len);
        g_free(buf);
        g_object_unref(pix);
        return r;
    }
    void Run() override { gtk_main(); }
    void Quit() override { gtk_main_quit(); }
    void RunModal(IHostWindow& Window) override;
    bool InputQuery(const String& Caption, const String& Prompt, String& Value) override
    {
        GtkWindow* parent = nullptr;
        // The main window may be gone or never have existed; the dialog then opens without a
        // parent.
        if (auto it = FWindows.find(FMainWindow); it != FWindows.end() && it->second->FTop)
            parent = GTK_WINDOW(it->second->FTop);
        GtkWidget* d = gtk_dialog_new_with_buttons(U8(Caption).c_str(), parent, GTK_DIALOG_MODAL, "_Cancel",
            GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
        GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(d));
        gtk_container_set_border_width(GTK_CONTAINER(box), 8);
        gtk_box_set_spacing(GTK_BOX(box), 6);
        GtkWidget* label = gtk_label_new(U8(Prompt).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), U8(Value).c_str());
        // Return in the entry presses the default button, which is OK as set above.
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
        gtk_widget_show_all(d);
        const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
        // Value keeps its old content after Cancel.
        if (ok)
            Value = U16(gtk_entry_get_text(GTK_ENTRY(entry)));
        gtk_widget_destroy(d);
        return ok;
    }
    bool ChooseColor(uint32_t& Color) override
    {
        GtkWidget* d = gtk_color_chooser_dialog_new(nullptr, nullptr);
        gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(d), FALSE);
        // The colour has red in the third byte, unlike the system colours. Its alpha is ignored,
        // and the result is made opaque.
        const GdkRGBA start { ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0, 1.0 };
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &start);
        const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
        if (ok) {
            GdkRGBA c {};
            gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &c);
            // Components run from 0 to 1 and are rounded to the nearest step: 0.5 becomes 128.
            auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            Color = 0xFF000000u | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
        }
        gtk_widget_destroy(d);
        return ok;
    }
    bool ProcessMessages() override
    {
        // The work of other threads and the posted messages come first, then GTK's events until
        // none is pending. The result tells whether any of the three had something to do.
        bool any = PumpMainThread();
        any |= DeliverPosted(0);
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
            any = true;
        }
        return any;
    }

    // Posted messages: any thread queues, the loop delivers.
    struct TPosted {
        // A handle and not a pointer, so a message for a window that has been destroyed since
        // finds nothing and is dropped.
        uintptr_t Window;
        uint32_t Msg;
        uintptr_t WParam;
        intptr_t LParam;
    };
    // Guards FQueue. The window map has no lock and belongs to the GUI thread.
    std::mutex FLock;
    std::deque<TPosted> FQueue;
    std::map<uintptr_t, TGtkWindow*> FWindows; // GUI thread only
    // The first top-level window made while none lived: closing it ends
    // the loop.
    uintptr_t FMainWindow = 0;
    std::atomic<bool> FPumpQueued { false }, FDeliverQueued { false };

    void Post(uintptr_t W, uint32_t Msg, uintptr_t WParam, intptr_t LParam)
    {
        {
            // The lock ends before the idle callback is requested.
            std::lock_guard g(FLock);
            FQueue.push_back({ W, Msg, WParam, LParam });
        }
        if (!FDeliverQueued.exchange(true))
            g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer self) -> gboolean {
                auto* h = static_cast<TGtkHost*>(self);
                // Cleared before delivery, so a message that a handler posts asks for a callback
                // of its own.
                h->FDeliverQueued = false;
                h->DeliverPosted(0);
                return G_SOURCE_REMOVE;
            }, this, nullptr);
    }
    bool DeliverPosted(uintptr_t)
    {
        std::deque<TPosted> batch;
        {
            std::lock_guard g(FLock);
            // The handlers run without the lock, on a batch taken out of the queue. A handler may
            // therefore post again without blocking itself, and its messages wait for the next
            // round.
            batch.swap(FQueue);
        }
        for (const TPosted& p : batch) {
            // Looked up anew for each message, because an earlier handler of the same batch may
            // have destroyed the window.
            auto it = FWindows.find(p.Window);
            if (it != FWindows.end() && it->second->Events.OnMessage)
                it->second->Events.OnMessage(*it->second, p.Msg, p.WParam, p.LParam);
        }
        return !batch.empty();
    }

private:
    TGtkClipboard FClipboard;
    TGtkPrintService FPrint;
    bool FileDialog(String& FileName, const String& Filter, bool Save, int* FilterIndex = nullptr)
    {
        GtkWidget* d = gtk_file_chooser_dialog_new(Save ? "Save" : "Open", nullptr,
            Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
            Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        if (!FileName.empty())
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), U8(FileName).c_str());
        // "Name|*.a;*.b|..." as the platform writes filters.
        const std::string f = U8(Filter);
        size_t i = 0;
        while (i < f.size()) {
            // For "Text|*.txt;*.log|All|*" the first bar is at 4 and the end at 16, so the
            // patterns are "*.txt;*.log" and the next round starts at 17. A name without a bar
            // after it ends the list.
            const size_t bar = f.find('|', i);
            if (bar == std::string::npos)
                break;
            const size_t end = std::min(f.find('|', bar + 1), f.size());
            GtkFileFilter* ff = gtk_file_filter_new();
            gtk_file_filter_set_name(ff, f.substr(i, bar - i).c_str());
            const std::string pats = f.substr(bar + 1, end - bar - 1);
            size_t p = 0;
            while (p <= pats.size()) {
                const size_t sc = std::min(pats.find(';', p), pats.size());
                // Empty parts, as between two semicolons, add no pattern.
                if (sc > p)
                    gtk_file_filter_add_pattern(ff, pats.substr(p, sc - p).c_str());
                p = sc + 1;
            }
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), ff);
            i = end + 1;
        }
        // The platform counts filters from 1.
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
        if (FilterIndex && *FilterIndex >= 1)
            if (GSList* n = g_slist_nth(filters, guint(*FilterIndex - 1)))
                gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(d), GTK_FILE_FILTER(n->data));
        const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT;
        if (ok) {
            gchar* n = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
            FileName = U16(n);
            g_free(n);
            if (FilterIndex)
                if (const gint at = g_slist_index(filters, gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(d))); at >= 0)
                    *FilterIndex = at + 1;
        }
        // The list itself was made for this call, while the filters in it belong to the dialog.
        g_slist_free(filters);
        gtk_widget_destroy(d);
        return ok;
    }
};

// ---- Window and control bodies ----

namespace {

// The page setup's paper names and GTK's (PWG) names of the same papers,
// by size: ledger is 11 x 17 in upright, folio 8.5 x 13 in (GTK's
// "foolscap"; its own "folio" is 210 x 330 mm), 9x11 and 10x11 are inches.
const std::pair<const char16_t*, const char*> kPapers[] = { { u"A2", "iso_a2" }, { u"A3", GTK_PAPER_NAME_A3 },
    { u"A4", GTK_PAPER_NAME_A4 }, { u"A5", GTK_PAPER_NAME_A5 }, { u"B4", "iso_b4" }, { u"B5", GTK_PAPER_NAME_B5 },
    { u"letter", GTK_PAPER_NAME_LETTER }, { u"legal", GTK_PAPER_NAME_LEGAL }, { u"ledger", "na_ledger" },
    { u"folio", "na_foolscap" }, { u"9x11", "na_9x11" }, { u"10x11", "na_10x11" },
    { u"executive", GTK_PAPER_NAME_EXECUTIVE } };

} // namespace

// Letter case does not matter. An unknown name gives null, for which PageSetupDialog uses A4.
const char* GtkPaperName(const String& PaperName)
{
    for (const auto& [ours, theirs] : kPapers)
        if (LowerCase(PaperName) == LowerCase(ours))
            return theirs;
    return nullptr;
}

String PaperNameOfGtk(const char* GtkName)
{
    if (!GtkName)
        return {};
    // The long PWG form ("na_ledger_11x17in") names the same paper.
    for (const auto& [ours, theirs] : kPapers) {
        const size_t n = std::strlen(theirs);
        // "iso_a4" and "iso_a4_210x297mm" both match A4. The test of the next character keeps a
        // longer name such as "na_letter-plus" from passing for letter.
        if (std::strncmp(GtkName, theirs, n) == 0 && (GtkName[n] == 0 || GtkName[n] == '_'))
            return ours;
    }
    return {};
}

// Setup is in millimetres and is written after OK alone. The dialog starts from a page setup built
// out of it.
bool TGtkHost::PageSetupDialog(TPageSetup& Setup)
{
    GtkPageSetup* page = gtk_page_setup_new();
    const char* gtkName = GtkPaperName(Setup.PaperName);
    GtkPaperSize* paper = gtk_paper_size_new(gtkName ? gtkName : GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(page, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(page, Setup.Landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(page, Setup.MarginTop, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(page, Setup.MarginRight, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(page, Setup.MarginBottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(page, Setup.MarginLeft, GTK_UNIT_MM);
    // The dialog gtk_print_run_page_setup_dialog runs, run here so that
    // Cancel can be told from OK.
    GtkWidget* d = gtk_page_setup_unix_dialog_new("Page Setup", nullptr);
    gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d), page);
    g_object_unref(page);
    const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
    if (ok) {
        // The dialog owns this object, so everything is read from it before the dialog is
        // destroyed.
        GtkPageSetup* chosen = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d));
        const char* name = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(chosen));
        // A paper without a name of ours keeps GTK's, which the preview
        // takes for one it does not know.
        const String ours = PaperNameOfGtk(name);
        Setup.PaperName = ours.empty() ? U16(name) : ours;
        const GtkPageOrientation o = gtk_page_setup_get_orientation(chosen);
        // Setup knows only upright and landscape, so a reversed landscape counts as landscape.
        Setup.Landscape = o == GTK_PAGE_ORIENTATION_LANDSCAPE || o == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
        Setup.MarginTop = gtk_page_setup_get_top_margin(chosen, GTK_UNIT_MM);
        Setup.MarginRight = gtk_page_setup_get_right_margin(chosen, GTK_UNIT_MM);
        Setup.MarginBottom = gtk_page_setup_get_bottom_margin(chosen, GTK_UNIT_MM);
        Setup.MarginLeft = gtk_page_setup_get_left_margin(chosen, GTK_UNIT_MM);
    }
    gtk_widget_destroy(d);
    return ok;
}

// Handlers for the layout take the window from the widget through Of and must expect null. Those
// of the owner-drawn bar, the scroll bars and the gestures get the window as user data.
struct TGtkSignals {
    static TGtkWindow* Of(GtkWidget* w) { return reinterpret_cast<QzLayout*>(w)->Owner; }
    // The event's point in the window's client pixels. While a popup holds
    // the grab the toolkit hands it the events that began elsewhere (the
    // release of the click that opened it) with the coordinates of the
    // window they began in: a grabbing window takes the screen point.
    static TPoint ClientPoint(TGtkWindow* o, GdkWindow* From, double X, double Y, double XRoot, double YRoot)
    {
        GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(o->FLayout));
        // For a grab popup at 300, 200 on the screen, a press at 310, 195 becomes 10, -5. The
        // negative coordinate shows the popup that the press was above it.
        if (!bin || (From == bin && !o->FGrabbed))
            return TPoint(int(std::floor(X)), int(std::floor(Y)));
        gint ox = 0, oy = 0;
        gdk_window_get_origin(bin, &ox, &oy);
        return TPoint(int(std::floor(XRoot)) - ox, int(std::floor(YRoot)) - oy);
    }
    static gboolean Press(GtkWidget* w, GdkEventButton* e, gpointer)
    {
        TGtkWindow* o = Of(w);
        if (!o || e->button > 3)
            return FALSE;
        // GDK sends this in addition to the plain press of the third click, which has already been
        // reported.
        if (e->type == GDK_3BUTTON_PRESS)
            return TRUE;
        TShiftState s = ShiftOf(e->state, reinterpret_cast<const GdkEvent*>(e));
        // GDK's state is that from before the event, so the button now going down is not in it and
        // is added here.
        s.Include(e->button == 3 ? ssRight : e->button == 2 ? ssMiddle : ssLeft);
        if (e->type == GDK_2BUTTON_PRESS)
            s.Include(ssDouble);
        const TPoint p = ClientPoint(o, e->window, e->x, e->y, e->x_root, e->y_root);
        // Before the owner's handler, so a caret that had stopped blinking starts again even if
        // the click does not move it.
        o->FInput->Caret().NoteInput();
        if (o->Events.OnMouseDown)
            o->Events.OnMouseDown(*o, ButtonOf(e->button), s, p.X, p.Y);
        return TRUE;
    }
    static gboolean Release(GtkWidget* w, GdkEventButton* e, gpointer)
    {
        TGtkWindow* o = Of(w);
        if (!o || e->button > 3)
            return FALSE;
        TShiftState s = ShiftOf(e->state);
        // The state from before the event still has the released button down, so the button flags
        // are taken out.
        s.Exclude(ssLeft), s.Exclude(ssRight), s.Exclude(ssMiddle);
        const TPoint p = ClientPoint(o, e->window, e->x, e->y, e->x_root, e->y_root);
        if (o->Events.OnMouseUp)
            o->Events.OnMouseUp(*o, ButtonOf(e->button), s, p.X, p.Y);
        return TRUE;
    }
    static gboolean Motion(GtkWidget* w, GdkEventMotion* e, gpointer)
    {
        TGtkWindow* o = Of(w);
        if (o && o->Events.OnMouseMove) {
            const TPoint p = ClientPoint(o, e->window, e->x, e->y, e->x_root, e->y_root);
            o->Events.OnMouseMove(*o, ShiftOf(e->state, reinterpret_cast<const GdkEvent*>(e)), p.X, p.Y);
        }
        return TRUE;
    }
    static gboolean Scroll(GtkWidget* w, GdkEventScroll* e, gpointer)
    {
        TGtkWindow* o = Of(w);
        if (!o)
            return FALSE;
        int dy = 0, dx = 0;
        switch (e->direction) {
        // One notch is 120, positive for up and for right. GDK's smooth deltas grow downwards, so
        // the vertical one changes its sign: half a notch down is 0.5 and gives -60.
        case GDK_SCROLL_UP: dy = 120; break;
        case GDK_SCROLL_DOWN: dy = -120; break;
        case GDK_SCROLL_LEFT: dx = -120; break;
        case GDK_SCROLL_RIGHT: dx = 120; break;
        case GDK_SCROLL_SMOOTH:
            dy = int(std::lround(-e->delta_y * 120));
            dx = int(std::lround(e->delta_x * 120));
            break;
        default: break;
        }
        if (dy != 0 && o->Events.OnMouseWheel)
            o->Events.OnMouseWheel(*o, ShiftOf(e->state), dy, TPoint(int(e->x_root), int(e->y_root)));
        if (dx != 0 && o->Events.OnMouseHWheel)
            o->Events.OnMouseHWheel(*o, dx);
        return TRUE;
    }
    static gboolean Leave(GtkWidget* w, GdkEventCrossing* e, gpointer)
    {
        TGtkWindow* o = Of(w);
        // A pointer that goes into a hosted control enters a window inside this one; for the owner
        // it has not left.
        if (o && e->detail != GDK_NOTIFY_INFERIOR && o->Events.OnMouseLeave)
            o->Events.OnMouseLeave(*o);
        return FALSE;
    }
    static void Allocate(GtkWidget* w, GdkRectangle* a, gpointer)
    {
        if (TGtkWindow* o = Of(w))
            o->Allocated(a->width, a->height);
    }
    static gboolean Tooltip(GtkWidget* w, gint, gint, gboolean, GtkTooltip* t, gpointer)
    {
        TGtkWindow* o = Of(w);
        // The text is asked for each time GTK is about to show a hint. FALSE, for no handler or an
        // empty text, shows none.
        if (!o || !o->Events.OnHintShow)
            return FALSE;
        const String s = o->Events.OnHintShow(*o);
        if (s.empty())
            return FALSE;
        gtk_tooltip_set_text(t, U8(s).c_str());
        return TRUE;
    }
    static void VBar(GtkRange*, gpointer self) { static_cast<TGtkWindow*>(self)->BarChanged(true); }
    // The owner-drawn bar: a drawing area that keeps the implicit grab of
    // a held button, so a thumb drag goes on outside it.
    static gboolean OwnDraw(GtkWidget*, cairo_t* cr, gpointer self)
    {
        static_cast<TGtkWindow*>(self)->DrawOwnBar(cr);
        return TRUE;
    }
    static gboolean OwnPress(GtkWidget*, GdkEventButton* e, gpointer self)
    {
        // A double click brings an extra event besides its two plain presses; the type test keeps
        // it from counting as a third.
        if (e->button == 1 && e->type == GDK_BUTTON_PRESS)
            static_cast<TGtkWindow*>(self)->OwnBarPointer(bpDown, e->x, e->y);
        return TRUE;
    }
    static gboolean OwnRelease(GtkWidget*, GdkEventButton* e, gpointer self)
    {
        if (e->button == 1)
            static_cast<TGtkWindow*>(self)->OwnBarPointer(bpUp, e->x, e->y);
        return TRUE;
    }
    static gboolean OwnMotion(GtkWidget*, GdkEventMotion* e, gpointer self)
    {
        static_cast<TGtkWindow*>(self)->OwnBarPointer(bpMove, e->x, e->y);
        return TRUE;
    }
    static gboolean OwnLeave(GtkWidget*, GdkEventCrossing*, gpointer self)
    {
        // A leave has no useful place, so the coordinates are set outside the bar.
        static_cast<TGtkWindow*>(self)->OwnBarPointer(bpLeave, -1, -1);
        return FALSE;
    }
    static void HBar(GtkRange*, gpointer self) { static_cast<TGtkWindow*>(self)->BarChanged(false); }

    // Touch gestures become the owner's gesture events, in client pixels.
    static bool SendGesture(TGtkWindow* o, TGestureId Id, TGestureFlags Flags, double X, double Y, int Distance)
    {
        // False means that nobody used the gesture, which PanUpdate takes as the sign to scroll
        // instead.
        if (!o->Events.OnGesture)
            return false;
        TGestureEvent g;
        g.Id = Id;
        g.Flags = Flags;
        g.Location = TPoint(int(std::lround(X)), int(std::lround(Y)));
        g.Distance = Distance;
        return o->Events.OnGesture(*o, g);
    }
    // The distance between the first two touches of a gesture.
    static int FingerDistance(GtkGesture* g)
    {
        GList* seqs = gtk_gesture_get_sequences(g);
        double x[2] = {}, y[2] = {};
        int n = 0;
        for (GList* l = seqs; l && n < 2; l = l->next)
            if (gtk_gesture_get_point(g, static_cast<GdkEventSequence*>(l->data), &x[n], &y[n]))
                ++n;
        g_list_free(seqs);
        // Touches at 0, 0 and 30, 40 give 50. With fewer than two known points the result is 0,
        // which Zoom takes as "no new distance".
        return n == 2 ? int(std::lround(std::hypot(x[1] - x[0], y[1] - y[0]))) : 0;
    }
    // The end of a pinch comes when a finger has gone: it carries the
    // last distance of two.
    static void Zoom(GtkGesture* g, TGtkWindow* o, TGestureFlags Flags)
    {
        double cx = 0, cy = 0;
        gtk_gesture_get_bounding_box_center(g, &cx, &cy);
        if (const int d = FingerDistance(g); d > 0)
            o->FZoomDistance = d;
        SendGesture(o, giZoom, Flags, cx, cy, o->FZoomDistance);
    }
    static void ZoomBegin(GtkGesture* g, GdkEventSequence*, gpointer self)
    {
        Zoom(g, static_cast<TGtkWindow*>(self), TGestureFlags { gfBegin });
    }
    static void ZoomChanged(GtkGestureZoom* g, gdouble, gpointer self)
    {
        Zoom(GTK_GESTURE(g), static_cast<TGtkWindow*>(self), {});
    }
    static void ZoomEnd(GtkGesture* g, GdkEventSequence*, gpointer self)
    {
        Zoom(g, static_cast<TGtkWindow*>(self), TGestureFlags { gfEnd });
    }
    static void PanBegin(GtkGestureDrag*, gdouble x, gdouble y, gpointer self)
    {
        auto* o = static_cast<TGtkWindow*>(self);
        // Later updates measure their scrolling from here.
        o->FPanX = x, o->FPanY = y;
        SendGesture(o, giPan, TGestureFlags { gfBegin }, x, y, 0);
    }
    // A pan the owner does not use scrolls the view, as the desktop pans
    // what has no gesture handling of its own: by the wheel's events.
    static void PanUpdate(GtkGestureDrag* g, gdouble dx, gdouble dy, gpointer self)
    {
        auto* o = static_cast<TGtkWindow*>(self);
        double x = 0, y = 0;
        gtk_gesture_drag_get_start_point(g, &x, &y);
        // GTK gives the offset from the start of the drag, not from the last update, so the sum is
        // the finger's present place.
        const double px = x + dx, py = y + dy;
        if (!SendGesture(o, giPan, {}, px, py, 0)) {
            // A wheel delta is a pixel of scrolling.
            const int wy = int(std::lround(py - o->FPanY)), wx = int(std::lround(o->FPanX - px));
            if (wy != 0 && o->Events.OnMouseWheel) {
                o->Events.OnMouseWheel(*o, {}, wy, o->ClientToScreen(TPoint(int(px), int(py))));
                // Moved on only when something was sent. Steps of 0.3 pixel round to 0 at first
                // but add up against the old point until they make a whole one.
                o->FPanY = py;
            }
            if (wx != 0 && o->Events.OnMouseHWheel) {
                o->Events.OnMouseHWheel(*o, wx);
                o->FPanX = px;
            }
        } else
            o->FPanX = px, o->FPanY = py;
    }
    static void PanEnd(GtkGestureDrag* g, gdouble dx, gdouble dy, gpointer self)
    {
        double x = 0, y = 0;
        gtk_gesture_drag_get_start_point(g, &x, &y);
        SendGesture(static_cast<TGtkWindow*>(self), giPan, TGestureFlags { gfEnd }, x + dx, y + dy, 0);
    }
};

void TGtkWindow::MoveControlsTo(IHostWindow& Target)
{
    // Target must be another window of this kind: the cast is not checked, and the loop adds to
    // the target's list while it walks this one.
    auto& to = static_cast<TGtkWindow&>(Target);
    for (TGtkControl* c : FControls) {
        // The layout's reference goes with the removal; the control keeps
        // its own.
        if (GtkWidget* p = gtk_widget_get_parent(c->FOuter))
            gtk_container_remove(GTK_CONTAINER(p), c->FOuter);
        // From here SetBounds, SetGroup and the destructor work on the new window.
        c->Window = &to;
        gtk_layout_put(GTK_LAYOUT(to.FLayout), c->FOuter, c->Bounds().Left, c->Bounds().Top);
        to.FControls.push_back(c);
    }
    FControls.clear();
}

// Builds a grid with the layout in its first cell, both vertical bars to the right and the
// horizontal one below. A child window's grid goes into its parent's layout and is shown at once.
// Otherwise the grid goes into a GTK window of its own, which stays hidden until SetVisible or
// RunModal shows it.
TGtkWindow::TGtkWindow(TGtkHost& AHost, TGtkWindow* AParent, int W, int H, bool Popup, TPoint At)
    : FHost(AHost)
    , FHandle(NextHandle())
    , FOuterW(W)
    , FOuterH(H)
{
    FLayout = GTK_WIDGET(g_object_new(qz_layout_get_type(), nullptr));
    // The handlers connected below find the window through this, so it is set before any of them
    // can run.
    reinterpret_cast<QzLayout*>(FLayout)->Owner = this;
    gtk_widget_set_can_focus(FLayout, TRUE);
    gtk_widget_set_hexpand(FLayout, TRUE);
    gtk_widget_set_vexpand(FLayout, TRUE);
    gtk_widget_add_events(FLayout,
        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK
            | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK | GDK_TOUCH_MASK);
    // Without this GTK would not emit "query-tooltip", from which the hint's text is fetched.
    gtk_widget_set_has_tooltip(FLayout, TRUE);
    FZoomGesture = gtk_gesture_zoom_new(FLayout);
    g_signal_connect(FZoomGesture, "begin", G_CALLBACK(TGtkSignals::ZoomBegin), this);
    g_signal_connect(FZoomGesture, "scale-changed", G_CALLBACK(TGtkSignals::ZoomChanged), this);
    g_signal_connect(FZoomGesture, "end", G_CALLBACK(TGtkSignals::ZoomEnd), this);
    FPanGesture = gtk_gesture_drag_new(FLayout);
    // The mouse keeps its presses and drags; only fingers pan.
    gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(FPanGesture), TRUE);
    // Grouped gestures share the state of their touches, so one taking a finger does not deny it
    // to the other.
    gtk_gesture_group(FZoomGesture, FPanGesture);
    g_signal_connect(FPanGesture, "drag-begin", G_CALLBACK(TGtkSignals::PanBegin), this);
    g_signal_connect(FPanGesture, "drag-update", G_CALLBACK(TGtkSignals::PanUpdate), this);
    g_signal_connect(FPanGesture, "drag-end", G_CALLBACK(TGtkSignals::PanEnd), this);
    FInput = std::make_unique<TGtkInput>(AHost, *this, FLayout);
    FDrop = std::make_unique<TGtkDropTarget>(*this, FLayout);
    g_signal_connect(FLayout, "button-press-event", G_CALLBACK(TGtkSignals::Press), nullptr);
    g_signal_connect(FLayout, "button-release-event", G_CALLBACK(TGtkSignals::Release), nullptr);
    g_signal_connect(FLayout, "motion-notify-event", G_CALLBACK(TGtkSignals::Motion), nullptr);
    g_signal_connect(FLayout, "scroll-event", G_CALLBACK(TGtkSignals::Scroll), nullptr);
    g_signal_connect(FLayout, "leave-notify-event", G_CALLBACK(TGtkSignals::Leave), nullptr);
    g_signal_connect(FLayout, "size-allocate", G_CALLBACK(TGtkSignals::Allocate), nullptr);
    g_signal_connect(FLayout, "query-tooltip", G_CALLBACK(TGtkSignals::Tooltip), nullptr);
    FVBar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
    FHBar = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, nullptr);
    g_signal_connect(FVBar, "value-changed", G_CALLBACK(TGtkSignals::VBar), this);
    g_signal_connect(FHBar, "value-changed", G_CALLBACK(TGtkSignals::HBar), this);
    FVOwn = gtk_drawing_area_new();
    {
        // As wide as the toolkit's own bar.
        gint w = 0;
        gtk_widget_get_preferred_width(FVBar, nullptr, &w);
        // A drawing area has no width of its own and would shrink to nothing beside the layout.
        gtk_widget_set_size_request(FVOwn, std::max(w, 12), -1);
    }
    gtk_widget_set_vexpand(FVOwn, TRUE);
    gtk_widget_add_events(FVOwn, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(FVOwn, "draw", G_CALLBACK(TGtkSignals::OwnDraw), this);
    g_signal_connect(FVOwn, "button-press-event", G_CALLBACK(TGtkSignals::OwnPress), this);
    g_signal_connect(FVOwn, "button-release-event", G_CALLBACK(TGtkSignals::OwnRelease), this);
    g_signal_connect(FVOwn, "motion-notify-event", G_CALLBACK(TGtkSignals::OwnMotion), this);
    g_signal_connect(FVOwn, "leave-notify-event", G_CALLBACK(TGtkSignals::OwnLeave), this);
    // show_all would otherwise bring up the three bars together, whatever the ranges say.
    gtk_widget_set_no_show_all(FVBar, TRUE);
    gtk_widget_set_no_show_all(FVOwn, TRUE);
    gtk_widget_set_no_show_all(FHBar, TRUE);
    FGrid = gtk_grid_new();
    // The window's own reference keeps the grid alive when it is taken out of its parent; the
    // destructor gives it back.
    g_object_ref_sink(FGrid);
    gtk_grid_attach(GTK_GRID(FGrid), FLayout, 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(FGrid), FVBar, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(FGrid), FVOwn, 2, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(FGrid), FHBar, 0, 1, 1, 1);
    if (AParent) {
        gtk_widget_set_size_request(FGrid, W, H);
        gtk_layout_put(GTK_LAYOUT(AParent->FLayout), FGrid, 0, 0);
        gtk_widget_show_all(FGrid);
    } else {
        FTop = gtk_window_new(Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(FTop), W, H);
        if (Popup)
            gtk_window_move(GTK_WINDOW(FTop), At.X, At.Y), FPosX = At.X, FPosY = At.Y;
        gtk_container_add(GTK_CONTAINER(FTop), FGrid);
        g_signal_connect(FTop, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
            auto* w = static_cast<TGtkWindow*>(self);
            // Without a handler the window may close; a handler can set this to false.
            bool can = true;
            if (w->Events.OnCloseQuery)
                w->Events.OnCloseQuery(*w, can);
            if (can)
                w->Closed();
            // TRUE stops GTK from destroying the window, which belongs to this object.
            return TRUE;
        }), this);
        g_signal_connect(FTop, "configure-event", G_CALLBACK((+[](GtkWidget* w, GdkEventConfigure*, gpointer self) -> gboolean {
            int x = 0, y = 0, cw = 0, ch = 0;
            gtk_window_get_position(GTK_WINDOW(w), &x, &y);
            gtk_window_get_size(GTK_WINDOW(w), &cw, &ch);
            static_cast<TGtkWindow*>(self)->Configured(x, y, cw, ch);
            // FALSE lets GTK's own handler take in the new size as well.
            return FALSE;
        })), this);
        // Connected before the window's own handler, which hands the key
        // to the focused widget.
        g_signal_connect(FTop, "key-press-event", G_CALLBACK((+[](GtkWidget*, GdkEventKey* E, gpointer self) -> gboolean {
            auto* win = static_cast<TGtkWindow*>(self);
            if (!win->Events.OnKeyPreview)
                return FALSE;
            // The key's value without Shift, Ctrl or Alt: only the second modifier, Num Lock on
            // usual keymaps, is kept, so a keypad key still differs between digit and arrow.
            guint unshifted = 0;
            gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(E->window)),
                E->hardware_keycode, GdkModifierType(E->state & GDK_MOD2_MASK), E->group, &unshifted, nullptr,
                nullptr, nullptr);
            uint16_t key = GtkVirtualKey(E->keyval, unshifted);
            if (!key)
                return FALSE;
            win->Events.OnKeyPreview(*win, key, GtkShiftOf(E->state));
            // A handler marks a key as used by setting it to 0. TRUE then keeps it from the
            // focused widget.
            return key == 0;
        })), this);
        if (!Popup && FHost.FMainWindow == 0)
            FHost.FMainWindow = FHandle;
    }
    FHost.FWindows[FHandle] = this;
}

TGtkWindow::~TGtkWindow()
{
    // The order matters: the grab and the input and drop parts work on the layout, so they go
    // while the widgets still exist.
    SetPointerGrab(false);
    FInput.reset();
    FDrop.reset();
    // From here messages still queued for this handle are dropped at delivery.
    FHost.FWindows.erase(FHandle);
    if (FHost.FMainWindow == FHandle)
        FHost.FMainWindow = 0;
    // The controls belong to others and may live on. A null Window tells their methods not to
    // touch the layout or the list any more.
    for (TGtkControl* c : FControls)
        c->Window = nullptr;
    // The gestures are separate objects with their own references, so their handlers, which hold
    // this pointer, are disconnected by hand.
    g_signal_handlers_disconnect_by_data(FZoomGesture, this);
    g_signal_handlers_disconnect_by_data(FPanGesture, this);
    g_object_unref(FZoomGesture);
    g_object_unref(FPanGesture);
    // Taking the widgets apart can still emit signals; with a null Owner the handlers and the draw
    // do nothing.
    reinterpret_cast<QzLayout*>(FLayout)->Owner = nullptr;
    // A top-level window takes its content down with it. A child's grid is removed from its parent
    // instead, and goes with the reference released last.
    if (FTop)
        gtk_widget_destroy(FTop);
    else if (GtkWidget* parent = gtk_widget_get_parent(FGrid))
        gtk_container_remove(GTK_CONTAINER(parent), FGrid);
    g_object_unref(FGrid);
}

void TGtkWindow::Closed()
{
    // Only the program's main window ends the program; another hides and
    // tells its owner, who may free it.
    const bool main = FHost.FMainWindow == FHandle;
    // Hiding also ends the loop of RunModal, which waits for the "hide" signal.
    gtk_widget_hide(FTop);
    if (Events.OnClose)
        Events.OnClose(*this);
    // The owner may have freed this window in OnClose, so no member is read from here on; that is
    // why main was worked out at the start.
    if (main && gtk_main_level() > 0)
        gtk_main_quit();
}

void TGtkWindow::PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) { FHost.Post(FHandle, Msg, WParam, LParam); }

// Shows the window and returns when it is hidden. The window must live until then, as it is still
// used after the loop.
void TGtkHost::RunModal(IHostWindow& Window)
{
    auto& w = dynamic_cast<TGtkWindow&>(Window);
    if (!w.FTop)
        throw EInvalidOperation(u"RunModal: not a top-level window");
    GtkWindow* top = GTK_WINDOW(w.FTop);
    // Tied to the main window, when there is one, the dialog stays above it.
    if (auto it = FWindows.find(FMainWindow); it != FWindows.end() && it->second != &w && it->second->FTop)
        gtk_window_set_transient_for(top, GTK_WINDOW(it->second->FTop));
    gtk_window_set_modal(top, TRUE);
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DIALOG);
    // Before the focused control sees them: Return presses the default
    // button, Escape the cancel button and Tab moves on, from any control
    // (the page's layout would keep Tab).
    const gulong keys = g_signal_connect(w.FTop, "key-press-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer self) -> gboolean {
            auto* win = static_cast<TGtkWindow*>(self);
            // The preview handler of the constructor was connected earlier and runs first; a key
            // it used does not get here.
            uint16_t key = 0;
            if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter)
                key = vk::Return;
            else if (e->keyval == GDK_KEY_Escape)
                key = vk::Escape;
            else if (e->keyval == GDK_KEY_Tab || e->keyval == GDK_KEY_ISO_Left_Tab || e->keyval == GDK_KEY_KP_Tab)
                key = vk::Tab;
            if (!key)
                return FALSE;
            TShiftState shift {};
            // Shift with Tab can arrive as a key of its own, ISO_Left_Tab, so that also counts as
            // Shift.
            if ((e->state & GDK_SHIFT_MASK) || e->keyval == GDK_KEY_ISO_Left_Tab)
                shift.Include(ssShift);
            // Without a handler, or when it does not use the key, the focused control gets it.
            return win->Events.OnDialogKey && win->Events.OnDialogKey(*win, key, shift);
        }),
        &w);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // A loop of its own, so that ending the dialog leaves the program's main loop running.
    const gulong hidden = g_signal_connect_swapped(w.FTop, "hide", G_CALLBACK(g_main_loop_quit), loop);
    // A window already shown keeps its children as they are (showing it
    // again would show the hidden ones too).
    if (!gtk_widget_get_visible(w.FTop))
        w.SetVisible(true);
    gtk_window_present(top);
    // A handler may have closed the window while it was being shown. Its "hide" has then already
    // passed, and a loop started now would not end.
    if (gtk_widget_get_visible(w.FTop))
        g_main_loop_run(loop);
    // Disconnected before the loop is released, or a later hide would use a freed loop.
    g_signal_handler_disconnect(w.FTop, hidden);
    g_signal_handler_disconnect(w.FTop, keys);
    g_main_loop_unref(loop);
    gtk_window_set_modal(top, FALSE);
}

int TGtkWindow::RemovePending(uint32_t Msg)
{
    std::lock_guard g(FHost.FLock);
    const size_t n = FHost.FQueue.size();
    // Under the queue's lock, since other threads may be posting. Messages of a batch already
    // being delivered are out of the queue and are not found.
    std::erase_if(FHost.FQueue, [&](const TGtkHost::TPosted& p) { return p.Window == FHandle && p.Msg == Msg; });
    return int(n - FHost.FQueue.size());
}

int TGtkWindow::DPI() const { return FHost.ScreenDPI(); }

// Makes the widget for the kind and gives each control two pointers: FOuter is placed and sized,
// FFocus has the text and the focus. They differ for a combo with an entry and for a memo inside
// its scrolled window, and are the same widget otherwise. The control starts hidden, at 0, 0,
// until the owner sets its bounds and shows it.
TGtkControl::TGtkControl(TGtkWindow& AWindow, THostControlKind AKind)
    : Window(&AWindow)
    , FKind(AKind)
{
    switch (AKind) {
    case hckEdit:
        FOuter = FFocus = gtk_entry_new();
        g_signal_connect(FFocus, "changed", G_CALLBACK(Changed), this);
        break;
    case hckNumber:
        FOuter = FFocus = gtk_spin_button_new_with_range(-1e15, 1e15, 1);
        g_signal_connect(FFocus, "changed", G_CALLBACK(Changed), this);
        break;
    case hckCombo:
        FOuter = gtk_combo_box_text_new_with_entry();
        FFocus = gtk_bin_get_child(GTK_BIN(FOuter));
        // A combo with an entry emits this both for a picked item and for typed text, so the entry
        // needs no connection of its own.
        g_signal_connect(FOuter, "changed", G_CALLBACK(Changed), this);
        break;
    case hckMemo: {
        FOuter = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(FOuter), GTK_SHADOW_IN);
        FFocus = gtk_text_view_new();
        gtk_container_add(GTK_CONTAINER(FOuter), FFocus);
        // The buffer reports the changes of a text view and is an object of its own, so the
        // destructor has to disconnect it separately.
        g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FFocus)), "changed", G_CALLBACK(Changed), this);
        break;
    }
    case hckDate:
        FOuter = FFocus = gtk_entry_new();
        gtk_entry_set_icon_from_icon_name(GTK_ENTRY(FFocus), GTK_ENTRY_ICON_SECONDARY, "x-office-calendar");
        g_signal_connect(FFocus, "icon-press", G_CALLBACK(IconPress), this);
        g_signal_connect(FFocus, "changed", G_CALLBACK(Changed), this);
        break;
    case hckLabel:
        FOuter = FFocus = gtk_label_new(nullptr);
        gtk_label_set_xalign(GTK_LABEL(FFocus), 0);
        gtk_label_set_yalign(GTK_LABEL(FFocus), 0);
        break;
    case hckButton:
        // Made with a mnemonic so that the button goes on reading "_" as an access key when
        // SetText changes the label.
        FOuter = FFocus = gtk_button_new_with_mnemonic("");
        gtk_widget_set_can_default(FFocus, TRUE);
        // A dialog's small buttons ("...") keep the width they are given.
        SetCss(FFocus, "* { min-width: 0; min-height: 0; padding: 0 4px; }");
        g_signal_connect(FFocus, "clicked", G_CALLBACK(Clicked), this);
        break;
    case hckCheck:
    case hckRadio:
        FOuter = FFocus = AKind == hckCheck ? gtk_check_button_new_with_mnemonic("")
                                            : gtk_radio_button_new_with_mnemonic(nullptr, "");
        g_signal_connect(FFocus, "clicked", G_CALLBACK(Clicked), this);
        // When one radio button of a group is chosen, the one before it goes off and emits
        // "toggled" too, so both report a change.
        g_signal_connect(FFocus, "toggled", G_CALLBACK(Changed), this);
        break;
    case hckFrame:
        FOuter = FFocus = gtk_frame_new(nullptr);
        break;
    case hckList:
        FOuter = FFocus = gtk_combo_box_text_new();
        g_signal_connect(FOuter, "changed", G_CALLBACK(Changed), this);
        break;
    case hckTabs:
        // The tabs alone: what a tab shows lies beside the control, so no
        // frame is drawn around the (empty) pages.
        FOuter = FFocus = gtk_notebook_new();
        gtk_notebook_set_show_border(GTK_NOTEBOOK(FFocus), FALSE);
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(FFocus), TRUE);
        // A click on a tab takes the focus after the switch (whatever the
        // notebook's focus-on-click), from the control the owner gave it to
        // on the change: the tabs never hold it.
        gtk_widget_set_can_focus(FFocus, FALSE);
        // The theme's tabs are taller than a dialog's row of them and would
        // cover what the owner puts below.
        SetCss(FFocus, "tab { min-height: 0; padding: 3px 12px; }");
        // After the switch, so that the handler reads the new tab.
        g_signal_connect(FFocus, "notify::page", G_CALLBACK(PageChanged), this);
        break;
    }
    // Relies on the order of the kinds: one added before hckDate is treated as a field, made
    // compact and given the press handler. Text and SetText depend on the order from hckLabel to
    // hckFrame in the same way.
    const bool field = AKind <= hckDate || AKind == hckList;
    // This reference lets the widget survive being moved to another window or losing its own.
    g_object_ref_sink(FOuter);
    // The page gives the size: without this an entry keeps the theme's
    // minimum width (some 150 pixels, a spin button more for its range's
    // digits) and covers what the page put beside it.
    if (GTK_IS_ENTRY(FFocus))
        gtk_entry_set_width_chars(GTK_ENTRY(FFocus), 1);
    // And its height: the theme's minimum height and padding are taller
    // than a page's field and would cover the line below.
    if (field)
        Compact(FOuter);
    g_signal_connect(FFocus, "focus-in-event", G_CALLBACK(FocusIn), this);
    g_signal_connect(FFocus, "focus-out-event", G_CALLBACK(FocusOut), this);
    g_signal_connect(FFocus, "motion-notify-event", G_CALLBACK(Motion), this);
    // Buttons report their own clicks (a key press makes one too).
    if (field)
        g_signal_connect(FFocus, "button-press-event", G_CALLBACK(Press), this);
    if (AKind == hckRadio)
        SetGroup(0);
    gtk_widget_set_size_request(FOuter, FBounds.Width(), FBounds.Height());
    gtk_layout_put(GTK_LAYOUT(AWindow.FLayout), FOuter, 0, 0);
    // show_all marks the inner widgets, such as a memo's text view, as shown. After the hide on
    // the next line SetVisible has to switch the outer widget alone.
    gtk_widget_show_all(FOuter);
    gtk_widget_hide(FOuter);
    // Shown and hidden by its owner only: showing the window (show_all)
    // must not bring back a control hidden on purpose.
    gtk_widget_set_no_show_all(FOuter, TRUE);
}

TGtkControl::~TGtkControl()
{
    // Disconnected first, because removing the widget can make it lose the focus and would call
    // back into an object being destroyed.
    g_signal_handlers_disconnect_by_data(FFocus, this);
    g_signal_handlers_disconnect_by_data(FOuter, this);
    if (FKind == hckMemo)
        g_signal_handlers_disconnect_by_data(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FFocus)), this);
    // With the window gone the list and the layout are gone too, and just the control's own
    // reference is left to release.
    if (Window) {
        std::erase(Window->FControls, this);
        if (GtkWidget* p = gtk_widget_get_parent(FOuter))
            gtk_container_remove(GTK_CONTAINER(p), FOuter);
    }
    g_object_unref(FOuter);
}

void TGtkControl::SetBounds(const TRect& R)
{
    // Kept as given, also without a window. The size asked of GTK is at least 1 by 1, so Bounds
    // may differ from what is shown.
    FBounds = R;
    if (!Window)
        return;
    gtk_widget_set_size_request(FOuter, std::max(R.Width(), 1), std::max(R.Height(), 1));
    gtk_layout_move(GTK_LAYOUT(Window->FLayout), FOuter, R.Left, R.Top);
}

int TGtkControl::ChromeWidth() const
{
    if (!GTK_IS_COMBO_BOX(FOuter) || !GTK_IS_ENTRY(FFocus))
        return 0;
    // The combo's own least width, without the page's size: its entry
    // asks for one character (width_chars 1), so what is left is the
    // entry's padding and frame and the button.
    // A hidden widget asks for nothing: it is shown for the question only
    // (nothing draws before the main loop runs again).
    int reqW = -1, reqH = -1;
    // The caller's size request is saved, since the measurement has to be made without it, and is
    // put back with the visibility afterwards.
    gtk_widget_get_size_request(FOuter, &reqW, &reqH);
    const bool shown = gtk_widget_get_visible(FOuter);
    gtk_widget_set_visible(FOuter, true);
    gtk_widget_set_size_request(FOuter, -1, -1);
    int least = 0;
    gtk_widget_get_preferred_width(FOuter, &least, nullptr);
    gtk_widget_set_size_request(FOuter, reqW, reqH);
    gtk_widget_set_visible(FOuter, shown);
    // As the entry measures a character.
    PangoFontMetrics* m = pango_context_get_metrics(gtk_widget_get_pango_context(FFocus), nullptr, nullptr);
    // Pango measures in units of 1024 to a pixel; a width of 7200 units is rounded up to 8 pixels.
    const int ch = PANGO_PIXELS_CEIL(std::max(
        pango_font_metrics_get_approximate_char_width(m), pango_font_metrics_get_approximate_digit_width(m)));
    pango_font_metrics_unref(m);
    // A least width of 60 with a character of 9 leaves 51 for the frame and the button.
    return std::max(0, least - ch);
}

void TGtkControl::SetGroup(int Value)
{
    // The number is kept for every kind, but only radio buttons act on it.
    FGroup = Value;
    if (FKind != hckRadio || !Window)
        return;
    GtkRadioButton* r = GTK_RADIO_BUTTON(FFocus);
    // Leaves the old group first, so without a partner of the same number the button stands alone.
    gtk_radio_button_join_group(r, nullptr);
    for (TGtkControl* c : Window->FControls)
        if (c != this && c->FKind == hckRadio && c->FGroup == Value) {
            // Joining one member is enough, as GTK keeps a single group for all of them.
            gtk_radio_button_join_group(r, GTK_RADIO_BUTTON(c->FFocus));
            break;
        }
}

String TGtkControl::Text() const
{
    // The widget's label has been converted for GTK, so the caption comes from the stored
    // original.
    if (FKind >= hckLabel && FKind <= hckFrame)
        return FCaption;
    if (FKind == hckList) {
        // This text is a copy to be freed, and null when nothing is chosen. The tab label below
        // belongs to the notebook and must not be freed.
        gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(FOuter));
        String r = t ? U16(t) : String();
        g_free(t);
        return r;
    }
    if (FKind == hckTabs) {
        GtkNotebook* n = GTK_NOTEBOOK(FOuter);
        GtkWidget* page = gtk_notebook_get_nth_page(n, gtk_notebook_get_current_page(n));
        const gchar* t = page ? gtk_notebook_get_tab_label_text(n, page) : nullptr;
        return t ? U16(t) : String();
    }
    if (GTK_IS_TEXT_VIEW(FFocus)) {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(FFocus));
        GtkTextIter s, e;
        gtk_text_buffer_get_bounds(b, &s, &e);
        gchar* t = gtk_text_buffer_get_text(b, &s, &e, FALSE);
        String r = U16(t);
        g_free(t);
        return r;
    }
    // Left are the kinds whose FFocus is an entry: edit, number, combo and date.
    return U16(gtk_entry_get_text(GTK_ENTRY(FFocus)));
}

void TGtkControl::SetText(const String& Value)
{
    // Setting the same text again would emit "changed" and could move the text cursor, so it is
    // left out.
    if (Text() == Value)
        return;
    if (FKind >= hckLabel && FKind <= hckFrame) {
        FCaption = Value;
        if (FKind == hckLabel)
            gtk_label_set_text_with_mnemonic(GTK_LABEL(FFocus), Mnemonic(Value).c_str());
        else if (FKind == hckFrame)
            gtk_frame_set_label(GTK_FRAME(FFocus), Value.empty() ? nullptr : U8(Value).c_str());
        else
            gtk_button_set_label(GTK_BUTTON(FFocus), Mnemonic(Value).c_str());
        return;
    }
    // What these show comes from their items; SetItemIndex chooses it.
    if (FKind == hckList || FKind == hckTabs)
        return;
    const std::string v = U8(Value);
    // A spin button shows its adjustment's value: set as text alone, the
    // next update would put the range's lower end back.
    if (GTK_IS_SPIN_BUTTON(FFocus)) {
        char* end = nullptr;
        // Reads a point as the decimal sign in any locale. The number must use up the whole text:
        // "1.5" sets the value, while "1,5" stops at the comma and goes on as plain text.
        const double d = g_ascii_strtod(v.c_str(), &end);
        if (end && end != v.c_str() && *end == 0) {
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(FFocus), d);
            return;
        }
    }
    if (GTK_IS_TEXT_VIEW(FFocus))
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FFocus)), v.c_str(), -1);
    else
        gtk_entry_set_text(GTK_ENTRY(FFocus), v.c_str());
}

// Throws EOSError when no display can be opened.
std::unique_ptr<IWindowHost> CreateGtkHost() { return std::make_unique<TGtkHost>(); }

// The grid holds the layout together with its scroll bars; GtkLayoutOf gives the page's area
// alone. Both return null for a window of another host.
GtkWidget* GtkWidgetOf(IHostWindow& Window)
{
    auto* w = dynamic_cast<TGtkWindow*>(&Window);
    return w ? w->FGrid : nullptr;
}

GtkWidget* GtkLayoutOf(IHostWindow& Window)
{
    auto* w = dynamic_cast<TGtkWindow*>(&Window);
    return w ? w->FLayout : nullptr;
}

} // namespace plat

static gboolean qz_layout_draw(GtkWidget* widget, cairo_t* cr)
{
    // No owner means that the window is being built or taken down; the children are still drawn.
    if (plat::TGtkWindow* o = reinterpret_cast<QzLayout*>(widget)->Owner)
        o->Draw(cr);
    // The children (the hosted controls) draw over the page.
    return GTK_WIDGET_CLASS(qz_layout_parent_class)->draw(widget, cr);
}

// Puts the draw above in place of GtkLayout's for this type. The inherited one is still reached
// through qz_layout_parent_class.
static void qz_layout_class_init(QzLayoutClass* klass) { GTK_WIDGET_CLASS(klass)->draw = qz_layout_draw; }

// Runs inside g_object_new, before the window's constructor can set Owner.
static void qz_layout_init(QzLayout* self) { self->Owner = nullptr; }
