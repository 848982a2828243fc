#pragma once
// The MathML unit: the math element tree with its own registry of element
// classes by tag, its layout and painting on any canvas, the math document
// with its caret and editing operations, and the "math" element of HTML
// documents.

#include "qzmathml/htmlmath.h"
#include "qzmathml/mathclasses.h"
#include "qzmathml/mathdocument.h"
#include "qzmathml/mathelement.h"
#include "qzmathml/mathunit.h"
