#include "htmlcss/style/elementstyle.h"
#include "htmlcss/style/elementstyle_p.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "htmlcss/value/background.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/parse/csstokensequence.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

using detail::CopyMeasure;
using detail::IdOf;
using detail::OrdinalOf;
using detail::ValueCursor;

namespace {

constexpr uint32_t kZIndexLimit = 100000000;

float Number(const TCSSValue& V)
{
    return V.Tokens.empty() ? 0.0f : V.CompiledFloat();
}

bool IsFunction(const TCSSTokenSequence& TS, plat::StringView name)
{
    return !TS.Eof && TS.T->CType == ctFunction && plat::SameTextASCII(TS.T->Name, name);
}

} // namespace

bool SameSingle(float a, float b)
{
    const float tolerance = std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

int32_t RoundToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(numtext::RoundHalfEven(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

TMeasure AutoMeasure(TMeasureContext* Style)
{
    TMeasure m;
    m.Init(Style);
    return m;
}

TBaseElementStyle::TBaseElementStyle() = default;

TBaseElementStyle::~TBaseElementStyle()
{
    if (Transitions)
        Transitions->FreeListObjects();
}

TBaseElementStyle* TBaseElementStyle::ParentStyle() const
{
    if (!FElement)
        return nullptr;
    TStyleElement* parent = FElement->ParentElement();
    return parent ? parent->BaseStyle() : nullptr;
}

bool TBaseElementStyle::InheritMark(const TCSSValue& V)
{
    return V.IsInherit || (!V.Tokens.empty() && V.Compiled() == kCSSInheritMark);
}

// ---------------------------------------------------------------------------
// The cascade

void TBaseElementStyle::Reset()
{
    if (FBackground)
        FBackground->Reset();
    fDisplay = dsInline;
    fPosition = epStatic;
    ZIndex = 0;
    Clear = 0;
    CalculatedTextStyle = {};
    WhiteSpace = wsNormal;
    CalculatedWordBreak = wbNormal;
    CalculatedDirection = cdLTR;
    CalculatedOpacity = 0;
    Visibility = cvVisible;
    Zoom = 1;
    if (Animation)
        Animation->Declared = false;
}

void TBaseElementStyle::Inherit(TBaseElementStyle& s)
{
    if (s.Zoom != 1)
        Zoom = s.Zoom;
    if (FElement && FElement->IgnoreTagCase() && FElement->StyleTagName() == u"table") {
        CalculatedDirection = s.CalculatedDirection;
        return;
    }
    WhiteSpace = s.WhiteSpace;
    // Inherited, as CSS has it: a hidden box's inline content is hidden
    // unless it says otherwise.
    Visibility = s.Visibility;
    CalculatedWordBreak = s.CalculatedWordBreak;
    CalculatedTextStyle = s.CalculatedTextStyle;
    CalculatedDirection = s.CalculatedDirection;
}

void TBaseElementStyle::LoadProps(const TCSSMatchedValues& WL, bool Append)
{
    const int count = WL.Count();
    if (!Append) {
        FProps.clear();
        PropertySet.Clear();
        if (count == 0) {
            UpdateGeneralProps();
            return;
        }
        FProps.reserve(size_t(count));
        // Highest weight first: the first entry of an id wins.
        for (int i = count - 1; i >= 0; --i) {
            const PCSSValue V = WL.Value(i);
            const uint8_t id = IdOf(*V);
            if (PropertySet.Contains(id))
                continue;
            FProps.push_back(V);
            PropertySet.Include(id);
        }
    } else {
        std::vector<PCSSValue> front;
        front.reserve(size_t(count));
        for (int i = count - 1; i >= 0; --i) {
            const PCSSValue V = WL.Value(i);
            front.push_back(V);
            PropertySet.Include(IdOf(*V));
        }
        FProps.insert(FProps.begin(), front.begin(), front.end());
    }
    // Lowest weight first, so that the winning declaration decides whether
    // its id counts as present and its applier runs last.
    for (int i = 0; i < count; ++i) {
        const PCSSValue V = WL.Value(i);
        const uint8_t id = IdOf(*V);
        if (V->Prop && V->Prop->PropType == cptLength && (id < cspMarginLeft || id > cspMargin)
            && V->Measure().GetAuto())
            PropertySet.Exclude(id);
        else
            PropertySet.Include(id);
        RunApplier(*V);
    }
    UpdateGeneralProps();
}

void TBaseElementStyle::RunApplier(const TCSSValue& V)
{
    if (V.Applier == capNone)
        return;
    TCSSTokenSequence TS = ValueCursor(V);
    switch (V.Applier) {
    case capGeneral: ApplyValue(V, TS); break;
    case capBackground: ApplyBackground(*this, V, TS); break;
    case capDisplay: ApplyDisplay(*this, V, TS); break;
    case capFontWeight: ApplyFontWeight(*this, V, TS); break;
    case capWhiteSpace: ApplyWhiteSpace(*this, V, TS); break;
    case capNone: break;
    }
}

void TBaseElementStyle::UpdateGeneralProps()
{
    GeneralProps = {};
    RelativeProps = {};
    for (const PCSSValue E : FProps) {
        const uint8_t id = IdOf(*E);
        switch (id) {
        case cspMarginLeft:
        case cspMarginTop:
        case cspMarginRight:
        case cspMarginBottom:
        case cspPaddingLeft:
        case cspPaddingTop:
        case cspPaddingRight:
        case cspPaddingBottom: {
            const bool margin = id <= cspMarginBottom;
            if (!margin && E->Measure().GetAuto())
                break;
            if (E->Measure().FValue != 0 || E->Measure().Calc) {
                const TCSSGeneralProperty group = margin ? cgMargin : cgPadding;
                GeneralProps.Include(group);
                if (E->Measure().FMUnit == muPercent)
                    RelativeProps.Include(group);
            }
            break;
        }
        case cspBorderStyle:
        case cspBorderTopStyle:
        case cspBorderRightStyle:
        case cspBorderBottomStyle:
        case cspBorderLeftStyle:
            if (OrdinalOf(*E) != lsNone)
                GeneralProps.Include(cgBorder);
            break;
        case cspBorderRadius: GeneralProps.Include(cgBorder); break;
        case cspBackgroundColor:
            if (!InheritMark(*E))
                GeneralProps.Include(cgBackground);
            else if (const TBaseElementStyle* parent = ParentStyle();
                     parent && parent->GeneralProps.Contains(cgBackground))
                GeneralProps.Include(cgBackground);
            break;
        case cspBackgroundImage: GeneralProps.Include(cgBackground); break;
        default: break;
        }
    }
    if (!AnyPresent({ cspBorder, cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft }))
        return;
    for (int side = bsdTop; side <= bsdLeft; ++side)
        if (BorderSideWidth(TBoxSide(side)).FValue != 0) {
            GeneralProps.Include(cgBorder);
            return;
        }
}

template <class E> E TBaseElementStyle::AppliedKeyword(const TCSSValue& V, E TBaseElementStyle::*Field, E Default) const
{
    if (!InheritMark(V))
        return E(OrdinalOf(V));
    const TBaseElementStyle* parent = ParentStyle();
    return parent ? parent->*Field : Default;
}

void TBaseElementStyle::ApplyValue(const TCSSValue& V, TCSSTokenSequence& TS)
{
    if (V.Name().size() < 2 || V.Tokens.empty())
        return;
    if (IsFunction(TS, u"var"))
        ResolveVariables(TS);
    const plat::StringView text = TS.Eof ? plat::StringView() : TS.T->Name.View();
    const uint32_t value = V.Compiled();
    const uint8_t ordinal = uint8_t(value & 0xFF);
    const bool inherit = InheritMark(V);
    TBaseElementStyle* parent = ParentStyle();
    using FS = TQzFontStyle;
    switch (IdOf(V)) {
    case cspPosition: fPosition = AppliedKeyword(V, &TBaseElementStyle::fPosition, epStatic); break;
    case cspTransition: ApplyTransition(*this, TS); break;
    case cspTextDecorationLine:
        if (inherit) {
            if (parent) {
                if (parent->CalculatedTextStyle.Contains(FS::qfsUnderline))
                    CalculatedTextStyle.Include(FS::qfsUnderline);
                else
                    CalculatedTextStyle.Exclude(FS::qfsUnderline);
            }
        } else if (ordinal == tlUnderline)
            CalculatedTextStyle.Include(FS::qfsUnderline);
        else if (ordinal == tlLineThrough)
            CalculatedTextStyle.Include(FS::qfsStrikeOut);
        else if (ordinal == tlNone)
            CalculatedTextStyle.Exclude(FS::qfsUnderline).Exclude(FS::qfsStrikeOut);
        break;
    case cspTextDecoration:
        CalculatedTextStyle.Exclude(FS::qfsUnderline).Exclude(FS::qfsStrikeOut);
        if (value == kCSSInheritMark) {
            if (parent)
                CalculatedTextStyle = parent->CalculatedTextStyle;
        } else
            CalculatedTextStyle = TQzFontStyles::FromBits(CalculatedTextStyle.Bits() | ordinal);
        break;
    case cspFontStyle:
        // "inherit" keeps the parent's slant, which Inherit copied.
        if (inherit) {
            if (parent && parent->CalculatedTextStyle.Contains(FS::qfsItalic))
                CalculatedTextStyle.Include(FS::qfsItalic);
            else
                CalculatedTextStyle.Exclude(FS::qfsItalic);
        } else if (plat::SameTextASCII(text, u"italic"))
            CalculatedTextStyle.Include(FS::qfsItalic);
        else
            CalculatedTextStyle.Exclude(FS::qfsItalic);
        break;
    case cspBackgroundColor: Background().Gradient.Stops.clear(); break;
    case cspBackgroundImage:
        Background().Parse(TS);
        if (V.Section)
            Background().BaseUrl = V.Section->URL;
        break;
    case cspBackgroundPositionX: Background().PositionX.Decode(TS); break;
    case cspbackgroundPositionY: Background().PositionY.Decode(TS); break;
    case cspBackgroundPosition: {
        TElementBackground& b = Background();
        const bool vertical = text == u"top" || text == u"bottom";
        (vertical ? b.PositionY : b.PositionX).Decode(TS);
        if (TS.Next())
            (vertical ? b.PositionX : b.PositionY).Decode(TS);
        break;
    }
    case cspBackgroundAttachment: {
        TBackgroundAttachment a = baScroll;
        if (TryNameToEnum(u"ba", text, CSSEnumType<TBackgroundAttachment>(), a))
            Background().Attachment = a;
        break;
    }
    case cspBackgroundSize: {
        TElementBackground& b = Background();
        if (text == u"cover")
            b.Size = bsCover;
        else if (text == u"contain")
            b.Size = bsContain;
        else
            b.SizeX.Decode(TS);
        if (TS.Next())
            b.SizeY.Decode(TS);
        break;
    }
    case cspVisibility: Visibility = AppliedKeyword(V, &TBaseElementStyle::Visibility, cvVisible); break;
    case cspZIndex:
        if (inherit)
            ZIndex = parent ? parent->ZIndex : 0;
        else
            // Limited both ways: a huge negative value must not wrap round.
            ZIndex = RoundToInt32(std::clamp<double>(Number(V), -double(kZIndexLimit), kZIndexLimit));
        break;
    case cspDirection: CalculatedDirection = AppliedKeyword(V, &TBaseElementStyle::CalculatedDirection, cdLTR); break;
    case cspWordWrap:
        if (!inherit && ordinal == wwBreakWord)
            CalculatedWordBreak = wbBreakWord;
        break;
    case cspWordBreak:
        CalculatedWordBreak = AppliedKeyword(V, &TBaseElementStyle::CalculatedWordBreak, wbNormal);
        break;
    case cspZoom:
        if (inherit)
            Zoom = parent ? parent->Zoom : 1;
        else if (V.Tokens[0].CType == ctPercentage)
            Zoom = Number(V) / 100;
        else
            Zoom = Number(V);
        break;
    case cspHyphens:
        if (!inherit && ordinal == chAuto)
            CalculatedWordBreak = wbHyphens;
        break;
    case cspAnimation: ApplyAnimation(*this, TS); break;
    case cspAnimationName: EnsureAnimation().Name = text; break;
    case cspAnimationDuration: EnsureAnimation().Duration = CSSTimeMilliseconds(Number(V), V.Tokens[0].MUnit); break;
    case cspAnimationTimingFunction: {
        TCSSTiming timing = tmEase;
        if (TryNameToEnum(u"tm", text, CSSEnumType<TCSSTiming>(), timing))
            EnsureAnimation().Timing = timing;
        break;
    }
    case cspClear:
        if (text == u"left")
            Clear = 1;
        else if (text == u"right")
            Clear = 2;
        else if (text == u"both")
            Clear = 3;
        break;
    case cspCounterReset:
        if (FElement)
            FElement->SetCounter(text, V.Tokens.size() >= 2 ? RoundToInt32(V.Tokens[1].AsFloat()) : 0);
        break;
    case cspCounterIncrement:
        if (FElement)
            FElement->IncrementCounter(text);
        break;
    case cspTransitionDuration:
        if (Transitions) {
            const int32_t ms = CSSTimeMilliseconds(Number(V), V.Tokens[0].MUnit);
            for (int i = 0; i < Transitions->Count(); ++i)
                static_cast<TCSSTransition*>(Transitions->GetObject(i))->Duration = ms;
        }
        break;
    default: break;
    }
}

void TBaseElementStyle::ResolveVariables(TCSSTokenSequence& TS)
{
    (void)TS;
}

void TBaseElementStyle::ApplyDisplay(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    S.fDisplay = S.AppliedKeyword(V, &TBaseElementStyle::fDisplay, dsInline);
}

void TBaseElementStyle::ApplyWhiteSpace(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    S.WhiteSpace = S.AppliedKeyword(V, &TBaseElementStyle::WhiteSpace, wsNormal);
}

void TBaseElementStyle::ApplyBackground(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)V;
    S.Background().Parse(TS);
}

void TBaseElementStyle::ApplyFontWeight(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    using FS = TQzFontStyle;
    if (V.Tokens.empty())
        return;
    const TCSSToken& t = V.Tokens[0];
    TQzFontStyles& style = S.CalculatedTextStyle;
    if (t.CType == ctIdent) {
        if (InheritMark(V)) {
            // The parent's boldness, which Inherit copied.
            const TBaseElementStyle* parent = S.ParentStyle();
            if (parent && parent->CalculatedTextStyle.Contains(FS::qfsBold))
                style.Include(FS::qfsBold);
            else
                style.Exclude(FS::qfsBold);
            return;
        }
        switch (OrdinalOf(V)) {
        case fwBold:
        case fwBolder: style.Include(FS::qfsBold); break;
        case fwLighter: style.Exclude(FS::qfsBold).Include(FS::qfsLight); break;
        default: style.Exclude(FS::qfsBold);
        }
    } else if (t.CType == ctNumber) {
        int32_t weight = 0;
        if (!plat::TryStrToInt(t.Name, weight))
            return;
        if (weight > 600)
            style.Include(FS::qfsBold);
        else {
            style.Exclude(FS::qfsBold);
            if (weight < 300)
                style.Include(FS::qfsUltraLight);
            else if (weight < 400)
                style.Include(FS::qfsLight);
        }
    } else
        style.Exclude(FS::qfsBold);
}

TCSSAnimation& TBaseElementStyle::EnsureAnimation()
{
    if (!Animation) {
        Animation = std::make_unique<TCSSAnimation>();
        Animation->IterationCount = 1;
    }
    Animation->Declared = true;
    return *Animation;
}

TCSSTransition* TBaseElementStyle::FindTransition(plat::StringView Name) const
{
    int index = 0;
    if (!Transitions || !Transitions->Find(plat::String(Name), index))
        return nullptr;
    return static_cast<TCSSTransition*>(Transitions->GetObject(index));
}

void TBaseElementStyle::AddTransition(const plat::String& Name, std::unique_ptr<TCSSTransition> T)
{
    if (!Transitions) {
        Transitions = std::make_unique<TFastStringList>();
        Transitions->SetSorted(true);
    }
    Transitions->AddObject(Name, T.release());
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props)
{
    for (size_t i = FProps.size(); i-- > 0;)
        if (Props.Contains(IdOf(*FProps[i])))
            FProps.erase(FProps.begin() + std::ptrdiff_t(i));
    PropertySet -= Props;
}

bool TBaseElementStyle::ApplyPseudoClass(int PClass, bool Add)
{
    const uint32_t bit = uint32_t(1) << (unsigned(PClass) & 31);
    if (((CurrentPC & bit) != 0) == Add)
        return false;
    if (Add)
        CurrentPC |= bit;
    else
        CurrentPC &= ~bit;
    if (FElement) {
        if (TStyleElement* parent = FElement->ParentElement())
            parent->StyleChanged(false);
        FElement->StyleChanged(false);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lookup

PCSSValue TBaseElementStyle::FindOwnProp(int PropID) const
{
    const uint8_t id = uint8_t(PropID);
    for (const PCSSValue E : FProps)
        if (IdOf(*E) == id)
            return E;
    return nullptr;
}

PCSSValue TBaseElementStyle::FindProp(int PropID, bool AInherited) const
{
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (s->Present(PropID))
            if (const PCSSValue E = s->FindOwnProp(PropID))
                return E;
        if (!AInherited)
            break;
    }
    return nullptr;
}

bool TBaseElementStyle::GetNumberProp(int PropID, float& Res, bool AInherit, bool ATransitions) const
{
    if (!AInherit && !Present(PropID))
        return false;
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (ATransitions && s->Transitions && s->GetTransitionNumber(PropID, Res))
            return true;
        if (s->Present(PropID))
            if (const PCSSValue E = s->FindOwnProp(PropID)) {
                // "inherit" asks the parent instead of reading the mark as
                // a number.
                if (!InheritMark(*E)) {
                    Res = Number(*E);
                    return true;
                }
                AInherit = true;
            }
        if (!AInherit)
            return false;
    }
    return false;
}

bool TBaseElementStyle::GetColorProp(int PropID, uint32_t& Res, bool AInherit, bool ATransitions) const
{
    if (!AInherit && !Present(PropID))
        return false;
    const TBaseElementStyle* s = this;
    for (; s; s = s->ParentStyle()) {
        if (ATransitions && s->Transitions && s->GetTransitionColor(PropID, Res))
            return true;
        if (s->Present(PropID)) {
            if (const PCSSValue E = s->FindOwnProp(PropID); E && !E->Tokens.empty()) {
                if (!InheritMark(*E)) {
                    const TCSSToken& first = E->Tokens[0];
                    if (first.CType == ctFunction && plat::SameTextASCII(first.Name, u"var")) {
                        // Resolved on a copy: the rule keeps its tokens as written.
                        TCSSTokenSequence TS;
                        TS.InitStore(E->Tokens.ToVector());
                        const_cast<TBaseElementStyle*>(s)->ResolveVariables(TS);
                        uint32_t c = Res;
                        if (TS.ReadColor(c))
                            Res = c;
                    } else
                        Res = E->Compiled();
                    return true;
                }
                AInherit = true;
            }
        } else if (!AInherit)
            return false;
    }
    if (uint8_t(PropID) == cspColor && FElement) {
        Res = FElement->GetDefaultTextColor();
        return true;
    }
    return false;
}

void TBaseElementStyle::GetMeasureProp(int PropID, TMeasure& M, const float* Parent, bool AInherited, bool ATransitions)
{
    M.Init(this);
    M.FMUnit = muPX;
    M.Flags = { mfInitial };
    M.Parent = Parent;
    // A running transition wins, also for a property no longer declared
    // (it is on its way back to its default).
    if (ATransitions && Transitions && GetTransitionMeasure(PropID, M))
        return;
    if (!AInherited && !Present(PropID))
        return;
    PCSSValue E = AInherited ? FindProp(PropID, true) : FindOwnProp(PropID);
    // "inherit" takes the value of the nearest ancestor above the entry's
    // style that sets one.
    const TBaseElementStyle* s = this;
    while (E && E->IsInherit) {
        while (s && s->FindOwnProp(PropID) != E)
            s = s->ParentStyle();
        s = s ? s->ParentStyle() : nullptr;
        E = s ? s->FindProp(PropID, true) : nullptr;
    }
    if (!E || E->IsInherit)
        return;
    CopyMeasure(M, E->Measure());
}

float* TBaseElementStyle::OwnInnerWidth() const
{
    return FElement ? FElement->InnerWidthRef() : nullptr;
}

float* TBaseElementStyle::OwnInnerHeight() const
{
    return FElement ? FElement->InnerHeightRef() : nullptr;
}

float* TBaseElementStyle::ContainerInnerWidth() const
{
    TStyleElement* c = FElement ? FElement->Container() : nullptr;
    return c ? c->InnerWidthRef() : nullptr;
}

float* TBaseElementStyle::ContainerInnerHeight() const
{
    TStyleElement* c = FElement ? FElement->Container() : nullptr;
    return c ? c->InnerHeightRef() : nullptr;
}

float TBaseElementStyle::GetOwnLengthPx(int PropID)
{
    float v = 0;
    if (Transitions && GetTransitionNumber(PropID, v))
        return v;
    const PCSSValue E = FindOwnProp(PropID);
    if (!E)
        return 0;
    TMeasure m = E->Measure();
    auto bound = [&]() {
        m.Style = this;
        m.Parent = ContainerInnerWidth();
        return m.AsPixels();
    };
    if (m.Calc)
        return bound();
    v = m.FValue;
    switch (m.FMUnit) {
    case muPX:
    case muNone: return v;
    case muIN: return v * 96;
    case muMM: return float(double(v) * 96 / 25.4);
    case muPt: return v * 96 / 72;
    case muCM: return float(double(v) * 96 / 2.54);
    case muEM: return v * IntFontSize;
    case muEX: return v * 11;
    case muPC: return v * 96 / 6;
    default: return SameSingle(v, 0) ? 0 : bound();
    }
}

const float* TBaseElementStyle::GetPropParent(const TCSSPropRec& Prop) const
{
    switch (Prop.PercentRef) {
    case prOwnWidth: return OwnInnerWidth();
    case prOwnHeight: return OwnInnerHeight();
    case prFontSize: return &IntFontSize;
    case prContainerWidth: return ContainerInnerWidth();
    case prContainerHeight: return ContainerInnerHeight();
    }
    return nullptr;
}

namespace {

// The first transition of the property decides; nil when it is not running
// or there is none.
const TCSSTransition* RunningTransition(const TFastStringList* transitions, int PropID)
{
    if (!transitions)
        return nullptr;
    const uint8_t id = uint8_t(PropID);
    for (int i = 0; i < transitions->Count(); ++i) {
        const auto* t = static_cast<const TCSSTransition*>(transitions->GetObject(i));
        if (t && t->Prop && t->Prop->ID == id)
            return t->Running ? t : nullptr;
    }
    return nullptr;
}

} // namespace

bool TBaseElementStyle::GetTransitionColor(int PropID, uint32_t& Res) const
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t)
        Res = t->CurrentColor;
    return t != nullptr;
}

