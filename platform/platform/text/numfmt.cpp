/*
 * Turns doubles into text and text into doubles with std::to_chars and std::from_chars, so digits
 * do not depend on the process locale. The general and pattern formatters start from a decimal
 * digit string plus an exponent; the fixed and exponent ones reuse the library's text directly. A
 * pattern is handled in order: pick the section for the value's sign, scan it into a shape, round
 * the digits to that shape, then walk the same section again to write them. The scan and the final
 * walk must read quotes, points and exponents alike, or digits land in the wrong places. The only
 * state kept between calls is the "C" locale object in ParseDecimal.
 */
#include "platform/text/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <vector>

namespace plat {

namespace {

// Widens char by char without decoding, so it fits only ASCII, which is what the digits, signs and
// exponents built here are.
String Widen(std::string_view s)
{
    return String(s.begin(), s.end());
}

// Decimal digits of |v| rounded to `sig` significant digits, and the decimal
// exponent of the first digit. v must be finite and non-zero.
void SigDigits(double v, int sig, std::string& digits, int& exp10)
{
    char buf[64];
    // One digit stands before the point, so sig - 1 follow it: 1234.5 with sig 3 gives "1.23e+03",
    // hence digits "123" and exponent 3. Rounding up to the next power of ten is already in that
    // exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, sig - 1);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    exp10 = std::atoi(s.c_str() + e + 1);
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
}

String NonFinite(double v)
{
    // NaN compares false with everything, so without this test first it would come out as "INF".
    if (std::isnan(v))
        return u"NAN";
    return v < 0 ? u"-INF" : u"INF";
}

} // namespace

String FormatFloatGeneral(double v, int precision)
{
    if (!std::isfinite(v))
        return NonFinite(v);
    // SigDigits needs a non-zero value; negative zero also ends here and loses its sign.
    if (v == 0)
        return u"0";
    if (precision < 1)
        precision = 1;
    // 17 significant digits are enough to tell any two doubles apart.
    if (precision > 17)
        precision = 17;
    std::string d;
    int e;
    SigDigits(v, precision, d, e);
    // One digit must stay, since the layouts below read the first digit.
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    std::string out = v < 0 ? "-" : "";
    // Here e is the exponent after rounding. With precision 15, 0.00015 has digits "15" and e =
    // -4, giving "0." + "000" + "15"; 1500 has "15" and e = 3, so two zeros are appended; 1E20
    // fails e < precision and goes to the scientific form.
    if (e < precision && e >= -4) {
        if (e < 0) {
            out += "0.";
            out.append(size_t(-e - 1), '0');
            out += d;
        } else {
            if (int(d.size()) <= e + 1) {
                out += d;
                out.append(size_t(e + 1 - int(d.size())), '0');
            } else {
                out += d.substr(0, size_t(e + 1));
                out += '.';
                out += d.substr(size_t(e + 1));
            }
        }
    } else {
        out += d.substr(0, 1);
        if (d.size() > 1) {
            out += '.';
            out += d.substr(1);
        }
        out += 'E';
        out += std::to_string(e);
    }
    return Widen(out);
}

String FormatFloatFixed(double v, int decimals)
{
    if (!std::isfinite(v))
        return NonFinite(v);
    // The largest double has 309 integer digits, so 400 leaves room for a moderate number of
    // decimals. When the text does not fit, to_chars reports an error and the general form is
    // returned instead.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (r.ec != std::errc())
        return FormatFloatGeneral(v, 15);
    return Widen(std::string_view(buf, size_t(r.ptr - buf)));
}

String FormatFloatExponent(double v, int precision)
{
    if (!std::isfinite(v))
        return NonFinite(v);
    if (precision < 1)
        precision = 1;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    int ex = std::atoi(s.c_str() + e + 1);
    std::string es = std::to_string(std::abs(ex));
    // The exponent is padded to at least three digits after its sign is taken off: 1234.5 with
    // precision 3 gives "1.23E+003".
    while (es.size() < 3)
        es.insert(es.begin(), '0');
    return Widen(mant + "E" + (ex < 0 ? "-" : "+") + es);
}

// On failure v keeps its old value, because the result is assigned only after the whole text has
// been accepted.
bool ParseDecimal(std::string_view s, double& v)
{
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars does not accept a leading plus, so it is skipped here; a "+" alone is then
    // refused as empty.
    if (*b == '+')
        ++b;
    if (b == e)
        return false;
    double r;
    auto res = std::from_chars(b, e, r);
    // from_chars leaves r unset when the value is out of range, but res.ptr still marks the end of
    // the number, so the check below goes on refusing trailing text. "1e999" is accepted as
    // infinity.
    if (res.ec == std::errc::result_out_of_range) {
        // Follow strtod: overflow gives infinity, underflow zero. It reads in
        // the "C" locale, so that "." stays the decimal point.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        // The copy supplies the terminating null that strtod_l needs and a string_view does not
        // promise.
        r = strtod_l(std::string(b, e).c_str(), nullptr, cLocale);
        res.ec = std::errc();
    }
    if (res.ec != std::errc() || res.ptr != e)
        return false;
    v = r;
    return true;
}

namespace {

// Quote marks stay in the sections because the later passes need them to recognise literals; a
// semicolon inside quotes does not split. There is at least one section even for an empty pattern,
// so the caller may read the first unchecked.
std::vector<String> SplitSections(StringView p)
{
    std::vector<String> out(1);
    char16_t quote = 0;
    for (char16_t c : p) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.emplace_back();
            continue;
        }
        out.back().push_back(c);
    }
    return out;
}

