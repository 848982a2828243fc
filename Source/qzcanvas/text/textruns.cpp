#include "qzcanvas/text/textruns.h"
#include "platform/core/sanitizers.h"

#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

#if defined(PLAT_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace qz {

namespace {

using enum TQzTextRunFlag;
using Bidi = TQzTextRunBidi;

constexpr char16_t TAB = 9, LF = 10, CR = 13, NBSP = 0xA0;

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsAlnum(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsCJK(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3000 && c <= 0x30FF);
}
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool In(char16_t c, plat::StringView set)
{
    return set.find(c) != plat::StringView::npos;
}

// Not put at the start of a line in CJK text, and not after one.
constexpr plat::StringView kNoBreakBefore
    = u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019"
      u"\u201D\u3015\u3009\u300B\u300D\u300F\u3017\u3011";
constexpr plat::StringView kNoBreakAfter = u"([{\u2018\u201C";
// ASCII characters that end a word.
constexpr plat::StringView kWordEnds = u"!\"#$%&()*+,-./:;<=>?";
// Break after these; "," and "-" between digits stay with the number.
constexpr plat::StringView kBreakAfterMarks = u"!%,-?";

constexpr bool IsAsciiSymbol(char16_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// The sets above as bit masks over ASCII: the word loop asks about every
// character of a page's text, where a search of the list would cost more
// than the rest of the test.
constexpr std::array<uint64_t, 2> AsciiMask(plat::StringView set)
{
    std::array<uint64_t, 2> m {};
    for (char16_t c : set)
        m[c >> 6] |= uint64_t(1) << (c & 63);
    return m;
}
constexpr auto kWordEndsMask = AsciiMask(kWordEnds);
constexpr auto kBreakAfterMask = AsciiMask(kBreakAfterMarks);
constexpr auto kSymbolRunMask = AsciiMask(u"[\\]^_`{|}~");

constexpr bool InMask(char16_t c, const std::array<uint64_t, 2>& m)
{
    return c < 0x80 && (m[c >> 6] >> (c & 63) & 1);
}

// What starts a run, by the character that starts it.
enum class TRunStart : uint8_t { Word, Tab, LineEnd, Space, NoBreakSpace, Slash, BreakAfter, Symbol, Digit, CJK };

// The answers for ASCII, read from a table: a page's text starts a run
// every few characters, where the tests one after another cost about a
// tenth of splitting.
constexpr std::array<TRunStart, 128> AsciiRunStarts()
{
    std::array<TRunStart, 128> t {};
    for (char16_t c = 0; c < 128; ++c)
        t[c] = c == TAB                      ? TRunStart::Tab
            : c == CR || c == LF             ? TRunStart::LineEnd
            : c == u' '                      ? TRunStart::Space
            : c == u'/'                      ? TRunStart::Slash
            : InMask(c, kBreakAfterMask)     ? TRunStart::BreakAfter
            : IsAsciiSymbol(c)               ? TRunStart::Symbol
            : IsDigit(c)                     ? TRunStart::Digit
                                             : TRunStart::Word;
    return t;
}
constexpr auto kAsciiRunStarts = AsciiRunStarts();

TRunStart RunStartOf(char16_t c)
{
    if (c < 0x80)
        return kAsciiRunStarts[c];
    return c == NBSP ? TRunStart::NoBreakSpace : IsCJK(c) ? TRunStart::CJK : TRunStart::Word;
}

// GetCharBidiClass with its ASCII answers here, where the loop can see them.
Bidi BidiOf(char16_t c)
{
    if (c < 0x7F)
        return IsDigit(c) ? Bidi::bdWeakLRT
            : ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) ? Bidi::bdLTR
                                                                     : Bidi::bdNeutral;
    return GetCharBidiClass(c);
}

} // namespace

// ---------------------------------------------------------------------------
// The list

namespace {

void Free(TQzTextRun* R, bool InSlab)
{
    if (!InSlab) {
        delete R;
        return;
    }
    // Its room goes with the slab; until then the sanitizer sees it as
    // freed.
    R->~TQzTextRun();
#if defined(PLAT_ASAN)
    __asan_poison_memory_region(R, sizeof(TQzTextRun));
#endif
}

} // namespace

static_assert(alignof(TQzTextRun) <= alignof(void*), "runs follow the slab's link");

void TQzTextRuns::OutOfBounds(int Index)
{
    throw plat::EListError(u"List index out of bounds (%d)", { Index });
}

std::vector<TQzTextRun*>& TQzTextRuns::Items()
{
    if (!FItems) {
        FItems = std::make_unique<std::vector<TQzTextRun*>>();
        FItems->reserve(size_t(FSlabCount));
        for (int i = 0; i < FSlabCount; ++i)
            FItems->push_back(FSlabs->Runs() + i);
        FSlabCount = 0;
    }
    return *FItems;
}

int TQzTextRuns::Add(TQzTextRun* Run)
{
    Items().push_back(Run);
    return Count() - 1;
}

void TQzTextRuns::AddRuns(const TQzTextRun* First, int Count)
{
    if (Count <= 0)
        return;
    // The first split of an empty list needs no pointers to its runs.
    const bool alone = !FItems && !FSlabs;
    std::vector<TQzTextRun*>* items = alone ? nullptr : &Items();
    if (items)
        items->reserve(items->size() + size_t(Count));
    auto* slab = static_cast<TSlab*>(::operator new(sizeof(TSlab) + size_t(Count) * sizeof(TQzTextRun)));
    slab->Next = FSlabs;
    FSlabs = slab;
    for (int i = 0; i < Count; ++i) {
        TQzTextRun* r = new (slab->Runs() + i) TQzTextRun(First[i]);
        r->FInSlab = true;
        if (items)
            items->push_back(r);
    }
    if (alone)
        FSlabCount = Count;
}

