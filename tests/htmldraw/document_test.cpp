// The document: creation, the one parse with its head normalisation and
// quirks mode, imported sheets, custom fonts with the file policy, element
// creation, the settings object and the script policy.

#include <filesystem>
#include <fstream>

#include "docs.h"
#include "platform/core/debuglog.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/record/metacanvas.h"
#include "platform/core/resources.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

TEST(Document, CreationNeedsACanvasClass)
{
    ASSERT_EQ(QzDefaultCanvasClass, nullptr);
    try {
        TQzDocument doc(nullptr);
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(U8(e.Message()), "No canvas class provided to HTML document");
    }
    // With the default class set, it is taken.
    QzDefaultCanvasClass = MeasureClass();
    {
        TQzDocument doc(nullptr);
        EXPECT_EQ(doc.CanvasClass(), MeasureClass());
    }
    QzDefaultCanvasClass = nullptr;
}

TEST(Document, FieldsAfterCreate)
{
    TQzDocument doc(MeasureClass());
    EXPECT_EQ(doc.Document, &doc);
    EXPECT_EQ(doc.BodyElement, &doc);
    EXPECT_EQ(doc.DefaultBackgroundColor, 0x00FFFFFFu);
    EXPECT_EQ(doc.DefaultTextColor, 0xFF000000u);
    EXPECT_EQ(doc.HighlightTextColor, 0xFFFFEF80u);
    EXPECT_EQ(U8(doc.DefaultFontName), "Times New Roman");
    EXPECT_EQ(doc.DefaultFontSize, 16);
    EXPECT_EQ(doc.MaxNonBreakPart, 10);
    EXPECT_EQ(doc.Opacity, 1);
    EXPECT_EQ(doc.ContentZoom, 1);
    EXPECT_EQ(doc.DPI(), 96);
    EXPECT_EQ(doc.PrintDPI(), 96);
    EXPECT_EQ(doc.Encoding, THtmlEncoding::heUTF16);
    EXPECT_EQ(doc.Media(), cmScreen);
    EXPECT_TRUE(doc.QuirksMode());
    EXPECT_TRUE(doc.NeedRecalc());
    EXPECT_FALSE(doc.Changed());
    EXPECT_TRUE(doc.Active() && doc.SharedStyles() && doc.EnableAnimations() && doc.EnableResize());
    EXPECT_TRUE(doc.ShowImages() && doc.DocumentVisible);
    EXPECT_EQ(doc.DoubleBuffered, MeasureClass()->GetFlags().Contains(TQzCanvasFlag::qcfNeedBuffer));
    EXPECT_EQ(doc.Surface->ClassType(), MeasureClass());
    EXPECT_EQ(doc.Style()->Display(), dsBlock);
    EXPECT_TRUE(doc.Selection && doc.Event && doc.Styles);
    // The built-in sheet's pseudo-classes count as used by the document's.
    ASSERT_TRUE(doc.Styles->Main.PseudoMap);
    EXPECT_EQ(doc.Styles->Main.PseudoMap->PseudoUnion, DefaultStyleSheet().Main.PseudoMap->PseudoUnion);
}

TEST(Document, FontCollections)
{
    TQzDocument shared(MeasureClass());
    EXPECT_EQ(shared.FontCollection, MeasureClass()->SharedFontCollection());
    TQzDocument threaded(MeasureClass(), true);
    EXPECT_NE(threaded.FontCollection, MeasureClass()->SharedFontCollection());
    EXPECT_FALSE(threaded.FontCollection->RecordingCanvas);
    EXPECT_EQ(threaded.Surface->FontCollection(), threaded.FontCollection);
    TQzDocument recording(TQzMetaCanvas::Class(), true);
    EXPECT_TRUE(recording.FontCollection->RecordingCanvas);
}

TEST(DocumentParse, OnlyOnce)
{
    auto doc = MakeDoc(u"<p>a</p>");
    const std::string before = U8(doc->InnerHTML());
    try {
        doc->Parse(u"<p>b</p>");
        FAIL() << "no error";
    } catch (const EHtmlParserException& e) {
        EXPECT_EQ(U8(e.Message()), "TQzDOcument.Parse should be called only once");
    }
    EXPECT_EQ(U8(doc->InnerHTML()), before);
}

