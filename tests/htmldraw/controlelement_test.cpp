// The "control" element: the application's controls found by name, made
// by the document's handler or from an allowed registered class, their
// published properties set from attributes and saved back, and their place
// over the element's box.

#include "docs.h"
#include "platform/text/componenttext.h"
#include "platform/typeinfo/rttiregister.h"

namespace qz::test {
namespace {

// RegisterTestEdit lists the registry's names in this order, so an enumerator added here needs its
// name at the same position there.
enum TTestAlign { alNone, alTop, alClient };

// An edit box with published properties, as an application registers its
// control classes; counts the instances freed.
class TTestEdit : public THeadlessEditBox {
public:
    // Shared by the tests in this process, so a test that reads it sets it to 0 right before the
    // scope whose frees it counts.
    static inline int Freed = 0;
    ~TTestEdit() override { ++Freed; }
    TTestAlign Align = alNone;
    double Ratio = 0;
    int64_t Big = 0;
    int Secret = 0;
};

// The initialiser of a function-local static runs once, on the first call. Each test that needs
// the class can therefore call this itself, and the tests work alone or in any order without
// registering twice.
void RegisterTestEdit()
{
    static const bool done = [] {
        plat::RegisterEnumType<TTestAlign>(u"TTestAlign", { u"alNone", u"alTop", u"alClient" });
        plat::RegisterClass<TTestEdit>(u"TQzTestEdit")
            .Constructor(u"Create", [] { return new TTestEdit; })
            .Property(u"Text", &TTestEdit::Text, &TTestEdit::SetText)
            .Property(u"MaxLength", &TTestEdit::MaxLength, &TTestEdit::SetMaxLength)
            .Property(u"ReadOnly", &TTestEdit::ReadOnly, &TTestEdit::SetReadOnly)
            .Property(
                u"Align", [](const TTestEdit& e) { return e.Align; }, [](TTestEdit& e, TTestAlign v) { e.Align = v; })
            .Property(u"Ratio", [](const TTestEdit& e) { return e.Ratio; }, [](TTestEdit& e, double v) { e.Ratio = v; })
            .Property(u"Big", [](const TTestEdit& e) { return e.Big; }, [](TTestEdit& e, int64_t v) { e.Big = v; })
            .Property(
                u"Secret", [](const TTestEdit& e) { return e.Secret; }, [](TTestEdit& e, int v) { e.Secret = v; },
                nullptr, plat::TMemberVisibility::mvPublic);
        return true;
    }();
    (void)done;
}

// A host with the application's form: a panel holding a button-like edit
// "Panel1.OkButton".
class TFormHost : public TQzDocumentHost {
public:
    // Owns the whole tree; Panel and Button are borrowed pointers into it and live as long as the
    // host. Edit1 is there so that a search by name has to pass a wrong control and go down into
    // Panel1.
    THeadlessPanel Form;
    THeadlessPanel* Panel = nullptr;
    THeadlessEditBox* Button = nullptr;
    TFormHost()
    {
        Form.Add(u"Edit1", std::make_unique<THeadlessEditBox>());
        Panel = Form.Add(u"Panel1", std::make_unique<THeadlessPanel>());
        Button = Panel->Add(u"OkButton", std::make_unique<THeadlessEditBox>());
    }
    IQzWinControl* TagControl() override { return &Form; }
};

// Keeps only a borrowed pointer to the host, so the host must be declared first and outlive this
// object.
struct TControlDoc {
    std::unique_ptr<TQzDocument> Doc;
    explicit TControlDoc(TQzDocumentHost* Host) { Doc = std::make_unique<TQzDocument>(MeasureClass()); Doc->Control = Host; }
    // Controls are made during this call, so Paged and the handlers must be set before it. Layout
    // comes before UpdateControls because the controls are placed from the computed boxes. The
    // returned reference belongs to Doc; the cast throws std::bad_cast if the element with id "c"
    // is of another type.
    TControlElement& Load(plat::StringView Html)
    {
        Doc->Parse(plat::String(Html));
        Doc->CalcSize(800, 600);
        Doc->UpdateControls();
        return dynamic_cast<TControlElement&>(ById(*Doc, "c"));
    }
};

TEST(ControlElement, FindsTheApplicationsControlByNameAndLeavesItToTheApplication)
{
    TFormHost host;
    {
        TControlDoc d(&host);
        // The name matches without regard to case and is found inside the nested panel. The 30px
        // div and the text before the element give it an offset, so a control left at the origin
        // would fail the checks below.
        TControlElement& c
            = d.Load(u"<div style='height:30px'></div><span>ab</span><control id=c name=okbutton></control>");
        ASSERT_EQ(c.Control, host.Button);
        EXPECT_EQ(host.Button->Parent(), &host);
        EXPECT_TRUE(host.Button->Visible());
        // Over the element's content box, as wide as the control was.
        EXPECT_EQ(host.Button->Left(), c.ControlLeft());
        EXPECT_EQ(host.Button->Top(), c.ControlTop());
        EXPECT_EQ(host.Button->Top(), 30);
        EXPECT_EQ(host.Button->Width(), 121);
        EXPECT_FLOAT_EQ(c.InnerHeight, 21);
        c.HideControls();
        EXPECT_FALSE(host.Button->Visible());
    }
    // The document is gone, the application's control is not.
    EXPECT_EQ(host.Panel->Controls(0), host.Button);
    EXPECT_EQ(host.Button->Name, u"OkButton");
}

TEST(ControlElement, AnAllowedClassTakesItsPublishedPropertiesFromTheAttributes)
{
    RegisterTestEdit();
    TFormHost host;
    // Spelled in lower case while the markup says TQzTestEdit: the allowed name is compared
    // without regard to case.
    host.AllowControlClass(u"tqztestedit");
    TControlDoc d(&host);
    // The values test the conversions: al-client becomes alClient with the hyphen dropped and case
    // ignored, '1,5' becomes 1.5 with a decimal comma, and 12345678901 is beyond the 32-bit
    // maximum of 2147483647.
    TControlElement& c = d.Load(u"<control id=c type=TQzTestEdit text=hello maxlength=8 align=al-client "
                                u"ratio='1,5' big=12345678901 readonly=TRUE secret=7 style='width:200px'></control>");
    auto* e = dynamic_cast<TTestEdit*>(c.Control);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Text(), u"hello");
    EXPECT_EQ(e->MaxLength(), 8);
    EXPECT_EQ(e->Align, alClient);
    EXPECT_DOUBLE_EQ(e->Ratio, 1.5);
    EXPECT_EQ(e->Big, 12345678901);
    EXPECT_TRUE(e->ReadOnly());
    // Only what the class publishes.
    EXPECT_EQ(e->Secret, 0);
    EXPECT_EQ(e->Width(), 200);
    EXPECT_EQ(e->Parent(), &host);

