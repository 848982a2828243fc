// The link dialog (its layout in dialog-font units, OK and Cancel) and
// the link button: editing the link at the caret, wrapping a selection or
// an image, inserting a new link; values escaped, one undo step each;
// the footnote button through the input query.

#include "contexttest.h"
#include "htmledit/editorstate.h"
#include "htmlpanel/runform.h"
#include "platform/core/muldiv.h"

namespace qz::test {

namespace {

// Reaches the headless control behind a form control. Casting to a reference throws std::bad_cast
// if the host is of another kind, so a wrong setup fails at once.
plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

// A user who fills the three edits and presses Return.
std::function<void(plat::THeadlessWindow&)> Answer(std::vector<plat::String> Values, std::vector<plat::String>* Shown = nullptr)
{
    // Values is captured by copy because the callback runs later, when the dialog opens. Shown is
    // captured as a bare pointer, so the vector it points to must outlive the dialog.
    return [Values, Shown](plat::THeadlessWindow& W) {
        TQzForm& f = *TQzForm::FromWindow(W);
        // Fills as many edits as there are values, named Edit0, Edit1 and so on, so the helper
        // also serves a dialog with two fields.
        for (size_t i = 0; i < Values.size(); ++i) {
            TQzFormControl& e = f.Control(u"Edit" + plat::IntToStr(int64_t(i)));
            // Recorded before typing, so the caller gets the text the dialog opened with.
            if (Shown)
                Shown->push_back(e.Text());
            User(e).UserType(Values[i]);
        }
        W.InjectDialogKey(plat::vk::Return);
    };
}

struct TLinkFixture : TToolbarFixture {
    explicit TLinkFixture(const plat::String& Html)
    {
        Show(Html);
        Bar->Add(ItemClass<TQzEditContextLink>()).Add(ItemClass<TQzEditContextFootnote>());
    }
    // Shows the bar anew so that the link button is judged by the present selection. The dialog
    // runs inside the click, so queue its user in ModalUsers first. The return type is void
    // because ASSERT_NE needs that.
    void ClickLink()
    {
        Bar->Show(100, 100);
        TElement* b = ById(*Bar, u"link");
        ASSERT_NE(b, nullptr) << "the link button is not shown";
        Click(*Bar, b);
    }
};

} // namespace

TEST(LinkDialog, LayoutFollowsTheDialogFont)
{
    plat::THeadlessHost host;
    for (const plat::String longest : { plat::String(u"Target:"), plat::String(u"A much longer prompt:") }) {
        int clientW = 0;
        // The measurements are made while the dialog is open, as its window and controls are
        // available to the callback then. Capturing by reference works because the query below
        // runs the callback within the same pass of the loop.
        host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
            TQzForm& f = *TQzForm::FromWindow(W);
            // The two base units: horizontal sizes are in quarters of the width of "W", vertical
            // ones in eighths of the line height. With cw at 10, the margin of 8 units is 8 * 10 /
            // 4 = 20 pixels.
            const int cw = f.TextWidth(u"W"), lh = f.TextHeight() + 1;
            const int maxw = std::max({ f.TextWidth(u"URL:"), f.TextWidth(longest), f.TextWidth(u"Secret:") }) + cw;
            const int m = plat::MulDiv(8, cw, 4);
            clientW = W.ClientWidth();
            // The widest prompt is added to the requested 250 before scaling. With maxw at 60 and
            // cw at 10 the client width is 310 * 10 / 4 = 775.
            EXPECT_EQ(clientW, plat::MulDiv(250 + maxw, cw, 4));
            TQzFormControl& l0 = f.Control(u"Label0");
            TQzFormControl& e0 = f.Control(u"Edit0");
            EXPECT_EQ(l0.Bounds().Left, m);
            EXPECT_EQ(l0.Bounds().Top, plat::MulDiv(8, lh, 8));
            EXPECT_EQ(e0.Bounds().Left, m + maxw);
            EXPECT_EQ(e0.Bounds().Right, clientW - m);
            // Label and edit text on one baseline: the edit's text sits 2
            // pixels below its top.
            EXPECT_EQ(e0.Bounds().Top, l0.Bounds().Bottom - lh - 2);
            TQzFormControl& e1 = f.Control(u"Edit1");
            EXPECT_EQ(f.Control(u"Label1").Bounds().Top, e0.Bounds().Bottom + 5);
            TQzFormControl& e2 = f.Control(u"Edit2");
            EXPECT_EQ(f.Control(u"Label2").Caption(), u"Secret:");
            // The third prompt was passed with a leading \x01. That mark turns on masking and is
            // left out of the caption, while the second edit stays unmasked.
            EXPECT_EQ(User(e2).PasswordChar, u'*');
            EXPECT_EQ(User(e1).PasswordChar, 0);
            EXPECT_EQ(User(e0).MaxLength, 255);
            const int bw = plat::MulDiv(50, cw, 4), bh = plat::MulDiv(14, lh, 8);
            const plat::TRect ok = f.Control(u"OKButton").Bounds(), cancel = f.Control(u"CancelButton").Bounds();
            // Works from the right edge inwards: margin, Cancel, margin, OK, margin. OK therefore
            // ends exactly one margin before Cancel begins.
            EXPECT_EQ(ok, plat::TRect(clientW - 2 * bw - 2 * m, e2.Bounds().Bottom + 15, clientW - bw - 2 * m, e2.Bounds().Bottom + 15 + bh));
            EXPECT_EQ(cancel.Left, clientW - m - bw);
            EXPECT_EQ(cancel.Top, ok.Top);
            EXPECT_EQ(W.ClientHeight(), cancel.Bottom + 13);
            EXPECT_EQ(f.DefaultButton(), &f.Control(u"OKButton"));
            EXPECT_EQ(f.CancelButton(), &f.Control(u"CancelButton"));
            // Escape ends the dialog as Cancel does, so the query returns false and the caller's
            // values stay as they were.
            W.InjectDialogKey(plat::vk::Escape);
        });
        std::vector<plat::String> v { u"a", u"b", u"c" };
        EXPECT_FALSE(MultiInputQuery(host, u"Edit link", { u"URL:", longest, u"\x01Secret:" }, v, 250));
        EXPECT_EQ(v, (std::vector<plat::String> { u"a", u"b", u"c" }));
        // Static, so the width measured with the short prompt survives into the second pass, where
        // the longer prompt must exceed it.
        static int narrow = 0;
        if (longest == u"Target:")
            narrow = clientW;
        else
            EXPECT_GT(clientW, narrow) << "a longer prompt widens the dialog";
    }
    std::vector<plat::String> two(2);
    // Two values for one prompt: a mismatch in the counts is refused with an exception.
    EXPECT_THROW(MultiInputQuery(host, u"x", { u"one" }, two, 250), EQzFormError);
}

