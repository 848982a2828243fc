#pragma once
// The text drawing parameters passed with every string a canvas draws or
// measures.

#include <cstdint>

#include "htmlcss/property/cssenums.h"
#include "platform/text/ustring.h"

namespace qz {

struct TQzTextStyle {
    float WordSpacing = 0;
    float LetterSpacing = 0;
    float Opacity = 1;
    TCSSTextOverflow Overflow = toClip;
    bool Shadow = false;
    bool RTL = false;
    uint32_t Color = 0;
    uint32_t ShadowColor = 0;
    uint32_t DecorationColor = 0;
    TCSSTextDecorationStyle DecorationStyle = tsSolid;
    float ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
    TCSSWritingMode WritingMode = wmHorizontalTB;
    // CSS font-feature-settings text.
    plat::String FontFeatures;

    // Everything zero, the opacity 1.
    void Reset() { *this = TQzTextStyle {}; }
    static TQzTextStyle Default() { return TQzTextStyle {}; }
    void Assign(const TQzTextStyle* ASource) { *this = *ASource; }
};

using PQzTextStyle = TQzTextStyle*;

} // namespace qz
