/*
 * Gives each comment element a display of none at construction.
 */
#include "qzclasses/comment.h"

namespace qz {

TQzCommentElement::TQzCommentElement()
{
    Style()->SetDisplay(dsNone);
}

TQzNodeClass TQzCommentElement::ClassType() const
{
    return ElementClassOf<TQzCommentElement>();
}

} // namespace qz
