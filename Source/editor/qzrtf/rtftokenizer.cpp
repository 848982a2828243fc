/*
 * Cuts RTF bytes into tokens, one per NextToken call, each written over the last in Token.
 * ReadToken looks at the byte at FPos and passes control words and symbols to ReadControl and text
 * to ReadText, which both move FPos past what they consume. Font, CodePage and UnicodeSymbolTail
 * are only read here, so the caller must set them before the text they apply to is reached.
 * SkipUnicodeFallback and ReadBinary work at the same FPos and must run before the next NextToken.
 */
#include "qzrtf/rtftokenizer.h"

#include <array>
#include <cmath>
#include <limits>

namespace qz {

namespace {

using TT = TRTFTokenType;

constexpr bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that end the plain part of a text run.
constexpr std::array<bool, 256> kTextStop = [] {
    std::array<bool, 256> t {};
    // The semicolon is not a stop: "a;b" is one text run, and ";" is a token of its own only where
    // a token starts.
    for (unsigned char c : { char(0), '\r', '\n', '\\', '{', '}' })
        t[c] = true;
    return t;
}();

// The characters that a backslash escapes inside a text run.
constexpr bool IsTextEscape(char c)
{
    switch (c) {
    case '\'':
    case '*':
    case '-':
    case ':':
    case '\\':
    case '_':
    case '{':
    case '|':
    case '}':
    case '~':
        return true;
    default:
        return false;
    }
}

} // namespace

int32_t TwipsToPixels(int32_t N)
{
    if (N == 0)
        return 0;
    // Plain rounding would turn 1 to 7 twips into 0. Negative values do go through the rounding:
    // -7 gives 0, -8 gives -1.
    if (N >= 1 && N <= 15)
        return 1;
    return int32_t(std::lround(double(N) / 15.0));
}

TRTFTokenizer::TRTFTokenizer(std::string_view S)
    : FS(S)
{
    // Without the cast, bytes above 127 would be negative where char is signed, and would be
    // skipped as blanks.
    while (FPos < FS.size() && static_cast<unsigned char>(FS[FPos]) <= 32)
        ++FPos;
}

bool TRTFTokenizer::NextToken()
{
    if (!ReadToken())
        return false;
    // A bare "\htmlrtf" has Param -1 and so also starts the hidden part. The closing "\htmlrtf0"
    // is itself returned as the token, and braces inside the hidden part still change OpenCount.
    if (Token.IsWord("htmlrtf") && Token.Param != 0) {
        // The RTF rendition of an HTML source: never shown.
        while (ReadToken())
            if (Token.IsWord("htmlrtf") && Token.Param == 0)
                return true;
        return false;
    }
    return true;
}

bool TRTFTokenizer::ReadToken()
{
    const size_t n = FS.size();
    while (FPos < n && (FS[FPos] == '\r' || FS[FPos] == '\n'))
        ++FPos;
    // A zero byte ends the input like its real end. FPos stays on it, so further calls return
    // False too.
    if (FPos >= n || FS[FPos] == 0) {
        Empty = true;
        return false;
    }
    Token.StartPos = int32_t(FPos + 1);
    // -1 stands for "no number", so "\b" and "\b-1" give the same Param.
    Token.Param = -1;
    const char c = FS[FPos];
    switch (c) {
    case ';':
        Token.CType = TT::rtSemicolon;
        Token.Name = FS.substr(FPos, 1);
        ++FPos;
        break;
    case '{':
    case '}':
        Token.CType = c == '{' ? TT::rtGroupStart : TT::rtGroupEnd;
        OpenCount += c == '{' ? 1 : -1;
        Token.Name = FS.substr(FPos, 1);
        ++FPos;
        break;
    case '\\': {
        const char next = FPos + 1 < n ? FS[FPos + 1] : 0;
        // Only these four start a text run. Other escapes, such as "\~", are control symbols here,
        // although ReadText takes them in the middle of a run.
        if (next == '\'' || next == '\\' || next == '{' || next == '}')
            ReadText();
        else
            ReadControl();
        break;
    }
    default:
        ReadText();
        break;
    }
    // FPos is the 0-based index after the token, which equals the 1-based position of its last
    // byte: "\par " at the start gives 1 and 5, the delimiter included.
    Token.EndPos = int32_t(FPos);
    return true;
}

void TRTFTokenizer::ReadControl()
{
    const size_t n = FS.size();
    ++FPos; // the backslash
    const size_t start = FPos;
    while (FPos < n && IsLetter(FS[FPos]))
        ++FPos;
    if (FPos == start) {
        Token.CType = TT::rtControlSymbol;
        // A backslash that ends the input gives a control symbol with an empty name.
        Token.Name = FS.substr(FPos, FPos < n ? 1 : 0);
        if (FPos < n)
            ++FPos;
        if (FPos < n && FS[FPos] == ' ')
            ++FPos;
        return;
    }
    Token.CType = TT::rtControlword;
    Token.Name = FS.substr(start, FPos - start);
    // A minus belongs to the number only when a digit follows; otherwise it stays in the input as
    // text.
    if (FPos < n && (IsDigit(FS[FPos]) || (FS[FPos] == '-' && FPos + 1 < n && IsDigit(FS[FPos + 1])))) {
        const bool negative = FS[FPos] == '-';
        if (negative)
            ++FPos;
        // 64 bits leave room for the one step past the 32-bit bound before growth stops. The
        // remaining digits are still consumed, so 99999999999 gives 2147483647 and none of it
        // shows up as text.
        int64_t v = 0;
        while (FPos < n && IsDigit(FS[FPos])) {
            // Numbers past 32 bits hold at the bound.
            if (v <= std::numeric_limits<int32_t>::max())
                v = v * 10 + (FS[FPos] - '0');
            ++FPos;
        }
        if (negative)
            v = -v;
        if (v > std::numeric_limits<int32_t>::max())
            v = std::numeric_limits<int32_t>::max();
        if (v < std::numeric_limits<int32_t>::min())
            v = std::numeric_limits<int32_t>::min();
        Token.Param = int32_t(v);
    }
    // Just one space delimits the word; a second one is text.
    if (FPos < n && FS[FPos] == ' ')
        ++FPos;
}

int TRTFTokenizer::HexCodePage() const
{
    // The font's page wins; 0 means it has none, and the document's page applies.
    if (Font && Font->Codepage != 0)
        return Font->Codepage;
    return CodePage;
}

void TRTFTokenizer::DecodeHexRun(plat::String& Out)
{
    const size_t n = FS.size();
    FBytes.clear();
    while (FPos + 1 < n && FS[FPos] == '\\' && FS[FPos + 1] == '\'') {
        FPos += 2;
        // Fewer than two digits before the end or a non-digit give the
        // digits there are; none gives nothing.
        int v = 0, digits = 0;
        while (digits < 2 && FPos < n) {
            const int h = HexValue(FS[FPos]);
            if (h < 0)
                break;
            v = v * 16 + h;
            ++digits;
            ++FPos;
        }
        if (digits > 0)
            FBytes.push_back(char(v));
    }
    // One page serves the whole run, since no control word can change the font inside it.
    FCodePages.Append(Out, FBytes, HexCodePage());
}

void TRTFTokenizer::ReadText()
{
    // The text moves through up to three places and never back: a view of FS while it is unbroken,
    // FRaw after a line break or a simple escape, Token.Text after the first "\'". So "ab" stays a
    // view, and "a\{b" becomes "a{b" in FRaw.
    const size_t n = FS.size();
    Token.CType = TT::rtString;
    size_t start = FPos;
    bool raw = false; // the plain text is in FRaw, not one piece of FS
    bool decoded = false; // the text is in Token.Text
    auto plainTo = [&](size_t from, size_t to) {
        const std::string_view piece = FS.substr(from, to - from);
        if (decoded)
            FCodePages.Append(Token.Text, piece, 0);
        else
            FRaw.append(piece);
    };
    // Must run before FPos passes the break or escape, because it copies everything from start up
    // to FPos.
    auto toRaw = [&] {
        if (!raw && !decoded) {
            FRaw.assign(FS.substr(start, FPos - start));
            raw = true;
        }
    };
    while (FPos < n) {
        size_t p = FPos;
        while (p < n && !kTextStop[static_cast<unsigned char>(FS[p])])
            ++p;
        // While the run is still a view nothing is copied; start to FPos already covers it.
        if (raw || decoded)
            plainTo(FPos, p);
        FPos = p;
        if (p >= n)
            break;
        const char c = FS[p];
        if (c == 0 || c == '{' || c == '}')
            break;
        if (c == '\r' || c == '\n') {
            toRaw();
            ++FPos;
            if (c == '\r' && FPos < n && FS[FPos] == '\n')
                ++FPos;
            continue;
        }
        // A backslash.
        const char next = p + 1 < n ? FS[p + 1] : 0;
        // FPos stays on the backslash, so the next ReadToken reads the control word from its
        // beginning.
        if (!IsTextEscape(next))
            break;
        if (next == '\'') {
            if (!decoded) {
                // Brings a run that is still a view into FRaw, so that the earlier text is decoded
                // ahead of the escapes.
                toRaw();
                // What was read so far stays in the system code page.
                Token.Text.clear();
                FCodePages.Append(Token.Text, FRaw, 0);
                decoded = true;
                Token.CType = TT::rtUString;
            }
            DecodeHexRun(Token.Text);
            continue;
        }
        toRaw();
        FPos += 2;
        if (next == '~') {
            if (decoded)
                Token.Text.push_back(u'\u00A0');
            else
                FRaw.push_back(char(0xA0));
        } else if (decoded)
            Token.Text.push_back(char16_t(next));
        else
            FRaw.push_back(next);
    }
    if (decoded)
        Token.Name = std::string_view();
    else
        Token.Name = raw ? std::string_view(FRaw) : FS.substr(start, FPos - start);
}

void TRTFTokenizer::SkipUnicodeFallback()
{
    const size_t n = FS.size();
    for (int32_t left = UnicodeSymbolTail; left > 0 && FPos < n;) {
        const char c = FS[FPos];
        if (c == '{' || c == '}' || c == 0)
            return;
        // Line breaks are not content and use up none of the count.
        if (c == '\r' || c == '\n') {
            ++FPos;
            continue;
        }
        --left;
        if (c != '\\' || FPos + 1 >= n) {
            ++FPos;
            continue;
        }
        const char next = FS[FPos + 1];
        // "\'3f" is four bytes but one fallback character.
        if (next == '{' || next == '}' || next == '\\' || !IsLetter(next)) {
            FPos += 2;
            if (next == '\'')
                for (int d = 0; d < 2 && FPos < n && HexValue(FS[FPos]) >= 0; ++d)
                    ++FPos;
            continue;
        }
        // A control word with its number and delimiter.
        FPos += 1;
        while (FPos < n && IsLetter(FS[FPos]))
            ++FPos;
        if (FPos < n && FS[FPos] == '-')
            ++FPos;
        while (FPos < n && IsDigit(FS[FPos]))
            ++FPos;
        if (FPos < n && FS[FPos] == ' ')
            ++FPos;
    }
}

std::string_view TRTFTokenizer::ReadBinary(int64_t N)
{
    if (N <= 0)
        return {};
    // FPos never passes the end, so the difference cannot wrap. The bytes are taken unread, braces
    // and zeros included.
    const size_t len = size_t(std::min<int64_t>(N, int64_t(FS.size() - FPos)));
    const std::string_view r = FS.substr(FPos, len);
    FPos += len;
    return r;
}

void TRTFTokenizer::AppendText(plat::String& Out, const TRTFToken& T, int ACodePage)
{
    if (T.CType == TT::rtUString)
        Out += T.Text;
    else
        FCodePages.Append(Out, T.Name, ACodePage);
}

} // namespace qz
