#pragma once
// The core of the "zeradidez" script engine: values and type codes, the
// tokenizer, program structure and units, routines, the parser object,
// statements, compiled expressions, variables and the type check.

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
