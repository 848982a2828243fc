/*
 * Turns a text and a barcode kind into a bar string, and that into a width or an SVG picture. One
 * character of a bar string is one element: 0 to 3 are spaces, 5 to 8 full-height bars and A to D
 * short bars, the place within the group choosing one of the four widths in M. BarString checks
 * kind and text, sets M for the kind, then runs the encoder for it. Width and AsSVG read M, so a
 * bar string must be measured before another kind is built. EncodedText gives the characters a
 * symbol carries, through helpers the encoders share.
 */
#include "qzbarcode/barcode.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "qzutils/faststring.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Indexed by the number of the kind, so the order must be that of the TBarcodeKind values.
constexpr const char16_t* kKindNames[BarcodeKindCount] = {
    u"bkCode25interleaved",
    u"bkCode25industrial",
    u"bkCode25matrix",
    u"bkCode39",
    u"bkCode39Extended",
    u"bkCode128A",
    u"bkCode128B",
    u"bkCode128C",
    u"bkCode93",
    u"bkCode93Extended",
    u"bkCodeMSI",
    u"bkCodePostNet",
    u"bkCodeCodabar",
    u"bkCodeEAN8",
    u"bkCodeEAN13",
    u"bkCodeUPC_A",
    u"bkCodeUPC_E0",
    u"bkCodeUPC_E1",
    u"bkCodeUPC_Supp2",
    u"bkCodeUPC_Supp5",
    u"bkCodeEAN128A",
    u"bkCodeEAN128B",
    u"bkCodeEAN128C",
};

using K = TBarcodeKind;

[[noreturn]] void Invalid(StringView Code)
{
    throw EBarcodeException(u"Invalid barcode: " + String(Code));
}

// An empty text counts as digits: callers that need at least one digit test for that as well.
bool IsDigits(StringView s)
{
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The encoders of these kinds index their tables with the character minus "0" and no test of their
// own, so other characters must be refused first. Set C of Code 128 is absent because Code128
// checks its digits itself.
bool DigitsOnly(K Kind)
{
    switch (Kind) {
    case K::bkCode25interleaved:
    case K::bkCode25industrial:
    case K::bkCode25matrix:
    case K::bkCodeMSI:
    case K::bkCodePostNet:
    case K::bkCodeEAN8:
    case K::bkCodeEAN13:
    case K::bkCodeUPC_A:
    case K::bkCodeUPC_E0:
    case K::bkCodeUPC_E1:
    case K::bkCodeUPC_Supp2:
    case K::bkCodeUPC_Supp5:
        return true;
    default:
        return false;
    }
}

String PadLeft(StringView s, size_t n)
{
    String r(s);
    // Only ever lengthens: a text of n or more characters comes back whole, so callers with an
    // upper limit must test it themselves.
    if (r.size() < n)
        r.insert(0, n - r.size(), u'0');
    return r;
}

// The GTIN check digit: weights 3 and 1 from the rightmost digit.
char16_t Mod10(StringView Digits)
{
    // For 1234567 the sum from the right is 21+6+15+4+9+2+3 = 60. The outer modulo then turns 10 -
    // 0 into the digit 0.
    int sum = 0;
    int weight = 3;
    for (size_t i = Digits.size(); i-- > 0;) {
        sum += (Digits[i] - u'0') * weight;
        weight = 4 - weight;
    }
    return char16_t(u'0' + (10 - sum % 10) % 10);
}

// Appends module counts ("1".."4", bar first, alternating) as bar-string
// elements; Bar tells whether the next element is a bar.
void AddModules(String& Out, std::string_view Counts, bool& Bar)
{
    for (char c : Counts) {
        // Count "1" is the first width of its group, so "212222" starting with a bar becomes
        // "606161". Bar is the caller's variable and carries the alternation from one symbol to
        // the next.
        Out += char16_t((Bar ? u'5' : u'0') + (c - '1'));
        Bar = !Bar;
    }
}

// --- 2 of 5 ---------------------------------------------------------------------------

// Wide elements of each digit, five per digit.
constexpr const char* k2of5[10]
    = { "00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010" };

String Interleaved(StringView Digits)
{
    String d(Digits);
    // A digit without a partner gets a leading zero, which keeps the value.
    if (d.size() % 2)
        d.insert(0, 1, u'0');
    String r = u"5050";
    // The first digit of a pair sets the five bars, the second the five spaces between them. For
    // "12" the patterns 10001 and 01001 merge to "6051505061".
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        const char* a = k2of5[d[i] - u'0'];
        const char* b = k2of5[d[i + 1] - u'0'];
        for (int k = 0; k < 5; ++k) {
            r += a[k] == '1' ? u'6' : u'5';
            r += b[k] == '1' ? u'1' : u'0';
        }
    }
    return r + u"605";
}