bool TBaseElementStyle::GetTransitionNumber(int PropID, float& Res) const
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t)
        Res = t->CurrentValue;
    return t != nullptr;
}

bool TBaseElementStyle::GetTransitionMeasure(int PropID, TMeasure& M)
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t) {
        const float v = t->CurrentValue;
        M.SetPixels(Zoom != 0 ? v / Zoom : v);
    }
    return t != nullptr;
}

// ---------------------------------------------------------------------------
// Change detection

void TBaseElementStyle::SaveLastProps()
{
    FLastProps.resize(FProps.size());
    for (size_t i = 0; i < FProps.size(); ++i) {
        const PCSSValue E = FProps[i];
        TCSSPropValueRec& r = FLastProps[i];
        r = TCSSPropValueRec {};
        r.Entry = E;
        r.Prop = E->Prop;
        if (!r.Prop || r.Prop->ID == cspUnknown)
            continue;
        switch (r.Prop->PropType) {
        case cptLength: {
            TMeasure m = AutoMeasure(this);
            m.Parent = GetPropParent(*r.Prop);
            if (!E->Tokens.empty()) {
                TCSSTokenSequence TS;
                TS.Init(E->Tokens.Walk());
                m.Decode(TS);
            }
            r.Value = std::bit_cast<uint32_t>(m.AsPixels());
            r.Value2 = m.FValue;
            break;
        }
        case cptNumber:
        case cptColor:
        case cptEnum:
            if (!E->Tokens.empty())
                r.Value = E->Compiled();
            break;
        case cptComplex:
        case cptString:
            // Text values change with their tokens: font-family and content
            // are compared like the complex ones.
            r.Value = CSSValueHash(*E);
            break;
        }
    }
}

