// The default script adapter: which script texts it takes, compiling and
// running the main program, event attributes run as functions with the
// page's context variables bound, registered objects and its errors.

#include <gtest/gtest.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "platform/core/exceptions.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzdefscriptadapter/qzdefscriptadapter.h"

namespace qz {
namespace {

using plat::String;

// Runs scripts in real documents and reads the results back from the script program's variables.
// Load makes a document, whose adapter comes from the unit's start-up, parses the page and lays it
// out, which runs the main program; Click then runs an event attribute, and Var reads what either
// of them left. Some tests fill a bare adapter by hand and call Compile or OnLoad themselves.
// Start-up has to come before a document is made, or the document gets another adapter.
std::string U8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

// Searches depth first and gives the first match in document order. A missing id throws, so
// callers can use the reference without a check.
TElement& ById(TQzDocument& Doc, plat::StringView Id)
{
    TElement* found = nullptr;
    // The lambda calls itself, which needs a named std::function captured by reference.
    std::function<void(TQzNode*)> walk = [&](TQzNode* n) {
        for (int i = 0; !found && i < n->Count(); ++i) {
            TQzNode* c = n->GetNode(i);
            if (auto* e = dynamic_cast<TElement*>(c); e && e->GetAttribute(u"id") == Id)
                found = e;
            else
                walk(c);
        }
    };
    walk(&Doc);
    if (!found)
        throw std::runtime_error("no element " + U8(Id));
    return *found;
}

// A host that shows scripts a control and its owner.
class THost : public TQzDocumentHost {
public:
    // Scripts see this object as "window" and the owner below as "form".
    plat::TObject* ScriptControl() override { return &Control; }
    plat::TObject* ScriptOwner() override { return &Owner; }
    plat::TObject Control, Owner;
};

// The unit is started once for the whole suite. Adapter points to the adapter of the current Doc,
// so it is good until the next Load replaces that document.
class DefScriptAdapter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QzDefScriptAdapterStartup(); }
    static void TearDownTestSuite() { QzDefScriptAdapterShutdown(); }

    // The page parsed and laid out once: its first layout loads it.
    void Load(plat::StringView Html, TQzDocumentHost* Host = nullptr, const TQzScriptPolicy& Policy = {},
        plat::StringView File = u"")
    {
        Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        // Host, policy and file name are set before the page is parsed and loaded, so that its
        // scripts already run under them.
        Doc->Control = Host;
        Doc->ScriptPolicy = Policy;
        Doc->SetCurrentFile(String(File));
        Doc->Parse(String(Html));
        Adapter = dynamic_cast<TQzDefScriptAdapter*>(Doc->ScriptAdapter());
        // A failed ASSERT leaves Load but not the test that called it, so the page then stays
        // without its layout.
        ASSERT_NE(Adapter, nullptr);
        Doc->CalcSize(800, 600);
    }
    void Click(plat::StringView Id)
    {
        // The document keeps one event object between clicks, so a stop left by an earlier click
        // has to be cleared for this one to run.
        Doc->Event->Stopped = false;
        Doc->DoOnClick(&ById(*Doc, Id), plat::TShiftState { plat::ssLeft });
        // The handler has run by the end of this call, and an error in its script comes out of
        // Click as an exception.
        Doc->DispatchElementEvents();
    }
    // Needs a page with a script the adapter took; otherwise SP() is null.
    plat::Variant Var(plat::StringView Name) { return Adapter->SP()->GetVar(Name); }

    std::unique_ptr<TQzDocument> Doc;
    TQzDefScriptAdapter* Adapter = nullptr;
};

