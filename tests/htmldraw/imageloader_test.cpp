// The background image loader: images load on its thread and are published
// to the document; a document that goes, or frees its images, withdraws
// its loads and waits for the one in progress.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "docs.h"
#include "paintlog.h"
#include "platform/core/debuglog.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/threads/syncobjs.h"
#include "platform/threads/threads.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

constexpr int64_t kWait = 10000; // ms; only reached when something hangs

TQzBytes GreenPNG()
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(3, 2, 0xFF00FF00));
    return TQzBytes(png.begin(), png.end());
}

// A document that loads its images in the background, counting the
// outcomes; Done is set at each.
struct TLoadingDoc {
    std::atomic<int> Loaded { 0 }, Failed { 0 };
    plat::TEvent Done { false, false };
    // Last, so that it goes first.
    std::unique_ptr<TQzDocument> Doc = MakeDoc(u"<p>x</p>");

    TLoadingDoc()
    {
        Doc->BackgroundImageLoading = true;
        Doc->AfterImageLoaded = [this](TQzImage*) {
            ++Loaded;
            Done.SetEvent();
        };
        Doc->OnImageLoadedFailed = [this](TQzImage*) {
            ++Failed;
            Done.SetEvent();
        };
    }
    bool Wait() { return Done.WaitFor(kWait) == plat::TWaitResult::wrSignaled; }
};

// An OnGetImage that holds the loader until released.
struct TGate {
    plat::TEvent Entered, Release;
    std::atomic<bool> Released { false };

    TGetImageEvent Event()
    {
        return [this](TQzDocument*, const plat::String&, TElement*) {
            Entered.SetEvent();
            Release.WaitFor(kWait);
            return GreenPNG();
        };
    }
    // Released from another thread a little later, so a caller that
    // returns only after the event must see Released.
    std::jthread ReleaseSoon()
    {
        return std::jthread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Released = true;
            Release.SetEvent();
        });
    }
};

TEST(ImageLoader, AnEmptyImageAtOnceThenTheLoadedOneFromTheLoaderThread)
{
    TLoadingDoc d;
    TGate gate;
    plat::String thread;
    d.Doc->OnGetImage = [&](TQzDocument* Sender, const plat::String& Url, TElement* Element) {
        thread = plat::CurrentThreadName();
        return gate.Event()(Sender, Url, Element);
    };
    TQzImage* image = d.Doc->GetImage(u"a.png", nullptr);
    ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
    EXPECT_TRUE(image->Loading());
    EXPECT_FALSE(image->Loaded());
    EXPECT_FALSE(d.Doc->AllImagesLoaded());
    EXPECT_EQ(d.Doc->GetImage(u"a.png", nullptr), image);
    gate.Release.SetEvent();
    ASSERT_TRUE(d.Wait());
    EXPECT_EQ(image->LoadState, 2);
    EXPECT_EQ(image->Width, 3);
    EXPECT_TRUE(d.Doc->NeedRepaint);
    EXPECT_TRUE(d.Doc->AllImagesLoaded());
    EXPECT_EQ(U8(thread), "QzImageLoader");
}

TEST(ImageLoader, OutcomesInArrivalOrder)
{
    TLoadingDoc a, b;
    std::vector<std::string> order;
    std::mutex lock;
    auto serve = [&](TQzDocument*, const plat::String& Url, TElement*) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(U8(Url));
        if (Url == u"a1.svg")
            return TQzBytes { '<', 's', 'v', 'g', ' ', '/', '>' };
        if (Url == u"a2.png")
            return TQzBytes();
        return GreenPNG();
    };
    a.Doc->OnGetImage = serve;
    b.Doc->OnGetImage = serve;
    TQzImage* a1 = a.Doc->GetImage(u"a1.svg", nullptr);
    TQzImage* b1 = b.Doc->GetImage(u"b1.png", nullptr);
    TQzImage* a2 = a.Doc->GetImage(u"a2.png", nullptr);
    while (a.Loaded + a.Failed < 2)
        ASSERT_TRUE(a.Wait());
    while (b.Loaded < 1)
        ASSERT_TRUE(b.Wait());
    EXPECT_EQ(order, (std::vector<std::string> { "a1.svg", "b1.png", "a2.png" }));
    EXPECT_TRUE(a1->IsVector && a1->LoadState == 2);
    EXPECT_TRUE(b1->Loaded());
    // Empty bytes are a failure, reported once.
    EXPECT_EQ(a2->LoadState, 3);
    EXPECT_EQ(a.Failed, 1);
}

