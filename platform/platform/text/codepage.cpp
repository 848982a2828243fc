/*
 * Converts text between UTF-16 and numbered code pages. UTF-8 goes straight to the string helpers;
 * other code pages use an ICU converter, which Converter opens by number, caches for the thread
 * and resets before handing it out. Both directions convert into a buffer of guessed size and, if
 * it is too small, once more with the length ICU reported. Encoding also sets on the converter
 * what happens to characters the code page lacks.
 */
#include "platform/text/codepage.h"

#include <unicode/ucnv.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/core/exceptions.h"

namespace plat {

namespace {

// Shared by all threads, unlike the converters, hence atomic.
std::atomic<int> gSystemCodePage { 1252 };

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Gives null instead of an error for a name ICU does not know, so callers can try one name after
// another.
UConverter* TryOpen(const std::string& name)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err)) {
        if (c)
            ucnv_close(c);
        return nullptr;
    }
    return c;
}

UConverter* OpenForCodePage(int cp)
{
    // These numbers do not occur in the ICU names, so the prefixes tried further down could not
    // find them.
    switch (cp) {
    case CP_UTF8: return TryOpen("UTF-8");
    case CP_UTF16LE: return TryOpen("UTF-16LE");
    case CP_UTF16BE: return TryOpen("UTF-16BE");
    case 12000: return TryOpen("UTF-32LE");
    case 12001: return TryOpen("UTF-32BE");
    case 20127: return TryOpen("US-ASCII");
    case 20866: return TryOpen("KOI8-R");
    case 21866: return TryOpen("KOI8-U");
    case 20932:
    case 51932: return TryOpen("EUC-JP");
    case 51949: return TryOpen("EUC-KR");
    case 50220:
    case 50221:
    case 50222: return TryOpen("ISO-2022-JP");
    case 52936: return TryOpen("HZ");
    case 54936: return TryOpen("GB18030");
    case 10000: return TryOpen("macintosh");
    case 10007: return TryOpen("x-mac-cyrillic");
    default: break;
    }
    // The part number is the distance from 28590: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15.
    if (cp >= 28591 && cp <= 28606)
        return TryOpen("ISO-8859-" + std::to_string(cp - 28590));
    // The first name ICU knows wins; 1251 is found at once as "windows-1251".
    for (const char* prefix : { "windows-", "ibm-", "cp" })
        if (UConverter* c = TryOpen(prefix + std::to_string(cp)))
            return c;
    return nullptr;
}

// ICU converters keep state and are not shared between threads.
UConverter* Converter(int cp)
{
    // The cache owns the converters, so callers must not close them. A null result is cached too,
    // which spares an unknown code page the search next time.
    thread_local std::map<int, ConverterPtr> cache;
    auto it = cache.find(cp);
    if (it == cache.end())
        it = cache.emplace(cp, ConverterPtr(OpenForCodePage(cp))).first;
    // An earlier conversion may have stopped halfway and left shift state or part of a character
    // behind. The reset clears that but not the callbacks, which is why Encode has to put its own
    // back.
    if (it->second)
        ucnv_reset(it->second.get());
    return it->second.get();
}

} // namespace

int SystemCodePage()
{
    return gSystemCodePage.load();
}
void SetSystemCodePage(int codePage)
{
    gSystemCodePage.store(codePage);
}

bool IsCodePageSupported(int codePage)
{
    return Converter(codePage) != nullptr;
}

String CodePageToString(std::string_view bytes, int codePage)
{
    if (codePage == CP_UTF8)
        return UTF8ToString(bytes);
    // Looked up before the test for empty input, so an unknown code page raises even when there is
    // nothing to decode.
    UConverter* c = Converter(codePage);
    if (!c)
        throw EEncodingError(
            u"No mapping for the Unicode character exists in the target multi-byte code page (%d)", { codePage });
    if (bytes.empty())
        return String();
    // A first guess that avoids a second pass for usual text: 10 bytes get 24 code units.
    String out(bytes.size() * 2 + 4, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(
        c, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow n is the full length needed, without the terminator, hence the extra unit.
        // The error must be cleared, since ICU calls do nothing when given a failed code.
        out.assign(size_t(n) + 1, u'\0');
        err = U_ZERO_ERROR;
        ucnv_reset(c);
        n = ucnv_toUChars(
            c, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &err);
    }
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw EEncodingError(u"Cannot decode text in code page %d", { codePage });
    // Cuts off the unused room and the terminator, which n does not count.
    out.resize(size_t(n));
    return out;
}

namespace {

UConverter* EncodingConverter(int codePage)
{
    UConverter* c = Converter(codePage);
    if (!c)
        throw EEncodingError(
            u"No mapping for the Unicode character exists in the target multi-byte code page (%d)", { codePage });
    return c;
}

// `s` through the converter as its callbacks are set; `room` bytes per
// code unit are tried first.
std::string FromUnicode(UConverter* c, StringView s, int codePage, size_t room)
{
    UErrorCode err = U_ZERO_ERROR;
    // Only a guess, as a stateful code page may add escape sequences: 10 code units with room 4
    // get 48 bytes, and the branch below handles longer output.
    std::string out(s.size() * room + 8, '\0');
    int32_t n = ucnv_fromUChars(
        c, out.data(), int32_t(out.size()), reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(size_t(n) + 1, '\0');
        err = U_ZERO_ERROR;
        ucnv_reset(c);
        n = ucnv_fromUChars(
            c, out.data(), int32_t(out.size()), reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), &err);
    }
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw EEncodingError(u"Cannot encode text in code page %d", { codePage });
    out.resize(size_t(n));
    return out;
}

// UTF-16 to the code page; what the code page lacks becomes "?", or with
// References its decimal character reference.
std::string Encode(StringView s, int codePage, bool References)
{
    // UTF-8 has a place for each code point, so References makes no difference here.
    if (codePage == CP_UTF8)
        return StringToUTF8(s);
    UConverter* c = EncodingConverter(codePage);
    if (s.empty())
        return std::string();
    UErrorCode err = U_ZERO_ERROR;
    if (!References) {
        // Set on each plain call, because a converter's own substitute need not be "?"; in many
        // code pages it is the control character 0x1A.
        ucnv_setSubstChars(c, "?", 1, &err);
        return FromUnicode(c, s, codePage, 4);
    }
    // The converter is cached for the thread: its callback goes back to
    // the substitution, also on failure.
    UConverterFromUCallback oldCallback = nullptr;
    const void* oldContext = nullptr;
    ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, &oldCallback, &oldContext, &err);
    // Runs after FromUnicode has built its result, or while its exception passes through. Without
    // it, later plain calls on this thread would write references instead of "?". It uses its own
    // error code, as ICU would ignore the call if handed a failed one.
    struct TRestore {
        UConverter* C;
        UConverterFromUCallback Callback;
        const void* Context;
        ~TRestore()
        {
            UErrorCode e = U_ZERO_ERROR;
            ucnv_setFromUCallBack(C, Callback, Context, nullptr, nullptr, &e);
        }
    } restore { c, oldCallback, oldContext };
    if (U_FAILURE(err))
        throw EEncodingError(u"Cannot encode text in code page %d", { codePage });
    // Room for a reference ("&#65535;") per code unit.
    return FromUnicode(c, s, codePage, 8);
}

} // namespace

std::string StringToCodePage(StringView s, int codePage)
{
    return Encode(s, codePage, false);
}

// For code page 1251, which lacks U+00E9, this gives "&#233;" where StringToCodePage gives "?".
std::string StringToCodePageEscaped(StringView s, int codePage)
{
    return Encode(s, codePage, true);
}

} // namespace plat
