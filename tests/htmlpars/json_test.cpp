/*
 * Checks the JSON tokenizer and the event parser by turning their results into short strings and
 * comparing these with tables of expected ones. Token tests pull tokens straight from
 * TQzJSONTokenizer, while document tests run TQzJSONParser with a handler that writes a trace of
 * its callbacks. Failures take a third path: an exception becomes "message @position", so a table
 * row can pin down both the text and the place. Positions in errors count from 1, whereas the
 * token's StartPos and EndPos count from 0. The last tests go through the nesting limit and the
 * cut-off prefixes of one document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "htmlpars/htmlpars.h"

using namespace qz;
using plat::String;

namespace {

// Converts to UTF-8 so that expected values can be plain byte strings: U+00E9, for example, is
// compared as the two bytes C3 A9.
std::string Utf8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

const char* KindName(TQzJSONTokenType k)
{
    // Indexed directly by the enumerator's value with no range check, so the entries must stay in
    // the order of TQzJSONTokenType. A kind added in the middle of the enum needs its name at the
    // same place here.
    static const char* const names[]
        = { "unknown", "ident", "value", "space", "string", "comma", "{", "}", "[", "]", ":", "number", "comment" };
    return names[k];
}

// Every token NextToken cuts from the text, as "kind" or "kind(text)" for
// the kinds that carry text, then "|eof" once the end was met.
std::string Tokens(const String& text)
{
    TQzJSONTokenizer t(text);
    std::string out;
    // The bound turns a tokenizer that stops advancing into a "|runaway" result instead of a
    // hanging test. It also limits the inputs: a text of more than 100 tokens would give the same
    // result.
    for (int guard = 0; guard < 100; ++guard) {
        // The return value and Eof() are kept apart because they can differ. For "1 \t" the second
        // call cuts the trailing blanks as a space token and returns false while Eof() is still
        // false, which gives "number(1) space|end".
        const bool more = t.NextToken();
        // Tested before the token is written, since at the end the record still holds the previous
        // token, which would otherwise be listed twice.
        if (t.Eof())
            return out + "|eof";
        if (!out.empty())
            out += ' ';
        out += KindName(t.Token.Kind);
        // Text is printed just for these kinds because single-character tokens leave the text of
        // an earlier token in place. A comma after "ab" would otherwise show as comma(ab). Spaces
        // do carry text but are listed by kind to keep the expected strings readable.
        switch (t.Token.Kind) {
        case jtIdent:
        case jtValue:
        case jtString:
        case jtNumber:
        case jtUnknown: out += "(" + Utf8(t.Token.Text) + ")"; break;
        default: break;
        }
        if (!more)
            return out + "|end";
    }
    return out + "|runaway";
}

// The message of the EQzJSONParserException that `f` raises, with the
// position: "message @position"; "no error" otherwise.
template <class F> std::string ErrorOf(F f)
{
    // Other exception types are not caught here: they leave the helper and make the test fail,
    // rather than pass as a parser error.
    try {
        f();
    } catch (const EQzJSONParserException& e) {
        return Utf8(e.Message()) + " @" + std::to_string(e.Position());
    }
    return "no error";
}

std::string TokenError(const String& text)
{
    return ErrorOf([&] {
        TQzJSONTokenizer t(text);
        // The tokens are thrown away, as just the exception matters. Reading goes on to the end so
        // that an error behind valid tokens is reached, as in "[1, 2.5.3]".
        while (t.NextToken()) { }
    });
}

// Writes the events of a document as a trace: containers as "{ ... }" and
// "[ ... ]", scalars as kind:text, member names as name=.
class TTraceHandler : public TQzJSONHandler {
public:
    std::string Trace;
    // The containers still open, innermost last, true for an array. EndContainer gets no argument
    // that tells the kind, so it has to be remembered from StartContainer.
    std::vector<bool> Open;

    void StartContainer(bool IsArray, const String* Name) override
    {
        // Must come before the bracket is written, because Item puts the separating blank and the
        // member name in front of it.
        Item(Name);
        Trace += IsArray ? "[" : "{";
        Open.push_back(IsArray);
    }
    void EndContainer() override
    {
        // Reads the innermost entry before it is popped. An EndContainer without a matching start
        // would call back() on an empty vector, so the handler depends on the parser pairing its
        // events.
        Trace += Open.back() ? " ]" : " }";
        Open.pop_back();
    }
    void Scalar(TQzJSONToken& Token, String* Name) override
    {
        Item(Name);
        Trace += std::string(KindName(Token.Kind)) + ":" + Utf8(Token.Text);
    }

private:
    void Item(const String* Name)
    {
        if (!Trace.empty())
            Trace += ' ';
        // Tests the pointer, not the text: array elements and top-level values come with a null
        // name, while a member with an empty name still gets its "=", as in "{ =string: ... }".
        if (Name)
            Trace += Utf8(*Name) + "=";
    }
};

std::string Trace(const String& text)
{
    TQzJSONParser parser(text);
    TTraceHandler h;
    parser.Parse(h);
    // Reached when Parse returns normally. Together with the next check it shows that the depth
    // counter is back at zero and that the starts and ends reported to the handler were balanced.
    EXPECT_EQ(parser.Depth, 0);
    EXPECT_TRUE(h.Open.empty());
    return h.Trace;
}

std::string ParseError(const String& text)
{
    // The trace is dropped, but the balance checks inside Trace still run for documents that
    // parse.
    return ErrorOf([&] { Trace(text); });
}

String Nested(int n, char16_t open, char16_t close)
{
    // Nested(2, '[', ']') gives "[[]]". The casts select the string constructor that takes a count
    // and a character; n must not be negative.
    return String(size_t(n), open) + String(size_t(n), close);
}

} // namespace

TEST(JSONTokenizer, CutsTokens)
{
    struct Case {
        const char16_t* text;
        const char* tokens;
    };
    // Some literals are split in two because a hex escape in C++ takes every hex digit that
    // follows it. Without the split in "\x96" "b" or "\x01" u"a", the letter would become part of
    // the escape.
    const Case cases[] = {
        { u"", "|eof" }, { u"  \r\n ", "|eof" }, // leading blanks are skipped at creation
        { u"{\"a\" : [1,2]}", "{ string(a) space : space [ number(1) comma number(2) ] }|eof" },
        { u"'single' \"it's\" \"say 'hi'\"", "string(single) space string(it's) space string(say 'hi')|eof" },
        // Capitals and "/" start unknown tokens, taken with the identifier
        // characters after them; lower-case words are identifiers.
        { u"true True trueish null nullx false",
            "value(true) space unknown(True) space ident(trueish) space value(null) "
            "space ident(nullx) space value(false)|eof" },
        { u"_a-b9 /x // c", "ident(_a-b9) space unknown(/x) space unknown(/) unknown(/) space ident(c)|eof" },
        // Code units from U+0100 continue identifiers; U+0080..U+00FF do not.
        { u"a\u0416b \u00e9x",
            "ident(a\xD0\x96"
            "b) space unknown(\xC3\xA9x)|eof" },
        // An "e" without a sign or digit after it ends the number before it.
        { u"-0.5e3 1E+2 1e x", "number(-0.5e3) space number(1E+2) space number(1) ident(e) space ident(x)|eof" },
        { u"1 \t", "number(1) space|end" }, // blanks up to the end end the reading
        { u"1 \x01\x02 2", "number(1) space number(2)|eof" }, // a blank run takes control characters
        { u"[\x01"
          u"a",
            "[ unknown(\x01"
            "a)|eof" }, // but does not start with one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << Utf8(c.text);
}

TEST(JSONTokenizer, TokenRecord)
{
    // Offsets for the checks below: "[" is at 2, the string with its quotes covers 4 to 7, the
    // comma is at 8, the line feed with three blanks covers 9 to 12, the number covers 13 to 19
    // and "]" is at 21. EndPos is therefore the index just after the token.
    TQzJSONTokenizer t(u"  [ \"ab\",\n   -12.5e1 ]");
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.Kind, jtArrayStart);
    EXPECT_EQ(t.Token.StartPos, 2);
    EXPECT_EQ(t.Token.EndPos, 3);
    // NextNSToken passes over the blank at offset 3. The plain NextToken used further down returns
    // blanks as tokens of their own.
    ASSERT_TRUE(t.NextNSToken());
    EXPECT_EQ(t.Token.Kind, jtString);
    EXPECT_EQ(t.Token.StartPos, 4);
    EXPECT_EQ(t.Token.EndPos, 8);
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.Kind, jtComma);
    EXPECT_EQ(t.Token.Text, u"ab"); // single-character tokens leave the text
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.Kind, jtSpace);
    EXPECT_EQ(t.Token.Text, u"\n   ");
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.Kind, jtNumber);
    EXPECT_EQ(t.Token.Number, -125.0);
    EXPECT_EQ(t.Token.StartPos, 13);
    EXPECT_EQ(t.Token.EndPos, 20);
    // The scanner counts from 1, so after a number that ends before offset 20 it stands at 21.
    EXPECT_EQ(t.Scanner().Pos(), 21);
    ASSERT_TRUE(t.NextNSToken());
    EXPECT_EQ(t.Token.Kind, jtArrayEnd);
    EXPECT_FALSE(t.Eof());
    EXPECT_FALSE(t.NextNSToken());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Token.Kind, jtArrayEnd); // left as it was
}

TEST(JSONTokenizer, StringEscapes)
{
    struct Case {
        const char16_t* text;
        // A String rather than a pointer, because one expected value is a single zero character,
        // which a pointer to a literal would turn into an empty text.
        String value;
    };
    const Case cases[] = {
        { u"\"plain\"", u"plain" },
        { u"\"\"", u"" },
        { u"''", u"" },
        { u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", u"\"\\/\b\f\n\r\t" },
        { u"'\\x27x'", u"'x" },
        { u"\"\\u00e9\\u00E9\"", u"\u00e9\u00e9" },
        { u"\"\\u0000\"", String(1, u'\0') },
        { u"\"\\ud83d\\ude00!\"", u"\U0001F600!" }, // a surrogate pair as two escapes
        { u"\"\\ud83d\"", u"\xD83D" }, // nothing checks that halves pair up
        { u"\"\\u00411\"", u"A1" }, // a fifth hex digit is text
        { u"\"\\x41\\x7e\\xFF\"", u"A~\u00ff" },
        { u"\"a\u00e9\u4e2d\U0001F600b\"", u"a\u00e9\u4e2d\U0001F600b" },
        // Long runs and escapes at every place of the vector loop.
        { u"\"0123456789abcdef\\n0123456\\t01234567\\\\\"", u"0123456789abcdef\n0123456\t01234567\\" },
    };
    for (const Case& c : cases) {
        TQzJSONTokenizer t(c.text);
        // Run first on a tokenizer of its own, so that a wrongly rejected escape shows its message
        // and position here instead of escaping as an exception from the NextToken call below.
        ASSERT_EQ(TokenError(c.text), "no error") << Utf8(c.text);
        ASSERT_TRUE(t.NextToken()) << Utf8(c.text);
        EXPECT_EQ(t.Token.Kind, jtString);
        EXPECT_EQ(t.Token.Text, c.value) << Utf8(c.text);
        EXPECT_FALSE(t.NextToken());
        EXPECT_TRUE(t.Eof());
    }
}

TEST(JSONTokenizer, Errors)
{
    struct Case {
        // Held as a String so that a row can contain a zero character: it is built with an
        // explicit length of 5, as its literal would otherwise be cut at the zero.
        String text;
        const char* error;
    };
    // A control character is reported at its own place: in "a<tab>b" with its quotes the tab is
    // the third character, hence @3. An unterminated string is reported one past the end of the
    // text, and a bad escape at its backslash with a line counted from 0. In "2.5.3" the number
    // ends before the second point, which then fails as the start of a new number.
    const Case cases[] = {
        { u"\"a\tb\"", "Unescaped control symbol @3" },
        { u"'0123456789\x1f'", "Unescaped control symbol @12" },
        { String(u"\"a\0b\"", 5), "Unescaped control symbol @3" },
        { u"\"abc", "Unterminated string @5" },
        { u"\"abc'", "Unterminated string @6" },
        { u"\"abc\\", "Unterminated string @6" },
        { u"\"0123456789abcdefghij", "Unterminated string @22" },
        { u"\"\\u12\"", "Incorrect unicode escape at line 0 @2" },
        { u"\"\\u12", "Incorrect unicode escape at line 0 @2" },
        { u"\"\\u12g4\"", "Incorrect unicode escape at line 0 @2" },
        { u"\n\n \"\\a\"", "Incorrect unicode escape at line 2 @5" },
        { u"\"\\\n\"", "Incorrect unicode escape at line 0 @2" },
        { u"\"\\U0041\"", "Incorrect unicode escape at line 0 @2" },
        { u"'\\''", "Incorrect unicode escape at line 0 @2" }, // no escape for the quote in single quotes
        { u"\"\\x4\"", "Incorrect unicode escape at line 0 @2" },
        { u"\"\\xg1\"", "Incorrect unicode escape at line 0 @2" },
        { u"\"\\x4", "Incorrect unicode escape at line 0 @2" },
        // The JSON number syntax.
        { u"01", "Incorrect number @2" },
        { u"-01", "Incorrect number @3" },
        { u"1.", "Incorrect number @3" },
        { u"1.e5", "Incorrect number @3" },
        { u".5", "Incorrect number @1" },
        { u"-", "Incorrect number @2" },
        { u"-a", "Incorrect number @2" },
        { u"1e+", "Incorrect number @4" },
        { u"1e-x", "Incorrect number @4" },
        { u"[1, 2.5.3]", "Incorrect number @8" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenError(c.text), c.error) << Utf8(c.text);

    try {
        TQzJSONTokenizer t(u"[\n\"a\nb\"]");
        while (t.NextToken()) { }
        FAIL();
    } catch (const EQzJSONParserException& e) {
        // The line feed inside the string is the fifth character of the text. Line() is 1 because
        // one line feed comes before it; the offending one is not counted.
        EXPECT_EQ(e.Position(), 5);
        EXPECT_EQ(e.Line(), 1);
    }
}

TEST(JSONTokenizer, NumberValues)
{
    struct Case {
        const char16_t* text;
        double value;
    };
    // Values out of range raise no error: too large ones become an infinity with the sign of the
    // number, and too small ones become zero.
    const Case cases[] = {
        { u"0", 0 },
        { u"-1", -1 },
        { u"123456789012345", 123456789012345.0 },
        { u"12345678901234567890", 12345678901234567890.0 },
        { u"3.141592653589793", 3.141592653589793 }, // every digit counts
        { u"0.1", 0.1 },
        { u"-0.5e3", -500 },
        { u"1E+2", 100 },
        { u"25e-1", 2.5 },
        { u"1e400", HUGE_VAL },
        { u"-1e400", -HUGE_VAL },
        { u"1e-400", 0 },
        { u"4.9e-324", 4.9e-324 },
        { u"1.7976931348623157e308", 1.7976931348623157e308 },
    };
    for (const Case& c : cases) {
        TQzJSONTokenizer t(c.text);
        ASSERT_TRUE(t.NextToken()) << Utf8(c.text);
        EXPECT_EQ(t.Token.Kind, jtNumber);
        // Compared exactly, without a tolerance, so a conversion that is off by the last bit
        // fails.
        EXPECT_EQ(t.Token.Number, c.value) << Utf8(c.text);
        EXPECT_EQ(t.Token.Text, c.text);
    }
    TQzJSONTokenizer minusZero(u"-0");
    ASSERT_TRUE(minusZero.NextToken());
    // The sign bit is tested because -0.0 == 0.0 is true, so a lost minus would pass an equality
    // check.
    EXPECT_TRUE(std::signbit(minusZero.Token.Number));
}

// A reader that keeps numbers as text skips the conversion, not the check.
TEST(JSONTokenizer, NumbersAsTextOnly)
{
    TQzJSONTokenizer t(u"[-12.5e1, 7]");
    t.NumberValues = false;
    // A marker that none of the numbers in the text equals. If it is still there after the loop,
    // the tokenizer has not written to Number.
    t.Token.Number = 42;
    std::vector<String> texts;
    while (t.NextNSToken())
        if (t.Token.Kind == jtNumber)
            texts.push_back(t.Token.Text);
    EXPECT_EQ(texts, (std::vector<String> { u"-12.5e1", u"7" }));
    EXPECT_EQ(t.Token.Number, 42);
    EXPECT_EQ(ErrorOf([] {
        TQzJSONTokenizer bad(u"01");
        bad.NumberValues = false;
        bad.NextToken();
    }),
        "Incorrect number @2");

    // The parser asks the handler.
    struct TNumbers : TTraceHandler {
        std::vector<double> Values;
        // Calls the base version first so that the trace is still written, then notes the number
        // as the handler sees it.
        void Scalar(TQzJSONToken& Token, String* Name) override
        {
            TTraceHandler::Scalar(Token, Name);
            Values.push_back(Token.Number);
        }
    };
    for (const bool wanted : { true, false }) {
        TQzJSONParser parser(String(u"{\"a\": 1.5e3}"));
        TNumbers h;
        // Has to be set before Parse for the parser to take it into account. With false, the text
        // "1.5e3" still arrives, but Number reads as 0.0 instead of 1500.0.
        h.NumberValues = wanted;
        parser.Parse(h);
        EXPECT_EQ(h.Trace, "{ a=number:1.5e3 }");
        EXPECT_EQ(h.Values, std::vector<double> { wanted ? 1500.0 : 0.0 });
    }
}

TEST(JSONParser, NextNameValue)
{
    struct Case {
        const char16_t* text;
        // Strings, bare words, true and null are all reported as jtIdent; numbers and the two
        // container starts keep their own kinds.
        TQzJSONTokenType result;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        { u"\"a\" : \"x\"", jtIdent, "a", "x" },
        { u"name: 1", jtNumber, "name", "1" }, // a bare identifier as the name
        { u"'n':true", jtIdent, "n", "true" },
        { u"n:null", jtIdent, "n", "null" },
        { u"n:bare", jtIdent, "n", "bare" },
        { u"n:{", jtObjectStart, "n", nullptr },
        { u"n : [", jtArrayStart, "n", nullptr },
    };
    for (const Case& c : cases) {
        TQzJSONParser p(c.text);
        // NextNameValue expects the name to be the current token already, so the first token is
        // read here. From there it goes over the colon and stops on the value.
        ASSERT_TRUE(p.Tokenizer()->NextNSToken());
        EXPECT_EQ(p.NextNameValue(), c.result) << Utf8(c.text);
        EXPECT_EQ(Utf8(p.Name), c.name);
        // Container starts have no text of their own, so these rows give nullptr and the stale
        // text is not compared.
        if (c.value) {
            EXPECT_EQ(Utf8(p.Tokenizer()->Token.Text), c.value);
        }
    }

    // A missing colon is also reported as "Name expected", at the token found in its place or,
    // when the text ends, one past the end: "a" in quotes has three characters and gives @4. Words
    // that start with a capital are unknown tokens, so they serve neither as a name nor as a
    // value.
    const std::pair<const char16_t*, const char*> errors[] = {
        { u"true: 1", "Name expected @1" },
        { u"1: 1", "Name expected @1" },
        { u"Name: 1", "Name expected @1" },
        { u"\"a\"", "Name expected @4" },
        { u"\"a\" 1", "Name expected @5" },
        { u"a:", "Value expected @3" },
        { u"a: ", "Value expected @4" },
        { u"a:,", "Value expected @3" },
        { u"a:}", "Value expected @3" },
        { u"a:Yes", "Value expected @3" },
    };
    for (const auto& [text, error] : errors)
        EXPECT_EQ(ErrorOf([&] {
            TQzJSONParser p(text);
            p.Tokenizer()->NextNSToken();
            p.NextNameValue();
        }),
            error)
            << Utf8(text);

    TQzJSONParser empty(u"");
    // An empty text leaves the parser without a tokenizer, so callers must check the pointer
    // before using it. NextNameValue itself raises the parser's exception in this state.
    EXPECT_EQ(empty.Tokenizer(), nullptr);
    EXPECT_THROW(empty.NextNameValue(), EQzJSONParserException);
}

TEST(JSONParser, ReadsDocuments)
{
    struct Case {
        const char16_t* text;
        const char* trace;
    };
    // Number texts arrive as written, so "1E+2" and "-0.0" are not normalised, whereas string
    // texts arrive with their escapes already decoded.
    const Case cases[] = {
        { u"{}", "{ }" },
        { u"[]", "[ ]" },
        { u" \t\r\n[ \t\r\n] \t\r\n", "[ ]" },
        { u"{\"a\":1,\"b\":[true,\"x\"],\"c\":{}}", "{ a=number:1 b=[ value:true string:x ] c={ } }" },
        { u"[1, 2]", "[ number:1 number:2 ]" },
        { u"\"top\"", "string:top" },
        { u"-0.5", "number:-0.5" },
        { u"null", "value:null" },
        { u"[0,-0,1,-1,12.25,-0.0,1e10,1E+2,2e-2,0.0e0,1E-0,123456789012345678901234567890]",
            "[ number:0 number:-0 number:1 number:-1 number:12.25 number:-0.0 number:1e10 number:1E+2 number:2e-2 "
            "number:0.0e0 number:1E-0 number:123456789012345678901234567890 ]" },
        { u"[true,false,null]", "[ value:true value:false value:null ]" },
        { u"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\ud83d\\ude00\"]", "[ string:\"\\/\b\f\n\r\tA\xF0\x9F\x98\x80 ]" },
        { u"[[[]],[{}],{\"k\":[{\"m\":null}]}]", "[ [ [ ] ] [ { } ] { k=[ { m=value:null } ] } ]" },
        { u"{\"\":\"\",\"\u00e9\":\"\u4e2d\"}", "{ =string: \xC3\xA9=string:\xE4\xB8\xAD }" },
        // Repeated names are all reported; the receiver decides.
        { u"{\"a\":1,\"a\":2}", "{ a=number:1 a=number:2 }" },
        // Lenient: single quotes, bare names and bare values.
        { u"{name:'x', v: bare, 'q':true}", "{ name=string:x v=ident:bare q=value:true }" },
        // A run that starts with a blank goes on over every character up to
        // U+0020.
        { u"[1 \x01\x1f, \x02\n2]", "[ number:1 number:2 ]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trace(c.text), c.trace) << Utf8(c.text);
}

TEST(JSONParser, RejectsMalformedDocuments)
{
    struct Case {
        const char16_t* text;
        const char* error;
    };
    // The position is that of the token that does not fit, or one past the end if the text stops
    // too early: "[1" has two characters and gives @3. After a comma an object has a message of
    // its own when "}" or the end follows, but an array does not. A second value after a complete
    // document is reported where it starts.
    const Case cases[] = {
        { u"", "JSON is empty @1" },
        { u" \r\n\t", "JSON is empty @1" },
        { u"[1]]", "JSON is not terminated properly @4" },
        { u"{} {}", "JSON is not terminated properly @4" },
        { u"1 2", "JSON is not terminated properly @3" },
        { u"[1,]", "Incorrect JSON, token expected. @4" },
        { u"[,1]", "Incorrect JSON, token expected. @2" },
        { u"[1 2]", "Incorrect JSON, token expected. @4" },
        { u"[1:2]", "Incorrect JSON, token expected. @3" },
        { u"[", "Incorrect JSON, token expected. @2" },
        { u"[1", "Incorrect JSON, token expected. @3" },
        { u"[1,", "Incorrect JSON, token expected. @4" },
        { u"[bare]", "Incorrect JSON, token expected. @2" },
        { u"[True]", "Incorrect JSON, token expected. @2" },
        { u"[/* c */]", "Incorrect JSON, token expected. @2" },
        { u"{", "Incorrect JSON, token expected. @2" },
        { u"{\"a\":1", "Incorrect JSON, token expected. @7" },
        { u"{\"a\":1 \"b\":2}", "Incorrect JSON, token expected. @8" },
        { u"{1:2}", "Incorrect JSON, token expected. @2" },
        { u"{,}", "Incorrect JSON, token expected. @2" },
        { u"{\"a\":1,}", "Name/Value expected after comma @8" },
        { u"{\"a\":1,", "Name/Value expected after comma @8" },
        { u"{\"a\":1,,}", "Incorrect JSON, token expected. @8" },
        { u"{\"a\" 1}", "Name expected @6" },
        { u"{\"a\":}", "Value expected @6" },
        { u"{\"a\":]}", "Value expected @6" },
        // A top-level token that is no value is not taken as an object.
        { u"]}", "Incorrect JSON, token expected. @1" },
        { u":", "Incorrect JSON, token expected. @1" },
        { u"bare", "Incorrect JSON, token expected. @1" },
        { u"\"a\" : 1", "JSON is not terminated properly @5" },
        // Tokenizer errors come through unchanged.
        { u"[\"a\tb\"]", "Unescaped control symbol @4" },
        { u"[01]", "Incorrect number @3" },
        // A control character that starts no blank run is a token.
        { u"[\x01]", "Incorrect JSON, token expected. @2" },
        { u"[1,\x01 2]", "Incorrect JSON, token expected. @4" },
        { u"[1 \x01", "Incorrect JSON, token expected. @5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.error) << Utf8(c.text);
}

