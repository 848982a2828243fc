#pragma once
// The tree view with HTML cells, on the tree-grid component.

#include "htmlvtree/virtualtree.h"
