#pragma once
// The print preview: the controller over the recorded pages of a print
// document, the search over their text, the preview toolbar's items, the
// frame and window that show them and the preview service.

#include "qzpreview/controller.h"
#include "qzpreview/previewframe.h"
#include "qzpreview/previewitems.h"
#include "qzpreview/previewstyles.h"
#include "qzpreview/search.h"
#include "qzpreview/texteditform.h"
