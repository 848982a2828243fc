#pragma once
// A keysym put on a spare key of the X server's keyboard for one test, as a
// layout that has the character would put it: xdotool then types it with
// that key. (A key xdotool maps itself for one stroke is taken back before
// the toolkit reads the new map, and arrives without a value in any GTK
// program.) The key's old map comes back at the end.

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace qz::test {

class TSpareKeysym {
public:
    explicit TSpareKeysym(KeySym Sym, int Code = 93)
        : FDisplay(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()))
        , FCode(Code)
        , FSym(Sym)
    {
        FOld = XGetKeyboardMapping(FDisplay, KeyCode(FCode), 1, &FPer);
        KeySym both[2] = { Sym, Sym };
        XChangeKeyboardMapping(FDisplay, FCode, 2, both, 1);
        XSync(FDisplay, False);
    }
    ~TSpareKeysym()
    {
        if (FOld) {
            XChangeKeyboardMapping(FDisplay, FCode, FPer, FOld, 1);
            XFree(FOld);
        }
        XSync(FDisplay, False);
    }
    TSpareKeysym(const TSpareKeysym&) = delete;
    TSpareKeysym& operator=(const TSpareKeysym&) = delete;

    // The toolkit's keymap has the key now (pump the loop until it does).
    bool Mapped() const
    {
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        const bool found
            = gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), guint(FSym), &keys, &n)
            && n > 0;
        g_free(keys);
        return found;
    }

private:
    Display* FDisplay;
    int FCode;
    KeySym FSym;
    int FPer = 0;
    KeySym* FOld = nullptr;
};

} // namespace qz::test
