#pragma once
// The panel's styled vertical scroll bar. The window keeps the bar's place
// and range and draws nothing there; the hook draws the track, the thumb
// and the two arrow buttons in their states, lets the panel's
// OnVScrollBarPaint paint over the picture, and turns presses on its parts
// into the panel's scroll requests (a line, a page, the thumb dragged).

#include <cstdint>

#include "platform/graphics/bitmap32.h"
#include "platform/graphics/geometry.h"
#include "platform/host/host.h"

namespace qz {

class TQzPanel;

enum TQzBarPart : uint8_t { spNone, spUpButton, spUpperTrack, spThumb, spLowerTrack, spDownButton };
enum TQzBarState : uint8_t { bstNormal, bstHot, bstPressed, bstDisabled };

// The colours of the parts (the light platform style's).
inline constexpr uint32_t QzBarTrackColor = 0xFFF0F0F0, QzBarThumbColor = 0xFFCDCDCD, QzBarThumbHotColor = 0xFFA6A6A6,
                          QzBarPressedColor = 0xFF606060, QzBarButtonHotColor = 0xFFDADADA,
                          QzBarGlyphColor = 0xFF606060, QzBarGlyphDisabledColor = 0xFFBFBFBF;

enum TQzArrowDirection : uint8_t { adUp, adDown, adLeft, adRight };
// A filled triangle pointing in Direction, centred in R.
void QzBarArrow(plat::TBitmap32& Pixels, const plat::TRect& R, TQzArrowDirection Direction, uint32_t Color);

class TQzScrollingStyleHook {
public:
    explicit TQzScrollingStyleHook(TQzPanel& APanel) : FPanel(APanel) { }

    // The parts in bar pixels, for the bar as the window has it now.
    plat::TRect UpButtonRect() const;
    plat::TRect DownButtonRect() const;
    // Empty when the range has no room for a thumb.
    plat::TRect ThumbRect() const;
    TQzBarPart PartAt(int X, int Y) const;
    TQzBarState UpButtonState() const { return ButtonState(spUpButton); }
    TQzBarState DownButtonState() const { return ButtonState(spDownButton); }
    TQzBarState ThumbState() const;
    bool Dragging() const { return FDragging; }

    // The bar's picture into Pixels (the bar's size).
    void Paint(plat::TBitmap32& Pixels);
    // The pointer over the bar, in bar pixels.
    void Pointer(plat::TBarPointer Kind, int X, int Y);

private:
    TQzPanel& FPanel;
    TQzBarPart FHot = spNone, FPressed = spNone;
    bool FDragging = false;
    // The pointer's distance below the thumb's top at the press, and the
    // position the drag asks for.
    int FDragOffset = 0, FDragPos = 0;

    plat::TRect Bar() const;
    plat::TScrollInfo Info() const;
    // The track between the buttons and the thumb on it (Len 0: none).
    void Track(int& Top, int& Bottom, int& ThumbTop, int& ThumbLen) const;
    int PosAt(int ThumbTop) const;
    TQzBarState ButtonState(TQzBarPart Button) const;
    void Changed();
};

} // namespace qz
