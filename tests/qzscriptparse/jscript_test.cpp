// The translation of programs into JavaScript: parentheses by precedence,
// names, functions and statements, escaped literals, and node as the oracle
// of the translated text and its results.

#include "helpers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qz;
using namespace qztest;

namespace {

// The source is parsed but never run, so its variables and objects need not exist.
std::string JS(const char* Source)
{
    TQzScriptParser p(U8(Source));
    p.Parse();
    return plat::StringToUTF8(p.AsJScript());
}

// Runs node on the text; its standard output, or nullopt without node.
std::optional<std::string> Node(const std::string& Script, const char* Options = "")
{
    // A missing node gives nullopt, which the caller can tell apart from a script that printed
    // nothing.
    if (std::system("node --version > /dev/null 2>&1") != 0)
        return std::nullopt;
    // The process id and test name keep test runs that go on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path()
        / ("qzscript-js-" + std::to_string(getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    const auto file = dir / "script.js";
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // on disk before node opens it.
    std::ofstream(file) << Script;
    std::string out;
    if (FILE* f = popen(("node " + std::string(Options) + " '" + file.string() + "' 2>&1").c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, f))
            out.append(buf, n);
        // A non-zero exit marks the output as failed. Error text is in there too, because of 2>&1,
        // and the prefix keeps it from passing for a result.
        if (pclose(f) != 0)
            out = "failed: " + out;
    }
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace

TEST(JScript, ParenthesesFollowPrecedence)
{
    // Parentheses stay only where dropping them would change the value: a - (b - c) needs them, (a
    // - b) - c does not. JavaScript division keeps fractions, so div adds "|0" to cut them off.
    // "new" is a reserved word there and becomes xnew, and "</script>" is broken up so that it
    // cannot end a script element in a page.
    const struct {
        const char* Source;
        const char* Expected;
    } cases[] = {
        { "r := a - (b - c);", "r = a - (b - c);\r\n" },
        { "r := (a - b) - c;", "r = a - b - c;\r\n" },
        { "r := a * (b + c);", "r = a * (b + c);\r\n" },
        { "r := a div b;", "r = (a / b|0);\r\n" },
        { "r := a mod b;", "r = a%b;\r\n" },
        { "r := not (a or b);", "r = !(a || b);\r\n" },
        { "New := Total;", "xnew = total;\r\n" },
        { "r := 'say \"hi\"';", "r = 'say \\\"hi\\\"';\r\n" },
        { "r := 'it''s </script>' + #10;", "r = 'it\\'s <\\/script>' + '\\n';\r\n" },
        { "r := [1, 2];", "r = [1, 2];\r\n" },
        { "o.Items[1] := 5;", "o.Items(1, 5);\r\n" },
        { "o.Caption := 'x';", "o.Caption = 'x';\r\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JS(c.Source), c.Expected) << c.Source;
}

TEST(JScript, FunctionsAndStatements)
{
    const std::string js = JS("function Sum(n: integer): integer;\nvar Total: integer = 5;\nbegin\n"
                              "  for i := 1 to n do Total := Total + i;\n  result := Total\nend;\n"
                              "x := Sum(3);");
    // The loop variable i is not declared in the source, yet the function gets its own "var i",
    // and result becomes a local that is returned at the end.
    EXPECT_EQ(js.rfind("function Sum(n){\r\n  var total = 5;\r\n  var i;\r\n  var result;\r\n  for (var i=1; i <= n;i++){", 0), 0u) << js;
    EXPECT_NE(js.find("  return result;\r\n}\r\n\r\nx = Sum(3);"), std::string::npos) << js;
    // A case used as an expression parses but has no translation, so the error must come from
    // AsJScript and not from Parse.
    TQzScriptParser p(u"x := case y of 1: 2 end;");
    p.Parse();
    EXPECT_THROW(p.AsJScript(), plat::Exception);
}

TEST(JScript, NodeAcceptsTheTextAndAgreesOnValues)
{
    // This program brings recursion, each kind of loop, continue, case and exception handling into
    // one text. It is only checked for syntax, and its value is not compared.
    const std::string program = JS(
        "function Fact(n: integer): integer;\nbegin\n  if n <= 1 then result := 1 else result := n * Fact(n - 1);\nend;\n"
        "function Loop(s: string): string;\nvar k: integer = 0;\nbegin\n  result := '';\n"
        "  while k < 3 do begin k := k + 1; if k = 2 then continue; result := result + s end;\n"
        "  repeat k := k - 1 until k = 0;\n"
        "  case k of 0: result := result + '!'; 1: result := '?' else result := '' end;\n"
        "  try raise ECustomException.Create('x') except result := result + '.' end;\nend;\n"
        "x := Fact(5) + Length(Loop('ab'));");
    // With --check node parses the file without running it and prints nothing on success, hence
    // the empty text expected below.
    auto checked = Node(program, "--check");
    if (!checked)
        GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(*checked, "") << program;

    // Each expression is worked out twice, by the script engine and by node. -7 div 2 is the
    // telling one: both must cut towards zero and give -3, not round down to -4.
    const char* expressions[] = {
        "7 div 2", "-7 div 2", "7 mod 3", "2 + 3 * 4", "(2 + 3) * 4", "10 - (4 - 1)", "10 - 4 - 1", "not (1 > 2)",
        "'a' + 'b'", "-(3 - 5)", "1 shl 3", "(1 < 2) and (3 > 2)", "2 * 3 mod 4", "1.5 * 2", "'x''y'",
    };
    std::string script = "var r;\n";
    std::string expected;
    for (const char* e : expressions) {
        script += JS((std::string("r := ") + e + ";").c_str()) + "console.log(String(r));\n";
        std::string v = plat::StringToUTF8(TScriptExpression::Evaluate(U8(e)).AsString());
        // The engine writes True and False, while JavaScript prints them in lower case.
        if (v == "True" || v == "False")
            v = v == "True" ? "true" : "false";
        expected += v + "\n";
    }
    // The result can be dereferenced here because the test has already been skipped if node is
    // missing.
    EXPECT_EQ(*Node(script), expected) << script;
}
