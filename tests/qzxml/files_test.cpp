/*
 * Writes XML files byte by byte into a temporary folder, loads them into node trees and checks the
 * decoded text. The encoding comes from a byte order mark, from the caller or from the system code
 * page, and in the last case a declaration naming UTF-8 can still change it. The non-ASCII
 * characters are chosen so that a wrong decoding gives other text. Saved files are compared as
 * bytes and then loaded again.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "qzxml/qzxml.h"

namespace {

using plat::String;
using qz::THtmlEncoding;
using qz::TQzXMLNode;

// Gives each test a folder of its own, so that file names can repeat between tests, and removes it
// with its contents afterwards.
class XMLFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzxml-files-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the folder's real name is in tmpl only after this
        // call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    String Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(FDir + "/" + name, std::ios::binary) << bytes;
        return File(name);
    }
    String File(const std::string& name) const { return plat::U(FDir + "/" + name); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(FDir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string FDir;
};

// Gives the bytes without a mark, which callers put in front where they want one. U+20AC becomes
// AC 20, or 20 AC in big endian.
std::string UTF16(const String& s, bool bigEndian)
{
    std::string b;
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        b += bigEndian ? hi : lo;
        b += bigEndian ? lo : hi;
    }
    return b;
}

TEST_F(XMLFiles, TextIsDecodedByMarkAndEncoding)
{
    const String doc = u"<a t=\"\u00E4\">\u20AC\u00E4</a>";
    const std::string utf8 = plat::StringToUTF8(doc);
    const struct {
        const char* name;
        std::string bytes;
        THtmlEncoding encoding;
    } cases[] = {
        { "bom8", "\xEF\xBB\xBF" + utf8, THtmlEncoding::heDefault },
        { "plain8", utf8, THtmlEncoding::heUTF8 },
        { "le", "\xFF\xFE" + UTF16(doc, false), THtmlEncoding::heDefault },
        { "be", "\xFE\xFF" + UTF16(doc, true), THtmlEncoding::heDefault },
        { "le-nomark", UTF16(doc, false), THtmlEncoding::heUTF16 },
        { "ansi", "<a t=\"\xE4\">\x80\xE4</a>", THtmlEncoding::heDefault },
        // A declaration that names UTF-8 is followed.
        { "declared8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a t=\"\xC3\xA4\">\xE2\x82\xAC\xC3\xA4</a>",
            THtmlEncoding::heDefault },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TQzXMLNode> n = TQzXMLNode::CreateFromFile(Write(c.name, c.bytes), c.encoding);
        EXPECT_EQ(n->GetAttribute(u"t"), u"\u00E4") << c.name;
        EXPECT_EQ(n->Value(), u"\u20AC\u00E4") << c.name;
    }
}

// Only text decoded in the system code page is read again as UTF-8 where a
// declaration names it, before the root or inside it; text decoded as
// UTF-8 already is left as it is.
TEST_F(XMLFiles, DeclarationsReDecodeOnlyTextReadInTheSystemCodePage)
{
    // The bytes in b are UTF-8 for U+00C2 U+00A3. Read in the code page they are four characters,
    // and decoding again as UTF-8 gives the two. Doing that once too often would leave U+00A3
    // alone, which the loop below would catch.
    const std::string inside = "<a><?xml version=\"1.0\" encoding=\"utf-8\"?><b>\xC3\x82\xC2\xA3</b></a>";
    std::unique_ptr<TQzXMLNode> ansi = TQzXMLNode::CreateFromFile(Write("ansi", inside), THtmlEncoding::heDefault);
    EXPECT_EQ(plat::StringToUTF8(ansi->NodebyName(u"b")->Value()), "\u00C2\u00A3");
    for (const std::string& doc :
        { std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b>\xC3\x82\xC2\xA3</b></a>"), inside }) {
        std::unique_ptr<TQzXMLNode> n
            = TQzXMLNode::CreateFromFile(Write("u8", "\xEF\xBB\xBF" + doc), THtmlEncoding::heDefault);
        EXPECT_EQ(plat::StringToUTF8(n->NodebyName(u"b")->Value()), "\u00C2\u00A3");
        n = TQzXMLNode::CreateFromFile(Write("plain8", doc), THtmlEncoding::heUTF8);
        EXPECT_EQ(plat::StringToUTF8(n->NodebyName(u"b")->Value()), "\u00C2\u00A3");
    }
}

TEST_F(XMLFiles, ShortAndMissingFiles)
{
    const String name = Write("short", "<a");
    try {
        TQzXMLNode::CreateFromFile(name, THtmlEncoding::heDefault);
        FAIL() << "nothing raised";
    } catch (const qz::EQzXML& e) {
        // The message carries the path. A file that is missing raises a stream error instead.
        EXPECT_EQ(e.Message(), u"Incorrect XML file " + name);
    }
    EXPECT_THROW(TQzXMLNode::CreateFromFile(File("none"), THtmlEncoding::heDefault), plat::EStreamError);
}

TEST_F(XMLFiles, SavedFilesLoadBack)
{
    TQzXMLNode n(u"<?xml version=\"1.0\"?><a k=\"\u00E4\"><b>\u00E4</b><c/></a>");
    n.SaveToFileUTF8(File("u8"));
    n.SaveToFileUTF8Format(File("u8f"));
    n.SaveToFileANSI(File("ansi"));
    EXPECT_EQ(Read("u8"), "\xEF\xBB\xBF" + n.UTF8Code(true));
    EXPECT_EQ(Read("u8f"), "\xEF\xBB\xBF" + n.UTF8FormattedCode(true));
    EXPECT_EQ(Read("ansi"), "<?xml version=\"1.0\"?>\r\n<a k=\"\xE4\"><b>\xE4</b><c/></a>");
    for (const char* f : { "u8", "u8f", "ansi" }) {
        std::unique_ptr<TQzXMLNode> back = TQzXMLNode::CreateFromFile(File(f), THtmlEncoding::heDefault);
        EXPECT_EQ(back->NodebyName(u"b")->Value(), u"\u00E4") << f;
        EXPECT_EQ(back->GetAttribute(u"k"), u"\u00E4") << f;
        // The two children are b and c; whatever the formatted file adds between elements must not
        // come back as nodes.
        EXPECT_EQ(back->Count(), 2) << f;
    }
}

} // namespace
