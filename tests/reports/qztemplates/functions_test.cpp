/*
 * Wraps text in a named function section, renders it and compares the result, so a function is
 * tested along with the parsing and rendering around it. The body is rendered first and the
 * function gets the finished text. The function registry and the list of include folders are
 * shared by the process: a function registered in one test stays registered, while the include
 * fixture sets its folders before each test and empties the list afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/datetime.h"
#include "qztemplates/qztemplates.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

String Render(const char* Text, const char* Context = "<C/>")
{
    // The node is bound by address under ".", so it has to live until Render() has returned its
    // text.
    TQzXMLNode root(U(Context));
    TQzTemplate t(U(Text));
    t.SetVariable(u".", &root);
    return t.Render();
}

TEST(TemplateFunctions, Table)
{
    struct TCase {
        const char* Template;
        const char* Context;
        const char* Expected;
    };
    // The upper row shows that escaping comes before the function: a&b becomes a&amp;b and then
    // A&AMP;B. padleft reads the text before the first blank as the total width, so "5 ab" gives
    // three blanks and "ab"; longer text stays whole. eq compares the part before "=" with the
    // part before ":", minding case. Bodies that do not fit the form come back unchanged, but
    // formatmoney turns unreadable text into 0.
    const TCase cases[] = {
        { "{{#upper}}{{NAME}}{{/upper}}", R"(<C NAME="a&amp;b"/>)", "A&AMP;B" },
        { "{{#Upper}}straße{{/Upper}}", "<C/>", "STRASSE" },
        { "{{#lower}}ÀB{{/lower}}", "<C/>", "àb" },
        { "[{{#trim}}  a b \t{{/trim}}]", "<C/>", "[a b]" },
        { "{{#padleft}}5 ab{{/padleft}}", "<C/>", "   ab" },
        { "{{#padleft}}2 abc{{/padleft}}", "<C/>", "abc" },
        { "{{#padleft}}abc{{/padleft}}", "<C/>", "abc" },
        { "{{#eq}}{{TYPE}}=A:Alpha{{/eq}}", R"(<C TYPE="A"/>)", "Alpha" },
        { "[{{#eq}}{{TYPE}}=A:Alpha{{/eq}}]", R"(<C TYPE="a"/>)", "[]" },
        { "{{#eq}}=x{{/eq}}", "<C/>", "=x" },
        { "{{#eq}}={{/eq}}", "<C/>", "=" },
        { "{{#eq}}no sign{{/eq}}", "<C/>", "no sign" },
        { "{{#formatdate}}2024-01-31|dd.mm.yyyy{{/formatdate}}", "<C/>", "31.01.2024" },
        { "{{#formatdate}}31.01.2024 yyyy-mm-dd{{/formatdate}}", "<C/>", "2024-01-31" },
        { "{{#formatdate}}x|dd{{/formatdate}}", "<C/>", "x|dd" },
        { "{{#formatdate}}2024-13-45|dd{{/formatdate}}", "<C/>", "2024-13-45|dd" },
        { "{{#formatdate}}nothing{{/formatdate}}", "<C/>", "nothing" },
        { "{{#formatmoney}}abc{{/formatmoney}}", "<C/>", "0" },
        { "{{#formatmoney}}1234567.891{{/formatmoney}}", "<C/>", "1 234 567.89" },
        { "{{#formatmoney}}12,5{{/formatmoney}}", "<C/>", "12.5" },
        { "{{#charstorects}}a<{{/charstorects}}", "<C/>", R"(<div class="charrect">a</div><div class="charrect"><</div>)" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Render(c.Template, c.Context), U(c.Expected)) << c.Template;
}

TEST(TemplateFunctions, DateOfNow)
{
    int y, m, d;
    plat::DecodeDate(plat::Now(), y, m, d);
    // The body is the format and the value is the current time; comparing just the year keeps the
    // test independent of the day and hour.
    EXPECT_EQ(Render("{{#date}}yyyy{{/date}}"), plat::IntToStr(y));
}

TEST(TemplateFunctions, PadleftNeedsANumber)
{
    // With a blank present "x" is taken as the width, and the failed conversion passes out through
    // Render(). Without a blank, as in "abc" above, no number is looked for.
    EXPECT_THROW(Render("{{#padleft}}x ab{{/padleft}}"), plat::EConvertError);
}

TEST(TemplateFunctions, RegistryIsCaseInsensitiveAndKeepsTheOrder)
{
    const auto all = TemplateFunctions();
    // At least ten, since other tests may add functions; an assertion, because the loop below
    // indexes the first ten.
    ASSERT_GE(all.size(), 10u);
    const char16_t* const names[] = { u"upper", u"lower", u"trim", u"include", u"charstorects", u"padleft", u"date",
        u"formatmoney", u"formatdate", u"eq" };
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(all[i].Name, names[i]);
    RegisterTemplateFunction(u"Shout", [](const String& s) { return s + u"!"; });
    EXPECT_EQ(Render("{{#SHOUT}}hi{{/SHOUT}}"), u"hi!");
    // The lookup ignores case, while Caption keeps the spelling used at registration.
    EXPECT_EQ(FindTemplateFunction(u"shout")->Caption, u"Shout");
}

// "include" reads only below the folders the host names, after links are
// resolved.
class IncludeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time out of each other's folders.
        Dir = std::filesystem::temp_directory_path() / ("qz_include_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir / "root");
        std::ofstream(Dir / "root" / "part.html") << "<b>caf\xe9</b>";
        std::ofstream(Dir / "secret.txt") << "secret";
        // The link's own path lies inside the root, its target outside, so a check of the
        // unresolved path would let it through.
        std::filesystem::create_symlink(Dir / "secret.txt", Dir / "root" / "link.txt");
        SetReportFileRoots({ plat::UTF8ToString((Dir / "root").string()) });
    }
    void TearDown() override
    {
        // The list outlives the fixture, so it is emptied before the folder goes.
        SetReportFileRoots({});
        std::filesystem::remove_all(Dir);
    }
    String Path(const char* Name) { return plat::UTF8ToString((Dir / Name).string()); }
    String Include(const String& P)
    {
        TQzTemplate t(u"{{#include}}" + P + u"{{/include}}");
        return t.Render();
    }

    std::filesystem::path Dir;
};

TEST_F(IncludeTest, ReadsInsideTheRootsAsAnsiText)
{
    EXPECT_EQ(Include(Path("root/part.html")), u"<b>caf\u00e9</b>");
    // A relative name is looked up below the root, not in the working directory.
    EXPECT_EQ(Include(u"part.html"), u"<b>caf\u00e9</b>");
}

TEST_F(IncludeTest, RefusesEverythingElse)
{
    for (const String& p : { Path("secret.txt"), Path("root/../secret.txt"), Path("root/link.txt"), String(u"../secret.txt") })
        EXPECT_THROW(Include(p), EQzTemplate) << plat::StringToUTF8(p);
    // This path passes the folder check and fails on opening, hence the other exception type.
    EXPECT_THROW(Include(Path("root/missing.html")), plat::EFOpenError);
    SetReportFileRoots({});
    // An empty list permits no file, not even one that was inside a root before.
    EXPECT_THROW(Include(Path("root/part.html")), EQzTemplate);
}

} // namespace
