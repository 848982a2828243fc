#pragma once
// The script adapter documents get by default: page scripts in "zeradidez"
// compiled into one parser, the main program run once the document is
// laid out, event attributes and listeners run with the page's context
// variables bound.

#include "qzdefscriptadapter/defscriptadapter.h"
