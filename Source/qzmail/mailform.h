#pragma once
// The modal "Send Mail" dialog of the print preview's e-mail command: the
// recipient (with the ones used before), subject, body, the attachment's
// format and the way to send, and the SMTP account on a second page. OK
// checks the required fields first; the entries are kept between runs in
// TQzMailFormSettings (the password in the keyring). It sends nothing: the
// caller reads the controls and calls the transport.
//
// The run-time forms have no tab control: two buttons above the pages
// switch between "E-Mail" and "Account Settings", the chosen one pressed
// in (disabled).

#include <utility>
#include <vector>

#include "htmlpanel/runform.h"
#include "qzmail/mailsettings.h"

namespace qz {

class TQzMailForm {
public:
    explicit TQzMailForm(plat::IWindowHost& AHost);

    // Loads the kept entries, shows the dialog modally and, when it closed
    // with OK, keeps them; whether it closed with OK. Errors of keeping
    // them (the settings file, the keyring) pass on.
    bool Execute();
    void LoadfromRegistry();
    void SavetoRegistry();
    // Only OK is checked; Cancel and the close box close at once.
    void FormCloseQuery(bool& CanClose);
    // An edit passes with a trimmed text that is not empty (else the red
    // error label tells), an editable combo with any text (else a message
    // box tells); other controls pass.
    bool ValidateField(TQzFormControl& Control, TQzFormControl& LabelControl);
    bool ValidateFields(const std::vector<std::pair<TQzFormControl*, TQzFormControl*>>& Pairs);
    // 0 the e-mail page, 1 the account page.
    void ShowPage(int Index);
    int ActivePage() const { return FPage; }

    TQzForm Form;
    TQzFormControl &EmailPage, &AccountPage;
    TQzFormControl &ToLabel, &ToCombo, &ConfirmBox, &SubjectLabel, &SubjectEdit, &BodyMemo, &AttachmentLabel,
        &FormatCombo, &SendViaLabel, &SendViaCombo;
    TQzFormControl &FromLabel, &FromEdit, &SMTPServerLabel, &SMTPServerEdit, &PortLabel, &PortEdit, &UserLabel,
        &UserEdit, &PasswordLabel, &PasswordEdit, &SaveSettingsCheck;
    TQzFormControl &ErrorLabel, &OkBtn, &CancelBtn;
    // The entries as last loaded or kept.
    TQzMailFormSettings Settings;

private:
    std::vector<TQzFormControl*> FPages[2];
    int FPage = 0;
};

} // namespace qz