String Industrial(StringView Digits)
{
    // Only the bars carry data here; each is followed by a narrow space. The digit 1, pattern
    // 10001, gives "6050505060".
    String r = u"606050";
    for (char16_t c : Digits)
        for (int k = 0; k < 5; ++k)
            r += k2of5[c - u'0'][k] == '1' ? u"60" : u"50";
    return r + u"605060";
}

String Matrix(StringView Digits)
{
    // Bars and spaces both carry data: elements 0, 2 and 4 are bars, 1 and 3 spaces. The digit 1
    // gives "60506", then a narrow gap that keeps its last bar apart from the next digit's first.
    // The "7" in the frame is a bar of the third width.
    String r = u"705050";
    for (char16_t c : Digits) {
        const char* p = k2of5[c - u'0'];
        for (int k = 0; k < 5; ++k)
            r += p[k] == '1' ? char16_t(k % 2 ? u'1' : u'6') : char16_t(k % 2 ? u'0' : u'5');
        r += u'0';
    }
    return r + u"70505";
}

// --- Code 39 --------------------------------------------------------------------------

constexpr std::u16string_view kCode39Chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
// Nine elements, bar first; "1" is wide.
constexpr const char* kCode39[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100",
};

void AddWideNarrow(String& Out, const char* Pattern)
{
    // Even places are bars, odd ones spaces, so a pattern of odd length starts and ends with a
    // bar. "000110100" becomes "505160605".
    for (int k = 0; Pattern[k]; ++k) {
        const bool bar = k % 2 == 0;
        const bool wide = Pattern[k] == '1';
        Out += bar ? (wide ? u'6' : u'5') : (wide ? u'1' : u'0');
    }
}

