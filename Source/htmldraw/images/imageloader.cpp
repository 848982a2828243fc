#include "htmldraw/images/imageloader.h"

#include <chrono>
#include <thread>

#include "htmldraw/document/document.h"
#include "htmldraw/document/global.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/paint/image.h"
#include "qzutils/base64.h"

namespace qz {

namespace {

using TLock = std::lock_guard<plat::TCriticalSection>;

// Set on the loader's thread: a document it destroys itself (the private
// document of a markup image) has no load to wait for.
thread_local bool tOnLoaderThread = false;

// Moves a waiting image on; an image already published keeps its state.
void Publish(TQzImage* Image, uint8_t State)
{
    uint8_t loading = 1;
    Image->LoadState.compare_exchange_strong(loading, State, std::memory_order_release);
}

bool IsMarkup(const TQzBytes& Bytes)
{
    return Bytes.size() > 5 && Bytes[0] == '<' && (Bytes[1] == '?' || Bytes[1] == 's');
}

bool IsMarkup(const plat::String& Text)
{
    return Text.size() > 5 && Text[0] == u'<' && (Text[1] == u'?' || Text[1] == u's');
}

// The event's answer in Result; False when it raised or gave nothing, which
// counts as a failed load.
template <class F, class T> bool RunHostEvent(const F& Event, T& Result)
{
    try {
        Result = Event();
    } catch (...) {
        return false;
    }
    return !Result.empty();
}

} // namespace

TQzImageLoader::TQzImageLoader(TQzGlobal& Owner)
    : plat::TThread(u"QzImageLoader")
    , FOwner(Owner)
{
    Start();
}

TQzImageLoader::~TQzImageLoader()
{
    Terminate();
    Wake();
    WaitFor();
}

void TQzImageLoader::LoadImage(const plat::String& Url, TQzDocument* Doc, TQzImage* Image, bool IsInline)
{
    if (Terminated() || !Doc || !Image)
        return;
    auto request = std::make_unique<TImageLoadRec>();
    request->Url = Url;
    request->Doc = Doc;
    request->Image = Image;
    request->IsInline = IsInline;
    Image->LoadState.store(1, std::memory_order_release);
    {
        const TLock guard(FQueueLock);
        FQueue.push_back(std::move(request));
    }
    Wake();
}

void TQzImageLoader::Unsubscribe(TQzDocument* Doc)
{
    {
        const TLock guard(FQueueLock);
        std::erase_if(FQueue, [Doc](const std::unique_ptr<TImageLoadRec>& r) {
            if (r->Doc != Doc)
                return false;
            if (TQzImage* image = r->Image.Get())
                Publish(image, 0);
            return true;
        });
    }
    {
        const TLock guard(FCurrentLock);
        if (FCurrent && FCurrent->Doc == Doc) {
            if (TQzImage* image = FCurrent->Image.Get())
                Publish(image, 0);
            FCurrent.reset();
        }
    }
    if (tOnLoaderThread)
        return;
    std::unique_lock<std::mutex> lock(FEventLock);
    FEventDone.wait(lock, [this, Doc] { return FInEvent != Doc; });
}

void TQzImageLoader::Forget(const TQzImage* Image)
{
    // As in Unsubscribe: a request is in the queue or the current one
    // whenever either lock is held, so the two steps miss none.
    {
        const TLock guard(FQueueLock);
        std::erase_if(FQueue, [Image](const std::unique_ptr<TImageLoadRec>& r) { return r->Image.Get() == Image; });
    }
    const TLock guard(FCurrentLock);
    if (FCurrent && FCurrent->Image.Get() == Image)
        FCurrent.reset();
}

bool TQzImageLoader::Busy() const
{
    {
        const TLock guard(FQueueLock);
        if (!FQueue.empty())
            return true;
    }
    const TLock guard(FCurrentLock);
    return FCurrent != nullptr;
}

void TQzImageLoader::Execute()
{
    tOnLoaderThread = true;
    while (!Terminated()) {
        TImageLoadRec request;
        try {
            if (TakeNext(request))
                Load(request);
        } catch (...) {
            // A failing request does not stop the loader.
        }
        LeaveEvent();
        DropCurrent();
        if (Terminated())
            break;
        // A new request wakes the thread at once; the wait is only the idle
        // poll of the queue.
        if (Busy())
            std::this_thread::yield();
        else {
            std::unique_lock<std::mutex> lock(FWakeLock);
            FWakeCv.wait_for(lock, std::chrono::milliseconds(5), [this] { return FWoken; });
            FWoken = false;
        }
    }
}

bool TQzImageLoader::TakeNext(TImageLoadRec& Request)
{
    const TLock current(FCurrentLock);
    const TLock queue(FQueueLock);
    if (FQueue.empty())
        return false;
    FCurrent = std::move(FQueue.front());
    FQueue.pop_front();
    // An image freed while its request waited is not asked for.
    if (!FCurrent->Image) {
        FCurrent.reset();
        return false;
    }
    Request = *FCurrent;
    // From here until LeaveEvent the document is kept alive: Unsubscribe
    // waits for it.
    EnterEvent(Request.Doc);
    return true;
}

void TQzImageLoader::Load(const TImageLoadRec& Request)
{
    TQzDocument* doc = Request.Doc;
    if (Request.IsInline) {
        const TQzBytes bytes = Base64ToBytes(Request.Url);
        LeaveEvent();
        FillFromBytes(Request, nullptr, bytes);
        return;
    }
    if (const TGetImageEvent getImage = doc->OnGetImage) {
        TQzBytes bytes;
        const bool got = RunHostEvent([&] { return getImage(doc, Request.Url, nullptr); }, bytes);
        LeaveEvent();
        if (Terminated())
            return;
        if (got)
            FillFromBytes(Request, nullptr, bytes);
        else
            Fail(Request);
        return;
    }
    if (const TGlobalGetUrlEvent getUrl = FOwner.OnGetUrl()) {
        plat::String text;
        const bool got = RunHostEvent([&] { return getUrl(doc, Request.Url, nullptr); }, text);
        LeaveEvent();
        if (Terminated())
            return;
        if (got)
            FillFromBytes(Request, &text, {});
        else
            Fail(Request);
        return;
    }
    // Without either event the image stays waiting (state 1).
}

void TQzImageLoader::FillFromBytes(const TImageLoadRec& Request, const plat::String* Text, const TQzBytes& Bytes)
{
    const TLock guard(FCurrentLock);
    TQzImage* image = Request.Image.Get();
    if (!FCurrent || !image) {
        // Withdrawn, or its image freed, while the event ran.
        FCurrent.reset();
        return;
    }
    TQzDocument* doc = Request.Doc;
    try {
        if (Text ? IsMarkup(*Text) : IsMarkup(Bytes))
            doc->RenderMarkupImage(image, Bytes, Text ? *Text : plat::String());
        else if (Text)
            image->LoadFromText(*Text);
        else
            image->LoadFromBytes(Bytes, true);
        if (!image->Loaded())
            throw plat::EImageError(u"The image cannot be decoded");
        Publish(image, 2);
        if (Text)
            doc->SetNeedRecalc(true);
        doc->ImagesArrived.fetch_add(1, std::memory_order_release);
        doc->NeedRepaint = true;
        if (doc->AfterImageLoaded)
            doc->AfterImageLoaded(image);
    } catch (...) {
        plat::String why = u"it raised";
        try {
            throw;
        } catch (const plat::Exception& e) {
            why = e.Message();
        } catch (const std::exception& e) {
            why = plat::UTF8ToString(e.what());
        } catch (...) {
        }
        plat::DebugOutput(u"QzDocument: the image " + Request.Url + u" cannot be read: " + why);
        image->LoadState.store(3, std::memory_order_release);
        doc->ImagesArrived.fetch_add(1, std::memory_order_release);
        try {
            if (doc->OnImageLoadedFailed)
                doc->OnImageLoadedFailed(image);
        } catch (...) {
        }
    }
    // Done within the same hold, so that a withdrawal now finds nothing and
    // leaves the published state alone.
    FCurrent.reset();
}

void TQzImageLoader::Fail(const TImageLoadRec& Request)
{
    const TLock guard(FCurrentLock);
    TQzImage* image = Request.Image.Get();
    if (!FCurrent || !image) {
        FCurrent.reset();
        return;
    }
    image->LoadState.store(3, std::memory_order_release);
    Request.Doc->ImagesArrived.fetch_add(1, std::memory_order_release);
    try {
        if (Request.Doc->OnImageLoadedFailed)
            Request.Doc->OnImageLoadedFailed(image);
    } catch (...) {
    }
    FCurrent.reset();
}

void TQzImageLoader::EnterEvent(TQzDocument* Doc)
{
    std::lock_guard<std::mutex> guard(FEventLock);
    FInEvent = Doc;
}

void TQzImageLoader::LeaveEvent()
{
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        if (!FInEvent)
            return;
        FInEvent = nullptr;
    }
    FEventDone.notify_all();
}

void TQzImageLoader::Wake()
{
    {
        std::lock_guard<std::mutex> guard(FWakeLock);
        FWoken = true;
    }
    FWakeCv.notify_one();
}

void TQzImageLoader::DropCurrent()
{
    const TLock guard(FCurrentLock);
    FCurrent.reset();
}

} // namespace qz
