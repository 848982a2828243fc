#include "qzcanvas/text/textruns.h"

#include <array>
#include <memory>
#include <vector>

namespace qz {

namespace {

using enum TQzTextRunFlag;
using Bidi = TQzTextRunBidi;

constexpr char16_t TAB = 9, LF = 10, CR = 13, NBSP = 0xA0;

bool IsDigit(char16_t c)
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

bool IsAsciiSymbol(char16_t c)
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

bool InMask(char16_t c, const std::array<uint64_t, 2>& m)
{
    return c < 0x80 && (m[c >> 6] >> (c & 63) & 1);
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

// One run as the splitter finds it, before a run object is made for it.
struct TFoundRun {
    int32_t Start, Count;
    TQzTextRunFlags Flags;
    Bidi BidiClass;
};

} // namespace

void SplitTextRuns(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass)
{
    const size_t n = s.size();
    auto at = [&](size_t i) -> char16_t { return i < n ? s[i] : char16_t(0); };
    // The runs are found first and made after, so that the list grows once
    // to its size instead of a quarter at a time.
    thread_local std::vector<TFoundRun> found;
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
        if (c == TAB) {
            repeat(TAB);
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfTab };
        } else if (c == CR || c == LF) {
            const char16_t other = c == CR ? LF : CR;
            i += at(i + 1) == other ? 2 : 1;
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfLineBreak };
        } else if (c == u' ') {
            repeat(u' ');
            flags = { trfSpace, trfBlank, trfBreakBefore, trfBreakAfter };
        } else if (c == NBSP) {
            repeat(NBSP);
            flags = { trfSpace };
        } else if (c == u'/') {
            ++i;
            flags = { trfBreakBefore };
        } else if (InMask(c, kBreakAfterMask)) {
            ++i;
            if ((c == u',' || c == u'-') && start > 0 && IsDigit(s[start - 1]) && IsDigit(at(i)))
                bidi = Bidi::bdWeakLRT;
            else
                flags = { trfBreakAfter };
        } else if (IsAsciiSymbol(c)) {
            ++i;
            while (i < n) {
                const char16_t d = s[i];
                const bool low = d >= 1 && d <= 0x3F && d != TAB && d != LF && d != CR && d != u' ' && !IsDigit(d);
                if (!low && !InMask(d, kSymbolRunMask))
                    break;
                ++i;
            }
        } else if (IsDigit(c)) {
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
        } else if (IsCJK(c)) {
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
        found.push_back({ int32_t(start + 1), int32_t(i - start), flags, bidi });
    }
    if (const int need = Runs.Count() + int(found.size()); need > Runs.Capacity())
        Runs.SetCapacity(need);
    for (const TFoundRun& f : found) {
        std::unique_ptr<TQzTextRun> owned = RunClass->Create();
        TQzTextRun* run = owned.get();
        Runs.Add(owned.release());
        run->Start = f.Start;
        run->Count = f.Count;
        run->Flags = f.Flags;
        run->Bidi = f.BidiClass;
    }
}

} // namespace qz
