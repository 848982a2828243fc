#pragma once
// The display list: recorded drawing that replays on any canvas. Vector
// images hold one.

#include "platform/object.h"

namespace qz {

class TQzCanvas;

class TQzMetaList : public plat::TObject {
public:
    // Draws the records in order on ACanvas, their opacity multiplied by
    // AOpacity. The list holds no records yet: they come with the display
    // list's record classes.
    void Play(TQzCanvas& ACanvas, float AOpacity);
};

} // namespace qz