// Rounds the decimal digits of |v| (15 significant digits first, which is
// what users see) half up at `decimals` fraction digits; returns the integer
// and fraction digit strings.
void RoundFixed(double v, int decimals, std::string& ip, std::string& fp)
{
    // A zero result is an empty integer string and a fraction of zeros; the caller pads the
    // integer part. `decimals` must not be negative.
    ip.clear();
    fp.assign(size_t(decimals), '0');
    if (v == 0 || !std::isfinite(v))
        return;
    std::string d;
    int e;
    // Going through 15 decimal digits hides binary noise: 1.005 is stored slightly below its
    // written value, yet its digits are 1005 and zeros, so two decimals give "1" and "01".
    SigDigits(v, 15, d, e);
    // Place digits: position k of d has weight 10^(e-k).
    int nInt = e + 1;
    std::vector<int> digs; // integer digits then fraction digits up to `decimals`
    int total = (nInt > 0 ? nInt : 0) + decimals;
    digs.assign(size_t(total), 0);
    int roundDigit = 0;
    for (int k = 0; k < int(d.size()); ++k) {
        int w = e - k; // weight exponent
        int idx = (nInt > 0 ? nInt : 0) - 1 - w;
        // Only the first digit past the kept ones decides the rounding; later ones are dropped. A
        // value too small to reach that place leaves roundDigit at 0.
        if (idx >= 0 && idx < total)
            digs[size_t(idx)] = d[size_t(k)] - '0';
        else if (idx == total)
            roundDigit = d[size_t(k)] - '0';
    }
    // The carry runs left through nines. If it passes the front, a new leading 1 is inserted: 9.99
    // at one decimal goes from 9,9 to 1,0,0, read as "10" and "0". This also covers 0.5 at no
    // decimals, where the list starts empty.
    if (roundDigit >= 5) {
        int i = total - 1;
        while (i >= 0 && digs[size_t(i)] == 9)
            digs[size_t(i--)] = 0;
        if (i >= 0)
            digs[size_t(i)]++;
        else
            digs.insert(digs.begin(), 1), ++nInt, ++total;
    }
    int intCount = total - decimals;
    for (int i = 0; i < intCount; ++i)
        ip.push_back(char('0' + digs[size_t(i)]));
    size_t z = ip.find_first_not_of('0');
    ip = z == std::string::npos ? std::string() : ip.substr(z);
    for (int i = 0; i < decimals; ++i)
        fp[size_t(i)] = char('0' + digs[size_t(intCount + i)]);
}

