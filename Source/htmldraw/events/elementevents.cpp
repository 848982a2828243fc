// Element events: the document's queue and its dispatch to event
// attributes, listeners and the host's click handler, the events run at
// once, and the document's script adapter.

#include "htmldraw/events/elementevents.h"
#include "htmldraw/events/dispatchedevents.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "htmldraw/document/document.h"
#include "htmldraw/document/global.h"
#include "htmldraw/element/element.h"
#include "htmldraw/events/mouseevent.h"
#include "htmldraw/events/scriptadapter.h"

namespace qz {

namespace {

// The buttons are tested in the order left, right, middle and the first one found wins: left with
// right gives 1, right with middle gives 3, and no button gives 0.
int ButtonOf(plat::TShiftState Shift)
{
    if (Shift.Contains(plat::ssLeft))
        return 1;
    if (Shift.Contains(plat::ssRight))
        return 3;
    if (Shift.Contains(plat::ssMiddle))
        return 2;
    return 0;
}

// The event attribute and then the first listener of the event.
void RunHandlers(TQzScriptAdapter& Adapter, TElement* E, const plat::String& Event)
{
    const plat::String& script = E->GetAttribute(u"on" + Event);
    if (!script.empty())
        Adapter.Run(E, Event, script);
    if (E->EventListeners()) {
        const int i = E->EventListeners()->IndexOf(Event);
        if (i >= 0)
            Adapter.RunFunction(E, E->EventListeners()->GetObject(i), {});
    }
}

// The dispatch in progress on this thread.
struct TDispatch {
    TQzDocument* Doc = nullptr;
    TQzElementEventQueue* Events = nullptr;
};
// Events points at the batch on the stack of DispatchElementEvents, so it holds only while that
// call runs; TReset puts the outer value back.
thread_local TDispatch CurrentDispatch;

} // namespace

// Reaches the batch that DispatchElementEvents has swapped out of ElementEvents, where the
// document's own queue no longer sees it. Nothing happens when this thread is dispatching for
// another document or not at all.
void ForgetDispatchedElement(TQzDocument* Doc, TElement* E)
{
    if (CurrentDispatch.Doc != Doc || !CurrentDispatch.Events)
        return;
    CurrentDispatch.Events->Forget(E);
}

// ---------------------------------------------------------------------------
// The queue

void TQzElementEventQueue::Push(TQzElementEvent Ev)
{
    // Taken before push_back, so it is the index the new entry will get.
    const auto place = uint32_t(FEvents.size());
    if (Ev.E)
        FPlaces.emplace(Ev.E, place);
    // One place is enough when the target is the element itself, because Forget looks at both
    // fields of an entry.
    if (Ev.Target && Ev.Target != Ev.E)
        FPlaces.emplace(Ev.Target, place);
    FEvents.push_back(std::move(Ev));
}

// Entries are blanked and not erased: the indexes in FPlaces and the loop running over the batch
// both depend on their positions. E serves only as a key and is not dereferenced.
void TQzElementEventQueue::Forget(const TElement* E)
{
    const auto [first, last] = FPlaces.equal_range(E);
    for (auto it = first; it != last; ++it) {
        TQzElementEvent& ev = FEvents[it->second];
        if (ev.E == E)
            ev.E = nullptr;
        if (ev.Target == E)
            ev.Target = nullptr;
    }
    // Only the places under E go; the other element an entry names keeps its own.
    FPlaces.erase(first, last);
}

void TQzElementEventQueue::Clear()
{
    FEvents.clear();
    FPlaces.clear();
}

void TQzElementEventQueue::Swap(TQzElementEventQueue& Other) noexcept
{
    FEvents.swap(Other.FEvents);
    FPlaces.swap(Other.FPlaces);
}

// ---------------------------------------------------------------------------
// Elements

void TElement::RunEvent(const plat::String& Event, plat::TShiftState Shift)
{
    // Nothing runs here: the handlers wait for DispatchElementEvents.
    if (Document)
        Document->QueueElementEvent(this, Event, Shift);
}

void TElement::RunImmediateEvent(const plat::String& Event)
{
    // This path bypasses the queue, yet an event already stopped silences it too.
    if (!Document || (Document->Event && Document->Event->Stopped))
        return;
    if (TQzScriptAdapter* adapter = Document->ScriptAdapter())
        RunHandlers(*adapter, this, Event);
}

void TElement::AddEventListener(const plat::String& Event, std::unique_ptr<plat::TObject> AHandler)
{
    if (!EventListeners())
        Extras().EventListeners = std::make_unique<TElementEventListeners>();
    // After release the unique_ptr no longer frees the handler; from here on the listener list
    // holds it.
    EventListeners()->AddObject(Event, AHandler.release());
}

void TElement::CallEach(plat::TObject* Func)
{
    if (TQzScriptAdapter* adapter = Document ? Document->ScriptAdapter() : nullptr)
        adapter->RunFunction(this, Func, { plat::TValue::FromObject(nullptr, this) });
}

int TElement::CallCompare(plat::TObject* Func, TQzNode* Other)
{
    TQzScriptAdapter* adapter = Document ? Document->ScriptAdapter() : nullptr;
    if (!adapter)
        return 0;
    // Without a document or an adapter, or when the function returns nothing, the answer is 0,
    // which a comparison reads as equal.
    const plat::TValue r = adapter->RunFunction(
        this, Func, { plat::TValue::FromObject(nullptr, this), plat::TValue::FromObject(nullptr, Other) });
    return r.IsEmpty() ? 0 : r.AsInteger();
}

// ---------------------------------------------------------------------------
// The document's queue

void TQzDocument::QueueElementEvent(TElement* E, const plat::String& Event, plat::TShiftState Shift)
{
    // The target is read now and stored with the entry, since the pointer may be over something
    // else by the time of the dispatch.
    QueueElementEvent(E, Event, Shift, this->Event ? this->Event->Target : nullptr);
}

void TQzDocument::QueueElementEvent(TElement* E, const plat::String& Event, plat::TShiftState Shift, TElement* Target)
{
    std::lock_guard<std::mutex> guard(EventLock);
    ElementEvents.Push({ E, Target, Event, Shift });
}

void TQzDocument::ClearElementsEvents()
{
    std::lock_guard<std::mutex> guard(EventLock);
    ElementEvents.Clear();
}

TQzElementEvents TQzDocument::PendingElementEvents() const
{
    // The copy is made under the lock, so the caller can read it after the lock is gone.
    std::lock_guard<std::mutex> guard(EventLock);
    return ElementEvents.Events();
}

void TQzDocument::DispatchElementEvents()
{
    // A handler that gets back here returns at once. What it queues lands in ElementEvents and
    // waits for a later dispatch, as the loop below runs over its own batch.
    if (DispatchingEvents)
        return;
    // Without scripts (turned off, or no adapter class) the queue still
    // drains and the host still hears its clicks: only the handlers of the
    // page do not run.
    TQzScriptAdapter* adapter = ScriptAdapter();
    // The batch is taken under the lock and run without it: a handler may queue events, and
    // QueueElementEvent locks the same non-recursive mutex.
    TQzElementEventQueue events;
    {
        std::lock_guard<std::mutex> guard(EventLock);
        events.Swap(ElementEvents);
    }
    if (events.Empty())
        return;
    DispatchingEvents = true;
    const TDispatch outer = CurrentDispatch;
    CurrentDispatch = { this, &events };
    // The destructor restores the flag and the outer dispatch on every way out, a break or an
    // exception included.
    struct TReset {
        bool& Flag;
        TDispatch Outer;
        ~TReset()
        {
            Flag = false;
            CurrentDispatch = Outer;
        }
    } reset { DispatchingEvents, outer };
    for (TQzElementEvent& ev : events.Events()) {
        // Tested before each entry, so a stop set by a link's click or by a handler drops the rest
        // of the batch.
        if (Event->Stopped)
            break;
        // Null when Forget blanked the entry because the element went away.
        TElement* e = ev.E;
        if (!e)
            continue;
        // A link's click is its own: the clicks queued for its ancestors
        // are dropped.
        if (ev.Event == u"click" && e->Tag() == u"a")
            Event->Stopped = true;
        // A disabled element runs no handlers and gives the host no click. The link test stands
        // above this, so a disabled link still stops the clicks of its ancestors.
        if (e->HasAttribute(u"disabled"))
            continue;
        Event->Button = ButtonOf(ev.Shift);
        Event->Shift = ev.Shift;
        Event->Target = ev.Target;
        // A handler may replace the element's markup and so free it: what
        // follows runs only while the element lives.
        if (adapter) {
            // The handler attribute's name is put together on the stack: a
            // pointer move queues events for the target and its ancestors.
            char16_t name[40];
            plat::String longName;
            plat::StringView key;
            // Names of up to 38 characters fit beside the "on"; "mouseover" takes 11 of the 40.
            // Longer ones go into longName, declared outside so that key stays valid.
            if (ev.Event.size() + 2 <= std::size(name)) {
                name[0] = u'o';
                name[1] = u'n';
                std::copy(ev.Event.begin(), ev.Event.end(), name + 2);
                key = plat::StringView(name, ev.Event.size() + 2);
            } else {
                longName = u"on" + ev.Event;
                key = longName;
            }
            const plat::String& script = e->GetAttribute(key);
            if (!script.empty())
                adapter->Run(e, ev.Event, plat::String(script));
            // Asks ev.E and not e: Forget clears the entry when the element goes, while e would
            // keep the old address.
            if (ev.E && e->EventListeners())
                if (const int i = e->EventListeners()->IndexOf(ev.Event); i >= 0)
                    adapter->RunFunction(e, e->EventListeners()->GetObject(i), {});
        }
        // Both event names lead to the same host handler, so a double click that queues click and
        // dblclick can call it twice.
        if (ev.E && (ev.Event == u"click" || ev.Event == u"dblclick") && OnClick)
            OnClick(e);
    }
}

void TQzDocument::DoOnClick(TElement* Sender, plat::TShiftState Shift)
{
    Sender->RunEvent(u"click", Shift);
    if (Shift.Contains(plat::ssDouble))
        Sender->RunEvent(u"dblclick", Shift);
}

void TQzDocument::DoElementEnter(TElement* Sender)
{
    // The host hears of it at once, the page's handlers only at the next dispatch.
    if (OnElementEnter)
        OnElementEnter(Sender);
    Sender->RunEvent(u"mouseover", {});
}

void TQzDocument::DoElementExit(TElement* Sender)
{
    if (OnElementExit)
        OnElementExit(Sender);
    Sender->RunEvent(u"mouseout", {});
}

// ---------------------------------------------------------------------------
// The script adapter

TQzScriptAdapter* TQzDocument::ScriptAdapter()
{
    // Made on first need. While there is none, each call tries again; one already present is
    // returned as it is.
    if (!FScriptAdapter && EffectiveScriptPolicy().AllowScripts)
        if (const CQzScriptAdapter cls = QzGlobal().ScriptAdapterClass()) {
            FScriptAdapter = cls().release();
            FOwnsScriptAdapter = FScriptAdapter != nullptr;
            if (FScriptAdapter)
                FScriptAdapter->OwnerDocument = this;
        }
    return FScriptAdapter;
}

void TQzDocument::SetScriptAdapter(TQzScriptAdapter* Value)
{
    // Only an adapter made by ScriptAdapter is deleted here; one handed in stays the caller's.
    if (FOwnsScriptAdapter)
        delete FScriptAdapter;
    FScriptAdapter = Value;
    FOwnsScriptAdapter = false;
}

const TQzScriptPolicy& TQzDocument::EffectiveScriptPolicy() const
{
    // The outermost document decides for those nested in it; their own ScriptPolicy is not asked.
    const TQzDocument* d = this;
    while (d->ParentDocument)
        d = d->ParentDocument;
    return d->ScriptPolicy;
}

} // namespace qz