namespace {

// The property's value differs from the snapshot record.
bool ValueChanged(const TCSSValue& E, const TCSSPropValueRec& r)
{
    const uint32_t first = E.Tokens.empty() ? 0 : E.Compiled();
    switch (E.Prop->PropType) {
    case cptLength: {
        const TMeasure m = E.Measure();
        return !m.Calc && !SameSingle(m.FValue, r.Value2);
    }
    case cptNumber: return !SameSingle(std::bit_cast<float>(first), std::bit_cast<float>(r.Value));
    case cptColor:
    case cptEnum: return first != r.Value;
    case cptComplex: return r.Entry != &E || CSSValueHash(E) != r.Value;
    // Text values (font-family, content) change with their text.
    case cptString: return CSSValueHash(E) != r.Value;
    }
    return false;
}

} // namespace

bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint)
{
    if (FProps.empty()) {
        if (FLastProps.empty())
            return false;
        NeedRepaint = true;
        for (const TCSSPropValueRec& r : FLastProps)
            if (r.Prop && r.Prop->AffectsLayout) {
                NeedRecalc = true;
                return true;
            }
        return false;
    }
    bool result = false;
    TCSSproperties seen;
    for (const PCSSValue E : FProps) {
        const uint8_t id = IdOf(*E);
        if (id == cspUnknown || seen.Contains(id))
            continue;
        seen.Include(id);
        const TCSSPropValueRec* rec = detail::SnapshotOf(FLastProps, E->Prop);
        if (rec && !ValueChanged(*E, *rec))
            continue;
        NeedRepaint = true;
        result = true;
        if (E->Prop->AffectsLayout) {
            NeedRecalc = true;
            return true;
        }
    }
    for (const TCSSPropValueRec& r : FLastProps) {
        if (!r.Prop || r.Prop->ID == cspUnknown || seen.Contains(r.Prop->ID))
            continue;
        seen.Include(r.Prop->ID);
        NeedRepaint = true;
        result = true;
        if (r.Prop->AffectsLayout) {
            NeedRecalc = true;
            return true;
        }
    }
    return result;
}

