#include "changetest.h"
#include "platform/core/debuglog.h"
#include "qzimage/imageunit.h"
#include "qzplatform/clipboard.h"
#include "qzutils/base64.h"
#include "qz_test_data.h"

#include <fstream>
#include <iterator>
#include <map>

namespace qz::test {

namespace {

using plat::ssCtrl;
using plat::ssShift;

plat::TBytes Bytes(const std::string& S) { return plat::TBytes(S.begin(), S.end()); }

// A one-pixel PNG.
const std::string Png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 69);

std::string Board(TEditorFixture& F, const char* Mime)
{
    const plat::TBytes b = F.Host.Clipboard().GetFormat(Mime);
    return std::string(b.begin(), b.end());
}

void Select(TEditorFixture& F, const plat::String& From, int32_t FromPos, const plat::String& To, int32_t ToPos)
{
    F.Ed->CarettoElement(F.Text(From), FromPos, true, false);
    TDocSelection& s = *F.Ed->Selection();
    s.SetStartElement(F.Text(From));
    s.StartPos = FromPos;
    s.SetEndElement(F.Text(To));
    s.EndPos = ToPos;
}

} // namespace

TEST(EditorClipboard, PlainTextLines)
{
    struct TRow {
        const char16_t* Text;
        TQzEditorOptions Options;
        const char16_t* Want;
    } rows[] = {
        { u"a\r\nb", {}, u"a<br/>b" },
        { u"a\r\nb", { eoPasteTextAsPara }, u"<p>a</p><p>b</p>" },
        { u"a\r\n\r\nb", { eoPasteTextBlockAsPara }, u"<p>a</p><p>b</p>" },
        { u"a\r\n \r\n\r\nb\r\nc", { eoPasteTextBlockAsPara }, u"<p>a</p><p>b<br/>c</p>" },
        { u"a\r\nb", { eoPasteTextBlockAsPara }, u"a<br/>b" },
        // Lines from programs here end with a line feed alone.
        { u"a\nb\n", {}, u"a<br/>b" },
        { u"a  b", {}, u"a\u00A0 b" },
    };
    for (const TRow& r : rows)
        EXPECT_EQ(U8(PlainTextToHTML(r.Text, r.Options)), U8(r.Want)) << U8(r.Text);
}

TEST(EditorClipboard, PreparingOutsideHTML)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    const plat::String header = u"Version:0.9\r\nSourceURL:http://example.org/dir/page.html\r\n";
    EXPECT_EQ(U8(f.Ed->PrepareClipboardHTML(
                  header + u"<html><body><!--StartFragment--><img src=\"a.png\"><!--EndFragment--></body></html>")),
        "<img src=\"http://example.org/dir/a.png\"/>");
    // An address from the host's root, or of another host, is not in the
    // page's folder.
    EXPECT_EQ(U8(f.Ed->PrepareClipboardHTML(header
                  + u"<!--StartFragment--><img src=\"/img/a.png\"><img src=\"//cdn.example.org/b.png\"><!--EndFragment-->")),
        "<img src=\"http://example.org/img/a.png\"/><img src=\"http://cdn.example.org/b.png\"/>");
    EXPECT_EQ(U8(f.Ed->PrepareClipboardHTML(
                  u"<table border=\"1\"><tbody><!--StartFragment--><tr><td>1</td></tr><!--EndFragment--></tbody>")),
        "<table border=\"1\"><tr><td>1</td></tr></table>");
    TQzEditorOptions o = f.Ed->Options();
    o.Include(eoClearPastedFormatting);
    f.Ed->SetOptions(o);
    EXPECT_EQ(U8(f.Ed->PrepareClipboardHTML(u"<span style=\"color:red\">x</span><b class=\"c\">y</b>")), "x<b>y</b>");
}

