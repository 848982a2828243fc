#include "htmlcss/value/elementshadow.h"

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/valuereading.h"

namespace qz {

namespace {

bool IsLength(const TCSSToken& t)
{
    switch (t.CType) {
    case ctNumber:
    case ctPercentage:
    case ctDimension: return true;
    case ctFunction: return IsMathFunctionToken(t);
    default: return false;
    }
}

} // namespace

void TElementShadow::ParseBoxShadow(TCSSTokenSequence& TS)
{
    Parse(TS, true);
}

void TElementShadow::ParseTextShadow(TCSSTokenSequence& TS)
{
    Parse(TS, false);
}

void TElementShadow::Parse(TCSSTokenSequence& TS, bool box)
{
    if (TS.Eof || (box && TS.T->CType == ctIdent && plat::SameTextASCII(TS.T->Name, u"none")))
        return;
    // The lengths fill X, Y and Blur in order; a fourth is the spread of a
    // box shadow. Colours are read where they stand, so a colour after two
    // lengths is not taken for the blur. A comma ends the first shadow.
    TMeasure* lengths[] = { &X, &Y, &Blur };
    int count = 0;
    bool colored = false;
    for (; !TS.Eof && TS.T->CType != ctComma; TS.Next()) {
        const TCSSToken& t = *TS.T;
        if (IsLength(t)) {
            if (count < 3)
                lengths[count]->Decode(TS);
            ++count;
        } else if (box && t.CType == ctIdent && plat::SameTextASCII(t.Name, u"inset"))
            Inset = true;
        else if (t.CType == ctIdent || t.CType == ctHash || t.CType == ctFunction) {
            if (TS.ReadColor(Color))
                colored = true;
        }
        SkipFunction(TS);
    }
    if (box && count > 3 && !colored)
        return;
    Opacity = 1;
}

bool TElementShadow::IsEmpty() const
{
    return X.GetAuto() || Y.GetAuto() || Blur.GetAuto() || Opacity == 0;
}

} // namespace qz
