// The threaded paths of documents. The document's animation list stepped
// on another thread, as the animation thread does, while the GUI thread
// restyles (starting, retargeting and dropping transitions and key-frame
// animations), dispatches the events the other thread queues and destroys
// animated elements; and many documents at once with the running animation
// thread and the image loader, images arriving, repaints pumped and
// documents and caches destroyed under them. Run them under ThreadSanitizer
// (-DQZ_TSAN=ON) as well: no report is the test.

#include <atomic>
#include <chrono>
#include <thread>

#include "docs.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/threads/mainthread.h"
#include "qzcanvas/paint/fontcollection.h"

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
    // On a loaded machine the other thread may not run before the rounds
    // end: they must overlap its steps to test anything.
    while (ticks == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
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

// A document that animates its divs and loads images in the background.
struct TBusyDoc {
    std::atomic<int> Arrived { 0 };
    std::atomic<int> Repaints { 0 };
    std::unique_ptr<TQzDocument> Doc;

    explicit TBusyDoc(int Seed)
    {
        plat::String html;
        for (int i = 0; i < 6; ++i)
            html += u"<div id=e" + plat::IntToStr(i) + u" class=a>" + plat::IntToStr(Seed) + u"</div>";
        Doc = MakeDoc(html,
            u"div { transition: opacity 40ms linear, color 30ms } .a { opacity: 1; color: #000000 }"
            u" .b { opacity: 0.2; color: #ff0000 }");
        Doc->BackgroundImageLoading = true;
        Doc->OnGetImage = [](TQzDocument*, const plat::String& Url, TElement*) {
            if (Url.find(u".svg") != plat::String::npos)
                return TQzBytes { '<', 's', 'v', 'g', '>', '<', 'p', '>', 'x', '<', '/', 'p', '>', '<', '/', 's', 'v', 'g', '>' };
            const std::string png = plat::EncodePNG(plat::TBitmap32(2, 2, 0xFF0000FF));
            return TQzBytes(png.begin(), png.end());
        };
        Doc->AfterImageLoaded = [this](TQzImage*) { ++Arrived; };
        Doc->OnRepaint = [this](plat::TObject*) { ++Repaints; };
    }
    void Restyle(int Round)
    {
        for (int i = 0; i < 6; ++i)
            ById(*Doc, "e" + std::to_string(i)).SetStyleClass(((Round + i) & 1) ? plat::String(u"b") : plat::String(u"a"));
        Doc->RecalcStyles();
    }
    void AskImages(int Round)
    {
        for (int i = 0; i < 3; ++i)
            Doc->GetImage(u"img" + plat::IntToStr(Round * 3 + i) + (i == 2 ? u".svg" : u".png"), nullptr);
    }
};

TEST(AnimationThreads, ManyDocumentsWithImagesArrivingAndAnimationsRunning)
{
    TAnimationThread thread;
    const TAnimationThreadOverride use(&thread);
    std::vector<std::unique_ptr<TBusyDoc>> docs;
    int made = 0, arrived = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
        while (docs.size() < 6)
            docs.push_back(std::make_unique<TBusyDoc>(made++));
        for (auto& d : docs) {
            d->Restyle(round);
            d->AskImages(round);
            // The shared font collection, from the GUI thread while the
            // loader's markup documents use their own.
            MeasureClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", float(10 + round % 5), {});
        }
        // Repaints come back through the main thread's queue.
        plat::PumpMainThread();
        // Some documents go, or drop their images, while their loads and
        // animations are under way.
        if (round % 3 == 2) {
            arrived += docs.front()->Arrived;
            docs.erase(docs.begin());
        }
        if (round % 4 == 1)
            docs.back()->Doc->ResetImageCache();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    for (auto& d : docs)
        arrived += d->Arrived;
    docs.clear();
    plat::PumpMainThread();
    EXPECT_GT(arrived, 0);
    EXPECT_EQ(thread.DocumentCount(), 0);
}

} // namespace
} // namespace qz::test