// Copies one after another, with no layout between: the HTML and the text
// of each are of the selection as it stands then, not as an earlier copy
// or the last layout read it.
TEST(EditorClipboard, EachCopyReadsTheSelectionAsItStands)
{
    TEditorFixture f;
    f.Show(u"<p>one two</p><p>three four</p><p>five</p>");
    const struct {
        const char16_t* From;
        int32_t FromPos;
        const char16_t* To;
        int32_t ToPos;
        const char* Text;
        const char* Html;
        const char* NotInHtml;
    } cases[] = {
        { u"one", 5, u"three", 6, "two\r\nthree", "two", "one" },
        { u"three", 7, u"five", 3, "four\r\nfi", "four", "three" },
        { u"one", 2, u"one", 4, "ne", "ne", "two" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Select(f, c.From, c.FromPos, c.To, c.ToPos);
        f.Key(u'C', { ssCtrl });
        EXPECT_EQ(Board(f, clipformat::Text), c.Text);
        const std::string html = Board(f, clipformat::HTML);
        EXPECT_NE(html.find(c.Html), std::string::npos) << html;
        EXPECT_EQ(html.find(c.NotInHtml), std::string::npos) << html;
    }
}

TEST(EditorClipboard, CopyCutAndPasteByKeys)
{
    TEditorFixture f;
    f.Show(u"<p>a<b>bc</b>d</p><p>end</p>");
    Select(f, u"bc", 1, u"d", 1);
    f.Key(u'C', { ssCtrl });
    EXPECT_EQ(Board(f, clipformat::UTF8), "bc");
    EXPECT_NE(Board(f, clipformat::HTML).find("<b>bc</b>"), std::string::npos);
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"end"), 4, true, false);
    f.Key(u'V', { ssCtrl });
    EXPECT_EQ(U8(Body(f)), "<p>a<b>bc</b>d</p><p>end<b>bc</b></p>\r\n");
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));

    // Cutting takes the text out as one step; Shift+Delete does the same.
    for (const auto& [key, shift] : { std::pair { uint16_t(u'X'), plat::TShiftState { ssCtrl } },
             std::pair { uint16_t(plat::vk::Delete), plat::TShiftState { ssShift } } }) {
        f.Host.Clipboard().SetFormats({});
        Select(f, u"end", 1, u"end", 3);
        f.Key(key, shift);
        EXPECT_EQ(Board(f, clipformat::UTF8), "en");
        EXPECT_EQ(U8(Body(f)), "<p>a<b>bc</b>d</p><p>d</p>\r\n");
        f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before));
    }
}

TEST(EditorClipboard, PasteTakesTheBestFormat)
{
    struct TRow {
        const char* Name;
        std::map<std::string, plat::TBytes> Formats;
        const char* Want;
    } rows[] = {
        { "RTF before HTML",
            { { clipformat::RTF, Bytes("{\\rtf1\\ansi {\\b bold}}") }, { clipformat::HTML, Bytes("<i>html</i>") } },
            "bold" },
        { "HTML before text", { { clipformat::HTML, Bytes("<i>html</i>") }, { clipformat::UTF8, Bytes("text") } },
            "<i>html</i>" },
        { "text is text, not markup", { { clipformat::UTF8, Bytes("<script>x</script>") } },
            "&lt;script&gt;x&lt;/script&gt;" },
        // The bytes say PNG whatever type they were offered under.
        { "an image as a data address of its real type",
            { { clipformat::JPEG, Bytes(Png) } }, "data:image/png;base64," },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(u"<p>x</p>");
        const plat::String before = f.Html();
        f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
        f.Host.Clipboard().SetFormats(r.Formats);
        f.Key(u'V', { ssCtrl });
        EXPECT_NE(U8(Body(f)).find(r.Want), std::string::npos) << r.Name << ": " << U8(Body(f));
        f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before)) << r.Name;
    }
}

