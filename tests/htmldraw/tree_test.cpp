// The element tree: insertion and its document-order indexes, navigation,
// the element-class registry, and what destroying an element makes the
// document forget.

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

#include "docs.h"
#include "htmlani/animation.h"
#include "platform/core/exceptions.h"

namespace qz::test {
namespace {

// <div id=p> with the spans a and b: indexes 1, 2 and 3.
std::unique_ptr<TQzDocument> ThreeNodes()
{
    return MakeDoc(u"<div id=p><span id=a></span><span id=b></span></div>");
}

TEST(ElementTree, InsertionsPlaceTheElementWhereThePartSays)
{
    enum TOp { opAppendChild, opAdd, opInsertAfterB, opInsertBeforeA, opInsertAfterNil };
    const struct {
        TOp Op;
        const char* Children;
        int64_t Index;
        bool Stale;
    } cases[] = {
        { opAppendChild, "e a b", 15000, false }, // the FIRST child, 1.5
        { opInsertAfterNil, "e a b", 15000, false },
        { opAdd, "a b e", 15000, true }, // last child, index between p and a
        { opInsertAfterB, "a b e", 40000, false }, // b is the last node: 3 + 1
        { opInsertBeforeA, "e a b", 15000, false }, // between a and p
    };
    for (const auto& c : cases) {
        auto doc = ThreeNodes();
        TElement& p = ById(*doc, "p");
        TElement* e = doc->CreateElement(u"i");
        e->SetAttr(u"id", u"e");
        switch (c.Op) {
        case opAppendChild: p.AppendChild(e); break;
        case opInsertAfterNil: p.InsertAfter(nullptr, e); break;
        case opAdd: p.Add(e); break;
        case opInsertAfterB: p.InsertAfter(&ById(p, "b"), e); break;
        case opInsertBeforeA: p.InsertBefore(&ById(p, "a"), e); break;
        }
        SCOPED_TRACE(int(c.Op));
        EXPECT_EQ(ChildTags(p), c.Children);
        EXPECT_EQ(e->Index, c.Index);
        EXPECT_EQ(e->Parent(), &p);
        EXPECT_EQ(e->Document, doc.get());
        EXPECT_EQ(doc->IndexesStale, c.Stale);
    }
    // InsertBefore(b): the midpoint of b and the node before it, 2.5.
    auto doc = ThreeNodes();
    TElement& p = ById(*doc, "p");
    TElement* e = p.InsertBefore(&ById(p, "b"), doc->CreateElement(u"i"));
    EXPECT_EQ(e->Index, 25000);
}

TEST(ElementTree, MovingWithinTheParentAndForeignAnchors)
{
    auto doc = MakeDoc(u"<div id=p><i id=a></i><i id=b></i><i id=c></i></div><div id=q><i id=x></i></div>");
    TElement& p = ById(*doc, "p");
    // The child is taken out first, then its new neighbour is looked up.
    p.InsertAfter(&ById(p, "c"), &ById(p, "a"));
    EXPECT_EQ(ChildTags(p), "b c a");
    p.Add(&ById(p, "b"));
    EXPECT_EQ(ChildTags(p), "c a b");

    TElement& x = ById(*doc, "x");
    TElement* e = doc->CreateElement(u"i");
    try {
        p.InsertAfter(&x, e);
        FAIL() << "no error";
    } catch (const plat::Exception& err) {
        EXPECT_EQ(U8(err.Message()), "Element not found");
    }
    EXPECT_EQ(e->Parent(), nullptr);
    EXPECT_THROW(p.InsertBefore(&x, e), plat::Exception);
    EXPECT_THROW(p.InsertBefore(nullptr, e), plat::Exception);
    delete e;
}

TEST(ElementTree, IndexesStayInDocumentOrderOnceChecked)
{
    // Midpoints run out of the four decimals after some inserts into one
    // gap; inserting after a subtree and Add give values out of order.
    auto doc = MakeDoc(u"<div id=p><i id=a><b>x</b></i><i id=z></i></div>");
    TElement& p = ById(*doc, "p");
    EXPECT_FALSE(doc->IndexesStale);
    for (int i = 0; i < 20; ++i)
        p.InsertBefore(&ById(p, "z"), doc->CreateElement(u"u"));
    EXPECT_TRUE(doc->IndexesStale);
    p.InsertAfter(&ById(p, "a"), doc->CreateElement(u"s"));
    p.Add(doc->CreateElement(u"em"));
    // The moved subtree keeps the values of its old place.
    TElement* moved = &ById(p, "a");
    ById(*doc, "z").AppendChild(moved);
    doc->CheckIndexes();
    EXPECT_FALSE(doc->IndexesStale);
    int64_t last = -1;
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
        EXPECT_GT(e->Index, last) << U8(e->Tag());
        last = e->Index;
    }
    EXPECT_LT(doc->CompareDocumentOrder(&ById(*doc, "z"), moved), 0);
}

// Children that change places without being taken out and put in again
// (a reorder of their list, a move of a parent's children as a group)
// compare in the order they stand in now.
TEST(ElementTree, ChildrenMovedInAGroupOrReorderedCompareInTheirNewOrder)
{
    const struct {
        const char* Name;
        std::function<void(TQzDocument&)> Edit;
    } cases[] = {
        { "exchanged", [](TQzDocument& D) { ById(D, "p").Exchange(&ById(D, "a"), &ById(D, "c")); } },
        { "moved to another's index", [](TQzDocument& D) { ById(D, "p").MoveNode(&ById(D, "c"), &ById(D, "a")); } },
        { "sorted", [](TQzDocument& D) { ById(D, "p").Nodes().SortbyAttr(u"id", TQzSortCompareType::scCaseSensitive, false); } },
        { "given to another parent", [](TQzDocument& D) { ById(D, "q").MoveChildrento(&ById(D, "p"), 0); } },
        { "moved out before their parent", [](TQzDocument& D) { ById(D, "q").MoveChildrentoParent(true); } },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(u"<div id=p><i id=a><b id=ab>x</b></i><i id=b></i><i id=c></i></div>"
                           u"<div id=q><i id=x></i><i id=y><b id=yb>y</b></i></div>");
        c.Edit(*doc);
        std::vector<TElement*> order;
        for (TElement* e = doc.get(); e; e = e->NextElement())
            if (e->HasAttribute(u"id"))
                order.push_back(e);
        for (size_t i = 0; i + 1 < order.size(); ++i)
            EXPECT_LT(doc->CompareDocumentOrder(order[i], order[i + 1]), 0)
                << c.Name << ": " << U8(order[i]->GetAttribute(u"id")) << " before "
                << U8(order[i + 1]->GetAttribute(u"id"));
    }
}

TEST(ElementTree, TextSharesItsParentsStyle)
{
    auto doc = MakeDoc(u"<p id=p>x</p><div id=d>y</div>");
    TElement& p = ById(*doc, "p");
    TElement& d = ById(*doc, "d");
    TElement* text = p.Elements().GetElement(0);
    ASSERT_TRUE(text->IsText());
    EXPECT_EQ(text->BaseStyle(), p.BaseStyle());
    // Moved anywhere, it takes its new parent's.
    d.InsertAfter(nullptr, text);
    EXPECT_EQ(text->BaseStyle(), d.BaseStyle());
    // Even one made with a style of its own.
    TElement* made = new TTextElement();
    made->SetStyle(std::make_shared<TElementStyle>());
    p.Add(made);
    EXPECT_EQ(made->BaseStyle(), p.BaseStyle());
}

// Generated content, counters, the own sheet, the transform and the
// template share one block that an element makes on first use: they move
// with their element, stay apart from its neighbours', and clearing one
// leaves the others.
TEST(ElementTree, RareFieldsStayWithTheirElement)
{
    auto doc = LaidOut(u"<div id=from><p id=a style=\"color: red\">x</p><p id=n>y</p></div><div id=to></div>",
        u"#a::before { content: 'B' } #a { transform: translateX(5px) }");
    TElement& a = ById(*doc, "a");
    TElement& n = ById(*doc, "n");
    a.SetTemplate(u"t");
    a.SetCounter(u"c", 3);
    ASSERT_TRUE(a.CalcTransformMatrix(0, 0));
    const auto expectKept = [&](const char* When) {
        SCOPED_TRACE(When);
        ASSERT_NE(a.BeforeElement(), nullptr);
        EXPECT_EQ(a.BeforeElement()->Parent(), &a);
        ASSERT_NE(a.SelfStyleSheet(), nullptr);
        EXPECT_FALSE(a.SelfStyleSheet()->ValuebyName(u"color").empty());
        ASSERT_EQ(a.Counters().size(), 1u);
        EXPECT_EQ(a.Counters()[0].Value, 3);
        EXPECT_EQ(a.Template(), u"t");
        EXPECT_EQ(a.M().dx, 5);
        EXPECT_EQ(n.BeforeElement(), nullptr);
        EXPECT_EQ(n.SelfStyleSheet(), nullptr);
        EXPECT_TRUE(n.Counters().empty());
        EXPECT_TRUE(n.Template().empty());
        EXPECT_EQ(n.M().Flags, TQzMatrixFlag::mfIdentity);
    };
    expectKept("laid out");
    ById(*doc, "to").Add(&a);
    doc->RefreshStyle();
    BoxPass(*doc, 800);
    EXPECT_EQ(a.Parent(), &ById(*doc, "to"));
    expectKept("moved");
    a.ClearSelfStyle();
    EXPECT_EQ(a.SelfStyleSheet(), nullptr);
    EXPECT_NE(a.BeforeElement(), nullptr);
    EXPECT_EQ(a.Template(), u"t");
    EXPECT_EQ(a.Counters().size(), 1u);
    EXPECT_EQ(a.M().dx, 5);
}

TEST(ElementTree, Navigation)
{
    auto doc = MakeDoc(u"<div id=a><p id=b><i id=c></i></p><p id=d></p></div><div id=e></div>");
    TElement& a = ById(*doc, "a");
    TElement& c = ById(*doc, "c");
    TElement& d = ById(*doc, "d");
    EXPECT_EQ(c.NextElement(), &d);
    EXPECT_EQ(d.PreviousElement(), &c);
    EXPECT_EQ(ById(*doc, "b").Next(), &d);
    EXPECT_EQ(c.CommonParentWith(&d), &a);
    EXPECT_EQ(c.CommonParentWith(&c), &ById(*doc, "b"));
    EXPECT_EQ(doc->CommonParentWith(&c), nullptr);
    EXPECT_EQ(c.CommonParentWith(&ById(*doc, "e")), doc.get());
}

TEST(ElementTree, LineElementWalks)
{
    auto doc = MakeDoc(u"<p id=p><span id=s>x</span><img id=fl style='float:left'>"
                       u"<span id=abs style='position:absolute'>y</span><span id=ib style='display:inline-block'></span>"
                       u"<span id=ibc style='display:inline-block'><i>z</i></span>"
                       u"<span id=if style='display:inline-flex'></span><i id=end>w</i></p>");
    // Give every element a run, as layout would.
    for (TElement* e = doc.get(); e; e = e->NextElement())
        e->LineBlocks.Add(new TQzLineBlock());
    for (TElement* e = doc.get(); e; e = e->NextElement())
        if (auto* t = dynamic_cast<TTextElement*>(e))
            t->Empty = t->Content().empty();
    TElement& s = ById(*doc, "s");
    TElement* sText = s.Elements().GetElement(0);
    // The floated image, the absolute span and its text are passed over.
    TElement* n = sText->NextLineElement();
    EXPECT_EQ(n, &ById(*doc, "ib"));
    // An inline-block with children is not returned; its text is.
    n = n->NextLineElement();
    EXPECT_TRUE(n->IsText());
    EXPECT_EQ(n->NextLineElement(), &ById(*doc, "if"));
    // Backwards an empty inline-flex is not a line element.
    TElement& end = ById(*doc, "end");
    EXPECT_TRUE(end.PreviousLineElement()->IsText());
    EXPECT_EQ(end.PreviousLineElement(), ById(*doc, "ibc").Elements().GetElement(0)->Elements().GetElement(0));
}

TEST(ElementClasses, RegistryFoldsCaseAndFallsBack)
{
    class TFancy : public TElement {
    public:
        TQzNodeClass ClassType() const override { return ElementClassOf<TFancy>(); }
    };
    RegisterElementClass(u"FANCY", ElementClassOf<TFancy>());
    EXPECT_EQ(GetElementClass(u"Fancy"), ElementClassOf<TFancy>());
    EXPECT_EQ(GetElementClass(u"no-such-tag"), ElementClassOf<TElement>());
    EXPECT_EQ(GetElementClass(u""), ElementClassOf<TTextElement>());
    EXPECT_EQ(GetElementClass(u"BR"), ElementClassOf<TTextElement>());
    auto doc = MakeDoc(u"<fancy id=f>x</fancy><br id=br>");
    EXPECT_TRUE(dynamic_cast<TFancy*>(&ById(*doc, "f")));
    EXPECT_TRUE(ById(*doc, "br").IsLineBreak());
    RegisterElementClass(u"fancy", ElementClassOf<TElement>());
    // Tags are stored lower-cased by the parser of an HTML document.
    auto upper = MakeDoc(u"<DIV ID=x>y</DIV>");
    EXPECT_EQ(U8(ById(*upper, "x").Tag()), "div");
}

TEST(ElementClasses, AnswersFollowChangesOfTheRegistry)
{
    class TKept : public TElement {
    public:
        TQzNodeClass ClassType() const override { return ElementClassOf<TKept>(); }
    };
    // Each thread keeps the answers it had: a change made after a thread
    // asked must reach that thread's next question too.
    std::promise<void> asked, changed;
    std::future<void> askedDone = asked.get_future(), changedDone = changed.get_future();
    TQzNodeClass before = nullptr, after = nullptr;
    std::thread other([&] {
        before = GetElementClass(u"qzkept");
        asked.set_value();
        changedDone.wait();
        after = GetElementClass(u"qzkept");
    });
    askedDone.wait();
    // Tags that share the first and last character and the length share a
    // place among the kept answers.
    EXPECT_EQ(GetElementClass(u"qzkept"), ElementClassOf<TElement>());
    EXPECT_EQ(GetElementClass(u"qxxxxt"), ElementClassOf<TElement>());
    RegisterElementClass(u"qzkept", ElementClassOf<TKept>());
    changed.set_value();
    other.join();
    EXPECT_EQ(before, ElementClassOf<TElement>());
    EXPECT_EQ(after, ElementClassOf<TKept>());
    EXPECT_EQ(GetElementClass(u"qzkept"), ElementClassOf<TKept>());
    EXPECT_EQ(GetElementClass(u"qxxxxt"), ElementClassOf<TElement>());
    EXPECT_EQ(GetElementClass(u"QZKEPT"), ElementClassOf<TKept>());
    auto doc = MakeDoc(u"<qzkept id=k>x</qzkept>");
    EXPECT_TRUE(dynamic_cast<TKept*>(&ById(*doc, "k")));
    // A tag too long to be kept is looked up each time.
    EXPECT_EQ(GetElementClass(u"qz-a-rather-long-tag"), ElementClassOf<TElement>());
    RegisterElementClass(u"qz-a-rather-long-tag", ElementClassOf<TKept>());
    EXPECT_EQ(GetElementClass(u"qz-a-rather-long-tag"), ElementClassOf<TKept>());
    UnregisterElementClass(u"qz-a-rather-long-tag");
    UnregisterElementClass(u"qzkept");
    EXPECT_EQ(GetElementClass(u"qzkept"), ElementClassOf<TElement>());
    auto plain = MakeDoc(u"<qzkept id=k>x</qzkept>");
    EXPECT_FALSE(dynamic_cast<TKept*>(&ById(*plain, "k")));
}

TEST(ElementDestruction, TheDocumentForgetsTheWholeSubtree)
{
    auto doc = MakeDoc(u"<div id=outer><div id=gone><p id=inner>x</p></div></div><p id=other>y</p>");
    TElement& outer = ById(*doc, "outer");
    TElement& gone = ById(*doc, "gone");
    TElement& inner = ById(*doc, "inner");
    TElement& other = ById(*doc, "other");
    doc->HoverElement = &inner;
    doc->PressedElement = &gone;
    doc->Selection->StartElement = &inner;
    doc->Event->Target = &inner;
    inner.RunEvent(u"click", {});
    other.RunEvent(u"click", {});
    auto a = std::make_unique<TAnimatedFloat>();
    a->Element = &inner;
    doc->AddAnimation(std::move(a));
    std::vector<TElement*> deleted;
    doc->OnElementDeleted = [&](TElement* E) { deleted.push_back(E); };
    doc->SetNeedRecalc(false);

    outer.DeleteChild(&gone);
    EXPECT_EQ(doc->HoverElement, &outer);
    EXPECT_EQ(doc->PressedElement, &outer);
    EXPECT_TRUE(doc->Selection->Empty());
    EXPECT_EQ(doc->Event->Target, nullptr);
    EXPECT_EQ(doc->AnimationCount(), 0);
    EXPECT_TRUE(doc->NeedRecalc());
    // gone, inner and inner's text.
    EXPECT_EQ(deleted.size(), 3u);
    const TQzElementEvents events = doc->PendingElementEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].E, nullptr);
    EXPECT_EQ(events[0].Target, nullptr);
    EXPECT_EQ(events[1].E, &other);
    // A document being destroyed tells nobody.
    deleted.clear();
    doc.reset();
    EXPECT_TRUE(deleted.empty());
}