TEST(ImageLoader, WithoutEventsAnImageWaitsAndInlineImagesDecodeThemselves)
{
    TLoadingDoc d;
    TQzImage* waiting = d.Doc->GetImage(u"nobody.png", nullptr);
    TQzImage* inlined = d.Doc->GetImage(u"inline", nullptr);
    QzGlobal().LoadImage(d.Doc.get(), FastBase64Encode(GreenPNG()), inlined, true);
    ASSERT_TRUE(d.Wait());
    EXPECT_TRUE(inlined->Loaded());
    // Served before the inline request came, and left waiting.
    EXPECT_EQ(waiting->LoadState, 1);
    EXPECT_FALSE(d.Doc->AllImagesLoaded());

    // The global resolver serves documents without OnGetImage: markup text
    // becomes a vector image and the document is laid out again.
    QzGlobal().SetOnGetUrl([](TQzDocument*, const plat::String& Url, TElement*) {
        return Url == u"pic.svg" ? plat::String(u"<svg width='5'/>") : plat::String();
    });
    TQzImage* pic = d.Doc->GetImage(u"pic.svg", nullptr);
    TQzImage* none = d.Doc->GetImage(u"none.png", nullptr);
    while (d.Loaded + d.Failed < 3)
        ASSERT_TRUE(d.Wait());
    QzGlobal().SetOnGetUrl(nullptr);
    EXPECT_TRUE(pic->IsVector);
    EXPECT_TRUE(d.Doc->NeedRecalc());
    EXPECT_EQ(none->LoadState, 3);
}

TEST(ImageLoader, WithdrawnLoadsAreLeftAloneAndTheLoadInProgressAwaited)
{
    TLoadingDoc d, other;
    TGate gate;
    d.Doc->OnGetImage = gate.Event();
    other.Doc->OnGetImage = [](TQzDocument*, const plat::String&, TElement*) { return GreenPNG(); };
    TQzImage* slow = d.Doc->GetImage(u"slow.png", nullptr);
    ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
    TQzImage* queued1 = d.Doc->GetImage(u"q1.png", nullptr);
    TQzImage* queued2 = d.Doc->GetImage(u"q2.png", nullptr);
    std::jthread release = gate.ReleaseSoon();
    QzGlobal().UnsubscribeLoads(d.Doc.get());
    EXPECT_TRUE(gate.Released); // it waited for the event in progress
    release.join();
    for (TQzImage* image : { slow, queued1, queued2 })
        EXPECT_EQ(image->LoadState, 0);
    // The loader goes on with the others, and never came back to d.
    TQzImage* fine = other.Doc->GetImage(u"fine.png", nullptr);
    ASSERT_TRUE(other.Wait());
    EXPECT_TRUE(fine->Loaded());
    EXPECT_EQ(d.Loaded + d.Failed, 0);
    for (TQzImage* image : { slow, queued1, queued2 })
        EXPECT_EQ(image->LoadState, 0);
}

TEST(ImageLoader, DocumentsAndCachesGoWhileTheirLoadsRun)
{
    // A document destroyed while the loader is in its OnGetImage, with more
    // of its images queued: the loader touches none of it afterwards (ASan).
    {
        auto d = std::make_unique<TLoadingDoc>();
        TGate gate;
        d->Doc->OnGetImage = gate.Event();
        d->Doc->GetImage(u"slow.png", nullptr);
        d->Doc->GetImage(u"queued.png", nullptr);
        ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
        std::jthread release = gate.ReleaseSoon();
        d.reset();
        EXPECT_TRUE(gate.Released);
        release.join();
    }
    // The same for the images of a cache that is reset; the document asks
    // for them afresh afterwards.
    TLoadingDoc d;
    TGate gate;
    d.Doc->OnGetImage = gate.Event();
    d.Doc->GetImage(u"slow.png", nullptr);
    d.Doc->GetImage(u"queued.png", nullptr);
    ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
    std::jthread release = gate.ReleaseSoon();
    d.Doc->ResetImageCache();
    EXPECT_TRUE(gate.Released);
    release.join();
    EXPECT_EQ(d.Doc->ImageCache->Count(), 0);
    TQzImage* again = d.Doc->GetImage(u"slow.png", nullptr);
    ASSERT_TRUE(d.Wait());
    EXPECT_TRUE(again->Loaded());
    EXPECT_EQ(d.Loaded, 1);
}

