#include "htmlpars/htmlnode.h"
#include "platform/exceptions.h"

// Writing a node tree as HTML and extracting its text. Until the writers are
// in place these raise EAbstractError.

namespace qz {

plat::String THtmlNode::InnerHTML()
{
    plat::AbstractError();
}

plat::String THtmlNode::OuterHTML()
{
    plat::AbstractError();
}

plat::String THtmlNode::InnerText()
{
    plat::AbstractError();
}

plat::String THtmlNode::RawInnerText()
{
    plat::AbstractError();
}

void THtmlNode::FastInnerHTML(TFastString&)
{
    plat::AbstractError();
}

void THtmlNode::FastInnerText(TFastString&)
{
    plat::AbstractError();
}

void THtmlNode::FastFormattedHTML(TFastString&, int, int, bool&)
{
    plat::AbstractError();
}

plat::String THtmlNode::HTMLtoText(const plat::String&)
{
    plat::AbstractError();
}

} // namespace qz
