#pragma once
// The equation editor unit: the control that edits one MathML formula and
// its toolbar of formula parts.

#include "qzmatheditor/matheditor.h"
#include "qzmatheditor/mathitems.h"
#include "qzmatheditor/mathtemplates.h"
#include "qzmatheditor/mathunit.h"
