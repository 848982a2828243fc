// The clipboard: the HTML header built byte for byte, BMP files from
// bitmaps, and the class functions over the headless host's clipboard.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qz_test_data.h"

#include "platform/core/streams.h"
#include "platform/host/headless.h"
#include "qzcanvas/paint/image.h"
#include "qzplatform/qzplatform.h"

using namespace qz;

namespace {

int Offset(const std::string& s, const char* Key)
{
    const size_t p = s.find(Key);
    return p == std::string::npos ? -1 : std::stoi(s.substr(p + strlen(Key)));
}

// An image as a back end keeps it: loaded, with its source bytes.
class TStreamImage : public TQzImage {
public:
    plat::TStream* GetStream() override { return &FStream; }
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override
    {
        TQzImage::LoadFromBytes(ABytes, AOption);
        FStream.Clear();
        FStream.Write(ABytes.data(), int64_t(ABytes.size()));
        FLoaded = true;
    }

private:
    plat::TMemoryStream FStream;
};

std::string Str(const plat::TBytes& b) { return std::string(b.begin(), b.end()); }

struct ClipboardOnHost : ::testing::Test {
    plat::THeadlessHost Host;
    plat::IWindowHost* Previous = plat::SetWindowHost(&Host);
    ~ClipboardOnHost() override { plat::SetWindowHost(Previous); }
    std::map<std::string, plat::TBytes>& Formats() { return Host.HeadlessClipboard().Formats; }
};

} // namespace

TEST(ClipboardHTML, HeaderIsByteExact)
{
    const std::string s = BuildClipboardHTML("<b>x</b>", "a.htm");
    EXPECT_EQ(s,
        "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000120\r\nEndFragment:000130\r\n"
        "SourceURL:a.htm\r\n<!--StartFragment-->\r\n<b>x</b>\r\n<!--EndFragment-->");
}

TEST(ClipboardHTML, OffsetsFrameTheFragment)
{
    // L from 0 up to where StartFragment needs four and five digits.
    const std::string fragment = "<p>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</p>";
    for (size_t L : { size_t(0), size_t(17), size_t(884), size_t(885), size_t(886), size_t(9000) }) {
        SCOPED_TRACE(L);
        const std::string url(L, 'u'), s = BuildClipboardHTML(fragment, url);
        const int a = Offset(s, "StartFragment:"), b = Offset(s, "EndFragment:");
        EXPECT_EQ(s.substr(size_t(a), size_t(b - a)), fragment + "\r\n");
        EXPECT_EQ(s.substr(size_t(b)), "<!--EndFragment-->");
        if (L + 115 < 1000) {
            EXPECT_EQ(a, int(115 + L));
        }
        const size_t e = s.find("EndFragment:") + 12;
        EXPECT_EQ(s.substr(e + 6, 2), "\r\n"); // six digits
        EXPECT_EQ(ClipboardHTMLFragment(s), fragment);
    }
}

TEST(ClipboardHTML, PlaceholderBytesInTheFragmentStay)
{
    const std::string fragment = "a\x0E\x0F\x0E\x0E\x0F\x0E" "b";
    const std::string s = BuildClipboardHTML(fragment, "");
    EXPECT_NE(s.find(fragment + "\r\n<!--EndFragment-->"), std::string::npos);
}

TEST(ClipboardBMP, FileHeaderFromBitmap)
{
    struct TCase {
        uint16_t Bits;
        uint32_t Compression, ImageSize;
        int Width, Height;
        uint32_t Offset, PixelBytes;
    };
    // A 24-bit bitmap of width 3 pads its rows to 12 bytes; bit fields put
    // the masks before the pixels; 8 bits carry a colour table.
    for (const TCase& c : { TCase { 24, 0, 0, 3, 2, 54, 24 }, TCase { 32, 3, 0, 2, 2, 66, 16 },
             TCase { 32, 0, 16, 2, 2, 54, 16 }, TCase { 8, 0, 0, 1, 1, 54 + 1024, 4 }, TCase { 24, 0, 0, 3, -2, 54, 24 } }) {
        SCOPED_TRACE(c.Bits * 10 + c.Compression);
        std::vector<uint8_t> dib(40 + (c.Offset - 54) + c.PixelBytes, 0x5A);
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                dib[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        put(0, 40), put(4, uint32_t(c.Width)), put(8, uint32_t(c.Height));
        dib[12] = 1, dib[13] = 0, dib[14] = uint8_t(c.Bits), dib[15] = 0;
        put(16, c.Compression), put(20, c.ImageSize), put(32, 0);
        const auto bmp = DIBtoBMP(dib);
        ASSERT_EQ(bmp.size(), 14 + dib.size());
        EXPECT_EQ(bmp[0] | bmp[1] << 8, 19778);
        EXPECT_EQ(uint32_t(bmp[10] | bmp[11] << 8), c.Offset);
        EXPECT_EQ(uint32_t(bmp[2] | bmp[3] << 8 | bmp[4] << 16), c.Offset + c.PixelBytes);
        EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));
    }
    EXPECT_TRUE(DIBtoBMP(std::vector<uint8_t>(39)).empty());
    std::vector<uint8_t> shortPixels(40 + 4, 0);
    shortPixels[0] = 40, shortPixels[4] = 3, shortPixels[8] = 2, shortPixels[12] = 1, shortPixels[14] = 24;
    EXPECT_TRUE(DIBtoBMP(shortPixels).empty());
}

