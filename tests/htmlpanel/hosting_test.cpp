// Hosting: the rebuild and its deferral, what every new document gets,
// loading, resolution of URLs and images, printing and copying.

#include <filesystem>
#include <fstream>
#include <thread>

#include "htmldraw/document/docselection.h"
#include "paneltest.h"
#include "platform/core/resources.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/record/metalist.h"
#include "qzclasses/classesunit.h"

using namespace qz;
using namespace qz::test;

namespace {

std::filesystem::path TempDir(const char* Name)
{
    auto p = std::filesystem::temp_directory_path() / ("qzpanel_" + std::to_string(::getpid()) + "_" + Name);
    std::filesystem::create_directories(p);
    return p;
}

void WriteFile(const std::filesystem::path& P, const std::string& S)
{
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << S;
}

plat::String S(const std::filesystem::path& P) { return plat::UTF8ToString(P.string()); }

} // namespace

TEST(PanelHosting, NoDocumentUntilParented)
{
    TPanelFixture f;
    f.Panel->HTML().SetText(u"<p>x</p>");
    EXPECT_EQ(f.Panel->Doc(), nullptr);
    f.Panel->SetParent(f.Form.get());
    ASSERT_NE(f.Panel->Doc(), nullptr);
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"x");
    EXPECT_EQ(f.Panel->Doc()->Control, f.Panel.get());
}

// Counts the documents the panel builds: a new document may reuse the
// old one's address, so the pointer cannot tell a rebuild.
class TCountingPanel : public TQzPanel {
public:
    using TQzPanel::TQzPanel;
    void CreateDocument() override
    {
        ++Built;
        TQzPanel::CreateDocument();
    }
    int Built = 0;
};

TEST(PanelHosting, RebuildsAreDeferredWhileADocumentEventRuns)
{
    // Where the change comes from, and how many rebuilds follow the click.
    struct TCase {
        const char* Name;
        bool InClickHandler;
        int Rebuilds;
    } cases[] = { { "outside any event", false, 1 }, { "inside the click handler", true, 1 } };
    for (const TCase& c : cases) {
        TPanelFixture f;
        auto counting = std::make_unique<TCountingPanel>(&f.Host);
        TCountingPanel* panel = counting.get();
        f.Panel = std::move(counting);
        f.Panel->SetBounds(300, 200);
        f.Show(u"<body style='margin:0'><a href='x' style='display:block;height:50px'>link</a></body>");
        TQzDocument* first = f.Panel->Doc();
        plat::String seenDuringHandler;
        int builtDuringHandler = -1;
        f.Panel->OnUrlClick = [&](TElement*) {
            if (c.InClickHandler) {
                f.Panel->SetHTML(u"<p>second</p>");
                // The running document is still there, and nothing was built yet.
                seenDuringHandler = f.Panel->Doc()->Body()->InnerText();
                builtDuringHandler = panel->Built;
                EXPECT_EQ(f.Panel->Doc(), first) << c.Name;
            }
        };
        const int builtBefore = panel->Built;
        if (!c.InClickHandler)
            f.Panel->SetHTML(u"<p>second</p>");
        f.Win().Click(10, 10);
        EXPECT_EQ(panel->Built - builtBefore, c.Rebuilds) << c.Name;
        if (c.InClickHandler) {
            EXPECT_EQ(seenDuringHandler, u"link") << c.Name;
            EXPECT_EQ(builtDuringHandler, builtBefore) << c.Name;
        }
        EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"second") << c.Name;
        EXPECT_EQ(f.Panel->ClickListCount(), 0) << c.Name;
    }
}

TEST(PanelHosting, ZoomAndBackgroundCarryOverAndOffsetsReturnUnlessPreserved)
{
    for (bool preserve : { false, true }) {
        TPanelFixture f;
        f.Panel->SetVerticalScrollBar(qsbAuto);
        f.Panel->PreservePositionOnHTMLChange = preserve;
        f.Show(TallPage());
        f.Panel->SetScale(150);
        f.Panel->Doc()->DefaultBackgroundColor = 0xFF102030;
        f.Panel->ScrollY(100);
        ASSERT_EQ(f.Panel->OffsetY, 100);
        f.Panel->Styles().SetText(u"div { color: red }");
        EXPECT_EQ(f.Panel->Scale(), 150);
        EXPECT_EQ(f.Panel->Doc()->DefaultBackgroundColor, 0xFF102030u);
        EXPECT_EQ(f.Panel->OffsetY, preserve ? 100 : 0);
    }
}

