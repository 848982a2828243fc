#pragma once
// File names of the resources a document's local copy saves beside the
// page (TQzDocument::SavetoLocalFile).

#include "platform/text/ustring.h"

namespace qz {

// S with every "*", "/", "\", "?", "#", "%" and "$" replaced by "_".
plat::String SafeFileName(plat::StringView S);

// The name the resource Ref is saved under in the copy's folder: Ref
// without its leading "/" characters and its query (from the first "?"),
// through SafeFileName. The resource's Count in decimal when that leaves
// nothing, or only a name of the folder itself or its parent ("." or ".."),
// so that the file always lands inside the folder.
plat::String LocalCopyName(plat::StringView Ref, int Count);

} // namespace qz
