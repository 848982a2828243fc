#pragma once
// The animation thread of documents: each tick steps a registered
// document's animation list (TQzDocument::Animate) unless the document is
// hidden, drops it once it has nothing left to animate, and repaints the
// documents whose steps changed something: on the GUI thread it restyles
// and repaints them; inside a library module it posts the host control its
// repaint message instead. The document unit makes the one thread of the
// process on first use (AnimationThread()).

#include <cstdint>

#include "htmlani/animationthread.h"

namespace qz {

// Posted to the host control inside a library module (WM_USER + 1): the
// control restyles, relayouts and repaints its document on its own thread.
inline constexpr uint32_t QzAnimationRepaintMessage = 1025;

class TAnimationThread : public TBaseAnimationThread {
public:
    // Starts at once.
    TAnimationThread();
    ~TAnimationThread() override;

protected:
    bool AnimateDocument(plat::TObject* Doc, int StepTime, bool& NeedRepaint) override;
    void RepaintDocument(plat::TObject* Doc) override;
};

} // namespace qz