TEST(EditorClipboard, EmbeddedSheetsAndPicturesAreOneStep)
{
    TEditorFixture f;
    f.Ed->HTML().SetText(u"<html><head><title>t</title></head><body><p>x</p></body></html>");
    TQzEditorOptions o = f.Ed->Options();
    o.Include(eoEmbedPastedStyles);
    o.Include(eoEmbedPastedImages);
    f.Ed->SetOptions(o);
    std::vector<plat::String> asked;
    f.Ed->OnGetImage = [&](TQzDocument*, const plat::String& Url, TElement*) {
        asked.push_back(Url);
        return Url.ends_with(u"a.png") ? Bytes(Png) : plat::TBytes();
    };
    f.Show({});
    const plat::String before = f.Html();
    auto red = [&](const char16_t* Text) { return (f.Text(Text)->BaseStyle()->TextColor() & 0xFFFFFF) == 0xFF0000; };
    ASSERT_FALSE(red(u"x"));
    f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
    // A sheet that tries to end its element early, a picture relative to
    // the page it came from, one the page's source does not have, and
    // one already embedded.
    const std::string page = "<html><head><style>p { color: #ff0000 } q::after { content: \"</STYLE >"
                             "<script>alert(1)</script>\" }</style></head><body><!--StartFragment-->"
                             "<p>t<img src=\"a.png\">"
                             "<img src=\"gone.png\"><img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP"
                             "///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\"></p><!--EndFragment--></body></html>";
    // Our clipboard's header carries the source address escaped whole.
    f.Host.Clipboard().SetFormats({ { clipformat::HTML, Bytes(page) },
        { clipformat::SourceURL, Bytes("http://example.org/dir/page.html") } });
    f.Key(u'V', { ssCtrl });

    const std::string html = U8(f.Html());
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], u"http://example.org/dir/a.png");
    EXPECT_EQ(asked[1], u"http://example.org/dir/gone.png");
    EXPECT_NE(html.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"http://example.org/dir/gone.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP"), std::string::npos) << html;
    // The sheet sits in a style element before the body, its early end
    // written so that it cannot close the element; nothing ran.
    EXPECT_NE(html.find("<style>p { color: #ff0000 }\r\n"
                        "q::after { content: \"<\\/STYLE ><script>alert(1)<\\/script>\" }</style><body"),
        std::string::npos)
        << html;
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        EXPECT_NE(e->Tag(), u"script");
    EXPECT_TRUE(red(u"x"));
    // One step: the page and its sheet come back, and go again on redo.
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));
    EXPECT_FALSE(red(u"x"));
    f.Ed->Redo();
    EXPECT_EQ(U8(f.Html()), html);
    EXPECT_TRUE(red(u"x"));
}

TEST(EditorClipboard, PrepareEventsAndMetafiles)
{
    // The picture events: Ex can keep the picture out, the plain one can
    // change its bytes; the text event sees the prepared fragment.
    {
        TEditorFixture f;
        f.Show(u"<p>x</p>");
        const plat::String before = f.Html();
        f.Ed->OnPrepareClipboardImageEx = [](THtmlEditor&, std::vector<uint8_t>&, bool& Handled) { Handled = true; };
        f.Host.Clipboard().SetFormats({ { clipformat::PNG, Bytes(Png) } });
        f.Key(u'V', { ssCtrl });
        EXPECT_EQ(U8(f.Html()), U8(before));
        f.Ed->OnPrepareClipboardImageEx = nullptr;
        f.Ed->OnPrepareClipboardImage = [](THtmlEditor&, std::vector<uint8_t>& Bytes) { Bytes.clear(); };
        f.Key(u'V', { ssCtrl });
        EXPECT_EQ(U8(f.Html()), U8(before));
        // Bytes of no image type would make an address the cleaning
        // empties: the picture stays out, and the log says why.
        {
            plat::TLogCapture log;
            f.Ed->OnPrepareClipboardImage = [](THtmlEditor&, std::vector<uint8_t>& B) { B = Bytes("junk"); };
            f.Key(u'V', { ssCtrl });
            EXPECT_EQ(U8(f.Html()), U8(before));
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines()[0].find(u"no known image type"), plat::String::npos);
        }
        f.Ed->OnPrepareClipboardText = [](plat::String& Html) { Html = u"<b>" + Html + u"</b>"; };
        f.Host.Clipboard().SetFormats({ { clipformat::HTML, Bytes("<i>y</i>") } });
        f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
        f.Key(u'V', { ssCtrl });
        EXPECT_NE(U8(f.BodyHtml()).find("x<b><i>y</i></b>"), std::string::npos) << U8(f.BodyHtml());
    }
    // A metafile pastes as the converter's SVG and tries nothing else.
    QzImageEnsureStarted();
    std::ifstream in(QZ_TEST_DATA "/metafiles/shapes.emf", std::ios::binary);
    const plat::TBytes emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(emf.empty());
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
    f.Host.Clipboard().SetFormats({ { clipformat::EMF, emf }, { clipformat::UTF8, Bytes("text") } });
    f.Key(u'V', { ssCtrl });
    const std::string body = U8(f.BodyHtml());
    EXPECT_NE(body.find("<svg"), std::string::npos) << body;
    EXPECT_EQ(body.find("text"), std::string::npos) << body;
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));
}

