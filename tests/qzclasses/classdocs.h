#pragma once
// Test helpers: the document helpers of the document model's tests (the
// measuring and logging canvases, elements by id), with this unit started
// so that documents get its element classes.

#include "../htmldraw/paintlog.h"
#include "qzclasses/qzclasses.h"

namespace qz::test {

// The classes of this unit are registered for as long as the object lives.
struct TClassesStarted {
    TClassesStarted() { QzClassesStartup(); }
    ~TClassesStarted() { QzClassesShutdown(); }
    TClassesStarted(const TClassesStarted&) = delete;
    TClassesStarted& operator=(const TClassesStarted&) = delete;
};

} // namespace qz::test
