// Printing: every page recorded on the recording canvas, the PDF through
// the exporter registered as "PDF" (a test double here), the text record
// under a point of a recorded page and the print preview's template. Text
// is in the box font at 20 px: every character is 20 wide, every line 20
// high.

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "docs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"

namespace qz::test {
namespace {

// The recording canvas measures through the measuring canvas; the default
// canvas class is the recording one, as an application that prints has it.
struct TPrintClasses {
    TPrintClasses()
    {
        QzMeasureCanvasClass = MeasureClass();
        QzDefaultCanvasClass = TQzMetaCanvas::Class();
        BoxFontCss();
    }
    ~TPrintClasses()
    {
        QzMeasureCanvasClass = nullptr;
        QzDefaultCanvasClass = nullptr;
        TQzPagedExporter::RegisterExporter(u"PDF", nullptr);
    }
};

// Pages of 200 x 100 px without margins holding five one-word lines each.
const char16_t* const kSmallPages
    = u"body { font: 20px QzBox; margin: 0 } @page { size: 200px 100px; margin: 0 } p { margin: 0; width: 60px } ";

plat::String Words(int Count)
{
    plat::String html = u"<p>";
    for (int i = 0; i < Count; ++i)
        html += plat::String(i ? u" w" : u"w") + plat::IntToStr(i);
    return html + u"</p>";
}

std::unique_ptr<TQzDocument> PrintDoc(const plat::String& Html, const plat::String& Css = kSmallPages)
{
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class());
    doc->ParseStyles(Css);
    doc->Parse(Html);
    return doc;
}

// Writes what it is given: "PAGES n" and each page's size.
class TFakePDF : public TQzPagedExporter {
public:
    static plat::String FileFormat() { return u"PDF"; }
    void BeginDocument() override { FText = "PAGES"; }
    void EndDocument() override { FText += " END"; }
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

struct Printing : ::testing::Test {
    TPrintClasses Classes;
};

TEST_F(Printing, GeneratePagesForPrintRecordsEveryPage)
{
    auto doc = PrintDoc(Words(12));
    int asked = 0;
    doc->OnNewPage = [&](TQzDocument*, int) { return ++asked > 0; };
    doc->GeneratePagesForPrint(0, 0, false);
    ASSERT_EQ(doc->Surface->PageCount(), 3);
    EXPECT_EQ(asked, 3);
    for (int i = 0; i < 3; ++i) {
        const TQzMetaList& meta = *static_cast<TQzPageMeta*>(doc->Surface->GetPage(i))->Meta();
        int texts = 0;
        for (int r = 0; r < meta.Count(); ++r)
            texts += dynamic_cast<TQzMetaTextRec*>(meta.GetRec(r)) != nullptr;
        EXPECT_GT(texts, 0) << "page " << i;
    }

    // Printing a paged document prints its pages; it does not page again.
    doc->Print(nullptr);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(doc->Surface->PageCount(), 3);

    auto fresh = PrintDoc(Words(3));
    fresh->Print(nullptr);
    EXPECT_TRUE(fresh->Paged);
    EXPECT_EQ(fresh->Surface->PageCount(), 1);
}

// A fixed box prints once, on the page that holds its place in the flow,
// where its offsets put it on that page: one before the text on the first
// page, one after it on the last; no page has either over its text.
TEST_F(Printing, FixedBoxesPrintOnceWhereTheirPlaceFalls)
{
    const plat::String fixed = u"position: fixed; left: 140px; width: 60px";
    auto doc = PrintDoc(u"<div style='" + fixed + u"; top: 0'>fx</div>" + Words(12) + u"<div style='" + fixed
        + u"; bottom: 0'>fy</div>");
    doc->GeneratePagesForPrint(0, 0, false);
    ASSERT_EQ(doc->Surface->PageCount(), 3);
    const auto textAt = [&](int Page, float X, float Y) -> std::string {
        TQzMetaTextRec* t = doc->GetMetaTextRecAt(Page, X, Y);
        return t ? U8(plat::Trim(t->Text)) : "nil";
    };
    const char* const firstWords[] = { "w0", "w5", "w10" };
    const char* const top[] = { "fx", "nil", "nil" };
    const char* const bottom[] = { "nil", "nil", "fy" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textAt(i, 141, 1), top[i]);
        EXPECT_EQ(textAt(i, 141, 81), bottom[i]);
        EXPECT_EQ(textAt(i, 1, 1), firstWords[i]);
    }
}

// On paper nothing scrolls: a sticky box is moved by its offsets as a
// relative one, on the page of its place.
TEST_F(Printing, StickyBoxesPrintAsRelativeOnes)
{
    auto doc = PrintDoc(u"<p>a0</p><div style='position: sticky; top: 40px; left: 100px'>st</div>" + Words(8));
    doc->GeneratePagesForPrint(0, 0, false);
    ASSERT_EQ(doc->Surface->PageCount(), 2);
    const auto textAt = [&](int Page, float X, float Y) -> std::string {
        TQzMetaTextRec* t = doc->GetMetaTextRecAt(Page, X, Y);
        return t ? U8(plat::Trim(t->Text)) : "nil";
    };
    EXPECT_EQ(textAt(0, 101, 61), "st");
    EXPECT_EQ(textAt(0, 1, 21), "nil");
    EXPECT_EQ(textAt(0, 1, 41), "w0");
}

// Paging finds the boxes it positions and paints on every page once: a
// fixed box the host drops between pages is on no later page, and an
// absolute box of a later page still sits where its block puts it.
TEST_F(Printing, PositionedBoxesAfterAnEditBetweenPages)
{
    auto doc = PrintDoc(u"<div id=fx style='position: fixed; left: 140px; width: 60px; top: 0'>fx</div>" + Words(12)
        + u"<div style='position: relative'>cd<span style='position: absolute; left: 100px; top: 0'>ab</span></div>");
    doc->OnNewPage = [&](TQzDocument* D, int Page) {
        if (Page == 1) {
            TElement& f = ById(*D, "fx");
            f.Parent()->DeleteChild(&f);
        }
        return true;
    };
    doc->GeneratePagesForPrint(0, 0, false);
    const auto textAt = [&](int Page, float X, float Y) -> std::string {
        TQzMetaTextRec* t = doc->GetMetaTextRecAt(Page, X, Y);
        return t ? U8(plat::Trim(t->Text)) : "nil";
    };
    ASSERT_EQ(doc->Surface->PageCount(), 3);
    EXPECT_EQ(textAt(0, 141, 1), "fx");
    EXPECT_EQ(textAt(1, 141, 1), "nil");
    EXPECT_EQ(textAt(2, 1, 41), "cd");
    EXPECT_EQ(textAt(2, 101, 41), "ab");
}

TEST_F(Printing, HTMLtoPDFThroughTheRegisteredExporter)
{
    const plat::String html = u"<p>aa bb cc dd ee ff gg</p>";
    const plat::String dir = plat::U(testing::TempDir()) + u"qz-print-" + plat::IntToStr(getpid());
    std::filesystem::create_directories(plat::StringToUTF8(dir));
    const plat::String file = dir + u"/out.pdf";
    const auto expectMessage = [](const auto& Call, const char16_t* Message) {
        try {
            Call();
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.Message(), Message);
        }
    };

