/*
 * Turns the key, focus and input-method signals of a layout widget into the window's events, and
 * draws and blinks its caret. A key press goes through the input method first; plain text it
 * commits meanwhile is held back until the key-down handler has run, while a composition's result
 * is delivered at once. Three flags, FInFilter, FComposing and FEndPending, link the press to the
 * signals raised inside the filter call, so that the window sees a composition's result before its
 * end. The sided modifier keys now down live in one set shared by all the input objects, filled on
 * press and emptied on release or focus loss.
 */
#include "platform/host/gtk/gtkinput.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <set>

namespace plat {

namespace {

// Being a function-local static, the set is made on first use and shared by every window, so a
// modifier pressed in one counts in the others too.
std::set<uint16_t>& SidedHeld()
{
    static std::set<uint16_t> held; // GUI thread only
    return held;
}

String U16(const char* s)
{
    return s ? UTF8ToString(s) : String();
}

// The shift state a key event reports: the modifiers held, with a modifier
// key itself counted on its press and no longer on its release, as the key
// state reads then. AltGr (the third level's key) is neither Ctrl nor Alt.
TShiftState KeyShift(const GdkEventKey* E, uint16_t Key, bool Pressed)
{
    // GDK reports the state from before the event: a Shift press arrives without the Shift bit and
    // its release still with it. The code below corrects that for the key's own modifier.
    TShiftState s = GtkShiftOf(E->state);
    const uint16_t plain = vk::PlainKey(Key);
    // Plain and sided codes differ just for the left and right modifier keys, so other keys keep
    // the state as reported.
    if (plain != Key && E->keyval != GDK_KEY_ISO_Level3_Shift) {
        const TShiftStateItem own = plain == vk::Shift ? ssShift : plain == vk::Control ? ssCtrl : ssAlt;
        // Released, the modifier still holds while the other side's key
        // does.
        const uint16_t other = Key == vk::LShift ? vk::RShift
            : Key == vk::RShift                  ? vk::LShift
            : Key == vk::LControl                ? vk::RControl
            : Key == vk::RControl                ? vk::LControl
            : Key == vk::LMenu                   ? vk::RMenu
                                                 : vk::LMenu;
        // With both Shifts down, releasing the left one finds RShift still in the set and keeps
        // ssShift; releasing the right one next finds neither and drops it. This relies on Release
        // erasing the key before it asks for the shift state.
        if (Pressed)
            s.Include(own);
        else if (!GtkSidedKeyHeld(other))
            s.Exclude(own);
    }
    return s;
}

} // namespace

// Gives 0 for a key without a code here, such as a keypad digit; its text can still arrive through
// the input method. Unshifted is tried first and Keyval second: with Num Lock on, Shift and keypad
// 7 give KP_7 unshifted, which has no code, and then KP_Home, which gives vk::Home.
uint16_t GtkVirtualKey(unsigned Keyval, unsigned Unshifted)
{
    auto of = [](guint k) -> uint16_t {
        switch (k) {
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up: return vk::Prior;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down: return vk::Next;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: return vk::End;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: return vk::Home;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: return vk::Left;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: return vk::Up;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: return vk::Right;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: return vk::Down;
        case GDK_KEY_Insert:
        case GDK_KEY_KP_Insert: return vk::Insert;
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete: return vk::Delete;
        case GDK_KEY_KP_Add: return vk::Add;
        case GDK_KEY_KP_Subtract: return vk::Subtract;
        case GDK_KEY_BackSpace: return vk::Back;
        // Shift+Tab arrives as ISO_Left_Tab, so both directions share one code and differ by the
        // shift state.
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_KP_Tab: return vk::Tab;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return vk::Return;
        case GDK_KEY_Escape: return vk::Escape;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space: return vk::Space;
        case GDK_KEY_Shift_L: return vk::LShift;
        case GDK_KEY_Shift_R: return vk::RShift;
        case GDK_KEY_Control_L: return vk::LControl;
        case GDK_KEY_Control_R: return vk::RControl;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Meta_L: return vk::LMenu;
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_R:
        case GDK_KEY_ISO_Level3_Shift: return vk::RMenu;
        case GDK_KEY_minus: return vk::OemMinus;
        case GDK_KEY_equal: return vk::OemPlus;
        case GDK_KEY_period: return vk::OemPeriod;
        case GDK_KEY_comma: return vk::OemComma;
        default: break;
        }
        // Letters take the code of their capital: c is 2 past a, so it gives 'A' + 2, which is
        // 'C'.
        if (k >= GDK_KEY_a && k <= GDK_KEY_z)
            return uint16_t('A' + (k - GDK_KEY_a));
        if (k >= GDK_KEY_A && k <= GDK_KEY_Z)
            return uint16_t(k);
        if (k >= GDK_KEY_0 && k <= GDK_KEY_9)
            return uint16_t(k);
        // The F keys are consecutive on both sides: F5 is 4 past F1 and becomes vk::F1 + 4.
        if (k >= GDK_KEY_F1 && k <= GDK_KEY_F12)
            return uint16_t(vk::F1 + (k - GDK_KEY_F1));
        return 0;
    };
    // The key's first level names it (Shift+1 is the 1 key), else what it
    // gives now (the keypad's arrows without Num Lock).
    if (const uint16_t k = of(Unshifted))
        return k;
    return of(Keyval);
}

TShiftState GtkShiftOf(unsigned State)
{
    TShiftState s;
    if (State & GDK_SHIFT_MASK)
        s.Include(ssShift);
    if (State & GDK_CONTROL_MASK)
        s.Include(ssCtrl);
    if (State & GDK_MOD1_MASK)
        s.Include(ssAlt);
    if (State & GDK_BUTTON1_MASK)
        s.Include(ssLeft);
    if (State & GDK_BUTTON3_MASK)
        s.Include(ssRight);
    if (State & GDK_BUTTON2_MASK)
        s.Include(ssMiddle);
    return s;
}

bool GtkSidedKeyHeld(uint16_t Key)
{
    return SidedHeld().count(Key) != 0;
}

namespace {
// Tells what kind of key the last right Alt press was. It isn't cleared on release, so it means
// something only together with the held set.
bool altGrHeld = false; // GUI thread only
}

// Both tests are needed: a plain right Alt is also vk::RMenu, and the flag alone outlasts the
// key's release.
bool GtkAltGrHeld()
{
    return altGrHeld && GtkSidedKeyHeld(vk::RMenu);
}

// Static functions with the signatures GTK's C signals call; the user data pointer carries the
// TGtkInput. Being nested, the struct can reach the private members.
struct TGtkInput::TSignals {
    static TGtkInput* Self(gpointer P) { return static_cast<TGtkInput*>(P); }
    static gboolean Press(GtkWidget*, GdkEventKey* E, gpointer P) { return Self(P)->Press(E); }
    static gboolean Release(GtkWidget*, GdkEventKey* E, gpointer P) { return Self(P)->Release(E); }
    static gboolean FocusIn(GtkWidget*, GdkEvent*, gpointer P)
    {
        // The input method and the caret are brought up to date before the window's handler runs,
        // so the handler finds them already focused. FALSE lets GTK's own focus handling go on.
        TGtkInput* s = Self(P);
        gtk_im_context_focus_in(s->FIm);
        s->ReadBlinkSettings();
        s->FCaret.SetFocused(true);
        if (s->FWindow.Events.OnFocusIn)
            s->FWindow.Events.OnFocusIn(s->FWindow);
        return FALSE;
    }
    static gboolean FocusOut(GtkWidget*, GdkEvent*, gpointer P)
    {
        TGtkInput* s = Self(P);
        gtk_im_context_focus_out(s->FIm);
        // Keys released elsewhere are never seen here.
        SidedHeld().clear();
        s->FCaret.SetFocused(false);
        if (s->FWindow.Events.OnFocusOut)
            s->FWindow.Events.OnFocusOut(s->FWindow);
        return FALSE;
    }
    static void Realize(GtkWidget* W, gpointer P)
    {
        // The bin window exists only while the layout is realized, so the input method gets it
        // here and loses it again on unrealize.
        gtk_im_context_set_client_window(Self(P)->FIm, gtk_layout_get_bin_window(GTK_LAYOUT(W)));
    }
    static void Unrealize(GtkWidget*, gpointer P) { gtk_im_context_set_client_window(Self(P)->FIm, nullptr); }
    static void Commit(GtkIMContext*, gchar* Str, gpointer P) { Self(P)->Committed(U16(Str)); }
    static void PreeditStart(GtkIMContext*, gpointer P)
    {
        TGtkInput* s = Self(P);
        s->FComposing = true;
        // A composition that starts anew within the same key press drops the end still owed, which
        // would otherwise be reported in the middle of the new one.
        s->FEndPending = false;
        if (s->FWindow.Events.OnImeStartComposition)
            s->FWindow.Events.OnImeStartComposition(s->FWindow);
    }
    static void PreeditChanged(GtkIMContext*, gpointer P) { Self(P)->PreeditChanged(); }
    static void PreeditEnd(GtkIMContext*, gpointer P) { Self(P)->PreeditEnded(); }
    static void BlinkChanged(GObject*, GParamSpec*, gpointer P) { Self(P)->ReadBlinkSettings(); }
};

// The signals carry this object's address, so it must not move, and the layout must still exist
// when the destructor disconnects from it. The input method's context is owned here; the window
// and the layout are only referred to.
TGtkInput::TGtkInput(IWindowHost& Host, IHostWindow& Window, GtkWidget* Layout)
    : FWindow(Window)
    , FLayout(Layout)
    , FIm(gtk_im_multicontext_new())
    , FCaret(Host, [this](const TRect& R) {
        if (!R.IsEmpty())
            gtk_widget_queue_draw_area(FLayout, R.Left, R.Top, R.Width(), R.Height());
    })
{
    gtk_widget_add_events(Layout, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_im_context_set_use_preedit(FIm, TRUE);
    g_signal_connect(Layout, "key-press-event", G_CALLBACK(TSignals::Press), this);
    g_signal_connect(Layout, "key-release-event", G_CALLBACK(TSignals::Release), this);
    g_signal_connect(Layout, "focus-in-event", G_CALLBACK(TSignals::FocusIn), this);
    g_signal_connect(Layout, "focus-out-event", G_CALLBACK(TSignals::FocusOut), this);
    g_signal_connect_after(Layout, "realize", G_CALLBACK(TSignals::Realize), this);
    g_signal_connect(Layout, "unrealize", G_CALLBACK(TSignals::Unrealize), this);
    g_signal_connect(FIm, "commit", G_CALLBACK(TSignals::Commit), this);
    g_signal_connect(FIm, "preedit-start", G_CALLBACK(TSignals::PreeditStart), this);
    g_signal_connect(FIm, "preedit-changed", G_CALLBACK(TSignals::PreeditChanged), this);
    g_signal_connect(FIm, "preedit-end", G_CALLBACK(TSignals::PreeditEnd), this);
    // A layout realized earlier won't send the signal again, so its window is handed over
    // directly.
    if (gtk_widget_get_realized(Layout))
        TSignals::Realize(Layout, this);
    GtkSettings* settings = gtk_settings_get_default();
    for (const char* name :
        { "notify::gtk-cursor-blink", "notify::gtk-cursor-blink-time", "notify::gtk-cursor-blink-timeout" })
        g_signal_connect(settings, name, G_CALLBACK(TSignals::BlinkChanged), this);
    ReadBlinkSettings();
}

// The default settings object outlives this one, so a handler left connected would be called with
// a dangling pointer. The handlers on the context go before its window is cleared and its
// reference dropped, so nothing calls back in between.
TGtkInput::~TGtkInput()
{
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    g_signal_handlers_disconnect_by_data(FLayout, this);
    g_signal_handlers_disconnect_by_data(FIm, this);
    gtk_im_context_set_client_window(FIm, nullptr);
    g_object_unref(FIm);
}

// Runs at construction, on focus and whenever one of the three settings changes. The initial
// values stand in if a property can't be read.
void TGtkInput::ReadBlinkSettings()
{
    gboolean blink = TRUE;
    gint time = 1200, timeout = 10;
    g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &time,
        "gtk-cursor-blink-timeout", &timeout, nullptr);
    // A timeout of 0 is a steady caret to GTK; one too long to count in
    // ms (GTK's "never" is the largest int) never stops the blinking.
    FCaret.SetBlinkTime(blink && timeout > 0 ? time : 0);
    // The limit is 2147483 seconds, the last whole number that still fits an int once multiplied
    // by 1000.
    FCaret.SetBlinkTimeout(timeout >= INT32_MAX / 1000 ? 0 : timeout);
}

// Tells the input method where the caret is, so it can place its candidate list there. Negative
// sizes are clamped to 0.
void TGtkInput::SetImeCaretRect(const TRect& R)
{
    GdkRectangle r { R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0) };
    gtk_im_context_set_cursor_location(FIm, &r);
}