    // These changes go to the control and not to the attributes, so the HTML below can show them
    // only if saving reads the live properties. Align comes back as the registered name alTop,
    // while secret, not being published, keeps its markup value 7 although the field is 0.
    e->SetReadOnly(false);
    e->UserType(u"typed");
    e->Align = alTop;
    const std::string html = U8(d.Doc->BodyElement ? d.Doc->BodyElement->InnerHTML() : d.Doc->InnerHTML());
    EXPECT_NE(html.find("text=\"typed\""), std::string::npos) << html;
    EXPECT_NE(html.find("align=\"alTop\""), std::string::npos) << html;
    EXPECT_NE(html.find("readonly=\"False\""), std::string::npos) << html;
    EXPECT_NE(html.find("secret=\"7\""), std::string::npos) << html;
}

TEST(ControlElement, BadAttributeValuesAreSkipped)
{
    RegisterTestEdit();
    TFormHost host;
    host.AllowControlClass(u"TQzTestEdit");
    TControlDoc d(&host);
    // A bad value does not stop the control from being made. 12px is refused as a whole, not cut
    // to 12, and each property keeps its default.
    TControlElement& c
        = d.Load(u"<control id=c type=TQzTestEdit maxlength=12px big=lots align=al-nowhere></control>");
    auto* e = dynamic_cast<TTestEdit*>(c.Control);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->MaxLength(), 0);
    EXPECT_EQ(e->Big, 0);
    EXPECT_EQ(e->Align, alNone);
}

