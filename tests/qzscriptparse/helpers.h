#pragma once
// Small helpers of the script engine tests.

#include <gtest/gtest.h>

#include <memory>

#include "qzscriptparse/qzscriptparse.h"

namespace qztest {

using plat::String;
using plat::Variant;

inline String U8(const char* s)
{
    return plat::UTF8ToString(s);
}

// A parser over the text, parsed and run.
inline std::unique_ptr<qz::TQzScriptParser> RunScript(const char* Source)
{
    auto p = std::make_unique<qz::TQzScriptParser>(U8(Source));
    p->Parse();
    p->Run();
    return p;
}

inline Variant Value(const char* Source, const char16_t* Var)
{
    return RunScript(Source)->GetVar(Var);
}

// The message of the script exception the text raises when parsed and run.
inline std::string ErrorOf(const char* Source)
{
    try {
        RunScript(Source);
    } catch (const plat::Exception& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "(no error)";
}

} // namespace qztest
