// Element events: the queue and its dispatch, the events that run at once,
// and the script adapter's base "form." call into the host.

#include "docs.h"

namespace qz::test {
namespace {

class Events : public ::testing::Test {
protected:
    void Make(plat::StringView Html)
    {
        Doc = MakeDoc(Html);
        Adapter = new TRecordingAdapter;
        Doc->SetScriptAdapter(Adapter);
        Doc->OnClick = [this](plat::TObject* Sender) {
            Clicks.push_back(U8(static_cast<TElement*>(Sender)->GetAttribute(u"id")));
        };
    }
    void TearDown() override
    {
        if (Doc)
            Doc->SetScriptAdapter(nullptr);
        delete Adapter;
    }
    // A release over E, as the pointer input queues it for the chain of
    // pressed elements, then the dispatch.
    void Release(std::initializer_list<const char*> Chain, plat::TShiftState Shift)
    {
        Doc->Event->Stopped = false;
        for (const char* id : Chain) {
            TElement& e = ById(*Doc, id);
            e.RunEvent(u"mouseup", Shift);
            Doc->DoOnClick(&e, Shift);
        }
        Doc->DispatchElementEvents();
    }

    std::unique_ptr<TQzDocument> Doc;
    TRecordingAdapter* Adapter = nullptr;
    std::vector<std::string> Clicks;
};

TEST_F(Events, DispatchOrderAndTheHostsClickHandler)
{
    Make(u"<div id=d onmouseup=up onclick=click ondblclick=dbl>x</div>");
    Release({ "d" }, plat::TShiftState { plat::ssLeft, plat::ssDouble });
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run d mouseup up", "run d click click", "run d dblclick dbl" }));
    // The host hears both the click and the double click.
    EXPECT_EQ(Clicks, (std::vector<std::string> { "d", "d" }));
    EXPECT_EQ(Doc->Event->Button, 1);
    EXPECT_TRUE(Doc->PendingElementEvents().empty());
}

TEST_F(Events, ALinkClickEndsTheDispatch)
{
    Make(u"<div id=d onclick=outer><a id=a href=x onclick=link>x</a></div>");
    Release({ "a", "d" }, plat::TShiftState { plat::ssLeft });
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run a click link" }));
    EXPECT_EQ(Clicks, std::vector<std::string> { "a" });
}

TEST_F(Events, StopPropagationAndEventsQueuedByHandlers)
{
    Make(u"<div id=d onclick=outer><span id=s onclick=inner onmouseup=up>x</span></div>");
    Adapter->OnRun = [this](TElement* E, const plat::String& Event) {
        if (Event == u"mouseup")
            E->RunEvent(u"later", {});
        if (Event == u"click")
            Doc->Event->StopPropagation();
    };
    Release({ "s", "d" }, plat::TShiftState { plat::ssRight });
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run s mouseup up", "run s click inner" }));
    EXPECT_EQ(Doc->Event->Button, 3);
    // The event a handler queued waits for the next dispatch.
    const TQzElementEvents pending = Doc->PendingElementEvents();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(U8(pending[0].Event), "later");
}

// A handler that removes elements: their later events in the same
// dispatch, as element or as target, and those queued meanwhile, name
// nothing (ASan), while the others still run.
TEST_F(Events, ElementsAHandlerRemovesLoseTheirEvents)
{
    Make(u"<div id=a onclick=x></div><div id=b onclick=y></div><div id=c onclick=z></div>");
    TElement& b = ById(*Doc, "b");
    Doc->QueueElementEvent(&ById(*Doc, "a"), u"click", {}, &b);
    Doc->QueueElementEvent(&b, u"click", {}, &b);
    Doc->QueueElementEvent(&ById(*Doc, "c"), u"click", {}, &b);
    Adapter->OnRun = [this](TElement* E, const plat::String&) {
        if (E->GetAttribute(u"id") != u"a")
            return;
        TElement& gone = ById(*Doc, "b");
        Doc->QueueElementEvent(&gone, u"later", {}, &gone);
        Doc->QueueElementEvent(&ById(*Doc, "c"), u"later", {}, &gone);
        gone.Parent()->DeleteChild(&gone);
    };
    Doc->DispatchElementEvents();
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run a click x", "run c click z" }));
    EXPECT_EQ(Clicks, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(Doc->Event->Target, nullptr);
    const TQzElementEvents pending = Doc->PendingElementEvents();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].E, nullptr);
    EXPECT_EQ(pending[0].Target, nullptr);
    EXPECT_EQ(U8(pending[1].E->GetAttribute(u"id")), "c");
    EXPECT_EQ(pending[1].Target, nullptr);
}

TEST_F(Events, ADisabledElementRunsNothing)
{
    Make(u"<p id=a disabled=false onclick=x>a</p><p id=b disabled onclick=x>b</p>"
         u"<p id=c disabled=disabled onclick=x>c</p><p id=d onclick=x>d</p>");
    Release({ "a", "b", "c", "d" }, {});
    EXPECT_EQ(Adapter->Calls, std::vector<std::string> { "run d click x" });
    EXPECT_EQ(Clicks, std::vector<std::string> { "d" });
}

TEST_F(Events, ImmediateEventsAndListeners)
{
    Make(u"<div id=d onresize=r onchange=c onscroll=s disabled>x</div>");
    TElement& d = ById(*Doc, "d");
    d.AddEventListener(u"resizeend", std::make_unique<plat::TObject>());
    for (const char16_t* ev : { u"resize", u"resizeend", u"change", u"scroll" })
        d.RunImmediateEvent(ev);
    // At once, without the disabled test and without the host's click.
    EXPECT_EQ(Adapter->Calls,
        (std::vector<std::string> { "run d resize r", "function d 0", "run d change c", "run d scroll s" }));
    EXPECT_TRUE(Doc->PendingElementEvents().empty());
    Doc->Event->Stopped = true;
    d.RunImmediateEvent(u"resize");
    EXPECT_EQ(Adapter->Calls.size(), 4u);
}

TEST_F(Events, FormCallsReachOnlyTheHostsRegisteredHandlers)
{
    Make(u"<button id=b onclick='form.Save'>x</button><button id=c onclick='FORM.save'>y</button>"
         u"<button id=d onclick='form.Delete'>z</button>");
    TQzDocumentHost host;
    std::vector<std::string> saved;
    host.RegisterMethod(u"Save", [&](TElement* E) { saved.push_back(U8(E->GetAttribute(u"id"))); });
    // Without a host nothing is called.
    Release({ "b" }, {});
    EXPECT_TRUE(saved.empty());
    Doc->Control = &host;
    Release({ "b", "c", "d" }, {});
    EXPECT_EQ(saved, (std::vector<std::string> { "b", "c" }));
    host.RegisterMethod(u"save", nullptr);
    Release({ "b" }, {});
    EXPECT_EQ(saved.size(), 2u);
}

TEST(EventsAdapter, MadeFromTheGlobalClassAndReplaced)
{
    auto doc = MakeDoc(u"<p>x</p>");
    TQzScriptAdapter* made = doc->ScriptAdapter();
    ASSERT_TRUE(made);
    EXPECT_EQ(doc->ScriptAdapter(), made);
    TRecordingAdapter mine;
    doc->SetScriptAdapter(&mine);
    EXPECT_EQ(doc->ScriptAdapter(), &mine);
    doc->SetScriptAdapter(nullptr);
    // Without a class registered there is none; the queue still drains.
    const CQzScriptAdapter saved = QzGlobal().ScriptAdapterClass();
    QzGlobal().SetScriptAdapterClass(nullptr);
    EXPECT_EQ(doc->ScriptAdapter(), nullptr);
    doc->QueueElementEvent(doc.get(), u"click", {});
    doc->DispatchElementEvents();
    EXPECT_TRUE(doc->PendingElementEvents().empty());
    QzGlobal().SetScriptAdapterClass(saved);
}

// Scripts turned off stop the page's handlers only: the host hears its
// clicks and the queue empties, however many events the pointer queued.
TEST(EventsAdapter, ScriptsOffStillDispatchToTheHost)
{
    auto doc = MakeDoc(u"<div id=d onclick=x onmouseover=y>x</div>");
    doc->ScriptPolicy.AllowScripts = false;
    std::vector<std::string> clicks;
    doc->OnClick = [&](plat::TObject* Sender) {
        clicks.push_back(U8(static_cast<TElement*>(Sender)->GetAttribute(u"id")));
    };
    TElement& d = ById(*doc, "d");
    for (int i = 0; i < 1000; ++i)
        doc->DoElementEnter(&d);
    doc->DoOnClick(&d, plat::TShiftState { plat::ssLeft, plat::ssDouble });
    doc->DispatchElementEvents();
    EXPECT_EQ(doc->ScriptAdapter(), nullptr);
    EXPECT_EQ(clicks, (std::vector<std::string> { "d", "d" }));
    EXPECT_TRUE(doc->PendingElementEvents().empty());
}

} // namespace
} // namespace qz::test
