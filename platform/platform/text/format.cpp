/*
 * Expands "%" conversions in a format string, with one forward pass over the text and one over the
 * arguments. Each conversion is read as flag, width, precision and letter, takes the next
 * argument, is turned into a body by its letter and is then padded to the width. Too few
 * arguments, an unknown letter or an argument of the wrong kind throw EConvertError, while surplus
 * arguments are ignored.
 */
#include "platform/text/format.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/text/numfmt.h"

namespace plat {

int64_t FormatArg::asInt() const
{
    switch (FKind) {
    case kInt: return FInt;
    // Values above the int64 range turn negative here; the casts back to uint64_t for %u and %x
    // restore the same bits.
    case kUInt: return int64_t(FUInt);
    // The fraction is cut off, so 2.9 gives 2.
    case kFloat: return int64_t(FFloat);
    default: throw EConvertError(u"Format argument is not a number");
    }
}

double FormatArg::asFloat() const
{
    switch (FKind) {
    case kInt: return double(FInt);
    case kUInt: return double(FUInt);
    case kFloat: return FFloat;
    default: throw EConvertError(u"Format argument is not a number");
    }
}

namespace {
// The width is a minimum: "42" in width 5 gets three spaces, and a longer body is never cut.
void Pad(String& out, const String& body, int width, bool left)
{
    int n = width - int(body.size());
    if (n > 0 && !left)
        out.append(size_t(n), u' ');
    out += body;
    if (n > 0 && left)
        out.append(size_t(n), u' ');
}

String WithThousands(const String& fixed)
{
    size_t start = (!fixed.empty() && fixed[0] == u'-') ? 1 : 0;
    size_t dot = fixed.find(u'.');
    size_t intEnd = dot == String::npos ? fixed.size() : dot;
    String r = fixed.substr(0, start);
    for (size_t i = start; i < intEnd; ++i) {
        // A comma goes where a multiple of three digits remains: "-1234567.89" becomes
        // "-1,234,567.89". The test against start keeps "123456" from beginning with one.
        if (i > start && (intEnd - i) % 3 == 0)
            r.push_back(u',');
        r.push_back(fixed[i]);
    }
    r += fixed.substr(intEnd);
    return r;
}
} // namespace

String Format(StringView fmt, std::initializer_list<FormatArg> args)
{
    return FormatArgs(fmt, args.begin(), args.end());
}

String FormatArgs(StringView fmt, const std::vector<FormatArg>& args)
{
    // An empty vector gives an empty range, which is fine until a conversion asks for an argument.
    return FormatArgs(fmt, args.data(), args.data() + args.size());
}

String FormatArgs(StringView fmt, const FormatArg* argsBegin, const FormatArg* argsEnd)
{
    String out;
    out.reserve(fmt.size() + 16);
    const FormatArg* arg = argsBegin;
    auto next = [&]() -> const FormatArg& {
        if (arg == argsEnd)
            throw EConvertError(u"Format '%s' invalid or incompatible with argument", { String(fmt) });
        return *arg++;
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        char16_t c = fmt[i];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (++i >= fmt.size())
            break;
        if (fmt[i] == u'%') {
            out.push_back(u'%');
            continue;
        }
        bool left = false;
        if (fmt[i] == u'-')
            left = true, ++i;
        // Widths and precisions past 99999 are refused: they overflow, or ask
        // for texts no caller means (format strings may come from scripts).
        auto number = [&]() {
            int n = 0;
            while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
                n = n * 10 + (fmt[i++] - u'0');
                // Tested after every digit, so n stays below a million and cannot overflow.
                if (n > 99999)
                    throw EConvertError(u"Format '%s' invalid or incompatible with argument", { String(fmt) });
            }
            return n;
        };
        // Missing digits read as 0, so -1 is what marks an absent precision; "%.f" has precision
        // 0, not the default.
        int width = number(), prec = -1;
        if (i < fmt.size() && fmt[i] == u'.') {
            ++i;
            prec = number();
        }
        // A conversion cut short by the end of the text is dropped and takes no argument.
        if (i >= fmt.size())
            break;
        char16_t t = UpperCharASCII(fmt[i]);
        const FormatArg& a = next();
        String body;
        switch (t) {
        case u'D': {
            int64_t v = a.asInt();
            // Negating as unsigned also works for the lowest int64, whose magnitude has no signed
            // form.
            String digits = UIntToStr(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
            // Precision counts digits without the sign: "%.3d" of -5 gives "-005".
            while (prec > 0 && int(digits.size()) < prec)
                digits.insert(digits.begin(), u'0');
            body = (v < 0 ? u"-" : u"") + digits;
            break;
        }
        case u'U': body = UIntToStr(uint64_t(a.asInt())); break;
        // The run-time library writes upper-case digits for %x and %X alike.
        case u'X': body = IntToHex(uint64_t(a.asInt()), prec > 0 ? prec : 1); break;
        case u'S':
            body = a.kind() == FormatArg::kStr
                ? a.asStr()
                : (a.kind() == FormatArg::kFloat ? FloatToStr(a.asFloat()) : IntToStr(a.asInt()));
            // For strings the precision is a maximum: "%.3s" of "hello" gives "hel".
            if (prec >= 0 && int(body.size()) > prec)
                body.resize(size_t(prec));
            break;
        case u'C': body = a.asStr().substr(0, 1); break;
        case u'F': body = FormatFloatFixed(a.asFloat(), prec < 0 ? 2 : prec); break;
        case u'N': body = WithThousands(FormatFloatFixed(a.asFloat(), prec < 0 ? 2 : prec)); break;
        case u'E': body = FormatFloatExponent(a.asFloat(), prec < 0 ? 15 : prec); break;
        case u'G': body = FormatFloatGeneral(a.asFloat(), prec < 0 ? 15 : prec); break;
        default: throw EConvertError(u"Format '%s' invalid or incompatible with argument", { String(fmt) });
        }
        Pad(out, body, width, left);
    }
    return out;
}

} // namespace plat