// The full-ASCII pairs of Code 39 for the codes 0..127.
String Code39Ascii(char16_t c)
{
    if (c == 0)
        return u"%U";
    if (c <= 26)
        return String(u"$") + char16_t(u'A' + c - 1);
    if (c <= 31)
        return String(u"%") + char16_t(u'A' + c - 27);
    // Must stand before the range test below, which would otherwise take "-" and "." too. "$",
    // "/", "+" and "%" are not let through here: they introduce pairs, so as data they become
    // pairs themselves, "$" turning into "/D".
    if (c == u' ' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return String(1, c);
    if (c >= u'!' && c <= u'/')
        return String(u"/") + char16_t(u'A' + c - u'!');
    if (c == u':')
        return u"/Z";
    if (c >= u';' && c <= u'?')
        return String(u"%") + char16_t(u'F' + c - u';');
    if (c == u'@')
        return u"%V";
    if (c >= u'[' && c <= u'_')
        return String(u"%") + char16_t(u'K' + c - u'[');
    if (c == u'`')
        return u"%W";
    if (c >= u'a' && c <= u'z')
        return String(u"+") + char16_t(u'A' + c - u'a');
    // Only the codes 123 to 127 are left: "{" gives "%P" and 127 gives "%T".
    return String(u"%") + char16_t(u'P' + c - u'{');
}

String Code39Expand(StringView Code)
{
    String r;
    for (char16_t c : Code) {
        if (c > 127)
            Invalid(Code);
        r += Code39Ascii(c);
    }
    return r;
}

// The data with its check character, as the symbol carries it.
String Code39Text(StringView Data, StringView Code, bool Check)
{
    // A character's value is its place in kCode39Chars. For "A1" the sum is 10 + 1 = 11, so the
    // check character is "B".
    int sum = 0;
    for (char16_t c : Data) {
        const size_t v = kCode39Chars.find(c);
        // "*" frames the symbol: inside the data a scanner would stop at it.
        if (v == StringView::npos || c == u'*')
            Invalid(Code);
        sum += int(v);
    }
    String r(Data);
    // The remainder is at most 42, one short of the "*" at place 43, so the check character can't
    // be the framing one.
    if (Check)
        r += kCode39Chars[size_t(sum % 43)];
    return r;
}

String Code39(StringView Text)
{
    // Text must have passed Code39Text, since the result of find is used as an index untested.
    // Entry 43 is the "*" that opens and closes the symbol. A narrow space parts neighbouring
    // characters, and none follows the last.
    String r;
    AddWideNarrow(r, kCode39[43]);
    r += u'0';
    for (char16_t c : Text) {
        AddWideNarrow(r, kCode39[kCode39Chars.find(c)]);
        r += u'0';
    }
    AddWideNarrow(r, kCode39[43]);
    return r;
}

// --- Code 128 -------------------------------------------------------------------------

constexpr const char* kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// A symbol stays in the one set its kind names; the encoder doesn't switch sets to shorten it.
enum class TSet { A, B, C };

TSet SetOf(K Kind)
{
    switch (Kind) {
    case K::bkCode128A:
    case K::bkCodeEAN128A:
        return TSet::A;
    case K::bkCode128B:
    case K::bkCodeEAN128B:
        return TSet::B;
    default:
        return TSet::C;
    }
}

bool IsEAN128(K Kind)
{
    return Kind == K::bkCodeEAN128A || Kind == K::bkCodeEAN128B || Kind == K::bkCodeEAN128C;
}

// The value of a character in set A or B; -1 when the set has none.
int Code128Value(char16_t c, TSet Set)
{
    // The special symbols (FNC1..4, shifts) by the codes 195..202.
    if (c >= 195 && c <= 202)
        return c - 100;
    // Sets A and B agree on the codes 32 to 95, values 0 to 63. They differ in the values 64 to
    // 95: control characters in A, the codes 96 to 127 in B.
    if (c >= 32 && c <= 95)
        return c - 32;
    if (Set == TSet::A && c < 32)
        return c + 64;
    if (Set == TSet::B && c >= 96 && c <= 127)
        return c - 32;
    return -1;
}

String Code128(K Kind, String Data, bool Check10, StringView Code)
{
    // Data is the encoder's own copy and may grow below; Code stays the text as given, for the
    // error message.
    const TSet set = SetOf(Kind);
    const bool ean = IsEAN128(Kind);
    // The check digit goes on before set C forms its pairs, because it changes whether the length
    // is odd.
    if (ean && Check10) {
        if (!IsDigits(Data) || Data.empty())
            Invalid(Code);
        Data += Mod10(Data);
    }
    std::vector<int> values;
    // The start symbol also tells the scanner which set follows.
    values.push_back(set == TSet::A ? 103 : set == TSet::B ? 104 : 105);
    // Value 102 is FNC1; directly after the start symbol it marks the content as GS1-128. It takes
    // part in the checksum like any other symbol.
    if (ean)
        values.push_back(102);
    if (set == TSet::C) {
        if (!IsDigits(Data))
            Invalid(Code);
        // Set C packs two digits into a symbol, so an odd count gets a leading zero: "123" is
        // carried as 01 and 23.
        if (Data.size() % 2)
            Data.insert(0, 1, u'0');
        for (size_t i = 0; i < Data.size(); i += 2)
            values.push_back((Data[i] - u'0') * 10 + (Data[i + 1] - u'0'));
    } else {
        for (char16_t c : Data) {
            const int v = Code128Value(c, set);
            if (v < 0)
                Invalid(Code);
            values.push_back(v);
        }
    }
    // The start symbol counts once and each later one by its position. "1234" in set C gives 105 +
    // 1*12 + 2*34 = 185, and 185 modulo 103 leaves 82.
    int sum = values[0];
    for (size_t n = 1; n < values.size(); ++n)
        sum += int(n) * values[n];
    values.push_back(sum % 103);
    // The stop symbol comes after the checksum is taken and has no part in it. Its pattern has
    // seven elements where the others have six, so the symbol ends with a bar.
    values.push_back(106);
    String r;
    bool bar = true;
    for (int v : values)
        AddModules(r, kCode128[v], bar);
    return r;
}

// --- Code 93 --------------------------------------------------------------------------

// The 47 symbols; "[", "]", "{", "}" stand for the shifts ($), (%), (/), (+).
constexpr std::u16string_view kCode93Chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
// Same order as kCode93Chars. Each entry has six module counts that add up to nine, bar first, so
// every symbol starts with a bar and ends with a space.
constexpr const char* kCode93[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111", "211113",
    "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112", "132111", "111123",
    "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111", "112122",
    "112221", "122121", "123111", "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221",
    "312111", "311121", "122211",
};

String Code93Ascii(char16_t c)
{
    if (c == 0)
        return u"]U";
    if (c <= 26)
        return String(u"[") + char16_t(u'A' + c - 1);
    if (c <= 31)
        return String(u"]") + char16_t(u'A' + c - 27);
    // The first 43 places are characters with a symbol of their own; the four after them are the
    // shifts. A character not found gives npos, the largest value, and so fails this test as well.
    if (kCode93Chars.find(c) < 43)
        return String(1, c);
    if (c >= u'!' && c <= u',')
        return String(u"{") + char16_t(u'A' + c - u'!');
    if (c == u':')
        return u"{Z";
    if (c >= u';' && c <= u'?')
        return String(u"]") + char16_t(u'F' + c - u';');
    if (c == u'@')
        return u"]V";
    if (c >= u'[' && c <= u'_')
        return String(u"]") + char16_t(u'K' + c - u'[');
    if (c == u'`')
        return u"]W";
    if (c >= u'a' && c <= u'z')
        return String(u"}") + char16_t(u'A' + c - u'a');
    // The codes 123 to 127 remain, "{" giving "]P".
    return String(u"]") + char16_t(u'P' + c - u'{');
}

String Code93(StringView Text)
{
    // Holds the symbol values, data first; the loop below appends C and then K to the same list,
    // which is how K comes to cover C.
    std::vector<int> values;
    for (char16_t c : Text) {
        const size_t v = kCode93Chars.find(c);
        if (v == StringView::npos)
            Invalid(Text);
        values.push_back(int(v));
    }
    // C weighs 1..20 from the right, K 1..15 over the data and C.
    for (int maxWeight : { 20, 15 }) {
        // For the single character "A", value 10, C is 10*1 = 10. The next pass then has C at
        // weight 1 and "A" at weight 2, so K is 10 + 20 = 30.
        int sum = 0;
        int w = 1;
        for (size_t i = values.size(); i-- > 0;) {
            sum += values[i] * w;
            // After the highest weight the count starts again at 1, so long texts reuse the
            // weights.
            w = w == maxWeight ? 1 : w + 1;
        }
        values.push_back(sum % 47);
    }
    String r;
    bool bar = true;
    AddModules(r, "111141", bar);
    for (int v : values)
        AddModules(r, kCode93[v], bar);
    // The start pattern with one more bar, which closes the last space.
    AddModules(r, "1111411", bar);
    return r;
}

// --- MSI, PostNet, Codabar ------------------------------------------------------------

// The MSI check digit: the Luhn rule, doubling every other digit from the
// rightmost one (the digit the check will follow).
char16_t MSICheck(StringView Digits)
{
    // For 1234, from the right: 4 doubled is 8, then 3, then 2 doubled is 4, then 1. The sum 16
    // gives the check digit 4.
    int sum = 0;
    bool twice = true;
    for (size_t i = Digits.size(); i-- > 0;) {
        int d = Digits[i] - u'0';
        if (twice) {
            d *= 2;
            // A doubled digit of two figures counts as the sum of them: 7 becomes 14 and then 5.
            d = d / 10 + d % 10;
        }
        sum += d;
        twice = !twice;
    }
    return char16_t(u'0' + (10 - sum % 10) % 10);
}

String MSI(StringView Text)
{
    String r = u"60";
    for (char16_t c : Text) {
        // Four bits per digit, highest first: a one is a wide bar and narrow space, a zero a
        // narrow bar and wide space. The digit 5, bits 0101, gives "51605160".
        const int d = c - u'0';
        for (int bit = 3; bit >= 0; --bit)
            r += (d >> bit) & 1 ? u"60" : u"51";
    }
    return r + u"515";
}

// Five bars per digit, of which "1" is a tall one; two are tall in each digit.
constexpr const char* kPostNet[10]
    = { "11000", "00011", "00101", "00110", "01001", "01010", "01100", "10001", "10010", "10100" };

String PostNet(StringView Digits)
{
    // The data lies in the height of the bars, not their width: "5" is full height, "A" short,
    // with equal spaces between. The digit 1 gives "A1A1A15151". A tall bar opens and closes the
    // row. No check digit is computed here, so the text must bring its own.
    String r = u"51";
    for (char16_t c : Digits)
        for (int k = 0; k < 5; ++k) {
            r += kPostNet[c - u'0'][k] == '1' ? u'5' : u'A';
            r += u'1';
        }
    return r + u"5";
}

// The place of a character here is its index in kCodabar, so the two must be changed together.
constexpr std::u16string_view kCodabarChars = u"0123456789-$:/.+ABCD";
constexpr const char* kCodabar[20] = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
    "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110",
};