    // No exporter: the recording canvas's message, and no file.
    const char16_t* const noExporter = u"PDF exporter not registered (add qzsynpdf unit into project)";
    expectMessage([&] { TQzDocument::HTMLtoPDF(html, kSmallPages); }, noExporter);
    expectMessage([&] { TQzDocument::HTMLtoPDFFile(html, file); }, noExporter);
    EXPECT_FALSE(plat::FileExists(file));

    TQzPagedExporter::RegisterExporter(u"PDF", TQzPagedExporterClassType::Of<TFakePDF>());
    // The style text pages seven one-word lines in two small pages.
    const TQzBytes bytes = TQzDocument::HTMLtoPDF(html, kSmallPages);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PAGES 200x100 200x100 END");
    // Without style text the document is one A4 page.
    TQzDocument::HTMLtoPDFFile(html, file);
    EXPECT_EQ(plat::ReadFileBytes(file), "PAGES 794x1123 END");

    // No default canvas class: the message comes before anything is made.
    QzDefaultCanvasClass = nullptr;
    std::filesystem::remove(plat::StringToUTF8(file));
    const char16_t* const noClass = u"VCL default canvas class is null: add qzcanvasgdip to uses list";
    expectMessage([&] { TQzDocument::HTMLtoPDF(html, u""); }, noClass);
    expectMessage([&] { TQzDocument::HTMLtoPDFFile(html, file); }, noClass);
    EXPECT_FALSE(plat::FileExists(file));
    std::filesystem::remove_all(plat::StringToUTF8(dir));
}

