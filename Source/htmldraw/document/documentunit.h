#pragma once
// The start-up and finalisation of the document unit (counted, see
// platform/core/unitstart.h): the unit's lock, the two caches of parsed style
// sheets, the element-class registry with its default classes; the
// settings object is made on first use and freed at finalisation.

namespace qz {

void HtmlDrawStartup();
void HtmlDrawShutdown();
void HtmlDrawEnsureStarted();
int HtmlDrawStartCount();


} // namespace qz
