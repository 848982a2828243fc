/*
 * Searches, compares, cuts and joins UTF-16 text one char16_t at a time, so a surrogate pair
 * counts as two characters. CharPosFrom goes through a function pointer that ChooseCharSearch sets
 * during static initialisation: eight characters per step with SSE2, a plain loop otherwise.
 * CutNextWord and CutMailAddress each take one piece off the front; the first shortens its string
 * in place, the second leaves its input alone and returns the rest.
 */
#include "qzutils/strutils.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/core/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

bool StrStartsWith(plat::StringView s, plat::StringView prefix)
{
    return !prefix.empty() && s.size() >= prefix.size()
        && std::memcmp(s.data(), prefix.data(), prefix.size() * sizeof(char16_t)) == 0;
}

bool StrEndsWith(plat::StringView s, plat::StringView suffix)
{
    // The size test comes first, so the subtraction cannot wrap and the comparison stays inside s.
    return s.size() >= suffix.size()
        && std::memcmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size() * sizeof(char16_t)) == 0;
}

bool RawStrStartsWith(std::string_view s, std::string_view prefix)
{
    return !prefix.empty() && s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

namespace {

using TCharSearch = const char16_t* (*)(const char16_t* p, size_t n, char16_t ch);

const char16_t* SearchPlain(const char16_t* p, size_t n, char16_t ch)
{
    for (const char16_t* e = p + n; p < e; ++p)
        if (*p == ch)
            return p;
    return nullptr;
}

#if defined(__SSE2__)
// Eight characters per step, then the rest one by one.
const char16_t* SearchSSE2(const char16_t* p, size_t n, char16_t ch)
{
    const __m128i needle = _mm_set1_epi16(short(ch));
    while (n >= 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
        // Each matching character sets two neighbouring mask bits, so the position of the lowest
        // set bit is halved: a first match at index 3 sets bits 6 and 7, and 6 / 2 gives 3.
        if (mask)
            return p + __builtin_ctz(unsigned(mask)) / 2;
        p += 8;
        n -= 8;
    }
    return SearchPlain(p, n, ch);
}
#endif

TCharSearch ChooseCharSearch()
{
#if defined(__SSE2__)
    if (plat::CPUFeatures().SSE2)
        return SearchSSE2;
#endif
    return SearchPlain;
}

// Static storage is zeroed before dynamic initialisation, so this reads as null until
// ChooseCharSearch has run.
const TCharSearch gCharSearch = ChooseCharSearch();

} // namespace

int CharPosFrom(char16_t ch, plat::StringView s, int offset)
{
    if (offset < 1)
        offset = 1;
    if (s.empty() || size_t(offset) > s.size())
        return 0;
    const char16_t* from = s.data() + (offset - 1);
    // Start-up code of other units may search before our own initialisation.
    TCharSearch search = gCharSearch ? gCharSearch : SearchPlain;
    const char16_t* hit = search(from, s.size() - size_t(offset - 1), ch);
    return hit ? int(hit - s.data()) + 1 : 0;
}

bool StrInArray(plat::StringView s, std::initializer_list<plat::StringView> items)
{
    return std::find(items.begin(), items.end(), s) != items.end();
}

bool StrInArray(plat::StringView s, const std::vector<plat::String>& items)
{
    return std::find(items.begin(), items.end(), s) != items.end();
}

bool IsBlankStr(plat::StringView s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
}

bool IsBlankPChar(const char16_t* p)
{
    if (!p)
        return true;
    // Not the same set as in IsBlankStr: U+00A0 is blank here but not there, while a control
    // character such as U+0001 is blank there but not here.
    for (; *p; ++p)
        if (*p != u'\t' && *p != u'\n' && *p != u'\r' && *p != u' ' && *p != u'\u00A0')
            return false;
    return true;
}

bool HasCJKChars(plat::StringView s)
{
    // Tests single UTF-16 units, so ideographs written as surrogate pairs are not counted.
    return std::any_of(
        s.begin(), s.end(), [](char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); });
}

void ReplaceChar(plat::String& s, char16_t oldChar, char16_t newChar)
{
    std::replace(s.begin(), s.end(), oldChar, newChar);
}

