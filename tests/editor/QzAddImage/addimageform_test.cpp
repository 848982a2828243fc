// The "Insert image" dialog: its places at 96 and 144 DPI, the block list
// that follows "Set as background", the close query for blank sources and
// the file chooser that starts from the typed name.

#include <gtest/gtest.h>

#include "QzAddImage/QzAddImage.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

// Reaches the host control behind a form control, so that a test can act as the user on it. The
// cast is to a reference: a control whose host is of another kind throws std::bad_cast instead of
// giving null.
plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

TEST(AddImageForm, DesignPlacesScaleWithTheScreen)
{
    plat::THeadlessHost host;
    TAddImageForm f(host);
    EXPECT_EQ(f.Form.Caption(), u"Insert image");
    EXPECT_EQ(f.Form.Window().ClientWidth(), 548);
    EXPECT_EQ(f.Form.Window().ClientHeight(), 317);
    EXPECT_EQ(f.SelectFileBtn.Bounds(), plat::TRect(513, 33, 536, 55));
    EXPECT_EQ(f.OKBtn.Bounds(), plat::TRect(359, 284, 434, 309));
    EXPECT_TRUE(f.AlignInline.Checked());
    EXPECT_FALSE(f.ElementCombo.Visible());
    EXPECT_EQ(f.Form.DefaultButton(), &f.OKBtn);
    EXPECT_EQ(f.Form.CancelButton(), &f.CancelBtn);
    // The new DPI has to stand before the second form is built, as places are worked out from it:
    // the width 548 becomes 548 * 144 / 96 = 822.
    host.DPI = 144;
    TAddImageForm big(host);
    EXPECT_EQ(big.Form.Window().ClientWidth(), 822);
    EXPECT_EQ(big.EmbedBox.Bounds(), plat::TRect(420, 198, 686, 224));
}

TEST(AddImageForm, BlockListShowsWhileBackgroundIsChecked)
{
    plat::THeadlessHost host;
    TAddImageForm f(host);
    User(f.AlignBackground).UserClick();
    EXPECT_TRUE(f.ElementCombo.Visible());
    EXPECT_FALSE(f.AlignInline.Checked());
    User(f.AlignLeft).UserClick();
    EXPECT_FALSE(f.ElementCombo.Visible());
}

TEST(AddImageForm, OkNeedsASourceUnlessTheSourceIsFixed)
{
    const struct {
        const char16_t *File, *Url;
        bool Disabled, Closes;
    } cases[] = {
        { u"", u"", false, false },
        { u"  ", u" \t", false, false },
        { u"a.png", u"", false, true },
        { u"", u"example.org/a.png", false, true },
        // Editing an embedded picture: OK changes only its place and size.
        { u"", u"", true, true },
    };
    for (const auto& c : cases) {
        plat::THeadlessHost host;
        TAddImageForm f(host);
        // Set before the dialog opens, so that the close query already finds both sources fixed;
        // blank texts then pass.
        if (c.Disabled)
            f.FileNameEdit.SetEnabled(false), f.URLEdit.SetEnabled(false);
        bool stayed = false;
        // Queued before ShowModal, which returns only once the dialog has ended. Reading Visible
        // right after the OK click tells a refused close from an accepted one; a dialog that was
        // refused is expected to end with mrCancel.
        host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
            f.FileNameEdit.SetText(c.File);
            f.URLEdit.SetText(c.Url);
            User(f.OKBtn).UserClick();
            stayed = W.Visible();
        });
        const plat::TModalResult r = f.ShowModal();
        EXPECT_EQ(stayed, !c.Closes) << plat::StringToUTF8(c.File) << "|" << plat::StringToUTF8(c.Url);
        EXPECT_EQ(r, c.Closes ? mrOk : mrCancel);
    }
}

TEST(AddImageForm, FileChooserStartsFromTheTypedName)
{
    plat::THeadlessHost host;
    TAddImageForm f(host);
    f.FileNameEdit.SetText(u"old.png");
    // One answer serves two clicks: the first takes it, and the second finds none left, which
    // counts as a cancelled chooser.
    host.FileDialogAnswers = { u"/pics/new.jpg" };
    User(f.SelectFileBtn).UserClick();
    EXPECT_EQ(f.FileNameEdit.Text(), u"/pics/new.jpg");
    // Cancelled: the name stays.
    User(f.SelectFileBtn).UserClick();
    EXPECT_EQ(f.FileNameEdit.Text(), u"/pics/new.jpg");
}

} // namespace
