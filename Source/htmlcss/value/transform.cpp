/*
 * Reads transform functions and the transform origin from tokens and hands out single components
 * for reading or writing. Parse fills Items with one entry per function, each argument a measure
 * bound to Style. The component accessors search Items through Find and, when asked to, add a
 * neutral function through Append. Translations also get RefWidth or RefHeight as their percent
 * reference, so their measures point into the transform itself.
 */
#include "htmlcss/value/transform.h"

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/valuereading.h"
#include "qzutils/strutils.h"

namespace qz {

void TTransform::Parse(TCSSTokenSequence& TS)
{
    Items.clear();
    while (!TS.Eof) {
        TTransformType type;
        if ((TS.T->CType != ctFunction && TS.T->CType != ctIdent)
            || !TryNameToEnum(u"tt", TS.T->Name, CSSEnumType<TTransformType>(), type))
            return;
        TTransformItem item;
        item.TransformType = type;
        if (TS.Next() && TS.T->CType == ctOpenPar)
            TS.Next();
        for (; !TS.Eof && TS.T->CType != ctClosePar; TS.Next()) {
            if (TS.T->CType == ctComma || TS.T->CType == ctSpace)
                continue;
            TMeasure m;
            m.Init(Style);
            m.Decode(TS);
            item.Args.push_back(m);
            // The expression of calc() holds no further arguments.
            SkipFunction(TS);
        }
        // Written out so that TranslateY and ScaleY find a component at index 1: translate(20px)
        // holds 20px and 0px, scale(2) holds 2 and 2.
        if ((type == ttTranslate || type == ttTranslate3d || type == ttScale) && item.Args.size() == 1) {
            TMeasure second = item.Args[0];
            if (type != ttScale)
                second.SetValue(0);
            item.Args.push_back(second);
        }
        Items.push_back(std::move(item));
        TS.Next();
    }
}

void TTransform::ParseOrigin(TCSSTokenSequence& TS)
{
    if (TS.Eof)
        return;
    OriginX.Decode(TS);
    // With a single value OriginY keeps what it held.
    if (!TS.Next())
        return;
    // The flags decide, not the values, since "top" and "left" are both 0%. For "bottom right" the
    // 100% moves to OriginY and OriginX is read anew from "right".
    if (OriginX.Flags.Contains(mfTop) || OriginX.Flags.Contains(mfBottom)) {
        // Moved with its value, unit and flags; OriginY keeps its own style
        // and percent reference.
        OriginY.FValue = OriginX.FValue;
        OriginY.FMUnit = OriginX.FMUnit;
        OriginY.Flags = OriginX.Flags;
        OriginY.Calc = OriginX.Calc;
        OriginX.Decode(TS);
    } else
        OriginY.Decode(TS);
}

void TTransform::Reset()
{
    Items.clear();
    for (TMeasure* m : { &OriginX, &OriginY }) {
        m->Style = Style;
        // SetValue would turn an auto origin into a non-auto one.
        m->FValue = 0;
    }
}

TMeasure* TTransform::Find(std::initializer_list<std::pair<TTransformType, size_t>> places)
{
    // The order of Items decides, not that of `places`: the earliest matching function wins. The
    // pointer returned lasts only as long as that item.
    for (TTransformItem& item : Items)
        for (const auto& [type, arg] : places)
            if (item.TransformType == type && arg < item.Args.size())
                return &item.Args[arg];
    return nullptr;
}

TMeasure* TTransform::Append(TTransformType type, const TMeasure& arg)
{
    TTransformItem item;
    item.TransformType = type;
    item.Args.push_back(arg);
    Items.push_back(std::move(item));
    return &Items.back().Args[0];
}

TMeasure TTransform::NumberArg(float v) const
{
    TMeasure m;
    m.Init(Style);
    // The flags stay empty, so the measure counts as auto: the number has to be read from FValue,
    // as AsPixels gives 0.
    m.FValue = v;
    return m;
}

TMeasure* TTransform::TranslateX(bool Add)
{
    return Translation(false, Add);
}

TMeasure* TTransform::TranslateY(bool Add)
{
    return Translation(true, Add);
}

TMeasure* TTransform::Translation(bool vertical, bool Add)
{
    float width = 0, height = 0;
    if (Style && !Style->StyleBorderBox(width, height))
        width = height = 0;
    float& ref = vertical ? RefHeight : RefWidth;
    // Refreshed at each call, so measures already pointing here follow the box: at a width of 200,
    // 50% converts to 100.
    ref = vertical ? height : width;
    TMeasure* m = vertical ? Find({ { ttTranslate, 1 }, { ttTranslate3d, 1 }, { ttTranslateY, 0 } })
                           : Find({ { ttTranslate, 0 }, { ttTranslateX, 0 }, { ttTranslate3d, 0 } });
    if (!m && Add) {
        TMeasure zero;
        zero.Init(Style);
        // Init alone leaves the measure auto; this makes it a real 0px.
        zero.SetPixels(0);
        m = Append(vertical ? ttTranslateY : ttTranslateX, zero);
    }
    // A vertical translation refers to the height only with a style.
    if (m && (!vertical || Style))
        m->Parent = &ref;
    return m;
}

TMeasure* TTransform::ScaleX(bool Add)
{
    TMeasure* m = Find({ { ttScale, 0 }, { ttScaleX, 0 } });
    // 1 is the factor that changes nothing, as 0 is for the rotations below.
    return m || !Add ? m : Append(ttScaleX, NumberArg(1));
}

TMeasure* TTransform::ScaleY(bool Add)
{
    TMeasure* m = Find({ { ttScale, 1 }, { ttScaleY, 0 } });
    return m || !Add ? m : Append(ttScaleY, NumberArg(1));
}

TMeasure* TTransform::Rotate(bool Add)
{
    TMeasure* m = Find({ { ttRotate, 0 } });
    return m || !Add ? m : Append(ttRotate, NumberArg(0));
}

TMeasure* TTransform::RotateX(bool Add)
{
    // Searched apart from rotate(), which never stands in for it.
    TMeasure* m = Find({ { ttRotateX, 0 } });
    return m || !Add ? m : Append(ttRotateX, NumberArg(0));
}

} // namespace qz
