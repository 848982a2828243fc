#pragma once
// Switches the process to a locale whose decimal mark is a comma, so tests
// can show that number text never follows the user's locale. The locale is
// compiled into a temporary folder with localedef when the system lacks it.

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace qztest {

inline bool CommaDecimalActive()
{
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && std::string(lc->decimal_point) == ",";
}

class CommaLocale {
public:
    CommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        FSaved = old ? old : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            std::string dir = testing::TempDir() + "qz-locales";
            std::string cmd
                = "mkdir -p '" + dir + "' && localedef -i de_DE -c -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) {
                setenv("LOCPATH", dir.c_str(), 1);
                std::setlocale(LC_ALL, "de_DE.UTF-8");
            }
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, FSaved.c_str()); }
    bool Active() const { return CommaDecimalActive(); }

private:
    std::string FSaved;
};

} // namespace qztest
