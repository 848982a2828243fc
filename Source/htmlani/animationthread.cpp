#include "htmlani/animationthread.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/threads/clock.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "platform/threads/mainthread.h"

namespace qz {

namespace {

using TLock = std::lock_guard<plat::TCriticalSection>;

template <class T> bool Contains(const std::vector<T>& List, const T& Item)
{
    return std::find(List.begin(), List.end(), Item) != List.end();
}

template <class T> bool EraseFirst(std::vector<T>& List, const T& Item)
{
    const auto it = std::find(List.begin(), List.end(), Item);
    if (it == List.end())
        return false;
    List.erase(it);
    return true;
}

} // namespace

TBaseAnimationThread::TBaseAnimationThread()
    : plat::TThread(u"QZAnimation")
{
}

TBaseAnimationThread::~TBaseAnimationThread()
{
    TerminateAndWait();
}

void TBaseAnimationThread::RegisterDoc(plat::TObject* Doc)
{
    const TLock guard(FDocsLock);
    std::erase(FUnr, Doc);
    if (!Contains(FDocs, Doc))
        FDocs.push_back(Doc);
}

void TBaseAnimationThread::UnregisterDoc(plat::TObject* Doc)
{
    const TLock guard(FDocsLock);
    FUnr.push_back(Doc);
}

void TBaseAnimationThread::Subscribe(const TQzAnimationProc& Proc)
{
    const TLock guard(FProcsLock);
    FProcs.push_back(Proc);
}

void TBaseAnimationThread::Unsubscribe(const TQzAnimationProc& Proc)
{
    const TLock guard(FProcsLock);
    FUnp.push_back(Proc);
}

bool TBaseAnimationThread::PendingRemoval(const plat::TObject* Doc) const
{
    return Contains(FUnr, const_cast<plat::TObject*>(Doc));
}

bool TBaseAnimationThread::IsRegistered(const plat::TObject* Doc) const
{
    const TLock guard(FDocsLock);
    return Contains(FDocs, const_cast<plat::TObject*>(Doc)) && !PendingRemoval(Doc);
}

int TBaseAnimationThread::DocumentCount() const
{
    const TLock guard(FDocsLock);
    return int(std::count_if(FDocs.begin(), FDocs.end(), [this](plat::TObject* d) { return !PendingRemoval(d); }));
}

void TBaseAnimationThread::Execute()
{
    int64_t last = plat::GetTickCountMs();
    while (!Terminated()) {
        try {
            const int64_t now = plat::GetTickCountMs();
            if (!Disabled) {
                Tick(std::llabs(now - last));
                last = now;
            }
        } catch (const plat::Exception& e) {
            // The next tick runs as usual; other exceptions end the thread.
            plat::DebugOutput(u"QzAnimationThread: " + e.Message());
        }
        Sleep(Step);
    }
}

void TBaseAnimationThread::Tick(int64_t Elapsed)
{
    bool repaint = false;
    StepDocuments(int(std::clamp<int64_t>(Elapsed, 1, INT32_MAX)), repaint);
    CallProcedures(int(std::clamp<int64_t>(Elapsed, Step, INT32_MAX)));
    if (!repaint)
        return;
    if (plat::ModuleIsLib())
        RepaintDocuments(true);
    else if (!FRepaintQueued.exchange(true))
        // One call waits at a time: a GUI thread that pumps late finds one
        // repaint, not one per tick.
        Queue([this]() {
            FRepaintQueued = false;
            RepaintDocuments(false);
        });
}

void TBaseAnimationThread::StepDocuments(int StepTime, bool& NeedRepaint)
{
    const TLock guard(FDocsLock);
    for (plat::TObject* doc : FUnr)
        std::erase(FDocs, doc);
    FUnr.clear();
    for (size_t i = 0; i < FDocs.size();)
        if (AnimateDocument(FDocs[i], StepTime, NeedRepaint))
            ++i;
        else
            FDocs.erase(FDocs.begin() + std::ptrdiff_t(i));
}

void TBaseAnimationThread::CallProcedures(int StepTime)
{
    const TLock guard(FProcsLock);
    for (const TQzAnimationProc& gone : FUnp)
        EraseFirst(FProcs, gone);
    FUnp.clear();
    for (size_t i = 0; i < FProcs.size();) {
        try {
            FProcs[i](StepTime);
            ++i;
        } catch (...) {
            // A procedure that fails is not called again.
            FProcs.erase(FProcs.begin() + std::ptrdiff_t(i));
        }
    }
}

// Queued, this runs on the GUI thread, where a repaint may restyle and so
// register the document again, or destroy another document: the list is
// read into a snapshot, and each document is looked up again, without the
// lock held, just before it is repainted. Inside a library module it runs on
// the animation thread while the GUI thread may destroy documents: there
// the lock is held throughout (the repaint only posts a message).
void TBaseAnimationThread::RepaintDocuments(bool OnThisThread)
{
    std::unique_lock<plat::TCriticalSection> held;
    if (OnThisThread)
        held = std::unique_lock<plat::TCriticalSection>(FDocsLock);
    std::vector<plat::TObject*> docs;
    {
        const TLock guard(FDocsLock);
        docs = FDocs;
    }
    for (plat::TObject* doc : docs) {
        if (Terminated())
            return;
        if (!IsRegistered(doc))
            continue;
        try {
            RepaintDocument(doc);
        } catch (...) {
            // A failing repaint does not keep the others from theirs.
        }
    }
}

// ---------------------------------------------------------------------------
// The process's thread

namespace {

struct TProcessThread {
    std::mutex Lock;
    std::atomic<IQzAnimationThread*> Installed { nullptr };
    std::function<std::unique_ptr<TBaseAnimationThread>()> Factory;
    std::unique_ptr<TBaseAnimationThread> Made;
    std::atomic<TBaseAnimationThread*> MadeView { nullptr };
};

TProcessThread& Process()
{
    static TProcessThread p;
    return p;
}

} // namespace

IQzAnimationThread* AnimationThread()
{
    TProcessThread& p = Process();
    if (IQzAnimationThread* installed = p.Installed.load())
        return installed;
    if (TBaseAnimationThread* made = p.MadeView.load())
        return made;
    std::lock_guard<std::mutex> guard(p.Lock);
    if (!p.Made && p.Factory) {
        p.Made = p.Factory();
        p.MadeView = p.Made.get();
    }
    return p.Made.get();
}

void SetAnimationThread(IQzAnimationThread* Thread)
{
    Process().Installed.store(Thread);
}

void SetAnimationThreadFactory(std::function<std::unique_ptr<TBaseAnimationThread>()> Factory)
{
    TProcessThread& p = Process();
    std::lock_guard<std::mutex> guard(p.Lock);
    p.Factory = std::move(Factory);
}

TBaseAnimationThread* MadeAnimationThread()
{
    return Process().MadeView.load();
}

void FreeAnimationThread()
{
    TProcessThread& p = Process();
    std::unique_ptr<TBaseAnimationThread> made;
    {
        std::lock_guard<std::mutex> guard(p.Lock);
        made = std::move(p.Made);
        p.MadeView = nullptr;
    }
    if (!made)
        return;
    try {
        made->Terminate();
        if (plat::ModuleIsLib())
            (void)made.release();
        else
            made.reset();
    } catch (...) {
        // Stopping at the end of the process fails quietly.
    }
}

TAnimationThreadOverride::TAnimationThreadOverride(IQzAnimationThread* Thread)
    : FPrevious(Process().Installed.exchange(Thread))
{
}

TAnimationThreadOverride::~TAnimationThreadOverride()
{
    Process().Installed.store(FPrevious);
}

} // namespace qz
