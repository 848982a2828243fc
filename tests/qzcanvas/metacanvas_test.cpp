// The recording canvas: what it records and leaves out, paging with the page
// count, pages moved between canvases, export to registered exporters page
// by page or several to a sheet, and the PDF output without an exporter.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/exceptions.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/record/metacanvas.h"
#include "replaycanvas.h"

using namespace qz;
using namespace qz::test;
using plat::TRectF;

namespace {

// Member order matters: Canvas is declared last and so destroyed first, while the fonts it was
// given and the log scope are still alive. Font is obtained from Fonts and must come after it.
struct TMetaCanvasFixture : ::testing::Test {
    TLogScope Scope;
    TQzFontCollection Fonts { ReplayCanvasClass(), false };
    TQzFont* Font = Fonts.GetFont(u"Arial", 12, {});
    TQzPen Pen { 0xFF000000, 1 };
    TQzBrush Brush { 0xFF00FF00 };
    TQzTextStyle Style;
    std::unique_ptr<TQzCanvas> Canvas;

    TMetaCanvasFixture()
    {
        // This is a global, so the destructor sets it back to null to keep the replay class from
        // leaking into later tests.
        QzMeasureCanvasClass = ReplayCanvasClass();
        Style.Color = 0xFF000000;
        Canvas = TQzMetaCanvas::Class()->Create();
        Canvas->SetFontCollection(&Fonts);
    }
    ~TMetaCanvasFixture() override { QzMeasureCanvasClass = nullptr; }

    // The cast is valid because the constructor creates Canvas from the TQzMetaCanvas class.
    TQzMetaCanvas& M() { return static_cast<TQzMetaCanvas&>(*Canvas); }

    void Scene(float Scale = 1, int Left = 0, int Top = 0)
    {
        TQzCanvasScene s;
        s.Init(plat::TRect(Left, Top, Left + 800, Top + 600), nullptr);
        s.Scale = Scale;
        Canvas->BeginScene(s);
    }

    // Plays a list on a fresh replay canvas and returns the logged calls without their first word,
    // the canvas label such as "c0". The labels differ between canvases, so without this two equal
    // drawings would not compare equal.
    std::vector<std::string> Play(TQzMetaList& L)
    {
        std::unique_ptr<TQzCanvas> c = NewSceneCanvas(ReplayCanvasClass(), &Fonts);
        // Cleared after the canvas is created, so anything logged while setting it up stays out of
        // the result.
        Scope.Log.Clear();
        L.Play(*c, 1);
        std::vector<std::string> calls;
        for (const std::string& call : Scope.Log.Calls)
            calls.push_back(call.substr(call.find(' ') + 1));
        return calls;
    }

    // The text of the text records of a list.
    static std::vector<std::string> Texts(TQzMetaList& L)
    {
        std::vector<std::string> out;
        // The cast also accepts the records made by DrawStringEx, so both kinds of text are
        // returned in drawing order.
        for (int32_t i = 0; i < L.Count(); ++i)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(L.GetRec(i)))
                out.push_back(plat::StringToUTF8(t->Text));
        return out;
    }
};

// What a document draws, on any canvas.
void DrawSample(TQzCanvas& C, TQzPen& Pen, TQzBrush& Brush, TQzFont* Font, const TQzTextStyle& Style)
{
    // The path dies when this function returns, while a recording is played later. The records
    // must therefore not depend on the caller's path object.
    TQzCustomPath path(false);
    path.MoveTo(0, 0);
    path.LineTo(5, 5);
    C.DrawLine(&Pen, 1, 2, 3, 4);
    C.SaveState();
    C.TranslateTransform(10, 20);
    C.IntersectClip(TRectF(0, 0, 50, 50));
    C.FillRectangle(&Brush, 1, 1, 2, 2);
    C.DrawRectangle(&Pen, 1, 1, 2, 2);
    C.FillRoundRect(&Brush, TRectF(0, 0, 10, 10), 2, 3);
    C.RoundRect(&Pen, TRectF(0, 0, 10, 10), 2, 3);
    C.FillEllipse(&Brush, 0, 0, 4, 4);
    C.DrawEllipse(&Pen, 0, 0, 4, 4);
    C.FillPath(&Brush, &path);
    C.DrawPath(&Pen, &path);
    C.DrawString(u"hello", TRectF(0, 0, 40, 12), Font, Style, 1, 5);
    C.RestoreState();
}

