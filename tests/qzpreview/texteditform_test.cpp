// Editing a recorded page text from the preview: a Shift-click on the text
// opens the "Text Editor" dialog, answered by a scripted user; OK writes
// into that one record.

#include <cstdlib>
#include <filesystem>

#include "previewtest.h"

namespace qz::test {
namespace {

plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

// Two pages of 300 x 300 px, each with one text of the same font 40 px in.
struct TEditFixture {
    std::filesystem::path Config = std::filesystem::temp_directory_path()
        / ("qztextedit-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 1000, 700);
    std::unique_ptr<TQzPrintPreview> Frame;

    explicit TEditFixture(const plat::String& First = u"alpha")
    {
        std::filesystem::create_directories(Config);
        ::setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
        QzHtmlPanelEnsureStarted();
        Frame = std::make_unique<TQzPrintPreview>(Host, *Form);
        Frame->Prepare(u"<p>" + First + u"</p><p style='page-break-before:always'>beta</p>", nullptr,
            u"@page { size: 300px 300px; margin: 0 } body { margin: 0; font: 16px 'DejaVu Sans' } "
            u"p { margin: 0; padding: 40px }");
        Host.ProcessMessages();
    }
    ~TEditFixture()
    {
        Frame.reset();
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(Config);
    }
    TQzMetaTextRec& Text(int Page)
    {
        auto& page = dynamic_cast<TQzPageMeta&>(*Frame->Controller->PrintDoc()->Surface->GetPage(Page));
        for (int r = 0; r < page.Meta()->Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(page.Meta()->GetRec(r)))
                return *t;
        throw plat::Exception(u"no text on the page");
    }
    // The viewport point of page pixel (X, Y) of the first page.
    plat::TPoint At(float X, float Y)
    {
        TElement* img = ById(Frame->PreviewPanel.Document(), u"pageimage0");
        const float k = img->ContentWidth / 300;
        const plat::TPointF p
            = Frame->PreviewPanel.Document()->DocumenttoViewport(plat::TPointF(img->PageX() + X * k, img->PageY() + Y * k));
        return plat::TPoint(int(p.X), int(p.Y));
    }
    // A press and release with the left Shift key held, DX pixels apart.
    void ShiftClick(plat::TPoint P, int DX = 0)
    {
        auto& w = static_cast<plat::THeadlessWindow&>(*Frame->PreviewPanel.Window());
        Host.Keys.insert({ plat::vk::Shift, plat::vk::LShift });
        w.MouseDown(plat::mbLeft, { plat::ssShift }, P.X, P.Y);
        if (DX)
            w.MouseMove({ plat::ssShift, plat::ssLeft }, P.X + DX, P.Y);
        w.MouseUp(plat::mbLeft, { plat::ssShift }, P.X + DX, P.Y);
        Host.Keys.clear();
    }
};

// The dialog opens on the text's own state; OK writes the text, the style
// and the colour into that record, and the other page's text of the same
// font keeps its style. The size box changes only the memo.
TEST(PreviewTextEdit, AShiftClickEditsThatOneRecordedText)
{
    TEditFixture f;
    TQzMetaTextRec& other = f.Text(1);
    ASSERT_EQ(other.Text, u"beta");
    f.Host.ColorDialogAnswers.push_back(0xFF008000);
    plat::String memo, size;
    bool bold = true;
    int points = 0;
    f.Host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        EXPECT_EQ(form.Caption(), u"Text Editor");
        memo = form.Control(u"Memo1").Text();
        size = form.Control(u"FontSizeCombo").Text();
        bold = form.Control(u"BoldBtn").Checked();
        User(form.Control(u"Memo1")).UserType(u"alpha\nedited");
        User(form.Control(u"BoldBtn")).UserClick();
        User(form.Control(u"FontSizeCombo")).UserType(u"20");
        User(form.Control(u"ColorBtn")).UserClick();
        User(form.Control(u"Button1")).UserClick();
    });
    f.ShiftClick(f.At(45, 50));
    ASSERT_EQ(f.Host.ModalRuns, std::vector<plat::String> { u"Text Editor" });
    EXPECT_EQ(memo, u"alpha");
    EXPECT_EQ(size, u"16");
    EXPECT_FALSE(bold);
    TQzMetaTextRec& edited = f.Text(0);
    EXPECT_EQ(edited.Text, u"alpha edited") << "the record draws one line";
    EXPECT_TRUE(edited.FontStyle.Contains(TQzFontStyle::qfsBold));
    EXPECT_EQ(edited.TextStyle.Color, 0xFF008000u);
    EXPECT_EQ(edited.FontHeight, 16) << "the size box is not written back";
    EXPECT_FALSE(other.FontStyle.Contains(TQzFontStyle::qfsBold)) << "the other page's text was restyled";
    EXPECT_EQ(other.TextStyle.Color, 0xFF000000u);

    // Size 20 px shows the memo in 15 points.
    TQzTextEditForm form(f.Host);
    f.Host.ModalUsers.push_back([&](plat::THeadlessWindow&) {
        User(form.FontSizeCombo).UserType(u"20");
        points = form.MemoFontSize;
    });
    EXPECT_FALSE(form.Edit(other));
    EXPECT_EQ(points, 15);
}

// Cancel, a Shift-click on white space and a Shift-drag that moves the
// text leave the record as it was.
TEST(PreviewTextEdit, CancelWhiteSpaceAndADragChangeNothing)
{
    TEditFixture f;
    f.Host.ModalUsers.push_back([](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        User(form.Control(u"Memo1")).UserType(u"changed");
        User(form.Control(u"BoldBtn")).UserClick();
        User(form.Control(u"Button2")).UserClick();
    });
    f.ShiftClick(f.At(45, 50));
    EXPECT_EQ(f.Host.ModalRuns.size(), 1u);
    EXPECT_EQ(f.Text(0).Text, u"alpha");
    EXPECT_FALSE(f.Text(0).FontStyle.Contains(TQzFontStyle::qfsBold));

    f.ShiftClick(f.At(200, 250));
    EXPECT_EQ(f.Host.ModalRuns.size(), 1u) << "white space opened the dialog";
    const float left = f.Text(0).R.Left;
    f.ShiftClick(f.At(45, 50), 30);
    EXPECT_EQ(f.Host.ModalRuns.size(), 1u) << "the drag opened the dialog";
    EXPECT_NE(f.Text(0).R.Left, left) << "the drag did not move the text";
}

// Releasing Bold takes only the bold flag away: strike-out stays.
TEST(PreviewTextEdit, ReleasingBoldKeepsStrikeOut)
{
    TEditFixture f(u"<b><s>alpha</s></b>");
    ASSERT_TRUE(f.Text(0).FontStyle.Contains(TQzFontStyle::qfsBold));
    f.Host.ModalUsers.push_back([](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        EXPECT_TRUE(form.Control(u"BoldBtn").Checked());
        User(form.Control(u"BoldBtn")).UserClick();
        User(form.Control(u"Button1")).UserClick();
    });
    f.ShiftClick(f.At(45, 50));
    EXPECT_FALSE(f.Text(0).FontStyle.Contains(TQzFontStyle::qfsBold));
    EXPECT_TRUE(f.Text(0).FontStyle.Contains(TQzFontStyle::qfsStrikeOut));
}

} // namespace
} // namespace qz::test