// Belongs to a suite of its own, outside the fixture, whose start-up would keep the count above
// zero. Two starts need two shutdowns: after the first one documents still get this adapter, after
// the second they do not.
TEST(DefScriptAdapterUnit, StartupMakesItTheDocumentsAdapter)
{
    auto made = [] {
        TQzDocument doc(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        return dynamic_cast<TQzDefScriptAdapter*>(doc.ScriptAdapter()) != nullptr;
    };
    QzDefScriptAdapterStartup();
    QzDefScriptAdapterStartup();
    EXPECT_TRUE(made());
    QzDefScriptAdapterShutdown();
    EXPECT_TRUE(made());
    QzDefScriptAdapterShutdown();
    EXPECT_FALSE(made());
}

// The type is compared without regard to case but otherwise exactly, so a trailing space or an
// empty type is refused.
TEST_F(DefScriptAdapter, TakesOnlyZeradidezTexts)
{
    struct TCase {
        const char16_t* Type;
        bool Taken;
    } cases[] = { { u"text/zeradidez", true }, { u"TEXT/ZeraDidez", true }, { u"zeradidez", true },
        { u"text/javascript", false }, { u"", false }, { u"zeradidez ", false } };
    for (const TCase& c : cases) {
        TQzDefScriptAdapter a;
        a.AddScript(u"x := 1;", c.Type);
        EXPECT_EQ(a.HasScript(), c.Taken) << U8(c.Type);
        EXPECT_EQ(a.ScriptText(), c.Taken ? u"\r\nx := 1;" : u"") << U8(c.Type);
    }
}

TEST_F(DefScriptAdapter, OtherScriptTypesRunNothing)
{
    // Not even "form." texts: the default adapter leaves the host's
    // handlers to the base adapter.
    THost host;
    int called = 0;
    host.RegisterMethod(u"Go", [&](TElement*) { ++called; });
    Load(u"<script type='text/javascript'>x := 1;</script><div id=d onclick='form.Go'>x</div>", &host);
    EXPECT_FALSE(Adapter->HasScript());
    EXPECT_EQ(Adapter->SP(), nullptr);
    Click(u"d");
    EXPECT_EQ(called, 0);
    // With no script taken there is no parser, and RunFunction returns an empty value before
    // looking at its function argument. The same kind of argument raises a cast error once a
    // parser exists.
    EXPECT_EQ(Adapter->RunFunction(&ById(*Doc, u"d"), &host.Control, {}).IsEmpty(), true);
}

TEST_F(DefScriptAdapter, EventAttributesShareThePagesVariables)
{
    Load(u"<script type='text/zeradidez'>var n: integer; begin n := 10 end</script>"
         u"<div id=d onclick='n := n + 1; who := this'>x</div>");
    ASSERT_NE(Adapter->SP(), nullptr);
    EXPECT_EQ(Var(u"n").AsInteger(), 10);
    Click(u"d");
    Click(u"d");
    // The main program left 10 and each click adds 1 to that same variable. The handler also
    // assigns "who", which is declared nowhere, and the variable can still be read from outside
    // afterwards.
    EXPECT_EQ(Var(u"n").AsInteger(), 12);
    EXPECT_EQ(Var(u"who").ObjectOrNil(), &ById(*Doc, u"d"));
}

TEST_F(DefScriptAdapter, ContextVariables)
{
    THost host;
    Load(u"<script type=zeradidez>var d, t, w, f; begin d := document; t := this; w := window; f := form end</script>"
         u"<div id=a onclick='e := event; g := dragged; t := this'>x</div>",
        &host);
    // The main program sees the document as "this".
    EXPECT_EQ(Var(u"d").ObjectOrNil(), Doc.get());
    // The same variable is assigned again by the handler below, where "this" is the clicked
    // element.
    EXPECT_EQ(Var(u"t").ObjectOrNil(), Doc.get());
    EXPECT_EQ(Var(u"w").ObjectOrNil(), &host.Control);
    EXPECT_EQ(Var(u"f").ObjectOrNil(), &host.Owner);
    TElement& a = ById(*Doc, u"a");
    // Set before the click, since the handler reads "dragged" while it runs.
    Doc->DragElement = &a;
    Click(u"a");
    EXPECT_EQ(Var(u"t").ObjectOrNil(), &a);
    EXPECT_EQ(Var(u"e").ObjectOrNil(), Doc->Event.get());
    EXPECT_EQ(Var(u"g").ObjectOrNil(), &a);
    Doc->DragElement = nullptr;
}

// Both objects are registered under one name, and the later registration wins.
TEST_F(DefScriptAdapter, RegisteredObjectsBindInOrder)
{
    plat::TObject first, second;
    TQzDefScriptAdapter a;
    a.RegisterObject(u"thing", &first);
    a.RegisterObject(u"thing", &second);
    a.AddScript(u"var got; begin got := thing end", u"zeradidez");
    TQzDocument doc(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    // OnLoad compiles and runs the program, so the objects and the script have to be added before
    // it.
    a.OnLoad(&doc);
    EXPECT_EQ(a.SP()->GetVar(u"got").ObjectOrNil(), &second);
}

TEST_F(DefScriptAdapter, FunctionsAndResults)
{
    Load(u"<script type=zeradidez>function twice(x: integer): integer; begin result := x * 2 end;</script>"
         u"<p id=p>x</p>");
    TElement& p = ById(*Doc, u"p");
    // The caller owns the function. As a local it is freed before the fixture's document, and with
    // it the parser that made it.
    std::unique_ptr<TScriptFunc> f(
        Adapter->SP()->CreateAnonymousFunction(u"function(v): integer; begin result := twice(v) end", false, u""));
    // The function made here calls the page's own twice, so 21 comes back as 42.
    const plat::TValue r = Adapter->RunFunction(&p, f.get(), { plat::TValue::FromOrdinal(nullptr, 21) });
    EXPECT_EQ(r.AsInteger(), 42);
}

TEST_F(DefScriptAdapter, PageScriptsCreateElementsAndMouseEvents)
{
    // The button is copied to b because m is freed before the test can read it.
    Load(u"<script type=zeradidez>var m, b, e; begin m := TQzMouseEvent.Create; m.Button := 3; b := m.Button; "
         u"e := TElement.Create; m.Free; e.Free end</script>");
    EXPECT_EQ(Var(u"b").AsInteger(), 3);
}

TEST_F(DefScriptAdapter, PageScriptsCreateDocumentsOnTheirCanvasClass)
{
    // Without a canvas class of its own a script's document draws on the
    // default one; a host lends scripts another.
    const TQzCanvasClass savedDefault = QzDefaultCanvasClass;
    // The default is global, so it is swapped while the page's program creates its documents and
    // put back right after OnLoad.
    QzDefaultCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    // A script can pass objects as arguments, so the canvas class is wrapped in one.
    TQzScriptCanvasClass recording(TQzCanvasClassType::Of<TQzMetaCanvas>());
    // Load is not used here, because the object has to be registered before the program that names
    // it runs.
    Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    Adapter = dynamic_cast<TQzDefScriptAdapter*>(Doc->ScriptAdapter());
    Adapter->RegisterObject(u"recording", &recording);
    Doc->Parse(u"<script type=zeradidez>var a, b, c; begin a := TQzDocument.Create; b := TQzDocument.Create(nil); "
               u"c := TQzDocument.Create(recording) end</script>");
    Adapter->OnLoad(Doc.get());
    QzDefaultCanvasClass = savedDefault;
    // Gives null when the variable holds no document, so that the comparison fails instead of the
    // test crashing.
    auto canvasOf = [&](plat::StringView Name) {
        auto* d = dynamic_cast<TQzDocument*>(Var(Name).ObjectOrNil());
        return d ? d->CanvasClass() : nullptr;
    };
    EXPECT_EQ(canvasOf(u"a"), TQzCanvasClassType::Of<TQzMeasureCanvas>());
    EXPECT_EQ(canvasOf(u"b"), TQzCanvasClassType::Of<TQzMeasureCanvas>());
    EXPECT_EQ(canvasOf(u"c"), TQzCanvasClassType::Of<TQzMetaCanvas>());
    // Only a canvas class will do.
    try {
        // The document is a valid object of the wrong class, which has to end in a cast error
        // rather than be taken for nil and the default canvas.
        Adapter->Run(Doc.get(), u"click", u"d := TQzDocument.Create(document)");
        ADD_FAILURE() << "a document taken for a canvas class";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(U8(e.Message()).rfind("Cannot cast TQzDocument to TQzCanvasClass", 0), 0u) << U8(e.Message());
    }
}

// Each permission opens its own kind of call and not the other. Both lapse when either the host's
// flag or the file's address puts the page on the network: the last two rows grant everything and
// still expect both calls to be refused.
TEST_F(DefScriptAdapter, ScriptsReachOnlyWhatTheHostTrusts)
{
    const TQzAllowedRoutine cosine { u"libm.so.6", u"cos", u"(Double): Double" };
    const struct {
        const char* Case;
        bool System;
        bool External;
        bool FromNetwork;
        const char16_t* File;
        bool SystemRuns, ExternalRuns;
    } cases[] = {
        { "nothing allowed by default", false, false, false, u"", false, false },
        { "system functions", true, false, false, u"", true, false },
        { "the listed routine", false, true, false, u"", false, true },
        { "a local file", true, true, false, u"file:///srv/pages/page.html", true, true },
        { "the host says the page came over the network", true, true, true, u"", false, false },
        { "the page's address is on the network", true, true, false, u"https://example.org/page.html", false, false },
    };
    for (const auto& c : cases) {
        TQzScriptPolicy policy;
        policy.AllowSystemFunctions = c.System;
        if (c.External)
            policy.ExternalRoutines.push_back(cosine);
        policy.FromNetwork = c.FromNetwork;
        // The external declaration loads in all the cases, even where the routine is not allowed;
        // the refusal comes when the routine is called.
        Load(u"<script type=zeradidez>function cos(x: double): double; external 'libm.so.6';</script><p id=p>x</p>",
            nullptr, policy, c.File);
        TElement& p = ById(*Doc, u"p");
        auto runs = [&](const char16_t* Text) {
            try {
                Adapter->Run(&p, u"click", Text);
                return true;
            } catch (const EQzScriptException& e) {
                // The message is checked so that some other script error does not pass for a
                // refusal.
                EXPECT_NE(U8(e.Message()).find("allowed"), std::string::npos) << c.Case << ": " << U8(e.Message());
                return false;
            }
        };
        // The file need not exist: what counts is whether the call runs, not its answer.
        EXPECT_EQ(runs(u"s := FileExists('no such file')"), c.SystemRuns) << c.Case;
        EXPECT_EQ(runs(u"r := cos(0)"), c.ExternalRuns) << c.Case;
        if (c.ExternalRuns) {
            EXPECT_EQ(Var(u"r").AsDouble(), 1.0) << c.Case;
        }
    }
}

// The faulty handler is compiled when its event comes, so the page loads normally. Its error
// leaves n at 0, the good handler then counts to 2, and a second click on the bad one fails again
// without changing n.
TEST_F(DefScriptAdapter, AHandlerWithASyntaxErrorLeavesTheDocumentUsable)
{
    Load(u"<script type=zeradidez>var n: integer; begin n := 0 end</script>"
         u"<div id=bad onclick='n := (n + 1'>x</div><div id=good onclick='n := n + 1'>y</div>");
    try {
        Click(u"bad");
        FAIL() << "no error";
    } catch (const EQzScriptException& e) {
        EXPECT_NE(U8(e.Message()).find(") expected"), std::string::npos) << U8(e.Message());
    }
    Click(u"good");
    Click(u"good");
    EXPECT_EQ(Var(u"n").AsInteger(), 2);
    EXPECT_THROW(Click(u"bad"), EQzScriptException);
    EXPECT_EQ(Var(u"n").AsInteger(), 2);
}

class TPanelForm : public plat::TObject {
public:
    void Refresh() { ++Refreshed; }
    // Counts like Refresh does, so a call that should not happen would change the total.
    void Hidden() { ++Refreshed; }
    void Resize(int32_t By) { Refreshed += By; }
    int Refreshed = 0;
};

TEST_F(DefScriptAdapter, CallRTTIReachesPublishedMethodsOnly)
{
    // A static initializer registers the class once, even if the test is repeated in the same
    // process.
    static const bool registered = [] {
        plat::RegisterClass<TPanelForm>(u"TPanelForm")
            .Method(u"Refresh", &TPanelForm::Refresh, {}, plat::TMemberVisibility::mvPublished)
            .Method(u"Hidden", &TPanelForm::Hidden)
            .Method(u"Resize", &TPanelForm::Resize, { u"By" }, plat::TMemberVisibility::mvPublished);
        return true;
    }();
    (void)registered;
    TPanelForm form;
    // The name matches without regard to case, so "refresh" adds 1. Hidden is not registered as
    // published, Resize needs an argument and Missing does not exist; those three are passed over
    // without an exception, leaving the total at 1.
    for (const char16_t* name : { u"refresh", u"Hidden", u"Resize", u"Missing" })
        TQzDefScriptAdapter::CallRTTI(&form, u"click", name);
    EXPECT_EQ(form.Refreshed, 1);
    // A null object is accepted and nothing is called.
    TQzDefScriptAdapter::CallRTTI(nullptr, u"click", u"Refresh");
}

TEST_F(DefScriptAdapter, Errors)
{
    // The combined text starts with an empty line.
    TQzDefScriptAdapter bad;
    bad.AddScript(u"x := (1;", u"zeradidez");
    try {
        bad.Compile();
        FAIL() << "no error";
    } catch (const EQzScriptException& e) {
        EXPECT_NE(U8(e.Message()).find("at line 2"), std::string::npos) << U8(e.Message());
    }
    // The parser stays unparsed: loading parses again and fails again.
    ASSERT_NE(bad.SP(), nullptr);
    TQzDocument doc(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    EXPECT_THROW(bad.OnLoad(&doc), EQzScriptException);

    Load(u"<script type=zeradidez>var n;</script><p id=p onclick='n := '>x</p>");
    TElement& p = ById(*Doc, u"p");
    EXPECT_THROW(Adapter->Run(&p, u"click", u"n := "), EQzScriptException);
    try {
        // A null function is a failed assertion, while an object that is no script function is a
        // cast error. The assertion's message is compared whole, so its unit name and number have
        // to stay as they are.
        Adapter->RunFunction(&p, nullptr, {});
        FAIL() << "no error";
    } catch (const plat::EAssertionFailed& e) {
        EXPECT_EQ(U8(e.Message()), "Assertion failure (Source\\qzdefscriptadapter, line 129)");
    }
    plat::TObject notAFunction;
    EXPECT_THROW(Adapter->RunFunction(&p, &notAFunction, {}), plat::EInvalidCast);
}

} // namespace
} // namespace qz