using TMetaRecording = TMetaCanvasFixture;

TEST_F(TMetaRecording, RecordsReplayAsTheCallsWereMade)
{
    // A scene at scale 1 from the origin records no matrix, so the list holds just the calls of
    // DrawSample and can be compared with direct drawing.
    Scene();
    DrawSample(*Canvas, Pen, Brush, Font, Style);
    std::unique_ptr<TQzCanvas> direct = NewSceneCanvas(ReplayCanvasClass(), &Fonts);
    Scope.Log.Clear();
    DrawSample(*direct, Pen, Brush, Font, Style);
    std::vector<std::string> want;
    for (const std::string& c : Scope.Log.Calls)
        want.push_back(c.substr(c.find(' ') + 1));
    EXPECT_EQ(Play(*M().Meta()), want);
    // Two empty logs would also compare equal; this makes sure that drawing really took place.
    EXPECT_TRUE(Scope.Log.Calls.size() > 10);

    // The same after the stream.
    plat::TMemoryStream st;
    M().Meta()->SavetoStream(st);
    // Writing leaves the position at the end, so loading needs the stream rewound first.
    st.SetPosition(0);
    TQzMetaList back;
    back.LoadfromStream(st, ReplayCanvasClass(), &Fonts);
    EXPECT_EQ(Play(back), want);
}

TEST_F(TMetaRecording, SceneTransformIsRecorded)
{
    Scene(2, 10, 20);
    // The scale comes before the offset, and the scene's Left and Top are recorded with their own
    // sign, not negated.
    std::vector<std::string> want = { "Matrix 2 0 0 2 0 0 add", "Matrix 1 0 0 1 10 20 add" };
    EXPECT_EQ(Play(*M().Meta()), want);
    // Another scene goes on in the same list; at zoom 1 from the origin it
    // adds nothing.
    Scene();
    EXPECT_EQ(M().Meta()->Count(), 2);
}

TEST_F(TMetaRecording, WhichTextIsRecorded)
{
    Scene();
    // The scene's own list, kept for ourselves.
    const std::unique_ptr<TQzMetaList> sceneList = M().TakeMeta();
    // First counts from 1 and a Length of -1 means up to the end. A Length that is too large is
    // cut: First 3 with Length 10 records "cd". An empty range or zero opacity records nothing in
    // either call, but a fully transparent colour only suppresses DrawString, as DrawStringEx is
    // also given a brush here.
    struct TCase {
        bool Ex;
        int32_t First, Length;
        float Opacity;
        uint32_t Color;
        const char* Recorded; // null: nothing
    };
    const TCase cases[] = {
        { false, 1, -1, 1, 0xFF000000, "abcd" },
        { false, 2, 2, 1, 0xFF000000, "bc" },
        { false, 3, 10, 1, 0xFF000000, "cd" },
        { false, 1, 0, 1, 0xFF000000, nullptr },
        { false, 5, 1, 1, 0xFF000000, nullptr },
        { false, 1, -1, 0, 0xFF000000, nullptr },
        { false, 1, -1, 1, 0x00FFFFFF, nullptr },
        { true, 1, -1, 1, 0x00FFFFFF, "abcd" },
        { true, 2, 1, 1, 0xFF000000, "b" },
        { true, 1, 0, 1, 0xFF000000, nullptr },
        { true, 1, -1, 0, 0xFF000000, nullptr },
    };
    for (const TCase& c : cases) {
        TQzMetaList list;
        M().SetMeta(&list);
        TQzTextStyle s = Style;
        s.Opacity = c.Opacity;
        s.Color = c.Color;
        if (c.Ex)
            Canvas->DrawStringEx(u"abcd", TRectF(0, 0, 10, 10), Font, s, {}, &Brush, nullptr, c.First, c.Length);
        else
            Canvas->DrawString(u"abcd", TRectF(0, 0, 10, 10), Font, s, c.First, c.Length);
        // The pointer difference gives the index of the failing case.
        EXPECT_EQ(Texts(list), c.Recorded ? std::vector<std::string> { c.Recorded } : std::vector<std::string> {})
            << "case " << &c - cases;
        if (c.Recorded) {
            // typeid compares the exact type, where dynamic_cast would not tell the extended
            // record from a base class match. Record 0 exists here because text was expected.
            EXPECT_EQ(typeid(*list.GetRec(0)) == typeid(TQzMetaTextExRec), c.Ex);
        }
        // The canvas does not own the local list, so it must let go of it before the list is
        // destroyed at the end of this pass.
        M().SetMeta(nullptr);
    }
}

