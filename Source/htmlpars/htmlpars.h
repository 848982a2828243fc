#pragma once
// The markup unit: the string scanner under the tokenizers, colour text,
// character entities and escaping, attribute lists, character properties
// and interned names, the unit's start-up, the HTML and XML tokenizer, the
// item parser and the encodings of markup text, the JSON tokenizer and
// parser, node trees, node lists, element-class registries and path
// queries.

#include "htmlpars/tree/attributes.h"
#include "htmlpars/text/charprops.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/tree/elementclasses.h"
#include "htmlpars/text/entities.h"
#include "htmlpars/text/escaping.h"
#include "htmlpars/parse/htmlencoding.h"
#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/parse/htmltokenizer.h"
#include "htmlpars/json/jsonparser.h"
#include "htmlpars/json/jsontokenizer.h"
#include "htmlpars/markupunit.h"
#include "htmlpars/tree/node.h"
#include "htmlpars/tree/nodeclass.h"
#include "htmlpars/tree/nodelist.h"
#include "htmlpars/text/stringparser.h"
#include "htmlpars/text/stringrec.h"
#include "htmlpars/xpath/xpath.h"