TEST(PanelHosting, NewDocumentsGetThePanelsSettingsAndHandlers)
{
    TPanelFixture f;
    f.Panel->SetHighlightTextColor(0xFF00FF00);
    f.Panel->SetEnableSelection(true);
    f.Panel->SetAdaptiveZoom(true);
    f.Panel->SetQuirksModeSelector(qmDocType);
    f.Panel->LazyImageLoading = true;
    f.Panel->EditorMode = true;
    f.Panel->SetCurrentFile(u"/srv/pages/a.html");
    f.Panel->SetFont(u"Arial", 13, 0xFF112233);
    f.Panel->SetColor(0xFFEEDDCC);
    f.Panel->SetDPI(120);
    f.Show(u"<p>x</p>");
    TQzDocument& d = *f.Panel->Doc();
    EXPECT_EQ(d.HighlightTextColor, 0xFF00FF00u);
    EXPECT_TRUE(d.EnableSelection);
    EXPECT_FALSE(f.Panel->TouchScroll); // selecting turns drag scrolling off
    EXPECT_TRUE(d.AdaptiveZoom);
    EXPECT_EQ(d.QuirksModeSelector(), qmDocType);
    EXPECT_TRUE(d.LazyImageLoading);
    EXPECT_TRUE(d.EditorMode);
    EXPECT_EQ(d.CurrentFile(), u"/srv/pages/a.html");
    EXPECT_EQ(d.DefaultFontName, u"Arial");
    EXPECT_EQ(d.DefaultFontSize, 13);
    EXPECT_EQ(d.DefaultTextColor, 0xFF112233u);
    EXPECT_EQ(d.DefaultBackgroundColor, 0xFFEEDDCCu);
    EXPECT_EQ(d.DPI(), 120);
    EXPECT_EQ(d.DeviceWidth, 1920);
    EXPECT_TRUE(d.OnGetUrl && d.OnGetImage && d.OnRepaint && d.OnClick && d.OnElementEnter && d.OnElementDeleted);
    // A new panel highlights in the default colour.
    TPanelFixture g;
    g.Show(u"<p>x</p>");
    EXPECT_EQ(g.Panel->Doc()->HighlightTextColor, 0xFFFFEF80u);
}

TEST(PanelHosting, LoadsFromFileStringAndResource)
{
    TPanelFixture f;
    const auto dir = TempDir("load");
    WriteFile(dir / "p.html", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>");
    f.Panel->SetParent(f.Form.get());
    f.Panel->LoadFromFile(S(dir / "p.html"));
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"caf\u00e9");
    EXPECT_EQ(f.Panel->Location(), u"file://" + S(dir / "p.html"));
    EXPECT_THROW(f.Panel->LoadFromFile(S(dir / "missing.html")), plat::Exception);
    EXPECT_EQ(f.Panel->CurrentFile(), S(dir / "p.html"));
    // A page with a damaged image (a GIF cut inside its colour table) loads
    // all the same.
    std::string gif = "GIF89a";
    gif += std::string { 20, 0, 20, 0, char(0xF7), 0, 0 };
    gif += std::string(100, '\x10');
    WriteFile(dir / "cut.gif", gif);
    WriteFile(dir / "img.html", "<p>a <img src='cut.gif' alt='no picture'> b</p>");
    EXPECT_NO_THROW(f.Panel->LoadFromFile(S(dir / "img.html")));
    EXPECT_EQ(f.Panel->CurrentFile(), S(dir / "img.html"));
    f.Panel->LoadFromFile(S(dir / "p.html"));

    // The string is used for one rebuild; the lists stay.
    f.Panel->LoadFromString(u"<p>direct</p>");
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"direct");
    f.Panel->Styles().SetText(u"p{}");
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"caf\u00e9");

    const std::u16string utf16 = u"<p>wide \u20ac</p>";
    std::vector<uint8_t> bytes;
    for (char16_t c : utf16)
        bytes.push_back(uint8_t(c)), bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(0x41); // an odd last byte is left out
    plat::RegisterResource(plat::TResourceId(u"PAGE16"), plat::TResourceId(23), bytes);
    f.Panel->LoadfromResource(u"PAGE16", THtmlEncoding::heUTF16);
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"wide \u20ac");
    EXPECT_THROW(f.Panel->LoadfromResource(u"NOSUCH"), plat::Exception);
    std::filesystem::remove_all(dir);
}