TEST_F(TMetaRecording, ReferenceClassServesTheClassOperations)
{
    // Brush and image classes are answered by the reference canvas, the replay class, while the
    // page class is the recording canvas's own.
    const TQzCanvasClass cls = Canvas->ClassType();
    EXPECT_EQ(cls->BrushClass(), ReplayCanvasClass()->BrushClass());
    EXPECT_EQ(cls->ImageClass(), TQzImageClassType::Of<TTestImage>());
    EXPECT_EQ(cls->PageClass(), TQzPageClassType::Of<TQzPageMeta>());
    EXPECT_EQ(static_cast<const TQzRefCanvasClassType*>(cls)->RefCanvas(), ReplayCanvasClass());
    const TQzCanvasFlags flags = cls->GetFlags();
    EXPECT_FALSE(flags.Contains(TQzCanvasFlag::qcfNeedBuffer));
    EXPECT_TRUE(flags.Contains(TQzCanvasFlag::qcfCacheTextWidth));
}

using TMetaPaging = TMetaCanvasFixture;

TEST_F(TMetaPaging, PageCountReplacesThePlaceholder)
{
    Canvas->BeginPaging(210, 297, 96);
    for (int page = 0; page < 3; ++page) {
        // BeginPaging already opens the first page, so only the second and third passes add one.
        if (page)
            Canvas->NewPage(coDefault);
        Scene();
        Canvas->DrawString(u"Page 1 of $$|$#", TRectF(0, 0, 90, 12), Font, Style, 1, -1);
        Canvas->DrawStringEx(u"$$|$#", TRectF(0, 0, 90, 12), Font, Style, {}, nullptr, nullptr, 1, -1);
    }
    // The total is known only now, so the placeholder stays in the recorded text until this call.
    Canvas->EndPaging();
    ASSERT_EQ(Canvas->PageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        TQzMetaList& list = *static_cast<TQzPageMeta*>(Canvas->GetPage(i))->Meta();
        EXPECT_EQ(list.Page, i);
        // Only the text from DrawString gets the count; DrawStringEx keeps the same characters as
        // they were written.
        EXPECT_EQ(Texts(list), (std::vector<std::string> { "Page 1 of 3", "$$|$#" })) << i;
    }
}

TEST_F(TMetaPaging, AddPagesMovesPagesWithTheirImageBytes)
{
    Canvas->BeginPaging(210, 297, 96);
    std::unique_ptr<TQzCanvas> other = TQzMetaCanvas::Class()->Create();
    other->BeginPaging(100, 100, 96);
    other->NewPage(coDefault);
    std::unique_ptr<TQzImage> image = TQzImageClassType::Of<TTestImage>()->CreateFromBytes({ 'p', 'n', 'g' });
    // The image is drawn on the second page of the other canvas. After the one page already in
    // Canvas, that page becomes index 2, with Number 3 counted from 1 and its list's Page counted
    // from 0.
    other->DrawImage(image.get(), TRectF(0, 0, 3, 1), 1);
    M().AddPages(static_cast<TQzMetaCanvas&>(*other));
    image.reset(); // the source document's image goes away
    EXPECT_EQ(other->PageCount(), 0);
    ASSERT_EQ(Canvas->PageCount(), 3);
    auto* moved = static_cast<TQzPageMeta*>(Canvas->GetPage(2));
    EXPECT_EQ(moved->Number, 3);
    EXPECT_EQ(moved->Meta()->Page, 2);
    // The image object is gone by now, so the bytes "png" can only come from what the recording
    // kept.
    EXPECT_EQ(Play(*moved->Meta()), (std::vector<std::string> { "DrawImage TTestImage:png 0,0,3,1 1" }));
}

