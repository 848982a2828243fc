#pragma once
// The "Text Editor" dialog of the print preview: one recorded text of a
// page with its bold, italic and underline state and its colour. The size
// and font boxes only change how the memo shows the text; they are not
// written back (the recording keeps its font and size).
//
// The run-time forms have no tool bar: the three style buttons are check
// boxes, and the colour button opens the desktop's colour chooser, the
// memo's text showing the colour chosen. The host's memo takes a font
// name, size and colour but no bold or italic, so those show in the check
// boxes alone; MemoFontStyle holds what the memo would show.

#include <cstdint>

#include "htmlcss/value/fontstyles.h"
#include "htmlpanel/runform.h"

namespace qz {

class TQzMetaTextRec;

class TQzTextEditForm {
public:
    explicit TQzTextEditForm(plat::IWindowHost& AHost);

    // The faces of the installed fonts, sorted, into the font-name box.
    void GetFontNames();
    // Color is $AARRGGBB; its alpha is dropped.
    void SetColor(uint32_t Color);
    void ColorBtnClick();
    // Any style control changed: the memo takes the style, the size box
    // (pixels) as points, and the font name when one is given.
    void BoldBtnClick();

    // Fills the dialog from R, shows it and on OK writes the text and, when
    // a style control was used, the style flags and colour into R alone;
    // whether it closed with OK.
    bool Edit(TQzMetaTextRec& R);

    TQzForm Form;
    TQzFormControl &BoldBtn, &ItalicBtn, &UnderlineBtn, &FontSizeCombo, &FontNameCombo, &ColorBtn, &Memo1, &Button1,
        &Button2;
    bool StyleChanged = false;
    // $00RRGGBB.
    uint32_t SelectedColor = 0;
    // What the memo shows the text in.
    TQzFontStyles MemoFontStyle;
    int MemoFontSize = 8;
    plat::String MemoFontName = u"Tahoma";
};

} // namespace qz
