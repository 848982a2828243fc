/*
 * Builds the mail dialog's controls, moves the entries between them and Settings, and holds OK
 * back until the required fields are filled. Both pages' controls live on one form in the same
 * area, so FPages records which control belongs to which page and ShowPage makes one group visible
 * at a time. Execute is the usual path: load, show modally, store after OK. On closing,
 * FormCloseQuery picks the fields to check, and a failing field brings its own page to the front.
 */
#include "qzmail/mailform.h"

#include "platform/text/format.h"

namespace qz {

using plat::String;

namespace {

// The pages' controls sit below the two page buttons.
constexpr int kTop = 32;

} // namespace

// The reference members bind to controls that Form creates, so Form has to stay declared before
// them: members are initialised in declaration order. The handlers set below capture this, so the
// dialog must stay at its address while the form can call them.
TQzMailForm::TQzMailForm(plat::IWindowHost& AHost)
    : Form(AHost, u"QzMailForm", u"Send Mail", 676, 503 + kTop)
    , EmailPage(Form.AddButton(u"EmailPage", u"E-Mail", 8, 6, 110, 24))
    , AccountPage(Form.AddButton(u"AccountPage", u"Account Settings", 120, 6, 130, 24))
    , ToLabel(Form.AddLabel(u"ToLabel", u"To", 16, kTop + 16, 200, 13))
    , ToCombo(Form.AddEditCombo(u"ToCombo", 16, kTop + 35, 426, 21))
    , ConfirmBox(Form.AddCheck(u"ConfirmBox", u"Confirm receipt", 475, kTop + 37, 170, 17))
    , SubjectLabel(Form.AddLabel(u"SubjectLabel", u"Subject", 16, kTop + 72, 200, 13))
    , SubjectEdit(Form.AddEdit(u"SubjectEdit", 16, kTop + 91, 633, 21))
    , BodyMemo(Form.AddMemo(u"BodyMemo", 16, kTop + 136, 633, 225))
    , AttachmentLabel(Form.AddLabel(u"AttachmentLabel", u"Attachment", 16, kTop + 374, 200, 13))
    , FormatCombo(Form.AddCombo(u"FormatCombo", 16, kTop + 393, 145, 21, { u"HTML", u"PDF" }))
    , SendViaLabel(Form.AddLabel(u"SendViaLabel", u"Send via", 512, kTop + 374, 137, 13))
    , SendViaCombo(Form.AddCombo(u"SendViaCombo", 512, kTop + 393, 137, 21, { u"MAPI", u"SMTP" }))
    , FromLabel(Form.AddLabel(u"FromLabel", u"From", 16, kTop + 16, 200, 13))
    , FromEdit(Form.AddEdit(u"FromEdit", 16, kTop + 35, 521, 21))
    , SMTPServerLabel(Form.AddLabel(u"SMTPServerLabel", u"SMTP Server", 16, kTop + 80, 200, 13))
    , SMTPServerEdit(Form.AddEdit(u"SMTPServerEdit", 16, kTop + 99, 401, 21))
    , PortLabel(Form.AddLabel(u"PortLabel", u"Port", 450, kTop + 80, 80, 13))
    , PortEdit(Form.AddSpin(u"PortEdit", 449, kTop + 99, 87, 22, 0, 0, 25))
    , UserLabel(Form.AddLabel(u"UserLabel", u"User", 16, kTop + 136, 177, 13))
    , UserEdit(Form.AddEdit(u"UserEdit", 16, kTop + 155, 177, 21))
    , PasswordLabel(Form.AddLabel(u"PasswordLabel", u"Password", 216, kTop + 136, 169, 13))
    , PasswordEdit(Form.AddEdit(u"PasswordEdit", 215, kTop + 155, 169, 21))
    , SaveSettingsCheck(Form.AddCheck(u"SaveSettingsCheck", u"Save Settings", 16, kTop + 216, 200, 17))
    , ErrorLabel(Form.AddLabel(u"ErrorLabel", u"", 4, kTop + 463 + 16, 420, 13))
    , OkBtn(Form.AddButton(u"OkBtn", u"OK", 676 - 246 + 74, kTop + 463 + 8, 75, 25, mrOk, true))
    , CancelBtn(Form.AddButton(u"CancelBtn", u"Cancel", 676 - 246 + 158, kTop + 463 + 8, 75, 25, mrCancel, false, true))
{
    // ShowPage touches only what these lists hold, and the pages overlap, so a new page control
    // left out would show through on the other page. The page buttons, ErrorLabel, OkBtn and
    // CancelBtn are left out because they serve both pages.
    FPages[0] = { &ToLabel, &ToCombo, &ConfirmBox, &SubjectLabel, &SubjectEdit, &BodyMemo, &AttachmentLabel,
        &FormatCombo, &SendViaLabel, &SendViaCombo };
    FPages[1] = { &FromLabel, &FromEdit, &SMTPServerLabel, &SMTPServerEdit, &PortLabel, &PortEdit, &UserLabel,
        &UserEdit, &PasswordLabel, &PasswordEdit, &SaveSettingsCheck };
    // Item 0 is HTML here and MAPI below. Settings keeps these indexes, so reordering the items
    // would change the meaning of stored values.
    FormatCombo.SetItemIndex(0);
    SendViaCombo.SetItemIndex(0);
    PasswordEdit.Host().SetPasswordChar(u'*');
    ErrorLabel.Host().SetFont(Form.FontName(), 8, 0xFFFF0000);
    EmailPage.OnClick = [this](TQzFormControl&) { ShowPage(0); };
    AccountPage.OnClick = [this](TQzFormControl&) { ShowPage(1); };
    Form.OnCloseQuery = [this](TQzForm&, bool& CanClose) { FormCloseQuery(CanClose); };
    // Has to follow the filling of FPages. ToCombo is on page 0, so it is visible when it becomes
    // the active control.
    ShowPage(0);
    Form.SetActiveControl(&ToCombo);
}

void TQzMailForm::ShowPage(int Index)
{
    // Any index but 1 falls back to the e-mail page, so FPage is always a valid index: 7 gives 0.
    FPage = Index == 1 ? 1 : 0;
    for (int p = 0; p < 2; ++p)
        for (TQzFormControl* c : FPages[p])
            c->SetVisible(p == FPage);
    EmailPage.SetEnabled(FPage != 0);
    AccountPage.SetEnabled(FPage != 1);
}

bool TQzMailForm::Execute()
{
    // Overwrites recipient, subject, format and way of sending on each run, so a caller's own
    // values for them do not survive. BodyMemo and ConfirmBox are not loaded and keep theirs.
    LoadfromRegistry();
    if (Form.ShowModal() != mrOk)
        return false;
    SavetoRegistry();
    return true;
}

void TQzMailForm::LoadfromRegistry()
{
    Settings.Load();
    // The list goes in before the text, so the last recipient is what the edit part ends up
    // showing.
    ToCombo.SetItems(Settings.Recipients);
    ToCombo.SetText(Settings.LastRecipient);
    SubjectEdit.SetText(Settings.Subject);
    // A stored value other than 1 selects item 0, so 5 gives HTML.
    FormatCombo.SetItemIndex(Settings.Format == 1 ? 1 : 0);
    SendViaCombo.SetItemIndex(Settings.SendVia == 1 ? 1 : 0);
    SaveSettingsCheck.SetChecked(Settings.SaveAccount);
    // Without the flag the account fields keep what they already hold.
    if (Settings.SaveAccount) {
        FromEdit.SetText(Settings.From);
        SMTPServerEdit.SetText(Settings.SMTPServer);
        UserEdit.SetText(Settings.SMTPUser);
        PasswordEdit.SetText(Settings.SMTPPassword);
        PortEdit.SetValue(Settings.SMTPPort);
    }
    // The keyring could not give the password: the user is told why the
    // field is empty.
    ErrorLabel.SetCaption(Settings.PasswordNotice);
}

void TQzMailForm::SavetoRegistry()
{
    Settings.LastRecipient = ToCombo.Text();
    Settings.Subject = SubjectEdit.Text();
    // A negative index means no selection and is stored as 0.
    Settings.Format = FormatCombo.ItemIndex() < 0 ? 0 : FormatCombo.ItemIndex();
    Settings.SendVia = SendViaCombo.ItemIndex() < 0 ? 0 : SendViaCombo.ItemIndex();
    Settings.SaveAccount = SaveSettingsCheck.Checked();
    // The account fields are copied even when SaveAccount is off, so Settings still has them for
    // this send.
    Settings.From = FromEdit.Text();
    Settings.SMTPServer = SMTPServerEdit.Text();
    Settings.SMTPUser = UserEdit.Text();
    Settings.SMTPPassword = PasswordEdit.Text();
    Settings.SMTPPort = PortEdit.Value();
    Settings.Save();
    // Shows the recipients as Save left them, then puts the text back.
    ToCombo.SetItems(Settings.Recipients);
    ToCombo.SetText(Settings.LastRecipient);
}

void TQzMailForm::FormCloseQuery(bool& CanClose)
{
    if (Form.ModalResult() != mrOk)
        return;
    // Checking stops at the first failure, so this order is the order in which the user is led
    // through the fields.
    std::vector<std::pair<TQzFormControl*, TQzFormControl*>> pairs { { &ToCombo, &ToLabel },
        { &SubjectEdit, &SubjectLabel } };
    // Index 1 is SMTP. With MAPI an empty account page passes.
    if (SendViaCombo.ItemIndex() == 1)
        pairs.insert(pairs.end(),
            { { &FromEdit, &FromLabel }, { &SMTPServerEdit, &SMTPServerLabel }, { &UserEdit, &UserLabel },
                { &PasswordEdit, &PasswordLabel } });
    CanClose = ValidateFields(pairs);
}

bool TQzMailForm::ValidateFields(const std::vector<std::pair<TQzFormControl*, TQzFormControl*>>& Pairs)
{
    // Clears the message of an earlier attempt, and any password notice from loading.
    ErrorLabel.SetCaption(String());
    for (const auto& [control, label] : Pairs)
        if (!ValidateField(*control, *label))
            return false;
    return true;
}

bool TQzMailForm::ValidateField(TQzFormControl& Control, TQzFormControl& LabelControl)
{
    const String message = plat::Format(u"Field %s is required", { StripAccessMark(LabelControl.Caption()) });
    switch (Control.Kind) {
    case fckEdit:
        if (!plat::Trim(Control.Text()).empty())
            return true;
        ErrorLabel.SetCaption(message);
        break;
    case fckEditCombo:
        if (!Control.Text().empty())
            return true;
        Form.Host().MessageBox(message, Form.Caption(), plat::mbOK);
        break;
    default:
        return true;
    }
    // The field to fill is shown and takes the focus.
    for (int p = 0; p < 2; ++p)
        for (TQzFormControl* c : FPages[p])
            if (c == &Control)
                ShowPage(p);
    // Comes after the page switch, since the control may have been on the hidden page: an empty
    // From with SMTP chosen opens page 1 first.
    Control.Host().SetFocus();
    return false;
}

} // namespace qz
