#include "platform/text/collate.h"

#include <dlfcn.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <memory>
#include <string_view>

namespace plat {

namespace {

// ICU's names carry its version (ucol_open is ucol_open_72): the macros
// give the name the headers declare.
#define QZ_ICU_NAME2(Name) #Name
#define QZ_ICU_NAME(Name) QZ_ICU_NAME2(Name)

struct TCollation {
    decltype(&ucol_open) Open = nullptr;
    decltype(&ucol_close) Close = nullptr;
    decltype(&ucol_setStrength) SetStrength = nullptr;
    decltype(&ucol_strcoll) Compare = nullptr;
};

// ICU's collation library, opened at the first comparison rather than
// linked: most programs never compare in the locale's order, and loading
// it (its symbols, relocations and start-up) costs every process about a
// megabyte. Never closed. Nil when it cannot be opened; comparisons then
// fall back to code units, as when no collator can be made.
const TCollation* Collation()
{
    static const TCollation* const loaded = []() -> const TCollation* {
        void* lib = dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static TCollation c;
        c.Open = reinterpret_cast<decltype(c.Open)>(dlsym(lib, QZ_ICU_NAME(ucol_open)));
        c.Close = reinterpret_cast<decltype(c.Close)>(dlsym(lib, QZ_ICU_NAME(ucol_close)));
        c.SetStrength = reinterpret_cast<decltype(c.SetStrength)>(dlsym(lib, QZ_ICU_NAME(ucol_setStrength)));
        c.Compare = reinterpret_cast<decltype(c.Compare)>(dlsym(lib, QZ_ICU_NAME(ucol_strcoll)));
        return c.Open && c.Close && c.SetStrength && c.Compare ? &c : nullptr;
    }();
    return loaded;
}

// The process's locale; the C and POSIX locales name no language and get
// the language-neutral root order (ICU's POSIX order is that of code
// units, which no user locale has).
icu::Locale CollationLocale()
{
    const icu::Locale def = icu::Locale::getDefault();
    const std::string_view variant = def.getVariant();
    const std::string_view language = def.getLanguage();
    if (variant == "POSIX" || language.empty() || language == "c")
        return icu::Locale::getRoot();
    return def;
}

struct TCloseCollator {
    void operator()(UCollator* C) const { Collation()->Close(C); }
};

// One collator per thread: a collator is not to be shared between threads
// while it compares. Nil when ICU cannot open one for the locale (nor the
// root locale); comparisons then fall back to code units.
UCollator* ThreadCollator(const TCollation& Icu)
{
    thread_local std::unique_ptr<UCollator, TCloseCollator> collator = [&Icu] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<UCollator, TCloseCollator> c(Icu.Open(CollationLocale().getName(), &err));
        if (U_FAILURE(err)) {
            c.reset();
            err = U_ZERO_ERROR;
            c.reset(Icu.Open(icu::Locale::getRoot().getName(), &err));
        }
        if (U_FAILURE(err))
            c.reset();
        else
            Icu.SetStrength(c.get(), UCOL_TERTIARY);
        return c;
    }();
    return collator.get();
}

} // namespace

int AnsiCompareStr(StringView a, StringView b)
{
    if (const TCollation* icu = Collation())
        if (UCollator* c = ThreadCollator(*icu)) {
            const UCollationResult r = icu->Compare(c, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
            if (r != UCOL_EQUAL)
                return r == UCOL_LESS ? -1 : 1;
        }
    return CompareStr(a, b);
}

} // namespace plat
