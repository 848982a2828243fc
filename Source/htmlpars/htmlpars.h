#pragma once
// The markup unit: the string scanner under the tokenizers, and the JSON
// tokenizer and parser.

#include "htmlpars/jsonparser.h"
#include "htmlpars/jsontokenizer.h"
#include "htmlpars/stringparser.h"