// A pasted sheet keeps what a pasted style attribute would: what loads
// something or places boxes outside the editing area goes, rule by rule.
TEST(EditorClipboard, PastedSheetsAreCleanedAsPastedMarkupIs)
{
    struct TRow {
        const char16_t* In;
        const char16_t* Out;
    } rows[] = {
        { u"p { color: red; position: fixed; top: 0 }", u"p { color: red; top: 0 }" },
        { u"@import url(x.css); @import 'y.css'; p { color: red }", u"p { color: red }" },
        { u"div { background: url(http://x/y.png) } b { color: blue; }", u"b { color: blue }" },
        { u"@media print { p { position: absolute; color: red } i { behavior: url(x.htc) } }",
            u"@media print { p { color: red } }" },
        { u"@font-face { font-family: f; src: url(f.woff) } @charset \"utf-8\"; @page { margin: 0 }", u"" },
        // Comments and the markup comment a sheet is often wrapped in.
        { u"<!-- /* } */ p { color: red /* ; position: fixed */ } -->", u"p { color: red }" },
        // A brace in a string ends no block; a block left open ends with the text.
        { u"q::after { content: \"} @import\" } i { color: red", u"i { color: red }" },
        { u"q::after { content: \"}\" } i { color: red", u"q::after { content: \"}\" }\r\ni { color: red }" },
        // Nested rules are not read: what they hold could not be cleaned.
        { u"a { color: red; & b { position: fixed } } i { color: blue }", u"i { color: blue }" },
        { u"@media screen { p { color: red }", u"@media screen { p { color: red } }" },
        { u"p { color: red } </p><p>", u"p { color: red }" },
        // Escapes stay as they were written; what they spell is judged.
        { u"q::before { content: \"\\201C\" } q::after { content: '\\'' }",
            u"q::before { content: \"\\201C\" }\r\nq::after { content: '\\'' }" },
        { u"p { background: u\\72 l(x.png); posi\\74ion: fixed; color: red }", u"p { color: red }" },
        // An escaped quotation mark ends no string, so nothing after it
        // stands outside the declaration.
        { u"q::after { content: \"a\\\"; position: fixed\" }", u"q::after { content: \"a\\\"; position: fixed\" }" },
    };
    for (const TRow& r : rows)
        EXPECT_EQ(U8(CleanOutsideStyleSheet(r.In)), U8(r.Out)) << U8(r.In);

    // Pasted with the page's sheets, it lands cleaned and still applies.
    TEditorFixture f;
    f.Ed->HTML().SetText(u"<html><head><title>t</title></head><body><p>x</p></body></html>");
    f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedPastedStyles));
    f.Show({});
    f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
    f.Host.Clipboard().SetFormats({ { clipformat::HTML,
        Bytes("<style>@import url(http://example.org/a.css); p { color: #ff0000; position: fixed }</style>"
              "<!--StartFragment-->y<!--EndFragment-->") } });
    f.Key(u'V', { ssCtrl });
    const std::string html = U8(f.Html());
    EXPECT_NE(html.find("<style>p { color: #ff0000 }</style>"), std::string::npos) << html;
    EXPECT_EQ(f.Text(u"x")->BaseStyle()->TextColor() & 0xFFFFFF, 0xFF0000u);
}

// A fetched picture becomes a data address only when its bytes are of a
// type that address may carry into the page; the address of any other
// stays, where a data address of no type would lose the picture.
TEST(EditorClipboard, FetchedPicturesOfOtherTypesKeepTheirAddress)
{
    struct TRow {
        const char* Name;
        std::string Bytes;
    } rows[] = {
        { "WebP", std::string("RIFF\x1a\0\0\0WEBPVP8L", 16) },
        // It could run script from a data address.
        { "SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>" },
        { "unknown bytes", "not a picture at all" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedPastedImages));
        f.Ed->OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) { return Bytes(r.Bytes); };
        f.Show(u"<p>x</p>");
        f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
        f.Host.Clipboard().SetFormats(
            { { clipformat::HTML, Bytes("<!--StartFragment-->t<img src=\"a.img\"><!--EndFragment-->") },
                { clipformat::SourceURL, Bytes("http://example.org/dir/page.html") } });
        f.Key(u'V', { ssCtrl });
        EXPECT_EQ(U8(f.BodyHtml()), "<p>xt<img src=\"http://example.org/dir/a.img\"/></p>") << r.Name;
    }
}

