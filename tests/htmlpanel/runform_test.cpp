// Dialogs built at run time on the headless host: places scaled by DPI,
// access marks, the modal run answered by a scripted user (buttons,
// Return and Escape, the close box, a close query that refuses), radio
// groups and the translation of captions.

#include <gtest/gtest.h>

#include "htmlpanel/runform.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

// Gives the scripted-user side of a form control. The cast is to a reference, so a control whose
// host is not headless throws std::bad_cast instead of yielding null.
plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

// Tests declare the fixture before the form that Make returns, so the form is destroyed before the
// host it was built on.
struct TFormFixture {
    plat::THeadlessHost Host;
    // A small form of each kind of control with OK and Cancel.
    std::unique_ptr<TQzForm> Make(int Dpi = 96)
    {
        // The DPI has to be set before the form is built, because the sizes passed below are
        // scaled by it.
        Host.DPI = Dpi;
        auto f = std::make_unique<TQzForm>(Host, u"TestForm", u"Test", 300, 200);
        f->AddLabel(u"NameLabel", u"&Name", 10, 10, 50, 13);
        f->AddEdit(u"NameEdit", 70, 8, 200, 21, u"start");
        f->AddSpin(u"Count", 70, 40, 80, 22, 0, 0, 5);
        f->AddCheck(u"Box", u"&Embed", 10, 70, 100, 17);
        // A starts checked and shares its group with B, so clicking B must clear A.
        f->AddRadio(u"A", u"A", 10, 90, 50, 17, 0, true);
        f->AddRadio(u"B", u"B", 10, 110, 50, 17);
        f->AddCombo(u"List", 70, 90, 100, 21, { u"td", u"table", u"body" });
        // The trailing flags tie the keys to the buttons: Return answers with OK, and Escape with
        // Cancel.
        f->AddButton(u"OKBtn", u"OK", 130, 170, 75, 25, mrOk, true);
        f->AddButton(u"CancelBtn", u"Cancel", 215, 170, 75, 25, mrCancel, false, true);
        return f;
    }
};

TEST(RunFormTest, AccessMarks)
{
    // A doubled ampersand becomes one literal character and is no mark: "A&&B &c" gives "A&B c"
    // with key c. An ampersand at the very end stays in the text, and the key keeps the case it
    // was written in.
    const struct {
        const char16_t *In, *Out;
        char16_t Key;
    } cases[] = {
        { u"&File", u"File", u'F' },
        { u"or &URL", u"or URL", u'U' },
        { u"Fish && Chips", u"Fish & Chips", 0 },
        { u"A&&B &c", u"A&B c", u'c' },
        { u"trailing&", u"trailing&", 0 },
        { u"", u"", 0 },
    };
    for (const auto& c : cases) {
        // Starts at 1, which no case expects, so a case with key 0 also proves that the function
        // writes the key when there is no mark.
        char16_t key = 1;
        EXPECT_EQ(StripAccessMark(c.In, &key), plat::String(c.Out)) << plat::StringToUTF8(c.In);
        EXPECT_EQ(key, c.Key) << plat::StringToUTF8(c.In);
    }
}

TEST(RunFormTest, PlacesScaleWithTheScreen)
{
    TFormFixture fx;
    // 144 DPI is 1.5 times 96, so the 300 by 200 form becomes 450 by 300.
    auto f = fx.Make(144);
    EXPECT_EQ(f->Window().ClientWidth(), 450);
    EXPECT_EQ(f->Window().ClientHeight(), 300);
    // Left is 70 * 1.5 = 105, top 8 * 1.5 = 12 and right 270 * 1.5 = 405. The bottom, 29 * 1.5 =
    // 43.5, rounds up to 44.
    EXPECT_EQ(f->Control(u"NameEdit").Bounds(), plat::TRect(105, 12, 405, 44));
    EXPECT_EQ(f->FontPixelHeight(), 16);
    // Unscaled forms keep the pixels they are given.
    TQzForm raw(fx.Host, u"Raw", u"Raw", 300, 200, false);
    // The host is still at 144 DPI here, so only the constructor's false keeps these numbers
    // unscaled.
    EXPECT_EQ(raw.AddEdit(u"E", 7, 9, 100, 21).Bounds(), plat::TRect(7, 9, 107, 30));
    // The name E was taken by the line above. Names must be unique within a form, and looking up
    // an unknown one throws too.
    EXPECT_THROW(raw.AddEdit(u"E", 0, 0, 1, 1), EQzFormError);
    EXPECT_THROW(raw.Control(u"Missing"), EQzFormError);
}

