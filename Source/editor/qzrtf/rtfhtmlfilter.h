#pragma once
// The HTML that RTF carries in "htmltag" groups (mail clients write their
// HTML so) passes through an allow-list before it joins the converted
// text, which the editor pastes into its own page: formatting, tables,
// lists, links to http, https and mailto addresses (or within the page),
// and pictures given as data: images. Script, style, frames, objects,
// event attributes and file addresses are dropped; so are the contents of
// the elements that would show code or metadata as text (script, style,
// title …). A tag may be split across groups: the filter keeps what is
// open until the rest comes.

#include <vector>

#include "platform/text/ustring.h"

namespace qz {

class TRTFHTMLFilter {
public:
    // The allowed HTML of the next piece.
    plat::String Feed(plat::StringView Html);
    // What was dropped, one text per kind ("script element", "onclick
    // attribute" …), in order of first appearance.
    const std::vector<plat::String>& Dropped() const { return FDropped; }

private:
    void Tag(plat::StringView Tag, plat::String& Out);
    void Drop(const plat::String& What);

    plat::String FPending;   // an unfinished tag
    plat::String FSkipUntil; // the element whose content is being dropped
    std::vector<plat::String> FDropped;
};

} // namespace qz
