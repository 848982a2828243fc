/*
 * Moves the mail dialog's fields to and from the user's settings, and the SMTP password to and
 * from the secret store. Load reads the dialog's values first, then the account unless SAVE is
 * "FALSE", and the password last, each store with its own error handling. Save finishes the
 * settings with UpdateFile before it turns to the secret store, which it leaves alone when
 * SaveAccount is off.
 */
#include "qzmail/mailsettings.h"

#include <algorithm>
#include <memory>

#include "platform/core/exceptions.h"
#include "platform/core/lists.h"
#include "platform/settings/secrets.h"
#include "platform/settings/usersettings.h"

namespace qz {

using namespace plat;

void TQzMailFormSettings::Load()
{
    PasswordNotice.clear();
    // Starts as true so that an error before SAVE was read still lets the password be looked up.
    bool save = true;
    try {
        TUserSettings s(Key);
        TStringList lines;
        lines.SetText(s.ReadString(u"MAILTO", String()));
        // Cleared only after MAILTO was read: if that read throws, the list held before stays.
        Recipients.clear();
        for (int i = 0; i < lines.Count(); ++i)
            Recipients.push_back(lines[i]);
        LastRecipient = s.ReadString(u"MAILTO_LAST", String());
        Subject = s.ReadString(u"SUBJECT", String());
        Format = StrToIntDef(s.ReadString(u"FORMAT", String()), 0);
        SendVia = StrToIntDef(s.ReadString(u"SENDVIA", String()), 0);
        save = s.ReadString(u"SAVE", String()) != u"FALSE";
        SaveAccount = save;
        if (!save)
            return;
        From = s.ReadString(u"FROM", String());
        SMTPServer = s.ReadString(u"SMTP", String());
        SMTPUser = s.ReadString(u"SMTPUSER", String());
        SMTPPort = StrToIntDef(s.ReadString(u"SMTPPORT", String()), 25);
    } catch (const Exception&) {
        // What was read so far stays, as the dialog's defaults stay for the
        // rest.
        if (!save)
            return;
    }
    try {
        String password;
        // When nothing is found, SMTPPassword keeps its value and no notice is set.
        if (SecretStore().Lookup(Key, PasswordName, password))
            SMTPPassword = std::move(password);
    } catch (const ESecretStoreError& e) {
        PasswordNotice = e.Message();
    }
}

void TQzMailFormSettings::Save()
{
    // This changes the list in memory too, so the dialog's own copy has the new recipient after
    // saving.
    if (!LastRecipient.empty() && std::find(Recipients.begin(), Recipients.end(), LastRecipient) == Recipients.end())
        Recipients.push_back(LastRecipient);
    TUserSettings s(Key);
    TStringList lines;
    for (const String& r : Recipients)
        lines.Add(r);
    String text = lines.Text();
    // The list's text ends its last line with CR LF as well; "a" and "b" are stored as "a\r\nb",
    // without an empty line at the end.
    if (text.ends_with(u"\r\n"))
        text.resize(text.size() - 2);
    s.WriteString(u"MAILTO", text);
    s.WriteString(u"MAILTO_LAST", LastRecipient);
    s.WriteString(u"SUBJECT", Subject);
    s.WriteString(u"FORMAT", IntToStr(Format));
    s.WriteString(u"SENDVIA", IntToStr(SendVia));
    if (!SaveAccount) {
        s.WriteString(u"SAVE", u"FALSE");
        s.UpdateFile();
        return;
    }
    s.WriteString(u"SAVE", u"TRUE");
    s.WriteString(u"FROM", From);
    s.WriteString(u"SMTP", SMTPServer);
    s.WriteString(u"SMTPUSER", SMTPUser);
    s.WriteString(u"SMTPPORT", IntToStr(SMTPPort));
    // A password some other program left in the file goes: it belongs in
    // the keyring alone.
    if (s.ValueExists(PasswordName))
        s.DeleteValue(PasswordName);
    s.UpdateFile();
    if (SMTPPassword.empty()) {
        try {
            // An empty password means that the kept one is to be forgotten, so a later Load does
            // not bring it back.
            SecretStore().Clear(Key, PasswordName);
        } catch (const ESecretServiceUnavailable&) {
            // Without a keyring no password was kept that could go.
        }
    } else
        SecretStore().Store(Key, PasswordName, u"SMTP password of the mail dialog", SMTPPassword);
}

} // namespace qz
