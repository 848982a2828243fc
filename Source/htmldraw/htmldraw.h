#pragma once
// The document model and its services: the element class and tree with the
// element-class registry, the elements' markup, text elements, the document
// object with parsing, saving and loading, the style cascade and the element
// style with its transitions, the caches of parsed style sheets, the
// settings object, element events with the mouse event and the script
// adapter, the host's interface, the image cache with its background
// loader, and the animation thread of documents.

#include "htmldraw/document/docanimationthread.h"
#include "htmldraw/document/browsersheet.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "htmldraw/document/documentunit.h"
#include "htmldraw/document/filepolicy.h"
#include "htmldraw/document/formvalues.h"
#include "htmldraw/document/global.h"
#include "htmldraw/document/localcopy.h"
#include "htmldraw/document/printpreview.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/elementlist.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/elementevents.h"
#include "htmldraw/forms/baseinput.h"
#include "htmldraw/forms/widgets.h"
#include "htmldraw/hosted/controlelement.h"
#include "htmldraw/hosted/detailselement.h"
#include "htmldraw/events/mouseevent.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmldraw/images/imageloader.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/style/selfstyles.h"
