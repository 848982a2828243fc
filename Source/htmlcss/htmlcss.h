#pragma once
// The style engine: CSS tokens and the tokenizer, property ids and the
// property registry with the keyword enumerations of the properties.

#include "htmlcss/cssenums.h"
#include "htmlcss/cssforward.h"
#include "htmlcss/cssproperty.h"
#include "htmlcss/cssregistry.h"
#include "htmlcss/csstoken.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/measureunit.h"
