#pragma once
// The markup unit: the string scanner under the tokenizers, the HTML and XML
// tokenizer and the item parser with its encoding handling.

#include "htmlpars/htmltokenizer.h"
#include "htmlpars/stringparser.h"