TEST(LinkDialog, OkWritesTheValuesBackInOrder)
{
    plat::THeadlessHost host;
    std::vector<plat::String> shown;
    host.ModalUsers.push_back(Answer({ u"x", u"y" }, &shown));
    std::vector<plat::String> v { u"one", u"two" };
    EXPECT_TRUE(MultiInputQuery(host, u"Q", { u"A:", u"B:" }, v, 100));
    // Shown holds the starting values and v the typed ones, which proves both directions of the
    // exchange and their order.
    EXPECT_EQ(shown, (std::vector<plat::String> { u"one", u"two" }));
    EXPECT_EQ(v, (std::vector<plat::String> { u"x", u"y" }));
}

TEST(LinkItem, ShowsForASelectionOrAnImage)
{
    TLinkFixture f(u"<p>alpha beta <img src=\"x.png\" width=\"10\" height=\"10\"></p>");
    f.Ed->CarettoElement(f.Text(u"alpha"), 2, true, false);
    // A bare caret in plain text is not enough for the button.
    EXPECT_FALSE(TQzEditContextLink::IsApplicable(f.Ed.get(), false));
    f.Select(u"alpha", 0, u"alpha", 5);
    EXPECT_TRUE(TQzEditContextLink::IsApplicable(f.Ed.get(), false));
    // The selection is cleared so that the image alone accounts for the next positive answer.
    f.Ed->Selection()->Clear();
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            f.Ed->SetCurrent(e);
    EXPECT_TRUE(TQzEditContextLink::IsApplicable(f.Ed.get(), false));
}