TEST(PanelHosting, LocationTable)
{
    TPanelFixture f;
    struct TCase {
        const char16_t* File;
        const char16_t* Location;
    } cases[] = {
        { u"/srv/a.html", u"file:///srv/a.html" },
        { u"https://example.org/a", u"https://example.org/a" },
        { u"http://example.org/a", u"http://example.org/a" },
        { u"file:///srv/a.html", u"file:///srv/a.html" },
    };
    for (const TCase& c : cases) {
        f.Panel->SetCurrentFile(c.File);
        EXPECT_EQ(f.Panel->Location(), c.Location);
    }
}

TEST(PanelHosting, ImageUrlsResolveBehindTheFilePolicy)
{
    TPanelFixture f;
    const auto dir = TempDir("img");
    WriteFile(dir / "site/pages/p.html", "<p>x</p>");
    WriteFile(dir / "site/pages/img/b.png", "BBB");
    WriteFile(dir / "site/img/a.png", "AAA");
    f.Panel->Images = [](int i) { return TQzBytes(size_t(i), uint8_t('i')); };
    f.Panel->FindComponentImage = [](const plat::String& c, const plat::String& rest) {
        return c == u"ImageList1" ? TQzBytes(size_t(plat::StrToInt(rest)), uint8_t('l')) : TQzBytes();
    };
    f.Panel->SetCurrentFile(S(dir / "site/pages/p.html"));
    struct TCase {
        const char16_t* Url;
        bool Outside;
        std::string Bytes;
    } cases[] = {
        { u"3", false, "iii" },
        { u"/form/ImageList1/3", false, "lll" },
        { u"/form/Other/3", false, "" },
        { u"img/b.png", false, "BBB" },
        { u"../img/a.png", false, "" }, // out of the page's folder: refused
        { u"../img/a.png", true, "AAA" },
        { u"missing.png", false, "" },
    };
    for (const TCase& c : cases) {
        f.Panel->FilePolicy.AllowOutsideBase = c.Outside;
        const TQzBytes b = f.Panel->DefaultGetImage(nullptr, c.Url, nullptr);
        EXPECT_EQ(std::string(b.begin(), b.end()), c.Bytes) << plat::StringToUTF8(c.Url) << " " << c.Outside;
    }
    // The URL text of a style sheet beside the page, and one the policy refuses.
    WriteFile(dir / "site/pages/s.css", "p{color:red}");
    WriteFile(dir / "secret.txt", "no");
    f.Panel->FilePolicy.AllowOutsideBase = false;
    EXPECT_EQ(f.Panel->DoGetUrl(nullptr, u"s.css", nullptr), u"p{color:red}");
    EXPECT_EQ(f.Panel->DoGetUrl(nullptr, u"../../secret.txt", nullptr), u"");
    f.Panel->WebLoading = false;
    EXPECT_EQ(f.Panel->DoGetUrl(nullptr, u"http://127.0.0.1:1/x.css", nullptr), u"");
    std::filesystem::remove_all(dir);
}

namespace {

// Stands for the PDF exporter of a later unit: one line per page.
class TFakePDF : public TQzPagedExporter {
public:
    static plat::String FileFormat() { return u"PDF"; }
    void BeginDocument() override { FText = "PAGES"; }
    void EndDocument() override { }
    bool RenderPage(TQzMetaList& AMeta, float W, float H) override
    {
        TQzPagedExporter::RenderPage(AMeta, W, H);
        FText += " " + std::to_string(int(W)) + "x" + std::to_string(int(H));
        return true;
    }
    void SavetoStream(plat::TStream& AStream) override { AStream.WriteBuffer(FText.data(), int64_t(FText.size())); }

private:
    std::string FText;
};

} // namespace

