#pragma once
// The platform's system colours: a table of the desktop's colour settings by
// index. Colours are the platform's 0x00BBGGRR value; a negative colour
// (0xFF000000 | index) names a system colour.

#include <cstdint>

namespace plat {

using TColor = int32_t;

enum TSysColorIndex : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    COLOR_ENDCOLORS = COLOR_MENUBAR,
};

constexpr TColor clSystemColor = TColor(0xFF000000);

// 0x00BBGGRR of a system colour index; 0 outside the table.
uint32_t GetSysColor(int index);
// Changes one entry (for hosts that follow the desktop, and for tests).
void SetSysColor(int index, uint32_t bgr);
// Resets the table to the built-in defaults.
void ResetSysColors();
// A platform colour as 0x00BBGGRR: system colours are looked up.
uint32_t ColorToRGB(TColor c);

} // namespace plat