bool IsCodabarGuard(char16_t c)
{
    return c >= u'A' && c <= u'D';
}

// The data framed by its start and stop characters: those the text gives
// at both ends, else "A" and "B". A guard character anywhere else would end
// the symbol early for a scanner.
String CodabarText(StringView Code)
{
    String s(Code);
    // "123" becomes "A123B", while "C123D" stays as it is. With a guard at one end only, as in
    // "A12", the text is framed to "AA12B" and refused below for the inner "A". The size test
    // keeps a lone guard from serving as both ends.
    if (!(s.size() >= 2 && IsCodabarGuard(s.front()) && IsCodabarGuard(s.back())))
        s = u"A" + s + u"B";
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t v = kCodabarChars.find(s[i]);
        if (v == StringView::npos || (IsCodabarGuard(s[i]) && i != 0 && i + 1 != s.size()))
            Invalid(Code);
    }
    return s;
}

String Codabar(StringView Framed)
{
    // Framed must come from CodabarText, as the search result is used untested. The narrow gap
    // goes before each character but the first, so the symbol ends on a bar.
    String r;
    for (size_t i = 0; i < Framed.size(); ++i) {
        if (i)
            r += u'0';
        AddWideNarrow(r, kCodabar[kCodabarChars.find(Framed[i])]);
    }
    return r;
}

