/*
 * Implements the text builders for 16-bit and 8-bit characters on one shared chain of buffers. An
 * appender asks Reserve for room in one piece, which calls NewBlock when the tail is too full,
 * writes there and then Commits the count. The first block is part of the object and later ones
 * are on the heap. FTotal counts only the characters before the tail, so code that moves FTail
 * must correct FTotal too. Trimming and comparing at the ends use one block where they can and
 * otherwise join the whole text, which costs a full copy.
 */
#include "qzutils/faststring.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/exceptions.h"
#include "qzutils/numtext.h"

namespace qz {

namespace detail {

namespace {

template <class Ch> Ch* AllocChars(int n)
{
    try {
        return new Ch[size_t(n)];
    } catch (const std::bad_alloc&) {
        plat::OutOfMemoryError();
    }
}

template <class Ch> TTextBlock<Ch>* AllocBlock()
{
    try {
        return new TTextBlock<Ch>;
    } catch (const std::bad_alloc&) {
        plat::OutOfMemoryError();
    }
}

int CheckedLength(size_t n)
{
    if (n > size_t(INT_MAX))
        plat::OutOfMemoryError();
    return int(n);
}

} // namespace

template <class Ch, class Self>
TBlockText<Ch, Self>::TBlockText(int delta)
    : FTail(&FFirst)
    , FDelta(delta)
{
}

template <class Ch, class Self> TBlockText<Ch, Self>::~TBlockText()
{
    Clear();
}

template <class Ch, class Self> void TBlockText<Ch, Self>::Clear()
{
    // Iterative, so that a long chain cannot exhaust the stack.
    TTextBlock<Ch>* b = FFirst.FNext;
    while (b) {
        TTextBlock<Ch>* next = b->FNext;
        delete[] b->FBuffer;
        delete b;
        b = next;
    }
    delete[] FFirst.FBuffer;
    ResetFirst();
}

// Forgets the chain without freeing it: Clear calls it after the deletes, Grab after handing the
// blocks over.
template <class Ch, class Self> void TBlockText<Ch, Self>::ResetFirst()
{
    FFirst = TTextBlock<Ch>();
    FTail = &FFirst;
    FTotal = 0;
}

template <class Ch, class Self> Ch* TBlockText<Ch, Self>::NewBlock(int needed)
{
    int size = std::max(FDelta, needed);
    // Both allocations come before a link is changed, so if the second throws, unique_ptr frees
    // the buffer and the chain stays as it was.
    std::unique_ptr<Ch[]> buffer(AllocChars<Ch>(size));
    // A tail without a buffer, as in a new or cleared builder, is filled in place. Otherwise the
    // old tail's count goes into FTotal before FTail moves; afterwards it would be missing from
    // TotalLength.
    if (FTail->FCapacity != 0) {
        TTextBlock<Ch>* b = AllocBlock<Ch>();
        FTotal += FTail->FUsed;
        FTail->FNext = b;
        FTail = b;
    }
    FTail->FBuffer = buffer.release();
    FTail->FCapacity = size;
    FTail->FUsed = 0;
    return FTail->FBuffer;
}

template <class Ch, class Self> void TBlockText<Ch, Self>::TooLong()
{
    plat::OutOfMemoryError();
}

template <class Ch, class Self> Self& TBlockText<Ch, Self>::AddSpaces(int spaceCount)
{
    if (spaceCount > 0) {
        std::fill_n(Reserve(spaceCount), spaceCount, Ch(' '));
        Commit(spaceCount);
    }
    return self();
}

template <class Ch, class Self> Self& TBlockText<Ch, Self>::AddInt(int32_t value)
{
    Commit(numtext::WriteInt32(value, Reserve(numtext::kMaxIntText)));
    return self();
}

template <class Ch, class Self> void TBlockText<Ch, Self>::ToString(TText& s) const
{
    s.resize(size_t(TotalLength()));
    Ch* p = s.data();
    ForEachBlock([&](const Ch* b, int n) {
        std::memcpy(p, b, size_t(n) * sizeof(Ch));
        p += n;
    });
}

template <class Ch, class Self> auto TBlockText<Ch, Self>::AsString() const -> TText
{
    TText s;
    ToString(s);
    return s;
}

template <class Ch, class Self> void TBlockText<Ch, Self>::ToStringFrom(TText& s, int startPos) const
{
    // Blocks "abc" and "def" from position 5: skip is 4, the first block lowers it to 1, the
    // second gives "ef".
    int skip = std::max(startPos, 1) - 1;
    s.clear();
    if (skip >= TotalLength())
        return;
    s.reserve(size_t(TotalLength() - skip));
    ForEachBlock([&](const Ch* b, int n) {
        if (skip >= n) {
            skip -= n;
            return;
        }
        s.append(b + skip, size_t(n - skip));
        skip = 0;
    });
}

// Leaves the text in at most one block. Callers pass a joined copy, since Clear frees the blocks
// before Add reads `text`.
template <class Ch, class Self> void TBlockText<Ch, Self>::ReplaceText(const TText& text)
{
    Clear();
    Add(text);
}

template <class Ch, class Self> void TBlockText<Ch, Self>::DeletefromEnd(int count)
{
    if (count <= 0)
        return;
    // The cheap case may leave the tail empty with text still in earlier blocks; LastChar and
    // TrimTrailing allow for that.
    if (FTail->FUsed >= count) {
        FTail->FUsed -= count;
        return;
    }
    TText s = AsString();
    s.erase(count >= int(s.size()) ? 0 : s.size() - size_t(count));
    ReplaceText(s);
}

template <class Ch, class Self> template <class Pred> void TBlockText<Ch, Self>::TrimTrailing(Pred isTrimmed)
{
    while (FTail->FUsed > 0 && isTrimmed(FTail->FBuffer[FTail->FUsed - 1]))
        --FTail->FUsed;
    if (FTail->FUsed > 0)
        return;
    // The tail is used up: what is left to trim lies in earlier blocks.
    TText s = AsString();
    size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1]))
        --n;
    s.erase(n);
    ReplaceText(s);
}

