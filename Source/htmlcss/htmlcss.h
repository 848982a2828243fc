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

#include "htmlcss/background.h"
#include "htmlcss/blockfloats.h"
#include "htmlcss/cssanimation.h"
#include "htmlcss/csscustomfont.h"
#include "htmlcss/cssdefaultsheet.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/cssforward.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssmatchedvalues.h"
#include "htmlcss/cssmatchnode.h"
#include "htmlcss/cssmedia.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssproperty.h"
#include "htmlcss/csspseudo.h"
#include "htmlcss/cssregistry.h"
#include "htmlcss/csssection.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/cssselectorreader.h"
#include "htmlcss/cssstylemap.h"
#include "htmlcss/cssstyleset.h"
#include "htmlcss/cssstylesheet.h"
#include "htmlcss/csstoken.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/csstokensequence.h"
#include "htmlcss/cssvalue.h"
#include "htmlcss/cssweightlist.h"
#include "htmlcss/elementshadow.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/fontstyles.h"
#include "htmlcss/jqueryprocessor.h"
#include "htmlcss/lighttodark.h"
#include "htmlcss/measure.h"
#include "htmlcss/measurecontext.h"
#include "htmlcss/measureunit.h"
#include "htmlcss/styleboxcontext.h"
#include "htmlcss/styleengineunit.h"
#include "htmlcss/styledhtmlnode.h"
#include "htmlcss/styleelement.h"
#include "htmlcss/transform.h"
#include "htmlcss/valuereading.h"