// --- EAN and UPC ----------------------------------------------------------------------

// Set A (left, odd parity) as widths space, bar, space, bar; set C is the
// same widths bar first; set B is set C reversed.
constexpr const char* kEANA[10]
    = { "3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112" };
// The first digit of an EAN-13 has no bars of its own: it is told by which of the six left digits
// use set B.
constexpr const char* kEANFirst[10]
    = { "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB", "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA" };
// Indexed by a check value; "E" is even and "o" odd parity. Each row starts with "E", which lets
// EANBars skip that letter and use the other five for the five-digit supplement.
constexpr const char* kUPCEParity[10]
    = { "EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo", "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE" };

void EANDigit(String& Out, char16_t Digit, char Set)
{
    // The digit 1, widths 2221, gives "1615" in set A, "0616" in B and "6160" in C. A and B start
    // with a space and C with a bar, so each joins the guard bars next to it.
    const char* w = kEANA[Digit - u'0'];
    for (int k = 0; k < 4; ++k) {
        const int width = (Set == 'B' ? w[3 - k] : w[k]) - '1';
        const bool bar = Set == 'C' ? k % 2 == 0 : k % 2 == 1;
        Out += char16_t((bar ? u'5' : u'0') + width);
    }
}

// The UPC-A number a UPC-E symbol of number system NS stands for.
String UPCEExpand(char16_t NS, StringView D)
{
    // D must hold at least six digits. The sixth tells where the dropped zeros go, and each branch
    // yields eleven digits, the number without its check digit. In system 0, "123450" becomes
    // 01200000345 and "123453" becomes 01230000045.
    String r(1, NS);
    switch (D[5]) {
    case u'0':
    case u'1':
    case u'2':
        r += String(D.substr(0, 2)) + D[5] + u"0000" + String(D.substr(2, 3));
        break;
    case u'3':
        r += String(D.substr(0, 3)) + u"00000" + String(D.substr(3, 2));
        break;
    case u'4':
        r += String(D.substr(0, 4)) + u"00000" + D[4];
        break;
    default:
        r += String(D.substr(0, 5)) + u"0000" + D[5];
        break;
    }
    return r;
}

// The digits an EAN/UPC symbol carries, check digit included. With the
// check, a text of the full length must end in the right check digit: a
// symbol with another digit than the one given would carry other data.
String EANText(K Kind, StringView Code, bool Check)
{
    auto check = [&](StringView Data) {
        if (Kind == K::bkCodeUPC_E0 || Kind == K::bkCodeUPC_E1)
            // The check digit of a UPC-E symbol is the one of the UPC-A
            // number it stands for.
            return Mod10(UPCEExpand(Kind == K::bkCodeUPC_E0 ? u'0' : u'1', Data));
        return Mod10(Data);
    };
    // Brings the text to exactly n digits, the length EANBars indexes without testing.
    auto fixed = [&](size_t n) {
        // A longer text would lose digits: refused, not cut.
        if (Code.size() > n)
            Invalid(Code);
        // Without the check the last digit is taken as given and zeros fill the left: an EAN-8 of
        // "1234567" becomes "01234567".
        if (!Check)
            return PadLeft(Code, n);
        if (Code.size() == n) {
            // With the check, an EAN-8 of "12345670" passes and "12345671" is refused.
            if (check(Code.substr(0, n - 1)) != Code.back())
                Invalid(Code);
            return String(Code);
        }
        // A shorter text is padded to one below full length and then gets its check digit, so
        // "1234567" becomes "12345670". For UPC-E this leaves the six digits UPCEExpand needs.
        String d = PadLeft(Code, n - 1);
        return d + check(d);
    };
    switch (Kind) {
    case K::bkCodeEAN8:
        return fixed(8);
    case K::bkCodeEAN13:
        return fixed(13);
    case K::bkCodeUPC_A:
        return fixed(12);
    case K::bkCodeUPC_E0:
    case K::bkCodeUPC_E1:
        return fixed(7);
    // The supplements print no check digit, so the Check setting has no effect on them; EANBars
    // expresses a check value through the parity instead.
    case K::bkCodeUPC_Supp2:
        if (Code.size() > 2)
            Invalid(Code);
        return PadLeft(Code, 2);
    default:
        if (Code.size() > 5)
            Invalid(Code);
        return PadLeft(Code, 5);
    }
}

