#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mail_servers.h"
#include "qz_test_data.h"
#include "platform/core/exceptions.h"
#include "platform/text/codepage.h"
#include "qzmail/qzmail.h"
#include "qzutils/base64.h"
#include "qzxml/xmlnode.h"

using namespace qz;
using plat::RawString;
using plat::String;

namespace fs = std::filesystem;

namespace {

std::string Sha256(const std::string& bytes)
{
    unsigned char md[32];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string r;
    for (unsigned i = 0; i < len; ++i) {
        r += hex[md[i] >> 4];
        r += hex[md[i] & 15];
    }
    return r;
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TQzMailStamp FixedStamp(int offset = -210)
{
    TQzMailStamp st;
    st.Local = plat::EncodeDate(2026, 1, 7) + plat::EncodeTime(9, 5, 3, 42);
    st.UTCOffsetMinutes = offset;
    st.Boundary.D1 = 0x12345678;
    st.Boundary.D2 = 0x9ABC;
    st.Boundary.D3 = 0xDEF0;
    st.Boundary.D4 = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF };
    return st;
}

// Every byte value, so that the base64 of the attachment and of a binary
// part is checked for all of them.
std::string AllBytes()
{
    std::string b;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            b += char(i);
    return b;
}

const char16_t* const kSubject = u"Quarterly report \u2013 \u00dcbersicht \u2713 \U0001F4C8 with a tail of words long enough "
                                 u"to need folding";

class Mime : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzmime-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl;
        Attachment = Folder / "report \xc3\xa4.bin";
        std::ofstream(Attachment, std::ios::binary) << AllBytes();
    }
    void TearDown() override { fs::remove_all(Folder); }

    // The golden message: a named sender, two recipients, a subject with
    // characters outside the BMP, an attachment file, an HTML part, an
    // inline image with a Content-ID and a text attachment.
    RawString Golden()
    {
        TQzXMLNode parts;
        parts.SetTag(u"parts");
        TQzXMLNode* html = parts.Add(u"part");
        html->SetAttr(u"content-type", u"text/html");
        html->SetAttr(u"name", u"report.html");
        html->SetValue(u"<html><body><p>Caf\u00e9 <img src=\"cid:logo@qz\"></p></body></html>");
        TQzXMLNode* image = parts.Add(u"part");
        image->SetAttr(u"content-type", u"image/png");
        image->SetAttr(u"name", u"logo.png");
        image->SetAttr(u"content-id", u"<logo@qz>");
        image->SetValue(plat::AnsiToString(AllBytes()));
        TQzXMLNode* text = parts.Add(u"part");
        text->SetAttr(u"name", u"notes \"draft\".txt");
        text->SetValue(u"plain notes");
        RawString msg;
        BuildMIMEMessage(msg, u"J\u00f6rg M\u00fcller <joerg@example.com>", u"anna@example.org, \"Ben B.\" <ben@example.net>,",
            kSubject, u"Hello,\r\nthe report is attached.\r\n", plat::UTF8ToString(Attachment.string()), true, &parts,
            FixedStamp());
        return msg;
    }

    fs::path Folder;
    fs::path Attachment;
};

TEST_F(Mime, GoldenMessageIsBuiltByteForByte)
{
    const RawString msg = Golden();
    const fs::path golden = fs::path(QZ_TEST_DATA) / "mail" / "golden.eml";
    const std::string want = ReadFile(golden);
    if (msg != want)
        std::ofstream(fs::path(QZMAIL_BINARY_DIR) / "golden.actual.eml", std::ios::binary) << msg;
    EXPECT_EQ(msg, want) << "the message built is in golden.actual.eml of the test's build folder";
}

