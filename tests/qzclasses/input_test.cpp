// The input element: its type, checked state and radio groups, its value
// through the control or the attributes, the control's life and events,
// its natural size and its painting.

#include <functional>

#include "forms.h"

#include "platform/text/datetimetext.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

using Strings = std::vector<std::string>;

class Inputs : public FormsTest { };

TEST_F(Inputs, TypeDecidesTheKindAndTheControl)
{
    const struct {
        const char16_t* Html;
        TInputType Type;
        const char* Control; // the control's interface, "" for none
    } cases[] = {
        { u"<input id=i type=CheckBox>", itCheck, "" },
        { u"<input id=i type=check>", itCheck, "" },
        { u"<input id=i type=radio>", itRadio, "" },
        { u"<input id=i type=color>", itButton, "" },
        { u"<input id=i type=reset>", itButton, "" },
        { u"<input id=i>", itText, "edit" },
        { u"<input id=i type=password>", itText, "edit" },
        { u"<input id=i type=email>", itText, "edit" },
        { u"<input id=i type=date>", itText, "date" },
        { u"<input id=i type=time>", itText, "time" },
        { u"<input id=i type=number>", itText, "number" },
        // Attributes are parsed in the order of their names: the type comes
        // after "checked", which then only sets the checked state.
        { u"<input id=i type=text checked>", itText, "edit" },
    };
    for (const auto& c : cases) {
        Make(c.Html, &Host);
        TInputElement& e = Input("i");
        EXPECT_EQ(e.InputType, c.Type) << U8(c.Html);
        IQzControl* ctl = e.Control();
        std::string kind;
        if (auto* p = dynamic_cast<IQzDateTimePicker*>(ctl))
            kind = p->Kind() == dtkTime ? "time" : "date";
        else if (dynamic_cast<IQzNumberBox*>(ctl))
            kind = "number";
        else if (dynamic_cast<IQzEditBox*>(ctl))
            kind = "edit";
        EXPECT_EQ(kind, c.Control) << U8(c.Html);
    }
}

TEST_F(Inputs, ACheckBoxTogglesOnReleaseWithItsAttributeAndPseudoClass)
{
    Make(u"<input id=c type=checkbox checked onchange=c>", nullptr);
    TInputElement& c = Input("c");
    EXPECT_TRUE(c.Checked());
    EXPECT_EQ(U8(c.Value()), "true");
    EXPECT_TRUE(HasPC(c, pcChecked));

    ClickOn("c");
    EXPECT_EQ(U8(c.Value()), "false");
    EXPECT_FALSE(c.HasAttribute(u"checked"));
    EXPECT_FALSE(HasPC(c, pcChecked));
    EXPECT_EQ(Events(), Strings { "c change" });

    ClickOn("c");
    EXPECT_EQ(U8(c.GetAttribute(u"checked")), "true");
    EXPECT_TRUE(HasPC(c, pcChecked));

    // Read-only and disabled boxes keep their state.
    for (const char16_t* html : { u"<input id=c type=checkbox readonly>", u"<input id=c type=checkbox disabled>" }) {
        Make(html, nullptr);
        ClickOn("c");
        EXPECT_FALSE(Input("c").Checked()) << U8(html);
    }
}

TEST_F(Inputs, RadioButtonsOfANameAreExclusive)
{
    Make(u"<input id=a type=radio name=g onchange=x><input id=b type=radio name=g checked onchange=x>"
         u"<input id=c type=radio name=g onchange=x><input id=o type=radio name=G checked onchange=x>"
         u"<input id=q type=radio name=\"g' or '1'='1\" checked onchange=x>",
        nullptr);
    ClickOn("c");
    // The one that lost its check first, then the new one.
    EXPECT_EQ(Events(), (Strings { "b change", "c change" }));
    EXPECT_FALSE(Input("b").Checked());
    EXPECT_FALSE(Input("b").HasAttribute(u"checked"));
    EXPECT_TRUE(Input("c").Checked());
    // Other names (another case, or text that would change a query built
    // from it) are other groups.
    EXPECT_TRUE(Input("o").Checked());
    EXPECT_TRUE(Input("q").Checked());

    Input("a").SetChecked(true);
    EXPECT_EQ(Events(), (Strings { "c change", "a change" }));
    int checked = 0;
    for (const char* id : { "a", "b", "c" })
        checked += Input(id).HasAttribute(u"checked");
    EXPECT_EQ(checked, 1);
}