plat::String FastStringReplace(plat::StringView s, plat::StringView oldPattern, plat::StringView newPattern)
{
    // An empty pattern has to leave here: the loop below would find it at the same place for ever.
    // The length test also keeps the reserve arithmetic from wrapping.
    if (oldPattern.empty() || oldPattern.size() > s.size())
        return plat::String(s);
    size_t hit = s.find(oldPattern);
    if (hit == plat::StringView::npos)
        return plat::String(s);
    if (oldPattern.size() == 1 && newPattern.size() == 1) {
        plat::String r(s);
        ReplaceChar(r, oldPattern[0], newPattern[0]);
        return r;
    }
    plat::String r;
    // Sized for one replacement, the common case.
    r.reserve(s.size() - oldPattern.size() + newPattern.size());
    size_t from = 0;
    while (hit != plat::StringView::npos) {
        r.append(s.substr(from, hit - from));
        r.append(newPattern);
        // The search resumes after the replaced text, so matches never overlap and newPattern is
        // not searched again: "aaa" with "aa" replaced by "b" gives "ba".
        from = hit + oldPattern.size();
        hit = s.find(oldPattern, from);
    }
    r.append(s.substr(from));
    return r;
}

plat::String CutNextWord(plat::String& s, plat::StringView delimiters, bool skipDelimiters)
{
    if (s.empty() || delimiters.empty())
        return plat::String();
    size_t i = s.find_first_not_of(delimiters);
    if (i == plat::String::npos) {
        plat::String r = skipDelimiters ? plat::String() : std::move(s);
        // A moved-from string has an unspecified value, so it is emptied explicitly.
        s.clear();
        return r;
    }
    size_t j = s.find_first_of(delimiters, i);
    if (j == plat::String::npos)
        j = s.size();
    plat::String r;
    // With s ",,ab,cd" and delimiter "," the word spans i = 2 to j = 4. Skipping returns "ab" and
    // leaves "cd"; not skipping returns ",,ab" and leaves ",cd". The std::min covers a word that
    // ends the string, where no delimiter follows.
    if (skipDelimiters) {
        r = s.substr(i, j - i);
        s.erase(0, std::min(j + 1, s.size()));
    } else {
        r = s.substr(0, j);
        s.erase(0, j);
    }
    return r;
}

void AppendWithSeparator(plat::String& s, plat::StringView item, plat::StringView separator)
{
    if (s.empty()) {
        s.assign(item);
    } else {
        s.append(separator);
        s.append(item);
    }
}

bool TryNameToEnum(plat::StringView prefix, plat::StringView name, const plat::TEnumTypeInfo& typeInfo, int& value)
{
    // Keywords are short: the key is built on the stack.
    char16_t buffer[64];
    plat::String longKey;
    char16_t* key = buffer;
    // Dropping hyphens can only shorten the key, so the combined length of both parts is enough
    // room.
    if (prefix.size() + name.size() > std::size(buffer)) {
        longKey.resize(prefix.size() + name.size());
        key = longKey.data();
    }
    size_t n = prefix.copy(key, prefix.size());
    for (char16_t c : name)
        if (c != u'-')
            key[n++] = c;
    int v = typeInfo.ValueOf(plat::StringView(key, n));
    if (v < 0)
        return false;
    value = v;
    return true;
}

plat::String CutMailAddress(plat::StringView list, plat::String& name, plat::String& address)
{
    name.clear();
    address.clear();
    const size_t n = list.size();
    size_t i = 0;
    while (i < n && list[i] == u' ')
        ++i;
    if (i < n && (list[i] == u'"' || list[i] == u'\'')) {
        char16_t quote = list[i++];
        size_t close = list.find(quote, i);
        if (close == plat::StringView::npos)
            close = n;
        name.append(list.substr(i, close - i));
        i = close < n ? close + 1 : n;
    }
    size_t word = i; // start of the word being read
    bool angle = false;
    for (; i < n && list[i] != u','; ++i) {
        if (list[i] == u' ') {
            // A word joins the name only once a blank follows it, which holds the last word back
            // as the address: "John js@x" gives name "John" and address "js@x".
            name.append(list.substr(word, i + 1 - word));
            word = i + 1;
        } else if (list[i] == u'<') {
            name.append(list.substr(word, i - word));
            size_t close = list.find(u'>', i + 1);
            // Without a ">" the address runs to the end of the list and the returned rest is
            // empty.
            if (close == plat::StringView::npos)
                close = n;
            address.assign(list.substr(i + 1, close - i - 1));
            angle = true;
            i = close;
            break;
        }
    }
    if (!angle)
        address.assign(list.substr(word, i - word));
    name = plat::Trim(name);
    address = plat::Trim(address);
    // Blanks before the comma leave the last word in the name: it is the
    // address, which would otherwise be lost ("a@b.c , x@y").
    if (!angle && address.empty() && !name.empty()) {
        const size_t blank = name.rfind(u' ');
        // The address is copied out before name is shortened, as both come from the same string:
        // "John js@x" splits at blank = 4 into "js@x" and "John".
        address = blank == plat::String::npos ? name : name.substr(blank + 1);
        name = blank == plat::String::npos ? plat::String() : plat::Trim(name.substr(0, blank));
    }
    return i < n ? plat::String(list.substr(i + 1)) : plat::String();
}

} // namespace qz
