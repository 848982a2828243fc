#pragma once
// The record an "@font-face" rule leaves in its style sheet.

#include "platform/core/object.h"
#include "platform/text/ustring.h"

#include <vector>

namespace qz {

// What a rule says its face is ("font-weight", a number or a variable
// font's range, and "font-style"): the face is matched by these, as browsers
// do, and not by what the font's data says. Where the rule says nothing or
// what cannot be read, the CSS initial values.
struct TCSSFontFaceTraits {
    int WeightMin = 400;
    int WeightMax = 400;
    bool Italic = false;
    friend bool operator==(const TCSSFontFaceTraits&, const TCSSFontFaceTraits&) = default;
};

// A further face of a family.
struct TCSSFontFaceSource {
    plat::String Src;
    TCSSFontFaceTraits Traits;
};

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
    TCSSFontFaceTraits Traits;
    // The family's further faces (its bold, its italic ...), in the order
    // the rules give them.
    std::vector<TCSSFontFaceSource> OtherFaces;
    // Empty until the document's font loader installs the font and stores
    // the name it got here.
    plat::String LoadedName;
};

} // namespace qz
