#pragma once
// What the mail dialog keeps between runs: its entries in the user's
// settings under "Quillon\QZEMAILFORM" (platform/settings/usersettings.h),
// and the SMTP password in the keyring (platform/settings/secrets.h), never
// in the settings file.
//
// Values: "MAILTO" (the recipients used before, one a line), "MAILTO_LAST",
// "SUBJECT", "FORMAT" and "SENDVIA" (indexes as decimal text, 0 when not a
// number), "SAVE" ("TRUE"/"FALSE"; anything but "FALSE" keeps the account),
// and with SAVE: "FROM", "SMTP", "SMTPUSER", "SMTPPORT" (25 when not a
// number).

#include <vector>

#include "platform/text/ustring.h"

namespace qz {

struct TQzMailFormSettings {
    static constexpr const char16_t* Key = u"Quillon\\QZEMAILFORM";
    static constexpr const char16_t* PasswordName = u"SMTPPASS";

    std::vector<plat::String> Recipients;
    plat::String LastRecipient;
    plat::String Subject;
    int Format = 0; // 0 HTML, 1 PDF
    int SendVia = 0; // 0 the mail program, 1 SMTP
    bool SaveAccount = true;
    plat::String From;
    plat::String SMTPServer;
    plat::String SMTPUser;
    plat::String SMTPPassword;
    int SMTPPort = 25;

    // Reads what was kept; reading never fails: what could not be read
    // keeps its default, and when the keyring cannot give the password,
    // PasswordNotice tells the user why (it is empty otherwise).
    void Load();
    plat::String PasswordNotice;

    // Adds LastRecipient to Recipients when it is new, and writes the
    // values; without SaveAccount only "SAVE" = "FALSE" is written of the
    // account, whose earlier values stay. Errors of the settings file pass
    // on; a password the keyring could not keep raises
    // ESecretServiceUnavailable or ESecretStoreError after everything else
    // was written.
    void Save();
};

} // namespace qz
