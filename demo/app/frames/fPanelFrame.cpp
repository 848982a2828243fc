// The panel page: the viewer's features on a long sample document, list
// items that extend the popup menu, and links whose page script calls the
// frame's published methods: the print preview and saving as PDF.

#include "app/frames/pages.h"
#include "htmldraw/document/printpreview.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/paint/page.h"

namespace qz {

namespace {


// The page's script is empty: it only makes the page scripted, so that the
// links' onclick texts run.
const char16_t* const kSample = uR"html(<script type="text/zeradidez">begin end</script>
<h1>The HTML panel</h1>
<p>The panel shows one document in a window: it scrolls with the wheel, the bars and the keys (smoothly),
zooms with Ctrl and the wheel, selects text with the mouse, follows links and in-page jumps, shows hints and
finds text (Ctrl+F).</p>
<p><a href="#" onclick="Form.PrintPreview()">Print preview</a> &nbsp;
<a href="#" onclick="Form.SaveToPDF()">Save as PDF</a></p>
<h2>Popup menus from the page</h2>
<ul>
<li title="Right-click me">Right-click this item: its menu has two extra entries.
<popup-menu><item caption="Say hello" name="hello"/><item caption="Say goodbye" name="bye"/></popup-menu></li>
<li>And this one has another.<popup-menu><item caption="Another entry" name="other"/></popup-menu></li>
</ul>
<h2 id="sample">A long document</h2>
)html";

} // namespace

plat::String PanelSampleDocument()
{
    plat::String s = kSample;
    for (int i = 1; i <= 40; ++i) {
        s += u"<h3>Section " + plat::IntToStr(i) + u"</h3><p>This paragraph is part of a long sample document, "
            u"long enough to scroll and to fill several printed pages. It has <b>bold</b>, <i>italic</i> and "
            u"<span style=\"color: #369\">coloured</span> words, and a <a href=\"#sample\">jump back</a> to the "
            u"heading of the sample.</p>";
        if (i % 8 == 0)
            s += u"<table border=1 cellpadding=4 style=\"border-collapse: collapse\"><tr><th>Column A</th><th>"
                 u"Column B</th><th>Column C</th></tr><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td><td>"
                 u"5</td><td>6</td></tr></table>";
    }
    return s;
}


void fPanelFrameStartup()
{
    static const bool described = [] {
        plat::RegisterClass<TPanelFrame>(u"TPanelFrame")
            .Method(u"PrintPreview", &TPanelFrame::PrintPreview)
            .Method(u"SavetoPDF", &TPanelFrame::SavetoPDF);
        return true;
    }();
    (void)described;
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TPanelFrame>(H); },
        u"Panel", 7);
}

} // namespace qz
