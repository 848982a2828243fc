#pragma once
// Hyphenation points of words, per language: from a dictionary loaded from
// text, or for Russian from a vowel rule.

#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TQzHyphenItem : public plat::TObject {
public:
    plat::String Word; // upper case, the key
    // 1-based index of each letter that starts the part after a break.
    TCardinalArray Positions;
};

class TQzLanguage : public plat::TObject {
public:
    explicit TQzLanguage(plat::String AName);

    // The process-wide language of the code, made on first request; it lives
    // until the drawing unit shuts down. Not locked: used from the layout
    // thread only.
    static TQzLanguage* GetLanguage(const plat::String& LangCode);

    // Empty for words of 3 code units or fewer; the dictionary's entry for
    // the upper-cased word, else for "ru" the vowel rule, else empty.
    TCardinalArray GetHyphenationPositions(plat::StringView Word) const;
    // Stores the upper-cased word with a copy of the positions, replacing an
    // entry of the same word.
    void AddHyphenation(plat::StringView Word, const TCardinalArray& APositions);
    // Lines "hyphenation hy-phen-a-tion": the word, a blank and the word
    // with "-" at its break points (the text's byte-order mark is honoured).
    void LoadHyphenationfromStream(plat::TStream& ST);

    const plat::String Name; // the language code, the key
    using THyphenDictionary = TQzTypedObjectDictionary<TQzHyphenItem, &TQzHyphenItem::Word>;
    // Made on first use.
    THyphenDictionary* Hyphen() const { return FHyphen.get(); }

private:
    std::unique_ptr<THyphenDictionary> FHyphen;
};

namespace detail {
// The drawing unit's shutdown frees the languages.
void FreeLanguages();
} // namespace detail

} // namespace qz
