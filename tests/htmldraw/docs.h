#pragma once
// Test helpers: documents on the measuring canvas, elements by id, a
// script adapter that records what it is asked, and the animation thread
// that never ticks, which every test of this program has unless it
// installs another (environment.cpp), so that tests step documents by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "oracle/oraclefixture.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/fontcollection.h"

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

// The folder of the tests' data files; defined out of line (in the oracle
// library) so that only one object depends on where the checkout is.
std::string TestDataFolder();

// The box font of the layout oracles (every glyph one em wide, ascent 0.8
// em, descent 0.2 em), registered once as "QzBox" with the measuring
// canvas's shared collection; returns the CSS that makes it the page's.
inline plat::String BoxFontCss(int Px = 20)
{
    static const bool registered = [] {
        MeasureClass()->SharedFontCollection()->AddFontFile(u"QzBox", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
    return u"body { font-family: QzBox; font-size: " + plat::IntToStr(Px) + u"px; margin: 0 } ";
}

// A case file of the layout oracles parsed, its style sheet given as the
// host's style text (our parser keeps a style element in the head), the box
// font registered under the name the case uses (the measuring canvas's
// collection, which a recording class also reads through it).
inline std::unique_ptr<TQzDocument> ParsedCaseFile(const std::string& Path, TQzCanvasClass Class = nullptr)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(Class ? Class : MeasureClass());
    const std::string html = text.str();
    const size_t start = html.find("<style>"), end = html.find("</style>");
    if (start != std::string::npos && end != std::string::npos)
        doc->ParseStyles(plat::UTF8ToString(html.substr(start + 7, end - start - 7)));
    doc->Parse(plat::UTF8ToString(html));
    return doc;
}

inline std::unique_ptr<TQzDocument> ParsedCase(const qztest::TGeometryFixture& F)
{
    return ParsedCaseFile(F.CaseFile());
}

// The start of a layout as the layout driver runs it: the document's
// width, its root flow, and the box pass (blocks, own flows, min/max).
inline void BoxPass(TQzDocument& Doc, float Width = 800)
{
    if (!Doc.RootFlow)
        Doc.RootFlow = std::make_unique<TFlow>(&Doc);
    else
        Doc.RootFlow->Reset();
    Doc.FOuterRect = { 0, 0, Width, 600 };
    Doc.CalcRects();
    Doc.CalcBoxes(Doc.RootFlow.get());
}

// The vertical margins in pixels, as the reset pass before each layout
// gives them to every box that is not inline or a table part.
inline void SetVerticalMargins(TElement& Root)
{
    WalkBelow(&Root, [](TQzNode* n) {
        auto* e = dynamic_cast<TElement*>(n);
        TBaseElementStyle* s = e && !e->IsText() ? e->BaseStyle() : nullptr;
        if (s && s->GeneralProps.Contains(cgMargin)
            && !(s->Display() == dsInline || s->Display() == dsTableRow || s->Display() == dsTableRowGroup
                || s->Display() == dsTableCell)) {
            e->MarginTop = s->MarginTopPx();
            e->MarginBottom = s->MarginBottomPx();
        }
        return TQzWalkStep::Descend;
    });
}

inline TElement& ById(TElement& Root, std::string_view Id)
{
    TQzNode* n = Root.FindNodebyAttr(u"", u"id", plat::U(Id));
    if (!n)
        throw std::runtime_error("no element " + std::string(Id));
    return dynamic_cast<TElement&>(*n);
}

// The Child-th child of the element Id, as a text element.
inline TTextElement& TextOf(TElement& Root, std::string_view Id, int Child = 0)
{
    return dynamic_cast<TTextElement&>(*ById(Root, Id).GetNode(Child));
}

// A replaced element of natural size 400 x 200 that keeps its ratio, as
// images are; tag "qzimg".
class TTestImage : public TElement {
public:
    TQzNodeClass ClassType() const override { return ElementClassOf<TTestImage>(); }
    bool IsReplacedElement() override { return true; }
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override
    {
        Width = 400;
        Height = 200;
        HasRatio = true;
        return true;
    }
};

// The passes of one layout at Width, with a view of Width x 600.
inline void RunLayout(TQzDocument& Doc, float Width)
{
    Doc.ViewRect = { 0, 0, Width, 600 };
    Doc.ScaledClientWidth = int(Width);
    Doc.ScaledClientHeight = 600;
    BoxPass(Doc, Width);
    Doc.BeforeCalcLayout();
    if (TQzLineBlock* b = Doc.FirstRun()) {
        b->Left = 0;
        b->Top = 0;
    }
    Doc.CalcLayout();
    Doc.FixedBoxes.clear();
    Doc.PositionOutOfFlow();
}

// The document position of the element's border box.
inline plat::TRectF DocRect(TElement& E)
{
    const plat::TRectF b = E.BorderRect();
    const float x = E.RealLeft(), y = E.RealTop();
    return { b.Left + x, b.Top + y, b.Right + x, b.Bottom + y };
}

// The border box in the document; an inline box's is the union of its
// rectangles on its lines, as a browser's bounding rectangle is.
inline plat::TRectF UntransformedBox(TElement& E)
{
    TBaseElementStyle* s = E.BaseStyle();
    if (!s || s->Display() != dsInline || E.LineBlocks.Count() < 2 || E.StartLine() < 0)
        return DocRect(E);
    plat::TRectF u = E.Rects(0);
    for (int k = 1; k <= E.EndLine() - E.StartLine(); ++k) {
        const plat::TRectF r = E.Rects(k);
        u = { std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right),
            std::max(u.Bottom, r.Bottom) };
    }
    const float x = E.RealLeft(), y = E.RealTop();
    return { u.Left + x, u.Top + y, u.Right + x, u.Bottom + y };
}