// The group is found from the radio buttons the document holds now: after
// a rename, a change of type, a move into the page, a removal from it and
// in another document with the same name.
TEST_F(Inputs, RadioGroupsFollowTheTree)
{
    const struct {
        const char* Name;
        std::function<void(TQzDocument&)> Edit;
        bool AStaysChecked;
    } cases[] = {
        { "as parsed", [](TQzDocument&) {}, false },
        { "renamed away", [](TQzDocument& D) { ById(D, "a").SetAttribute(u"name", u"h"); }, true },
        { "renamed in",
            [](TQzDocument& D) {
                ById(D, "a").SetAttribute(u"name", u"h");
                ById(D, "a").SetAttribute(u"name", u"g");
            },
            false },
        { "no radio any more", [](TQzDocument& D) { ById(D, "a").SetAttribute(u"type", u"checkbox"); }, true },
    };
    for (const auto& c : cases) {
        TQzDocument& doc = Make(u"<p id=p><input id=a type=radio name=g checked></p><input id=b type=radio name=g>",
            nullptr);
        c.Edit(doc);
        TInputElement& a = Input("a");
        // Another document's group of the same name is no part of it.
        auto other = std::make_unique<TQzDocument>(MeasureClass());
        other->Parse(u"<input id=x type=radio name=g>");
        dynamic_cast<TInputElement&>(ById(*other, "x")).SetChecked(true);
        EXPECT_TRUE(a.Checked()) << c.Name;
        Input("b").SetChecked(true);
        EXPECT_EQ(a.Checked(), c.AStaysChecked) << c.Name;
        EXPECT_TRUE(dynamic_cast<TInputElement&>(ById(*other, "x")).Checked()) << c.Name;
    }
    // A radio button added to the page joins its group; one removed from it
    // (and freed) leaves it.
    Make(u"<p id=p><input id=b type=radio name=g checked><input id=r type=radio name=g checked></p>", nullptr);
    ById(*Doc, "p").AddHTML(u"<input id=n type=radio name=g>");
    ById(*Doc, "p").DeleteChild(&Input("r"));
    Input("n").SetChecked(true);
    EXPECT_FALSE(Input("b").Checked());
    EXPECT_TRUE(Input("n").Checked());
}

TEST_F(Inputs, ButtonsShowTheirCaptionAndMeasureIt)
{
    Make(u"<input id=s type=submit><input id=r type=reset><input id=v type=button value=Go>", nullptr);
    EXPECT_EQ(U8(Input("s").Caption()), "Submit");
    EXPECT_EQ(U8(Input("r").Caption()), "Reset");
    EXPECT_EQ(U8(Input("v").Caption()), "Go");
    int w = 0, h = 0;
    bool ratio = true;
    ASSERT_TRUE(Input("s").HasIntrinsicSize(w, h, ratio));
    // Six characters of the 20 px box font, and 16 of room.
    EXPECT_EQ(w, 6 * 20 + 16);
    EXPECT_EQ(h, 20 + 4);
    EXPECT_FALSE(ratio);
    ASSERT_TRUE(Input("v").HasIntrinsicSize(w, h, ratio));
    EXPECT_EQ(w, 2 * 20 + 16);
    EXPECT_TRUE(TFormLogCanvas::Has("DrawString Submit"));
}

