/*
 * Offers ready formulas in a submenu and puts the chosen one into the document. The button opens
 * the list on a click; the list renders each formula as live MathML in a box, and a click on a box
 * comes back to the button. The button then copies that element's markup to the caret, closes both
 * panels and opens the equation editor on the result.
 */
#include "qzeditcontext/equationitems.h"

#include "htmldraw/element/element.h"
#include "htmledit/htmleditor.h"
#include "qzeditcontext/contextpanel.h"

namespace qz {

namespace {

// An empty formula, the binomial theorem, the quadratic formula, the area
// of a circle and the binomial series.
const char16_t* const ReadyEquations[] = {
    u"<mrow/>",
    uR"(<msup><mrow><mfenced separators="|"><mrow><mi>x</mi><mo>+</mo><mi>a</mi></mrow></mfenced></mrow><mrow><mi>n</mi></mrow></msup><mo>=</mo><mrow><munderover><mo stretchy="true">&Sum;</mo><mrow><mi>k</mi><mo>=</mo><mn>0</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow><mfenced><mrow><mfrac linethickness="0pt"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac></mrow></mfenced><msup><mrow><mi>x</mi></mrow><mrow><mi>k</mi></mrow></msup><msup><mrow><mi>a</mi></mrow><mrow><mi>n</mi><mo>-</mo><mi>k</mi></mrow></msup></mrow></mrow>)",
    uR"(<mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>±</mo><msqrt><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>)",
    uR"(<mi>A</mi><mo>=</mo><mi>&#960;</mi><msup><mrow><mi>r</mi></mrow><mrow><mn>2</mn></mrow></msup>)",
    uR"(<msup><mrow><mfenced separators="|"><mrow><mn>1</mn><mo>+</mo><mi>x</mi></mrow></mfenced></mrow><mrow><mi>n</mi></mrow></msup><mo>=</mo><mn>1</mn><mo>+</mo><mfrac><mrow><mi>n</mi><mi>x</mi></mrow><mrow><mn>1</mn><mo>!</mo></mrow></mfrac><mo>+</mo><mfrac><mrow><mi>n</mi><mfenced separators="|"><mrow><mi>n</mi><mo>-</mo><mn>1</mn></mrow></mfenced><msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow><mrow><mn>2</mn><mo>!</mo></mrow></mfrac><mo>+</mo><mo>…</mo>)",
};

} // namespace

plat::String TQzEditContextEquationList::Render()
{
    // Top and left at 50% put the formula's corner in the middle of its box; the translate then
    // moves it back by half its own size, which centres a formula of any size.
    plat::String s = u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 13px}</style>";
    // Every box has the same id, "math". It marks a click as a choice and does not tell the
    // formulas apart: OnSubmenuClick finds the formula inside the box that was clicked.
    for (const char16_t* t : ReadyEquations)
        s += uR"(<div id="math" class="eclistbox fade" style="width: 250px; height: 50px; position: relative; text-align: center; "><math>)"
            + plat::String(t) + u"</math></div>";
    return s;
}

bool TQzEditContextEquation::IsApplicable(plat::TObject* E, bool)
{
    // An object that is no HTML editor, or an editor without a current element, still gets the
    // button.
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    return !(ed && ed->Current() && ed->Current()->IsReplacedElement());
}

plat::String TQzEditContextEquation::Render()
{
    Id = u"equation";
    FDefaultSubmenuWidth = 300;
    return uR"(<div class="ecbutton down" id="equation" style="text-align: center; position: relative;height:15px;"><div style="position: absolute; top: -1.5px; color: steelblue;"><span style="font-size: 20px;position:absolute;">&pi;</span></div></div>)";
}

void TQzEditContextEquation::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextItem::OnClick(Sender, Button, Shift);
    ShowSubmenu(Sender, ItemClass<TQzEditContextEquationList>(), 300);
}

void TQzEditContextEquation::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    // Only a click on a box counts; others leave the list open.
    if (!Sender || Sender->GetAttribute(u"id") != u"math")
        return;
    TElement* math = nullptr;
    // The box holds its formula as a direct child, so one level is searched and the first match
    // wins.
    for (int i = 0; i < Sender->Count() && !math; ++i)
        if (auto* e = dynamic_cast<TElement*>(Sender->GetNode(i)); e && e->Tag() == u"math")
            math = e;
    auto* ed = dynamic_cast<THtmlEditor*>(FOwner.Editor());
    if (!math || !ed || !ed->Current())
        return;
    // The insertion records its own undo step, of the block that held the
    // caret: one step for the whole choice.
    TElement* inserted = ed->AddHTMLAtCursor(math->OuterHTML());
    // The markup came from an element of this submenu, so the submenu is hidden only after the
    // insertion.
    HideSubmenu();
    FOwner.Hide();
    if (inserted && inserted->Tag() == u"math")
        ed->ShowMathEditor(inserted);
    else if (ed->Window())
        ed->Window()->SetFocus();
}

} // namespace qz
