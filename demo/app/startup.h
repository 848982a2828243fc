#pragma once
// The demo program's start-up: the library's units, then the hint style
// sheet, the pages' registrations and the icon font, in the program's
// order (the side bar lists the pages in the order they register).

namespace qz {

void QzDemoStartup();
void QzDemoShutdown();
void QzDemoEnsureStarted();

} // namespace qz
