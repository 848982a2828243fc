#pragma once
// The text drawing parameters passed with every string a canvas draws or
// measures.

#include <cstdint>
#include <memory>

#include "htmlcss/property/cssenums.h"
#include "platform/text/ustring.h"

namespace qz {

// A text that is empty on almost every use, in one pointer: every text of a
// page carries a text style, and a string's own room would be a third of it.
class TRareText {
public:
    TRareText() = default;
    TRareText(const TRareText& Other) : F(Other.F ? std::make_unique<plat::String>(*Other.F) : nullptr) { }
    TRareText(TRareText&&) noexcept = default;
    TRareText& operator=(const TRareText& Other)
    {
        if (this != &Other)
            F = Other.F ? std::make_unique<plat::String>(*Other.F) : nullptr;
        return *this;
    }
    TRareText& operator=(TRareText&&) noexcept = default;
    TRareText& operator=(plat::String Value)
    {
        F = Value.empty() ? nullptr : std::make_unique<plat::String>(std::move(Value));
        return *this;
    }
    bool empty() const { return !F; }
    operator plat::StringView() const { return F ? plat::StringView(*F) : plat::StringView(); }

private:
    std::unique_ptr<plat::String> F;
};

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
    TRareText FontFeatures;

    // Everything zero, the opacity 1.
    void Reset() { *this = TQzTextStyle {}; }
    static TQzTextStyle Default() { return TQzTextStyle {}; }
    void Assign(const TQzTextStyle* ASource) { *this = *ASource; }
};

using PQzTextStyle = TQzTextStyle*;

} // namespace qz