// The border box in the document as a browser's bounding rectangle gives
// it: an inline box's is the union of its rectangles on its lines, and the
// corners of a box that is transformed, or lies inside transformed boxes,
// go through each transform from the innermost out before they are
// bounded.
inline plat::TRectF BoundingBox(TElement& E)
{
    const plat::TRectF box = UntransformedBox(E);
    plat::TPointF corners[4] = { { box.Left, box.Top }, { box.Right, box.Top }, { box.Right, box.Bottom },
        { box.Left, box.Bottom } };
    bool transformed = false;
    for (TQzNode* n = &E; n; n = n->Parent()) {
        auto* e = dynamic_cast<TElement*>(n);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!s || !s->HasTransform() || !e->CalcTransformMatrix(e->RealLeft(), e->RealTop()))
            continue;
        transformed = true;
        for (plat::TPointF& p : corners)
            p = e->M().TransformPoint(p);
    }
    if (!transformed)
        return box;
    plat::TRectF r { corners[0].X, corners[0].Y, corners[0].X, corners[0].Y };
    for (const plat::TPointF& p : corners)
        r = { std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X), std::max(r.Bottom, p.Y) };
    return r;
}

// A document in the box font at 20 px after the box pass (and the vertical
// margins the reset pass gives).
inline std::unique_ptr<TQzDocument> LaidOut(plat::StringView Html, plat::StringView Css = u"", float Width = 800)
{
    RegisterElementClass(u"qzimg", ElementClassOf<TTestImage>());
    auto doc = MakeDoc(Html, BoxFontCss() + plat::String(Css));
    BoxPass(*doc, Width);
    SetVerticalMargins(*doc);
    return doc;
}

// A case file of the layout oracles after the box pass at Width (and the
// vertical margins).
inline std::unique_ptr<TQzDocument> CaseDocument(const std::string& Path, float Width)
{
    auto doc = ParsedCaseFile(Path);
    BoxPass(*doc, Width);
    SetVerticalMargins(*doc);
    return doc;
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

// Numbers written with a decimal comma, as some locales do, for as long
// as the object lives.
struct TCommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

struct TCommaLocale {
    std::locale Saved = std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
    ~TCommaLocale() { std::locale::global(Saved); }
};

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
