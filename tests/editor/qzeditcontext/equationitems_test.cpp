// The ready equations button: offered beside text, not on an image; a
// choice goes in at the caret as one undo step.

#include "contexttest.h"

using namespace qz;
using namespace qz::test;

namespace {

// The item is added before it is fetched and the bar is shown last, so each test starts with the
// button on screen. Item is borrowed from Bar, which the base fixture holds.
struct TEquationFixture : TToolbarFixture {
    TQzEditContextEquation* Item = nullptr;
    TEquationFixture()
    {
        Bar->Add(ItemClass<TQzEditContextEquation>());
        Item = static_cast<TQzEditContextEquation*>(Bar->GetItem(0));
        Bar->Show(10, 10);
    }
    void Open() { Click(*Bar, ById(*Bar, u"equation")); }
    // Collects in document order the submenu elements that share the id "math", which a lookup for
    // a single element could not do. Call it while the submenu is open, since it reads that
    // submenu's document.
    std::vector<TElement*> Choices()
    {
        std::vector<TElement*> r;
        for (TElement* e = Item->Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"math")
                r.push_back(e);
        return r;
    }
};

TEST(EquationItem, OfferedInTextButNotOnAnImage)
{
    TEquationFixture f;
    EXPECT_TRUE(TQzEditContextEquation::IsApplicable(f.Ed.get(), false));
    f.Show(u"<p>a<img src=\"x.png\" width=\"20\" height=\"20\">b</p>");
    TElement* img = nullptr;
    for (TElement* e = f.Doc().Body(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_TRUE(img);
    f.Ed->CarettoElement(img, 1, true, false);
    EXPECT_FALSE(TQzEditContextEquation::IsApplicable(f.Ed.get(), false));
}

TEST(EquationItem, AChoiceIsOneUndoStepAtTheCaret)
{
    TEquationFixture f;
    const plat::String before = f.Html();
    f.Open();
    ASSERT_TRUE(f.Item->SubmenuShown());
    const std::vector<TElement*> choices = f.Choices();
    ASSERT_EQ(choices.size(), 5u);
    // Indexes count from zero, so 3 is the fourth of the five choices; its markup begins with A
    // and an equals sign, which the next check looks for.
    f.Item->Submenu()->OnElementClick(choices[3], plat::mbLeft, {}); // the area of a circle
    const plat::String body = f.BodyHtml();
    EXPECT_NE(body.find(u"<math><mi>A</mi><mo>=</mo>"), plat::String::npos) << plat::StringToUTF8(body);
    EXPECT_NE(body.find(u"first line here"), plat::String::npos);
    EXPECT_FALSE(f.Item->SubmenuShown());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EquationItem, WithoutACaretNothingHappens)
{
    TEquationFixture f;
    f.Open();
    // Taken after the submenu opens, so the comparison covers the click alone.
    const plat::String before = f.Html();
    f.Ed->SetCurrent(nullptr);
    ASSERT_FALSE(f.Ed->Current());
    f.Item->Submenu()->OnElementClick(f.Choices()[0], plat::mbLeft, {});
    EXPECT_EQ(f.Html(), before);
    // Unlike a choice that goes in, a click with no current element leaves the submenu open.
    EXPECT_TRUE(f.Item->SubmenuShown());
}

} // namespace
