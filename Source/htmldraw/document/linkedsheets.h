#pragma once
// Style sheets a page links: each is read with the sheets it imports, which
// come first (their rules lose to its own), each relative to its own
// address through the document's file policy, at most eight deep and each
// address once (an import cycle stops there).

#include "platform/text/ustring.h"

namespace qz {

class TQzDocument;

// Parses the sheet read from Url into the document's sheet. Media, the
// media list of the link, applies to the sheet and those it imports: a
// sheet for another medium becomes rules for that medium.
// FallbackCodePage: what the sheets it imports are read in when nothing in
// them says (the linking sheet's own fallback).
void ParseLinkedSheet(TQzDocument& Doc, const plat::String& Text, const plat::String& Url, const plat::String& Media = {},
    int FallbackCodePage = 65001);

// A media list (of a link or an import) applies to the document's medium:
// some part without media features names it, all or an unknown medium; an
// empty list always does. HasFeatures: some part has media features.
bool MediaListApplies(const TQzDocument& Doc, plat::StringView List, bool& HasFeatures);

} // namespace qz
