/*
 * Builds the dialog's controls at fixed places in the constructor and ties their events to three
 * handlers. The handlers keep no state of their own: they read the controls and answer by showing
 * or hiding the block list, filling in the file name, or refusing to close.
 */
#include "QzAddImage/addimageform.h"

namespace qz {

namespace {

// Counts every character up to U+0020 as blank, tabs and line breaks included. An empty string is
// blank; a no-break space is not.
bool Blank(const plat::String& S)
{
    for (char16_t c : S)
        if (c > u' ')
            return false;
    return true;
}

} // namespace

// Form must stay declared before the control references in the class: members are built in
// declaration order, and each Add call needs a finished Form.
TAddImageForm::TAddImageForm(plat::IWindowHost& Host)
    : Form(Host, u"AddImageForm", u"Insert image", 548, 317)
    , Label1(Form.AddLabel(u"Label1", u"File", 24, 16, 16, 13))
    , Label2(Form.AddLabel(u"Label2", u"or URL", 24, 72, 32, 13))
    , FileNameEdit(Form.AddEdit(u"FileNameEdit", 24, 35, 489, 21))
    , SelectFileBtn(Form.AddButton(u"SelectFileBtn", u"...", 513, 33, 23, 22))
    , URLEdit(Form.AddEdit(u"URLEdit", 24, 91, 512, 21))
    , RadioGroup1(Form.AddFrame(u"RadioGroup1", u"Align", 24, 132, 209, 149))
    , AlignInline(Form.AddRadio(u"AlignInline", u"Inline", 40, 157, 113, 17, 0, true))
    , AlignLeft(Form.AddRadio(u"AlignLeft", u"Left", 40, 180, 113, 17))
    , AlignRight(Form.AddRadio(u"AlignRight", u"Right", 40, 203, 113, 17))
    , OKBtn(Form.AddButton(u"OKBtn", u"OK", 359, 284, 75, 25, mrOk, true))
    , CancelBtn(Form.AddButton(u"CancelBtn", u"Cancel", 454, 284, 75, 25, mrCancel, false, true))
    , Label3(Form.AddLabel(u"Label3", u"Width", 280, 179, 28, 13))
    , WidthEdit(Form.AddSpin(u"WidthEdit", 326, 176, 97, 22, 0, 0, 0))
    , AlignBackground(Form.AddRadio(u"AlignBackground", u"Set as background", 40, 226, 113, 17))
    , HeightEdit(Form.AddSpin(u"HeightEdit", 326, 221, 97, 22, 0, 0, 0))
    , Label4(Form.AddLabel(u"Label4", u"Height", 277, 224, 31, 13))
    , ElementCombo(Form.AddCombo(u"ElementCombo", 72, 249, 105, 21))
    , EmbedBox(Form.AddCheck(u"EmbedBox", u"Embed image into document", 280, 132, 177, 17))
{
    // Matches the initial state, where Inline is the checked button.
    ElementCombo.SetVisible(false);
    // Both events run the same handler. It only copies the checked state, so running twice for one
    // click changes nothing.
    for (TQzFormControl* r : { &AlignInline, &AlignLeft, &AlignRight, &AlignBackground })
        r->OnClick = r->OnChange = [this](TQzFormControl&) { AlignBackgroundClick(); };
    SelectFileBtn.OnClick = [this](TQzFormControl&) { SelectFileBtnClick(); };
    Form.OnCloseQuery = [this](TQzForm&, bool& CanClose) { FormCloseQuery(CanClose); };
    Form.SetActiveControl(&FileNameEdit);
}

void TAddImageForm::AlignBackgroundClick() { ElementCombo.SetVisible(AlignBackground.Checked()); }

void TAddImageForm::FormCloseQuery(bool& CanClose)
{
    // Cancel passes whatever the fields hold, and so does OK once either field is disabled.
    if (Form.ModalResult() == mrOk && FileNameEdit.Enabled() && URLEdit.Enabled() && Blank(FileNameEdit.Text())
        && Blank(URLEdit.Text()))
        CanClose = false;
}

void TAddImageForm::SelectFileBtnClick()
{
    plat::String name = FileNameEdit.Text();
    // The name goes in as the starting choice and comes back as the chosen one; on False the field
    // keeps its text.
    if (Form.Host().OpenFileDialog(name, FileFilter))
        FileNameEdit.SetText(name);
}

} // namespace qz