TEST_F(Inputs, NaturalSizesOfTheOtherKinds)
{
    Make(u"<input id=t><input id=c type=checkbox style='zoom: 2'>", nullptr);
    int w = 0, h = 0;
    bool ratio = true;
    Input("t").HasIntrinsicSize(w, h, ratio);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(150, 24)) << "the font size + 4 without a control";
    EXPECT_FALSE(ratio);
    Input("c").HasIntrinsicSize(w, h, ratio);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(28, 28));
    EXPECT_TRUE(ratio);

    // Where the line's baseline meets them: a check box near its bottom, a
    // text field below its font's ascent.
    Make(u"<input id=c type=checkbox><input id=t style='padding: 3px; border: solid 2px'>", nullptr);
    const TQzLineBlock& c = *Input("c").LineBlocks[0];
    EXPECT_FLOAT_EQ(c.Ascent(), 0.9f * c.LogicalHeight());
    EXPECT_FLOAT_EQ(Input("t").LineBlocks[0]->Ascent(), 16 + 4 - 2 + 3) << "the box font's ascent is 0.8 em";
}

TEST_F(Inputs, ThePointerOverTheEditBoxReachesTheDocument)
{
    Make(u"<div style='height: 50px'></div><input id=t>", &Host);
    auto& edit = static_cast<THeadlessEditBox&>(*Input("t").Control());
    edit.UserMouseMove({}, 5, 5);
    EXPECT_EQ(Doc->Event->Target, &Input("t"));
    EXPECT_TRUE(HasPC(Input("t"), pcHover));
}

TEST_F(Inputs, ARequiredEmptyTextFieldIsInvalid)
{
    Make(u"<input id=e required><input id=f required value=x><input id=g><input id=c type=checkbox required>",
        &Host);
    EXPECT_TRUE(HasPC(Input("e"), pcInvalid));
    EXPECT_FALSE(HasPC(Input("e"), pcValid));
    for (const char* id : { "f", "g" }) {
        EXPECT_TRUE(HasPC(Input(id), pcValid)) << id;
        EXPECT_FALSE(HasPC(Input(id), pcInvalid)) << id;
    }
    EXPECT_FALSE(HasPC(Input("c"), pcInvalid)) << "only text fields are checked";

    // What the user types counts at the next style pass.
    static_cast<THeadlessEditBox*>(Input("e").Control())->UserType(u"typed");
    Doc->RecalcStyles();
    EXPECT_TRUE(HasPC(Input("e"), pcValid));
    EXPECT_FALSE(HasPC(Input("e"), pcInvalid));
}

TEST_F(Inputs, TheControlIsMadeOnceAndKeptOverTheContentBox)
{
    int created = 0;
    auto count = [&](TElement* E, plat::TObject* C) {
        EXPECT_EQ(static_cast<TInputElement*>(E)->Control(), C);
        ++created;
    };
    Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TFormLogCanvas>());
    Doc->ParseStyles(BoxFontCss());
    Doc->Control = &Host;
    Doc->AfterControlCreated = count;
    Doc->Parse(u"<p style='margin: 0'>ab<input id=t style='padding: 2px; border: 0'></p><input id=u type=checkbox>");
    Layout();
    Layout();
    EXPECT_EQ(created, 1) << "one text field, one control, made once";
    TInputElement& t = Input("t");
    IQzControl* c = t.Control();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Parent(), &Host);
    EXPECT_TRUE(c->Visible());
    // Over the content box: after "ab" (40 px), the default 2 px margin and
    // the 2 px padding.
    EXPECT_EQ(c->Left(), 44);
    EXPECT_EQ(c->Width(), int(t.InnerWidth));
    EXPECT_EQ(c->FontSize(), 15) << "20 px in points";
    EXPECT_EQ(U8(c->FontName()), "QzBox");

    t.SetAttribute(u"style", u"display: none");
    Layout();
    EXPECT_FALSE(c->Visible());
    c->SetFocus();
    Doc.reset();
    // Freed with its element (ASan watches), and the focus it had goes.
    EXPECT_EQ(HeadlessFocusedControl(), nullptr);
}

TEST_F(Inputs, TheControlFollowsScrolling)
{
    Make(u"<div style='height: 100px'></div><input id=t>", &Host);
    IQzControl& c = *Input("t").Control();
    const int top = c.Top(), left = c.Left();
    // Exactly, a single pixel too: a window's scroll moves its controls
    // by as little, and one in a fixed box must come back.
    Doc->FDocOffsetX = -1;
    Doc->UpdateControls();
    EXPECT_EQ(c.Left(), left - 1);
    Doc->FDocOffsetY = -30;
    Doc->UpdateControls();
    EXPECT_EQ(c.Top(), top - 30);
    EXPECT_EQ(c.Left(), left - 1);
}

