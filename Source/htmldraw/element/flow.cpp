#include "htmldraw/element/flow.h"

namespace qz {

void TFlow::Reset()
{
    FirstBlock = nullptr;
    LastBlock = nullptr;
    Bottom = 0;
    MaxContentWidth = 0;
    MinWidth = 0;
    ContentRect = {};
}

} // namespace qz
