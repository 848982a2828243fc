/*
 * Typed access to a node's attributes, which are all kept as text. Getters fetch the text through
 * GetAttribute and parse it; setters format their value and pass it down to StoreAttr, where the
 * attribute set is created on first need and a write of an unchanged value stops. Dates and times
 * are built digit by digit from fixed-width fields and read back through masks.
 */
#include <array>

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/tree/node.h"
#include "htmlpars/tree/treeedits.h"
#include "platform/text/numfmt.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

const plat::String kEmpty;

// Zero-padded decimal digits; the date and time forms are fixed, so no
// locale setting reaches them.
void AddDigits(plat::String& s, int value, int digits)
{
    // Digits are collected lowest first and then appended in reverse. With value 7 and two digits
    // the buffer holds '7', '0' and the text gets "07". An unsigned 32-bit value needs at most ten
    // places, so `digits` must stay within the buffer's twelve.
    std::array<char16_t, 12> buf {};
    int n = 0;
    // Negative values are written as zero.
    unsigned v = value < 0 ? 0u : unsigned(value);
    // The body runs at least once, so that zero still yields a digit.
    do {
        buf[size_t(n++)] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    // Pads only: a value wider than `digits` keeps all its digits, so 12345 at width 4 stays
    // "12345".
    for (; n < digits; ++n)
        buf[size_t(n)] = u'0';
    while (n > 0)
        s += buf[size_t(--n)];
}

// "aaaa-bb-cc" with `FirstDigits` for the first field.
plat::String Fields(int First, int FirstDigits, char16_t Separator, int Second, int Third)
{
    plat::String s;
    AddDigits(s, First, FirstDigits);
    s += Separator;
    AddDigits(s, Second, 2);
    s += Separator;
    AddDigits(s, Third, 2);
    return s;
}

plat::String DateText(plat::TDateTime Value)
{
    int y, m, d;
    plat::DecodeDate(Value, y, m, d);
    return Fields(y, 4, u'-', m, d);
}

// Milliseconds are decoded but not written, so a stored time is cut to whole seconds.
plat::String TimeText(plat::TDateTime Value)
{
    int h, n, s, ms;
    plat::DecodeTime(Value, h, n, s, ms);
    return Fields(h, 2, u':', n, s);
}

plat::TDateTime ReadDateTime(const plat::String& Text, plat::StringView Mask)
{
    // Missing or empty text reads as 0 without reaching the mask parser.
    return Text.empty() ? 0 : StrToDateTimeMask(Text, Mask);
}

} // namespace

const plat::String& TQzNode::GetAttribute(plat::StringView Name) const
{
    // Returns a reference, so the fallback must be an object that outlives the call;
    // TQzNodeList::SortbyAttr keeps the addresses of these strings while it sorts.
    return FAttributes ? FAttributes->GetAttribute(Name) : kEmpty;
}

// The result tells whether anything was stored: false means the node is as it was.
bool TQzNode::StoreAttr(plat::StringView Name, plat::StringView Value)
{
    if (!FAttributes) {
        // An empty value does not bring an attribute set into being, but once a set exists, an
        // empty value under a new name is added to it.
        if (Value.empty())
            return false;
        CreateAttributes();
        FAttributes->Add(plat::String(Name), plat::String(Value));
        return true;
    }
    int i;
    if (FAttributes->Find(Name, i)) {
        if (FAttributes->GetValue(i) == Value)
            return false;
        FAttributes->SetValue(i, plat::String(Value));
        // Replacing a value in place is counted here as a tree edit, after the equality test, so
        // that rewriting the same value leaves the count alone.
        CountTreeEdit(this);
        return true;
    }
    FAttributes->Add(plat::String(Name), plat::String(Value));
    return true;
}

void TQzNode::SetAttr(plat::StringView Name, plat::StringView Value)
{
    StoreAttr(Name, Value);
}

