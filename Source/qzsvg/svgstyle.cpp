/*
 * Holds the SVG side of an element's computed style: it registers the SVG properties, reads their
 * values from CSS tokens and passes them from parent to child. RegisterSVGProperties puts the
 * names into the shared registry, whose IDs ApplyValue switches on. Reset sets the defaults,
 * Inherit copies the parent's values, and ApplyValue then lets own declarations replace them.
 * Paint, dash and text fields are stored here, while the opacities and the stroke width are looked
 * up as properties when asked for.
 */
#include "qzsvg/svgstyle.h"

#include <algorithm>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmldraw/document/document.h"
#include "qzsvg/svgbase.h"

namespace qz {

namespace {

// Compares case-sensitively, unlike KeywordNoCase, and is false at the end of the tokens.
bool Keyword(TCSSTokenSequence& TS, plat::StringView Word)
{
    return !TS.Eof && TS.T->CType == ctIdent && TS.T->Name.View() == Word;
}

bool KeywordNoCase(TCSSTokenSequence& TS, plat::StringView Word)
{
    return !TS.Eof && TS.T->CType == ctIdent && plat::SameTextASCII(TS.T->Name.View(), Word);
}

// A paint value: "none", "currentColor", a colour; "inherit" and words that
// name no colour leave the field as it is.
void ReadPaint(TCSSTokenSequence& TS, uint32_t& Field)
{
    if (TS.Eof)
        return;
    if (Keyword(TS, u"none")) {
        Field = ARGBNone;
        return;
    }
    if (KeywordNoCase(TS, u"currentcolor")) {
        Field = ARGBCurrentColor;
        return;
    }
    // Starts from the current value and is written back only on success, so an unreadable colour
    // changes nothing.
    uint32_t c = Field;
    if (TS.ReadColor(c))
        Field = c;
}

// Null when the style has no element or belongs to one outside SVG; callers test for that.
TSVGBaseElement* SVGOwner(const TSVGElementStyle& S)
{
    return dynamic_cast<TSVGBaseElement*>(S.Element());
}

} // namespace

TSVGElementStyle::TSVGElementStyle()
{
    BindMeasures();
}

void TSVGElementStyle::BindMeasures()
{
    // em units of the position attributes resolve against this style's font.
    for (TMeasure* m : { &StopOffset, &X, &Y, &DX, &DY, &StrokeDashOffset })
        m->Init(this);
}

// The base class handles its own properties first. The SVG part then works on a copy of the
// sequence, so resolving a variable or stepping on does not move the caller's position.
void TSVGElementStyle::ApplyValue(const TCSSValue& V, TCSSTokenSequence& TS)
{
    TElementStyle::ApplyValue(V, TS);
    if (V.Tokens.empty() || !V.Prop)
        return;
    TCSSTokenSequence T = TS;
    if (!T.Eof && T.T->IsFunction(u"var"))
        ResolveVariables(T);
    // Checked again, since a variable may have resolved to nothing.
    if (T.Eof)
        return;
    // Empty for anything but an identifier, so the keyword properties below then take their
    // default or keep their value.
    const plat::StringView word = T.T->CType == ctIdent ? T.T->Name.View() : plat::StringView();
    switch (V.Prop->ID) {
    case cspClipPath:
        // The clip reference is kept on the element and not in the style, so it is set only for
        // SVG elements.
        if (TSVGBaseElement* e = SVGOwner(*this))
            e->ClipPathId = ClipPathIdOf(T.T->CType == ctURI ? T.T->Name.View() : word);
        break;
    // Hyphens are dropped and capitals lowered before comparing. A word not listed leaves the
    // value as it was.
    case cspDominantBaseline: {
        plat::String w;
        for (char16_t c : word)
            if (c != u'-')
                w += char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
        if (w == u"auto")
            DominantBaseline = dbAuto;
        else if (w == u"alphabetic")
            DominantBaseline = dbAlphabetic;
        else if (w == u"central")
            DominantBaseline = dbCentral;
        else if (w == u"middle")
            DominantBaseline = dbMiddle;
        break;
    }
    case cspFill:
        // For a reference followed by red, FillUrl takes the reference and Fill becomes red.
        if (T.T->CType == ctURI) {
            FillUrl = plat::String(T.T->Name.View());
            FFillUrlInherited = false;
            // A colour after the reference paints when it names nothing;
            // without one nothing does.
            if (T.Next())
                ReadPaint(T, Fill);
            else
                Fill = ARGBNone;
        } else {
            // An own colour replaces a paint server inherited from above.
            if (FFillUrlInherited) {
                FillUrl.clear();
                FFillUrlInherited = false;
            }
            ReadPaint(T, Fill);
        }
        break;
    case cspFillRule: FillRule = word == u"evenodd" ? frEvenOdd : frNonZero; break;
    case cspStroke: ReadPaint(T, Stroke); break;
    case cspStopColor: ReadPaint(T, StopColor); break;
    case cspStopOpacity:
        // A percentage is scaled to a fraction, so 50% is stored as 0.5; a plain number is taken
        // as written.
        if (T.T->CType == ctNumber)
            StopOpacity = T.T->AsFloat();
        else if (T.T->CType == ctPercentage)
            StopOpacity = T.T->AsFloat() / 100;
        break;
    case cspStrokeDasharray:
        // Only the numbers are kept and units are dropped, so 5, 5px and 5% each store 5.
        StrokeDashArray.clear();
        // "none" (or any word) is no dash pattern.
        for (const TCSSToken& t : T.Tokens().subspan(size_t(T.Position())))
            if (t.CType == ctNumber || t.CType == ctDimension || t.CType == ctPercentage)
                StrokeDashArray.push_back(t.AsFloat());
        // An odd list repeats itself, so that dashes and gaps alternate.
        if (StrokeDashArray.size() % 2 == 1) {
            // The count is fixed before the loop because the list grows inside it; testing against
            // the live size would never end. The list 5 3 2 becomes 5 3 2 5 3 2.
            const size_t n = StrokeDashArray.size();
            for (size_t i = 0; i < n; ++i)
                StrokeDashArray.push_back(StrokeDashArray[i]);
        }
        // A pattern without a positive length would draw no dash or gap, so it is cleared and the
        // stroke is solid. A list such as 0 4 stays.
        if (std::all_of(StrokeDashArray.begin(), StrokeDashArray.end(), [](float f) { return f <= 0; }))
            StrokeDashArray.clear();
        break;
    case cspStrokeDashoffset: StrokeDashOffset.Decode(T); break;
    case cspStrokeLinejoin:
        StrokeLineJoin = word == u"bevel" ? TQzLineJoin::ljBevel
            : word == u"round"            ? TQzLineJoin::ljRound
                                          : TQzLineJoin::ljMiter;
        break;
    case cspStrokeLinecap:
        StrokeLineCap = word == u"square" ? TQzLineCap::lcSquare
            : word == u"round"            ? TQzLineCap::lcRound
                                          : TQzLineCap::lcFlat;
        break;
    case cspShapeRendering: ShapeRendering = word == u"crispEdges" ? srCrispEdges : srDefault; break;
    // Other words leave the anchor as it was inherited.
    case cspTextAnchor:
        if (word == u"end")
            TextAnchor = taEnd;
        else if (word == u"middle")
            TextAnchor = taMiddle;
        else if (word == u"start")
            TextAnchor = taStart;
        break;
    default: break;
    }
}

bool TSVGElementStyle::SameAs(TBaseElementStyle& S, bool Force)
{
    if (!TElementStyle::SameAs(S, Force))
        return false;
    // A forced comparison ends with what the base class has compared.
    if (Force)
        return true;
    auto* o = dynamic_cast<TSVGElementStyle*>(&S);
    if (!o)
        return false;
    return Fill == o->Fill && Stroke == o->Stroke && FillUrl == o->FillUrl && SameSingle(FillOpacity(), o->FillOpacity())
        && SameSingle(StrokeWidth().FValue, o->StrokeWidth().FValue)
        && SameSingle(StrokeOpacity(), o->StrokeOpacity());
}

// Copies by hand the fields that live outside the property registry's own inheritance.
void TSVGElementStyle::Inherit(TBaseElementStyle& Parent)
{
    TElementStyle::Inherit(Parent);
    if (auto* p = dynamic_cast<TSVGElementStyle*>(&Parent)) {
        Fill = p->Fill;
        FillRule = p->FillRule;
        Stroke = p->Stroke;
        TextAnchor = p->TextAnchor;
        DominantBaseline = p->DominantBaseline;
        // Copied piece by piece, so that the measure's Style pointer stays on this style and does
        // not end up on the parent's.
        StrokeDashOffset.FValue = p->StrokeDashOffset.FValue;
        StrokeDashOffset.FMUnit = p->StrokeDashOffset.FMUnit;
        StrokeDashOffset.Flags = p->StrokeDashOffset.Flags;
        StrokeDashArray = p->StrokeDashArray;
        ShapeRendering = p->ShapeRendering;
        // A fill that names a paint server is inherited as SVG inherits
        // paint: a group's gradient fills the shapes in it.
        if (FillUrl.empty() && !p->FillUrl.empty()) {
            // The flag marks the reference as the parent's, so that ApplyValue can drop it when
            // the element declares a colour of its own.
            FillUrl = p->FillUrl;
            FFillUrlInherited = true;
        }
    }
    if (SVGOwner(*this)) {
        // SVG content is zoomed once, by its svg element, and never wraps.
        Zoom = 1;
        WhiteSpace = wsNowrap;
    }
}

// Returns the SVG fields to their defaults ahead of a new cascade. The inherited mark is cleared
// together with the reference it describes.
void TSVGElementStyle::Reset()
{
    TElementStyle::Reset();
    StopOpacity = 1;
    Stroke = 0;
    Fill = 0;
    FillUrl.clear();
    FFillUrlInherited = false;
    StrokeDashArray.clear();
    StopColor = 0;
    TextAnchor = taStart;
    FillRule = frNonZero;
    DominantBaseline = dbAuto;
    StrokeLineJoin = TQzLineJoin::ljMiter;
    StrokeLineCap = TQzLineCap::lcFlat;
    ShapeRendering = srDefault;
    // The position attributes are the element's, read once from its
    // attributes: a new cascade keeps them.
    for (TMeasure* m : { &StopOffset, &X, &Y, &DX, &DY, &StrokeDashOffset })
        m->Style = this;
}

int TSVGElementStyle::ApplyTransitions()
{
    TElement* e = Element();
    // A paged surface skips the transitions and reports 0.
    if (e && e->Document && e->Document->Surface && e->Document->Surface->Paged())
        return 0;
    return TElementStyle::ApplyTransitions();
}

// Falls back to 1 when the property is not set, and caps larger values: 1.5 gives 1.
float TSVGElementStyle::FillOpacity() const
{
    float v = 1;
    if (!GetNumberProp(cspFillOpacity, v, true, true))
        v = 1;
    return std::min(v, 1.0f);
}

float TSVGElementStyle::StrokeOpacity() const
{
    float v = 1;
    if (!GetNumberProp(cspStrokeOpacity, v, true, true))
        v = 1;
    return v;
}

// Starts as an auto measure, which is what callers get if the lookup leaves it untouched. The
// element's InnerWidth goes along by pointer, or null when the style has no element.
TMeasure TSVGElementStyle::StrokeWidth()
{
    TMeasure m = AutoMeasure(this);
    TElement* e = Element();
    GetMeasureProp(cspStrokeWidth, m, e ? &e->InnerWidth : nullptr, true, true);
    return m;
}

// May be called repeatedly: fill being registered under its own name stands for the whole table.
void RegisterSVGProperties()
{
    TCSSPropRegistry& r = CSSPropRegistry();
    if (TCSSPropRec* p = r.FindID(cspFill); p && p->Name == u"fill")
        return;
    struct TRec {
        const char16_t* Name;
        TCSSProperty ID;
        TCSSPropertyType Kind;
        bool Inherited;
        float Default;
    };
    // Fill, stroke, text-anchor and several others are marked as not inherited although children
    // do receive them: TSVGElementStyle::Inherit copies those fields itself. The two opacities
    // have no field there and rely on the registry. A new property with a field of its own also
    // needs its case in ApplyValue.
    static constexpr TRec kRecs[] = {
        { u"clip-path", cspClipPath, cptComplex, false, 0 },
        { u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0 },
        { u"fill", cspFill, cptComplex, false, 0 },
        { u"fill-opacity", cspFillOpacity, cptNumber, true, 1 },
        { u"fill-rule", cspFillRule, cptEnum, false, 0 },
        { u"stroke", cspStroke, cptComplex, false, 0 },
        { u"stroke-width", cspStrokeWidth, cptLength, false, 0 },
        { u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1 },
        { u"stop-color", cspStopColor, cptColor, false, 0 },
        { u"stop-opacity", cspStopOpacity, cptNumber, false, 1 },
        { u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0 },
        { u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0 },
        { u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0 },
        { u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0 },
        { u"shape-rendering", cspShapeRendering, cptEnum, false, 0 },
        { u"text-anchor", cspTextAnchor, cptEnum, false, 0 },
    };
    for (const TRec& rec : kRecs)
        r.Add(rec.Name, rec.ID, rec.Kind, prOwnWidth, rec.Inherited, false, rec.Default);
}

} // namespace qz