// D must come from EANText for the same kind: the digits are read by fixed positions. The main
// symbols open with the guard "505", and those with two halves part them with "05050".
String EANBars(K Kind, StringView D)
{
    String r;
    switch (Kind) {
    case K::bkCodeEAN8:
        r = u"505";
        for (int i = 0; i < 4; ++i)
            EANDigit(r, D[size_t(i)], 'A');
        r += u"05050";
        for (int i = 4; i < 8; ++i)
            EANDigit(r, D[size_t(i)], 'C');
        return r + u"505";
    case K::bkCodeEAN13: {
        // D[0] is used only to choose the sets; the bars start with D[1]. For a first digit of 0
        // all six are set A, as in UPC-A.
        const char* parity = kEANFirst[D[0] - u'0'];
        r = u"505";
        for (int i = 1; i < 7; ++i)
            EANDigit(r, D[size_t(i)], parity[i - 1]);
        r += u"05050";
        for (int i = 7; i < 13; ++i)
            EANDigit(r, D[size_t(i)], 'C');
        return r + u"505";
    }
    case K::bkCodeUPC_A:
        r = u"505";
        for (int i = 0; i < 6; ++i)
            EANDigit(r, D[size_t(i)], 'A');
        r += u"05050";
        for (int i = 6; i < 12; ++i)
            EANDigit(r, D[size_t(i)], 'C');
        return r + u"505";
    case K::bkCodeUPC_E0:
    case K::bkCodeUPC_E1: {
        // The check digit D[6] is not drawn either: it picks the parity row for the six digits
        // before it. Number system 1 uses the same rows with the two sets exchanged, which is how
        // a scanner tells the systems apart.
        const char* parity = kUPCEParity[D[6] - u'0'];
        const char even = Kind == K::bkCodeUPC_E0 ? 'B' : 'A';
        const char odd = Kind == K::bkCodeUPC_E0 ? 'A' : 'B';
        r = u"505";
        for (int i = 0; i < 6; ++i)
            EANDigit(r, D[size_t(i)], parity[i] == 'E' ? even : odd);
        return r + u"050505";
    }
    case K::bkCodeUPC_Supp2: {
        // The value modulo 4 chooses the sets: its upper bit for the first digit, its lower bit
        // for the second. 53 leaves 1, so 5 is drawn in set A and 3 in set B.
        const int v = ((D[0] - u'0') * 10 + (D[1] - u'0')) % 4;
        r = u"506";
        EANDigit(r, D[0], v >= 2 ? 'B' : 'A');
        r += u"05";
        EANDigit(r, D[1], v % 2 ? 'B' : 'A');
        return r;
    }
    default: {
        const auto d = [&](int i) { return D[size_t(i)] - u'0'; };
        // For 52495 this is 3*(5+4+5) + 9*(2+9) = 141, so v is 1. Its row without the first letter
        // is "EoEoo", sets B, A, B, A, A.
        const int v = (3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10;
        const char* parity = kUPCEParity[v] + 1;
        r = u"506";
        for (int i = 0; i < 5; ++i) {
            // The digits of a supplement are parted by a narrow space and bar, with none before
            // the first or after the last.
            if (i)
                r += u"05";
            EANDigit(r, D[size_t(i)], parity[i] == 'E' ? 'B' : 'A');
        }
        return r;
    }
    }
}

bool IsEAN(K Kind)
{
    // Relies on the EAN and UPC kinds lying together in the enumeration, from EAN-8 to the
    // five-digit supplement; a kind added between them would count as one.
    return Kind >= K::bkCodeEAN8 && Kind <= K::bkCodeUPC_Supp5;
}

void CheckKind(int KindValue)
{
    // Tested as a number, because a cast can put a value in the enumeration type that none of its
    // names has.
    if (KindValue < 0 || KindValue >= BarcodeKindCount)
        throw EBarcodeException(u"Invalid barcode type");
}

// Checks the text against the kind's set and cap before anything is built.
void CheckText(K Kind, const String& Code)
{
    // The kind goes first: the two tests after it have default branches that would accept an
    // unknown one. An empty text passes all of them and is left to the encoders.
    CheckKind(int(Kind));
    if (DigitsOnly(Kind) && !IsDigits(Code))
        Invalid(Code);
    if (int(Code.size()) > BarcodeMaxLength(Kind))
        Invalid(Code);
}

} // namespace

String BarcodeKindName(TBarcodeKind Kind)
{
    CheckKind(int(Kind));
    return kKindNames[int(Kind)];
}

