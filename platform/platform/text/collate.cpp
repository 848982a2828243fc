#include "platform/text/collate.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string_view>

namespace plat {

namespace {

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

// One collator per thread: a collator is not to be shared between threads
// while it compares. Nil when ICU cannot open one for the locale (nor the
// root locale); comparisons then fall back to code units.
icu::Collator* ThreadCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(CollationLocale(), err));
        if (U_FAILURE(err)) {
            err = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), err));
        }
        if (U_FAILURE(err))
            c.reset();
        else
            c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return collator.get();
}

} // namespace

int AnsiCompareStr(StringView a, StringView b)
{
    if (icu::Collator* c = ThreadCollator()) {
        UErrorCode err = U_ZERO_ERROR;
        const UCollationResult r = c->compare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), err);
        if (U_SUCCESS(err) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    return CompareStr(a, b);
}

} // namespace plat