bool TQzNode::SetAttribute(plat::StringView Name, plat::StringView Value)
{
    return StoreAttr(Name, Value);
}

bool TQzNode::HasAttribute(plat::StringView AttrName) const
{
    return FAttributes && FAttributes->Indexof(AttrName) >= 0;
}

bool TQzNode::HasAttributeValue(plat::StringView AttrName, plat::StringView AttrValue) const
{
    // On a node without an attribute set the comparison is with empty text, so asking for an empty
    // value gives true.
    return GetAttribute(AttrName) == AttrValue;
}

// Merges rather than replaces: names absent from the source keep their values, equal names are
// overwritten.
void TQzNode::CopyAttributesFrom(const TQzNode* Source)
{
    if (!Source || !Source->FAttributes)
        return;
    const TQzAttributes& from = *Source->FAttributes;
    for (int i = 0; i < from.Count(); ++i)
        SetAttr(from.GetName(i), from.GetValue(i));
}

int TQzNode::GetAttrI(plat::StringView AttrName) const
{
    return plat::StrToInt(GetAttribute(AttrName));
}

void TQzNode::SetAttrI(plat::StringView AttrName, int Value)
{
    SetAttr(AttrName, plat::IntToStr(Value));
}

double TQzNode::GetAttrF(plat::StringView AttrName) const
{
    return FastStrToFloat(GetAttribute(AttrName));
}

void TQzNode::SetAttrF(plat::StringView AttrName, double Value)
{
    // At most two decimals survive: 2.5 is stored as "2.5", 3.0 as "3". SetFloat does not use this
    // pattern.
    SetAttr(AttrName, plat::FormatFloatPattern(u"0.##", Value));
}

double TQzNode::GetFloat(plat::StringView AttrName) const
{
    return FastStrToFloat(GetAttribute(AttrName));
}

void TQzNode::SetFloat(plat::StringView AttrName, double Value)
{
    SetAttr(AttrName, plat::FloatToStr(Value));
}

bool TQzNode::GetAttrB(plat::StringView AttrName) const
{
    const plat::String& v = GetAttribute(AttrName);
    // The comparison is exact; any other text, "TRUE" or "yes" included, reads as false.
    return v == u"1" || v == u"true" || v == u"on";
}

void TQzNode::SetAttrB(plat::StringView AttrName, bool Value)
{
    SetAttr(AttrName, Value ? u"1" : u"0");
}

plat::TDateTime TQzNode::GetDate(plat::StringView AttrName) const
{
    return ReadDateTime(GetAttribute(AttrName), u"yyyy-mm-dd");
}

void TQzNode::SetDate(plat::StringView AttrName, plat::TDateTime Value)
{
    SetAttr(AttrName, DateText(Value));
}

plat::TDateTime TQzNode::GetDateTime(plat::StringView AttrName) const
{
    return ReadDateTime(GetAttribute(AttrName), u"yyyy-mm-dd hh:nn:ss");
}

void TQzNode::SetDateTime(plat::StringView AttrName, plat::TDateTime Value)
{
    SetAttr(AttrName, DateText(Value) + u'T' + TimeText(Value));
}

plat::TDateTime TQzNode::GetTime(plat::StringView AttrName) const
{
    return ReadDateTime(GetAttribute(AttrName), u"hh:nn:ss");
}

void TQzNode::SetTime(plat::StringView AttrName, plat::TDateTime Value)
{
    SetAttr(AttrName, TimeText(Value));
}

// ---------------------------------------------------------------- THtmlNode

void THtmlNode::SetStyleClass(const plat::String& Value)
{
    // An empty class clears the attribute, whereas SetSelfStyle passes an empty style on to be
    // stored.
    if (!Value.empty())
        SetAttribute(u"class", Value);
    else if (FAttributes)
        FAttributes->ClearAttr(u"class");
}

void THtmlNode::SetSelfStyle(const plat::String& Value)
{
    SetAttribute(u"style", Value);
}

} // namespace qz
