#pragma once
// An editor on the headless host holding a page, focused, with the
// animation thread kept still: what every editor benchmark starts from.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "htmlani/animationthread.h"
#include "htmldraw/layout/partialrefusals.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace qzbench {

// Where the last partial layout was refused, after a message saying what
// was laid out whole: for whoever reads a benchmark that fell back.
inline void PrintRefusals()
{
    if (qz::PartialLayoutRefusals().empty())
        std::fprintf(stderr, " (no partial layout tried)");
    for (const qz::TCodePlace& at : qz::PartialLayoutRefusals()) {
        const char* slash = std::strrchr(at.File, '/');
        std::fprintf(stderr, "; %s:%u", slash ? slash + 1 : at.File, at.Line);
    }
    std::fprintf(stderr, "\n");
}

class TStill : public qz::TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

struct TEditorHost {
    plat::THeadlessHost Host;
    TStill Thread;
    qz::TAnimationThreadOverride Use { &Thread };
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<qz::THtmlEditor> Ed;

    explicit TEditorHost(const plat::String& Html, int Width = 1024)
    {
        Form = Host.CreateWindow(nullptr, Width, 768);
        Ed = std::make_unique<qz::THtmlEditor>(&Host);
        Ed->SetBounds(Width, 768);
        Ed->HTML().SetText(Html);
        Ed->SetParent(Form.get());
        Host.ProcessMessages();
        Ed->Window()->SetFocus();
    }
    // The first text of a paragraph past the middle of the page (by element
    // count); nil on a page without one.
    qz::TElement* MiddleParagraphText()
    {
        int64_t n = 0, i = 0;
        for (qz::TElement* e = Ed->Document(); e; e = e->NextElement())
            ++n;
        for (qz::TElement* e = Ed->Document(); e; e = e->NextElement())
            if (++i > n / 2 && e->IsText() && !e->IsLineBreak() && e->Parent()->Tag() == u"p")
                return e;
        return nullptr;
    }
};

} // namespace qzbench
