#pragma once
// Start-up of the template unit: it registers the built-in template
// functions (upper, lower, trim, include, charstorects, padleft, date,
// formatmoney, formatdate, eq, in that order); shutdown empties the
// registry.

namespace qz {

void QzTemplatesStartup();
void QzTemplatesShutdown();
void QzTemplatesEnsureStarted();

// Empties the function registry (the unit's shutdown).
void ClearTemplateFunctions();

} // namespace qz