TBarcodeKind BarcodeKindFromName(StringView Name)
{
    // Names are expected without the "bk" and may carry hyphens: "Code-39" is looked up as
    // "bkCode39", in either case of letters.
    String n = u"bk";
    for (char16_t c : Name)
        if (c != u'-')
            n += c;
    for (int i = 0; i < BarcodeKindCount; ++i)
        if (plat::SameTextASCII(n, kKindNames[i]))
            return TBarcodeKind(i);
    // An unknown name raises no error and yields Code 128 A.
    return TBarcodeKind::bkCode128A;
}

int BarcodeMaxLength(TBarcodeKind Kind)
{
    // The limit applies to the text as given, before zeros, check digits or the pairs of the
    // extended kinds are added.
    switch (Kind) {
    case K::bkCodeEAN8:
        return 8;
    case K::bkCodeEAN13:
        return 13;
    case K::bkCodeUPC_A:
        return 12;
    case K::bkCodeUPC_E0:
    case K::bkCodeUPC_E1:
        return 7;
    case K::bkCodeUPC_Supp2:
        return 2;
    case K::bkCodeUPC_Supp5:
        return 5;
    case K::bkCodePostNet:
        // ZIP, ZIP+4 and delivery point, with their check digit.
        return 12;
    case K::bkCodeEAN128A:
    case K::bkCodeEAN128B:
    case K::bkCodeEAN128C:
        // The most data characters a GS1-128 symbol may carry.
        return 48;
    case K::bkCodeMSI:
        return 64;
    default:
        // Longer symbols are wider than any page and than scanners read.
        return 128;
    }
}

void TBarCode::ComputeModules(TBarcodeKind Kind)
{
    // The clamped ratio is stored back in BarRatio and stays in force for later calls. The kinds
    // with a bare break use the ratio as it was set; the four widths are then in the proportion 1
    // to 4 when it is 2.
    switch (Kind) {
    case K::bkCode25matrix:
        BarRatio = std::clamp(BarRatio, 2.25f, 3.0f);
        break;
    case K::bkCode128A:
    case K::bkCode128B:
    case K::bkCode128C:
    case K::bkCode93:
    case K::bkCode93Extended:
    case K::bkCodeMSI:
    case K::bkCodePostNet:
    case K::bkCodeEAN128A:
    case K::bkCodeEAN128B:
    case K::bkCodeEAN128C:
        break;
    default:
        BarRatio = std::clamp(BarRatio, 2.0f, 3.0f);
        break;
    }
    M[0] = uint8_t(BarUnit);
    // With a unit of 2 and a ratio of 2.5, M becomes 2, 5, 7 and 10, the third cut down from 7.5
    // by integer division. The last two derive from the rounded second width, not from the ratio.
    const int m1 = int(std::nearbyint(double(BarUnit) * double(BarRatio)));
    M[1] = uint8_t(m1);
    M[2] = uint8_t(m1 * 3 / 2);
    M[3] = uint8_t(m1 * 2);
}

String TBarCode::BarString(int KindValue, const String& Code)
{
    CheckKind(KindValue);
    return BarString(TBarcodeKind(KindValue), Code);
}

String TBarCode::EncodedText(TBarcodeKind Kind, const String& Code)
{
    // Leaves M and BarRatio alone, so asking for the text does not disturb a bar string that is
    // yet to be measured.
    CheckText(Kind, Code);
    const bool check = CheckSum == TBarcodeChecksum::bsModule10;
    switch (Kind) {
    case K::bkCode25interleaved:
        // The same leading zero Interleaved adds, so text and bars agree.
        return Code.size() % 2 ? u"0" + Code : Code;
    case K::bkCode39:
        return Code39Text(Code, Code, check);
    case K::bkCode39Extended:
        return Code39Text(Code39Expand(Code), Code, check);
    case K::bkCode128C:
        if (!IsDigits(Code))
            Invalid(Code);
        return Code.size() % 2 ? u"0" + Code : Code;
    case K::bkCodeEAN128A:
    case K::bkCodeEAN128B:
    case K::bkCodeEAN128C: {
        String d = Code;
        if (check) {
            if (!IsDigits(d) || d.empty())
                Invalid(Code);
            // Check digit first, then the zero for an odd count, in the order Code128 uses: for
            // set C, "1234" becomes "12348" and then "012348".
            d += Mod10(d);
        }
        return Kind == K::bkCodeEAN128C && d.size() % 2 ? u"0" + d : d;
    }
    case K::bkCode93Extended:
        for (char16_t c : Code)
            if (c > 127)
                Invalid(Code);
        return Code;
    case K::bkCodeMSI:
        // MSI gets its check digit whatever CheckSum says.
        return Code + MSICheck(Code);
    case K::bkCodeCodabar:
        return CodabarText(Code);
    default:
        if (IsEAN(Kind))
            return EANText(Kind, Code, check);
        // The other kinds give back the text as it is; the C and K characters of Code 93 are in
        // the bars but not in this text.
        return Code;
    }
}

