#pragma once
// Switches the process to a locale whose decimal mark is a comma, so tests
// can show that number text never follows the user's locale. The locale is
// compiled into a temporary folder with localedef when the system lacks it.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        // Test programs run in parallel and share the folder: each compiles
        // into a private folder and moves the result into place in one step,
        // so that nobody reads half-written files. The locale is looked up
        // only once it is complete, since the C library remembers misses.
        std::string dir = testing::TempDir() + "qz-locales";
        std::string target = dir + "/de_DE.UTF-8";
        if (!Exists(target + "/LC_NUMERIC")) {
            std::string own = dir + ".build-" + std::to_string(getpid());
            std::string cmd = "mkdir -p '" + dir + "' '" + own + "' && localedef -i de_DE -c -f UTF-8 '" + own
                + "/de_DE.UTF-8' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0)
                std::rename((own + "/de_DE.UTF-8").c_str(), target.c_str()); // fails if another run won
            std::system(("rm -rf '" + own + "'").c_str());
        }
        if (Exists(target + "/LC_NUMERIC")) {
            setenv("LOCPATH", dir.c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, FSaved.c_str()); }
    bool Active() const { return CommaDecimalActive(); }

private:
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string FSaved;
};

} // namespace qztest
