#pragma once
// The record an "@font-face" rule leaves in its style sheet.

#include "platform/core/object.h"
#include "platform/text/ustring.h"

#include <vector>

namespace qz {

class TCSSCustomFont : public plat::TObject {
public:
    TCSSCustomFont(plat::StringView AFamily, plat::String ASrc, plat::String ALoadedName = {})
        : Family(plat::LowerCase(AFamily))
        , Name(AFamily)
        , Src(std::move(ASrc))
        , LoadedName(std::move(ALoadedName))
    {
    }

    // Lower case; the sheet's key.
    plat::String Family;
    // The family as the rule writes it: the name the font is installed
    // under, which pictures made of the page (SVG) name.
    plat::String Name;
    // The address of "url(...)", or a "data:" text.
    plat::String Src;
    // The sources of the family's further faces (its bold, its italic ...),
    // in the order the rules give them; each face's weight and slant come
    // from its font.
    std::vector<plat::String> OtherFaces;
    // Empty until the document's font loader installs the font and stores
    // the name it got here.
    plat::String LoadedName;
};

} // namespace qz
