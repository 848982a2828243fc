#pragma once
// Shares repeated font styles of SVG output as CSS classes: each distinct
// combination of font-family, font-size, fill, font-weight and font-style
// gets one class ("f0", "f1" ...), so that a document carries one style
// block instead of the same attributes on every text.

#include <cstdint>

#include "htmlcss/styleset.h"
#include "platform/object.h"
#include "platform/ustring.h"
#include "qzdictionary/typeddictionary.h"
#include "qzutils/faststring.h"

namespace qz {

class TCSSStyleIndexerItem : public plat::TObject {
public:
    plat::String Key;
    plat::String CSSText;
    plat::String ClassName;
};

class TStyleIndexer {
public:
    TStyleIndexer();

    // The class of the five font properties of StyleSet, made on their
    // first use, and the five emptied in StyleSet; an empty ClassName, and
    // StyleSet left alone, when none of them is set.
    void IndexStyle(TCSSStyleSet& StyleSet, plat::String& ClassName);
    // ".name{rules}" and CR LF for every class.
    void WriteStyles(TFastString& Builder) const;
    plat::String AsString() const;

    TQzTypedObjectDictionary<TCSSStyleIndexerItem, &TCSSStyleIndexerItem::Key> Styles;
    int32_t Counter = 0;
};

} // namespace qz
