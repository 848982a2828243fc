// The document's animation list stepped on another thread, as the animation
// thread does, while the GUI thread restyles (starting, retargeting and
// dropping transitions and key-frame animations), dispatches the events the
// other thread queues and destroys animated elements. Run it under
// ThreadSanitizer (-DQZ_TSAN=ON) as well: no report is the test.

#include <atomic>
#include <chrono>
#include <thread>

#include "docs.h"

namespace qz::test {
namespace {

TEST(AnimationThreads, StepsWhileTheGuiThreadRestylesAndDeletes)
{
    plat::String html;
    for (int i = 0; i < 40; ++i)
        html += u"<div id=e" + plat::IntToStr(i) + u" class=a>" + plat::IntToStr(i) + u"</div>";
    auto doc = MakeDoc(html,
        u"div { transition: opacity 30ms linear, color 40ms, width 20ms }"
        u" .a { opacity: 1; color: #000000; width: 10px } .b { opacity: 0; color: #ff0000; width: 100px }"
        u" .k { animation: spin 50ms linear infinite }"
        u" @keyframes spin { from { color: #0000ff } to { color: #00ff00 } }");
    auto* adapter = new TRecordingAdapter;
    doc->SetScriptAdapter(adapter);
    // Make the animation lock before the other thread starts, as a document
    // registered with the animation thread always has it.
    ById(*doc, "e0").SetStyleClass(u"b");
    doc->RecalcStyles();
    ASSERT_GT(doc->AnimationCount(), 0);

    std::atomic<bool> stop { false };
    std::atomic<int> ticks { 0 };
    std::thread animation([&]() {
        while (!stop) {
            doc->Animate(10);
            ++ticks;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    float sum = 0;
    for (int round = 0; round < 60; ++round) {
        for (int i = round % 3; i < 40; i += 3)
            if (TQzNode* n = doc->FindNodebyAttr(u"", u"id", u"e" + plat::IntToStr(i)))
                static_cast<TElement*>(n)->SetStyleClass(
                    round % 2 ? plat::String(u"a") : (i % 5 == 0 ? plat::String(u"b k") : plat::String(u"b")));
        doc->RecalcStyles();
        for (int i = 0; i < 40; ++i)
            if (TQzNode* n = doc->FindNodebyAttr(u"", u"id", u"e" + plat::IntToStr(i))) {
                TElementStyle* s = static_cast<TElement*>(n)->Style();
                sum += s->Opacity() + s->Width().AsPixels() + float(s->TextColor() & 0xFF);
            }
        doc->Event->Stopped = false;
        doc->DispatchElementEvents();
        // An animated element goes while the other thread may step it.
        if (round % 10 == 9)
            if (TQzNode* n = doc->FindNodebyAttr(u"", u"id", u"e" + plat::IntToStr(round / 10)))
                n->Parent()->DeleteChild(n);
        if (doc->Changed())
            doc->CalcStyle(*doc->Styles);
    }
    stop = true;
    animation.join();
    EXPECT_GT(ticks.load(), 0);
    EXPECT_GE(sum, 0);
    doc->SetScriptAdapter(nullptr);
    delete adapter;
}

} // namespace
} // namespace qz::test