TEST_F(TMetaPaging, PageAsVectorImage)
{
    Canvas->BeginPaging(254, 127, 96);
    Canvas->FillRectangle(&Brush, 1, 1, 2, 2);
    auto* page = static_cast<TQzPageMeta*>(Canvas->GetPage(0));
    std::unique_ptr<TQzImage> image = page->AsImage(10, 0);
    // The page is measured in millimetres: 254 / 25.4 * 96 = 960 pixels, and 127 / 25.4 * 96 =
    // 480.
    EXPECT_EQ(image->Width, 960);
    EXPECT_EQ(image->Height, 480);
    EXPECT_TRUE(image->Loaded());
    EXPECT_EQ(page->AsImage(10, 10)->Width, 100);
    EXPECT_TRUE(page->AsMetaFileBytes().empty());
    std::unique_ptr<TQzCanvas> c = NewSceneCanvas(ReplayCanvasClass(), &Fonts);
    Scope.Log.Clear();
    // The qualified name calls the base class version directly instead of the replay canvas's own
    // override. The page's records are then played one by one, and the rectangle inside the image
    // can be found in the log.
    c->TQzCanvas::DrawImage(image.get(), TRectF(0, 0, 960, 480), 1);
    // The log shows edges, not sizes: 1,1 with a size of 2 by 2 is written as 1,1,3,3.
    EXPECT_EQ(
        Scope.Log.With("FillRectangle"), (std::vector<std::string> { "c0 FillRectangle TQzBrush:0:FF00FF00 1,1,3,3" }));
}

// ---- Export ----

struct TExportLog {
    std::vector<std::string> Calls;
    int StopAfter = -1; // RenderPage answers false from this page on
    int FailAt = -1;
};
// Saving to PDF creates the exporter through its registered class, so a test can't pass the log to
// it and shares it through this pointer.
TExportLog* GExport = nullptr;

class TTestExporter : public TQzPagedExporter {
public:
    static plat::String FileFormat() { return u"TEST"; }
    void BeginDocument() override { GExport->Calls.push_back("begin"); }
    void EndDocument() override { GExport->Calls.push_back("end"); }
    bool RenderPage(TQzMetaList& AMeta, float W, float H) override
    {
        // The base call has to come first, because it moves Page() on from its starting value of
        // -1. Compared before that, the first page would match a FailAt of -1 and throw.
        TQzPagedExporter::RenderPage(AMeta, W, H);
        if (Page() == GExport->FailAt)
            throw plat::Exception(u"render failed");
        // The first number is the exporter's own running page, the second is the page stored in
        // the list. They differ once pages are skipped or reordered.
        std::string s
            = "page " + std::to_string(Page()) + " list " + std::to_string(AMeta.Page) + " " + N(W) + "x" + N(H);
        for (int32_t i = 0; i < AMeta.Count(); ++i)
            if (auto* m = dynamic_cast<TQzMetaMatrixRec*>(AMeta.GetRec(i)))
                s += " [" + N(m->M.m11) + " " + N(m->M.dx) + "," + N(m->M.dy) + "]";
        GExport->Calls.push_back(s);
        // The page that answers false has already been logged: with StopAfter 1, page 0 returns
        // true and page 1 is still written.
        return GExport->StopAfter < 0 || Page() < GExport->StopAfter;
    }
    void SavetoStream(plat::TStream& AStream) override
    {
        if (GExport->FailAt == -2)
            throw plat::Exception(u"save failed");
        AStream.WriteBuffer("%PDF", 4);
    }
};

struct TMetaExport : TMetaCanvasFixture {
    TExportLog Log;
    TMetaExport()
    {
        GExport = &Log;
        // 200 x 300 pixels at 96 DPI.
        Canvas->BeginPaging(200 * 25.4f / 96, 300 * 25.4f / 96, 96);
        Canvas->NewPage(coDefault);
        Canvas->NewPage(coDefault);
    }
    ~TMetaExport() override { GExport = nullptr; }
    // Returns the whole log so far. Tests that export twice clear the calls in between.
    std::vector<std::string> Export()
    {
        TTestExporter e;
        M().ExportTo(e);
        return Log.Calls;
    }
};

TEST_F(TMetaExport, PagesInPrintOrderSkippingDisabled)
{
    EXPECT_EQ(Export(),
        (std::vector<std::string> {
            "begin", "page 0 list 0 200x300", "page 1 list 1 200x300", "page 2 list 2 200x300", "end" }));
    Log.Calls.clear();
    // The order holds page indexes from 0. Page 2 would come first but is disabled, so page 0
    // becomes the exporter's first page.
    M().PrintOrder = { 2, 0 };
    Canvas->GetPage(2)->Disabled = true;
    EXPECT_EQ(Export(), (std::vector<std::string> { "begin", "page 0 list 0 200x300", "end" }));
}

