#pragma once
// The "zeradidez" script engine: values and type codes, the tokenizer,
// program structure and units, routines, the parser object, statements,
// compiled expressions, variables and the type check; the bridge to native
// classes through the class registry, asynchronous calls and timers, the
// console, the debugger interface and the standard library.

#include "qzscriptparse/async/async.h"
#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/bridge/nativecall.h"
#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/debug/debugger.h"
#include "qzscriptparse/expression.h"
#include "qzscriptparse/namelists.h"
#include "qzscriptparse/parser.h"
#include "qzscriptparse/scriptfunc.h"
#include "qzscriptparse/scripttypes.h"
#include "qzscriptparse/scriptunit.h"
#include "qzscriptparse/statements.h"
#include "qzscriptparse/tokenizer.h"
#include "qzscriptparse/tokens.h"
#include "qzscriptparse/variables.h"