TEST(LinkItem, WrapsTheSelectionWithEscapedValues)
{
    TLinkFixture f(u"<p>alpha beta gamma</p>");
    // Positions 7 to 11, counted from 1, select "beta".
    f.Select(u"alpha", 7, u"alpha", 11);
    const plat::String before = f.Html();
    // The address contains an ampersand and quotes, which must come out as &amp; and &quot; inside
    // the attribute. The title is left empty, and a new link then gets no title attribute.
    f.Host.ModalUsers.push_back(Answer({ u"http://x/?a=1&b=\"2\"", u"", u"_blank" }));
    f.ClickLink();
    EXPECT_NE(f.BodyHtml().find(u">alpha&nbsp;<a href=\"http://x/?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">beta</a>&nbsp;gamma<"),
        plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(f.BodyHtml().find(u"title"), plat::String::npos);
    EXPECT_EQ(f.Host.ModalRuns, std::vector<plat::String> { u"Edit link" });
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(LinkItem, EditsTheLinkAtTheCaret)
{
    TLinkFixture f(u"<p>see <a href=\"old.html\" title=\"Old\" target=\"_top\">the page</a> now</p>");
    f.Select(u"the page", 0, u"the page", 8);
    const plat::String before = f.Html();
    std::vector<plat::String> shown;
    // Here the emptied title belongs to an existing link, so the attribute stays with an empty
    // value, unlike in a newly made link.
    f.Host.ModalUsers.push_back(Answer({ u"new&.html", u"", u"_top" }, &shown));
    f.ClickLink();
    EXPECT_EQ(shown, (std::vector<plat::String> { u"old.html", u"Old", u"_top" }));
    // Attributes are written in the serialiser's order.
    EXPECT_EQ(f.BodyHtml(), u"<p>see <a href=\"new&amp;.html\" target=\"_top\" title=\"\">the page</a> now</p>");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // Cancel changes nothing.
    f.Select(u"the page", 0, u"the page", 8);
    // The queued user was used up by the first dialog, so nobody presses Return this time and the
    // query ends as cancelled.
    f.ClickLink();
    EXPECT_EQ(f.Html(), before);
}

TEST(LinkItem, WrapsTheImageAtTheCaret)
{
    TLinkFixture f(u"<p>pic <img src=\"x.png\" width=\"10\" height=\"10\"> end</p>");
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            f.Ed->SetCurrent(e);
    const plat::String before = f.Html();
    f.Host.ModalUsers.push_back(Answer({ u"big.png", u"Bigger", u"" }));
    f.ClickLink();
    // The pattern runs from href through title to the image without a gap, so it also shows that
    // the empty target was not written.
    EXPECT_NE(f.BodyHtml().find(u"<a href=\"big.png\" title=\"Bigger\"><img"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(LinkItem, ScriptAddressesAreRefused)
{
    TLinkFixture f(u"<p>alpha beta</p>");
    f.Select(u"alpha", 0, u"alpha", 5);
    const plat::String before = f.Html();
    // The leading blank and mixed case are deliberate: a plain comparison with "javascript:" at
    // the start of the text would miss this address.
    f.Host.ModalUsers.push_back(Answer({ u" JavaScript:alert(1)", u"", u"" }));
    EXPECT_THROW(f.ClickLink(), EHtmlEditorException);
    // The exception passes out through the click, and the page must not have been changed before
    // it was thrown.
    EXPECT_EQ(f.Html(), before);
}

TEST(FootnoteItem, AsksForTheTextAndInsertsIt)
{
    TLinkFixture f(u"<p>alpha beta</p>");
    f.Ed->CarettoElement(f.Text(u"alpha"), 5, true, false);
    const plat::String before = f.Html();
    // Answers are taken in order: the first click gets a cancel, the second the text.
    f.Host.InputQueryAnswers = { std::nullopt, plat::String(u"<b>note</b> & more") };
    f.Bar->Show(100, 100);
    f.Click(*f.Bar, f.ById(*f.Bar, u"footnote"));
    EXPECT_EQ(f.Html(), before) << "Cancel inserted something";
    f.Click(*f.Bar, f.ById(*f.Bar, u"footnote"));
    // The cancelled query counts too, so two clicks make two entries.
    ASSERT_EQ(f.Host.InputQueriesShown.size(), 2u);
    EXPECT_EQ(f.Host.InputQueriesShown[0].Caption, u"Insert footnote");
    EXPECT_EQ(f.Host.InputQueriesShown[0].Prompt, u"Footnote text:");
    // Typed markup goes in as text: <b> is written as &lt;b&gt; and the ampersand as &amp;, so the
    // footnote shows the characters the user typed.
    EXPECT_NE(f.BodyHtml().find(u"float:footnote\">&lt;b&gt;note&lt;/b&gt; &amp; more</span>"), plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
