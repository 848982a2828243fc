#pragma once
// The element events a document is dispatching, so that freeing an
// element (a handler that replaces its own markup) clears it there as it
// clears it in the queue. Dispatch runs on the GUI thread and does not
// nest.

#include "htmldraw/events/elementevents.h"

namespace qz {

class TQzDocument;
class TElement;

void ForgetDispatchedElement(TQzDocument* Doc, TElement* E);

} // namespace qz
