/*
 * Reads a JSON text by recursive descent and reports it to a handler as events in text order. The
 * tokenizer's single current token is the state the readers share: each starts on the token that
 * opens its part and stops on the last token of it, so the caller advances before going on. Parse
 * takes the top-level value, and ReadContainer hands over to the element or member loop, which
 * calls it again for nested containers.
 */
#include "htmlpars/json/jsonparser.h"

namespace qz {

namespace {

// The messages are constants: a literal passed as a view would have its
// length counted on every call, error or not.
constexpr plat::StringView kTokenExpected = u"Incorrect JSON, token expected.";
constexpr plat::StringView kNameExpected = u"Name expected";
constexpr plat::StringView kValueExpected = u"Value expected";
constexpr plat::StringView kAfterComma = u"Name/Value expected after comma";

} // namespace

TQzJSONParser::TQzJSONParser(plat::String Text)
{
    // An empty text leaves FTokenizer null. Parse and NextNameValue test for that; ExpectToken and
    // ErrorAtToken dereference it untested, so they may run only after such a test.
    if (!Text.empty())
        FTokenizer = std::make_unique<TQzJSONTokenizer>(std::move(Text));
}

TQzJSONParser::TQzJSONParser(TBorrowedText Text)
{
    if (!Text.Text.empty())
        FTokenizer = std::make_unique<TQzJSONTokenizer>(Text);
}

void TQzJSONParser::ErrorAtToken(plat::StringView Msg) const
{
    FTokenizer->Error(Msg, FTokenizer->Token.StartPos);
}

const TQzJSONToken& TQzJSONParser::ExpectToken(plat::StringView MsgAtEnd)
{
    // Blanks that run to the end of the text count as the end too, since NextNSToken returns false
    // for them.
    if (!FTokenizer->NextMark() && !FTokenizer->NextNSToken())
        FTokenizer->Error(MsgAtEnd, FTokenizer->Scanner().Pos() - 1);
    return FTokenizer->Token;
}

TQzJSONTokenType TQzJSONParser::NextNameValue()
{
    if (!FTokenizer)
        throw EQzJSONParserException(plat::String(kNameExpected), 1, 0);
    // A reference to the tokenizer's one token, so it shows the new token after each ExpectToken
    // below.
    TQzJSONToken& token = FTokenizer->Token;
    if (token.Kind != jtIdent && token.Kind != jtString)
        ErrorAtToken(kNameExpected);
    // The name text moves into Name: no copy per member.
    Name = std::move(token.Text);
    if (ExpectToken(kNameExpected).Kind != jtColon)
        ErrorAtToken(kNameExpected);
    switch (ExpectToken(kValueExpected).Kind) {
    case jtIdent:
    case jtValue:
    case jtString: return jtIdent;
    case jtObjectStart:
    case jtArrayStart:
    case jtNumber: return token.Kind;
    default: ErrorAtToken(kValueExpected);
    }
}

void TQzJSONParser::Parse(TQzJSONHandler& Handler)
{
    // Must precede the first read, because a number is converted while its token is read.
    if (FTokenizer)
        FTokenizer->NumberValues = Handler.NumberValues;
    if (!FTokenizer || !FTokenizer->NextNSToken())
        throw EQzJSONParserException(plat::String(u"JSON is empty"), 1, 0);
    TQzJSONToken& token = FTokenizer->Token;
    switch (token.Kind) {
    case jtString:
    case jtNumber:
    case jtValue: Handler.Scalar(token, nullptr); break;
    case jtArrayStart: ReadContainer(Handler, true, nullptr); break;
    case jtObjectStart: ReadContainer(Handler, false, nullptr); break;
    // Anything else would be read as the inside of an object without its
    // "{", so that "]}" gave an empty object.
    default: ErrorAtToken(kTokenExpected);
    }
    if (FTokenizer->NextNSToken())
        ErrorAtToken(u"JSON is not terminated properly");
}

void TQzJSONParser::ReadContainer(TQzJSONHandler& Handler, bool IsArray, const plat::String* Name)
{
    Handler.StartContainer(IsArray, Name);
    ExpectToken(kTokenExpected);
    // Depth counts the containers already open, so 1025 levels pass and the 1026th raises, after
    // its StartContainer was reported.
    if (Depth >= MaxDepth)
        ErrorAtToken(u"JSON contains too many nested nodes");
    ++Depth;
    if (IsArray)
        ReadElements(Handler);
    else
        ReadMembers(Handler);
    --Depth;
    Handler.EndContainer();
}

void TQzJSONParser::ReadElements(TQzJSONHandler& Handler)
{
    TQzJSONToken& token = FTokenizer->Token;
    if (token.Kind == jtArrayEnd)
        return;
    for (;;) {
        switch (token.Kind) {
        case jtArrayStart: ReadContainer(Handler, true, nullptr); break;
        case jtObjectStart: ReadContainer(Handler, false, nullptr); break;
        case jtString:
        case jtNumber:
        case jtValue: Handler.Scalar(token, nullptr); break;
        // A bare identifier ends here: [abc] raises, while {"a":abc} is accepted.
        default: ErrorAtToken(kTokenExpected);
        }
        ExpectToken(kTokenExpected);
        if (token.Kind == jtArrayEnd)
            return;
        if (token.Kind != jtComma)
            ErrorAtToken(kTokenExpected);
        if (ExpectToken(kTokenExpected).Kind == jtArrayEnd)
            ErrorAtToken(kTokenExpected);
    }
}

void TQzJSONParser::ReadMembers(TQzJSONHandler& Handler)
{
    TQzJSONToken& token = FTokenizer->Token;
    if (token.Kind == jtObjectEnd)
        return;
    for (;;) {
        // Gives {1:2} the general message before NextNameValue could raise "Name expected".
        if (token.Kind != jtString && token.Kind != jtIdent)
            ErrorAtToken(kTokenExpected);
        switch (NextNameValue()) {
        // Members inside the container overwrite Name, so in {"a":{"b":1}} it holds "a" only until
        // "b" is read.
        case jtObjectStart: ReadContainer(Handler, false, &Name); break;
        case jtArrayStart: ReadContainer(Handler, true, &Name); break;
        default: Handler.Scalar(token, &Name); break;
        }
        ExpectToken(kTokenExpected);
        if (token.Kind == jtObjectEnd)
            return;
        if (token.Kind != jtComma)
            ErrorAtToken(kTokenExpected);
        // Catches {"a":1,} here; the check at the loop's top would raise the general message
        // instead.
        if (ExpectToken(kAfterComma).Kind == jtObjectEnd)
            ErrorAtToken(kAfterComma);
    }
}

} // namespace qz
