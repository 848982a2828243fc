#include "htmlcss/value/background.h"

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/valuereading.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

constexpr float kDirectionAngles[] = { 0, -90, 90, 180, -45, 45, -135, 135 };
static_assert(std::size(kDirectionAngles) == gsBottomRight + 1);

bool IsIdent(const TCSSToken& t, plat::StringView name)
{
    return t.CType == ctIdent && t.Name == name;
}

bool DirectionAt(const TCSSTokenSequence& TS, TGradientDirection& d)
{
    return !TS.Eof && TS.T->CType == ctIdent && TryNameToEnum(u"gs", TS.T->Name, CSSEnumType<TGradientDirection>(), d);
}

// Two sides named one after the other give the corner between them; other
// pairs keep the first.
TGradientDirection Corner(TGradientDirection a, TGradientDirection b)
{
    auto is = [&](TGradientDirection x, TGradientDirection y) { return (a == x && b == y) || (a == y && b == x); };
    if (is(gsTop, gsLeft))
        return gsTopLeft;
    if (is(gsTop, gsRight))
        return gsTopRight;
    if (is(gsLeft, gsBottom))
        return gsBottomLeft;
    if (is(gsRight, gsBottom))
        return gsBottomRight;
    return a;
}

void SetPercent(TMeasure& m, float v)
{
    m.SetValue(v);
    m.SetAuto(false);
    m.FMUnit = muPercent;
}

// The words that may stand before the colour stops of radial-gradient().
bool IsRadialShapeWord(const TCSSToken& t)
{
    if (t.CType != ctIdent)
        return false;
    for (plat::StringView w :
        { u"at", u"circle", u"ellipse", u"closest-side", u"closest-corner", u"farthest-side", u"farthest-corner" })
        if (plat::SameTextASCII(t.Name, w))
            return true;
    return false;
}

} // namespace

void TElementBackground::Parse(TCSSTokenSequence& TS)
{
    if (TS.Eof)
        return;
    // Vendor-prefixed words and functions; a negative number is a position.
    if ((TS.T->CType == ctIdent || TS.T->CType == ctFunction) && StrStartsWith(TS.T->Name, u"-"))
        return;
    Gradient.Stops.clear();
    // The tokens of the horizontal and vertical position, by index.
    int first = -1, second = -1;
    for (; !TS.Eof; TS.Next()) {
        TCSSToken& t = *TS.T;
        switch (t.CType) {
        case ctIdent: {
            if (t.Name == u"none") {
                Url.clear();
                return;
            }
            TBackgroundSize size;
            TBackgroundRepeat repeat;
            TBackgroundOrigin origin;
            TBackgroundAttachment attachment;
            if (TryNameToEnum(u"bs", t.Name, CSSEnumType<TBackgroundSize>(), size))
                Size = size;
            else if (TryNameToEnum(u"br", t.Name, CSSEnumType<TBackgroundRepeat>(), repeat)) {
                // background-repeat is applied by the painter.
            } else if (TryNameToEnum(u"bo", t.Name, CSSEnumType<TBackgroundOrigin>(), origin))
                Origin = origin;
            else if (TryNameToEnum(u"ba", t.Name, CSSEnumType<TBackgroundAttachment>(), attachment))
                Attachment = attachment;
            else if (t.Name == u"left" || t.Name == u"right")
                first = TS.Index;
            else if (t.Name == u"top" || t.Name == u"bottom" || t.Name == u"middle")
                second = TS.Index;
            else if (t.Name == u"center")
                (first < 0 ? first : second) = TS.Index;
            // Any other word is a colour: background-color has its own property.
            break;
        }
        case ctNumber:
        case ctDimension: (first < 0 ? first : second) = TS.Index; break;
        case ctURI:
            Url = plat::SameTextASCII(t.Name.View().substr(0, 5), u"data:") ? t.Name.Str() : URLDecodeUTF8(t.Name);
            break;
        case ctFunction:
            if (plat::SameTextASCII(t.Name, u"linear-gradient")) {
                if (!ParseLinearGradient(TS))
                    return;
            } else if (plat::SameTextASCII(t.Name, u"radial-gradient")) {
                if (!ParseRadialGradient(TS))
                    return;
            } else
                // rgb() colours, blur() and unknown functions: their
                // arguments are no positions.
                SkipFunction(TS);
            break;
        default: break; // percentages, hashes, commas
        }
    }
    auto decodeSlot = [&](TMeasure& m, int index, bool vertical) {
        TCSSTokenSequence at = TokenSequenceAt(TS, index);
        if (at.T->CType == ctNumber) {
            m.SetIntPixels(int(numtext::RoundHalfEven(at.T->AsFloat())));
            return;
        }
        if (vertical && at.T->Name == u"middle") {
            // Read as "center" from a copy: the tokens are the declaration's,
            // shared with the rule's other holders, and stay as written.
            TCSSToken center = *at.T;
            center.Name = u"center";
            TCSSTokenSequence copy;
            copy.InitStore(TCSSTokens { std::move(center) });
            m.Decode(copy);
            return;
        }
        m.Decode(at);
    };
    if (first >= 0)
        decodeSlot(PositionX, first, false);
    if (second >= 0)
        decodeSlot(PositionY, second, true);
}

