#pragma once
// Start-up and shutdown of the MathML unit (counted, see
// platform/core/unitstart.h). Start-up brings up the document unit, builds
// the math element registry and registers the "math" tag of HTML
// documents; the last shutdown frees the math registry (the "math" entry of
// the document registry is that registry's own to free).

namespace qz {

void QzMathMLStartup();
void QzMathMLShutdown();
// Starts the unit once for the process; the start is given back when the
// process ends.
void QzMathMLEnsureStarted();
int QzMathMLStartCount();

} // namespace qz
