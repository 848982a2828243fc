/*
 * Gives form fields neutral defaults: an empty value, not disabled, and setters that drop whatever
 * they are given.
 */
#include "htmldraw/forms/baseinput.h"

namespace qz {

TQzNodeClass TBaseInputElement::ClassType() const
{
    return ElementClassOf<TBaseInputElement>();
}

plat::String TBaseInputElement::Value()
{
    return {};
}

void TBaseInputElement::SetValue(const plat::String& AValue)
{
    (void)AValue;
}

bool TBaseInputElement::Disabled()
{
    return false;
}

void TBaseInputElement::SetDisabled(bool AValue)
{
    (void)AValue;
}

} // namespace qz
