#pragma once
// Where documents register while they have something to animate: the
// process-wide animation thread, which steps every registered document each
// tick. The thread itself is installed here by the unit that runs it; while
// none is installed, documents keep their animation lists and whoever owns
// them steps them (TQzDocument::Animate), and nothing ticks by itself.

#include "platform/object.h"

namespace qz {

class IQzAnimationThread {
public:
    // Adds the document (once); withdraws a removal still pending.
    virtual void RegisterDoc(plat::TObject* Doc) = 0;
    // The document is dropped before the next tick and not stepped or
    // repainted from now on.
    virtual void UnregisterDoc(plat::TObject* Doc) = 0;

protected:
    ~IQzAnimationThread() = default;
};

// The installed thread, or nil.
IQzAnimationThread* AnimationThread();
// Installs (or, with nil, removes) the process-wide thread; not owned.
void SetAnimationThread(IQzAnimationThread* Thread);

} // namespace qz
