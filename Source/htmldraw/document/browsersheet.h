#pragma once
// A browser's default style sheet, written from the rendering rules the
// HTML standard suggests: what hosts that show pages written for browsers
// (the tools qzrender and qzview) load with TQzDocument::ParseDefaultStyles
// ahead of a page's own sheets. Documents written for the library keep its
// built-in sheet alone, which this one does not replace.

#include "platform/text/ustring.h"

namespace qz {

const plat::String& BrowserDefaultStyleSheet();

} // namespace qz
