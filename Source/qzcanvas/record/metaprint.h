#pragma once
// Recorded pages printed on the platform printer: each page's display list
// is replayed on a fresh canvas of the given class, in a scene bound to the
// printer's page. The pages go in the document's print order when it has
// one, and disabled pages are left out. The print dialog (optional)
// chooses the range (of positions in that order) and the copies; each
// copy, and each change of orientation, is a print job of its own.

#include <cstdint>
#include <functional>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasclass.h"

namespace qz {

class TQzMetaCanvas;
class TQzPage;

// The print frame every paged canvas shares: the dialog (optional, a
// plat::TPrintDialog, else EInvalidCast; cancelling prints nothing) chooses
// the range of the Count positions and the copies; each copy, and each
// change of page orientation, is a job of its own, titled Title or
// "Unnamed". PageAt gives the page at a position, nil to leave it out (it
// takes no sheet); Play draws it on the printer's current sheet. A range
// holding no page sends no job. True when at least one copy was printed
// whole; a failure while a page is played drops the job and passes on.
bool QzPrintPages(int32_t Count, bool Landscape, plat::TObject* PrintDialog, const plat::String& Title,
    const std::function<TQzPage*(int32_t)>& PageAt, const std::function<void(TQzPage&)>& Play);

// Prints the pages of Source; true when at least one copy was printed
// whole. PrintDialog, when given, must be a plat::TPrintDialog (else
// EInvalidCast); cancelling it prints nothing. A failure while a page is
// played drops the job (nothing half printed is sent) and passes on.
// Prepare, when given, sets up each page's canvas before its scene.
bool QzPrintRecordedPages(TQzMetaCanvas& Source, plat::TObject* PrintDialog, const plat::String& Title,
    TQzCanvasClass PrintCanvas, const std::function<void(TQzCanvas&)>& Prepare = {});

} // namespace qz