TEST_F(TMetaExport, StopsWhenTheExporterSaysSoAndEndsAfterAnError)
{
    Log.StopAfter = 1;
    EXPECT_EQ(
        Export(), (std::vector<std::string> { "begin", "page 0 list 0 200x300", "page 1 list 1 200x300", "end" }));
    Log.Calls.clear();
    Log.StopAfter = -1;
    Log.FailAt = 1;
    try {
        Export();
        ADD_FAILURE();
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"render failed");
    }
    // Page 1 threw before it was logged. EndDocument is still called, and the exception reaches
    // the caller unchanged.
    EXPECT_EQ(Log.Calls, (std::vector<std::string> { "begin", "page 0 list 0 200x300", "end" }));
}

// A page written while paging goes on lets its records go; one that shows
// the page count waits until EndPaging has written the count in.
TEST_F(TMetaExport, PagesWrittenEarlyLetTheirRecordsGoOrWaitForTheCount)
{
    using E = TQzMetaCanvas::TEarlyExport;
    Scene();
    Canvas->DrawString(u"Page 3 of $$|$#", TRectF(0, 0, 90, 12), Font, Style, 1, -1);
    TQzMetaList& last = *static_cast<TQzPageMeta*>(Canvas->GetPage(2))->Meta();
    TTestExporter e;
    e.BeginDocument();
    // Page 0 still answers true with this setting, but the next page that is rendered, the
    // exporter's page 1, answers false.
    Log.StopAfter = 1;
    EXPECT_EQ(M().ExportPageAndRelease(e, 0), E::Written);
    Canvas->GetPage(1)->Disabled = true;
    // A disabled page counts as written although nothing is rendered: the log has no entry for
    // list 1, and the exporter's numbering does not advance.
    EXPECT_EQ(M().ExportPageAndRelease(e, 1), E::Written);
    EXPECT_EQ(M().ExportPageAndRelease(e, 2), E::WaitsForCount);
    // A waiting page must keep its records, or EndPaging would have no text to write the count
    // into.
    EXPECT_EQ(Texts(last), (std::vector<std::string> { "Page 3 of $$|$#" }));
    Canvas->EndPaging();
    EXPECT_EQ(Texts(last), (std::vector<std::string> { "Page 3 of 3" }));
    // Written, though the exporter wants no more after it.
    EXPECT_EQ(M().ExportPageAndRelease(e, 2), E::Stopped);
    // The records are released even when the exporter asks to stop, since the page itself was
    // written.
    EXPECT_EQ(last.Count(), 0);
    EXPECT_EQ(Log.Calls, (std::vector<std::string> { "begin", "page 0 list 0 200x300", "page 1 list 2 200x300" }));
}

TEST_F(TMetaExport, SeveralPagesToASheet)
{
    struct TCase {
        int32_t H, V;
        TCSSOrientation Orientation;
        std::vector<std::string> Want;
    };
    // Cells fill from left to right, then downwards, and a full sheet starts a new one. On the
    // landscape sheet of two, a cell is 150 x 200, so the 200 x 300 page is limited by its height:
    // 200 / 300 = .667 against 150 / 200 = .75.
    const TCase cases[] = {
        { 2, 2, coPortrait, { "begin", "page 0 list 0 200x300 [.5 0,0] [.5 100,0] [.5 0,150]", "end" } },
        { 1, 2, coPortrait,
            { "begin", "page 0 list 0 200x300 [.667 0,0] [.667 0,150]", "page 1 list 1 200x300 [.667 0,0]", "end" } },
        { 2, 1, coLandscape,
            { "begin", "page 0 list 0 300x200 [.667 0,0] [.667 150,0]", "page 1 list 1 300x200 [.667 0,0]", "end" } },
        // Six to a sheet: each page fits its cell of 100 x 100.
        { 2, 3, coPortrait, { "begin", "page 0 list 0 200x300 [.333 0,0] [.333 100,0] [.333 0,100]", "end" } },
    };
    for (const TCase& c : cases) {
        Log.Calls.clear();
        Canvas->SetHPages(c.H);
        Canvas->SetVPages(c.V);
        Canvas->SetMultipageOrientation(c.Orientation);
        EXPECT_EQ(Export(), c.Want) << &c - cases;
    }
    // Sheets share the pages' records between a saved and a restored state.
    Canvas->FillRectangle(&Brush, 0, 0, 1, 1);
    // The settings of the last case, six to a sheet, still apply, so all three pages land on sheet
    // 0.
    M().BuildMultipages();
    TQzMetaList& sheet = *M().Multipages[0];
    // The sheet only borrows the records, so the pages have to outlive it.
    EXPECT_FALSE(sheet.OwnsObjects());
    // The last record restores the state, so the one before it is the final record of the third
    // page. It must be the same object, not a copy.
    EXPECT_EQ(sheet.GetRec(sheet.Count() - 2), static_cast<TQzPageMeta*>(Canvas->GetPage(2))->Meta()->GetRec(0));
    EXPECT_TRUE(dynamic_cast<TQzMetaStateRec&>(*sheet.GetRec(0)).Save);
    EXPECT_FALSE(dynamic_cast<TQzMetaStateRec&>(*sheet.GetRec(sheet.Count() - 1)).Save);
}

