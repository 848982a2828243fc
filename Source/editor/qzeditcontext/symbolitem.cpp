/*
 * Draws the symbol button and, on a click, runs the character map as a modal dialog and inserts
 * the character picked there as markup.
 */
#include "qzeditcontext/symbolitem.h"

#include "htmledit/htmleditor.h"
#include "qzeditactions/charmap.h"

namespace qz {

plat::String TQzEditContextSymbol::Render()
{
    Id = u"symbol";
    return u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\"><div "
           u"style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>";
}

void TQzEditContextSymbol::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    THtmlEditor& ed = Editor();
    TQzCharMap map(&ed.Host());
    // Cancelling the map leaves the document untouched.
    if (map.ShowModal())
        ed.AddHTMLAtCursor(QzSymbolSpanHTML(map.SymbolFont, map.Symbol));
}

} // namespace qz
