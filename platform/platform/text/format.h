#pragma once
// Run-time-library style message formatting: Format(u"Line %d position %d", {l, p}).
// Supported: %d %u %x %X %s %c %f %e %g %n %%, with optional "-", width and
// ".precision" ("%5.2f", "%-8s", "%.3d"). Numbers use "." whatever the locale.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/text/ustring.h"

namespace plat {

class FormatArg {
public:
    enum Kind { kInt, kUInt, kFloat, kStr };
    FormatArg(int v)
        : FKind(kInt)
        , FInt(v)
    {
    }
    FormatArg(long v)
        : FKind(kInt)
        , FInt(v)
    {
    }
    FormatArg(long long v)
        : FKind(kInt)
        , FInt(v)
    {
    }
    FormatArg(unsigned v)
        : FKind(kUInt)
        , FUInt(v)
    {
    }
    FormatArg(unsigned long v)
        : FKind(kUInt)
        , FUInt(v)
    {
    }
    FormatArg(unsigned long long v)
        : FKind(kUInt)
        , FUInt(v)
    {
    }
    FormatArg(double v)
        : FKind(kFloat)
        , FFloat(v)
    {
    }
    FormatArg(float v)
        : FKind(kFloat)
        , FFloat(v)
    {
    }
    FormatArg(char16_t c)
        : FKind(kStr)
        , FStr(1, c)
    {
    }
    FormatArg(String s)
        : FKind(kStr)
        , FStr(std::move(s))
    {
    }
    FormatArg(StringView s)
        : FKind(kStr)
        , FStr(s)
    {
    }
    FormatArg(const char16_t* s)
        : FKind(kStr)
        , FStr(s ? s : u"")
    {
    }
    FormatArg(const std::string& s)
        : FKind(kStr)
        , FStr(UTF8ToString(s))
    {
    }
    FormatArg(const char* s)
        : FKind(kStr)
        , FStr(UTF8ToString(s ? s : ""))
    {
    }

    Kind kind() const { return FKind; }
    int64_t asInt() const;
    double asFloat() const;
    const String& asStr() const { return FStr; }

private:
    Kind FKind;
    int64_t FInt = 0;
    uint64_t FUInt = 0;
    double FFloat = 0;
    String FStr;
};

String Format(StringView fmt, std::initializer_list<FormatArg> args);
// The same with arguments made at run time (script Format).
String FormatArgs(StringView fmt, const std::vector<FormatArg>& args);
String FormatArgs(StringView fmt, const FormatArg* argsBegin, const FormatArg* argsEnd);

} // namespace plat
