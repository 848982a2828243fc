#pragma once
// The report element "barcode": written out, it stands for the inline SVG
// of its symbol. Attributes: "code" (the text), "type" (a kind name without
// "bk", e.g. "code39", "Code-128B", "CodeEAN13"; Code 128 A when empty or
// unknown) and "height" (pixels, 20 when empty or 0). A code still holding
// "{" is a template expression left unfilled: the element then writes its
// children instead.

#include "htmlpars/tree/htmlnode.h"

namespace qz {

class TBarcodeElement : public THtmlNode {
public:
    TQzNodeClass ClassType() const override;
    void FastInnerHTML(TFastString& FS) override;
};

} // namespace qz
