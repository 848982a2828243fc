#pragma once
// The template unit: the template engine over XML nodes, its function
// registry with the built-in functions, and the folders templates may read.

#include "qztemplates/fileroots.h"
#include "qztemplates/template.h"
#include "qztemplates/templatesunit.h"
