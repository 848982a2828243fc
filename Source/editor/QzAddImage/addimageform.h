#pragma once
// The "Insert image" dialog: a file or an address, an alignment (inline,
// left, right, or as the background of a block chosen from a list), an
// optional width and height, and whether a file's picture is embedded.
// Its controls carry the names and places of the form's design (96 DPI).

#include "htmlpanel/runform.h"

namespace qz {

class TAddImageForm {
public:
    explicit TAddImageForm(plat::IWindowHost& Host);

    TQzForm Form;
    TQzFormControl &Label1, &Label2, &FileNameEdit, &SelectFileBtn, &URLEdit, &RadioGroup1, &AlignInline, &AlignLeft,
        &AlignRight, &OKBtn, &CancelBtn, &Label3, &WidthEdit, &AlignBackground, &HeightEdit, &Label4, &ElementCombo,
        &EmbedBox;
    // The open-file dialog's filter.
    static constexpr const char16_t* FileFilter = u"Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All files|*.*";

    plat::TModalResult ShowModal() { return Form.ShowModal(); }

    // The block list shows exactly while "Set as background" is checked.
    void AlignBackgroundClick();
    // OK with both source fields enabled and blank keeps the form open.
    void FormCloseQuery(bool& CanClose);
    // The open-file dialog, starting with the file name field's name.
    void SelectFileBtnClick();
};

} // namespace qz
