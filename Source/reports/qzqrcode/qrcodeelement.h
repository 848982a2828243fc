#pragma once
// The report element "qrcode": written out, it stands for the inline SVG of
// its symbol. Attributes: "code" (the text), "ecc" ("low", "medium",
// "quartile", "high"; medium when empty or unknown; a higher level is taken
// when the symbol has room for it), "width" (pixels, 100 when empty),
// "color" (the dark modules' colour, black when empty) and "style". A code
// still holding "{" is a template expression left unfilled: the element
// then writes its children instead.
//
// Text goes into the symbol as ISO-8859-1 when every character is in it,
// the standard's own character set, which every reader decodes; other text
// goes in as UTF-8, which readers recognise, rather than lose its
// characters to a code page that lacks them.

#include "htmlpars/tree/htmlnode.h"
#include "qzqrcode/qrcode.h"

namespace qz {

class TQRCodeElement : public THtmlNode {
public:
    TQzNodeClass ClassType() const override;
    void FastInnerHTML(TFastString& FS) override;
};

// "ecc" + Name with every "-" removed, letter case ignored; eccMedium when
// empty or unknown.
TQRCodeEcc QRCodeEccFromName(plat::StringView Name);

} // namespace qz
