#pragma once
// The display list: recorded drawing that replays on any canvas. Vector
// images hold one.

#include "platform/object.h"

namespace qz {

class TQzMetaList : public plat::TObject { };

} // namespace qz
