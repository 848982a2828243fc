#pragma once
// The HTML in which the print preview shows the recorded pages of a
// document as images, one, two, four or six to a sheet.

#include "platform/text/ustring.h"

namespace qz {

class TQzDocument;

// HPages + VPages picks the sheet: 2 one page, 3 two pages (VPages 2: one
// above the other), 4 four pages, 5 six pages (HPages 3: three columns);
// any other sum gives the frame without sheets. Zoom is in percent of the
// first page's pixel size. Empty when PrintDoc is nil or has no pages. An
// image's src is its zero-based page number; the last sheet may name pages
// that do not exist, which the preview leaves blank.
plat::String GeneratePrintPreviewTemplate(TQzDocument* PrintDoc, int Zoom, int HPages, int VPages, bool ColumnView);

} // namespace qz