template <class Ch, class Self> void TBlockText<Ch, Self>::TrimTrailingSpaces()
{
    TrimTrailing([](Ch c) { return c == Ch(' '); });
}

template <class Ch, class Self> void TBlockText<Ch, Self>::TrimTrailingBlanks()
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be negative and
    // trimmed as if it were a blank. Control characters below 0x20 are trimmed too.
    TrimTrailing([](Ch c) { return std::make_unsigned_t<Ch>(c) <= 0x20; });
}

template <class Ch, class Self> Self& TBlockText<Ch, Self>::Prepend(TView s)
{
    int len = CheckedLength(s.size());
    if (len == 0)
        return self();
    std::unique_ptr<Ch[]> buffer(AllocChars<Ch>(len));
    // The old first block moves to the heap with its buffer and link intact, so no text but `s` is
    // copied.
    TTextBlock<Ch>* moved = AllocBlock<Ch>();
    *moved = FFirst;
    // If that block was also the tail, FTail has to follow it; otherwise appends would land in the
    // prepended block.
    if (FTail == &FFirst)
        FTail = moved;
    std::memcpy(buffer.get(), s.data(), size_t(len) * sizeof(Ch));
    FFirst.FBuffer = buffer.release();
    FFirst.FCapacity = len;
    FFirst.FUsed = len;
    FFirst.FNext = moved;
    FTotal += len;
    return self();
}

template <class Ch, class Self> Self& TBlockText<Ch, Self>::Grab(Self& source)
{
    TBlockText& src = source;
    if (&src == this || src.TotalLength() == 0)
        return self();
    // A single block less than half full is copied, so that its largely unused buffer is not taken
    // into the chain.
    if (!src.FFirst.FNext && src.FFirst.FUsed < src.FFirst.FCapacity / 2)
        return Add(src.FFirst.FBuffer, src.FFirst.FUsed);
    TTextBlock<Ch>* rec = AllocBlock<Ch>();
    *rec = src.FFirst;
    FTail->FNext = rec;
    // A text of one 10-character block here and source blocks of 100 and 20 give FTotal 110 and a
    // tail of 20, 130 in all.
    FTotal += FTail->FUsed + src.FTotal;
    // The last block of `source` becomes the tail. When that was the one inside `source`, its heap
    // copy takes over, because FFirst there is about to be reset.
    FTail = src.FTail == &src.FFirst ? rec : src.FTail;
    src.ResetFirst();
    return self();
}

template <class Ch, class Self> bool TBlockText<Ch, Self>::StartsWith(TView s) const
{
    if (s.empty() || size_t(TotalLength()) < s.size())
        return false;
    if (size_t(FFirst.FUsed) >= s.size())
        return TView(FFirst.FBuffer, s.size()) == s;
    return TView(AsString()).substr(0, s.size()) == s;
}

template <class Ch, class Self> bool TBlockText<Ch, Self>::EndsWith(TView s) const
{
    if (TotalLength() == 0 || size_t(TotalLength()) < s.size())
        return false;
    if (size_t(FTail->FUsed) >= s.size())
        return TView(FTail->FBuffer + FTail->FUsed - s.size(), s.size()) == s;
    TText all = AsString();
    return TView(all).substr(all.size() - s.size()) == s;
}

