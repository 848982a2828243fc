#pragma once
// A panel on the headless host, the size of a small window, and what the
// tests do with it.

#include <gtest/gtest.h>

#include "htmlani/animationthread.h"
#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"

namespace qz::test {

// An animation thread that never ticks: tests deliver the ticks.
class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

struct TPanelFixture {
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TQzPanel> Panel;

    explicit TPanelFixture(int W = 300, int H = 200)
    {
        Form = Host.CreateWindow(nullptr, W, H);
        Panel = std::make_unique<TQzPanel>(&Host);
        Panel->SetBounds(W, H);
    }
    // Parents the panel with the page (and style sheet) and paints it.
    void Show(const plat::String& Html, const plat::String& Css = plat::String())
    {
        if (!Css.empty())
            Panel->Styles().SetText(Css);
        Panel->HTML().SetText(Html);
        if (!Panel->HasParent())
            Panel->SetParent(Form.get());
        Host.ProcessMessages();
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Panel->Window()); }
    const plat::TBitmap32& Pixels() { return Panel->Window()->BackBuffer(); }
};

// A tall page of numbered lines with a few colours, so that moves show.
inline plat::String TallPage(int Lines = 60)
{
    plat::String s = u"<body style='margin:0;font:16px sans-serif'>";
    for (int i = 0; i < Lines; ++i)
        s += u"<div style='height:20px;background:" + plat::String(i % 3 == 0 ? u"#fc0" : i % 3 == 1 ? u"#0cf" : u"#fff")
            + u"'>line " + plat::IntToStr(i) + u"</div>";
    return s + u"</body>";
}

// Pixels that differ between two bitmaps of one size.
inline int DifferentPixels(const plat::TBitmap32& A, const plat::TBitmap32& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return -1;
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            n += A.Pixel(x, y) != B.Pixel(x, y);
    return n;
}

} // namespace qz::test