bool TBaseElementStyle::SameAs(TBaseElementStyle& S, bool Force)
{
    if (Force)
        return true;
    if (FProps.size() != FLastProps.size())
        return false;
    if (!FBackground && !S.FBackground)
        return true;
    const TElementBackground& a = Background();
    const TElementBackground& b = S.Background();
    const bool sameStops = (a.Gradient.Stops.empty() && b.Gradient.Stops.empty()) || &a == &b;
    return sameStops && a.Url == b.Url;
}

void TBaseElementStyle::SetLastPropValue(plat::StringView PropName, double AValue)
{
    TCSSPropRec* R = FindCSSProp(PropName);
    if (!R)
        return;
    auto store = [&](TCSSPropValueRec& r) {
        if (R->PropType == cptLength) {
            r.Value = std::bit_cast<uint32_t>(float(AValue));
            r.Value2 = float(AValue);
        } else if (R->PropType == cptNumber)
            // Numbers are read back as Singles.
            r.Value = std::bit_cast<uint32_t>(float(AValue));
        else
            r.Value = uint32_t(int32_t(std::lround(AValue)));
    };
    for (TCSSPropValueRec& r : FLastProps)
        if (r.Prop == R) {
            store(r);
            return;
        }
    for (const PCSSValue E : FProps)
        if (E->Prop == R) {
            TCSSPropValueRec r;
            r.Entry = E;
            r.Prop = R;
            store(r);
            FLastProps.push_back(r);
            return;
        }
}