TEST(ControlElement, MarkupMakesOnlyWhatTheHostAllowsAndOwnsWhatItMade)
{
    RegisterTestEdit();
    TFormHost host;
    {
        TControlDoc d(&host);
        // The class is registered, but this host has not allowed it; registration alone is not
        // enough. With no control there is no intrinsic size either.
        TControlElement& c = d.Load(u"<control id=c type=TQzTestEdit></control>");
        EXPECT_FALSE(c.Control);
        int w = 0, h = 0;
        bool ratio = true;
        EXPECT_FALSE(c.HasIntrinsicSize(w, h, ratio));
    }
    // The document's handler hands a control over: the element frees it.
    TTestEdit::Freed = 0;
    // Declared outside the scope because the callback holds it by reference and it is read after
    // the document is gone.
    int after = 0;
    {
        TControlDoc d(&host);
        // The host still allows no class, so the allowed list does not bind the handler.
        // Attributes are applied to its control too, as text=x shows.
        d.Doc->OnCreateControl = [](TQzDocument*, TElement*, plat::TObject*& Control) { Control = new TTestEdit; };
        d.Doc->AfterControlCreated = [&](TElement*, plat::TObject* C) { after += dynamic_cast<TTestEdit*>(C) ? 1 : 0; };
        TControlElement& c = d.Load(u"<control id=c text=x></control>");
        ASSERT_TRUE(dynamic_cast<TTestEdit*>(c.Control));
        EXPECT_EQ(c.Control->Text(), u"x");
    }
    EXPECT_EQ(after, 1);
    EXPECT_EQ(TTestEdit::Freed, 1);
}

TEST(ControlElement, PagedDocumentsAndDocumentsWithoutAHostMakeNone)
{
    TFormHost host;
    int asked = 0;
    // Counts calls and leaves the control null. The name in the markup does exist on the host's
    // form, so a null result comes from paging or the absent host, not from a failed search.
    auto handler = [&](TQzDocument*, TElement*, plat::TObject*&) { ++asked; };
    TControlDoc paged(&host);
    paged.Doc->Paged = true;
    paged.Doc->OnCreateControl = handler;
    EXPECT_FALSE(paged.Load(u"<control id=c name=OkButton></control>").Control);
    TControlDoc bare(nullptr);
    bare.Doc->OnCreateControl = handler;
    EXPECT_FALSE(bare.Load(u"<control id=c name=OkButton></control>").Control);
    EXPECT_EQ(asked, 0);
    // The button was never moved into the host: its parent is still null, as it was before
    // loading.
    EXPECT_EQ(host.Button->Parent(), nullptr);
}

TEST(ControlElement, ComponentTextIsReadOnlyWhereTheHostAllowsIt)
{
    RegisterTestEdit();
    const plat::String html = u"<control id=c type=internal>object E1: TQzTestEdit\n  Text = 'from text'\n"
                              u"  MaxLength = 9\nend</control>";
    // Each pass closes one of two gates: first the class is allowed but component text is off,
    // then text is on but only another class is allowed. Both must be open.
    for (const bool text : { false, true }) {
        TFormHost host;
        host.AllowComponentText = text;
        host.AllowControlClass(text ? u"TOther" : u"TQzTestEdit");
        TControlDoc d(&host);
        EXPECT_FALSE(d.Load(html).Control) << text;
    }
    TTestEdit::Freed = 0;
    {
        TFormHost host;
        host.AllowComponentText = true;
        host.AllowControlClass(u"TQzTestEdit");
        {
            // The inner scope ends the document before the host, so the two Freed checks can tell
            // the owners apart: 0 after the document, 1 after the host. A control from
            // OnCreateControl is freed with its element instead.
            TControlDoc d(&host);
            TControlElement& c = d.Load(html);
            auto* e = dynamic_cast<TTestEdit*>(c.Control);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Text(), u"from text");
            EXPECT_EQ(e->MaxLength(), 9);
            // The text itself makes no boxes: the element is the control's size.
            EXPECT_FLOAT_EQ(c.InnerWidth, 121);
        }
        // An internal component is the host's.
        EXPECT_EQ(TTestEdit::Freed, 0);
    }
    EXPECT_EQ(TTestEdit::Freed, 1);

    TFormHost host;
    host.AllowComponentText = true;
    TControlDoc d(&host);
    // The quote is never closed. Unlike a bad attribute value, this is not skipped: the error
    // reaches the caller of Load, even with no class allowed and no type=internal.
    EXPECT_THROW(d.Load(u"<control id=c>object E1: TQzTestEdit\n Text = 'open\nend</control>"), plat::EParserError);
}

} // namespace
} // namespace qz::test
