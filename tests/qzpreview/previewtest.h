/*
 * Builds a headless form with preview, thumbnail and search panels, joins them to a controller
 * that logs its operations, and records small documents to show in them. A test passes a recorded
 * document to Load and then reads the panels' elements by id or class. Ids of sheets count from 1
 * while the controller's pages count from 0. The host's messages have to be processed between a
 * change and a look at its outcome, as Load does after each of its steps.
 */
#pragma once
// A preview controller over three panels of the headless host, and print
// documents recorded for it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmlani/animationthread.h"
#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzpreview/qzpreview.h"

namespace qz::test {

// Reports no animation and repaints nothing, so the panels change only through what a test does.
class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

// The frame's operations, counted.
class TCountingController : public TQzPreviewController {
public:
    using TQzPreviewController::TQzPreviewController;
    // In order of call. Apart from Print the overrides log without calling the base class, so no
    // file, browser or panel comes into play.
    std::vector<std::string> Calls;
    void PageSetup() override { Calls.push_back("pagesetup"); }
    void SaveAs(const plat::String& F) override { Calls.push_back("save:" + plat::StringToUTF8(F)); }
    void OpenBrowser() override { Calls.push_back("browser"); }
    void ShowSearch() override { Calls.push_back("search"); }
    void ShowThumbnails() override { Calls.push_back("thumbs"); }
    void Print() override
    {
        // The base runs first, so "print" is logged only when it returns without an exception.
        TQzPreviewController::Print();
        Calls.push_back("print");
    }
};

// A document recorded on pages of W x H CSS pixels without margins, one
// paragraph per entry of Pages and each paragraph on a page of its own.
inline std::unique_ptr<TQzDocument> Recorded(
    const std::vector<plat::String>& Pages, int W = 200, int H = 300, const plat::String& Extra = {})
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzCanvasDX>()->PrintCanvasClass());
    // Extra comes last, so its rules win over the ones here when they are equally specific.
    doc->ParseStyles(u"@page { size: " + plat::IntToStr(W) + u"px " + plat::IntToStr(H)
        + u"px; margin: 0 } body { margin: 0; font: 16px 'DejaVu Sans' } p { margin: 0 } " + Extra);
    plat::String html;
    // The break stands before each entry but the first. Entries go in as markup, so text with < or
    // & must come escaped.
    for (size_t i = 0; i < Pages.size(); ++i)
        html += plat::String(u"<div") + (i ? u" style='page-break-before:always'" : u"") + u">" + Pages[i] + u"</div>";
    doc->Parse(html);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

// Numbered(3) gives the paragraphs p1, p2 and p3; a count of 0 gives an empty list.
inline std::vector<plat::String> Numbered(int Count, const plat::String& Word = u"p")
{
    std::vector<plat::String> pages;
    for (int i = 1; i <= Count; ++i)
        pages.push_back(u"<p>" + Word + plat::IntToStr(i) + u"</p>");
    return pages;
}

// Tests D itself first, then its elements in document order. A null D or an unknown id gives null.
inline TElement* ById(TQzDocument* D, const plat::String& Id)
{
    for (TElement* e = D; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

// The order of the members matters: the host comes before the panels that point to it, and the
// controller comes last.
struct TPreviewFixture {
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    // In force before the panels are built, and destroyed before the thread it points to.
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form;
    TQzPanel Preview { &Host }, Thumbs { &Host }, Search { &Host };
    std::unique_ptr<TCountingController> C;

    explicit TPreviewFixture(int W = 800, int H = 600)
    {
        // The extra 400 px are the room for the two side panels of 200 px each.
        Form = Host.CreateWindow(nullptr, W + 400, H);
        Preview.SetBounds(W, H);
        Thumbs.SetBounds(200, H);
        Search.SetBounds(200, H);
        Preview.SetStyles(PreviewPanelStyles);
        Thumbs.SetStyles(ThumbPanelStyles);
        Search.SetStyles(SearchPanelStyles);
        for (TQzPanel* p : { &Preview, &Thumbs, &Search })
            p->SetParent(Form.get());
        C = std::make_unique<TCountingController>(&Preview, &Thumbs, &Search);
    }
    // The controller goes while the panels it was given still exist.
    ~TPreviewFixture() { C.reset(); }
    // What the frame's Prepare does with a new print document.
    void Load(std::unique_ptr<TQzDocument> Doc)
    {
        C->SetPrintDoc(std::move(Doc));
        C->GeneratePreview();
        Host.ProcessMessages();
        C->SetZoom(100);
        Host.ProcessMessages();
    }
    // Sheet(1) is the controller's page 0. Thumbnails carry the same ids in their own document.
    TElement* Sheet(int Number) { return ById(Preview.Document(), u"page" + plat::IntToStr(Number)); }
    TElement* Thumb(int Number) { return ById(Thumbs.Document(), u"page" + plat::IntToStr(Number)); }
    // The sheets of the preview with the class, by number.
    std::vector<int> SheetsWith(const char16_t* Class)
    {
        std::vector<int> out;
        for (TElement* e = Preview.Document(); e; e = e->NextElement())
            if (e->HasClass(u"page") && e->HasClass(Class))
                out.push_back(plat::StrToIntDef(e->GetAttribute(u"id").substr(4), 0));
        return out;
    }
    // Needs a loaded document; a surface of another class makes the cast throw.
    TQzMetaCanvas& Pages() { return dynamic_cast<TQzMetaCanvas&>(*C->PrintDoc()->Surface); }
    // The viewport point of a document point of the preview.
    plat::TPoint ViewPoint(float X, float Y)
    {
        const plat::TPointF p = Preview.Document()->DocumenttoViewport(plat::TPointF(X, Y));
        return plat::TPoint(int(p.X), int(p.Y));
    }
};

} // namespace qz::test