namespace {

const TCSSPropValueRec* LastRecord(const TBaseElementStyle& s, int PropID)
{
    const uint8_t id = uint8_t(PropID);
    for (const TCSSPropValueRec& r : s.FLastProps)
        if (r.Prop && r.Prop->ID == id)
            return &r;
    return nullptr;
}

} // namespace

uint32_t TBaseElementStyle::GetLastColorProp(int PropID, bool AInherit) const
{
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (const TCSSPropValueRec* r = LastRecord(*s, PropID))
            return r->Value;
        if (!AInherit)
            return 0;
    }
    if (uint8_t(PropID) == cspColor && FElement)
        return FElement->GetDefaultTextColor();
    return 0;
}

bool TBaseElementStyle::GetLastNumberProp(int PropID, float& Res, bool AInherit) const
{
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (const TCSSPropValueRec* r = LastRecord(*s, PropID)) {
            Res = std::bit_cast<float>(r->Value);
            return true;
        }
        if (!AInherit)
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// What the style's measures ask

bool TBaseElementStyle::MeasureRootFontSize(int& size)
{
    TStyleElement* root = FElement ? FElement->RootElement() : nullptr;
    if (!root || root == FElement || !root->BaseStyle())
        return false;
    // The size the root computed when it was styled (the root is styled
    // first): asked again, a percentage of the root would be taken of that
    // size once more, the root having no parent to take it of.
    const float computed = root->BaseStyle()->IntFontSize;
    size = computed > 0 ? int(std::lround(computed)) : root->BaseStyle()->FontSize().AsIntPixels();
    return true;
}

bool TBaseElementStyle::MeasureViewport(plat::TRectF& viewport, float& pixelRatio)
{
    if (!FElement)
        return false;
    viewport = FElement->GetViewport();
    pixelRatio = FElement->PixelRatio();
    return true;
}

bool TBaseElementStyle::StyleBorderBox(float& width, float& height)
{
    if (!FElement)
        return false;
    const plat::TRectF r = FElement->OuterRect();
    width = r.Right - r.Left - FElement->BoxMargin(bsdLeft) - FElement->BoxMargin(bsdRight);
    height = r.Bottom - r.Top - FElement->BoxMargin(bsdTop) - FElement->BoxMargin(bsdBottom);
    return true;
}

} // namespace qz
