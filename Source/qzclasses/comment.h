#pragma once
// The element the tree builder makes for a markup comment (tag "!"): hidden
// from the moment it exists, before any style is computed for it; it keeps
// its text as any node does.

#include "htmldraw/element/element.h"

namespace qz {

class TQzCommentElement : public TElement {
public:
    TQzCommentElement();
    TQzNodeClass ClassType() const override;
};

} // namespace qz
