/*
 * Adapts a Hunspell dictionary to the editor's spell checker interface. The factory looks for both
 * dictionary files before it builds the checker, which then turns words into UTF-8 for Hunspell
 * and its suggestions back into the platform's strings.
 */
#include "hunspellchecker.h"

#include <hunspell/hunspell.hxx>
#include <sys/stat.h>

#include <string>

#include "platform/text/ustring.h"

namespace {

const char* const AffFile = "/usr/share/hunspell/en_US.aff";
const char* const DicFile = "/usr/share/hunspell/en_US.dic";

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool FileExists(const char* Path)
{
    struct stat st;
    return stat(Path, &st) == 0 && S_ISREG(st.st_mode);
}

// The dictionary is UTF-8, as Debian ships it; words go in and out as such.
class THunspellChecker : public qz::IQzSpellChecker {
public:
    THunspellChecker()
        : FSpeller(AffFile, DicFile)
    {
    }

    bool Check(const plat::String& Word, int) override { return FSpeller.spell(plat::StringToUTF8(Word)); }

    std::vector<plat::String> Suggestions(const plat::String& Word, int) override
    {
        std::vector<plat::String> r;
        for (const std::string& s : FSpeller.suggest(plat::StringToUTF8(Word)))
            r.push_back(plat::UTF8ToString(s));
        return r;
    }

    // hunspell proposes no automatic corrections.
    bool Correction(const plat::String&, plat::String&, int) override { return false; }

    void Add(const plat::String& Word) override { FSpeller.add(plat::StringToUTF8(Word)); }

private:
    Hunspell FSpeller;
};

} // namespace

std::shared_ptr<qz::IQzSpellChecker> CreateHunspellChecker(std::string& Missing)
{
    // Text left by the caller would otherwise count as a missing file below and give nullptr.
    Missing.clear();
    // With both files absent, Missing holds the .aff path, a comma and space, then the .dic path.
    for (const char* f : { AffFile, DicFile })
        if (!FileExists(f))
            Missing += (Missing.empty() ? "" : ", ") + std::string(f);
    if (!Missing.empty())
        return nullptr;
    return std::make_shared<THunspellChecker>();
}
