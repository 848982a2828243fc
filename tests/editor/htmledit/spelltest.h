#pragma once
// A spell checker that knows which words are wrong and what it proposes
// for them, installed into the process's slot for one test.

#include <map>
#include <set>

#include "qzeditcore/editservices.h"

namespace qz::test {

class TFakeSpellChecker : public IQzSpellChecker {
public:
    std::set<plat::String> Wrong;
    std::map<plat::String, std::vector<plat::String>> Proposals;
    std::vector<plat::String> Added;
    bool Check(const plat::String& Word, int) override { return !Wrong.count(Word); }
    std::vector<plat::String> Suggestions(const plat::String& Word, int) override
    {
        auto it = Proposals.find(Word);
        return it == Proposals.end() ? std::vector<plat::String>() : it->second;
    }
    std::map<plat::String, plat::String> Corrections;
    bool Correction(const plat::String& Word, plat::String& NewWord, int) override
    {
        auto it = Corrections.find(Word);
        if (it == Corrections.end())
            return false;
        NewWord = it->second;
        return true;
    }
    void Add(const plat::String& Word) override
    {
        Added.push_back(Word);
        Wrong.erase(Word);
    }
};

// Installs the checker for the scope of the object.
struct TSpellSlot {
    std::shared_ptr<TFakeSpellChecker> Checker = std::make_shared<TFakeSpellChecker>();
    explicit TSpellSlot(std::initializer_list<plat::String> WrongWords)
    {
        Checker->Wrong = WrongWords;
        QzSpellChecker = Checker;
    }
    ~TSpellSlot() { QzSpellChecker.reset(); }
};

} // namespace qz::test