// A host that makes no control of a class it was not written for, and
// tells which classes elements asked for.
class TStrictHost : public TQzDocumentHost {
public:
    std::vector<std::string> Asked;
    std::unique_ptr<IQzControl> CreateControl(plat::StringView ClassName, TElement* Element) override
    {
        Asked.push_back(U8(ClassName));
        if (ClassName != CNumberBoxClass)
            return nullptr;
        return TQzDocumentHost::CreateControl(ClassName, Element);
    }
};

TEST_F(Inputs, MarkupNamesNoControlClassTheHostDidNotAllow)
{
    TStrictHost strict;
    Make(u"<input id=a type=TShellExecutor value=x><input id=b type=number value=4><input id=c type=date>",
        &strict);
    // The type picks among the field's own classes; nothing else is asked.
    EXPECT_EQ(strict.Asked, (Strings { "TEdit", "TNumberBox", "TDateTimePicker" }));
    EXPECT_FALSE(Input("a").Control());
    EXPECT_EQ(U8(Input("a").Value()), "x") << "a field the host gave no control keeps its value";
    EXPECT_TRUE(Input("b").Control());
    EXPECT_FALSE(Input("c").Control());
}

TEST_F(Inputs, NoControlWithoutAHostOrInPagedOutput)
{
    Make(u"<input id=t value=abc>", nullptr);
    EXPECT_FALSE(Input("t").Control());
    EXPECT_EQ(U8(Input("t").Value()), "abc");
    Input("t").SetValue(u"def");
    EXPECT_EQ(U8(Input("t").GetAttribute(u"value")), "def");

    Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TFormLogCanvas>());
    Doc->Control = &Host;
    Doc->Paged = true;
    Doc->Parse(u"<input id=t value=abc>");
    Doc->CalcSize(800, 600);
    EXPECT_FALSE(Input("t").Control());
}

TEST_F(Inputs, TheEditBoxTakesTheAttributes)
{
    Make(u"<input id=p type=password value=secret placeholder='Your name' maxlength=4 style='text-align: right'>"
         u"<input id=m maxlength=many size=wide value=abcdef disabled><input id=s size=20 style='padding: 0'>",
        &Host);
    auto& p = dynamic_cast<IQzEditBox&>(*Input("p").Control());
    EXPECT_EQ(p.PasswordChar(), u'*');
    EXPECT_EQ(U8(p.TextHint()), "Your name");
    EXPECT_EQ(p.Alignment(), taRightJustify);
    EXPECT_EQ(p.MaxLength(), 4);
    EXPECT_EQ(U8(p.Text()), "secr");
    EXPECT_FALSE(p.ReadOnly());
    // A "maxlength" or "size" that is no number is left out, not raised out
    // of the layout.
    auto& m = dynamic_cast<IQzEditBox&>(*Input("m").Control());
    EXPECT_EQ(m.MaxLength(), 0);
    EXPECT_EQ(U8(m.Text()), "abcdef");
    EXPECT_TRUE(m.ReadOnly()) << "disabled";
    EXPECT_TRUE(Input("m").Disabled());
    EXPECT_FALSE(Input("p").Disabled());
    EXPECT_NEAR(Input("m").InnerWidth, 150, 0.01);
    // "size" 20 is 20 em.
    EXPECT_NEAR(DocRect(Input("s")).Width(), 20 * 20, 0.01);
}

