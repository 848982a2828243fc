#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "previewtest.h"
#include "qzsynpdf/qzsynpdf.h"

namespace qz::test {
namespace {

std::string FileBytes(const std::filesystem::path& P)
{
    std::ifstream in(P, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The UTF-16LE bytes of an ASCII text.
std::string Utf16(const std::string& S)
{
    std::string out;
    for (char c : S) {
        out += c;
        out += '\0';
    }
    return out;
}

struct TTempDir {
    std::filesystem::path Path = std::filesystem::temp_directory_path()
        / ("qzpreview-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    TTempDir() { std::filesystem::create_directories(Path); }
    ~TTempDir() { std::filesystem::remove_all(Path); }
    plat::String Name(const std::string& N) const { return plat::UTF8ToString((Path / N).string()); }
};

// The scale the preview panel gets for each zoom: percentages as they are,
// -n the smaller of n pages across and one page high, column mode 95 % of
// the height fit. Pages of 200 x 1000 px: three fit across an area of
// 800 px, but not one in its height.
TEST(PreviewController, ZoomPicksTheWidthOrTheHeightFit)
{
    TPreviewFixture f;
    f.Load(Recorded(Numbered(3), 200, 1000));
    const double w = f.Preview.ClientWidth() - 30, h = f.Preview.ClientHeight();
    const double fitW = w / 230, fitH = h / 1024;
    ASSERT_LT(fitH, fitW / 3);
    struct TCase {
        int Zoom;
        bool Column;
        int Scale;
    } const cases[] = {
        { 50, false, 50 },
        { 150, false, 150 },
        { -3, false, int(std::trunc(fitH * 100)) },
        { -1, false, int(std::trunc(std::min(fitW, fitH) * 100)) },
        { 100, true, int(std::trunc(fitH * 0.95 * 100)) },
    };
    for (const TCase& c : cases) {
        f.C->SetColumnMode(c.Column);
        f.C->SetZoom(c.Zoom);
        f.Host.ProcessMessages();
        EXPECT_EQ(f.Preview.Scale(), c.Scale) << c.Zoom << (c.Column ? " column" : "");
        EXPECT_EQ(f.C->Zoom(), c.Zoom);
    }
}

// Pages of 100 x 140 px: four sheets to a line of the 560 px preview.
struct TRowFixture : TPreviewFixture {
    TRowFixture()
        : TPreviewFixture(560, 300)
    {
        Load(Recorded(Numbered(10), 100, 140));
    }
};

TEST(PreviewController, NextAndPreviousMoveByLinesInRowMode)
{
    TRowFixture f;
    ASSERT_EQ(f.Sheet(1)->PageY(), f.Sheet(4)->PageY());
    ASSERT_NE(f.Sheet(4)->PageY(), f.Sheet(5)->PageY());
    struct TCase {
        int From, To, Expected;
    } const cases[] = {
        { 1, 2, 4 }, // the first sheet of the next line
        { 5, 4, 3 }, // back to the line before
        { 4, 5, 8 },
        { 8, 9, 9 }, // the last line stops at the last sheet
    };
    for (const TCase& c : cases) {
        f.C->SetPage(c.From);
        f.C->ChangePage(c.To, true);
        EXPECT_EQ(f.C->Page(), c.Expected) << c.From << " -> " << c.To;
    }
    f.C->SetPage(1);
    f.C->ChangePage(2, false);
    EXPECT_EQ(f.C->Page(), 2) << "without ChangeRow one sheet";
    f.C->SetPage(99);
    EXPECT_EQ(f.C->Page(), 9) << "clamped";
}

TEST(PreviewController, AZoomThatChangesTheScaleScrollsBackToTheSheet)
{
    TRowFixture f;
    f.C->SetPage(4);
    const int atFull = f.Preview.TargetYOffset();
    EXPECT_EQ(atFull, f.Sheet(5)->PageY() - 16);
    f.C->SetZoom(50);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.C->Page(), 4);
    EXPECT_LT(f.Preview.TargetYOffset(), atFull) << "scrolled to the sheet at the new scale";
    // The same scale again does not scroll: a scroll made since stays.
    f.Preview.SetTargetPosition(0, 0);
    f.C->SetZoom(50);
    EXPECT_EQ(f.Preview.TargetYOffset(), 0);
    f.C->ChangePage(4, false);
    EXPECT_EQ(f.Preview.TargetYOffset(), 0) << "the current sheet does not scroll";
}

TEST(PreviewController, ColumnModeScrollsAcrossAndTheWheelTurnsPages)
{
    TRowFixture f;
    f.C->SetColumnMode(true);
    f.Host.ProcessMessages();
    EXPECT_TRUE(f.Preview.Document()->Body()->HasClass(u"column"));
    EXPECT_FALSE(f.Preview.Document()->Body()->HasClass(u"row"));
    f.C->SetPage(3);
    EXPECT_GT(f.Preview.TargetXOffset(), 0);
    bool handled = false;
    f.C->PreviewPanelMouseWheel({}, 120, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(f.C->Page(), 2) << "wheel up goes back";
    handled = false;
    f.C->PreviewPanelMouseWheel({ plat::ssCtrl }, -120, handled);
    EXPECT_FALSE(handled) << "Ctrl zooms as usual";
    f.C->SetColumnMode(false);
    EXPECT_TRUE(f.Preview.Document()->Body()->HasClass(u"row"));
    handled = false;
    f.C->PreviewPanelMouseWheel({}, -120, handled);
    EXPECT_FALSE(handled) << "rows scroll as usual";
}

TEST(PreviewController, CtrlClicksSelectSheetsForPrinting)
{
    TRowFixture f;
    f.C->ThumbPanelElementClickEx(f.Thumb(2), plat::mbLeft, { plat::ssCtrl });
    f.C->PreviewPanelElementClickEx(f.Sheet(5), plat::mbLeft, { plat::ssCtrl });
    EXPECT_EQ(f.C->SelectedCount, 2);
    EXPECT_EQ(plat::StringToUTF8(ById(f.Thumbs.Document(), u"title")->InnerText()), "2");
    EXPECT_TRUE(f.Thumb(5)->HasClass(u"selected"));
    EXPECT_EQ(f.SheetsWith(u"blended"), (std::vector<int> { 1, 3, 4, 6, 7, 8, 9, 10 }));

    f.C->Print();
    EXPECT_EQ(f.C->Calls, std::vector<std::string> { "print" });
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.Pages().GetPage(i)->Disabled, i != 1 && i != 4) << i;

    // Selecting a selected sheet again drops it; dropping the last one
    // clears the whole selection and the count.
    f.C->TogglePageSelection(f.Thumb(2), nullptr);
    EXPECT_EQ(f.C->SelectedCount, 1);
    f.C->TogglePageSelection(f.Thumb(5), nullptr);
    EXPECT_EQ(f.C->SelectedCount, 0);
    EXPECT_EQ(ById(f.Thumbs.Document(), u"title")->InnerText(), u"");
    EXPECT_TRUE(f.SheetsWith(u"blended").empty());
    f.C->SetSelectedPages();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(f.Pages().GetPage(i)->Disabled);

    // A plain click on a thumbnail goes to its sheet and ends a selection.
    f.C->ThumbPanelElementClickEx(f.Thumb(3), plat::mbLeft, { plat::ssCtrl });
    f.C->ThumbPanelElementClickEx(f.Thumb(7), plat::mbLeft, {});
    EXPECT_EQ(f.C->SelectedCount, 0);
    EXPECT_EQ(f.C->Page(), 6);
}

TEST(PreviewController, TheSheetOrderOfThePreviewIsThePrintOrder)
{
    TRowFixture f;
    TElement* container = ById(f.Preview.Document(), u"container");
    // What drops leave: the first and third sheets swapped.
    container->Exchange(f.Sheet(1), f.Sheet(3));
    f.C->SetSelectedPages();
    EXPECT_EQ(f.Pages().PrintOrder, (std::vector<int32_t> { 2, 1, 0, 3, 4, 5, 6, 7, 8, 9 }));
}

// A Ctrl drag hands the sheet to the document's drag machinery once the
// pointer has gone more than 16 px in either direction.
TEST(PreviewController, ACtrlDragPastSixteenPixelsStartsASheetDrag)
{
    struct TCase {
        int DX, DY;
        bool Drags;
    } const cases[] = { { 10, 20, true }, { 10, 10, false }, { -17, 0, true }, { 16, 16, false } };
    for (const TCase& c : cases) {
        TRowFixture f;
        TElement* sheet = f.Sheet(2);
        const plat::TPoint p = f.ViewPoint(sheet->PageX() + 30, sheet->PageY() + 30);
        f.C->PreviewPanelMouseDown(plat::mbLeft, { plat::ssCtrl, plat::ssLeft }, p.X, p.Y);
        ASSERT_EQ(f.C->DragPage(), sheet);
        f.C->PreviewPanelMouseMove({ plat::ssCtrl, plat::ssLeft }, p.X + c.DX, p.Y + c.DY);
        EXPECT_EQ(f.C->PageMoved, c.Drags) << c.DX << "," << c.DY;
        EXPECT_EQ(f.Preview.Document()->DragElement == sheet, c.Drags);
        EXPECT_EQ(f.C->DragPage() == nullptr, c.Drags);
    }
}

// A Shift drag moves the text under the pointer on its recorded page once
// it has gone more than 8 px; the move is in page pixels.
TEST(PreviewController, AShiftDragMovesATextOnItsPage)
{
    TPreviewFixture f;
    f.Load(Recorded({ u"<p style='padding:40px'>moved</p>" }, 300, 300));
    f.C->SetZoom(50);
    f.Host.ProcessMessages();
    TElement* img = ById(f.Preview.Document(), u"pageimage0");
    const float k = img->ContentWidth / 300;
    const plat::TPoint p = f.ViewPoint(img->PageX() + 45 * k, img->PageY() + 50 * k);
    f.C->PreviewPanelMouseDown(plat::mbLeft, { plat::ssShift, plat::ssLeft }, p.X, p.Y);
    TQzMetaTextRec* rec = f.C->MovingText();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Text, u"moved");
    const plat::TRectF before = rec->R;
    f.C->PreviewPanelMouseMove({ plat::ssShift, plat::ssLeft }, p.X + 5, p.Y + 5);
    EXPECT_FALSE(f.C->TextMovingEnabled);
    EXPECT_EQ(rec->R.Left, before.Left);
    f.C->PreviewPanelMouseMove({ plat::ssShift, plat::ssLeft }, p.X + 20, p.Y + 10);
    EXPECT_TRUE(f.C->TextMovingEnabled);
    EXPECT_NEAR(rec->R.Left, before.Left + 20 / f.C->PreviewScale(), 0.01);
    EXPECT_NEAR(rec->R.Top, before.Top + 10 / f.C->PreviewScale(), 0.01);
    EXPECT_NEAR(rec->R.Right - rec->R.Left, before.Right - before.Left, 0.01);

    // Nothing is picked where there is no text, nor off the pages.
    f.C->PreviewPanelMouseDown(plat::mbLeft, { plat::ssShift }, p.X, p.Y + 100);
    EXPECT_EQ(f.C->MovingText(), nullptr);
    f.C->PreviewPanelMouseDown(plat::mbLeft, { plat::ssShift }, 1, 1);
    EXPECT_EQ(f.C->MovingText(), nullptr);
}

TEST(PreviewController, MergingLaysPagesOnTurnedSheets)
{
    struct TCase {
        const char16_t* Page;
        int Merge, H, V;
        TCSSOrientation Sheet;
    } const cases[] = {
        { u"portrait", 2, 2, 1, coLandscape },
        { u"landscape", 2, 1, 2, coPortrait },
        { u"portrait", 4, 2, 2, coPortrait },
        { u"landscape", 4, 2, 2, coLandscape },
        { u"portrait", 6, 3, 2, coLandscape },
        { u"portrait", 1, 1, 1, coDefault },
    };
    for (const TCase& c : cases) {
        TPreviewFixture f;
        f.Load(Recorded(Numbered(5), 200, 300, plat::String(u"@page { size: A5 ") + c.Page + u" }"));
        f.C->SetMerge(c.Merge);
        f.Host.ProcessMessages();
        EXPECT_EQ(f.C->HPages, c.H) << c.Merge;
        EXPECT_EQ(f.C->VPages, c.V) << c.Merge;
        EXPECT_EQ(f.C->MultipageOrientation, c.Sheet) << c.Merge;
        EXPECT_EQ(f.C->PageSize, u"A4");
        const int sheets = int(f.SheetsWith(u"page").size());
        EXPECT_EQ(sheets, (5 + c.Merge - 1) / c.Merge) << c.Merge;
    }
}

TEST(PreviewController, SavingTakesTheFormatFromTheFileName)
{
    TTempDir t;
    TPreviewFixture f;
    f.Load(Recorded({ u"<p>first page</p>", u"<table><tr><td>a b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>"
                                              u"</table>" }));
    QzSynPdfEnsureStarted();
    f.C->SaveToFile(u"PDF", t.Name("out"), u"<p>report</p>");
    EXPECT_EQ(FileBytes(t.Path / "out.pdf").substr(0, 5), "%PDF-");
    // One mark (FF FE), then the text.
    f.C->SaveToFile(u"PDF", t.Name("out.txt"), u"");
    const std::string txt = FileBytes(t.Path / "out.txt");
    EXPECT_EQ(txt.substr(0, 12), "\xFF\xFE" + Utf16("first"));
    f.C->SaveToFile(u"CSV", t.Name("cells"), u"");
    EXPECT_EQ(FileBytes(t.Path / "cells.csv"), "\xFF\xFE" + Utf16("\"a b\"\t\"c\"\r\n\"d\"\t\"e\""));
    f.C->SaveToFile(u"HTML", t.Name("report"), u"<p>report</p>");
    EXPECT_EQ(FileBytes(t.Path / "report.html"), "\xFF\xFE" + Utf16("<p>report</p>"));

    // Without a table there is nothing to write as CSV.
    f.Load(Recorded({ u"<p>no table</p>" }));
    f.C->SaveToFile(u"CSV", t.Name("none"), u"");
    EXPECT_FALSE(std::filesystem::exists(t.Path / "none.csv"));
}

TEST(PreviewController, APlainControllerLeavesTheDialogsToItsFrame)
{
    TQzPreviewController c(nullptr, nullptr, nullptr);
    EXPECT_THROW(c.PageSetup(), plat::EAbstractError);
    EXPECT_THROW(c.ShowSearch(), plat::EAbstractError);
    EXPECT_THROW(c.SaveAs(u"PDF"), plat::EAbstractError);
    c.SetZoom(-2);
    c.SetPage(3);
    EXPECT_EQ(c.Zoom(), -2);
    EXPECT_EQ(c.Page(), 0) << "without pages nothing moves";
}

} // namespace
} // namespace qz::test