// What the placeholders of one pattern section ask for.
struct TPatternShape {
    // IntMin counts integer placeholders from the first "0" on, FracMin the fraction places up to
    // the last "0". "#,##0.0#" gives IntPlaces 4, IntMin 1, FracMin 1 and FracMax 2.
    int IntPlaces = 0, IntMin = 0, FracMin = 0, FracMax = 0, ExpMin = 0;
    bool Thousands = false, Sci = false, SciPlus = false;
    char16_t SciChar = u'E';
};

// The section that formats v: the second for a negative value, the third
// for zero, when given and not empty; else the first. `negative`: the second
// was chosen (it writes its own sign).
String ChooseSection(StringView pattern, double v, bool& negative)
{
    // The choice uses the value before rounding, so -0.001 takes the negative section even if it
    // will print as zero.
    std::vector<String> secs = SplitSections(pattern);
    negative = false;
    if (v < 0 && secs.size() > 1 && !secs[1].empty()) {
        negative = true;
        return secs[1];
    }
    if (v == 0 && secs.size() > 2 && !secs[2].empty())
        return secs[2];
    return secs[0];
}

TPatternShape ScanPattern(const String& sec)
{
    TPatternShape p;
    bool seenPoint = false, seenZeroInt = false;
    char16_t quote = 0;
    for (size_t i = 0; i < sec.size(); ++i) {
        char16_t c = sec[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (p.Sci) {
            // Tested before the ordinary placeholders, so that zeros after the exponent mark set
            // its width and do not count as mantissa digits.
            if (c == u'0')
                ++p.ExpMin;
        } else if (c == u'0' || c == u'#') {
            if (!seenPoint) {
                ++p.IntPlaces;
                if (c == u'0')
                    seenZeroInt = true;
                if (seenZeroInt)
                    ++p.IntMin;
            } else {
                ++p.FracMax;
                if (c == u'0')
                    p.FracMin = p.FracMax;
            }
        } else if (c == u'.') {
            seenPoint = true;
        } else if (c == u',') {
            p.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < sec.size() && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
            // An "E" without a sign after it does not get here and remains a literal.
            p.Sci = true;
            p.SciChar = c;
            p.SciPlus = sec[i + 1] == u'+';
            ++i;
        }
    }
    return p;
}

// The digits of |v| rounded as the shape asks: integer and fraction digits
// and, in scientific form, the exponent. The fraction loses trailing zeros
// beyond FracMin; the integer part is padded to IntMin.
void PatternDigits(double v, const TPatternShape& p, std::string& ip, std::string& fp, int& exponent)
{
    const double a = std::fabs(v);
    exponent = 0;
    if (p.Sci && a != 0) {
        int mantDigits = p.IntPlaces > 0 ? p.IntPlaces : 1;
        // The exponent is chosen so that the mantissa fills the integer placeholders: 12345 under
        // "00.0E+0" gives 4 - 1 = 3 and a mantissa of 12.345, written "12.3E+3".
        exponent = int(std::floor(std::log10(a))) - (mantDigits - 1);
        double m = a / std::pow(10.0, exponent);
        RoundFixed(m, p.FracMax, ip, fp);
        // Rounding can add an integer digit. 9.99 under "0.0E+0" first rounds to 10.0; raising the
        // exponent and rounding 0.999 again gives "1.0E+1".
        if (int(ip.size()) > mantDigits) {
            ++exponent;
            RoundFixed(a / std::pow(10.0, exponent), p.FracMax, ip, fp);
        }
    } else {
        RoundFixed(a, p.FracMax, ip, fp);
    }
    while (int(fp.size()) > p.FracMin && !fp.empty() && fp.back() == '0')
        fp.pop_back();
}

} // namespace

