// The mail dialog on the GTK host, answered with xdotool as a person would:
// the recipient typed into the editable combo, OK pressed with Return while
// the subject is empty (the red label asks for it and the dialog stays),
// then the subject typed and Return again. QZ_SHOT_DIR, when set, receives
// the dialog's picture for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "qzmail/mailform.h"
#include "windowtest.h"
// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace qz {
namespace {

TEST(MailWindow, TypedEntriesAreCheckedOnOk)
{
    std::string config = (std::filesystem::temp_directory_path() / "qzmailwindow-XXXXXX").string();
    ASSERT_NE(mkdtemp(config.data()), nullptr);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    TQzMailForm form(Gtk());
    plat::String error;
    bool stayed = false;
    std::function<void()> user = [&] {
        plat::IHostWindow& w = form.Form.Window();
        if (!PumpUntil([&] { return w.Visible() && form.ToCombo.Host().Focused(); }))
            ADD_FAILURE() << "the recipient box has no focus";
        const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(plat::GtkWidgetOf(w))));
        Xdo("windowfocus --sync " + std::to_string(xid));
        Xdo("type --delay 10 anna@example.org");
        Xdo("key Return");
        PumpUntil([&] { return !form.ErrorLabel.Caption().empty(); });
        error = form.ErrorLabel.Caption();
        stayed = w.Visible();
        if (const char* dir = std::getenv("QZ_SHOT_DIR"))
            std::ofstream(std::string(dir) + "/mail-required.png", std::ios::binary)
                << plat::EncodePNG(CaptureScreen(ScreenRectOf(w)));
        // Nothing of the account is to be kept (no keyring here).
        form.SaveSettingsCheck.SetChecked(false);
        Xdo("type --delay 10 Figures");
        Xdo("key Return");
    };
    g_timeout_add(
        50,
        +[](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        &user);
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(error, u"Field Subject is required");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(form.ToCombo.Text(), u"anna@example.org");
    EXPECT_EQ(form.SubjectEdit.Text(), u"Figures");
    EXPECT_EQ(form.Settings.Recipients, std::vector<plat::String> { u"anna@example.org" });
    std::filesystem::remove_all(config);
}

} // namespace
} // namespace qz
