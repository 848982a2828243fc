#pragma once
// Test helpers: documents on the measuring canvas, elements by id, a
// script adapter that records what it is asked, and the animation thread
// that never ticks, which every test of this program has unless it
// installs another (environment.cpp), so that tests step documents by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

namespace qz::test {

inline std::string U8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

inline TQzCanvasClass MeasureClass()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

// A document parsed from Html with Css as the host's style text.
inline std::unique_ptr<TQzDocument> MakeDoc(plat::StringView Html, plat::StringView Css = u"")
{
    auto doc = std::make_unique<TQzDocument>(MeasureClass());
    if (!Css.empty())
        doc->ParseStyles(plat::String(Css));
    doc->Parse(plat::String(Html));
    return doc;
}

inline TElement& ById(TElement& Root, std::string_view Id)
{
    TQzNode* n = Root.FindNodebyAttr(u"", u"id", plat::U(Id));
    if (!n)
        throw std::runtime_error("no element " + std::string(Id));
    return dynamic_cast<TElement&>(*n);
}

// The tags of the element's children, blank-separated ("#" for text).
inline std::string ChildTags(const TElement& E)
{
    std::string s;
    for (int i = 0; i < E.Count(); ++i) {
        if (!s.empty())
            s += ' ';
        const plat::String& tag = E.GetNode(i)->Tag();
        const plat::String& id = E.GetNode(i)->GetAttribute(u"id");
        s += tag.empty() ? "#" : U8(id.empty() ? tag : id);
    }
    return s;
}

// Records every call; Run also calls the host's methods as the base does.
class TRecordingAdapter : public TQzScriptAdapter {
public:
    std::vector<std::string> Calls;
    std::function<void(TElement*, const plat::String&)> OnRun;

    void AddScript(const plat::String& Script, const plat::String& ScriptType) override
    {
        Calls.push_back("add " + U8(ScriptType) + ": " + U8(Script));
    }
    void Compile() override { Calls.push_back("compile"); }
    void Run(TElement* Element, const plat::String& Event, const plat::String& Script) override
    {
        Calls.push_back("run " + U8(Element->GetAttribute(u"id")) + " " + U8(Event) + " " + U8(Script));
        if (OnRun)
            OnRun(Element, Event);
        TQzScriptAdapter::Run(Element, Event, Script);
    }
    plat::TValue RunFunction(TElement* Element, plat::TObject*, const std::vector<plat::TValue>& Params) override
    {
        Calls.push_back("function " + U8(Element->GetAttribute(u"id")) + " " + std::to_string(Params.size()));
        return {};
    }
};

// Records registrations; ticks never come.
class TManualAnimationThread : public IQzAnimationThread {
public:
    void RegisterDoc(plat::TObject* Doc) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (std::find(FDocs.begin(), FDocs.end(), Doc) == FDocs.end())
            FDocs.push_back(Doc);
    }
    void UnregisterDoc(plat::TObject* Doc) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        std::erase(FDocs, Doc);
    }
    bool Registered(const plat::TObject* Doc)
    {
        std::lock_guard<std::mutex> guard(FLock);
        return std::find(FDocs.begin(), FDocs.end(), Doc) != FDocs.end();
    }

private:
    std::mutex FLock;
    std::vector<plat::TObject*> FDocs;
};

// The thread the environment installs.
TManualAnimationThread& ManualAnimationThread();

} // namespace qz::test