String FormatFloatPattern(StringView pattern, double v, char16_t decimalSep, char16_t thousandSep)
{
    if (!std::isfinite(v))
        return NonFinite(v);
    bool negSection;
    const String sec = ChooseSection(pattern, v, negSection);
    if (sec.empty())
        return FormatFloatGeneral(v, 15);
    const TPatternShape shape = ScanPattern(sec);
    std::string ip, fp;
    int exponent;
    PatternDigits(v, shape, ip, fp, exponent);
    // Must be taken before the padding below, which makes the integer part non-empty. It keeps
    // -0.001 under "0.00" from printing a minus sign.
    bool isZero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    while (int(ip.size()) < shape.IntMin)
        ip.insert(ip.begin(), '0');

    // The section again, its placeholders replaced by the digits.
    String out;
    // A minus is owed only when the first section formats a negative value that did not round to
    // zero. It is written lazily, just before the number, so literals ahead stay in front: -5
    // under "$0.00" gives "$-5.00".
    bool signDone = !(v < 0 && !negSection && !isZero);
    auto emitSign = [&] {
        if (!signDone) {
            out.push_back(u'-');
            signDone = true;
        }
    };
    int intIdx = 0; // placeholders of the integer part seen so far
    int fracIdx = 0; // fraction placeholders seen so far
    bool pointDone = false;
    char16_t quote = 0;
    bool seenPoint = false;
    // Negative when there are more placeholders than digits; the leading placeholders then write
    // nothing. For 5 under "##0" it is -2, and only the third placeholder maps to index 0.
    int extra = int(ip.size()) - shape.IntPlaces; // digits beyond the placeholders go to the first one
    auto emitIntDigit = [&](int pos) {
        // pos: index into ip of the digit to write; groups counted from the right
        out.push_back(char16_t(ip[size_t(pos)]));
        int fromRight = int(ip.size()) - 1 - pos;
        if (shape.Thousands && fromRight > 0 && fromRight % 3 == 0)
            out.push_back(thousandSep);
    };
    for (size_t i = 0; i < sec.size(); ++i) {
        char16_t c = sec[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            emitSign();
            if (!seenPoint) {
                // The first placeholder also takes the surplus digits: 1234 under "0.0" writes 123
                // and then its own 4.
                if (intIdx == 0)
                    for (int k = 0; k < extra; ++k)
                        emitIntDigit(k);
                int pos = extra + intIdx;
                if (pos >= 0 && pos < int(ip.size()))
                    emitIntDigit(pos);
                ++intIdx;
            } else {
                if (fracIdx < int(fp.size())) {
                    // The point waits for the first fraction digit, so 5 under "0.##" gives "5"
                    // with no point left hanging.
                    if (!pointDone) {
                        out.push_back(decimalSep);
                        pointDone = true;
                    }
                    out.push_back(char16_t(fp[size_t(fracIdx)]));
                }
                ++fracIdx;
            }
        } else if (c == u'.') {
            // With no integer placeholder before the point, the integer digits are written here:
            // 12.5 under ".00" gives "12.50", and 0.5 gives ".50" because its integer part is
            // empty.
            if (!seenPoint && intIdx == 0 && shape.IntPlaces == 0) {
                emitSign();
                for (int k = 0; k < int(ip.size()); ++k)
                    emitIntDigit(k);
            }
            seenPoint = true;
        } else if (c == u',') {
            // grouping is applied while writing digits
        } else if ((c == u'E' || c == u'e') && shape.Sci && i + 1 < sec.size()
            && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
            out.push_back(shape.SciChar);
            if (exponent < 0)
                out.push_back(u'-');
            else if (shape.SciPlus)
                out.push_back(u'+');
            std::string es = std::to_string(std::abs(exponent));
            while (int(es.size()) < shape.ExpMin)
                es.insert(es.begin(), '0');
            out += Widen(es);
            ++i;
            // The exponent's placeholders have been used already; left in place, the loop would
            // take them for mantissa digits.
            while (i + 1 < sec.size() && (sec[i + 1] == u'0' || sec[i + 1] == u'#'))
                ++i;
        } else {
            out.push_back(c);
        }
    }
    // A section with neither integer placeholders nor a point gets the integer digits after its
    // literals.
    if (shape.IntPlaces == 0 && !seenPoint) {
        emitSign();
        for (int k = 0; k < int(ip.size()); ++k)
            emitIntDigit(k);
    }
    return out;
}

} // namespace plat
