// The system and mathematics functions and constants of the standard
// library.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cmath>
#include <fstream>
#include <random>

#include "platform/threads/clock.h"
#include "platform/text/codepage.h"
#include "qzscriptparse/library/library.h"
#include "qzutils/numtext.h"

namespace qz {

using namespace plat;

namespace {

// The program's command line, read once.
const std::vector<String>& CommandLine()
{
    // The initializer of a local static runs once, even with several threads calling. The kernel
    // ends each argument with a zero byte, which serves as the line separator here; the program's
    // name comes first. If the file can't be opened, the list stays empty.
    static const std::vector<String> args = [] {
        std::vector<String> r;
        std::ifstream f("/proc/self/cmdline", std::ios::binary);
        std::string a;
        while (std::getline(f, a, '\0'))
            r.push_back(UTF8ToString(a));
        return r;
    }();
    return args;
}

std::mt19937& Rng()
{
    // One generator per thread, so no lock is needed. The seed is fixed, so until Randomize is
    // called a thread draws the same sequence in every run.
    thread_local std::mt19937 rng(5489u);
    return rng;
}

// Takes the error code by value, so callers must pass errno right after the failed call, before
// another call can change it.
[[noreturn]] void InOutError(int Code)
{
    throw EOSError(Code, UTF8ToString(std::strerror(Code)));
}

// Digit is a power of ten: -2 rounds to hundredths, 2 to hundreds. The two modes differ on ties:
// 250 with Digit 2 scales to 2.5, which the simple mode takes up to 300 and the other to the even
// neighbour, 200. In the simple mode ties go upward for negative values too, so -250 gives -200.
double RoundToDigit(double V, int Digit, bool Simple)
{
    const double f = std::pow(10.0, Digit);
    if (Simple)
        return std::floor(V / f + 0.5) * f;
    return double(numtext::RoundHalfEven(V / f)) * f;
}

} // namespace

void TQzScriptGlobal::RegisterSystemFunctions()
{
    // nil is an object variant holding a null pointer, Null is the variant's own null state; they
    // are separate values.
    RegisterConst(u"nil", ObjectToVariant(nullptr));
    RegisterConst(u"Null", Variant::Null());
    RegisterConst(u"MaxInt", Variant(int32_t(0x7FFFFFFF)));
    RegisterConst(u"MaxWord", Variant(int32_t(0xFFFF)));
    RegisterConst(u"MaxCurrency", Variant::FromCurrencyUnits(INT64_MAX));
    RegisterConst(u"Pi", Variant(3.141592653589793));
    // The line break is a carriage return and a line feed, whatever the platform uses.
    RegisterConst(u"sLineBreak", Variant(String(u"\r\n")));

    RegisterRoutine(u"Abs(X: double): double", +[](double x) { return std::fabs(x); });
    RegisterRoutine(u"ArcTan(X: Extended): Extended;", +[](double x) { return std::atan(x); });
    RegisterRoutine(u"Cos(X: Extended): Extended", +[](double x) { return std::cos(x); });
    RegisterRoutine(u"Exp(X: Extended): Extended", +[](double x) { return std::exp(x); });
    // The fraction keeps the sign of the argument: -1.25 gives -0.25.
    RegisterRoutine(u"Frac(X: Extended): Extended", +[](double x) { return x - std::trunc(x); });
    RegisterRoutine(u"Ln(X: Extended): Extended", +[](double x) { return std::log(x); });
    RegisterRoutine(u"Sqrt(X: Extended): Extended;", +[](double x) { return std::sqrt(x); });
    RegisterRoutine(u"Sin(X: Extended): Extended", +[](double x) { return std::sin(x); });
    RegisterRoutine(u"Tangent(X: Extended): Extended", +[](double x) { return std::tan(x); });
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; Trunc just cuts towards zero.
    RegisterRoutine(u"Round(X: double): integer", +[](double x) { return int32_t(numtext::RoundHalfEven(x)); });
    RegisterRoutine(u"Trunc(X: double): integer", +[](double x) { return int32_t(std::trunc(x)); });
    RegisterRoutine(u"Sqr(X: double): double;", +[](double x) { return x * x; });
    RegisterRoutine(u"Pi(): double", +[] { return 3.141592653589793; });

    RegisterRoutine(u"char(c: integer): char", +[](int32_t c) { return char16_t(c); });
    RegisterRoutine(u"Ord(c: char): integer", +[](char16_t c) { return int32_t(c); });
    RegisterRoutine(u"Odd(X: integer): boolean", +[](int32_t x) { return (x & 1) != 0; });
    // Pred and Succ calculate unsigned because signed overflow is undefined in C++; the ends wrap,
    // so Succ(2147483647) gives -2147483648.
    RegisterRoutine(u"Pred(x: integer): integer", +[](int32_t x) { return int32_t(uint32_t(x) - 1u); });
    RegisterRoutine(u"Succ(x: integer): integer", +[](int32_t x) { return int32_t(uint32_t(x) + 1u); });
    RegisterRoutine(u"Swap(x: integer): integer",
        +[](int32_t x) { return int32_t((uint32_t(x) & 0xFFFF0000u) | ((uint32_t(x) & 0xFF) << 8) | ((uint32_t(x) >> 8) & 0xFF)); });
    // Empty and null variants become 0 here, and an empty string in the next routine, without
    // reaching the conversion.
    RegisterRoutine(u"Integer(v: variant): Integer",
        +[](const Variant& v) { return v.IsEmptyOrNull() ? int32_t(0) : v.AsInteger(); });
    RegisterRoutine(u"string(v: variant): string",
        +[](const Variant& v) { return v.IsEmptyOrNull() ? String() : v.AsString(); });
    RegisterRoutine(u"Copy(s: string; Index: integer; Count: integer = 2147483647): string",
        +[](const String& s, int32_t index, int32_t count) {
            // Positions count from 1. A smaller index is raised to 1 without shortening the count,
            // so Copy("abc", 0, 2) gives "ab".
            if (index < 1)
                index = 1;
            // Needed before substr, which throws when the start lies beyond the end. A count that
            // is too large is harmless, which is why the default can mean the rest of the text.
            if (count <= 0 || size_t(index) > s.size())
                return String();
            return s.substr(size_t(index - 1), size_t(count));
        });
    RegisterRoutine(u"Pos(const Substr, Str: string): integer;",
        +[](const String& sub, const String& s) { return int32_t(Pos(sub, s)); });
    // An offset below 1 gives 0 without a search.
    RegisterRoutine(u"PosEx(const Substr, Str: string; Offset: integer): integer;",
        +[](const String& sub, const String& s, int32_t offset) { return int32_t(offset < 1 ? 0 : Pos(sub, s, offset)); });
    // Reseeds the generator of the calling thread only.
    RegisterRoutine(u"Randomize()", +[] { Rng().seed(uint32_t(GetTickCountMs())); });
    RegisterRoutine(u"Random(ARange: integer): integer", +[](int32_t range) {
        // The distribution requires its upper bound not to lie below the lower one, so a range of
        // zero or less is answered with 0. Otherwise the result runs from 0 to the range minus 1.
        if (range <= 0)
            return int32_t(0);
        return int32_t(std::uniform_int_distribution<int32_t>(0, range - 1)(Rng()));
    });
    // With a result type, so that the count reaches the script.
    RegisterRoutine(u"ParamCount(): integer", +[] { return int32_t(CommandLine().size()) - 1; });
    // Index 0 is the program itself, which ParamCount leaves out, so the last valid index equals
    // ParamCount. Others give an empty string.
    RegisterRoutine(u"ParamStr(Index: integer): string", +[](int32_t i) {
        return i >= 0 && size_t(i) < CommandLine().size() ? CommandLine()[size_t(i)] : String();
    });
    RegisterRoutine(
        u"MkDir(s: string)",
        +[](const String& s) {
            // Makes one level only, unlike ForceDirectories, and raises an error if the directory
            // exists. The process's umask reduces the permissions.
            if (mkdir(StringToUTF8(s).c_str(), 0777) != 0)
                InOutError(errno);
        },
        tgSystem);
    RegisterRoutine(
        u"RmDir(s: string)",
        +[](const String& s) {
            // Succeeds only on an empty directory.
            if (rmdir(StringToUTF8(s).c_str()) != 0)
                InOutError(errno);
        },
        tgSystem);
    RegisterMagicFunc(u"Sleep", SleepBuiltin, 1, u"procedure Sleep(x: integer)");
    RegisterRoutine(u"UTF8Encode(s: string): ansistring", +[](const String& s) {
        const std::string u = StringToUTF8(s);
        String r;
        // Every UTF-8 byte becomes one character, so an e with acute accent turns into the two
        // characters 0xC3 and 0xA9. The unsigned type keeps bytes from 0x80 up from being
        // sign-extended.
        for (unsigned char c : u)
            r += char16_t(c);
        return r;
    });
    RegisterRoutine(u"UTF8Decode(s: string): string", +[](const String& s) {
        std::string bytes;
        for (char16_t c : s)
            bytes += char(c < 256 ? c : '?');
        return UTF8ToString(bytes);
    });
}

void TQzScriptGlobal::RegisterMathFunctions()
{
    // Ceil and Floor round by direction, not by size: -1.5 gives -1 and -2.
    RegisterRoutine(u"Ceil(X: double): integer", +[](double x) { return int32_t(std::ceil(x)); });
    RegisterRoutine(u"Floor(X: double): integer", +[](double x) { return int32_t(std::floor(x)); });
    RegisterRoutine(u"Power(Base, Exponent: Extended): Extended;", +[](double b, double e) { return std::pow(b, e); });
    RegisterRoutine(u"Sign(AValue: double): integer;", +[](double x) { return int32_t(x > 0 ? 1 : x < 0 ? -1 : 0); });
    // Both routines share RoundToDigit and differ only in the flag that settles ties; without a
    // second argument they round to hundredths.
    RegisterRoutine(u"RoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
        +[](double v, int32_t d) { return RoundToDigit(v, d, false); });
    RegisterRoutine(u"SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
        +[](double v, int32_t d) { return RoundToDigit(v, d, true); });
}

} // namespace qz