// Layout and painting go on while the loader fills the page's images: they
// read an image only once it is published (run under ThreadSanitizer too),
// and the page ends up sized by every image.
TEST(ImageLoader, LayoutAndPaintingWhileImagesArrive)
{
    constexpr int kPairs = 20;
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(PaintLogClass());
    std::atomic<int> outcomes { 0 };
    doc->BackgroundImageLoading = true;
    doc->AfterImageLoaded = [&](TQzImage*) { ++outcomes; };
    doc->OnImageLoadedFailed = [&](TQzImage*) { ++outcomes; };
    doc->OnGetImage = [](TQzDocument*, const plat::String&, TElement*) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        return GreenPNG();
    };
    plat::String html;
    for (int i = 0; i < kPairs; ++i) {
        const plat::String n = plat::IntToStr(i);
        html += u"<img id=i" + n + u" src=i" + n + u".png><div style='width: 10px; height: 10px; background: url(b" + n
            + u".png)'></div>";
    }
    doc->Parse(html);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    do {
        doc->SetNeedRecalc(true);
        doc->CalcSize(800, 600);
        Paint(*doc);
    } while ((outcomes < 2 * kPairs || !doc->AllImagesLoaded()) && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(outcomes, 2 * kPairs);
    doc->SetNeedRecalc(true);
    doc->CalcSize(800, 600);
    Paint(*doc);
    for (int i = 0; i < kPairs; ++i) {
        const TElement& img = ById(*doc, "i" + std::to_string(i));
        EXPECT_EQ(img.ContentWidth, 3) << i;
        EXPECT_EQ(img.ContentHeight, 2) << i;
    }
}

// A logging canvas that notes the backgrounds it fills, reading their
// images; two classes of it, for a document to switch between.
template <int N> class TBackgroundCanvas : public TPaintLogCanvas {
public:
    void FillImage(const plat::TRectF&, TQzImage* Image, float, float, TElementBackground*, float, float) override
    {
        Add("FillImage", std::to_string(Image->Width) + "x" + std::to_string(Image->Height));
    }
};

plat::String ImagesPage(int Pairs)
{
    plat::String html;
    for (int i = 0; i < Pairs; ++i) {
        const plat::String n = plat::IntToStr(i);
        html += u"<img id=i" + n + u" src=i" + n + u".png><div style='width: 10px; height: 10px; background: url(b" + n
            + u".png)'></div>";
    }
    return html;
}

