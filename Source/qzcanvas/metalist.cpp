#include "qzcanvas/metalist.h"

namespace qz {

void TQzMetaList::Play(TQzCanvas&, float) { }

} // namespace qz
