// The frame after a key on a long page: the paint index of the page's
// flow follows what the partial layout moved instead of being made whole,
// and must give what a whole one gives. Each frame is compared with the
// frame of a fresh page of the same markup at the same scroll, pixel for
// pixel, and the index with one made whole for the same layout.

#include <string>
#include <vector>

#include "editortest.h"
#include "htmldraw/element/flow.h"

namespace qz::test {

namespace vk = plat::vk;

namespace {

constexpr int kW = 500, kH = 300;

void Paint(TEditorFixture& F)
{
    F.Ed->Repaint();
    F.Host.ProcessMessages();
    F.Win().Update();
}

void HideCaret(TEditorFixture& F)
{
    TQzEditorOptions o = F.Ed->Options();
    o.Exclude(eoCaretVisible);
    F.Ed->SetOptions(o);
}

// What the index tells a paint: the reaches of every line and the blocks
// painted whatever the view.
struct TIndexLook {
    std::vector<float> Bottom, Top;
    std::vector<const TQzLineBlock*> Escaping;
    float Overhang = 0;
    bool Usable = false;
    bool operator==(const TIndexLook&) const = default;
};

TIndexLook LookOf(const TFlow::TPaintIndex& X)
{
    TIndexLook l;
    l.Bottom.assign(X.ReachBottom(), X.ReachBottom() + X.Lines);
    l.Top.assign(X.ReachTop(), X.ReachTop() + X.Lines);
    l.Escaping.assign(X.Escaping.begin(), X.Escaping.end());
    l.Overhang = X.Overhang;
    l.Usable = X.Usable;
    return l;
}

struct TFrames {
    TEditorFixture F { kW, kH };
    // Frames whose page index took in a partial layout's lines.
    int TakenIn = 0;

    TFlow& PageFlow() { return *F.Doc().Body()->SelfFlow; }

    // The frame just painted against a fresh page's, and the page's index
    // against one made whole for the same layout.
    void Check(const char* Step)
    {
        SCOPED_TRACE(Step);
        Paint(F);
        const TFlow::TPaintIndex* x = PageFlow().PaintIndex.get();
        ASSERT_NE(x, nullptr);
        TakenIn += x->TakenIn > 0;
        const TIndexLook updated = LookOf(*x);
        const plat::TBitmap32 frame = F.Win().BackBuffer();

        TEditorFixture fresh(kW, kH);
        fresh.Show(F.Html());
        HideCaret(fresh);
        fresh.Ed->ScrollY(F.Ed->OffsetY - fresh.Ed->OffsetY);
        Paint(fresh);
        ASSERT_EQ(fresh.Ed->OffsetY, F.Ed->OffsetY);
        const plat::TBitmap32& want = fresh.Win().BackBuffer();
        ASSERT_EQ(frame.Width(), want.Width());
        ASSERT_EQ(frame.Height(), want.Height());
        int differ = 0, firstY = -1;
        for (int y = 0; y < want.Height(); ++y)
            for (int x = 0; x < want.Width(); ++x)
                if (frame.Pixel(x, y) != want.Pixel(x, y)) {
                    ++differ;
                    if (firstY < 0)
                        firstY = y;
                }
        EXPECT_EQ(differ, 0) << "pixels differ from row " << firstY;

        // The same layout, its index made whole.
        ++F.Doc().LayoutGeneration;
        Paint(F);
        EXPECT_EQ(PageFlow().PaintIndex->TakenIn, 0u);
        EXPECT_TRUE(updated == LookOf(*PageFlow().PaintIndex));
    }
};

TEST(EditorFrames, AfterEachKeyThePageLooksAsAFreshOneAndItsIndexAsAWholeOne)
{
    const plat::String css = u"<style>p { margin: 5px 0 } .fl { float: left; width: 120px; height: 90px;"
                             u" margin: 3px; background: #9cf } .sh { box-shadow: 0 0 6px #f00 }</style>";
    for (const bool floats : { false, true }) {
        SCOPED_TRACE(floats ? "beside floats" : "without floats");
        plat::String body;
        for (int i = 0; i < 150; ++i) {
            if (floats && i % 9 == 0)
                body += u"<div class=fl>float</div>";
            // A shadow paints beyond its line: the index keeps such blocks
            // apart.
            body += i % 17 == 5 ? plat::String(u"<p class=sh>") : plat::String(u"<p>");
            body += i == 60 ? plat::String(u"edit here") : u"paragraph " + plat::IntToStr(i) + u" with words";
            body += u"</p>";
        }
        TFrames t;
        t.F.Show(u"<html><head>" + css + u"</head><body>" + body + u"</body></html>");
        HideCaret(t.F);
        Paint(t.F);
        TTextElement* edit = t.F.Text(u"edit here");
        ASSERT_NE(edit, nullptr);
        // The edit in the middle of the view, lines above and below it.
        t.F.Ed->ScrollIntoCenter(edit->Parent());
        t.F.Ed->CarettoElement(edit, edit->LastChar() + 1, true, false);
        Paint(t.F);
        const plat::String before = t.F.Html();
        const auto type = [&](int Keys) {
            for (int i = 0; i < Keys; ++i) {
                t.F.Win().KeyPress(i % 6 == 5 ? u' ' : u'w');
                Paint(t.F);
            }
        };
        // Enough to wrap, beside the float too: what follows moves down.
        type(70);
        t.Check("typed");
        t.F.Win().KeyPress(13);
        t.Check("enter");
        type(3);
        t.Check("typed after enter");
        for (int i = 0; i < 4; ++i) {
            t.F.Key(vk::Back);
            Paint(t.F);
        }
        t.Check("backspace across the join");
        for (int i = 0; i < 12; ++i) {
            t.F.Key(vk::Back);
            Paint(t.F);
        }
        t.Check("backspace to fewer lines");
        for (int i = 0; i < 20 && t.F.Html() != before; ++i) {
            t.F.Ed->Undo();
            Paint(t.F);
        }
        EXPECT_EQ(t.F.Html(), before);
        t.Check("undone");
        EXPECT_GT(t.TakenIn, 0) << "no frame took in a partial layout's lines";
    }
}

} // namespace

} // namespace qz::test