TEST_F(Inputs, DateAndNumberFieldsReadAndWriteInTheDefaultFormats)
{
    Make(u"<input id=d type=date value=2024-03-05><input id=t type=time value=10:30>"
         u"<input id=bad type=date value=tomorrow><input id=n type=number value=3 maxvalue=5 minvalue=1>"
         u"<input id=f type=number valuetype=float decimaldigits=x maxvalue=y minvalue=z>",
        &Host);
    TInputElement& d = Input("d");
    EXPECT_EQ(U8(d.Value()), "2024-03-05");
    d.SetValue(u"2025-12-31");
    EXPECT_EQ(dynamic_cast<IQzDateTimePicker&>(*d.Control()).DateTime(), plat::EncodeDate(2025, 12, 31));
    EXPECT_EQ(U8(d.GetAttribute(u"value")), "2025-12-31");
    EXPECT_THROW(d.SetValue(u"never"), plat::EConvertError);
    EXPECT_EQ(U8(d.Value()), "2025-12-31");

    EXPECT_EQ(U8(Input("t").Value()), "10:30:00");
    // Text that is no date leaves the picker at its start (today).
    EXPECT_EQ(Input("bad").Value(), plat::DateToStr(plat::Date()));

    auto& n = dynamic_cast<IQzNumberBox&>(*Input("n").Control());
    EXPECT_EQ(std::make_pair(n.MinValue(), n.MaxValue()), std::make_pair(1.0, 5.0));
    EXPECT_EQ(U8(Input("n").Value()), "3");
    n.SetValue(9);
    EXPECT_EQ(U8(Input("n").Value()), "5");
    EXPECT_EQ(U8(Input("n").GetAttribute(u"value")), "5");
    auto& f = dynamic_cast<IQzNumberBox&>(*Input("f").Control());
    EXPECT_EQ(f.Mode(), nbmFloat);
    EXPECT_EQ(f.Decimal(), 2);
    EXPECT_EQ(std::make_pair(f.MinValue(), f.MaxValue()), std::make_pair(0.0, 1000.0));
}

TEST_F(Inputs, TheControlsEventsBecomeElementEvents)
{
    Make(u"<div id=box><input id=t value=a onchange=c onfocus=f onblur=b>"
         u"<input id=u onchange=c onfocus=f onblur=b></div>",
        &Host);
    EXPECT_TRUE(Events().empty()) << "the page's own value is no change";
    TInputElement& t = Input("t");
    auto& edit = static_cast<THeadlessEditBox&>(*t.Control());
    edit.UserType(u"ab");
    EXPECT_EQ(Events(), Strings { "t change" });
    EXPECT_EQ(U8(t.GetAttribute(u"value")), "ab");

    ClickOn("t");
    EXPECT_TRUE(t.Focused());
    EXPECT_TRUE(HasPC(t, pcFocus));
    EXPECT_TRUE(HasPC(ById(*Doc, "box"), pcFocusWithin));
    Input("u").Focus();
    EXPECT_EQ(Events(), (Strings { "t focus", "t blur", "u focus" }));
    EXPECT_FALSE(HasPC(t, pcFocus));
    EXPECT_TRUE(HasPC(ById(*Doc, "box"), pcFocusWithin));

    // Writing the value through the element is a change too.
    t.SetValue(u"xyz");
    EXPECT_EQ(Events(), Strings { "t change" });
    EXPECT_EQ(U8(edit.Text()), "xyz");

    t.SetDisabled(true);
    EXPECT_FALSE(edit.Enabled());
    EXPECT_TRUE(t.Disabled());
}

TEST_F(Inputs, ATypedPasswordStaysOutOfTheMarkup)
{
    Make(u"<input id=p type=password name=pw onchange=c>", &Host);
    static_cast<THeadlessEditBox&>(*Input("p").Control()).UserType(u"hunter2");
    EXPECT_EQ(Events(), Strings { "p change" });
    EXPECT_EQ(U8(Input("p").Value()), "hunter2");
    EXPECT_FALSE(Input("p").HasAttribute(u"value"));
    EXPECT_EQ(U8(Doc->InnerHTML()).find("hunter2"), std::string::npos);
}

