#pragma once
// Start-up and shutdown of the GIF codec (see platform/core/unitstart.h for how
// units start). Start-up fills the registries of extension classes (by
// label: plain text, graphic control, comment, application; by identifier:
// "NETSCAPE2.0" and "ANIMEXTS1.0" as the loop extension); shutdown empties
// them.

namespace qz {

void QzGifStartup();
void QzGifShutdown();
// Starts the unit once for the process (images and the registries call
// this); the start is given back when the process ends.
void QzGifEnsureStarted();
int QzGifStartCount();

} // namespace qz
