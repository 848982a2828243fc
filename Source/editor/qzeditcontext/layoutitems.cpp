#include "qzeditcontext/layoutitems.h"

namespace qz {

plat::String TQzEditContextSpace::Render()
{
    // No id on the element: nothing is dispatched to a spacer.
    Id = u"spacer";
    return u"<div class=\"spacer\"> </div>";
}

plat::String TQzEditContextLineBreak::Render()
{
    Id = u"break";
    return u"<br>";
}

} // namespace qz
