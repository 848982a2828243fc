#pragma once
// The style engine: CSS tokens and the tokenizer, property ids and the
// property registry with the keyword enumerations of the properties, value
// token sequences with the colour reader, measures with calc(), backgrounds
// with gradients, transforms and shadows, the light-to-dark colour conversion,
// compiled declarations, rules with their shorthand compilation, media sets,
// the CSS parser, selectors with their reader, matching and queries, inline
// style sets and the style indexer of SVG output.

#include "htmlcss/background.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/cssforward.h"
#include "htmlcss/cssmatchnode.h"
#include "htmlcss/cssmedia.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssproperty.h"
#include "htmlcss/csspseudo.h"
#include "htmlcss/cssregistry.h"
#include "htmlcss/csssection.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/cssselectorreader.h"
#include "htmlcss/csstoken.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/csstokensequence.h"
#include "htmlcss/cssvalue.h"
#include "htmlcss/elementshadow.h"
#include "htmlcss/jqueryprocessor.h"
#include "htmlcss/lighttodark.h"
#include "htmlcss/measure.h"
#include "htmlcss/measurecontext.h"
#include "htmlcss/measureunit.h"
#include "htmlcss/styleboxcontext.h"
#include "htmlcss/styleindexer.h"
#include "htmlcss/styleset.h"
#include "htmlcss/transform.h"
#include "htmlcss/valuereading.h"
