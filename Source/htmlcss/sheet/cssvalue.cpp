#include "htmlcss/sheet/cssvalue.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qz {

TCSSTokenStore* TCSSTokenStore::Make(size_t N, bool Heap)
{
    if (N > (UINT32_MAX >> 1) / sizeof(TCSSToken))
        throw std::length_error("CSS value too long");
    const size_t bytes = sizeof(TCSSTokenStore) + N * sizeof(TCSSToken);
    // In words of the pool's arrays, so that it comes from the pool as
    // they do (and from the heap under the address sanitizer).
    void* room = Heap ? ::operator new(bytes) : TPoolAllocator<uint64_t>().allocate((bytes + 7) / 8);
    auto* store = new (room) TCSSTokenStore;
    store->FCapacity = uint32_t(N);
    if (Heap)
        store->FLongTexts = kHeap;
    return store;
}

void TCSSTokenStore::Free() noexcept
{
    if (FLongTexts & ~kHeap)
        Truncate(0);
    const bool heap = FLongTexts & kHeap;
    this->~TCSSTokenStore();
    if (heap)
        ::operator delete(this);
    else
        TPoolAllocator<uint64_t>().deallocate(reinterpret_cast<uint64_t*>(this), 0);
}

void TCSSTokenStore::Truncate(uint32_t N) noexcept
{
    // Tokens of texts held in place need no destroying.
    TCSSToken* tokens = Tokens();
    const uint32_t end = std::min(FSize, FLongLast + 1);
    for (uint32_t i = std::max(N, FLongFirst); i < end; ++i)
        if (tokens[i].Name.IsLong()) {
            --FLongTexts;
            tokens[i].~TCSSToken();
        }
    FSize = std::min(FSize, N);
    if ((FLongTexts & ~kHeap) == 0) {
        FLongFirst = UINT32_MAX;
        FLongLast = 0;
    }
}

void TCSSTokenStore::Relocate(const TCSSTokenStore& From, uint32_t First, uint32_t Count) noexcept
{
    // A token holds its text in place or a pointer to its block: its bytes
    // are all of it, wherever they lie.
    const TCSSToken* from = From.Tokens() + First;
    std::memcpy(static_cast<void*>(Tokens() + FSize), static_cast<const void*>(from), Count * sizeof(TCSSToken));
    for (uint32_t i = 0; i < Count; ++i)
        if (from[i].Name.IsLong())
            NoteLong(FSize + i);
    FSize += Count;
}

TCSSValueTokens& TCSSValueTokens::operator=(TCSSTokens Tokens)
{
    TCSSValueTokens made;
    if (!Tokens.empty()) {
        made.FStore = TCSSTokenStore::Make(Tokens.size());
        for (TCSSToken& t : Tokens)
            made.FStore->Append(std::move(t));
        made.FCount = uint32_t(Tokens.size());
    }
    Swap(made);
    return *this;
}

TCSSValueExtra::TBlock* TCSSValueExtra::Make(plat::StringView A, plat::StringView B, const TCSSCalcLists* Lists)
{
    const size_t n = A.size() + B.size();
    if (n == 0)
        return nullptr;
    // In words of the pool's arrays, so that it comes from the pool as
    // they do (and from the heap under the address sanitizer).
    const size_t words = (sizeof(TBlock) + n * sizeof(char16_t) + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    void* room = TPoolAllocator<uint64_t>().allocate(words);
    TBlock* block = new (room) TBlock { Lists, uint32_t(n) };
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
    const TCSSCalcLists* lists = Lists();
    TBlock* made = Make(A, B, lists);
    Free(Block());
    F = Word(made, lists);
}

void TCSSValueExtra::SetLists(const TCSSCalcLists* Lists)
{
    if (TBlock* b = Block())
        b->Lists = Lists;
    else
        F = Word(nullptr, Lists);
}

} // namespace qz