// A collapsed space after a nested inline box is a hidden text block: the
// page's painting passes it without going back to the run before it (it
// used to loop there for ever).
TEST_F(Printing, HiddenSpaceAfterANestedInlineEndsThePage)
{
    for (const char16_t* html : { u"<span><b>a</b> </span>", u"<p><span>x<code>a</code>\n</span> b</p>" }) {
        auto doc = PrintDoc(html);
        doc->GeneratePagesForPrint(0, 0, false);
        ASSERT_EQ(doc->Surface->PageCount(), 1) << U8(html);
        const TQzMetaList& meta = *static_cast<TQzPageMeta*>(doc->Surface->GetPage(0))->Meta();
        std::string text;
        for (int r = 0; r < meta.Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(meta.GetRec(r)))
                text += U8(plat::Trim(t->Text));
        EXPECT_NE(text.find('a'), std::string::npos) << U8(html);
    }
}

TEST_F(Printing, GetMetaTextRecAtMapsRecordsThroughTheMatrixStack)
{
    // 30 px page margins: "aa" lies at 30..70 x 30..50 on the page.
    auto doc = PrintDoc(u"<p>aa</p><p>bb</p>",
        u"body { font: 20px QzBox; margin: 0 } @page { size: 200px 100px; margin: 30px } p { margin: 0 }");
    doc->GeneratePagesForPrint(0, 0, false);
    ASSERT_EQ(doc->Surface->PageCount(), 1);
    const auto textAt = [&](int Page, float X, float Y) -> std::string {
        TQzMetaTextRec* t = doc->GetMetaTextRecAt(Page, X, Y);
        return t ? U8(plat::Trim(t->Text)) : "nil";
    };
    EXPECT_EQ(textAt(0, 31, 31), "aa");
    EXPECT_EQ(textAt(0, 69, 51), "bb");
    EXPECT_EQ(textAt(0, 70, 31), "nil") << "the right edge is outside";
    EXPECT_EQ(textAt(0, 15, 35), "nil") << "the margin";
    EXPECT_EQ(textAt(1, 31, 31), "nil") << "no such page";
    EXPECT_EQ(textAt(-1, 31, 31), "nil");

    // A saved state's matrix ends at its restore; a stray restore changes
    // nothing. (A page of its own: the document's pages end inside the
    // page's own matrix.)
    auto blank = PrintDoc(u"");
    blank->Surface->BeginPaging(50, 50, 96);
    TQzMetaList& meta = *static_cast<TQzPageMeta*>(blank->Surface->GetPage(0))->Meta();
    ASSERT_EQ(meta.Count(), 0);
    TQzMatrixData shift;
    shift.Init(2, 0, 0, 2, 100, 0);
    meta.Add(std::make_unique<TQzMetaStateRec>(false));
    meta.Add(std::make_unique<TQzMetaStateRec>(true));
    meta.Add(std::make_unique<TQzMetaMatrixRec>(shift));
    meta.Add(std::make_unique<TQzMetaTextRec>(u"moved", plat::TRectF { 0, 80, 10, 90 }, nullptr, TQzTextStyle {}));
    meta.Add(std::make_unique<TQzMetaStateRec>(false));
    meta.Add(std::make_unique<TQzMetaTextRec>(u"kept", plat::TRectF { 0, 80, 10, 90 }, nullptr, TQzTextStyle {}));
    const auto blankAt = [&](float X, float Y) -> std::string {
        TQzMetaTextRec* t = blank->GetMetaTextRecAt(0, X, Y);
        return t ? U8(t->Text) : "nil";
    };
    EXPECT_EQ(blankAt(119, 179), "moved");
    EXPECT_EQ(blankAt(5, 85), "kept");
    EXPECT_EQ(blankAt(101, 161), "moved") << "the first record under the point wins";

    // A surface that records no pages.
    auto screen = MakeDoc(u"<p>aa</p>");
    EXPECT_EQ(screen->GetMetaTextRecAt(0, 1, 1), nullptr);
}

