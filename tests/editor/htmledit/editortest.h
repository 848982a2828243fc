#pragma once
// An editor on the headless host with a page, focused, and the helpers the
// editor tests share.

#include <gtest/gtest.h>

#include <string>

#include "htmlani/animationthread.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace qz::test {

class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

struct TEditorFixture {
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<THtmlEditor> Ed;

    explicit TEditorFixture(int W = 400, int H = 300)
    {
        Form = Host.CreateWindow(nullptr, W, H);
        Ed = std::make_unique<THtmlEditor>(&Host);
        Ed->SetBounds(W, H);
    }
    // Parents the editor with the page, focuses it and places the caret at
    // the document start.
    void Show(const plat::String& Html)
    {
        if (!Html.empty())
            Ed->HTML().SetText(Html);
        if (!Ed->HasParent())
            Ed->SetParent(Form.get());
        Host.ProcessMessages();
        Ed->Window()->SetFocus();
        Ed->DoEnter();
        Ed->CaretStart();
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Ed->Window()); }
    TQzDocument& Doc() { return *Ed->Document(); }
    // The whole page as the editor would save it.
    plat::String Html() { return Doc().OuterHTML(); }
    // What the body holds, without the line ends after it.
    plat::String BodyHtml()
    {
        const plat::String h = Html();
        const size_t start = h.find(u'>', h.find(u"<body")) + 1;
        plat::String b = h.substr(start, h.rfind(u"</body>") - start);
        while (!b.empty() && (b.back() == u'\n' || b.back() == u'\r'))
            b.pop_back();
        return b;
    }
    // The first text whose content starts with the given text.
    TTextElement* Text(const plat::String& Start)
    {
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (e->IsText() && static_cast<TTextElement*>(e)->Content().starts_with(Start))
                return static_cast<TTextElement*>(e);
        return nullptr;
    }
    void Key(uint16_t K, plat::TShiftState S = {}) { Win().KeyDown(K, S); }
    plat::String CurrentContent()
    {
        return Ed->CurrentIsText() ? Ed->CurrentText()->Content() : plat::String(Ed->Current() ? u"<" + Ed->Current()->Tag() + u">" : u"nil");
    }
};

// What the body shows: each element's box and text colour, and the lines
// of each text (line, place, size): what a page laid out in part must
// share with a fresh one of the same markup.
inline std::string PageLooks(TQzDocument& Doc)
{
    std::string out;
    TElement* body = Doc.Body();
    const auto inBody = [&](TElement* E) {
        for (TQzNode* n = E; n; n = n->Parent())
            if (n == body)
                return true;
        return false;
    };
    for (TElement* e = body->NextElement(); e && inBody(e); e = e->NextElement()) {
        if (e->IsText()) {
            for (int i = 0; i < e->LineBlocks.Count(); ++i) {
                const TQzLineBlock* b = e->LineBlocks.GetBlock(i);
                out += std::to_string(b->Line) + ": " + plat::StringToUTF8(b->Text()) + " " + std::to_string(b->X())
                    + "," + std::to_string(b->Y()) + " " + std::to_string(b->XSize()) + "x"
                    + std::to_string(b->YSize()) + "\n";
            }
            continue;
        }
        if (!e->BaseStyle())
            continue;
        const plat::TRectF r = e->OuterRect();
        out += plat::StringToUTF8(e->Tag()) + " " + std::to_string(e->RealLeft() + r.Left) + ","
            + std::to_string(e->RealTop() + r.Top) + " " + std::to_string(r.Right - r.Left) + "x"
            + std::to_string(r.Bottom - r.Top) + " " + std::to_string(e->BaseStyle()->TextColor()) + "\n";
    }
    return out;
}

} // namespace qz::test