TEST(PanelHosting, PrintsThroughThePrintService)
{
    TPanelFixture f;
    f.Show(u"<title>Doc</title><p>printed</p>");
    // Without an exporter the pages cannot leave: a clear error, no job.
    TQzPagedExporter::RegisterExporter(u"PDF", nullptr);
    EXPECT_THROW(f.Panel->Print(nullptr, 1), plat::Exception);
    EXPECT_TRUE(f.Host.HeadlessPrint().Jobs.empty());
    TQzPagedExporter::RegisterExporter(u"PDF", TQzPagedExporterClassType::Of<TFakePDF>());
    f.Panel->Print(nullptr, 1);
    TQzPagedExporter::RegisterExporter(u"PDF", nullptr);
    ASSERT_EQ(f.Host.HeadlessPrint().Jobs.size(), 1u);
    EXPECT_EQ(f.Host.HeadlessPrint().Jobs[0].Title, u"Doc");
    const auto& pdf = f.Host.HeadlessPrint().Jobs[0].Pdf;
    EXPECT_EQ(std::string(pdf.begin(), pdf.end()).substr(0, 9), "PAGES 794"); // one A4 page, 210 mm at 96 DPI
    // The document's encoding was restored.
    EXPECT_EQ(f.Panel->Doc()->Encoding, THtmlEncoding::heUTF16);
}

TEST(PanelHosting, CopiesSelectionOrAllAsHtml)
{
    TPanelFixture f;
    f.Show(u"<p>alpha beta</p>");
    f.Panel->CopySelectiontoClipboard(); // nothing selected: nothing copied
    EXPECT_FALSE(f.Host.Clipboard().HasFormat("text/html"));
    f.Panel->CopytoClipboard();
    const auto html = f.Host.Clipboard().GetFormat("text/html");
    EXPECT_NE(std::string(html.begin(), html.end()).find("alpha beta"), std::string::npos);
    f.Panel->Doc()->Selection->SelectAll();
    f.Panel->CopySelectiontoClipboard();
    const auto text = f.Host.Clipboard().GetFormat("text/plain;charset=utf-8");
    EXPECT_NE(std::string(text.begin(), text.end()).find("alpha beta"), std::string::npos);
}

TEST(PanelHosting, ClearHTMLAfterLoad)
{
    TPanelFixture f;
    f.Panel->ClearHTMLAfterLoad = true;
    f.Show(u"<p>once</p>");
    EXPECT_EQ(f.Panel->HTML().Count(), 0);
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"once");
    f.Panel->SetHTML(u"<p>twice</p>");
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"twice");

    // A file goes to the document without the lines; one that cannot be
    // read leaves the page and its address as they were.
    const auto dir = TempDir("clear");
    WriteFile(dir / "p.html", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>\r\n<p>two</p>");
    f.Panel->LoadFromFile(S(dir / "p.html"));
    EXPECT_EQ(f.Panel->HTML().Count(), 0);
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"caf\u00e9\r\ntwo");
    EXPECT_EQ(f.Panel->CurrentFile(), S(dir / "p.html"));
    EXPECT_THROW(f.Panel->LoadFromFile(S(dir / "missing.html")), plat::Exception);
    EXPECT_EQ(f.Panel->CurrentFile(), S(dir / "p.html"));
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText(), u"caf\u00e9\r\ntwo");
    std::filesystem::remove_all(dir);
}

