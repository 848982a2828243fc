#pragma once
// Small helpers of the script engine tests.

#include <gtest/gtest.h>

#include <memory>

#include "qzscriptparse/qzscriptparse.h"
#include "qzxml/xmlnode.h"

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

// A debugger whose window requests do nothing: tests override the
// notifications they watch.
class TTestDebugger : public qz::TQzScriptDebugger {
public:
    bool Paused() override { return false; }
    std::vector<uint8_t> GetLinesAttributes(const String&) override { return {}; }
    void ToggleBreakpoint(const String&, int) override { }
    std::unique_ptr<qz::TQzXMLNode> GetBreakpoints() override { return nullptr; }
    void SetBreakpoint(const String&, int, int, const String&, const String&) override { }
    String GetDebugVariable(const String&) override { return String(); }
    String GetDebugObject(int64_t, int) override { return String(); }
    void ContinueExecution() override { }
    void RuntoCursor(const String&, int) override { }
    void RunUntilReturn() override { }
    void StepOver() override { }
    void TraceInto() override { }
    String Evaluate(const String&) override { return String(); }
    void GetStack(std::vector<String>&) override { }
};

} // namespace qztest
