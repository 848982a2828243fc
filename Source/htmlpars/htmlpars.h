#pragma once
// The markup unit: the string scanner under the tokenizers.

#include "htmlpars/stringparser.h"