TEST_F(ClipboardOnHost, SetHTMLPutsWhatIsNotEmpty)
{
    TQzClipboard::SetHTML(u"<b>\u00e9</b>", u"", u"/docs/a b.htm");
    EXPECT_TRUE(TQzClipboard::HasHTML());
    EXPECT_FALSE(TQzClipboard::HasText());
    EXPECT_EQ(Str(Formats()["text/html"]), "<b>\xC3\xA9</b>"); // the plain fragment for other programs
    const plat::String h = TQzClipboard::GetHTML();
    EXPECT_EQ(plat::StringToUTF8(h), BuildClipboardHTML("<b>\xC3\xA9</b>", "%2fdocs%2fa+b.htm"));

    TQzClipboard::SetHTML(u"", u"two\r\nlines", u"");
    EXPECT_FALSE(TQzClipboard::HasHTML());
    EXPECT_EQ(TQzClipboard::GetHTML(), u"");
    EXPECT_EQ(Str(Formats()["UTF8_STRING"]), "two\r\nlines\r\n");
    EXPECT_EQ(Str(Formats()["text/plain;charset=utf-8"]), "two\r\nlines\r\n");
    EXPECT_EQ(Str(Formats()["text/plain"]), "two\r\nlines"); // the 8-bit text keeps its end
    EXPECT_EQ(TQzClipboard::GetText(), u"two\r\nlines\r\n");
    TQzClipboard::SetHTML(u"", u"one line", u"");
    EXPECT_EQ(TQzClipboard::GetText(), u"one line");
}

TEST_F(ClipboardOnHost, ReadsWhatOtherProgramsPut)
{
    // Plain UTF-8 text only; HTML in UTF-16 with its mark; the other
    // platform's header handed on unchanged.
    Formats() = { { "text/plain", { 'a', 'b', 0, 'c' } } };
    EXPECT_EQ(TQzClipboard::GetText(), u"ab");
    Formats() = { { "text/html", { 0xFF, 0xFE, '<', 0, 'i', 0, '>', 0 } } };
    EXPECT_EQ(plat::StringToUTF8(TQzClipboard::GetHTML()), BuildClipboardHTML("<i>", ""));
    const std::string cf = BuildClipboardHTML("x", "y");
    Formats() = { { "text/html", plat::TBytes(cf.begin(), cf.end()) } };
    EXPECT_EQ(plat::StringToUTF8(TQzClipboard::GetHTML()), cf);
    Formats() = { { "text/rtf", { '{', '}' } }, { "application/mathml+xml", { '<', 'm', '/', '>' } } };
    EXPECT_EQ(TQzClipboard::GetRTF(), u"{}");
    EXPECT_EQ(TQzClipboard::GetMathML(), u"<m/>");
    EXPECT_FALSE(TQzClipboard::HasEMF());
    Formats() = { { "image/x-emf", { 1, 0, 0, 0 } } };
    EXPECT_TRUE(TQzClipboard::HasEMF());
    EXPECT_EQ(TQzClipboard::GetEMF(), TQzBytes({ 1, 0, 0, 0 }));
}

