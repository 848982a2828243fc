#pragma once
// Start-up of the image unit (counted, see platform/core/unitstart.h): it
// starts the default back end, which a rendering needs before it makes its
// first canvas, then registers the one image converter with
// TQzDocumentConverter. Shutdown takes the converter back, then stops the
// back end.

namespace qz {

void QzImageStartup();
void QzImageShutdown();
void QzImageEnsureStarted();

} // namespace qz
