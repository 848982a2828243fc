#include "htmlcss/sheet/cssvalue.h"

namespace qz {

TCSSValueTokens& TCSSValueTokens::operator=(TCSSTokens Tokens)
{
    Release();
    FBlock = new TBlock;
    FBlock->Tokens = std::move(Tokens);
    return *this;
}

TCSSTokens& TCSSValueTokens::Edit()
{
    if (!FBlock)
        FBlock = new TBlock;
    else if (FBlock->Refs.load(std::memory_order_acquire) != 1)
        *this = TCSSTokens(FBlock->Tokens);
    return FBlock->Tokens;
}

void TCSSOwnName::Set(plat::String Text)
{
    if (Text.empty()) {
        delete F;
        F = nullptr;
    } else if (F)
        *F = std::move(Text);
    else
        F = new plat::String(std::move(Text));
}

plat::String TCSSOwnName::Take()
{
    plat::String s;
    if (F) {
        s = std::move(*F);
        delete F;
        F = nullptr;
    }
    return s;
}

TCSSTokens& TCSSValueTokens::EmptyArray()
{
    // Never changed: nothing can be written into an array without tokens.
    static TCSSTokens empty;
    return empty;
}

} // namespace qz
