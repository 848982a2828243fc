#pragma once
// The background image loader "QzImageLoader": one thread for the process,
// made by the settings object on the first background load. A document
// whose BackgroundImageLoading is on queues the URL with the empty image it
// caches (LoadState 1); the thread fetches the bytes through the document's
// OnGetImage (or the text through the global OnGetUrl), fills the image,
// publishes it (LoadState 2, or 3 on failure), flags the document for a
// repaint and raises its AfterImageLoaded or OnImageLoadedFailed on the
// loader's own thread. A document that goes, or that frees its images,
// withdraws its loads first (Unsubscribe): its waiting images go to state
// 0, and the call waits for a load of the document that is in progress.
// Requests hold their images by cache-entry handle. The thread checks the
// handle when it takes a request and again, under CurrentLock, before it
// fills the image, so an image freed while its request waited or while the
// host's event ran is skipped. That the image cannot go during the fill
// itself rests on the withdrawals: a document that frees its images
// unsubscribes first, and an image list that frees a waiting image has the
// loader forget it (TQzImages::SetFreeingLoadingImage); both wait for
// CurrentLock.
//
// Locks: QueueLock guards the queue, CurrentLock the request in progress
// and every change to a requested image. The thread takes a request under
// CurrentLock and then QueueLock; Unsubscribe takes them one after the
// other, never both. The host's events run without any lock of the loader:
// OnGetImage and OnGetUrl while the document is kept alive (its Unsubscribe
// waits for them), AfterImageLoaded and OnImageLoadedFailed under
// CurrentLock. None of them may wait for the GUI thread, which may be
// waiting for them in Unsubscribe; GUI work is queued to it.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/threads/syncobjs.h"
#include "platform/threads/threads.h"
#include "platform/text/ustring.h"
#include "qzcanvas/paint/image.h"

namespace qz {

class TQzDocument;
class TQzGlobal;

// One queued request.
struct TImageLoadRec {
    // The image's URL, or for an inline request its Base64 text.
    plat::String Url;
    TQzDocument* Doc = nullptr; // not owned
    // In Doc's image cache, held by its entry: a request whose image has
    // gone is dropped, never filled.
    TQzImageRef Image;
    bool IsInline = false;
};

class TQzImageLoader : public plat::TThread {
public:
    // Starts at once; the owner's OnGetUrl serves documents without
    // OnGetImage.
    explicit TQzImageLoader(TQzGlobal& Owner);
    // Stops the thread and frees the requests still queued.
    ~TQzImageLoader() override;

    // Queues a request (the image goes to state 1); nothing once the thread
    // is stopping.
    void LoadImage(const plat::String& Url, TQzDocument* Doc, TQzImage* Image, bool IsInline);
    // Withdraws the document's requests (their images go to state 0) and
    // waits for a load of it in progress.
    void Unsubscribe(TQzDocument* Doc);
    // Withdraws the requests of an image about to be freed, waiting for its
    // fill if one runs; its state is left as it is.
    void Forget(const TQzImage* Image);
    // Requests queued or in progress.
    bool Busy() const;

protected:
    void Execute() override;

private:
    // Takes the next request as the current one (under both locks).
    bool TakeNext(TImageLoadRec& Request);
    void Load(const TImageLoadRec& Request);
    void FillFromBytes(const TImageLoadRec& Request, const plat::String* Text, const std::vector<uint8_t>& Bytes);
    void Fail(const TImageLoadRec& Request);
    // Marks the current request's document as served by a host event or
    // done with it.
    void EnterEvent(TQzDocument* Doc);
    void LeaveEvent();
    void DropCurrent();
    void Wake();

    TQzGlobal& FOwner;
    mutable plat::TCriticalSection FQueueLock;
    std::deque<std::unique_ptr<TImageLoadRec>> FQueue;
    mutable plat::TCriticalSection FCurrentLock;
    std::unique_ptr<TImageLoadRec> FCurrent;
    // Set when a request arrives or the thread is told to stop. The idle
    // wait is a poll of the queue and follows real time, not the process's
    // clock (which tests replace to drive the animation thread).
    std::mutex FWakeLock;
    std::condition_variable FWakeCv;
    bool FWoken = false;
    // The document whose host event runs now (nil: none).
    std::mutex FEventLock;
    std::condition_variable FEventDone;
    TQzDocument* FInEvent = nullptr;
};

} // namespace qz
