// The headless editor over one of a few small pages, driven by a stream of
// keys and characters from the input. After every key the caret must
// stand on a live line element with a style, at a position inside its
// text and never between the halves of a surrogate pair; at the end the
// page must serialise and parse back to the same text, and undoing every
// step must give the first serialisation back byte for byte.
//
// Input: byte 0 picks the page, byte 1 bit 0 turns change tracking on;
// every following byte is one key (see Key below).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "htmlani/animationthread.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace {

using namespace qz;
namespace vk = plat::vk;

class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

const char16_t* const Pages[] = {
    u"<p>one two three</p>",
    u"<p>a <b>bold</b> word</p><p>next</p>",
    u"<ul><li>item</li><li>next</li></ul><p>after</p>",
    u"<p>x</p><table><tbody><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td><td>c4</td></tr></tbody></table><p>y</p>",
    u"<h1>head</h1><p>a<br>b</p><pre>  pre\ntext</pre>",
    u"<p>a<span class=\"_deleted\" title=\"t\">gone</span>b<span class=\"_added\" title=\"t\">new</span></p>",
    u"<p><a href=\"u\">link</a> \U0001F600 pair</p><blockquote>quote</blockquote>",
    u"<p>&nbsp;</p><p>10&nbsp;km</p><hr><p>z</p>",
};

[[noreturn]] void Fail(const char* What, const plat::String& Html)
{
    std::fprintf(stderr, "editor fuzz: %s\n%s\n", What, plat::StringToUTF8(Html).c_str());
    std::abort();
}

void CheckCaret(THtmlEditor& Ed)
{
    TQzDocument& doc = *Ed.Document();
    TElement* cur = Ed.Current();
    if (!cur)
        return;
    if (!editdetail::IsInside(&doc, cur))
        Fail("the caret element left the page", doc.OuterHTML());
    if (!cur->BaseStyle())
        Fail("the caret element has no style", doc.OuterHTML());
    if (!cur->IsText() || cur->IsLineBreak())
        return;
    const plat::String& s = static_cast<TTextElement*>(cur)->Content();
    const int32_t at = Ed.Caret.CurrentChar;
    if (at < 1 || at > int32_t(s.size()) + 1)
        Fail("the caret position is outside its text", doc.OuterHTML());
    if (at >= 2 && size_t(at) <= s.size() && s[size_t(at - 2)] >= 0xD800 && s[size_t(at - 2)] <= 0xDBFF
        && s[size_t(at - 1)] >= 0xDC00 && s[size_t(at - 1)] <= 0xDFFF)
        Fail("the caret splits a surrogate pair", doc.OuterHTML());
}

void Key(THtmlEditor& Ed, plat::THeadlessHost& Host, plat::THeadlessWindow& Win, uint8_t B)
{
    // Characters first, then keys with and without modifiers.
    static const char16_t Chars[] = { u'x', u'y', u' ', 0xA0, u'.', u',', 0xD83D, 0xDE00, 8, 127, 13, 9 };
    static const uint16_t Moves[] = { vk::Left, vk::Right, vk::Up, vk::Down, vk::Home, vk::End, vk::Delete };
    const unsigned n = B % 32;
    if (n < std::size(Chars)) {
        char16_t c = Chars[n];
        Win.KeyPress(c);
        return;
    }
    const unsigned m = n - unsigned(std::size(Chars));
    if (m < std::size(Moves)) {
        plat::TShiftState s;
        if (B & 0x20)
            s.Include(plat::ssShift);
        if (B & 0x40)
            s.Include(plat::ssCtrl);
        uint16_t k = Moves[m];
        Win.KeyDown(k, s);
        return;
    }
    switch (m - unsigned(std::size(Moves))) {
    case 0:
        if (Ed.CanUndo())
            Ed.Undo();
        break;
    case 1: {
        uint16_t k = u'A';
        Win.KeyDown(k, { plat::ssCtrl });
        break;
    }
    case 2: {
        uint16_t k = vk::OemPeriod;
        Win.KeyDown(k, { plat::ssCtrl, plat::ssAlt });
        break;
    }
    case 3: {
        uint16_t k = vk::Space;
        Win.KeyDown(k, { plat::ssCtrl, plat::ssShift });
        break;
    }
    case 4:
        // Shift+Enter: the soft break, which key presses alone never make.
        Host.Keys.insert(vk::Shift);
        Win.KeyPress(13);
        Host.Keys.erase(vk::Shift);
        break;
    default: {
        char16_t c = u'a' + char16_t(B % 26);
        Win.KeyPress(c);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 64)
        return 0;
    // Every step stays on the stack, so that undo reaches the start.
    QzEditorHistoryLimit = 1000;
    plat::THeadlessHost host;
    TStillAnimationThread thread;
    TAnimationThreadOverride useThread(&thread);
    std::unique_ptr<plat::IHostWindow> form = host.CreateWindow(nullptr, 400, 300);
    auto ed = std::make_unique<THtmlEditor>(&host);
    ed->SetBounds(400, 300);
    ed->HTML().SetText(Pages[Data[0] % std::size(Pages)]);
    ed->SetParent(form.get());
    host.ProcessMessages();
    ed->Window()->SetFocus();
    ed->DoEnter();
    ed->CaretStart();
    if (Data[1] & 1) {
        ed->TrackChanges = true;
        ed->Author = u"fuzz <&\">";
    }
    auto& win = static_cast<plat::THeadlessWindow&>(*ed->Window());
    const plat::String first = ed->Document()->OuterHTML();
    for (size_t i = 2; i < Size; ++i) {
        Key(*ed, host, win, Data[i]);
        CheckCaret(*ed);
    }
    const plat::String now = ed->Document()->OuterHTML();
    {
        TQzDocument again(ed->Document()->CanvasClass());
        again.ScriptPolicy.AllowScripts = false;
        again.Parse(now);
        const plat::String back = again.OuterHTML();
        TQzDocument twice(ed->Document()->CanvasClass());
        twice.ScriptPolicy.AllowScripts = false;
        twice.Parse(back);
        if (twice.OuterHTML() != back)
            Fail("the page does not parse back to its serialisation", now);
    }
    while (ed->CanUndo())
        ed->Undo();
    if (ed->Document()->OuterHTML() != first)
        Fail("undoing every step does not give the first page back", ed->Document()->OuterHTML());
    return 0;
}