bool TElementBackground::ParseLinearGradient(TCSSTokenSequence& TS)
{
    // A second gradient of the value replaces the first instead of adding
    // its stops to the first one's.
    Gradient.Stops.clear();
    Gradient.Radial = false;
    Gradient.Angle = 180;
    Gradient.Direction = gsBottom;
    if (!TS.Next() || !TS.Next())
        return true;
    const bool to = IsIdent(*TS.T, u"to");
    if (to && !TS.Next())
        return true;
    TGradientDirection d;
    if (DirectionAt(TS, d)) {
        Gradient.Direction = d;
        if (!TS.Next())
            return true;
        // Without "to" the old syntax names the side the gradient starts at.
        if (!to && Gradient.Direction == gsTop)
            Gradient.Direction = gsBottom;
        if (DirectionAt(TS, d)) {
            Gradient.Direction = Corner(Gradient.Direction, d);
            TS.Next();
        }
        Gradient.Angle = kDirectionAngles[Gradient.Direction];
    } else if (TS.T->CType == ctDimension && TS.T->MUnit == muDeg) {
        Gradient.Angle = TS.T->AsFloat();
        TS.Next();
    }
    return ParseColorStops(TS);
}

bool TElementBackground::ParseRadialGradient(TCSSTokenSequence& TS)
{
    Gradient.Stops.clear();
    Gradient.Radial = true;
    if (!TS.Next() || !TS.Next())
        return true;
    SetPercent(Gradient.CenterX, 50);
    SetPercent(Gradient.CenterY, 50);
    // Shape, size and centre come before the first comma, when they are
    // given at all: "radial-gradient(red, blue)" starts with its stops.
    const TCSSTokenType k = TS.T->CType;
    if (IsRadialShapeWord(*TS.T) || k == ctNumber || k == ctDimension || k == ctPercentage) {
        while (!TS.Eof && TS.T->CType != ctComma && TS.T->CType != ctClosePar) {
            if (IsIdent(*TS.T, u"at") && TS.Next()) {
                Gradient.CenterX.Decode(TS);
                if (TS.Next() && TS.T->CType != ctComma && TS.T->CType != ctClosePar)
                    Gradient.CenterY.Decode(TS);
                else
                    continue;
            }
            TS.Next();
        }
    }
    return ParseColorStops(TS);
}

bool TElementBackground::ParseColorStops(TCSSTokenSequence& TS)
{
    std::vector<TGradientStop>& stops = Gradient.Stops;
    bool ok = true;
    for (; !TS.Eof && TS.T->CType != ctClosePar; TS.Next()) {
        const TCSSTokenType k = TS.T->CType;
        if (k == ctIdent || k == ctHash || k == ctFunction) {
            uint32_t color = 0;
            if (!TS.ReadColor(color)) {
                ok = false;
                break;
            }
            TGradientStop stop;
            stop.Position.Init(Gradient.CenterX.Style);
            stop.Color = color;
            stops.push_back(stop);
            // rgba(...) is read whole; its numbers are no stop positions.
            if (k == ctFunction)
                SkipFunction(TS);
        } else if ((k == ctPercentage || k == ctDimension) && !stops.empty())
            stops.back().Position.Decode(TS);
    }
    const size_t n = stops.size();
    for (size_t j = 0; j < n; ++j)
        if (stops[j].Position.GetAuto())
            SetPercent(stops[j].Position, float(100.0 * double(j) / double(n > 1 ? n - 1 : 1)));
    return ok;
}

void TElementBackground::Assign(const TElementBackground& Source)
{
    Url = Source.Url;
    Gradient = Source.Gradient;
    Origin = Source.Origin;
    Attachment = Source.Attachment;
    SizeX = Source.SizeX;
    SizeY = Source.SizeY;
    PositionX = Source.PositionX;
    PositionY = Source.PositionY;
    Repeat = Source.Repeat;
    Size = Source.Size;
    BaseUrl = Source.BaseUrl;
}

void TElementBackground::Reset()
{
    Url.clear();
    LoadedUrl.clear();
    Gradient.Stops.clear();
}

} // namespace qz