void TQzTextRuns::Delete(int Index)
{
    TQzTextRun* r = Get(Index);
    std::vector<TQzTextRun*>& items = Items();
    items.erase(items.begin() + Index);
    Free(r, r->FInSlab);
}

void TQzTextRuns::Clear()
{
    if (FItems) {
        for (TQzTextRun*& item : *FItems)
            // The place is emptied before its run goes.
            if (TQzTextRun* r = std::exchange(item, nullptr))
                Free(r, r->FInSlab);
        FItems.reset();
    }
    else
        for (int i = 0, n = std::exchange(FSlabCount, 0); i < n; ++i)
            Free(FSlabs->Runs() + i, true);
    while (FSlabs)
        ::operator delete(std::exchange(FSlabs, FSlabs->Next));
}

// ---------------------------------------------------------------------------
// Splitting

void SplitTextRuns(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass)
{
    const size_t n = s.size();
    auto at = [&](size_t i) -> char16_t { return i < n ? s[i] : char16_t(0); };
    // The runs are found first and made after, so that their storage is
    // sized once: runs of the base class go into the list in one slab,
    // others are made one by one through their class.
    thread_local std::vector<TQzTextRun> found;
    found.clear();
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        const char16_t c = s[i];
        TQzTextRunFlags flags;
        Bidi bidi = Bidi::bdNeutral;
        auto repeat = [&](char16_t same) {
            while (i < n && s[i] == same)
                ++i;
        };
        const TRunStart kind = RunStartOf(c);
        if (kind == TRunStart::Tab) {
            repeat(TAB);
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfTab };
        } else if (kind == TRunStart::LineEnd) {
            const char16_t other = c == CR ? LF : CR;
            i += at(i + 1) == other ? 2 : 1;
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfLineBreak };
        } else if (kind == TRunStart::Space) {
            repeat(u' ');
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter };
        } else if (kind == TRunStart::NoBreakSpace) {
            repeat(NBSP);
            flags = { trfSpace };
        } else if (kind == TRunStart::Slash) {
            ++i;
            flags = { trfBreakBefore };
        } else if (kind == TRunStart::BreakAfter) {
            ++i;
            if ((c == u',' || c == u'-') && start > 0 && IsDigit(s[start - 1]) && IsDigit(at(i)))
                bidi = Bidi::bdWeakLRT;
            else
                flags = { trfBreakAfter };
        } else if (kind == TRunStart::Symbol) {
            ++i;
            while (i < n) {
                const char16_t d = s[i];
                const bool low = d >= 1 && d <= 0x3F && d != TAB && d != LF && d != CR && d != u' ' && !IsDigit(d);
                if (!low && !InMask(d, kSymbolRunMask))
                    break;
                ++i;
            }
        } else if (kind == TRunStart::Digit) {
            bidi = Bidi::bdWeakLRT;
            ++i;
            while (i < n) {
                const char16_t d = s[i];
                if (d == 0)
                    break;
                if (d == u',' || d == u'.') {
                    if (!(IsAlnum(s[i - 1]) && IsAlnum(at(i + 1))))
                        break;
                } else if (!IsAlnum(d) && BidiOf(d) != Bidi::bdLTR)
                    break;
                ++i;
            }
        } else if (kind == TRunStart::CJK) {
            ++i;
            bidi = Bidi::bdLTR;
            if (!In(c, kNoBreakBefore))
                flags.Include(trfBreakBefore);
            if (!In(c, kNoBreakAfter) && !(i < n && In(s[i], kNoBreakBefore)))
                flags.Include(trfBreakAfter);
        } else {
            bidi = BidiOf(c);
            bool highJoined = IsHighSurrogate(c);
            ++i;
            while (i < n) {
                const char16_t d = s[i];
                // Most of a page's words are ASCII letters going on in a
                // left-to-right word.
                if (bidi == Bidi::bdLTR && ((d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z'))) {
                    highJoined = false;
                    ++i;
                    continue;
                }
                if (d == TAB || d == LF || d == CR || d == u' ' || d == NBSP || IsCJK(d) || InMask(d, kWordEndsMask))
                    break;
                const bool joins = BidiOf(d) == bidi
                    || (bidi == Bidi::bdLTR && (d == u'\'' || IsDigit(d) || d == u'_' || d == u'`'))
                    || IsHighSurrogate(d) || (highJoined && IsLowSurrogate(d));
                if (!joins)
                    break;
                highJoined = IsHighSurrogate(d);
                ++i;
            }
        }
        TQzTextRun& run = found.emplace_back();
        run.Start = int32_t(start + 1);
        run.Count = int32_t(i - start);
        run.Flags = flags;
        run.Bidi = bidi;
    }
    if (RunClass == TQzTextRunClassType::Of<TQzTextRun>())
        Runs.AddRuns(found.data(), int(found.size()));
    else
        for (const TQzTextRun& f : found) {
            std::unique_ptr<TQzTextRun> owned = RunClass->Create();
            owned->Start = f.Start;
            owned->Count = f.Count;
            owned->Flags = f.Flags;
            owned->Bidi = f.Bidi;
            Runs.Add(owned.release());
        }
    // One very long text keeps no room for the thread's later splits.
    if (found.capacity() > 65536)
        found = {};
}

} // namespace qz
