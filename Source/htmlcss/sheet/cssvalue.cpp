#include "htmlcss/sheet/cssvalue.h"

#include <algorithm>
#include <new>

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

TCSSValueExtra::TBlock* TCSSValueExtra::Make(plat::StringView A, plat::StringView B, const TCSSTokens* Second)
{
    const size_t n = A.size() + B.size();
    if (n == 0 && !Second)
        return nullptr;
    // In words of the pool's arrays, so that it comes from the pool as
    // they do (and from the heap under the address sanitizer).
    const size_t words = (sizeof(TBlock) + n * sizeof(char16_t) + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    void* room = TPoolAllocator<uint64_t>().allocate(words);
    TBlock* block = new (room) TBlock { Second, uint32_t(n) };
    char16_t* chars = reinterpret_cast<char16_t*>(block + 1);
    std::copy(A.begin(), A.end(), chars);
    std::copy(B.begin(), B.end(), chars + A.size());
    return block;
}

void TCSSValueExtra::Free(TBlock* Block) noexcept
{
    if (Block)
        TPoolAllocator<uint64_t>().deallocate(reinterpret_cast<uint64_t*>(Block), 0);
}

void TCSSValueExtra::SetText(plat::StringView A, plat::StringView B)
{
    // Made before the old block goes: A or B may be a view of it.
    TBlock* made = Make(A, B, Second());
    Free(F);
    F = made;
}

void TCSSValueExtra::SetSecond(const TCSSTokens* Calc)
{
    if (F && F->Size != 0) {
        F->Second = Calc;
        return;
    }
    Free(F);
    F = Make({}, {}, Calc);
}

TCSSTokens& TCSSValueTokens::EmptyArray()
{
    // Never changed: nothing can be written into an array without tokens.
    static TCSSTokens empty;
    return empty;
}

} // namespace qz