TEST(RunFormTest, ButtonsKeysAndCloseBoxEndTheRun)
{
    TFormFixture fx;
    // The script is queued before ShowModal, which plays it while the modal run is in progress and
    // returns only once the run has ended.
    auto f = fx.Make();
    // The user edits, then presses OK: the values are there afterwards.
    fx.Host.ModalUsers.push_back([](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        EXPECT_TRUE(form.Showing());
        EXPECT_TRUE(W.Visible());
        User(form.Control(u"NameEdit")).UserType(u"typed");
        User(form.Control(u"Box")).UserClick();
        User(form.Control(u"B")).UserClick();
        // The index counts from 0, so 1 picks "table".
        User(form.Control(u"List")).UserSelect(1);
        User(form.Control(u"OKBtn")).UserClick();
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    // Ending the run hides the window but keeps the form and its controls, so the values can still
    // be read and the form shown again below.
    EXPECT_FALSE(f->Window().Visible());
    EXPECT_EQ(f->Control(u"NameEdit").Text(), u"typed");
    EXPECT_TRUE(f->Control(u"Box").Checked());
    EXPECT_FALSE(f->Control(u"A").Checked());
    EXPECT_TRUE(f->Control(u"B").Checked());
    EXPECT_EQ(f->Control(u"List").Text(), u"table");
    EXPECT_EQ(f->Control(u"Count").Value(), 5);
    EXPECT_EQ(fx.Host.ModalRuns, std::vector<plat::String> { u"Test" });

    const struct {
        std::function<void(plat::THeadlessWindow&)> User;
        plat::TModalResult Result;
    } runs[] = {
        { [](plat::THeadlessWindow& W) { EXPECT_TRUE(W.InjectDialogKey(plat::vk::Return)); }, mrOk },
        { [](plat::THeadlessWindow& W) { EXPECT_TRUE(W.InjectDialogKey(plat::vk::Escape)); }, mrCancel },
        { [](plat::THeadlessWindow& W) { W.InjectClose(); }, mrCancel },
        // A user who walks away: the window is closed for them.
        { [](plat::THeadlessWindow&) { }, mrCancel },
    };
    // One user is queued for each run, and the same form is reused, so a result left from an
    // earlier run must not leak into the next.
    for (const auto& r : runs) {
        fx.Host.ModalUsers.push_back(r.User);
        EXPECT_EQ(f->ShowModal(), r.Result);
    }
}

TEST(RunFormTest, CloseQueryKeepsTheFormOpen)
{
    TFormFixture fx;
    auto f = fx.Make();
    std::vector<plat::TModalResult> asked;
    // The query sees the pending result in ModalResult. It refuses only OK with an empty name;
    // Cancel would pass whatever the edit holds.
    f->OnCloseQuery = [&](TQzForm& F, bool& CanClose) {
        asked.push_back(F.ModalResult());
        CanClose = F.ModalResult() != mrOk || !F.Control(u"NameEdit").Text().empty();
    };
    fx.Host.ModalUsers.push_back([](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        User(form.Control(u"NameEdit")).UserType(u"");
        User(form.Control(u"OKBtn")).UserClick();
        EXPECT_TRUE(W.Visible()) << "refused OK closed the form";
        // A refusal puts the result back to mrNone, so the run goes on and a later answer can end
        // it.
        EXPECT_EQ(form.ModalResult(), mrNone);
        User(form.Control(u"NameEdit")).UserType(u"x");
        W.InjectDialogKey(plat::vk::Return);
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    // Two entries: the refused click on OK, then the accepted Return.
    EXPECT_EQ(asked, (std::vector<plat::TModalResult> { mrOk, mrOk }));
}

TEST(RunFormTest, TabWalksTheControlsInTheOrderMade)
{
    TFormFixture fx;
    auto f = fx.Make();
    // Count sits between NameEdit and Box, so the first Tab has to skip it.
    f->Control(u"Count").SetEnabled(false);
    f->SetActiveControl(&f->Control(u"NameEdit"));
    std::vector<plat::String> walk;
    fx.Host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        auto focused = [&] {
            for (const auto& c : form.Controls())
                if (c->Host().Focused())
                    return c->Name;
            return plat::String(u"none");
        };
        walk.push_back(focused());
        // Labels and disabled controls are passed over; a radio group is
        // one stop; the last control leads back to the first.
        for (int i = 0; i < 6; ++i) {
            W.InjectDialogKey(plat::vk::Tab);
            walk.push_back(focused());
        }
        W.InjectDialogKey(plat::vk::Tab, plat::TShiftState { plat::ssShift });
        walk.push_back(focused());
        W.InjectDialogKey(plat::vk::Escape);
    });
    f->ShowModal();
    // The starting focus, six Tabs and one Shift+Tab make eight entries. B is missing because its
    // group is entered at the checked A, and the sixth Tab wraps to NameEdit, from where Shift+Tab
    // wraps back to CancelBtn.
    EXPECT_EQ(walk, (std::vector<plat::String> { u"NameEdit", u"Box", u"A", u"List", u"OKBtn", u"CancelBtn",
                        u"NameEdit", u"CancelBtn" }));
}

TEST(RunFormTest, DisabledControlsIgnoreTheUser)
{
    TFormFixture fx;
    auto f = fx.Make();
    f->Control(u"NameEdit").SetEnabled(false);
    f->Control(u"OKBtn").SetEnabled(false);
    fx.Host.ModalUsers.push_back([](plat::THeadlessWindow& W) {
        TQzForm& form = *TQzForm::FromWindow(W);
        User(form.Control(u"NameEdit")).UserType(u"typed");
        User(form.Control(u"OKBtn")).UserClick();
        // With the default button disabled, Return is reported as not handled and the form stays
        // open.
        EXPECT_FALSE(W.InjectDialogKey(plat::vk::Return));
        EXPECT_TRUE(W.Visible());
    });
    // The script never closes the form, so the result comes from the host closing the window when
    // the script returns.
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(f->Control(u"NameEdit").Text(), u"start");
}

TEST(RunFormTest, LocalizeTranslatesCaptionsByTheirKeys)
{
    TFormFixture fx;
    auto f = fx.Make();
    // The lookup key is the whole caption, ampersand included. Text without a translation is
    // returned as it came, which is why NameLabel keeps its caption.
    f->Localize([](const plat::String& K) { return K == u"&Embed" ? plat::String(u"&Einbetten") : K == u"Test" ? plat::String(u"Probe") : K; });
    EXPECT_EQ(f->Caption(), u"Probe");
    EXPECT_EQ(fx.Host.FindWindow(f->Window().Handle())->Title, u"Probe");
    EXPECT_EQ(f->Control(u"Box").Caption(), u"&Einbetten");
    EXPECT_EQ(f->Control(u"NameLabel").Caption(), u"&Name");
    // Names are not translated, so lookups by name work in any language.
    EXPECT_EQ(f->Control(u"Box").Name, u"Box");
}

TEST(RunFormTest, InputQueryAnswersFromTheScript)
{
    plat::THeadlessHost host;
    // An empty optional plays a cancelled prompt. The third call below finds no answer left and
    // fails the same way, and both leave the value alone.
    host.InputQueryAnswers = { plat::String(u"note"), std::nullopt };
    plat::String v = u"old";
    EXPECT_TRUE(host.InputQuery(u"Insert footnote", u"Footnote text:", v));
    EXPECT_EQ(v, u"note");
    EXPECT_FALSE(host.InputQuery(u"Insert footnote", u"Footnote text:", v));
    EXPECT_FALSE(host.InputQuery(u"C", u"P", v));
    EXPECT_EQ(v, u"note");
    // Failed queries are recorded too. This is an ASSERT because the lines below index into the
    // list.
    ASSERT_EQ(host.InputQueriesShown.size(), 3u);
    EXPECT_EQ(host.InputQueriesShown[0].Prompt, u"Footnote text:");
    // The record holds the text offered to the user, taken before the answer replaced it.
    EXPECT_EQ(host.InputQueriesShown[0].Value, u"old");
}

} // namespace