void TGtkInput::SetCaretPos(int X, int Y)
{
    // The caret moves first, since the rectangle passed on is read back from it.
    FCaret.SetPos(X, Y);
    SetImeCaretRect(FCaret.Rect());
}

void TGtkInput::CreateCaret(int Width, int Height)
{
    FCaret.Create(Width, Height);
    SetImeCaretRect(FCaret.Rect());
}

void TGtkInput::DrawCaret(cairo_t* cr) const
{
    if (!FCaret.Visible())
        return;
    const TRect r = FCaret.Rect();
    cairo_save(cr);
    // Difference with white inverts what lies beneath: a channel of 0.2 becomes 0.8, so the caret
    // shows on light and dark alike. The save and restore keep this operator from the drawing that
    // follows.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

// Takes text from the input method by one of three ways: as a composition's result, held for Press
// while a key is being filtered, or typed at once when no key press is waiting for it.
void TGtkInput::Committed(const String& Text)
{
    if (Text.empty())
        return;
    // A composition's result, also when the method ends the pre-edit
    // before it commits (the simple context does).
    if (FComposing || FEndPending) {
        hostdetail::DeliverImeResult(FWindow, Text);
        return;
    }
    if (FInFilter) {
        FPendingText += Text;
        return;
    }
    // Sent by UTF-16 unit, so a character above U+FFFF makes two calls. Each call gets its own
    // copy to change.
    for (char16_t c : Text)
        if (FWindow.Events.OnKeyPress) {
            char16_t k = c;
            FWindow.Events.OnKeyPress(FWindow, k);
        }
}

void TGtkInput::PreeditChanged()
{
    gchar* str = nullptr;
    gint cursor = 0;
    gtk_im_context_get_preedit_string(FIm, &str, nullptr, &cursor);
    const String text = U16(str);
    // The method counts characters; the window counts UTF-16 units.
    int units = 0;
    if (str)
        for (const gchar* p = str; *p && cursor > 0; p = g_utf8_next_char(p), --cursor)
            units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    g_free(str);
    if (FWindow.Events.OnImeComposition)
        FWindow.Events.OnImeComposition(FWindow, text, units);
}

void TGtkInput::PreeditEnded()
{
    // Within the filter call the end is only noted, since the commit may still follow; Press
    // reports it once the text has been delivered.
    if (FInFilter) {
        FEndPending = true;
        FComposing = false;
        return;
    }
    FComposing = false;
    if (FWindow.Events.OnImeEndComposition)
        FWindow.Events.OnImeEndComposition(FWindow);
}

// Returns true when the key is used up here, and false to let GTK carry on with it.
bool TGtkInput::Press(GdkEventKey* E)
{
    FCaret.NoteInput();
    // The key is looked up again with only the Num Lock bit kept, so Shift, Ctrl and the like
    // don't change its name, but the keypad still follows Num Lock.
    guint unshifted = 0;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(E->window)),
        E->hardware_keycode, GdkModifierType(E->state & GDK_MOD2_MASK), E->group, &unshifted, nullptr, nullptr,
        nullptr);
    const uint16_t key = GtkVirtualKey(E->keyval, unshifted);
    if (vk::PlainKey(key) != key)
        SidedHeld().insert(key);
    if (key == vk::RMenu)
        altGrHeld = E->keyval == GDK_KEY_ISO_Level3_Shift;
    // Unwanted, Tab moves the focus and Enter goes to the dialog: the
    // toolkit's own handling.
    if ((key == vk::Tab && !FWantsTab) || (key == vk::Return && !FWantsReturn))
        return false;
    const TShiftState shift = KeyShift(E, key, true);

    // The input method sees the key first: a key it composes with (the
    // Ctrl+Shift+U of a code point) is its own, not a shortcut. A key that
    // a hosted control let through is not typed here.
    const bool own = gtk_widget_is_focus(FLayout);
    // From here until the flag falls, Committed gathers text in FPendingText and PreeditEnded
    // defers its event.
    FInFilter = true;
    FPendingText.clear();
    const bool filtered = own && gtk_im_context_filter_keypress(FIm, E);
    FInFilter = false;
    const String typed = std::move(FPendingText);
    FPendingText.clear();
    auto endPending = [this] {
        if (!FEndPending)
            return;
        FEndPending = false;
        if (FWindow.Events.OnImeEndComposition)
            FWindow.Events.OnImeEndComposition(FWindow);
    };
    // The input method took the key and left no plain text, as in the middle of a composition, so
    // the window gets no key-down for it.
    if (filtered && typed.empty()) {
        endPending();
        return true;
    }

    // The handler works on a copy and may set it to 0, which also drops the characters of this
    // press. A key without a code skips the handler and can't be cancelled this way.
    uint16_t k = key;
    if (k != 0 && FWindow.Events.OnKeyDown)
        FWindow.Events.OnKeyDown(FWindow, k, shift);
    const bool cancelled = key != 0 && k == 0;
    if (!cancelled) {
        String chars = typed;
        // A key the input method passed over may still stand for a control character; a result of
        // 0 adds none.
        if (!filtered)
            if (const char16_t c = hostdetail::ControlCharOf(key, shift))
                chars = String(1, c);
        for (char16_t c : chars)
            if (FWindow.Events.OnKeyPress) {
                char16_t ch = c;
                FWindow.Events.OnKeyPress(FWindow, ch);
            }
    }
    // Comes last, so the window hears of the end after the key-down and the characters.
    endPending();
    return filtered || key != 0;
}

bool TGtkInput::Release(GdkEventKey* E)
{
    guint unshifted = 0;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(E->window)),
        E->hardware_keycode, GdkModifierType(E->state & GDK_MOD2_MASK), E->group, &unshifted, nullptr, nullptr,
        nullptr);
    const uint16_t key = GtkVirtualKey(E->keyval, unshifted);
    // Erased before the early returns and before KeyShift, which looks only for the other side's
    // key.
    SidedHeld().erase(key);
    if ((key == vk::Tab && !FWantsTab) || (key == vk::Return && !FWantsReturn))
        return false;
    // FInFilter stays false here, so text committed on a release goes to the window at once.
    if (gtk_widget_is_focus(FLayout) && gtk_im_context_filter_keypress(FIm, E))
        return true;
    if (key == 0)
        return false;
    uint16_t k = key;
    if (FWindow.Events.OnKeyUp)
        FWindow.Events.OnKeyUp(FWindow, k, KeyShift(E, key, false));
    return true;
}

} // namespace plat
