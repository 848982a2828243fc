#pragma once
// The HTML editor control and what it keeps: the caret, the text style at
// the caret, the undo states and the template catalogue.

#include "htmledit/editcombo.h"
#include "htmledit/editorstate.h"
#include "htmledit/editortypes.h"
#include "htmledit/elementhandle.h"
#include "htmledit/htmleditor.h"
#include "htmledit/outsidehtml.h"
#include "htmledit/templatestorage.h"
#include "htmledit/textstyle.h"
