/*
 * Writes a report node as the inline SVG of a symbol: its attributes are read at write time, the
 * level name becomes an enum value, and the encoded text goes straight to the output string.
 */
#include "qzqrcode/qrcodeelement.h"

#include "htmlpars/text/colors.h"

namespace qz {

using plat::String;

TQRCodeEcc QRCodeEccFromName(plat::StringView Name)
{
    // The key is built to equal an enum name: "low" gives "ecclow", which matches "eccLow" without
    // regard to case. An empty name leaves "ecc", which matches no entry.
    String n = u"ecc";
    for (char16_t c : Name)
        if (c != u'-')
            n += c;
    static constexpr std::pair<const char16_t*, TQRCodeEcc> names[] = {
        { u"eccMedium", TQRCodeEcc::eccMedium },
        { u"eccLow", TQRCodeEcc::eccLow },
        { u"eccHigh", TQRCodeEcc::eccHigh },
        { u"eccQuartile", TQRCodeEcc::eccQuartile },
    };
    for (const auto& [name, ecc] : names)
        if (plat::SameTextASCII(n, name))
            return ecc;
    return TQRCodeEcc::eccMedium;
}

TQzNodeClass TQRCodeElement::ClassType() const
{
    return NodeClassOf<TQRCodeElement>();
}

void TQRCodeElement::FastInnerHTML(TFastString& FS)
{
    const String& code = GetAttribute(u"code");
    if (code.find(u'{') != String::npos) {
        for (int i = 0; i < Count(); ++i)
            if (THtmlNode* c = GetNode(i))
                c->FastInnerHTML(FS);
        return;
    }
    const String& w = GetAttribute(u"width");
    // The default is taken before parsing, so an empty width never reaches StrToInt.
    const int width = w.empty() ? 100 : plat::StrToInt(w);
    const String& colour = GetAttribute(u"color");
    const uint32_t argb = colour.empty() ? 0xFF000000u : HTMLColorToARGB(colour);
    IQrCode qr = TQrCode::EncodeText(code, QRCodeEccFromName(GetAttribute(u"ecc")), QrCodePageForText(code));
    FS.Add(qr->ToSvgString(1, width, String(), GetAttribute(u"style"), argb));
}

} // namespace qz
