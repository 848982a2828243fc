#pragma once
// The print preview: the controller over the recorded pages of a print
// document, the search over their text and the preview toolbar's items.

#include "qzpreview/controller.h"
#include "qzpreview/previewitems.h"
#include "qzpreview/previewstyles.h"
#include "qzpreview/search.h"
