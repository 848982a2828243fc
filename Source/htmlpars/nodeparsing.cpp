#include "htmlpars/htmlnode.h"
#include "platform/exceptions.h"

// Reading HTML into a node tree. Until the tree builder is in place these
// raise EAbstractError.

namespace qz {

THtmlNode* THtmlNode::InternalParse(THtmlParser&)
{
    plat::AbstractError();
}

THtmlNode* THtmlNode::FindParentForTag(plat::StringView, THtmlNode*)
{
    plat::AbstractError();
}

void THtmlNode::ParseAttributes(THtmlParser&)
{
    plat::AbstractError();
}

void THtmlNode::ParseAttributes(plat::StringView)
{
    plat::AbstractError();
}

void THtmlNode::Parse(const plat::String&)
{
    plat::AbstractError();
}

THtmlNode* THtmlNode::AddHTML(const plat::String&)
{
    plat::AbstractError();
}

void THtmlNode::SetInnerHTML(const plat::String&)
{
    plat::AbstractError();
}

void THtmlNode::SetOuterHTML(const plat::String&)
{
    plat::AbstractError();
}

} // namespace qz
