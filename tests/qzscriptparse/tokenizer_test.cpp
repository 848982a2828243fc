// The tokenizer: token kinds, literals, names, comments, lines and errors.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helpers.h"

using namespace qz;
using namespace qztest;

namespace {

// Splits short texts into tokens and checks their kinds, values, positions, lines and errors.
// Tokens pulls until NextToken returns false and leaves out blanks but not comments; Kinds joins
// its result into one line that the tables can compare, and ErrorText gives the message it throws.
// Tests that need numbers, positions or an error handler drive TScriptTokenizer directly and read
// t.Token after each step, before the next one replaces it.
struct TTok {
    TScriptTokenType Type;
    std::string Name;
};

std::vector<TTok> Tokens(const char* Text)
{
    TScriptTokenizer t(U8(Text));
    std::vector<TTok> r;
    while (t.NextToken())
        if (t.Token.TokenType != ttSpace)
            r.push_back({ t.Token.TokenType, plat::StringToUTF8(t.Token.Name) });
    return r;
}

std::string Kinds(const char* Text)
{
    // Indexed by the token type's number, so the entries must stand in the order of
    // TScriptTokenType; a new kind in the middle would shift the names after it.
    static const char* const names[] = { "Reserved", "Delimiter", "Paramdiv", "Assign", "Operation", "Range",
        "Bool", "BoolOp", "Var", "Str", "Num", "Int", "Bracket", "CloseBr", "Square", "CloseSquare", "Func", "Ref",
        "Address", "BoolValue", "VarType", "TypePref", "Method", "Comment", "Space", "GenericLeft",
        "GenericRight" };
    std::string r;
    for (const TTok& t : Tokens(Text))
        r += std::string(r.empty() ? "" : " ") + names[t.Type] + (t.Name.empty() ? "" : ":" + t.Name);
    return r;
}

std::string ErrorText(const char* Text)
{
    try {
        Tokens(Text);
    } catch (const EQzScriptException& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "(no error)";
}

} // namespace

TEST(Tokenizer, TokenKindsOfThePartsCases)
{
    // What stands before a symbol can decide its kind. A minus after an assignment, bracket or
    // comma belongs to the number (x:=-5 gives Int:-5), but after a name it is an operator (x-5).
    // Reserved words become plain names after a point or an ampersand. += is one token, while /=
    // splits into / and =. In the type declaration a nameless GenericLeft or GenericRight comes
    // before the angle bracket itself.
    const struct {
        const char* Text;
        const char* Kinds;
    } cases[] = {
        { "x:=-5", "Var:x Assign Int:-5" },
        { "x-5", "Var:x Operation:- Int:5" },
        { "(-5)", "Bracket:( Int:-5 CloseBr:)" },
        { "f(a,-2.5)", "Func:f Bracket:( Var:a Paramdiv:, Num:-2.5 CloseBr:)" },
        { "a+=1", "Var:a Assign:+ Int:1" },
        { "a/=1", "Var:a Operation:/ Bool:= Int:1" },
        { "'it''s'", "Str:it's" },
        { "#$41#66", "Str:AB" },
        { "Begin", "Reserved:begin" },
        { "obj.end", "Var:obj Method:. Var:end" },
        { "&begin", "Var:begin" },
        { "Foo(", "Func:foo Bracket:(" },
        { "$('div')", "Func:jquery Bracket:( Str:div CloseBr:)" },
        { "1..5", "Int:1 Range:.. Int:5" },
        { "x.y", "Var:x Method:. Var:y" },
        { ".5", "Num:.5" },
        { "$FF %101", "Int Int" },
        { "a <> b >= c", "Var:a Bool:<> Var:b Bool:>= Var:c" },
        { "true and not x div 2", "BoolValue:true BoolOp:and BoolOp:not Var:x Operation:div Int:2" },
        { "integer single", "VarType:integer Var:single" },
        { "type T = TList<integer>",
            "Reserved:type Var:t Bool:= Var:tlist GenericLeft Bool:< VarType:integer GenericRight Bool:>" },
        { "uses a.b.c;", "Reserved:uses Var:a.b.c Delimiter:;" },
        { "procedure TFoo.Bar;", "Reserved:procedure Var:tfoo.bar Delimiter:;" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kinds(c.Text), c.Kinds) << c.Text;
}

TEST(Tokenizer, NumbersAndNamesKeepTheirValues)
{
    TScriptTokenizer t(U8("$10 %11 1e3 TFoo 9223372036854775808"));
    ASSERT_TRUE(t.NextNonSpace());
    EXPECT_EQ(t.Token.AsInt64, 16);
    t.NextNonSpace();
    EXPECT_EQ(t.Token.AsInt64, 3);
    t.NextNonSpace();
    EXPECT_EQ(t.Token.TokenType, ttNum);
    EXPECT_EQ(t.Token.AsNumber, 1000.0);
    t.NextNonSpace();
    EXPECT_EQ(plat::StringToUTF8(t.Token.Name), "tfoo");
    EXPECT_EQ(plat::StringToUTF8(t.Token.OriginalName), "TFoo");
    // Positions count from 1 and include the last character: the three earlier tokens and their
    // blanks take 12 characters, so TFoo spans 13 to 16.
    EXPECT_EQ(t.Token.StartPos, 13);
    EXPECT_EQ(t.Token.EndPos, 16);
    t.NextNonSpace();
    // The literal is 2 to the power 63, one above the largest signed 64-bit integer, so it becomes
    // a floating number instead of wrapping.
    EXPECT_EQ(t.Token.TokenType, ttNum) << "beyond 64 bits";
}

TEST(Tokenizer, CommentsAndLineCounting)
{
    EXPECT_EQ(Kinds("{ open"), "Comment:{ open");
    EXPECT_EQ(Kinds("(*)"), "Comment:(*)");
    EXPECT_EQ(Kinds("a // c\nb"), "Var:a Comment:// c Var:b");
    TScriptTokenizer t(U8("a\r\nb\rc\nd {x\ny} e (* \r *) f"));
    std::vector<int> lines;
    while (t.NextToken())
        if (t.Token.TokenType != ttSpace)
            lines.push_back(t.Token.Line);
    // Lines count from 0 and CR LF is one break. The comment holding a line feed reports the line
    // it starts on, 3, and moves e to 4; the lone CR inside the last comment adds no line, though
    // the one between b and c does.
    EXPECT_EQ(lines, (std::vector<int> { 0, 1, 2, 3, 3, 4, 4, 4 }));
}

TEST(Tokenizer, ErrorsNameTheSymbolAndLine)
{
    EXPECT_EQ(ErrorText("#70000"), "Char index (70000) out of range (#0..#65535) at line 1");
    EXPECT_EQ(ErrorText("\n\n\n?"), "Unexpected symbol ? at line 4");
    EXPECT_EQ(ErrorText("\"x\""), "Unexpected symbol \" at line 1");
    EXPECT_EQ(ErrorText("'abc\nd"), "Unterminated string at line 1");
    // A handler that accepts lets scanning go on.
    TScriptTokenizer t(U8("a ? b"));
    int errors = 0;
    t.OnError = [&](TScriptTokenizer&, const String&) { return ++errors, true; };
    int n = 0;
    while (t.NextNonSpace())
        ++n;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(n, 2) << "the skipped symbol keeps the previous (blank) kind";
}

TEST(Tokenizer, ReservedWordsAreTheTable)
{
    EXPECT_EQ(ReservedWords().size(), 84u);
    // The lookup must return the table entry itself, so r has to be a reference: a copy would have
    // another address.
    for (const TReservedRec& r : ReservedWords())
        EXPECT_EQ(FindReservedWord(r.Name), &r) << plat::StringToUTF8(r.Name);
    for (const char16_t* w : { u"nil", u"null", u"result", u"single", u"variant", u"reference" })
        EXPECT_EQ(FindReservedWord(w), nullptr);
}

// Real Pascal source from the Free Pascal sources, when they are installed:
// every file must tokenize to its end without a crash (errors are absorbed
// and counted) with positions that only grow.
TEST(Tokenizer, ReadsTheFreePascalSourcesToTheEnd)
{
    namespace fs = std::filesystem;
    const fs::path root = "/usr/share/fpcsrc";
    if (!fs::exists(root))
        GTEST_SKIP() << "fpc-source is not installed";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".pp" && ext != ".pas" && ext != ".inc"))
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        TScriptTokenizer t(plat::UTF8ToString(ss.str()));
        t.OnError = [](TScriptTokenizer&, const String&) { return true; };
        int last = 0;
        while (t.NextToken()) {
            ASSERT_GE(t.Token.StartPos, last) << e.path();
            last = t.Token.StartPos;
        }
        // At most 400 files are read, in whatever order the directory gives them, so the set can
        // differ between machines.
        if (++files == 400)
            break;
    }
    // A source folder that exists but holds few files would otherwise pass with next to nothing
    // read.
    EXPECT_GT(files, 100);
}
