#pragma once
// The HTML panel: the viewer control that hosts one document in a window of
// the window host, and the small controls that show HTML.

#include "htmlpanel/balloonhint.h"
#include "htmlpanel/checkbox.h"
#include "htmlpanel/control.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpanel/hostedcontrols.h"
#include "htmlpanel/imagesources.h"
#include "htmlpanel/label.h"
#include "htmlpanel/listbox.h"
#include "htmlpanel/panel.h"
#include "htmlpanel/panelstrings.h"
#include "htmlpanel/runform.h"
#include "htmlpanel/scrollbarhook.h"
#include "htmlpanel/surface.h"
// Controls II: combo boxes, speed button and menu items, tiles.
#include "htmlpanel/combobox.h"
#include "htmlpanel/combolist.h"
#include "htmlpanel/metropanel.h"
#include "htmlpanel/ownerdrawcombo.h"
#include "htmlpanel/speedbutton.h"
