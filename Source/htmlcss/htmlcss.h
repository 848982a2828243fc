#pragma once
// The style engine: CSS tokens and the tokenizer, property ids and the
// property registry with the keyword enumerations of the properties, value
// token sequences with the colour reader, measures with calc(), backgrounds
// with gradients, transforms and shadows, the light-to-dark colour
// conversion, compiled declarations, rules with their shorthand
// compilation, media sets, selectors with their pseudo-classes,
// specificity, text reading and matching against element nodes, selector
// queries over node trees, the CSS parser, the key-frame map, style sheets
// with their bucket maps and weight lists, the built-in sheets, style sets,
// extensions and the style indexer, the computed style with its
// accessors, animations and transitions, the styled node with its box
// model, and the float bookkeeping of blocks.

#include "htmlcss/value/background.h"
#include "htmlcss/node/blockfloats.h"
#include "htmlcss/style/cssanimation.h"
#include "htmlcss/sheet/csscustomfont.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/property/cssenums.h"
#include "htmlcss/cssforward.h"
#include "htmlcss/sheet/csskeyframes.h"
#include "htmlcss/style/cssmatchedvalues.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/sheet/cssmedia.h"
#include "htmlcss/parse/cssparser.h"
#include "htmlcss/property/cssproperty.h"
#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/selector/cssselector.h"
#include "htmlcss/selector/cssselectorreader.h"
#include "htmlcss/sheet/cssstylemap.h"
#include "htmlcss/sheet/cssstyleset.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/parse/csstoken.h"
#include "htmlcss/parse/csstokenizer.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmlcss/sheet/cssweightlist.h"
#include "htmlcss/value/elementshadow.h"
#include "htmlcss/style/elementstyle.h"
#include "htmlcss/value/fontstyles.h"
#include "htmlcss/selector/jqueryprocessor.h"
#include "htmlcss/sheet/lighttodark.h"
#include "htmlcss/value/measure.h"
#include "htmlcss/value/measurecontext.h"
#include "htmlcss/value/measureunit.h"
#include "htmlcss/value/styleboxcontext.h"
#include "htmlcss/styleengineunit.h"
#include "htmlcss/node/styledhtmlnode.h"
#include "htmlcss/style/styleelement.h"
#include "htmlcss/value/transform.h"
#include "htmlcss/value/valuereading.h"
