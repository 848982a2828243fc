#pragma once
// Start-up and shutdown of the forms unit (counted, see
// platform/core/unitstart.h). Start-up starts the document unit and registers
// the unit's element classes with the element-class registry; shutdown
// takes them back. A program that shows forms, frames or fieldsets starts
// the unit (or calls QzClassesEnsureStarted) before it parses its
// documents.

namespace qz {

void QzClassesStartup();
void QzClassesShutdown();
void QzClassesEnsureStarted();
int QzClassesStartCount();

} // namespace qz