template <class Ch, class Self> int TBlockText<Ch, Self>::PosOf(TView s) const
{
    const size_t m = s.size();
    if (m == 0 || size_t(TotalLength()) < m)
        return 0;
    // Matches wholly inside a block are found there; one that starts in
    // earlier blocks is found at the first block that completes it, by
    // searching the last m-1 characters seen so far joined with the head of
    // this block. However many blocks a match covers, it is found.
    TText window, joined;
    window.reserve(m);
    joined.reserve(2 * m);
    int result = 0;
    size_t start = 0; // position of the current block in the text
    ForEachBlock([&](const Ch* b, int n) {
        if (result)
            return;
        TView block(b, size_t(n));
        // Checked before the block itself, since a match starting earlier must win. For "cd" in
        // blocks "abc" and "def", window is "c", joined is "cd", hit is 0 and the result is 3 - 1
        // + 0 + 1 = 3.
        if (!window.empty()) {
            joined.assign(window);
            joined.append(block.substr(0, m - 1));
            size_t hit = joined.find(s);
            if (hit != TText::npos && hit < window.size()) {
                result = int(start - window.size() + hit + 1);
                return;
            }
        }
        size_t hit = block.find(s);
        if (hit != TView::npos) {
            result = int(start + hit + 1);
            return;
        }
        // One character fewer than `s` is kept, so window can hold no whole match. Blocks shorter
        // than that are gathered until the window is full.
        if (m > 1) {
            if (block.size() >= m - 1) {
                window.assign(block.substr(block.size() - (m - 1)));
            } else {
                window.append(block);
                if (window.size() > m - 1)
                    window.erase(0, window.size() - (m - 1));
            }
        }
        start += block.size();
    });
    return result;
}

template <class Ch, class Self> Ch TBlockText<Ch, Self>::LastChar() const
{
    if (FTail->FUsed > 0)
        return FTail->FBuffer[FTail->FUsed - 1];
    // The tail can be empty while earlier blocks are not. ForEachBlock skips empty blocks, so b[n
    // - 1] exists and the last call wins.
    Ch last = 0;
    ForEachBlock([&](const Ch* b, int n) { last = b[n - 1]; });
    return last;
}

// The members are defined here and not in the header, so a builder over another character type
// needs its own instantiation.
template class TBlockText<char16_t, TFastString>;
template class TBlockText<char, TFastRawString>;

} // namespace detail

// ---------------------------------------------------------------- TFastString

TFastString::TFastString(int delta)
    : Base(delta)
{
}

TFastString& TFastString::Add(double value, int digits)
{
    char16_t buf[numtext::kMaxShortFloatText];
    return Add(buf, numtext::WriteShortFloat(value, digits, buf));
}

void TFastString::SavetoStream(plat::TStream& stream) const
{
    ForEachBlock([&](const char16_t* b, int n) {
        if constexpr (std::endian::native == std::endian::little) {
            stream.WriteBuffer(b, int64_t(n) * 2);
        } else {
            std::string bytes(size_t(n) * 2, '\0');
            for (int i = 0; i < n; ++i) {
                bytes[size_t(i) * 2] = char(b[i] & 0xFF);
                bytes[size_t(i) * 2 + 1] = char(b[i] >> 8);
            }
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        }
    });
}

void TFastString::SavetoBuffer(char16_t* buffer) const
{
    ForEachBlock([&](const char16_t* b, int n) {
        std::memcpy(buffer, b, size_t(n) * sizeof(char16_t));
        buffer += n;
    });
}

// ---------------------------------------------------------------- TFastRawString

TFastRawString::TFastRawString(int delta)
    : Base(delta)
{
}

TFastRawString& TFastRawString::AddUTF8(plat::StringView s)
{
    if (s.empty())
        return *this;
    // Three bytes per code unit always suffice: a surrogate pair takes four
    // bytes for two units, U+FFFD three for one.
    int room = detail::CheckedLength(s.size() * 3);
    auto* out = reinterpret_cast<unsigned char*>(Reserve(room));
    unsigned char* p = out;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        while (i + 1 < n && s[i] < 0x80 && s[i + 1] < 0x80) {
            p[0] = static_cast<unsigned char>(s[i]);
            p[1] = static_cast<unsigned char>(s[i + 1]);
            p += 2;
            i += 2;
        }
        if (i >= n)
            break;
        uint32_t c = s[i++];
        if (c < 0x80) {
            *p++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. The
            // test of i < n above keeps a high surrogate at the end from reading past the text.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i++]) - 0xDC00);
            *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    // Only the bytes written are counted; the rest of the reserved room is left for later appends.
    Commit(int(p - out));
    return *this;
}

} // namespace qz
