#pragma once
// The base of the form fields (input, select, text area): the value, the
// disabled state and the text shown for the value, which the document's
// form values, its validity check and scripts read and write whatever the
// field's kind. A form field is a replaced element: its content is the
// field, not its children's boxes.

#include "htmldraw/element/element.h"

namespace qz {

class TBaseInputElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // Empty here; a field class gives its value.
    virtual plat::String Value();
    // Nothing here.
    virtual void SetValue(const plat::String& AValue);
    // False here.
    virtual bool Disabled();
    // Nothing here.
    virtual void SetDisabled(bool AValue);
    // The text to show for the value (a select shows the caption of its
    // selected option); Value here.
    virtual plat::String DisplayValue() { return Value(); }

    // The name the field reports its value under in the form values: its
    // "name" attribute (empty: the field takes no part).
    const plat::String& Name() const { return GetAttribute(u"name"); }

    bool IsReplacedElement() override { return true; }
};

} // namespace qz