// The text or image a ::before or ::after holds goes with its subtree as
// the rest does (it is freed after elements it may name as its container),
// and a moved element's generated texts leave the flow of the block it
// left.
TEST(ElementDestruction, GeneratedTextsGoWithTheirElements)
{
    auto doc = LaidOut(u"<div id=outer><div id=gone><h2>x</h2><h2>y</h2></div></div>"
                       u"<p id=a>x <span id=s>y</span></p><p id=b>z</p>",
        u"h2::after, span::after { content: 'w' }");
    std::vector<TElement*> deleted;
    doc->OnElementDeleted = [&](TElement* E) { deleted.push_back(E); };
    ById(*doc, "outer").DeleteChild(&ById(*doc, "gone"));
    // gone; each h2, its text, its ::after and the ::after's text.
    EXPECT_EQ(deleted.size(), 9u);

    ById(*doc, "b").Add(&ById(*doc, "s"));
    doc->DeleteChild(&ById(*doc, "a"));
    doc->CalcStyle(*doc->Styles);
    RunLayout(*doc, 800);
    TElement* after = ById(*doc, "s").AfterElement();
    ASSERT_TRUE(after && after->Count() == 1);
    EXPECT_EQ(after->FContainer, &ById(*doc, "b"));
    EXPECT_EQ(ElementCast(after->GetNode(0))->FContainer, &ById(*doc, "b"));
}

} // namespace
} // namespace qz::test