TEST_F(Inputs, GlyphsAndButtonsArePaintedByTheCanvas)
{
    Make(u"<input id=c type=checkbox checked><input id=r type=radio><input id=b type=button value=Go>"
         u"<input id=n type=radio style='appearance: none; background: red'>",
        nullptr);
    const plat::TRectF c = DocRect(Input("c"));
    EXPECT_EQ(TFormLogCanvas::With("DrawCheck"), Strings { "DrawCheck " + Box(c.Left, c.Top + 1, 14, 14) + " checked" });
    // The radio styled without its appearance paints as a box.
    EXPECT_EQ(TFormLogCanvas::With("DrawRadio").size(), 1u);
    EXPECT_EQ(TFormLogCanvas::With("DrawButton").size(), 1u);
    EXPECT_TRUE(TFormLogCanvas::Has("DrawString Go"));
    const plat::TRectF n = DocRect(Input("n"));
    EXPECT_TRUE(TFormLogCanvas::Has("FillRect " + Box(n) + " FFFF0000"));

    // A button with a background of its own draws no platform face.
    Make(u"<input type=submit style='background: blue'>", nullptr);
    EXPECT_TRUE(TFormLogCanvas::With("DrawButton").empty());
    EXPECT_TRUE(TFormLogCanvas::Has("DrawString Submit"));
}

// A picture of a page made without a window host shows the values, as
// paper does; a password stays masked.
TEST_F(Inputs, WithoutAHostFieldsPaintTheirValues)
{
    Make(u"<input id=t value=abc><input type=password value=pw>", nullptr);
    EXPECT_TRUE(TFormLogCanvas::Has("DrawString abc"));
    EXPECT_TRUE(TFormLogCanvas::Has("DrawString **"));
    EXPECT_FALSE(TFormLogCanvas::Has("DrawString pw"));
}

// ---- Paged output ----

struct TMeasuredRecording {
    TMeasuredRecording() { QzMeasureCanvasClass = MeasureClass(); }
    ~TMeasuredRecording() { QzMeasureCanvasClass = nullptr; }
};

// The texts recorded on the first page, and how many strokes are grey.
void RecordedPage(TQzCanvas& Surface, Strings& texts, int& grey)
{
    ASSERT_EQ(Surface.PageCount(), 1);
    TQzMetaList& meta = *static_cast<TQzPageMeta*>(Surface.GetPage(0))->Meta();
    for (int r = 0; r < meta.Count(); ++r) {
        TQzMetaCanvasRec* rec = meta.GetRec(r);
        if (auto* t = dynamic_cast<TQzMetaTextRec*>(rec))
            texts.push_back(U8(t->Text));
        else if (auto* l = dynamic_cast<TQzMetaLineRec*>(rec))
            grey += l->Pen && l->Pen->Color() == 0xFF808080;
        else if (auto* p = dynamic_cast<TQzMetaPathRec*>(rec))
            grey += p->Pen && !p->Fill && p->Pen->Color() == 0xFF808080;
        else if (auto* q = dynamic_cast<TQzMetaRectRec*>(rec))
            grey += q->Stroke && q->PenColor == 0xFF808080;
    }
}

TEST_F(Inputs, PagedOutputPaintsTheValueInAGreyFrameAndMasksPasswords)
{
    TMeasuredRecording measured;
    Doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
    Doc->FontCollection->AddFontFile(u"QzBox", plat::U(QZ_TEST_DATA "/fonts/QzBox.ttf"));
    Doc->ParseStyles(BoxFontCss());
    Doc->Control = &Host;
    Doc->Parse(u"<input id=t value=hello><input type=password value=secret><input border=0 value=plain>");
    Doc->GeneratePagesForPrint(0, 0, false);
    EXPECT_FALSE(Input("t").Control());
    Strings texts;
    int grey = 0;
    RecordedPage(*Doc->Surface, texts, grey);
    EXPECT_EQ(texts, (Strings { "hello", "******", "plain" }));
    EXPECT_GT(grey, 0) << "the frame of the fields";
}

TEST_F(Inputs, APrintedLiveFormShowsWhatWasTyped)
{
    Make(u"<input id=t><input id=p type=password>", &Host);
    static_cast<THeadlessEditBox&>(*Input("t").Control()).UserType(u"typed");
    static_cast<THeadlessEditBox&>(*Input("p").Control()).UserType(u"pw");
    TFormLogCanvas::Reset();
    Doc->GeneratePagesForPrint(0, 0, false);
    EXPECT_EQ(TFormLogCanvas::With("DrawString"), (Strings { "DrawString typed", "DrawString **" }));
}

} // namespace
} // namespace qz::test
