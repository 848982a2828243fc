/*
 * Finds where words may be broken, keeping one language object per code in a shared dictionary
 * that GetLanguage fills under a lock. A lookup upper-cases the word and tries the language's own
 * entries first, which come from AddHyphenation, directly or through LoadHyphenationfromStream.
 * The Russian vowel rule is the fallback and needs no loaded data.
 */
#include "qzcanvas/text/hyphenation.h"

#include <mutex>

#include "platform/core/lists.h"
#include "qzcanvas/canvasunit.h"

namespace qz {

namespace {

using TLanguages = TQzTypedObjectDictionary<TQzLanguage, &TQzLanguage::Name>;

// Languages are made on first request from any thread, under this lock.
std::mutex& LanguagesLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<TLanguages>& Languages()
{
    static std::unique_ptr<TLanguages> languages;
    return languages;
}

constexpr plat::StringView kRussianVowels = u"\u0401\u0410\u0415\u0418\u0419\u041E\u0423\u042B\u042D\u042E\u042F";
constexpr char16_t kShortI = u'\u0419';

// The vowel rule on the upper-cased word, positions 1-based.
TCardinalArray RussianPositions(plat::StringView u)
{
    const int n = int(u.size());
    auto vowel = [&](int i) { return kRussianVowels.find(u[size_t(i - 1)]) != plat::StringView::npos; };
    int vowels = 0;
    for (int i = 1; i <= n; ++i)
        vowels += vowel(i);
    TCardinalArray positions;
    if (vowels < 2)
        return positions;
    int k = 1;
    for (int i = n; i >= 2; --i)
        if (vowel(i)) {
            k = i;
            break;
        }
    // A break starts no later than the last vowel and never at the last letter, so the final part
    // keeps at least two letters.
    k = std::min(k, n - 1);
    int m = 1;
    // A pass skips one group of vowels or of consonants and tries the break one letter beyond its
    // end. МОЛОКО has k = 5: m moves from 1 to 2 and l = 3, then m moves from 3 to 4 and l = 5,
    // giving МО-ЛО-КО.
    while (m < k) {
        const bool c = vowel(m);
        while (m <= k && vowel(m) == c)
            ++m;
        int l = m + 1;
        // A single consonant after the vowels takes the next vowels along: in АКУЛА l moves from 3
        // to 4, giving АКУ-ЛА.
        if (c && l <= k && vowel(l))
            while (l <= k && vowel(l))
                ++l;
        // Й stays with the vowel before it: in МАЙКА l moves from 3 to 4, giving МАЙ-КА.
        if (l <= k && u[size_t(l - 1)] == kShortI && vowel(l - 1))
            ++l;
        if (l <= k)
            positions.push_back(uint32_t(l));
        m = l;
    }
    return positions;
}

} // namespace

namespace detail {
void FreeLanguages()
{
    const std::lock_guard<std::mutex> guard(LanguagesLock());
    Languages().reset();
}
} // namespace detail

TQzLanguage::TQzLanguage(plat::String AName)
    : Name(std::move(AName))
{
}

TQzLanguage* TQzLanguage::GetLanguage(const plat::String& LangCode)
{
    QzCanvasEnsureStarted();
    // Lookup and insertion share one lock, so two threads asking for a new code get the same
    // object.
    const std::lock_guard<std::mutex> guard(LanguagesLock());
    std::unique_ptr<TLanguages>& languages = Languages();
    if (!languages)
        languages = std::make_unique<TLanguages>(16, true);
    TQzLanguage* lang;
    if (!languages->TryGetValue(LangCode, lang))
        lang = languages->AddObject(new TQzLanguage(LangCode));
    return lang;
}

TCardinalArray TQzLanguage::GetHyphenationPositions(plat::StringView Word) const
{
    if (Word.size() <= 3)
        return {};
    const plat::String u = plat::UpperCase(Word);
    TQzHyphenItem* item;
    // An entry without positions is still an answer, and keeps the vowel rule from breaking that
    // word.
    if (FHyphen && FHyphen->TryGetValue(u, item))
        return item->Positions;
    if (Name == u"ru")
        return RussianPositions(u);
    return {};
}

void TQzLanguage::AddHyphenation(plat::StringView Word, const TCardinalArray& APositions)
{
    if (!FHyphen)
        FHyphen = std::make_unique<THyphenDictionary>(32001, true);
    auto item = std::make_unique<TQzHyphenItem>();
    item->Word = plat::UpperCase(Word);
    item->Positions = APositions;
    FHyphen->AddObject(item.release());
}

void TQzLanguage::LoadHyphenationfromStream(plat::TStream& ST)
{
    plat::TStringList lines;
    lines.LoadFromStream(ST);
    for (const plat::TStringList::TStringItem& line : lines.Items()) {
        const plat::String& s = line.FString;
        const size_t space = s.find(u' ');
        const plat::StringView word
            = space == plat::String::npos ? plat::StringView() : plat::StringView(s).substr(0, space);
        TCardinalArray positions;
        if (space != plat::String::npos) {
            uint32_t letters = 0;
            // In "hy-phen-a-tion" 2, 6 and 7 letters precede the marks, which gives positions 3, 7
            // and 8.
            for (char16_t c : plat::StringView(s).substr(space + 1)) {
                if (c == u'-')
                    positions.push_back(letters + 1);
                else
                    ++letters;
            }
        }
        AddHyphenation(word, positions);
    }
}

} // namespace qz
