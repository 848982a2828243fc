#pragma once
// The "math" element of HTML documents: a replaced element that rebuilds
// its formula from its own markup, sizes itself to the formula, stands on
// the line by the formula's baseline and paints the formula in its content
// box in the element's text colour. The HTML children the parser made under
// it stay in the tree (saving and copying keep the MathML) but are not
// painted.

#include <memory>

#include "htmldraw/element/contentbaseline.h"
#include "htmldraw/element/element.h"
#include "qzmathml/mathdocument.h"

namespace qz {

class TQzMathElement : public TElement, public TContentBaseline {
public:
    TQzMathElement();
    ~TQzMathElement() override;
    TQzNodeClass ClassType() const override;

    // Nil until the element has been parsed.
    TMathDocument* MathDocument() const { return FMathDocument.get(); }
    // Why the markup gave no formula (the reader's message); empty while
    // there is a formula or the element has not been parsed. Such an
    // element shows a frame of one em in its place.
    const plat::String& ReadError() const { return FReadError; }

    // A computed display of inline becomes inline-block, as for images: the
    // formula is one box of the line.
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void AfterParse() override;
    void SetInnerHTML(const plat::String& s) override;
    // The formula at the element's font size, laid out with the document's
    // canvas class, before the element's own boxes.
    void CalcBoxes(TFlow* Flow) override;
    // Shrinking to fit, the formula's width (not that of the children's
    // text).
    float MinContentWidth() override;
    float MaxContentWidth() override;
    // The content box is the box the layout gave.
    bool CalcLayout() override;
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    bool ContentBaseline(float& Ascent) override;
    bool IsReplacedElement() override { return true; }
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;

private:
    // A formula from the element's markup; markup the reader rejects
    // leaves none.
    void Rebuild();

    std::unique_ptr<TMathDocument> FMathDocument;
    plat::String FReadError;
};

} // namespace qz
