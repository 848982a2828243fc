#pragma once
// The markup unit: the string scanner under the tokenizers, the HTML and XML
// tokenizer, and the encodings of markup text.

#include "htmlpars/htmlencoding.h"
#include "htmlpars/htmltokenizer.h"
#include "htmlpars/stringparser.h"