TEST(DocumentParse, HeadNormalisation)
{
    const struct {
        const char16_t* Html;
        const char* Tag;
        const char* Children;
        const char* Body; // the body's tag, "doc" for the document itself
    } cases[] = {
        { u"<p>a</p><p>b</p>", "body", "p p", "doc" },
        { u"<html><head><title>T</title></head><body id=b>x</body></html>", "html", "head b", "body" },
        // Two content children: a new body takes both, in order.
        { u"<html><body id=b1>a</body><div id=d>b</div></html>", "html", "body", "body" },
        { u"<head><style>p{}</style></head><body id=b>x</body>", "html", "head b", "body" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(c.Html);
        SCOPED_TRACE(U8(c.Html));
        EXPECT_EQ(U8(doc->Tag()), c.Tag);
        EXPECT_EQ(ChildTags(*doc), c.Children);
        ASSERT_TRUE(doc->Body());
        EXPECT_EQ(doc->Body() == doc.get() ? "doc" : U8(doc->Body()->Tag()), c.Body);
    }
    auto doc = MakeDoc(u"<html><head><title>T</title></head><body>x</body></html>");
    EXPECT_EQ(U8(doc->Title()), "T");
    auto two = MakeDoc(u"<html><body id=b1>a</body><div id=d>b</div></html>");
    EXPECT_EQ(ChildTags(*two->Body()), "b1 d");
    // The first body is styled and written as a nested one.
    EXPECT_EQ(U8(ById(*two, "b1").Tag()), "xbody");
    EXPECT_FALSE(two->IndexesStale);
    // The head stays before the new body; what follows the first body goes
    // into the new one in order.
    auto after = MakeDoc(u"<html><head><title>T</title></head><body id=b1>a</body><p id=p>b</p><p id=q>c</p></html>");
    EXPECT_EQ(ChildTags(*after), "head body");
    EXPECT_EQ(ChildTags(*after->Body()), "b1 p q");
    EXPECT_EQ(after->Body()->GetNode(2)->NextSibling(), nullptr);
    EXPECT_EQ(after->GetNode(0)->NextSibling(), after->Body());
}

TEST(DocumentParse, DirectivesAndQuirksMode)
{
    // Comments before the DOCTYPE are skipped; each directive is kept.
    TQzDocument doc(MeasureClass());
    doc.SetQuirksModeSelector(qmQuirks);
    doc.Parse(u"<!-- c --><!DOCTYPE html>\n<!x-y><P id=p>a</P>");
    EXPECT_FALSE(doc.QuirksMode());
    EXPECT_FALSE(doc.IgnoreTagCase());
    ASSERT_TRUE(doc.ProcessingInstructins());
    EXPECT_EQ(U8(doc.ProcessingInstructins()->Text()), "<!DOCTYPE html>\r\n<!x-y>\r\n");
    // The quirks sheet (body > p:first-child {margin-top: 0px}) is added
    // only in quirks mode.
    auto quirks = MakeDoc(u"<p id=p>a</p>");
    EXPECT_EQ(ById(*quirks, "p").Style()->MarginTopPx(), 0);
    EXPECT_EQ(ById(doc, "p").Style()->MarginTopPx(), 16);
    // A DOCTYPE of XHTML makes the main parse case-sensitive.
    TQzDocument x(MeasureClass());
    x.Parse(u"<!DOCTYPE xhtml><Foo id=f>a</Foo>");
    EXPECT_EQ(U8(ById(x, "f").Tag()), "Foo");
    TQzDocument selector(MeasureClass());
    selector.SetQuirksModeSelector(qmDocType);
    EXPECT_FALSE(selector.QuirksMode());
    selector.Parse(u"<p>no doctype</p>");
    EXPECT_FALSE(selector.QuirksMode());
}

TEST(DocumentParse, ImportsAreFollowedFromImportedSheetsOnceEach)
{
    TQzDocument doc(MeasureClass());
    std::vector<std::string> asked;
    doc.OnGetUrl = [&](TQzDocument*, const plat::String& Url, TElement*) -> plat::String {
        asked.push_back(U8(Url));
        if (Url == u"a.css")
            return u"@charset 'utf-8'; /* theme */ @import 'b.css'; @import url(print.css) print; p { color: red }";
        if (Url == u"b.css")
            return u"@import url('a.css'); p { color: blue; margin-top: 4px }";
        return u"p { color: green; margin-top: 9px }";
    };
    doc.Styles->Parse(u"@import 'a.css';");
    doc.Parse(u"<p id=p>x</p>");
    // The cycle back to a.css stops; the print sheet is kept for the pages.
    EXPECT_EQ(asked, (std::vector<std::string> { "a.css", "b.css", "print.css" }));
    // What a sheet imports comes before its own rules.
    EXPECT_EQ(ById(doc, "p").Style()->TextColor(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(ById(doc, "p").Style()->MarginTopPx(), 4);
}

// This program starts neither the table nor the forms unit.
TEST(DocumentParse, TagsOfUnitsNotStartedAreReportedOnceEach)
{
    plat::TLogCapture log;
    auto doc = MakeDoc(u"<table><tr><td>a</td></tr></table><table></table><input><select></select><p>x</p>");
    const std::vector<plat::String> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"QzTablesStartup"), plat::String::npos);
    EXPECT_NE(lines[1].find(u"QzClassesStartup"), plat::String::npos);
    MakeDoc(u"<table></table>");
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(DocumentParse, ElementsCreatedOutsideTheTree)
{
    auto doc = MakeDoc(u"<head></head><body>x</body>");
    TElement* e = doc->CreateElement(u"DIV");
    EXPECT_EQ(e->ClassType(), ElementClassOf<TElement>());
    EXPECT_EQ(e->Parent(), nullptr);
    EXPECT_EQ(e->Document, nullptr);
    delete e;
    TElement* t = doc->CreateTextNode(u"abc");
    EXPECT_TRUE(t->IsText());
    EXPECT_EQ(U8(t->Content()), "abc");
    delete t;
    // A style element goes into the head and is only stored.
    const int sections = doc->Styles->Sections().Count();
    TElement* s = doc->AddStyleElement(u"p { color: red }");
    EXPECT_EQ(U8(s->Parent()->Tag()), "head");
    EXPECT_EQ(doc->Styles->Sections().Count(), sections);
    // The class names of parsed elements are collected.
    auto classes = MakeDoc(u"<p class='a B'>x</p><i class=c>y</i>");
    EXPECT_TRUE(classes->DocumentClasses().Contains(u"a"));
    EXPECT_TRUE(classes->DocumentClasses().Contains(u"b"));
    EXPECT_TRUE(classes->DocumentClasses().Contains(u"c"));
}

TEST(DocumentParse, PresentationalAttributesWrittenAsStyle)
{
    auto doc = MakeDoc(u"<p id=p style='margin:0' bgcolor=red align=right>x</p>");
    doc->ConvertAttributesToStyle();
    TElement& p = ById(*doc, "p");
    EXPECT_FALSE(p.HasAttribute(u"bgcolor"));
    EXPECT_FALSE(p.HasAttribute(u"align"));
    const std::string style = U8(p.SelfStyle());
    EXPECT_EQ(style.find("margin:0;"), 0u) << style;
    EXPECT_NE(style.find("background-color:red"), std::string::npos) << style;
}

// A folder of its own with a copy of an installed font file.
class FontFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file outside the base folder lies in a folder of this process
        // too: tests of this fixture run in parallel processes.
        Root = fs::temp_directory_path() / ("qzfonts-" + std::to_string(::getpid()));
        Base = Root / "base";
        fs::create_directories(Base / "sub");
        const plat::String installed = plat::TFontService::Default().Resolve(u"DejaVu Sans")->FileName();
        if (installed.empty())
            GTEST_SKIP() << "no installed font file to copy";
        fs::copy_file(plat::StringToUTF8(installed), Base / "sub" / "page.ttf", fs::copy_options::overwrite_existing);
        fs::copy_file(plat::StringToUTF8(installed), Base.parent_path() / "outside.ttf",
            fs::copy_options::overwrite_existing);
        Page = plat::UTF8ToString((Base / "page.html").string());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    // The custom fonts a threaded document loads for one @font-face rule.
    bool Loads(const std::string& Src, TQzFilePolicy Policy = {})
    {
        TQzDocument doc(MeasureClass(), true);
        doc.SetCurrentFile(Page);
        doc.FilePolicy = std::move(Policy);
        doc.Styles->Parse(plat::UTF8ToString("@font-face { font-family: PageFont; src: url(" + Src + ") }"));
        doc.Parse(u"<p style='font-family: PageFont'>x</p>");
        return doc.FontCollection->CustomFonts.Count() > 0;
    }

    fs::path Root;
    fs::path Base;
    plat::String Page;
};

TEST_F(FontFolder, FontsLoadFromTheBaseFolderOnly)
{
    EXPECT_TRUE(Loads("sub/page.ttf"));
    EXPECT_TRUE(Loads("./sub/../sub/page.ttf"));
    EXPECT_TRUE(Loads("file://" + (Base / "sub" / "page.ttf").string()));
    for (const std::string& refused : { std::string("../outside.ttf"), (Base.parent_path() / "outside.ttf").string(),
             "file://" + (Base.parent_path() / "outside.ttf").string(), std::string("\\\\server\\share\\x.ttf"),
             std::string("C:\\fonts\\x.ttf"), std::string("sub/../../outside.ttf") })
        EXPECT_FALSE(Loads(refused)) << refused;
    // The host may allow more, or resolve the address itself.
    TQzFilePolicy open;
    open.AllowOutsideBase = true;
    EXPECT_TRUE(Loads("../outside.ttf", open));
    TQzFilePolicy resolver;
    const std::string target = (Base.parent_path() / "outside.ttf").string();
    resolver.ResolvePath = [&](const plat::String& Url) {
        return Url == u"font:main" ? plat::UTF8ToString(target) : plat::String();
    };
    EXPECT_TRUE(Loads("font:main", resolver));
}

// The faces of a family are told apart by what their rules say: a web
// font said to be bold answers bold text though its own data calls it
// regular, as the installed copy beside it (said to be regular) does.
TEST_F(FontFolder, FacesAreMatchedByTheirRulesWeightAndStyle)
{
    fs::copy_file(TestDataFolder() + "/fonts/QzBox.woff2", Base / "sub" / "box.woff2");
    TQzDocument doc(MeasureClass(), true);
    doc.SetCurrentFile(Page);
    doc.Styles->Parse(u"@font-face { font-family: PageFont; font-weight: 700; src: url(sub/box.woff2) format('woff2') }"
                      u"@font-face { font-family: PageFont; src: url(sub/page.ttf) }"
                      u"@font-face { font-family: PageFont; font-style: italic; src: url(sub/page.ttf) }");
    doc.Parse(u"<p style='font-family: PageFont'>x <b>x</b></p>");
    const plat::String name = doc.CustomFontName(u"PageFont");
    const auto widthOf = [&](TQzFontStyles Style) {
        auto* font = dynamic_cast<TQzMeasureFont*>(doc.FontCollection->GetFont(name, 16, Style));
        return font ? font->Face()->MeasureText(u"abc", 16) : -1.0;
    };
    // The box font is one em a letter.
    EXPECT_EQ(widthOf({ TQzFontStyle::qfsBold }), 48);
    const double regular = widthOf({});
    EXPECT_GT(regular, 0);
    EXPECT_NE(regular, 48);
    // The slant counts before the weight: bold italic text takes the
    // regular italic face.
    EXPECT_EQ(widthOf({ TQzFontStyle::qfsItalic }), regular);
    EXPECT_EQ(widthOf({ TQzFontStyle::qfsBold, TQzFontStyle::qfsItalic }), regular);
}

TEST_F(FontFolder, DataFontsGoThroughARegisteredFontService)
{
    class TService : public plat::TInterfacedObject, public IQzFontService {
    public:
        TQzBytes FontFile;
        std::vector<std::string> Names;
        TQzBytes ConvertFont(const plat::String& Name, const TQzBytes& Data) override
        {
            Names.push_back(U8(Name));
            return Data == TQzBytes { 'a', 'b', 'c' } ? FontFile : TQzBytes {};
        }
    };
    const std::string file = (Base / "sub" / "page.ttf").string();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto loadData = [&]() {
        TQzDocument doc(MeasureClass(), true);
        doc.Styles->Parse(u"@font-face { font-family: DataFont; src: url(data:font/ttf;base64,YWJj) }");
        doc.Parse(u"<p style='font-family: DataFont'>x</p>");
        return std::make_pair(doc.FontCollection->CustomFonts.Count(), U8(doc.CustomFontName(u"DataFont")));
    };
    // Without a service a data: font is not loaded.
    EXPECT_EQ(loadData().first, 0);
    auto* service = new TService;
    service->FontFile.assign(bytes.begin(), bytes.end());
    TQzCanvas::RegisterFontService(IQzFontServicePtr(service));
    const auto [count, name] = loadData();
    EXPECT_EQ(count, 1);
    ASSERT_EQ(service->Names.size(), 1u);
    EXPECT_EQ(service->Names[0], name);
    EXPECT_EQ(name.size(), 21u);
    EXPECT_EQ(name[0], 'F');
    TQzCanvas::RegisterFontService(nullptr);
}

TEST(DocumentScripts, ExternalScriptsRunOnlyWhenTheHostAllowsThem)
{
    const auto parse = [](bool Allow, TQzDocument* Parent) {
        TQzDocument doc(MeasureClass());
        auto* adapter = new TRecordingAdapter;
        doc.SetScriptAdapter(adapter);
        doc.ScriptPolicy.AllowExternalScripts = Allow;
        doc.ParentDocument = Parent;
        doc.OnGetUrl = [](TQzDocument*, const plat::String& Url, TElement*) { return u"text of " + Url; };
        doc.Parse(u"<script type=zeradidez>inline</script><script src=x.zd type=zeradidez></script><p>x</p>");
        std::vector<std::string> calls = adapter->Calls;
        doc.SetScriptAdapter(nullptr);
        delete adapter;
        return calls;
    };
    EXPECT_EQ(parse(false, nullptr), (std::vector<std::string> { "add zeradidez: inline", "compile" }));
    EXPECT_EQ(parse(true, nullptr),
        (std::vector<std::string> { "add zeradidez: inline", "add zeradidez: text of x.zd", "compile" }));
    // A document inside another takes the outer one's policy.
    TQzDocument outer(MeasureClass());
    EXPECT_EQ(parse(true, &outer).size(), 2u);
    outer.ScriptPolicy.AllowExternalScripts = true;
    EXPECT_EQ(parse(false, &outer).size(), 3u);
}

TEST(DocumentGlobal, OneSettingsObjectThatReadsFilesInsideTheBaseFolder)
{
    QzGlobal();
    EXPECT_THROW(TQzGlobal second, plat::Exception);
    const fs::path base = fs::temp_directory_path() / ("qzglobal-" + std::to_string(::getpid()));
    fs::create_directories(base / "css");
    std::ofstream(base / "css" / "a.css") << "p{color:red}";
    std::ofstream(base / "secret.txt") << "secret";
    TQzDocument doc(MeasureClass());
    doc.SetCurrentFile(plat::UTF8ToString((base / "css" / "page.html").string()));
    EXPECT_EQ(U8(doc.GetURL(u"a.css", nullptr)), "p{color:red}");
    EXPECT_EQ(U8(doc.GetURL(u"a%2Ecss", nullptr)), "p{color:red}");
    EXPECT_EQ(U8(doc.GetURL(u"../secret.txt", nullptr)), "");
    EXPECT_EQ(U8(doc.GetURL(u"missing.css", nullptr)), "");
    doc.FilePolicy.AllowOutsideBase = true;
    EXPECT_EQ(U8(doc.GetURL(u"../secret.txt", nullptr)), "secret");
    fs::remove_all(base);
    // The program's resources are the image source "_resource".
    plat::RegisterResource(u"LOGO", 10, { 1, 2, 3 });
    TQzBytes bytes;
    EXPECT_TRUE(QzGlobal().IsVirtualImage(u"_Resource/LOGO:10"));
    EXPECT_TRUE(QzGlobal().GetImage(&doc, u"_resource/LOGO:10", bytes));
    EXPECT_EQ(bytes, (TQzBytes { 1, 2, 3 }));
    EXPECT_FALSE(QzGlobal().GetImage(&doc, u"_resource/LOGO", bytes)); // a bitmap is looked for
    plat::UnregisterResource(u"LOGO", 10);
    // Global style lines reach new documents.
    QzGlobal().SetStyles({ u"p.g { color: #00ff00 }" });
    auto styled = MakeDoc(u"<p id=p class=g>x</p>");
    EXPECT_EQ(ById(*styled, "p").Style()->TextColor(), 0xFF00FF00u);
    QzGlobal().SetStyles({});
}

} // namespace
} // namespace qz::test
