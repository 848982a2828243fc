#pragma once
// The editor's spell checker for qzedit: hunspell with the system's
// American English dictionary. Words added from the spelling toolbar last
// as long as the program runs.

#include <memory>

#include "qzeditcore/editservices.h"

// Nil when the dictionary is not installed (its files are named then).
std::shared_ptr<qz::IQzSpellChecker> CreateHunspellChecker(std::string& Missing);