TEST_F(ClipboardOnHost, OffsetsFrameOtherProgramsHTMLAsWeHandItOn)
{
    // Sound UTF-8 goes into the header as it came; a broken sequence is
    // mended first, so that the offsets count the bytes of the text handed
    // on, wherever the sequence stands among ASCII.
    for (const std::string piece : { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\x80",
             "\xF4\x90\x80\x80", "\xE2\x82" })
        for (size_t before : { size_t(0), size_t(7), size_t(8), size_t(9), size_t(17) }) {
            const std::string html = std::string(before, 'a') + piece;
            SCOPED_TRACE(html);
            Formats() = { { "text/html", plat::TBytes(html.begin(), html.end()) } };
            const std::string mended = plat::StringToUTF8(plat::UTF8ToString(html));
            EXPECT_EQ(plat::StringToUTF8(TQzClipboard::GetHTML()), BuildClipboardHTML(mended, ""));
        }
}

TEST_F(ClipboardOnHost, ImagesAndRTF)
{
    Formats() = { { "image/png", { 1, 2 } }, { "image/gif", { 3 } } };
    EXPECT_TRUE(TQzClipboard::HasImage());
    EXPECT_EQ(TQzClipboard::GetImage(), (TQzBytes { 1, 2 }));
    Formats()["image/jpeg"] = { 9 };
    EXPECT_EQ(TQzClipboard::GetImage(), (TQzBytes { 9 }));
    Formats()["text/rtf"] = { '{', '}' };
    EXPECT_FALSE(TQzClipboard::HasImage()); // a word processor's picture of its text
    Formats() = { { "image/bmp", { 'B', 'M', 7 } } };
    EXPECT_EQ(TQzClipboard::GetBitmap(), (TQzBytes { 'B', 'M', 7 }));
    Formats().clear();
    EXPECT_TRUE(TQzClipboard::GetImage().empty());
    EXPECT_TRUE(TQzClipboard::GetBitmap().empty());
}

TEST_F(ClipboardOnHost, SetImageByFormat)
{
    struct TCase {
        TQzBytes Bytes;
        const char* Mime;
    };
    for (const TCase& c : { TCase { { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }, "image/png" },
             TCase { { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10 }, "image/jpeg" }, TCase { { 'G', 'I', 'F', '8', '9', 'a' }, "image/gif" },
             TCase { { 'B', 'M', 0, 0, 0, 0, 0 }, "image/bmp" }, TCase { { '<', 's', 'v', 'g', ' ', '/', '>' }, nullptr } }) {
        SCOPED_TRACE(c.Mime ? c.Mime : "none");
        Formats().clear();
        TStreamImage img;
        TQzClipboard::SetImage(&img); // not loaded: nothing
        EXPECT_TRUE(Formats().empty());
        img.LoadFromBytes(c.Bytes, false);
        TQzClipboard::SetImage(&img);
        if (c.Mime)
            EXPECT_EQ(Formats()[c.Mime], c.Bytes);
        else
            EXPECT_TRUE(Formats().empty());
    }
}

namespace {

std::string Fixture(const char* Name)
{
    std::ifstream f(std::string(QZ_TEST_DATA) + "/clipboard/" + Name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace

// What Chromium put on the X clipboard when it copied a selection (recorded
// by scripts/oracle/record_chromium_clipboard.sh): a plain fragment under
// text/html, its address under its own target, the text targets we offer.
TEST_F(ClipboardOnHost, ReadsChromiumsCopy)
{
    const std::string html = Fixture("chromium_text_html.txt"), source = Fixture("chromium_source_url.txt"),
                      targets = Fixture("chromium_targets.txt");
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("Version:"), std::string::npos); // no header on Linux
    EXPECT_EQ(html.find("<meta"), std::string::npos);
    for (const char* t : { "text/html", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" })
        EXPECT_NE(targets.find(std::string(t) + "\n"), std::string::npos) << t;
    Formats() = { { "text/html", plat::TBytes(html.begin(), html.end()) },
        { "chromium/x-source-url", plat::TBytes(source.begin(), source.end()) } };
    const std::string cf = plat::StringToUTF8(TQzClipboard::GetHTML());
    EXPECT_EQ(ClipboardHTMLFragment(cf), html);
    EXPECT_NE(cf.find("SourceURL:file%3a%2f%2fWORK%2fpage.htm"), std::string::npos);
    // What we put under text/html is the same kind of text.
    TQzClipboard::SetHTML(plat::UTF8ToString(html), u"alpha beta gamma", u"");
    EXPECT_EQ(Str(Formats()["text/html"]), html);
}
