// The document's form values: the fields' name=value lines, writing lines
// back into every field of a name, and the validity of the form.

#include "docs.h"

namespace qz::test {
namespace {

// A form field whose value is its "value" attribute; tag "qzfield".
class TTestField : public TBaseInputElement {
public:
    TQzNodeClass ClassType() const override { return ElementClassOf<TTestField>(); }
    plat::String Value() override { return GetAttribute(u"value"); }
    void SetValue(const plat::String& AValue) override { SetAttribute(u"value", AValue); }
};

std::unique_ptr<TQzDocument> FormDoc(plat::StringView Html)
{
    RegisterElementClass(u"qzfield", ElementClassOf<TTestField>());
    return MakeDoc(Html);
}

std::vector<std::string> Lines(const plat::TStringList& L)
{
    std::vector<std::string> r;
    for (int i = 0; i < L.Count(); ++i)
        r.push_back(U8(L[i]));
    return r;
}

TEST(FormValues, ReadGivesTheSameListRefilledFromTheNamedFields)
{
    auto doc = FormDoc(u"<p id=p name=x>text</p><qzfield id=a name=a value=1></qzfield><qzfield value=skip></qzfield>"
                       u"<qzfield name=b value=2></qzfield><qzfield name=a value=3></qzfield><qzfield name=e></qzfield>");
    TFormValuesList& first = doc->FormValues();
    // The later field of a name gives its value; a field without a name,
    // and an element that is no field, take no part.
    EXPECT_EQ(Lines(first), (std::vector<std::string> { "a=3", "b=2", "e=" }));
    ById(*doc, "a").SetAttribute(u"name", u"c");
    TFormValuesList& second = doc->FormValues();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(Lines(second), (std::vector<std::string> { "c=1", "b=2", "a=3", "e=" }));
}

TEST(FormValues, WritingALineSetsEveryFieldOfThatName)
{
    auto doc = FormDoc(u"<qzfield id=u name=Color value=blue></qzfield><qzfield id=l name=color></qzfield>"
                       u"<qzfield id=o name=other value=keep></qzfield><qzfield id=b name=b value=full></qzfield>");
    plat::TStringList in;
    in.SetText(u"color=red\r\nnew=1\r\nb=\r\nno equals sign");
    doc->SetFormValues(in);
    for (const char* id : { "u", "l" })
        EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, id)).Value(), u"red") << id;
    EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, "o")).Value(), u"keep");
    // An empty value empties the field.
    EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, "b")).Value(), u"");
    // A name no field has is only added to the list.
    EXPECT_EQ(doc->FormValuesList->Values(u"new"), u"1");

    // The document's own list written back: the values it holds stay.
    TFormValuesList& list = doc->FormValues();
    list.SetValueOf(u"OTHER", u"changed");
    EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, "o")).Value(), u"changed");
    doc->SetFormValues(list);
    EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, "o")).Value(), u"changed");
    EXPECT_EQ(static_cast<TBaseInputElement&>(ById(*doc, "u")).Value(), u"red");
}

TEST(FormValues, FormIsInvalidWhileAFieldIsInTheInvalidState)
{
    auto doc = FormDoc(u"<p id=p>x</p><qzfield id=a name=a></qzfield><qzfield id=b name=b></qzfield>");
    EXPECT_TRUE(doc->FormValid());
    ById(*doc, "p").SetPseudoClass(pcInvalid, true, false);
    EXPECT_TRUE(doc->FormValid()) << "only form fields count";
    ById(*doc, "b").SetPseudoClass(pcInvalid, true, false);
    EXPECT_FALSE(doc->FormValid());
    ById(*doc, "b").SetPseudoClass(pcInvalid, false, false);
    EXPECT_TRUE(doc->FormValid());
}

} // namespace
} // namespace qz::test
