#pragma once
// Runs xmllint (libxml2) over documents our writers made, as an independent
// judge of well-formedness and of path results.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/programs.h"

namespace xmltest {

class TXmllint {
public:
    TXmllint()
        : FProgram(qztest::FindProgram("xmllint"))
    {
        if (FProgram.empty())
            return;
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzxml-lint-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            FDir = tmpl;
    }
    ~TXmllint()
    {
        if (!FDir.empty())
            std::filesystem::remove_all(FDir);
    }
    TXmllint(const TXmllint&) = delete;
    TXmllint& operator=(const TXmllint&) = delete;

    bool Available() const { return !FProgram.empty() && !FDir.empty(); }

    // xmllint's standard output for `args` over `document` (UTF-8 bytes);
    // its exit code in `rc`, its error output in `errors`.
    std::string Run(const std::string& args, const std::string& document, int& rc, std::string* errors = nullptr)
    {
        const std::string doc = FDir + "/doc.xml", err = FDir + "/err.txt";
        std::ofstream(doc, std::ios::binary) << document;
        const std::string cmd = "'" + FProgram + "' " + args + " '" + doc + "' 2>'" + err + "'";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            rc = -1;
            return out;
        }
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        const int status = pclose(p);
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (errors) {
            std::ifstream in(err, std::ios::binary);
            errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }

    // Whether xmllint reads the document without an error; its messages
    // otherwise.
    bool WellFormed(const std::string& document, std::string& errors)
    {
        int rc;
        Run("--noout", document, rc, &errors);
        return rc == 0 && errors.empty();
    }

    // A path quoted for the shell.
    static std::string Quoted(const std::string& s)
    {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

private:
    std::string FProgram;
    std::string FDir;
};

} // namespace xmltest
