#pragma once
// The keyboard side of a GTK window: key events to the platform's key
// codes and typed characters, the input method (a GtkIMMulticontext) with
// its pre-edit, the focus events, and the text caret drawn over what the
// window shows.

#include <memory>

#include "platform/host/caret.h"
#include "platform/host/host.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _cairo cairo_t;

namespace plat {

class TGtkInput {
public:
    // Takes the key, focus and realize signals of Layout, which shows
    // Window.
    TGtkInput(IWindowHost& Host, IHostWindow& Window, GtkWidget* Layout);
    ~TGtkInput();
    TGtkInput(const TGtkInput&) = delete;
    TGtkInput& operator=(const TGtkInput&) = delete;

    THostCaret& Caret() { return FCaret; }
    void SetCaretPos(int X, int Y);
    void CreateCaret(int Width, int Height);
    void SetImeCaretRect(const TRect& R);
    void SetWantsKeys(bool Tab, bool Return) { FWantsTab = Tab, FWantsReturn = Return; }
    // Draws the caret (when it shows now) over what cr holds: it inverts
    // the pixels under it.
    void DrawCaret(cairo_t* cr) const;

private:
    struct TSignals;
    IHostWindow& FWindow;
    GtkWidget* FLayout;
    GtkIMContext* FIm;
    THostCaret FCaret;
    bool FWantsTab = false, FWantsReturn = true;
    // Inside the input method's filtering of a key: text it commits waits
    // for the key-down, and the end of a composition for the result.
    bool FInFilter = false, FComposing = false, FEndPending = false;
    String FPendingText;
    bool Press(GdkEventKey* E);
    bool Release(GdkEventKey* E);
    void Committed(const String& Text);
    void PreeditChanged();
    void PreeditEnded();
    void ReadBlinkSettings();
};

// The platform's key code of a GDK key value; Unshifted is the key value of
// the same key without modifiers (the keymap's first level), which names
// letter, digit and punctuation keys whatever Shift makes them type. 0 for
// keys without a code.
uint16_t GtkVirtualKey(unsigned Keyval, unsigned Unshifted);
// Whether a sided modifier key (vk::LShift ... vk::RMenu) is held, as seen
// by the key events of the program's windows.
bool GtkSidedKeyHeld(uint16_t Key);
// The modifiers and buttons a GDK event's state mask holds.
TShiftState GtkShiftOf(unsigned State);
// Whether the held right Alt key is AltGr (the third level's key).
bool GtkAltGrHeld();

} // namespace plat