// Python's email package reads the message back with the parts, names,
// types and bytes that went in, and notes no defect.
TEST_F(Mime, PythonEmailReadsThePartsBack)
{
    const std::string json = qztest::ParseWithPython(Golden());
    ASSERT_FALSE(json.empty());
    const std::string want = ReadFile(fs::path(QZ_TEST_DATA) / "mail" / "golden.json");
    EXPECT_EQ(json, want);
    // The recorded answer itself holds the digests of the bytes that went
    // in, so the fixture cannot drift from the inputs.
    EXPECT_NE(json.find(Sha256("Hello,\r\nthe report is attached.\r\n")), std::string::npos);
    EXPECT_NE(json.find("\"sha256\": \"" + Sha256(AllBytes()) + "\", \"size\": 768"), std::string::npos) << json;
    EXPECT_NE(json.find(Sha256("<html><body><p>Caf\xc3\xa9 <img src=\"cid:logo@qz\"></p></body></html>")),
        std::string::npos);
    EXPECT_NE(json.find(Sha256("plain notes")), std::string::npos);
    EXPECT_NE(json.find("\"defects\": []"), std::string::npos) << json;
    EXPECT_NE(json.find(plat::StringToUTF8(kSubject)), std::string::npos) << json;
}

TEST(MimeParts, SingleBodyIsClosedAndEmptyBodyStaysAPart)
{
    RawString msg;
    BuildMIMEMessage(msg, u"a@example.com", u"b@example.com", u"Plain", u"", u"", false, nullptr, FixedStamp());
    const std::string b = "_mimepart__12345678-9ABC-DEF0-0123-456789ABCDEF_";
    EXPECT_NE(msg.find("Content-Disposition: inline\r\n\r\n\r\n--" + b + "--\r\n"), std::string::npos) << msg;
    EXPECT_TRUE(msg.ends_with("--" + b + "--\r\n"));
    EXPECT_NE(msg.find("From: a@example.com\r\n"), std::string::npos);
    EXPECT_NE(msg.find("Subject: Plain\r\n"), std::string::npos);
    EXPECT_NE(msg.find("Message-ID: <260107090503.042@example.com>\r\n"), std::string::npos);
    EXPECT_EQ(msg.find("Return-Receipt-To"), std::string::npos);
}

TEST(MimeParts, MissingAttachmentFailsWithTheFileError)
{
    RawString msg = "untouched";
    EXPECT_THROW(BuildMIMEMessage(msg, u"a@x", u"b@y", u"s", u"b", u"no-such-folder/none.pdf", false, nullptr),
        plat::EFOpenError);
    EXPECT_EQ(msg, "untouched");
}