TEST_F(TMetaExport, PdfNeedsARegisteredExporter)
{
    const std::string name = ::testing::TempDir() + "metacanvas_test.pdf";
    const plat::String file = plat::UTF8ToString(name);
    std::remove(name.c_str());
    ASSERT_EQ(TQzPagedExporter::FindExporter(u"PDF"), nullptr);
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs a single one.
    for (auto save : { +[](TQzMetaCanvas&c, const plat::String&f) { c.SavetoPDF(f); },
             +[](TQzMetaCanvas&c, const plat::String&) {
                 plat::TMemoryStream st;
                 c.SavetoPDFStream(st);
             } }) {
        try {
            save(M(), file);
            ADD_FAILURE();
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.Message(), u"PDF exporter not registered (add qzsynpdf unit into project)");
        }
    }
    // The lookup has to fail before the file is created, so no empty file is left behind.
    EXPECT_FALSE(plat::FileExists(file));
    EXPECT_TRUE(Log.Calls.empty());

    TQzPagedExporter::RegisterExporter(u"PDF", TQzPagedExporterClassType::Of<TTestExporter>());
    // A failing exporter leaves an earlier file as it was.
    plat::WriteFileBytes(file, "old");
    // An existing file must survive a failed save, so the target can't be overwritten before the
    // exporter has delivered its data.
    Log.FailAt = -2;
    EXPECT_THROW(M().SavetoPDF(file), plat::Exception);
    EXPECT_EQ(plat::ReadFileBytes(file), "old");
    Log.FailAt = -1;
    Log.Calls.clear();
    M().SavetoPDF(file);
    EXPECT_EQ(plat::ReadFileBytes(file), "%PDF");
    // One begin, three pages and one end.
    EXPECT_EQ(Log.Calls.size(), 5u);
    // The registry outlives this test. Left in place, the entry would break the assertion at the
    // top if the test ran again in the same process.
    TQzPagedExporter::RegisterExporter(u"PDF", nullptr);
    std::remove(name.c_str());
}

// Registering a name again replaces the earlier class, and names are compared with case. A newly
// created exporter reports page -1 until it has rendered something.
TEST(TExporterRegistry, OneEntryPerExactName)
{
    class TOther : public TTestExporter {
    public:
        static plat::String FileFormat() { return u"OTHER"; }
    };
    EXPECT_EQ(TQzPagedExporter::FindExporter(u"registry-test"), nullptr);
    TQzPagedExporter::RegisterExporter(u"registry-test", TQzPagedExporterClassType::Of<TTestExporter>());
    TQzPagedExporter::RegisterExporter(u"registry-test", TQzPagedExporterClassType::Of<TOther>());
    const TQzPagedExporterClass cls = TQzPagedExporter::FindExporter(u"registry-test");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->FileFormat(), u"OTHER");
    EXPECT_EQ(TQzPagedExporter::FindExporter(u"REGISTRY-TEST"), nullptr);
    std::unique_ptr<TQzPagedExporter> e = cls->Create();
    EXPECT_EQ(e->Page(), -1);
    EXPECT_EQ(e->ClassType(), cls);
}

} // namespace
