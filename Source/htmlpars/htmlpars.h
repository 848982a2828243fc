#pragma once
// The markup unit: the string scanner under the tokenizers, colour text,
// character entities and escaping, attribute lists, character properties
// and interned names, the unit's start-up, the HTML and XML tokenizer, the
// item parser and the encodings of markup text, the JSON tokenizer and
// parser, node trees, node lists, element-class registries and path
// queries.

#include "htmlpars/attributes.h"
#include "htmlpars/charprops.h"
#include "htmlpars/colors.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/entities.h"
#include "htmlpars/escaping.h"
#include "htmlpars/htmlencoding.h"
#include "htmlpars/htmlnode.h"
#include "htmlpars/htmlparser.h"
#include "htmlpars/htmltokenizer.h"
#include "htmlpars/jsonparser.h"
#include "htmlpars/jsontokenizer.h"
#include "htmlpars/markupunit.h"
#include "htmlpars/node.h"
#include "htmlpars/nodeclass.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/stringparser.h"
#include "htmlpars/stringrec.h"
#include "htmlpars/xpath.h"