TEST(MimeHeaders, RFC822DateForZonesOfBothSignsAndHalfHours)
{
    const plat::TDateTime t = plat::EncodeDate(2026, 3, 1) + plat::EncodeTime(23, 59, 7, 999);
    const struct {
        int offset;
        const char16_t* want;
    } cases[] = {
        { 0, u"Sun, 01 Mar 2026 23:59:07 +0000" },
        { -210, u"Sun, 01 Mar 2026 23:59:07 -0330" },
        { 330, u"Sun, 01 Mar 2026 23:59:07 +0530" },
        { 345, u"Sun, 01 Mar 2026 23:59:07 +0545" },
        { -600, u"Sun, 01 Mar 2026 23:59:07 -1000" },
        { -30, u"Sun, 01 Mar 2026 23:59:07 -0030" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RFC822Date(t, c.offset), c.want) << c.offset;
    EXPECT_EQ(RFC822Date(plat::EncodeDate(2026, 1, 5), 60), u"Mon, 05 Jan 2026 00:00:00 +0100");
}

// The zone comes from the system's local time rules, daylight saving and
// all: a POSIX TZ three and a half hours west, and one half an hour east.
TEST(MimeHeaders, RFC822DateNowReadsTheLocalZone)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const auto& [tz, suffix] : { std::pair { "NST3:30", "-0330" }, std::pair { "IST-5:30", "+0530" } }) {
        setenv("TZ", tz, 1);
        tzset();
        const std::string d = plat::StringToUTF8(RFC822Date());
        EXPECT_TRUE(d.ends_with(suffix)) << tz << ": " << d;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Encoded words: at most 75 characters, whole characters each (so each
// word decodes alone), folded with CR LF and a blank, and together the
// text that went in.
TEST(MimeHeaders, EncodedWordsHoldWholeCharactersAndFold)
{
    EXPECT_EQ(EncodeHeaderText(u""), "");
    EXPECT_EQ(EncodeHeaderText(u"Plain ASCII subject"), "Plain ASCII subject");
    EXPECT_TRUE(IsASCIIText(u"\x7f"));
    EXPECT_FALSE(IsASCIIText(u"\x80"));
    for (const String& text : { String(kSubject), String(u"\u00e9"), String(60, u'\u20ac'), String(23, u'\u00fc') + u"x" }) {
        const RawString e = EncodeHeaderText(text);
        std::string joined;
        size_t start = 0;
        for (;;) {
            const size_t fold = e.find("\r\n ", start);
            const std::string word = e.substr(start, fold == std::string::npos ? std::string::npos : fold - start);
            EXPECT_LE(word.size(), 75u) << word;
            ASSERT_TRUE(word.starts_with("=?utf-8?B?") && word.ends_with("?=")) << word;
            const auto bytes = Base64ToBytes(plat::UTF8ToString(word.substr(10, word.size() - 12)));
            const std::string piece(bytes.begin(), bytes.end());
            EXPECT_EQ(plat::StringToUTF8(plat::UTF8ToString(piece)), piece) << "a character split in " << word;
            joined += piece;
            if (fold == std::string::npos)
                break;
            start = fold + 3;
        }
        EXPECT_EQ(joined, plat::StringToUTF8(text));
    }
}

// Line breaks and NUL in any header text are refused before anything is
// built: they would end the header line and start one of the caller's.
TEST(MimeHeaders, LineBreaksAndNulInHeaderTextsAreRefused)
{
    for (const String& bad : { String(u"x\r\nBcc: all@example.com"), String(u"x\ny"), String(u"x\ry"), String(u"x\0y", 3) }) {
        RawString msg;
        const auto build = [&](const String& from, const String& to, const String& subject) {
            BuildMIMEMessage(msg, from, to, subject, u"body", u"", false, nullptr, FixedStamp());
        };
        EXPECT_THROW(build(u"a@x.test " + bad, u"b@y.test", u"s"), EQzMailHeaderError);
        EXPECT_THROW(build(u"a@x.test", u"b@y.test, " + bad, u"s"), EQzMailHeaderError);
        EXPECT_THROW(build(u"a@x.test", u"b@y.test", u"subject " + bad), EQzMailHeaderError);
        TQzXMLNode parts;
        parts.SetTag(u"parts");
        parts.Add(u"part")->SetAttr(u"name", u"file " + bad);
        EXPECT_THROW(BuildMIMEMessage(msg, u"a@x.test", u"b@y.test", u"s", u"b", u"", false, &parts, FixedStamp()),
            EQzMailHeaderError);
        EXPECT_TRUE(msg.empty());
    }
    try {
        RawString msg;
        BuildMIMEMessage(msg, u"a@x.test", u"b@y.test", u"a\r\nb", u"", u"", false, nullptr, FixedStamp());
    } catch (const EQzMailHeaderError& e) {
        EXPECT_EQ(e.Message(), u"The subject holds a line break or a NUL character: nothing was sent");
    }
    // The body is carried in base64, so its line breaks are its own.
    RawString msg;
    EXPECT_NO_THROW(BuildMIMEMessage(msg, u"a@x.test", u"b@y.test", u"s", u"a\r\n.\r\nb", u"", false, nullptr));
}

// The system code page gives every byte a character and back, so binary
// parts (an inline image) pass through a part's text unchanged.
TEST(MimeParts, CodePageKeepsEveryByte)
{
    const std::string bytes = AllBytes();
    EXPECT_EQ(plat::StringToAnsi(plat::AnsiToString(bytes)), bytes);
}

} // namespace
