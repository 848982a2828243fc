#pragma once
// Append-only text builders kept as chains of blocks: appending touches only
// the last block and never moves what was written before; the whole text is
// copied once, when it is taken out. A piece handed to one append call is
// never split over two blocks: when it does not fit into the room left, a
// new block of max(Delta, piece) characters is started and the room left
// behind stays unused. TFastString builds UTF-16 text, TFastRawString bytes.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"

namespace qz {

namespace detail {

template <class Ch> struct TTextBlock {
    Ch* FBuffer = nullptr;
    int FCapacity = 0;
    int FUsed = 0;
    TTextBlock* FNext = nullptr;
};

// The block chain shared by both builders. Operations are protected here;
// each builder makes public the ones it offers. Appenders return the builder
// so that calls chain.
template <class Ch, class Self> class TBlockText : public plat::TObject {
public:
    using TText = std::basic_string<Ch>;
    using TView = std::basic_string_view<Ch>;

    TBlockText(const TBlockText&) = delete;
    TBlockText& operator=(const TBlockText&) = delete;
    ~TBlockText() override;

    int Delta() const { return FDelta; }
    int TotalLength() const { return FTotal + FTail->FUsed; }

protected:
    explicit TBlockText(int delta);

    // Frees every block; Delta is kept.
    void Clear();
    // The appenders are inline: they run in every writer's inner loop.
    Self& Add(TView s)
    {
        if (s.size() > size_t(INT_MAX))
            TooLong();
        return Add(s.data(), int(s.size()));
    }
    Self& Add(const Ch* src, int len)
    {
        if (len > 0) {
            std::memcpy(Reserve(len), src, size_t(len) * sizeof(Ch));
            Commit(len);
        }
        return self();
    }
    Self& AddChar(Ch c)
    {
        *Reserve(1) = c;
        Commit(1);
        return self();
    }
    Self& Add2Char(Ch c1, Ch c2)
    {
        Ch* dst = Reserve(2);
        dst[0] = c1;
        dst[1] = c2;
        Commit(2);
        return self();
    }
    Self& AddSpaces(int spaceCount);
    Self& AddInt(int32_t value);

    void ToString(TText& s) const;
    TText AsString() const;
    // From the 1-based position `startPos` (below 1 counts as 1) to the end.
    void ToStringFrom(TText& s, int startPos) const;

    void DeletefromEnd(int count);
    Self& Prepend(TView s);
    // Moves the whole text of `source` to the end of this builder; `source`
    // is left empty unless its text was copied (one block less than half
    // full).
    Self& Grab(Self& source);
    void TrimTrailingSpaces();
    void TrimTrailingBlanks();

    // Case-sensitive. StartsWith("") is False; EndsWith("") is True on a
    // non-empty text.
    bool StartsWith(TView s) const;
    bool EndsWith(TView s) const;
    // 1-based position of the first occurrence, wherever it lies across the
    // blocks; 0 when absent or when `s` is empty.
    int PosOf(TView s) const;
    // 0 when the text is empty.
    Ch LastChar() const;

    // Room for `needed` characters in one piece; Commit(n) after writing n.
    Ch* Reserve(int needed)
    {
        if (needed <= FTail->FCapacity - FTail->FUsed)
            return FTail->FBuffer + FTail->FUsed;
        return NewBlock(needed);
    }
    void Commit(int n) { FTail->FUsed += n; }
    template <class F> void ForEachBlock(F&& f) const
    {
        for (const TTextBlock<Ch>* b = &FFirst; b; b = b->FNext)
            if (b->FUsed)
                f(b->FBuffer, b->FUsed);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    Ch* NewBlock(int needed);
    [[noreturn]] static void TooLong();
    void ResetFirst();
    template <class Pred> void TrimTrailing(Pred isTrimmed);
    void ReplaceText(const TText& text);

    TTextBlock<Ch> FFirst;
    TTextBlock<Ch>* FTail;
    int FTotal = 0; // characters in the blocks before the tail
    int FDelta;
};

} // namespace detail

// UTF-16 text builder; every HTML, XML, CSS and SVG writer writes into one.
class TFastString : public detail::TBlockText<char16_t, TFastString> {
    using Base = detail::TBlockText<char16_t, TFastString>;

public:
    // `delta` is the least block size in characters: choose it by the
    // expected output (128 for a short path, 65,535 for a document).
    explicit TFastString(int delta);

    // The character set the text is meant for; the builder never reads it.
    plat::String Charset;

    using Base::Add;
    using Base::Add2Char;
    using Base::AddChar;
    using Base::AddSpaces;
    using Base::AsString;
    using Base::Clear;
    using Base::DeletefromEnd;
    using Base::EndsWith;
    using Base::Grab;
    using Base::LastChar;
    using Base::PosOf;
    using Base::Prepend;
    using Base::StartsWith;
    using Base::ToString;
    using Base::ToStringFrom;
    using Base::TrimTrailingBlanks;
    using Base::TrimTrailingSpaces;

    // Decimal text, "-" first for negatives.
    TFastString& Add(int32_t value) { return AddInt(value); }
    // Short decimal text with at most `digits` (0..8) fraction digits:
    // trailing zeros and the "0" before the point dropped, halves to even
    // (Add(0.05, 2) gives ".05", Add(-0.5, 1) "-.5", Add(0.005, 2) "0").
    TFastString& Add(double value, int digits);
    // A lone double or character would silently become an integer; use
    // Add(value, digits) and AddChar.
    TFastString& Add(double) = delete;
    TFastString& Add(char16_t) = delete;
    TFastString& Add(char) = delete;

    // The text as UTF-16LE code units, no byte-order mark, no terminator.
    void SavetoStream(plat::TStream& stream) const;
    // Copies the text to `buffer`, which must hold TotalLength() characters;
    // no terminator.
    void SavetoBuffer(char16_t* buffer) const;
};

// 8-bit text builder with a UTF-16 to UTF-8 appender.
class TFastRawString : public detail::TBlockText<char, TFastRawString> {
    using Base = detail::TBlockText<char, TFastRawString>;

public:
    explicit TFastRawString(int delta);

    using Base::Add;
    using Base::Add2Char;
    using Base::AddChar;
    using Base::AddInt;
    using Base::AddSpaces;
    using Base::AsString;
    using Base::Clear;
    using Base::PosOf;
    using Base::StartsWith;
    using Base::ToString;

    // Appends `s` as UTF-8; an unpaired surrogate becomes U+FFFD.
    TFastRawString& AddUTF8(plat::StringView s);
    // The same bytes as ToString, for callers that want UTF-8 text.
    void ToUTF8String(std::string& s) const { ToString(s); }
};

} // namespace qz
