#pragma once
// Linear barcodes: the generator of 23 symbologies as bar strings and SVG,
// and the report element "barcode" that writes a symbol as inline SVG.

#include "qzbarcode/barcode.h"
#include "qzbarcode/barcodeelement.h"
