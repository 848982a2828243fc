#pragma once
// The character map: a modal window with a font list, a table of every
// character the chosen font has a glyph for (each cell with a large tooltip
// drawn by the table's own style sheet), a large preview of the chosen
// character, and OK and Cancel. The table covers the whole font, planes
// beyond the first too; a character is kept as one code point (two UTF-16
// units beyond U+FFFF) and inserted by its code point.

#include "htmlpanel/panel.h"

namespace qz {

class TQzFontCombo;
class TQzForm;

class TQzCharMap : public plat::TObject {
public:
    // Host nil: the process's window host.
    explicit TQzCharMap(plat::IWindowHost* AHost = nullptr);

    // Both owned by the dialog's form; nil outside ShowModal.
    TQzPanel* Map = nullptr;
    TQzPanel* Sym = nullptr;
    // The chosen character; empty until a cell is clicked.
    plat::String Symbol;
    // The family of the table.
    plat::String SymbolFont;
    // The dialog's font list; nil outside ShowModal.
    TQzFontCombo* FontCombo = nullptr;

    // Shows the dialog; true when OK closed it with a character chosen.
    bool ShowModal();
    // The map whose dialog shows now (the innermost); nil for none.
    static TQzCharMap* Showing();
    // The table of the family's characters (21 a row, from U+0021: the
    // controls and the space are left out); sets SymbolFont. A family that
    // is not installed shows the face that stands in for it; one whose
    // characters cannot be read gives an empty table. plat::EFontError
    // when no usable font is installed at all.
    plat::String GenerateMapHTML(const plat::String& FontName);
    // The code point of Symbol (a surrogate pair read as one); 0 when empty.
    char32_t SymbolCode() const;

    // The dialog's handlers.
    void FontComboChange(plat::TObject* Sender);
    void MapElementClick(TElement* Sender);
    void FormResize(plat::TObject* Sender);

    // The style sheet of the table and its tooltips.
    static const plat::String& MapStyles();
    // The family the dialog opens on: the symbol font when it is installed,
    // else the face fontconfig stands in for it with.
    static plat::String FirstFont();

private:
    plat::IWindowHost& FHost;
    TQzForm* FForm = nullptr;
    int FBottomHeight = 60, FTopHeight = 0, FClientWidth = 0, FClientHeight = 0;
    void Layout();
};

// What the symbol button inserts for a character of a font: a span in the
// font holding the character reference of its code point; empty for an
// empty Symbol.
plat::String QzSymbolSpanHTML(const plat::String& Font, const plat::String& Symbol);

} // namespace qz
