#pragma once
// The pictures of the emoji drop-down, program resources of type "PNG"
// named "X62976" to "X63017".

namespace qz {

// Files them once; later calls do nothing.
void RegisterEmojiResources();

} // namespace qz