// A page parsed on another thread by a panel without a window, and taken
// by the window's panel: it shows as the panel's own load would, the
// document answers to the panel that took it (the one that parsed it is
// gone before the rest of the page is laid out), and a panel that keeps
// its lines reads the file itself.
TEST(PanelHosting, APageParsedAheadShowsAsTheTakersOwnLoad)
{
    const auto dir = TempDir("ahead");
    WriteFile(dir / "sheet.css", "div:nth-child(3n+2) { background: #0c0 }");
    WriteFile(dir / "p.html", "<link rel=stylesheet href=sheet.css>" + plat::StringToUTF8(TallPage(400)));
    const plat::String file = S(dir / "p.html");
    const auto setUp = [](TQzPanel& P) {
        P.ClearHTMLAfterLoad = true;
        P.LayOutViewFirst = true;
        P.SetBounds(300, 200);
        P.SetVerticalScrollBar(qsbAuto);
    };
    TPanelFixture direct, taken;
    setUp(*direct.Panel);
    direct.Panel->SetParent(direct.Form.get());
    direct.Panel->LoadFromFile(file);
    direct.Host.ProcessMessages();
    const plat::TBitmap32 directFirst = direct.Pixels();
    direct.Host.ProcessMessages();
    ASSERT_FALSE(direct.Panel->Doc()->LayoutBounded());

    plat::THeadlessHost aheadHost;
    auto ahead = std::make_unique<TQzPanel>(&aheadHost);
    setUp(*ahead);
    std::thread([&] { ahead->ParseAhead(file); }).join();
    ASSERT_NE(ahead->Doc(), nullptr);
    EXPECT_FALSE(ahead->HasParent());
    setUp(*taken.Panel);
    bool boundedAtFirstPaint = false;
    int shownDifferences = -1;
    taken.Panel->AfterPaint = [&](plat::TObject*) {
        if (shownDifferences >= 0)
            return;
        boundedAtFirstPaint = taken.Panel->Doc()->LayoutBounded();
        shownDifferences = DifferentPixels(taken.Pixels(), directFirst);
    };
    taken.Panel->SetParent(taken.Form.get());
    taken.Panel->TakeDocument(*ahead);
    EXPECT_EQ(ahead->Doc(), nullptr);
    ahead.reset();
    TQzDocument& d = *taken.Panel->Doc();
    EXPECT_EQ(d.Control, taken.Panel.get());
    EXPECT_EQ(taken.Panel->CurrentFile(), file);
    EXPECT_EQ(taken.Panel->HTML().Count(), 0);
    taken.Host.ProcessMessages();
    EXPECT_TRUE(boundedAtFirstPaint);
    EXPECT_EQ(shownDifferences, 0);
    // The paint posted the rest of the layout.
    taken.Host.ProcessMessages();
    EXPECT_FALSE(d.LayoutBounded());
    EXPECT_EQ(taken.Panel->GetDocumentHeight(), direct.Panel->GetDocumentHeight());
    taken.Panel->ScrollY(1000000);
    direct.Panel->ScrollY(1000000);
    taken.Host.ProcessMessages();
    direct.Host.ProcessMessages();
    EXPECT_EQ(DifferentPixels(taken.Pixels(), direct.Pixels()), 0);

    TPanelFixture keeps;
    auto again = std::make_unique<TQzPanel>(&aheadHost);
    setUp(*again);
    again->ParseAhead(file);
    keeps.Panel->SetParent(keeps.Form.get());
    keeps.Panel->TakeDocument(*again);
    EXPECT_GT(keeps.Panel->HTML().Count(), 0);
    EXPECT_EQ(keeps.Panel->Doc()->Body()->InnerText(), direct.Panel->Doc()->Body()->InnerText());
    std::filesystem::remove_all(dir);
}

// A canvas binds itself to the window it draws into: setting the class
// makes the window again, which keeps its controls, bars and offsets, and
// the page paints whole into it. Nil is the process's default class.
TEST(PanelHosting, CanvasClassMakesTheWindowAgain)
{
    QzClassesEnsureStarted();
    const plat::String page = u"<body style='margin:0'><input type=text name=a value=kept>" + TallPage(30) + u"</body>";
    TPanelFixture f, g;
    for (TPanelFixture* x : { &f, &g }) {
        x->Panel->SetVerticalScrollBar(qsbAuto);
        x->Show(page);
        x->Panel->ScrollY(40);
        x->Host.ProcessMessages();
    }
    const uintptr_t old = f.Panel->Window()->Handle();
    ASSERT_EQ(f.Win().Controls().size(), 1u);
    plat::IHostControl* c = f.Win().Controls()[0];
    const plat::TRect b = c->Bounds();
    f.Panel->SetCanvasClass(nullptr);
    EXPECT_EQ(f.Panel->Doc()->CanvasClass(), QzDefaultCanvasClass);
    EXPECT_NE(f.Panel->Window()->Handle(), old);
    EXPECT_EQ(f.Host.FindWindow(old), nullptr);
    ASSERT_EQ(f.Win().Controls().size(), 1u);
    EXPECT_EQ(f.Win().Controls()[0], c);
    f.Win().PaintLog.clear();
    f.Host.ProcessMessages();
    ASSERT_FALSE(f.Win().PaintLog.empty());
    EXPECT_EQ(c->Bounds(), b);
    EXPECT_EQ(c->Text(), u"kept");
    EXPECT_EQ(f.Panel->OffsetY, 40);
    EXPECT_TRUE(f.Panel->Window()->HasScrollBar(true));
    EXPECT_EQ(f.Panel->Window()->GetScrollInfo(true).Pos, 40);
    EXPECT_EQ(DifferentPixels(f.Pixels(), g.Pixels()), 0);
    // The new window carries the input: a scroll moves the picture and
    // the control.
    f.Panel->ScrollY(10);
    f.Host.ProcessMessages();
    EXPECT_EQ(c->Bounds().Top, b.Top - 10);
}
