#pragma once
// The process-wide animation thread "QZAnimation": every Step (10) ms it
// steps the documents registered with it, calls the procedures subscribed
// to it, and hands the repaints back to the GUI thread (queued on the main
// thread; inside a library module the thread repaints through the host
// itself). Documents register while they have something to animate and are
// dropped lazily: a removal waits in a pending list until the next tick.
//
// The document unit derives the thread that knows documents and makes it
// on first use (SetAnimationThreadFactory); a host or a test may install a
// thread of its own in its place (SetAnimationThread), for instance one
// that never ticks, so that documents are stepped by hand.
//
// Locks, in this order: the document list, then a document's animation
// lock, then its element-event lock. The procedure list has a lock of its
// own, never held together with the document list.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/threads/syncobjs.h"
#include "platform/threads/threads.h"

namespace qz {

class IQzAnimationThread {
public:
    // Adds the document (once); withdraws a removal still pending.
    virtual void RegisterDoc(plat::TObject* Doc) = 0;
    // The document is dropped before the next tick and not stepped or
    // repainted from now on.
    virtual void UnregisterDoc(plat::TObject* Doc) = 0;

protected:
    ~IQzAnimationThread() = default;
};

// A procedure called every tick with the elapsed milliseconds: a method of
// an object, compared by object and method.
//
//     Thread.Subscribe(TQzAnimationProc::Of<TPanel, &TPanel::ScrollStep>(this));
struct TQzAnimationProc {
    void* Data = nullptr;
    void (*Code)(void* Data, int Step) = nullptr;

    template <class T, void (T::*Method)(int)> static TQzAnimationProc Of(T* Object)
    {
        return { Object, [](void* d, int step) { (static_cast<T*>(d)->*Method)(step); } };
    }
    void operator()(int Step) const { Code(Data, Step); }
    bool operator==(const TQzAnimationProc&) const = default;
};

class TBaseAnimationThread : public plat::TThread, public IQzAnimationThread {
public:
    // Made suspended: a derived class starts it (Start) once it is whole,
    // and stops it (TerminateAndWait) in its own destructor.
    TBaseAnimationThread();
    ~TBaseAnimationThread() override;

    void RegisterDoc(plat::TObject* Doc) override;
    void UnregisterDoc(plat::TObject* Doc) override;
    // The same procedure subscribed twice is called twice.
    void Subscribe(const TQzAnimationProc& Proc);
    // The next tick removes one entry of the procedure.
    void Unsubscribe(const TQzAnimationProc& Proc);

    // Registered and not waiting for removal.
    bool IsRegistered(const plat::TObject* Doc) const;
    int DocumentCount() const;

    // Tick length in milliseconds.
    std::atomic<int> Step { 10 };
    // The thread only sleeps; the time keeps running, so the first tick
    // afterwards carries the whole pause.
    std::atomic<bool> Disabled { false };

protected:
    void Execute() override;
    // One step of a document by StepTime ms; sets NeedRepaint when it must
    // be repainted; False drops the document from the list.
    virtual bool AnimateDocument(plat::TObject* Doc, int StepTime, bool& NeedRepaint) = 0;
    virtual void RepaintDocument(plat::TObject* Doc) = 0;
    // RepaintDocument of every registered document, on the GUI thread
    // (queued there by a tick), or on this thread inside a library module
    // (see the .cpp for the lock).
    void RepaintDocuments(bool OnThisThread);

private:
    void Tick(int64_t Elapsed);
    void StepDocuments(int StepTime, bool& NeedRepaint);
    void CallProcedures(int StepTime);
    bool PendingRemoval(const plat::TObject* Doc) const;

    mutable plat::TCriticalSection FDocsLock; // FDocs and FUnr
    std::vector<plat::TObject*> FDocs;
    std::vector<plat::TObject*> FUnr;
    plat::TCriticalSection FProcsLock; // FProcs and FUnp
    std::vector<TQzAnimationProc> FProcs;
    std::vector<TQzAnimationProc> FUnp;
    std::atomic<bool> FRepaintQueued { false };
};

// The process's thread: the one installed with SetAnimationThread, else the
// one the factory makes on first use (call it from the GUI thread), else
// nil (no factory: nothing ticks, and whoever owns documents steps them).
IQzAnimationThread* AnimationThread();
// Installs a thread in place of the made one (not owned); nil goes back to
// the made one.
void SetAnimationThread(IQzAnimationThread* Thread);
// How the process's thread is made on first use (the document unit sets
// it); an empty factory makes none.
void SetAnimationThreadFactory(std::function<std::unique_ptr<TBaseAnimationThread>()> Factory);
// The made thread, or nil when none was made.
TBaseAnimationThread* MadeAnimationThread();
// Stops and frees the made thread (unit finalisation). Inside a library
// module the thread is only told to stop and its object is left behind,
// as the module's loader may already have frozen it.
void FreeAnimationThread();

// Installs a thread for as long as it lives, then puts the previous one
// back.
class TAnimationThreadOverride {
public:
    explicit TAnimationThreadOverride(IQzAnimationThread* Thread);
    ~TAnimationThreadOverride();
    TAnimationThreadOverride(const TAnimationThreadOverride&) = delete;
    TAnimationThreadOverride& operator=(const TAnimationThreadOverride&) = delete;

private:
    IQzAnimationThread* FPrevious;
};

} // namespace qz
