#include "qzbarcode/barcodeelement.h"

#include "qzbarcode/barcode.h"

namespace qz {

using plat::String;

TQzNodeClass TBarcodeElement::ClassType() const
{
    return NodeClassOf<TBarcodeElement>();
}

void TBarcodeElement::FastInnerHTML(TFastString& FS)
{
    const String& code = GetAttribute(u"code");
    if (code.find(u'{') != String::npos) {
        for (int i = 0; i < Count(); ++i)
            if (THtmlNode* c = GetNode(i))
                c->FastInnerHTML(FS);
        return;
    }
    TBarCode bc;
    const String& h = GetAttribute(u"height");
    int height = h.empty() ? 0 : plat::StrToInt(h);
    if (height == 0)
        height = 20;
    FS.Add(bc.AsSVG(BarcodeKindFromName(GetAttribute(u"type")), code, 0, 0, height));
}

} // namespace qz
