// The serialiser's selection mode: while the document writes its selection
// (SerializingSelection), each element writes only the part of itself that
// the selection holds, keeping or dropping its own tags by the rules of the
// document selection. Those rules ask the selection which elements it
// covers, fully or partly, and which text of them; they come with the
// document selection, which replaces this function.

#include "htmldraw/element/element.h"
#include "platform/exceptions.h"

namespace qz {

void TElement::FastSelectedHTML(TFastString& FS)
{
    (void)FS;
    // Writing the whole element instead would hand out more than was
    // selected.
    plat::AssertFailure(u"htmldraw", __LINE__, u"Selected HTML needs the document selection");
}

} // namespace qz