// Lays out and paints until every image of the page is in; False on time.
bool LayOutUntilLoaded(TQzDocument& Doc, int Pairs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    for (;;) {
        Doc.SetNeedRecalc(true);
        Doc.CalcSize(800, 600);
        Paint(Doc);
        bool sized = Doc.AllImagesLoaded();
        for (int i = 0; sized && i < Pairs; ++i)
            sized = ById(Doc, "i" + std::to_string(i)).ContentWidth == 3;
        if (sized && TPaintLogCanvas::With("FillImage") == std::vector<std::string>(size_t(Pairs), "FillImage 3x2"))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The image cache emptied or reset while the loader is in the host's event
// for one of the page's images and the rest wait: no request fills an image
// freed under it (ASan, ThreadSanitizer), and the page asks again and gets
// every image. A canvas class is refused while images load; once they are
// in, the switch lets them go and they arrive again.
TEST(ImageLoader, ImagesLetGoUnderOutstandingLoadsArriveAgain)
{
    constexpr int kPairs = 8;
    const auto switchCanvas = [](TQzDocument& Doc) { Doc.SetCanvasClass(TQzCanvasClassType::Of<TBackgroundCanvas<2>>()); };
    const struct {
        const char* Name;
        std::function<void(TQzDocument&)> LetGo;
        bool Refused;
    } cases[] = {
        { "cache emptied", [](TQzDocument& Doc) { Doc.ImageCache->Clear(); }, false },
        { "cache reset", [](TQzDocument& Doc) { Doc.ResetImageCache(); }, false },
        { "canvas switched", switchCanvas, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BoxFontCss();
        auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TBackgroundCanvas<1>>());
        TGate gate;
        std::atomic<bool> first { true };
        doc->BackgroundImageLoading = true;
        doc->OnGetImage = [&](TQzDocument* Sender, const plat::String& Url, TElement* Element) {
            if (first.exchange(false))
                return gate.Event()(Sender, Url, Element);
            return GreenPNG();
        };
        doc->Parse(ImagesPage(kPairs));
        doc->CalcSize(800, 600);
        Paint(*doc);
        ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
        EXPECT_TRUE(QzGlobal().ImageLoader()->Busy());
        std::jthread release = gate.ReleaseSoon();
        if (c.Refused)
            EXPECT_THROW(c.LetGo(*doc), EHtmlParserException);
        else
            c.LetGo(*doc);
        release.join();
        EXPECT_TRUE(LayOutUntilLoaded(*doc, kPairs));
        if (c.Refused) {
            c.LetGo(*doc);
            EXPECT_TRUE(LayOutUntilLoaded(*doc, kPairs));
        }
    }
}

// An image freed outside any list while its request waits: the request is
// dropped, and the loader serves the next one.
TEST(ImageLoader, ARequestWhoseImageWentIsDropped)
{
    TLoadingDoc d;
    TGate gate;
    std::atomic<int> asked { 0 };
    d.Doc->OnGetImage = [&](TQzDocument* Sender, const plat::String& Url, TElement* Element) {
        ++asked;
        return Url == u"slow.png" ? gate.Event()(Sender, Url, Element) : GreenPNG();
    };
    d.Doc->GetImage(u"slow.png", nullptr);
    ASSERT_EQ(gate.Entered.WaitFor(kWait), plat::TWaitResult::wrSignaled);
    auto own = d.Doc->CanvasClass()->ImageClass()->Create();
    QzGlobal().LoadImage(d.Doc.get(), u"own.png", own.get(), false);
    TQzImage* after = d.Doc->GetImage(u"after.png", nullptr);
    own.reset();
    gate.Release.SetEvent();
    while (d.Loaded < 2)
        ASSERT_TRUE(d.Wait());
    EXPECT_TRUE(after->Loaded());
    EXPECT_EQ(asked, 2); // own.png was never asked for
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// A damaged image from the loader thread fails (state 3), the host hears
// of it, and the failure goes to the debug log; the cache keeps it.
TEST(ImageLoader, ADamagedImageFailsWithItsReasonInTheDebugLog)
{
    std::string gif = "GIF89a";
    gif += std::string { 20, 0, 20, 0, char(0xF7), 0, 0 };
    gif += std::string(100, '\x10');
    const std::string junk = "\x89PNG\r\n\x1a\nnot a picture";
    for (const std::string& bytes : { gif, junk }) {
        plat::TLogCapture log;
        TLoadingDoc d;
        d.Doc->OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) {
            return TQzBytes(bytes.begin(), bytes.end());
        };
        TQzImage* image = d.Doc->GetImage(u"d.img", nullptr);
        ASSERT_TRUE(d.Wait());
        EXPECT_EQ(d.Failed, 1);
        EXPECT_EQ(d.Loaded, 0);
        EXPECT_EQ(image->LoadState, 3);
        EXPECT_EQ(d.Doc->GetImage(u"d.img", nullptr), image);
        const std::vector<plat::String> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(u"QzDocument: the image d.img cannot be read: ")) << U8(lines[0]);
    }
}

} // namespace
} // namespace qz::test
