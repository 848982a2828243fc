#pragma once
// Start-up and shutdown of the table unit (counted, see
// platform/core/unitstart.h). Start-up starts the document unit and registers
// the table classes with the element-class registry: "table"
// (TTableElement), "tr" (TTableRow), "td" and "th" (TTableCell); shutdown
// takes them back. A program that shows tables starts the unit (or calls
// QzTablesEnsureStarted) before it parses its documents.

namespace qz {

void QzTablesStartup();
void QzTablesShutdown();
void QzTablesEnsureStarted();
int QzTablesStartCount();

} // namespace qz
