/*
 * Keeps a growable array behind one pointer, with null standing for no block, size 0 and capacity
 * 0, so the accessors need no other empty state. Growth goes through Regrow, which moves the items
 * to a larger block and frees the old one; clear destroys the items, frees the block and returns
 * to null. Copying, assignment and destruction are built from these two steps.
 */
#pragma once
// A vector that takes one pointer in its owner while it is empty, and one
// heap block (sizes, then the items) once it holds something. Nodes carry
// several lists that almost all of them leave empty (z-index values,
// counters, class names); as std::vector each took three words in every
// node of a document.
//
// The part of std::vector's interface those lists use: iterators are plain
// pointers, which any growth moves as it does a vector's; clear() gives
// the block back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qz {

template <class T> class TCompactVector {
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    TCompactVector() noexcept = default;
    TCompactVector(std::initializer_list<T> Items) { Append(Items.begin(), Items.size()); }
    TCompactVector(const TCompactVector& Other) { Append(Other.begin(), Other.size()); }
    // Takes over the block itself: Other is left empty, and pointers to the items stay valid under
    // the new owner.
    TCompactVector(TCompactVector&& Other) noexcept
        : FBlock(std::exchange(Other.FBlock, nullptr))
    {
    }
    TCompactVector& operator=(const TCompactVector& Other)
    {
        // Without this test, assigning a vector to itself would destroy the items before they are
        // copied.
        if (this != &Other) {
            clear();
            Append(Other.begin(), Other.size());
        }
        return *this;
    }
    TCompactVector& operator=(TCompactVector&& Other) noexcept
    {
        if (this != &Other) {
            clear();
            FBlock = std::exchange(Other.FBlock, nullptr);
        }
        return *this;
    }
    ~TCompactVector() { clear(); }

    size_t size() const noexcept { return FBlock ? FBlock->Size : 0; }
    size_t capacity() const noexcept { return FBlock ? FBlock->Capacity : 0; }
    bool empty() const noexcept { return size() == 0; }

    T* data() noexcept { return FBlock ? FBlock->Items() : nullptr; }
    const T* data() const noexcept { return FBlock ? FBlock->Items() : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    T& operator[](size_t I) noexcept { return data()[I]; }
    const T& operator[](size_t I) const noexcept { return data()[I]; }
    T& front() noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }

    void reserve(size_t N)
    {
        // Allocates exactly N, without rounding up, and never shrinks. A block can therefore exist
        // with no items in it.
        if (N > capacity())
            Regrow(N);
    }
    void push_back(const T& V) { emplace_back(V); }
    void push_back(T&& V) { emplace_back(std::move(V)); }
    template <class... A> T& emplace_back(A&&... Args)
    {
        if (size() == capacity()) {
            // The value may live in this vector: made before the items move.
            T v(std::forward<A>(Args)...);
            Regrow(Grown());
            new (end()) T(std::move(v));
        } else
            new (end()) T(std::forward<A>(Args)...);
        // Counted only once the item is built, so a constructor that throws leaves the size true.
        ++FBlock->Size;
        return back();
    }
    T* insert(const T* Pos, T V)
    {
        // Taken as an index because growth may free the block Pos points into. Inserting V at 1 in
        // a, b, c first gives a, b, c, V; the rotation then makes it a, V, b, c.
        const size_t at = size_t(Pos - begin());
        emplace_back(std::move(V));
        std::rotate(begin() + at, end() - 1, end());
        return begin() + at;
    }
    void assign(size_t N, const T& V)
    {
        // V may be an item of this vector, which clear is about to destroy.
        const T v = V;
        clear();
        reserve(N);
        for (size_t i = 0; i < N; ++i)
            emplace_back(v);
    }
    void clear() noexcept
    {
        if (!FBlock)
            return;
        // Items are destroyed while the block still holds their count; the pointer is then set to
        // null, so a second clear or the destructor finds nothing to free.
        std::destroy_n(FBlock->Items(), FBlock->Size);
        ::operator delete(std::exchange(FBlock, nullptr));
    }

    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
    friend bool operator==(const TCompactVector& A, const TCompactVector& B)
    {
        return std::equal(A.begin(), A.end(), B.begin(), B.end());
    }
    friend bool operator==(const TCompactVector& A, const std::vector<T>& B)
    {
        return std::equal(A.begin(), A.end(), B.begin(), B.end());
    }

private:
    struct TBlock {
        // With 32-bit counts the header takes 8 bytes, and a vector must stay below 2^32 items.
        uint32_t Size = 0, Capacity = 0;
        T* Items() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kItemsAt); }
    };
    // The header size rounded up to a multiple of the item alignment: 8 for items aligned to 4 or
    // 8, 16 for those aligned to 16.
    static constexpr size_t kItemsAt = (sizeof(TBlock) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(alignof(T) <= alignof(std::max_align_t), "items are aligned as operator new aligns");
    TBlock* FBlock = nullptr;

    // Capacities run 0, 1, 2, 4, 8, so a list of one item has no spare room.
    size_t Grown() const { return capacity() < 2 ? capacity() + 1 : capacity() * 2; }
    // N must be at least the current size. Only the header is constructed in the new memory; the
    // room behind it stays raw until items are built there.
    void Regrow(size_t N)
    {
        auto* b = new (::operator new(kItemsAt + N * sizeof(T))) TBlock();
        b->Capacity = uint32_t(N);
        if (FBlock) {
            std::uninitialized_move_n(FBlock->Items(), FBlock->Size, b->Items());
            b->Size = FBlock->Size;
            // Items that were moved from are still objects and need their destructors before the
            // memory goes.
            std::destroy_n(FBlock->Items(), FBlock->Size);
            ::operator delete(FBlock);
        }
        FBlock = b;
    }
    // First must not point into this vector, since reserve may free the old block before the copy.
    void Append(const T* First, size_t N)
    {
        // Returning here keeps a copy of an empty vector without a block, and ensures that FBlock
        // is set when the size is raised below.
        if (N == 0)
            return;
        reserve(size() + N);
        std::uninitialized_copy_n(First, N, end());
        FBlock->Size += uint32_t(N);
    }
};

} // namespace qz
