#pragma once
// The editor's toolbars: items, the toolbar panel and the items whose
// lists preview a choice on the document, and the style book.

#include "qzeditcontext/addimageitem.h"
#include "qzeditcontext/blockitems.h"
#include "qzeditcontext/borderitems.h"
#include "qzeditcontext/coloritems.h"
#include "qzeditcontext/commanditems.h"
#include "qzeditcontext/contextitem.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/equationitems.h"
#include "qzeditcontext/fontitems.h"
#include "qzeditcontext/formatitems.h"
#include "qzeditcontext/layoutitems.h"
#include "qzeditcontext/linkitem.h"
#include "qzeditcontext/listitems.h"
#include "qzeditcontext/symbolitem.h"
#include "qzeditcontext/liveitem.h"
#include "qzeditcontext/menuitems.h"
#include "qzeditcontext/styleitems.h"
#include "qzeditcontext/tableitems.h"
