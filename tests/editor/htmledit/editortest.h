#pragma once
// An editor on the headless host with a page, focused, and the helpers the
// editor tests share.

#include <gtest/gtest.h>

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

} // namespace qz::test