String TBarCode::BarString(TBarcodeKind Kind, const String& Code)
{
    CheckText(Kind, Code);
    // Widths are set only after the text has passed the general checks. An encoder can still
    // refuse it afterwards, with M already changed.
    ComputeModules(Kind);
    const bool check = CheckSum == TBarcodeChecksum::bsModule10;
    switch (Kind) {
    case K::bkCode25interleaved:
        return Interleaved(Code);
    case K::bkCode25industrial:
        return Industrial(Code);
    case K::bkCode25matrix:
        return Matrix(Code);
    case K::bkCode39:
    case K::bkCode39Extended:
        return Code39(EncodedText(Kind, Code));
    case K::bkCode128A:
    case K::bkCode128B:
    case K::bkCode128C:
    case K::bkCodeEAN128A:
    case K::bkCodeEAN128B:
    case K::bkCodeEAN128C:
        // Takes the plain Code and not EncodedText: Code128 adds the check digit itself, and would
        // otherwise add a second one.
        return Code128(Kind, Code, check, Code);
    case K::bkCode93:
        return Code93(Code);
    case K::bkCode93Extended: {
        String t;
        for (char16_t c : Code) {
            if (c > 127)
                Invalid(Code);
            // Most characters outside the basic set become two symbols, "a" turning into "}A", and
            // C and K are then computed over the expanded text.
            t += Code93Ascii(c);
        }
        return Code93(t);
    }
    case K::bkCodeMSI:
        return MSI(EncodedText(Kind, Code));
    case K::bkCodePostNet:
        return PostNet(Code);
    case K::bkCodeCodabar:
        return Codabar(CodabarText(Code));
    default:
        return EANBars(Kind, EANText(Kind, Code, check));
    }
}

int TBarCode::Width(const String& Bars) const
{
    // Reads M as the last BarString call left it. With widths 1, 2, 3 and 4, "505" measures 3. Any
    // character outside the three groups throws.
    int w = 0;
    for (char16_t c : Bars) {
        if (c >= u'0' && c <= u'3')
            w += M[c - u'0'];
        else if (c >= u'5' && c <= u'8')
            w += M[c - u'5'];
        else if (c >= u'A' && c <= u'D')
            w += M[c - u'A'];
        else
            throw EBarcodeException(u"Invalid barcode");
    }
    return w;
}

int TBarCode::BarWidth(TBarcodeKind Kind, const String& Code)
{
    // The argument is built before Width runs, so M already fits this kind.
    return Width(BarString(Kind, Code));
}

String TBarCode::AsSVG(TBarcodeKind Kind, const String& Code, int /*x*/, int /*y*/, int height)
{
    const String bars = BarString(Kind, Code);
    // Besides giving the picture's width, this call throws on any character that is no element,
    // which lets the loop below leave out that test.
    const int w = Width(bars);
    TFastString fs(256);
    fs.Add(u"<svg width=\"").Add(int32_t(w)).Add(u"\" height=\"").Add(int32_t(height));
    fs.Add(u"\" shape-rendering=\"crispEdges\"><path fill=\"black\" stroke=\"none\" d=\"");
    int x = 0;
    for (char16_t c : bars) {
        int width = 0;
        int y0 = 0;
        if (c >= u'0' && c <= u'3') {
            // A space draws nothing; it only moves the position of the next bar.
            x += M[c - u'0'];
            continue;
        }
        if (c >= u'5' && c <= u'8')
            width = M[c - u'5'];
        else {
            // Only A to D can get here. Short bars start at three fifths of the height and reach
            // the bottom: for a height of 50 they start at 30 and are 20 high.
            width = M[c - u'A'];
            y0 = height * 3 / 5;
        }
        // Each bar is a closed rectangle within the one path: right, down, back left, close. A
        // first bar of width 1 in a height of 50 reads "M0 0 h1 v50 h-1 z".
        fs.Add(u"M").Add(int32_t(x)).Add(u" ").Add(int32_t(y0)).Add(u" h").Add(int32_t(width));
        fs.Add(u" v").Add(int32_t(height - y0)).Add(u" h").Add(int32_t(-width)).Add(u" z");
        x += width;
    }
    fs.Add(u"\"/></svg>");
    return fs.AsString();
}

} // namespace qz