// A pasted page may embed pictures from the web; files only where the host
// allows them, so that pasted markup cannot carry a file of the user's into
// the page. Nothing too large is embedded.
TEST(EditorClipboard, PastedPicturesAreReadFromTheWebAndFromFilesOnlyWhenAllowed)
{
    struct TRow {
        const char* Source;
        const char* Src;
        bool FilesAllowed;
        size_t Size;
        bool Embedded;
    } rows[] = {
        { "http://example.org/dir/page.html", "a.png", false, 0, true },
        { "", "https://example.org/a.png", false, 0, true },
        { "file:///home/u/page.html", "a.png", false, 0, false },
        { "file:///home/u/page.html", "a.png", true, 0, true },
        { "", "file:///etc/a.png", false, 0, false },
        { "", "/home/u/a.png", false, 0, false },
        { "", "a.png", false, 0, false },
        { "", "ftp://example.org/a.png", true, 0, false },
        { "", "http://example.org/big.png", false, size_t(17) << 20, false },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedPastedImages));
        f.Ed->EmbedPastedLocalFiles = r.FilesAllowed;
        f.Ed->OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) {
            std::string b = Png;
            b.resize(std::max(b.size(), r.Size));
            return Bytes(b);
        };
        f.Show(u"<p>x</p>");
        f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
        std::map<std::string, plat::TBytes> formats {
            { clipformat::HTML, Bytes(std::string("<!--StartFragment-->t<img src=\"") + r.Src + "\"><!--EndFragment-->") }
        };
        if (*r.Source)
            formats.emplace(clipformat::SourceURL, Bytes(r.Source));
        f.Host.Clipboard().SetFormats(formats);
        f.Key(u'V', { ssCtrl });
        const std::string body = U8(f.BodyHtml());
        EXPECT_EQ(body.find("data:image/png") != std::string::npos, r.Embedded) << r.Source << " " << r.Src << ": " << body;
    }
}

// Plain text goes through the text event as markup does, once it is
// markup: the event may change it, or empty it so that nothing pastes.
TEST(EditorClipboard, PlainTextGoesThroughTheTextEvent)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    const plat::String before = f.Html();
    std::vector<plat::String> seen;
    f.Ed->OnPrepareClipboardText = [&](plat::String& Html) {
        seen.push_back(Html);
        Html = seen.size() == 1 ? u"<i>" + Html + u"</i>" : plat::String();
    };
    f.Host.Clipboard().SetFormats({ { clipformat::UTF8, Bytes("1<2\r\nb") } });
    f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
    f.Key(u'V', { ssCtrl });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(U8(seen[0]), "1&lt;2<br/>b");
    EXPECT_EQ(U8(f.BodyHtml()), "<p>x<i>1&lt;2<br/>b</i></p>");
    f.Ed->Undo();
    ASSERT_EQ(U8(f.Html()), U8(before));
    f.Ed->PasteTextfromClipboard();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(U8(f.Html()), U8(before));
    EXPECT_FALSE(f.Ed->CanUndo());
}

TEST(EditorClipboard, CopyWithoutASelection)
{
    TEditorFixture f;
    f.Show(u"<p>text</p><table><tr><td>cell</td></tr></table>");
    f.Ed->CarettoElement(f.Text(u"text"), 2, true, false);
    f.Key(u'C', { ssCtrl });
    EXPECT_FALSE(f.Host.Clipboard().HasFormat(clipformat::HTML));
    TElement* table = ElementCast(f.Text(u"cell")->UpTo(u"table"));
    ASSERT_TRUE(table);
    f.Ed->SetCurrent(table);
    f.Key(u'C', { ssCtrl });
    EXPECT_NE(Board(f, clipformat::HTML).find("<table>"), std::string::npos);
    EXPECT_NE(Board(f, clipformat::UTF8).find("cell"), std::string::npos);
    // The caret on a picture copies the picture's own bytes.
    f.Show(u"<p>x<img src=\"data:image/png;base64," + FastBase64Encode(Bytes(Png)) + u"\">y</p>");
    TElement* img = f.Text(u"x")->NextElement();
    ASSERT_TRUE(img && img->Tag() == u"img");
    f.Ed->SetCurrent(img);
    f.Key(u'C', { ssCtrl });
    EXPECT_EQ(Board(f, clipformat::PNG), Png);
    EXPECT_FALSE(f.Host.Clipboard().HasFormat(clipformat::HTML));
}

} // namespace qz::test
