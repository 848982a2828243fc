#pragma once
// Tables: the table, row and cell element classes with the table's derived
// model (row lists, groups, column descriptions, the grid), its editing
// operations, its CSV text, the column-width calculator and the measuring
// and width distribution of the columns that the table's layout drives.

#include "qztables/tablecell.h"
#include "qztables/tablecolumns.h"
#include "qztables/tableelement.h"
#include "qztables/tablerow.h"
#include "qztables/tablesunit.h"