TEST(JSONParser, NestingLimit)
{
    // Tests both sides of the limit: exactly MaxDepth open arrays are accepted, and one more is
    // refused.
    EXPECT_EQ(ParseError(Nested(TQzJSONParser::MaxDepth, u'[', u']')), "no error");
    EXPECT_EQ(ParseError(Nested(TQzJSONParser::MaxDepth + 1, u'[', u']')), "JSON contains too many nested nodes @1027");

    String objects;
    // Runs MaxDepth + 1 times because of the <=, so the text is one level too deep.
    for (int i = 0; i <= TQzJSONParser::MaxDepth; ++i)
        objects += u"{\"a\":";
    objects += u"1" + String(size_t(TQzJSONParser::MaxDepth) + 1, u'}');
    // Takes off the outermost object: its five opening characters {"a": at the front and one "}"
    // at the back, six in total. What remains has exactly MaxDepth levels.
    EXPECT_EQ(ParseError(objects.substr(5, objects.size() - 6)), "no error");
    // The first 35 characters are the message without its position.
    EXPECT_EQ(ErrorOf([&] { Trace(objects); }).substr(0, 35), "JSON contains too many nested nodes");
}

// Every cut of a document through all its token kinds either reads or
// raises the parser's error; run under AddressSanitizer this also shows that
// no reader looks past the text.
TEST(JSONParser, EveryPrefixReadsOrRaises)
{
    const String doc
        = u"{\"s\":\"a\\u00e9\\ud83d\\ude00\\n\\x41'\", 'q':'x', n:-12.5e-3, \"t\":[true,false,null,0,[{}]],"
          u"\"long\":\"0123456789abcdefghij\"}";
    // The full document has to read first; otherwise the loop below could pass merely because the
    // document itself is broken.
    ASSERT_EQ(ParseError(doc), "no error");
    // Stops before the full length, since the whole document is valid. A shorter cut lacks at
    // least the final "}", so it has to raise, and the cut of length 0 covers the empty text.
    for (size_t n = 0; n < doc.size(); ++n) {
        const String prefix = doc.substr(0, n);
        EXPECT_NE(ParseError(prefix), "no error") << Utf8(prefix);
    }
}
