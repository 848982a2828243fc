// The document written back as HTML, saved in each encoding, saved as a
// local copy with its resources, loaded again, and moved to another canvas
// class.

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "../common/file_size_limit.h"
#include "docs.h"
#include "htmlani/animation.h"
#include "htmldraw/document/localcopy.h"
#include "platform/text/codepage.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qzutils/textfiles.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test.
class SavedFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs at the same time apart, and the test's name keeps the
        // tests of one run apart, so no test sees files that another one wrote.
        Dir = fs::temp_directory_path()
            / ("qzsave-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left under the same name.
        // remove_all on a path that does not exist is no error, so the usual case needs no check.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Names are held as UTF-8 in the tests, while the document's load and save methods take a
    // plat::String, so the path is converted here once for all callers.
    plat::String Path(const std::string& Name) const { return plat::UTF8ToString((Dir / Name).string()); }
    // The undecoded content, so that a byte order mark and the exact bytes of each character can
    // be compared.
    std::string Bytes(const std::string& Name) const { return FileToRawString(Path(Name)); }
    // Every file below the folder, relative to it, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        // Goes down into subfolders too, which is how the resources of a local copy show up as
        // "page.html.files/3". Folders themselves are skipped, so an empty one goes unnoticed.
        for (const auto& e : fs::recursive_directory_iterator(Dir))
            if (e.is_regular_file())
                names.push_back(fs::relative(e.path(), Dir).string());
        // The directory iterator gives entries in no particular order. Sorting lets a test compare
        // the result with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

using TSaver = std::function<void(TQzDocument&, const plat::String&)>;

// The expected strings cover the whole file. All cases write to the same page.html, so each save
// after the first must also replace the file before it completely, with no tail left of a longer
// one.
TEST_F(SavedFiles, TheBytesOfEachEncoding)
{
    const struct {
        // A fragment without an html element is written inside one: "<p>x</p>" becomes
        // "<html><p>x</p></html>". A page that has its own html element does not get a second.
        const char16_t* Html;
        TSaver Save;
        // The UTF-16 row passes a length because its bytes contain zeros, at which a plain C
        // string would end. It is 56: 2 for the mark and 2 for each of the 27 characters.
        std::string Bytes;
    } cases[] = {
        { u"<p>x</p>", [](TQzDocument& D, const plat::String& F) { D.SaveToFileUTF8(F); },
            "\xEF\xBB\xBF<html><p>x</p></html>" },
        { u"<p>x</p>", [](TQzDocument& D, const plat::String& F) { D.SavetoFile(F, THtmlEncoding::heDefault); },
            "\xEF\xBB\xBF<html><p>x</p></html>" },
        { u"<p>\u00e9</p>", [](TQzDocument& D, const plat::String& F) { D.SavetoFile(F, THtmlEncoding::heUTF8); },
            "\xEF\xBB\xBF<html><p>\xC3\xA9</p></html>" },
        { u"<html><body>a</body></html>", [](TQzDocument& D, const plat::String& F) { D.SavetoFileUnicode(F); },
            std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0<\0b\0o\0d\0y\0>\0a\0<\0/\0b\0o\0d\0y\0>\0<\0/\0h\0t\0m\0l\0>\0", 56) },
        // A character the code page lacks is kept as a reference (in text
        // the writer has already made one of a character beyond U+FFFF).
        { u"<p title=\U0001F600>\u041f\u00e9\U0001F600</p>",
            [](TQzDocument& D, const plat::String& F) { D.SaveToFileANSI(F, 1251); },
            "<html><p title=\"&#128512;\">\xCF&#233;&#x01F600;</p></html>" },
        { u"<p>\u00e9</p>", [](TQzDocument& D, const plat::String& F) { D.SavetoFile(F, THtmlEncoding::heANSI); },
            "<html><p>\xE9</p></html>" },
        { u"<p title=\U0001F600>\u00e9</p>", [](TQzDocument& D, const plat::String& F) { D.SaveToFileANSIEncoded(F); },
            "<html><p title=\"&#128512;\">&#233;</p></html>" },
        // The html element of a page is written with its attributes.
        { u"<html lang=en><body>a</body></html>", [](TQzDocument& D, const plat::String& F) { D.SaveToFileUTF8(F); },
            "\xEF\xBB\xBF<html lang=\"en\"><body>a</body></html>" },
    };
    for (const auto& c : cases) {
        // A new document for each case, so that no state from one save can influence the next.
        auto doc = MakeDoc(c.Html);
        c.Save(*doc, Path("page.html"));
        EXPECT_EQ(Bytes("page.html"), c.Bytes) << U8(c.Html);
    }
    // Streams: the same bytes; the references version without the wrapping.
    const struct {
        THtmlEncoding Encoding; // heANSI here with ANSIEncoded: see below
        bool Encoded;
        // May be only the start of what the stream holds, as the comparison below stops at this
        // length.
        std::string Bytes;
    } streams[] = {
        { THtmlEncoding::heUTF8, false, "\xEF\xBB\xBF<html><p>\xC3\xA9</p></html>" },
        { THtmlEncoding::heDefault, false, "\xEF\xBB\xBF<html><p>\xC3\xA9</p></html>" },
        { THtmlEncoding::heUTF16, false, std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0<\0p\0>\0\xE9\0", 20) },
        { THtmlEncoding::heANSI, false, "<html><p>\xE9</p></html>" },
        { THtmlEncoding::heANSI, true, "<p>&#233;</p>" },
    };
    for (const auto& s : streams) {
        auto doc = MakeDoc(u"<p>\u00e9</p>");
        plat::TMemoryStream m;
        // SaveToStreamANSIEncoded takes no encoding, so in the row that sets Encoded the Encoding
        // field serves only the failure message.
        if (s.Encoded)
            doc->SaveToStreamANSIEncoded(m);
        else
            doc->SavetoStream(m, s.Encoding);
        // substr from 0 shortens without throwing if the stream holds less than expected, so a
        // short result fails as an ordinary mismatch.
        EXPECT_EQ(m.DataString().substr(0, s.Bytes.size()), s.Bytes) << int(s.Encoding) << s.Encoded;
    }
}

TEST_F(SavedFiles, TheCharsetNamedIsTheSavingEncodingAndTheDocumentsIsRestored)
{
    // The page declares koi8-r, which none of the saves below uses, so a declaration that was not
    // rewritten is noticed. Its letter U+0416 does not exist in windows-1252, so the two rows with
    // that charset also show that such a character survives the round trip.
    const char16_t* page = u"<html><head><meta http-equiv=content-type content='text/html; charset=koi8-r'>"
                           u"<meta charset=koi8-r></head><body>\u0416</body></html>";
    const struct {
        TSaver Save;
        // The name expected in both meta elements. Code page 0 is expected to be declared as
        // windows-1252.
        const char* Charset;
    } cases[] = {
        { [](TQzDocument& D, const plat::String& F) { D.SaveToFileUTF8(F); }, "utf-8" },
        { [](TQzDocument& D, const plat::String& F) { D.SavetoFileUnicode(F); }, "utf-16" },
        { [](TQzDocument& D, const plat::String& F) { D.SaveToFileANSI(F, 1251); }, "windows-1251" },
        { [](TQzDocument& D, const plat::String& F) { D.SaveToFileANSI(F, 0); }, "windows-1252" },
        { [](TQzDocument& D, const plat::String& F) { D.SaveToFileANSIEncoded(F); }, "windows-1252" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(page);
        // Differs from the encoding of the UTF-8 and ANSI rows, so a save that switched the
        // document's setting without putting it back would fail the checks after it.
        doc->Encoding = THtmlEncoding::heUTF16;
        doc->Codepage = 0;
        c.Save(*doc, Path("page.html"));
        EXPECT_EQ(doc->Encoding, THtmlEncoding::heUTF16) << c.Charset;
        EXPECT_EQ(doc->Codepage, 0) << c.Charset;
        // Both forms of the declaration name the saving encoding, and the
        // file reads back as the text it was.
        const plat::String saved = FileToString(Path("page.html"));
        // The quotes are part of the pattern: the writer puts them around values that had single
        // quotes or none in the source, and the closing one keeps a longer charset name from
        // matching.
        EXPECT_NE(saved.find(u"content=\"text/html; charset=" + plat::U(c.Charset) + u"\""), plat::String::npos)
            << U8(saved);
        EXPECT_NE(saved.find(u"<meta charset=\"" + plat::U(c.Charset) + u"\""), plat::String::npos) << U8(saved);
        // A second document that knows nothing of the first: it has only the file to find the
        // encoding from.
        TQzDocument again(MeasureClass());
        again.LoadfromFile(Path("page.html"));
        // Stops the test here if the body came back empty, before GetNode(0) is asked for a child.
        ASSERT_GT(again.Body()->Count(), 0);
        EXPECT_EQ(U8(again.Body()->GetNode(0)->Content()), U8(u"\u0416")) << c.Charset;
    }
    // A failing save (a code page that does not exist) restores them too and
    // leaves the file that was there.
    auto doc = MakeDoc(page);
    // Both values differ from those the failing call below asks for, ANSI and 12345, so each field
    // shows by itself whether it was restored.
    doc->Encoding = THtmlEncoding::heUTF8;
    doc->Codepage = 1250;
    doc->SaveToFileUTF8(Path("page.html"));
    // Taken after a good save. The comparison at the end then proves that the failing save did not
    // truncate or rewrite the file.
    const std::string before = Bytes("page.html");
    EXPECT_THROW(doc->SaveToFileANSI(Path("page.html"), 12345), plat::EEncodingError);
    EXPECT_EQ(doc->Encoding, THtmlEncoding::heUTF8);
    EXPECT_EQ(doc->Codepage, 1250);
    EXPECT_EQ(Bytes("page.html"), before);
}

// The write that runs out of room midway (the file size limit cuts it off)
// leaves the earlier file and nothing beside it.
TEST_F(SavedFiles, AFailedSaveLeavesTheEarlierFile)
{
    auto doc = MakeDoc(u"<p>first</p>");
    doc->SaveToFileUTF8(Path("page.html"));
    const std::string before = Bytes("page.html");
    // In UTF-8 this comes to 20023 bytes: 20000 letters, 3 for the mark and 20 for the html and p
    // tags. That is well over the limit of 4096 set below, so the write has to break off.
    auto big = MakeDoc(u"<p>" + plat::String(20000, u'x') + u"</p>");
    {
        // Lives in a block of its own, so that the limit object is gone before the checks read the
        // folder.
        qztest::FileSizeLimit limit(4096);
        EXPECT_THROW(big->SavetoFile(Path("page.html"), THtmlEncoding::heUTF8), plat::EWriteError);
    }
    EXPECT_EQ(Bytes("page.html"), before);
    // The exact list of files, so a partial or temporary file left beside the page would fail
    // here.
    EXPECT_EQ(Files(), std::vector<std::string> { "page.html" });
}

// LoadfromFile is given no encoding: it has to come from the mark, else from the charset the page
// names, else from the default.
TEST_F(SavedFiles, LoadingByMarkAndCharset)
{
    const struct {
        // The UTF-16 rows are 10 bytes long: the mark and four characters of two bytes each. They
        // hold the same text in both byte orders, and both end as heUTF16.
        std::string Bytes;
        const char16_t* Text;
        THtmlEncoding Encoding;
        // Not zero only where the page names windows-1251, which gives heANSI with that number. A
        // charset of utf-8 gives heUTF8 and 0, the same as the UTF-8 mark does.
        int Codepage;
    } cases[] = {
        { std::string("\xFF\xFE<\0p\0>\0\x16\x04", 10), u"\u0416", THtmlEncoding::heUTF16, 0 },
        { std::string("\xFE\xFF\0<\0p\0>\x04\x16", 10), u"\u0416", THtmlEncoding::heUTF16, 0 },
        { "\xEF\xBB\xBF<p>\xD0\x96", u"\u0416", THtmlEncoding::heUTF8, 0 },
        { "<meta charset=windows-1251><p>\xC6", u"\u0416", THtmlEncoding::heANSI, 1251 },
        { "<meta charset=utf-8><p>\xD0\x96", u"\u0416", THtmlEncoding::heUTF8, 0 },
        // No mark, no charset: the system's code page.
        { "<p>\xE9", u"\u00e9", THtmlEncoding::heDefault, 0 },
    };
    for (const auto& c : cases) {
        SaveRawStringToFile(c.Bytes, Path("in.html"));
        TQzDocument doc(MeasureClass());
        doc.LoadfromFile(Path("in.html"));
        // Names the case in the failures of all checks that follow in this pass of the loop.
        SCOPED_TRACE(U8(c.Text));
        EXPECT_EQ(doc.CurrentFile(), Path("in.html"));
        EXPECT_EQ(doc.Encoding, c.Encoding);
        EXPECT_EQ(doc.Codepage, c.Codepage);
        // Looked up by tag because in two rows a meta element comes before the paragraph.
        TQzNode* p = doc.FindNode(u"p");
        ASSERT_TRUE(p);
        EXPECT_EQ(U8(p->GetNode(0)->Content()), U8(c.Text));
    }
    TQzDocument doc(MeasureClass());
    EXPECT_THROW(doc.LoadfromFile(Path("missing.html")), plat::EFOpenError);
}

// Unlike a file, a stream comes with an encoding from the caller, which counts only if the bytes
// do not begin with a mark.
TEST(DocumentLoading, FromAStreamByMarkElseByTheGivenEncoding)
{
    const struct {
        // The UTF-16 row has no mark and is read low byte first: 16 04 is U+0416.
        std::string Bytes;
        // In the first row heANSI is overruled by the mark: the bytes D0 96 become the one letter
        // U+0416 and not two ANSI characters. Without a mark, heDefault reads the same two bytes
        // as UTF-8.
        THtmlEncoding Given;
        const char16_t* Text;
    } cases[] = {
        { "\xEF\xBB\xBF<p>\xD0\x96", THtmlEncoding::heANSI, u"\u0416" }, // the mark wins
        { std::string("<\0p\0>\0\x16\x04", 8), THtmlEncoding::heUTF16, u"\u0416" },
        { "<p>\xE9", THtmlEncoding::heANSI, u"\u00e9" },
        { "<p>\xD0\x96", THtmlEncoding::heDefault, u"\u0416" },
        { "<p>\xD0\x96", THtmlEncoding::heUTF8, u"\u0416" },
    };
    for (const auto& c : cases) {
        // Read from the stream's position on.
        plat::TMemoryStream m("skipped" + c.Bytes);
        // The length of "skipped". A loader that went back to the start of the stream would take
        // that word for content and would not find the mark at the front.
        m.SetPosition(7);
        TQzDocument doc(MeasureClass());
        doc.LoadfromStream(m, c.Given, 0);
        TQzNode* p = doc.FindNode(u"p");
        ASSERT_TRUE(p) << int(c.Given);
        EXPECT_EQ(U8(p->GetNode(0)->Content()), U8(c.Text)) << int(c.Given);
        // The encoding used for a stream is not recorded in the document, whereas LoadfromFile
        // sets this field.
        EXPECT_EQ(doc.Encoding, THtmlEncoding::heDefault);
    }
}

TEST(DocumentWriting, OuterAndFormattedHTML)
{
    auto doc = MakeDoc(u"<!DOCTYPE html><html lang=en><head><title>T</title></head><body><p>a</p></body></html>");
    // The doctype is followed by a line break even in the unformatted output, and the unquoted
    // lang value comes back in quotes.
    EXPECT_EQ(U8(doc->OuterHTML()),
        "<!DOCTYPE html>\r\n<html lang=\"en\"><head><title>T</title></head><body><p>a</p></body></html>");
    // With an indent of 2 the title, two levels below html, stands after 2 * 2 = 4 spaces, which
    // the search below relies on.
    const std::string formatted = U8(doc->FormattedHTML(2));
    EXPECT_TRUE(formatted.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">")) << formatted;
    EXPECT_TRUE(formatted.ends_with("\r\n</html>")) << formatted;
    EXPECT_NE(formatted.find("\r\n    <title>"), std::string::npos) << formatted;
    // One child: written without the document's own tag.
    EXPECT_EQ(U8(MakeDoc(u"<p>x</p>")->OuterHTML()), "<p>x</p>");
    // A pending style change is applied first.
    doc->SetChanged(true);
    // The returned text is dropped: the call is made for its side effect of clearing the changed
    // mark.
    doc->OuterHTML();
    EXPECT_FALSE(doc->Changed());
}

TEST(DocumentWriting, ReplacingTheWholePageFindsItsBodyAgain)
{
    auto doc = MakeDoc(u"<html><body><p>a</p></body></html>");
    // The new content has no body tag, yet a body node separate from the document is expected to
    // hold both paragraphs. Code that kept the old Body() pointer must ask for it again after such
    // a call.
    doc->SetInnerHTML(u"<p id=a>a</p><p id=b>b</p>");
    ASSERT_NE(doc->Body(), doc.get());
    // The helper gives the ids of the children here, hence "a b" and not "p p".
    EXPECT_EQ(ChildTags(*doc->Body()), "a b");
    EXPECT_EQ(doc->Body()->Parent(), doc.get());

    // Registered only to show that replacing the page drops the animations of the old one.
    doc->AddAnimation(std::make_unique<TAnimatedElement>());
    doc->SetOuterHTML(u"<html><head></head><body id=b2>x</body></html>");
    EXPECT_EQ(doc->AnimationCount(), 0);
    // The document node itself stands for the html element, so the tag is read from it and not
    // from a child.
    EXPECT_EQ(U8(doc->Tag()), "html");
    EXPECT_EQ(doc->Body(), &ById(*doc, "b2"));
}

// The name is built by cutting the query, dropping the leading slashes and turning separators and
// special characters into underscores: "/css/site.css?v=2" gives "/css/site.css", then
// "css_site.css". Dots stay, but with no slash left "../../etc/x.css" becomes the single file name
// ".._.._etc_x.css".
TEST(LocalCopyNames, FromTheReference)
{
    const struct {
        const char16_t* Ref;
        // "7" is the number passed below. It replaces a result that is empty, "." or "..", since
        // the last two name folders and not a file.
        const char* Name;
    } cases[] = {
        { u"/css/site.css?v=2", "css_site.css" },
        { u"//cdn/a.css", "cdn_a.css" },
        { u"a\\b*c#d%e$f", "a_b_c_d_e_f" },
        { u"../../etc/x.css", ".._.._etc_x.css" },
        { u"", "7" },
        { u"/?v=1", "7" },
        { u"..", "7" },
        { u"/.", "7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(LocalCopyName(c.Ref, 7)), c.Name) << U8(c.Ref);
}

TEST_F(SavedFiles, ALocalCopyTakesItsResourcesAlong)
{
    TQzDocument doc(MeasureClass());
    // An empty string means that the sheet could not be had. Otherwise the URL is put into the
    // text, so the saved file shows which address was asked for.
    doc.OnGetUrl = [](TQzDocument*, const plat::String& Url, TElement*) {
        return Url == u"/missing.css" ? plat::String() : u"p {color: red} /* " + Url + u" */";
    };
    // Returns no bytes for empty.png, which stands for an image that failed to load. Such a
    // reference must stay as it was.
    doc.OnGetImage = [](TQzDocument*, const plat::String& Url, TElement*) {
        const std::string bytes = Url == u"empty.png" ? "" : "PNG:" + U8(Url);
        return TQzBytes(bytes.begin(), bytes.end());
    };
    // Each element is one case: l1 is copied, l2 is an alternate sheet and left alone, l3 yields
    // nothing, l4 has no usable name, i1 is copied, i2 carries its data in itself and i3 comes
    // back empty.
    doc.Parse(u"<html><head><link id=l1 rel=stylesheet href='/css/site.css?v=2'>"
              u"<link id=l2 rel='alternate stylesheet' href=alt.css><link id=l3 rel=stylesheet href=/missing.css>"
              u"<link id=l4 rel=stylesheet href='..'></head>"
              u"<body><img id=i1 src=img/logo.png><img id=i2 src='data:image/png;base64,AA=='>"
              u"<img id=i3 src=empty.png></body></html>");
    doc.SavetoLocalFile(Path("page.html"), THtmlEncoding::heUTF8);
    // The resources go into a folder named after the page. The "3" is the zero-based place of l4
    // among the links, so the skipped l2 and l3 count as well.
    EXPECT_EQ(Files(),
        (std::vector<std::string> { "page.html", "page.html.files/3", "page.html.files/css_site.css",
            "page.html.files/img_logo.png" }));
    // A style sheet is saved as text, here in UTF-8 with its mark, while an image keeps exactly
    // the bytes it was delivered with.
    EXPECT_EQ(Bytes("page.html.files/css_site.css"), "\xEF\xBB\xBFp {color: red} /* /css/site.css?v=2 */");
    EXPECT_EQ(Bytes("page.html.files/img_logo.png"), "PNG:img/logo.png");
    const struct {
        const char* Id;
        const char16_t* Attr;
        const char* Value;
    } refs[] = {
        { "l1", u"href", "page.html.files/css_site.css" },
        { "l2", u"href", "alt.css" },
        { "l3", u"href", "/missing.css" },
        { "l4", u"href", "page.html.files/3" }, // the fourth link: "3"
        { "i1", u"src", "page.html.files/img_logo.png" },
        { "i2", u"src", "data:image/png;base64,AA==" },
        { "i3", u"src", "empty.png" },
    };
    // The save changes the attributes of the document in memory too, not just the written page. A
    // reference that was not copied keeps its text.
    for (const auto& r : refs)
        EXPECT_EQ(U8(ById(doc, r.Id).GetAttribute(r.Attr)), r.Value) << r.Id;
    const std::string page = Bytes("page.html");
    EXPECT_NE(page.find("href=\"page.html.files/css_site.css\""), std::string::npos);
    EXPECT_NE(page.find("src=\"page.html.files/img_logo.png\""), std::string::npos);
}

// The files a page links are read only inside its folder, unless the host
// allows more; the copy never writes outside its own folder.
TEST_F(SavedFiles, ALocalCopyReadsOnlyWhatTheFilePolicyAllows)
{
    fs::create_directories(Dir / "site");
    SaveRawStringToFile("inside", Path("site/in.css"));
    SaveRawStringToFile("outside", Path("secret.css"));
    // An absolute path, used below both plainly and as a file URL. Links b, c and d thus reach the
    // same file outside the page's folder in three ways.
    const std::string secret = (Dir / "secret.css").string();
    for (bool allow : { false, true }) {
        TQzDocument doc(MeasureClass());
        // Gives the base folder against which relative links are resolved, so it is set before
        // parsing. The page itself does not exist on disk.
        doc.SetCurrentFile(Path("site/page.html"));
        doc.FilePolicy.AllowOutsideBase = allow;
        doc.Parse(plat::UTF8ToString("<link id=a rel=stylesheet href=in.css><link id=b rel=stylesheet href=../secret.css>"
                                     "<link id=c rel=stylesheet href='"
            + secret + "'><link id=d rel=stylesheet href='file://" + secret + "'><p>x</p>"));
        fs::create_directories(Dir / "out");
        doc.SavetoLocalFile(Path("out/copy.html"), THtmlEncoding::heUTF8);
        std::vector<std::string> copied;
        // This iterator throws if the folder is missing. It exists in both passes, because in.css
        // lies inside the base and is copied either way.
        for (const auto& e : fs::directory_iterator(Dir / "out" / "copy.html.files"))
            copied.push_back(e.path().filename().string());
        std::sort(copied.begin(), copied.end());
        SCOPED_TRACE(allow);
        // With permission there is one copy for each reference, although three of them lead to the
        // same file. They are only counted, since two of the names contain the path of the
        // temporary folder.
        if (allow)
            EXPECT_EQ(copied.size(), 4u);
        else
            EXPECT_EQ(copied, std::vector<std::string> { "in.css" });
        // "../secret.css" is flattened to ".._secret.css" inside the copy's folder. If reading was
        // refused, the link stays untouched.
        EXPECT_EQ(U8(ById(doc, "b").GetAttribute(u"href")), allow ? "copy.html.files/.._secret.css" : "../secret.css");
        // Nothing was written beside the page's folder or the copy's.
        for (const auto& f : Files())
            EXPECT_TRUE(f.starts_with("out/") || f == "secret.css" || f == "site/in.css") << f;
        // The second pass must not count files copied by the first.
        fs::remove_all(Dir / "out");
    }
}

TEST(DocumentCanvasClass, RenewedUnlessOneRecordsForTheOther)
{
    auto doc = MakeDoc(u"<p>x</p>");
    // An unusual scale, to show that each new surface takes over the scale of the one it replaces.
    doc->Surface->SetScaleFactor(1.5f);
    auto* text = dynamic_cast<TTextElement*>(doc->FindNode(u"p")->GetNode(0));
    ASSERT_TRUE(text);
    text->ApplyFont(1, false);
    // Kept as a plain pointer to compare identity: the same address after a switch means that the
    // font was not made again.
    TQzFont* font = text->Font;
    ASSERT_TRUE(font);
    // A cache whose address the test knows, so that a kept one can be told from a renewed one.
    doc->ImageCache = std::make_unique<TQzImages>();
    TQzImages* cache = doc->ImageCache.get();

    // A recording canvas that measures with the current class keeps fonts
    // and images.
    TQzCanvasClass saved = QzMeasureCanvasClass;
    // A global setting, changed just for the next call so that the recording canvas measures with
    // the document's own class. It is put back at once, so that later code does not see it.
    QzMeasureCanvasClass = MeasureClass();
    doc->SetCanvasClass(TQzMetaCanvas::Class());
    QzMeasureCanvasClass = saved;
    EXPECT_EQ(doc->CanvasClass(), TQzMetaCanvas::Class());
    EXPECT_TRUE(dynamic_cast<TQzMetaCanvas*>(doc->Surface.get()));
    EXPECT_EQ(doc->Surface->ScaleFactor(), 1.5f);
    EXPECT_EQ(doc->ImageCache.get(), cache);
    // Asks for the font again after the switch. Getting the same object shows that the text's font
    // was not dropped.
    text->ApplyFont(1, false);
    EXPECT_EQ(text->Font.Get(), font);

    // Another class: renewed.
    const TQzCanvasClass svg = TQzRefCanvasClassType::Of<TQzSVGCanvas>();
    doc->SetCanvasClass(svg);
    EXPECT_EQ(doc->CanvasClass(), svg);
    EXPECT_EQ(doc->Surface->ScaleFactor(), 1.5f);
    EXPECT_NE(doc->ImageCache.get(), cache);
    EXPECT_EQ(doc->ImageCache->Count(), 0);
    EXPECT_EQ(doc->FontCollection, svg->SharedFontCollection());
    // The text asks the new class's collection.
    text->ApplyFont(1, false);
    ASSERT_TRUE(text->Font);
    // The text's font now belongs to the new class's shared collection, so none from the former
    // class is still in use.
    EXPECT_EQ(text->Font->Owner(), static_cast<IQzFontOwner*>(doc->FontCollection));
    EXPECT_EQ(doc->Surface->FontCollection(), doc->FontCollection);

    // Refused: nothing changes.
    try {
        doc->SetCanvasClass(nullptr);
        // Reached only if the call did not throw.
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_EQ(U8(e.Message()), "No canvas class provided to HTML document");
    }
    auto owned = std::make_unique<TQzImage>();
    // The cache takes ownership of the image below, and this pointer is kept to change its state
    // afterwards. It is not used after the last switch, which may replace the cache.
    TQzImage* image = owned.get();
    image->LoadState = 1;
    doc->ImageCache->AddImage(u"a.png", std::move(owned));
    // Stays true to the end of the test, so it is the image's LoadState alone, 1 and then 2, that
    // decides between refusal and success.
    doc->BackgroundImageLoading = true;
    try {
        doc->SetCanvasClass(MeasureClass());
        FAIL();
    } catch (const EHtmlParserException& e) {
        EXPECT_EQ(U8(e.Message()), "Cannot change canvas class while loading images");
    }
    // Checked after both refused calls: neither the null class nor the busy cache changed the
    // canvas class.
    EXPECT_EQ(doc->CanvasClass(), svg);
    image->LoadState = 2;
    doc->SetCanvasClass(MeasureClass());
    EXPECT_EQ(doc->CanvasClass(), MeasureClass());
}

} // namespace
} // namespace qz::test
