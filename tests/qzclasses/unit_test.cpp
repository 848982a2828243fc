// The unit's start-up: counted, starting the document unit, and the
// element classes it registers by tag (taken back at shutdown); the
// comment element, hidden from its creation.

#include "classdocs.h"

namespace qz::test {
namespace {

TEST(ClassesUnit, StartupIsCountedAndStartsTheDocumentUnit)
{
    const int before = QzClassesStartCount();
    const int docBefore = HtmlDrawStartCount();
    QzClassesStartup();
    EXPECT_EQ(QzClassesStartCount(), before + 1);
    EXPECT_EQ(HtmlDrawStartCount(), docBefore + 1);
    QzClassesShutdown();
    EXPECT_EQ(QzClassesStartCount(), before);
    EXPECT_EQ(HtmlDrawStartCount(), docBefore);
}

TEST(ClassesUnit, TagsGetTheUnitsClassesWhileItRuns)
{
    const struct {
        const char16_t* Tag;
        TQzNodeClass Class;
    } tags[] = {
        { u"frameset", ElementClassOf<TFrameSetElement>() },
        { u"FRAME", ElementClassOf<TFrameElement>() },
        { u"!", ElementClassOf<TQzCommentElement>() },
        { u"fieldset", ElementClassOf<TFieldSetElement>() },
    };
    {
        TClassesStarted started;
        for (const auto& t : tags) {
            EXPECT_EQ(GetElementClass(t.Tag), t.Class) << U8(t.Tag);
            // The class makes elements of itself (cloning relies on it).
            std::unique_ptr<TQzNode> n = t.Class->Create();
            EXPECT_EQ(n->ClassType(), t.Class) << U8(t.Tag);
        }
    }
    if (QzClassesStartCount() == 0) {
        for (const auto& t : tags)
            EXPECT_EQ(GetElementClass(t.Tag), GetElementClass(u"*")) << U8(t.Tag);
    }
}

TEST(ClassesUnit, ACommentIsHiddenFromItsCreationAndKeepsItsText)
{
    TClassesStarted started;
    auto doc = MakeDoc(u"<div id=d>a<!-- note -->b</div>");
    // Made, never styled: hidden already.
    std::unique_ptr<TElement> made(doc->CreateElement(u"!"));
    ASSERT_NE(dynamic_cast<TQzCommentElement*>(made.get()), nullptr);
    EXPECT_FALSE(made->StyleCalculated());
    EXPECT_EQ(made->Style()->Display(), dsNone);

    TElement& d = ById(*doc, "d");
    ASSERT_EQ(d.Count(), 3);
    auto* c = dynamic_cast<TQzCommentElement*>(d.GetNode(1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style()->Display(), dsNone);
    EXPECT_EQ(U8(c->Content()), " note ");
    // A rule that would show it does not.
    doc->ParseStyles(u"* { display: block }");
    doc->CalcSize(800, 600);
    EXPECT_EQ(c->Style()->Display(), dsNone);
    EXPECT_EQ(U8(d.InnerText()), "ab");
    EXPECT_EQ(U8(d.InnerHTML()), "a<!-- note -->b");
}

} // namespace
} // namespace qz::test
