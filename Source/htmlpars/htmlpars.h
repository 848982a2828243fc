#pragma once
// The markup unit: the string scanner under the tokenizers, colour text,
// character entities and escaping, attribute lists, character properties
// and interned names, and the unit's start-up.

#include "htmlpars/attributes.h"
#include "htmlpars/charprops.h"
#include "htmlpars/colors.h"
#include "htmlpars/entities.h"
#include "htmlpars/escaping.h"
#include "htmlpars/markupunit.h"
#include "htmlpars/stringparser.h"
#include "htmlpars/stringrec.h"
