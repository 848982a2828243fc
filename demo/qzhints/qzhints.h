#pragma once
// The tooltip style sheet: an element with a "data-hint" text and one of
// the direction classes ("hint--top", "hint--bottom-left" ...) shows that
// text in a bubble beside it while the pointer rests on it. The sheet is a
// CSS extension: only documents that use one of the eight direction
// classes get it.

#include <array>

#include "platform/text/ustring.h"

namespace qz {

// The classes whose use adds the sheet to a document.
extern const std::array<plat::String, 8> HintKeyClasses;
// The sheet's text.
const plat::String& HintStyleSheet();

// Registers the sheet for the eight direction classes (once per call).
void RegisterHintStyles();

// Start-up of the unit: registers the sheet once per process.
void QzHintsStartup();
void QzHintsShutdown();
void QzHintsEnsureStarted();

} // namespace qz
