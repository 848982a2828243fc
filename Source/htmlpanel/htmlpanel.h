#pragma once
// The HTML panel: the viewer control that hosts one document in a window of
// the window host.

#include "htmlpanel/hostedcontrols.h"
#include "htmlpanel/panel.h"
#include "htmlpanel/panelstrings.h"
#include "htmlpanel/surface.h"