TEST_F(Printing, PreviewTemplate)
{
    EXPECT_EQ(GeneratePrintPreviewTemplate(nullptr, 20, 1, 1, false), u"");
    auto unpaged = PrintDoc(Words(3));
    EXPECT_EQ(GeneratePrintPreviewTemplate(unpaged.get(), 20, 1, 1, false), u"");

    const auto paged = [](int Pages) {
        auto doc = PrintDoc(Words(5 * Pages));
        doc->GeneratePagesForPrint(0, 0, false);
        EXPECT_EQ(doc->Surface->PageCount(), Pages);
        return doc;
    };
    const plat::String head = u"<style> body {margin: 6px 4px} .page {width: %Wpx; height: %Hpx; margin: 4px 4px; } "
                              u".pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title "
                              u"{text-align: center; color: #fe9; font-size: 18px; font-family: Arial; "
                              u"padding-top: 5px;}</style><body class=\"%C\"><div class=\"title\" id=\"title\">"
                              u"</div><div id=\"container\" class=\"sortable\">";
    const auto headOf = [&](plat::StringView W, plat::StringView H, plat::StringView Class) {
        plat::String t = head;
        for (const auto& [key, value] : { std::pair { u"%W", W }, std::pair { u"%H", H }, std::pair { u"%C", Class } })
            t.replace(t.find(key), 2, value);
        return t;
    };
    const auto img = [](int N) {
        const plat::String n = plat::IntToStr(N);
        return u"<img id=\"pageimage" + n + u"\" class=\"pageimage\" page=\"" + n + u"\" src=\"" + n + u"\"/>";
    };

    // Five pages two to a sheet, side by side: three sheets, the sheet
    // turned (Zoom 20: 40 x 20 becomes 20 x 40; margin 4, body margin 6),
    // the last sheet naming page 5, which does not exist.
    auto five = paged(5);
    plat::String expected = headOf(u"20", u"40", u"row");
    for (int s = 0; s < 3; ++s)
        expected += u"<div id=\"page" + plat::IntToStr(s + 1) + u"\" page=\"" + plat::IntToStr(s)
            + u"\" class=\"page\"><div class=\"pagenum\">" + plat::IntToStr(s + 1) + u"</div>"
            + u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" "
              u"style=\"border-right: solid #ea5 1px\">"
            + img(2 * s) + u"</td><td width=\"50%\">" + img(2 * s + 1) + u"</td></tr></table></div>";
    EXPECT_EQ(GeneratePrintPreviewTemplate(five.get(), 20, 2, 1, false), expected + u"</div>");

    // One page a sheet: each page at its own zoomed size, two decimals at
    // most; the sheet is not turned.
    auto two = PrintDoc(Words(10),
        u"body { font: 20px QzBox; margin: 0 } @page { size: 203px 101px; margin: 0 } p { margin: 0; width: 60px }");
    two->GeneratePagesForPrint(0, 0, false);
    ASSERT_EQ(two->Surface->PageCount(), 2);
    plat::String one = headOf(u"67", u"33", u"column");
    for (int i = 0; i < 2; ++i)
        one += u"<div class=\"page\" id=\"page" + plat::IntToStr(i + 1) + u"\" page=\"" + plat::IntToStr(i)
            + u"\" style=\"width:66.99px;height:33.33px\">" + img(i) + u"<div class=\"pagenum\">"
            + plat::IntToStr(i + 1) + u"</div></div>";
    // Zoom 33 gives margin 4 (Round(3.96)) and body margin 6 as at Zoom 20.
    EXPECT_EQ(GeneratePrintPreviewTemplate(two.get(), 33, 1, 1, true), one + u"</div>");

    // The sheet counts and the pages each layout names.
    const struct {
        int Pages, HPages, VPages;
        int Sheets;
        int LastImage;
    } sheets[] = {
        { 6, 3, 2, 1, 5 }, // six a sheet, three columns
        { 6, 2, 3, 1, 5 }, // six a sheet, three rows
        { 7, 2, 3, 2, 11 },
        { 5, 2, 2, 2, 7 }, // four a sheet
        { 3, 1, 2, 2, 3 }, // two a sheet, stacked
        { 3, 4, 4, 0, -1 }, // no such layout: the frame only
    };
    const auto count = [](const std::string& Text, const std::string& Part) {
        int n = 0;
        for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
            ++n;
        return n;
    };
    for (const auto& c : sheets) {
        auto doc = paged(c.Pages);
        const std::string t = U8(GeneratePrintPreviewTemplate(doc.get(), 20, c.HPages, c.VPages, false));
        const std::string what = std::to_string(c.HPages) + "+" + std::to_string(c.VPages);
        EXPECT_EQ(count(t, "class=\"pagenum\""), c.Sheets) << what;
        EXPECT_EQ(count(t, "<img "), c.LastImage + 1) << what;
        if (c.LastImage >= 0) {
            EXPECT_NE(t.find("src=\"" + std::to_string(c.LastImage) + "\""), std::string::npos) << what;
        }
        EXPECT_TRUE(t.ends_with(c.Sheets ? "</table></div></div>" : "class=\"sortable\"></div>")) << what;
    }
    // Six a sheet turns the sheet (the sum is 5); four a sheet does not.
    auto six = paged(6);
    EXPECT_NE(U8(GeneratePrintPreviewTemplate(six.get(), 20, 3, 2, false)).find("width: 20px; height: 40px"),
        std::string::npos);
    EXPECT_NE(U8(GeneratePrintPreviewTemplate(six.get(), 20, 2, 2, false)).find("width: 40px; height: 20px"),
        std::string::npos);
}

} // namespace
} // namespace qz::test
