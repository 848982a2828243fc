#pragma once
// The optional PDF exporter: an application that links this unit and calls
// QzSynPdfEnsureStarted saves documents as PDF (SavetoPDF, HTMLtoPDF,
// HTMLtoPDFFile); the library itself registers no PDF exporter.

#include "qzsynpdf/pdfexporter.h"
