/*
 * Turns clicks on the toolbar into edits of the formula. A button's Render returns its face and
 * also records which list class fills its submenu and how wide that is; OnClick then opens the
 * submenu from those values, so Render has to come first. The list's Render produces the choice
 * boxes, and a click on one reaches OnSubmenuClick, which finds the editor through the owning
 * panel and inserts the choice's markup, or for symbols its text.
 */
#include "qzmatheditor/mathitems.h"

#include "htmldraw/element/element.h"
#include "qzeditcontext/contextpanel.h"
#include "qzmatheditor/matheditor.h"

namespace qz {

namespace {

// The "math" child of a clicked choice box; nil for any other element.
TElement* ChoiceMath(TElement* Sender)
{
    // The id marks the box that RenderMathChoices wraps around a choice; the tag of the same name
    // is the formula inside it. Both must be found, so a click elsewhere in the submenu inserts
    // nothing. Only direct children are looked at.
    if (!Sender || Sender->GetAttribute(u"id") != u"math")
        return nullptr;
    for (int i = 0; i < Sender->Count(); ++i)
        if (auto* e = dynamic_cast<TElement*>(Sender->GetNode(i)); e && e->Tag() == u"math")
            return e;
    return nullptr;
}

plat::String Face(const char16_t* Id, const char16_t* Style, const plat::String& Inner)
{
    // Wraps Inner in a button whose id and style are put in as they are, so neither may contain a
    // double quote. The id matches the one the button's Render stores in Id.
    return uR"(<div class="ecbutton down" id=")" + plat::String(Id) + uR"(" style=")" + Style + u"\">" + Inner
        + u"</div>";
}

constexpr const char16_t* Square = u"text-align: center; width: 30px; height: 30px;";
// The relative position makes the button the reference for faces placed absolutely, such as those
// of Index and Sum; without it they would be placed against some outer box.
constexpr const char16_t* SquareRel = u"text-align: center; width: 30px; height: 30px; position: relative";

} // namespace

TQzMathEditor& TQzMathContextItem::Editor() const
{
    // A null editor fails the cast as well, so both cases raise the same exception.
    auto* ed = dynamic_cast<TQzMathEditor*>(FOwner.Editor());
    if (!ed)
        throw plat::EInvalidCast(u"Invalid class typecast");
    return *ed;
}

void TQzMathContextItem::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextItem::OnClick(Sender, Button, Shift);
    // FSubmenuClass and the width hold what the button's last Render stored; until then the class
    // is null.
    ShowSubmenu(Sender, FSubmenuClass, FDefaultSubmenuWidth);
}

void TQzMathContextItem::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    // Symbol boxes hold bare text and no math element, which is why TQzMathContextChar has its own
    // version of this method.
    TElement* m = ChoiceMath(Sender);
    if (!m)
        return;
    TQzMathEditor& ed = Editor();
    // Without a caret the click is dropped before HideSubmenu, so the list stays open.
    if (!ed.Current())
        return;
    // What is passed on is the math element's markup, not the box around it. If it does not parse,
    // InsertTemplate raises and the submenu stays open.
    ed.InsertTemplate(m->OuterHTML());
    HideSubmenu();
    // The click may have taken the focus to the toolbar; giving it back lets typing go on at the
    // new caret place.
    ed.SetFocus();
}

void TQzMathContextChar::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!Sender || Sender->GetAttribute(u"id") != u"math")
        return;
    TQzMathEditor& ed = Editor();
    if (!ed.Current())
        return;
    // Spaces around the symbol are cut off so that they do not enter the formula. A box with no
    // other text gives an empty string, which InsertText ignores without an undo step.
    ed.InsertText(plat::Trim(Sender->InnerText()));
    ed.SetFocus();
}

// Writes the Render methods of a button and of its list. The class name is built from Name, so
// Name has to match a family declared in the header. IdText appears again in FaceHTML, and the two
// must stay equal.
#define QZ_MATH_BUTTON(Name, IdText, Width, Family, FaceHTML)                                                          \
    plat::String TQzMathContext##Name::Render()                                                                        \
    {                                                                                                                  \
        Id = IdText;                                                                                                   \
        FDefaultSubmenuWidth = Width;                                                                                  \
        FSubmenuClass = ItemClass<TQzMathContext##Name##List>();                                                       \
        return FaceHTML;                                                                                               \
    }                                                                                                                  \
    plat::String TQzMathContext##Name##List::Render() { return RenderMathChoices(Family); }

QZ_MATH_BUTTON(Char, u"char", 500, mfChar,
    Face(u"char", Square, uR"(<span style="position: relative; top: 5px; font-size: 20px">&ForAll;</span>)"))
QZ_MATH_BUTTON(Frac, u"mfrac", 300, mfFrac,
    Face(u"mfrac", Square,
        uR"(<math style="position: relative; font-size: 16px; top: -5px"><mfrac><mi>x</mi><mi>y</mi></math>)"))
QZ_MATH_BUTTON(Index, u"mindex", 300, mfIndex,
    Face(u"mindex", SquareRel,
        uR"(<math style="font-size: 20px; position: absolute; top: 10px;"><msup><mi>e</mi><mi>x</mi></math>)"))
QZ_MATH_BUTTON(Root, u"mroot", 300, mfRoot,
    Face(u"mroot", SquareRel,
        uR"(<math style="font-size: 18px; position: relative; top: 5px; left: -2px"><mroot><mi>x</mi><mi>n</mi></mroot></math>)"))
QZ_MATH_BUTTON(Integral, u"mintegral", 300, mfIntegral,
    Face(u"mintegral", SquareRel,
        uR"(<math style="font-size: 18px"><msubsup><mo stretchy="false">&int;</mo><mi>x</mi><mi>-x</mi></msubsup></math>)"))
QZ_MATH_BUTTON(Sum, u"msum", 400, mfSum,
    Face(u"msum", SquareRel,
        uR"(<math style="font-size: 14px; position: absolute; top:-2px"><mrow><munderover><mo stretchy="false">&Sum;</mo><mi>i=o</mi><mi>n</mi></munderover></mrow></math>)"))
QZ_MATH_BUTTON(Fenced, u"mfenced", 400, mfFenced, Face(u"mfenced", SquareRel, uR"(<span style="font-size: 20px">{()}</span>)"))
QZ_MATH_BUTTON(Func, u"mfunc", 300, mfFunc,
    Face(u"mfunc", SquareRel, uR"(<span style="font-size: 16px; position: relative; top: 4px">sin &theta;</span>)"))
QZ_MATH_BUTTON(Diacritic, u"diacritic", 400, mfDiacritic,
    Face(u"diacritic", SquareRel, uR"(<span style="font-size: 20px; font-family: 'Century Gothic'">&#228;</span>)"))
QZ_MATH_BUTTON(Lim, u"lim", 400, mfLim,
    Face(u"lim", SquareRel,
        uR"(<math><munder><mrow><mi mathvariant="normal">l</mi><mi mathvariant="normal">i</mi><mi mathvariant="normal">m</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo><mi>&infin;</mi></mrow></munder></math>)"))
QZ_MATH_BUTTON(Matrix, u"matrix", 500, mfMatrix,
    Face(u"matrix", SquareRel,
        uR"(<math style="font-size: 10px"><mfenced close="]" open="["><mrow><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable></mrow></mfenced></math>)"))
#undef QZ_MATH_BUTTON

void AddMathToolbarItems(TQzEditContextPanel& Panel)
{
    // The panel receives classes, not objects. A new family needs its two classes, a
    // QZ_MATH_BUTTON line, its place in this chain, and cases in Build and Look.
    Panel.Add(ItemClass<TQzMathContextChar>())
        .Add(ItemClass<TQzMathContextFrac>())
        .Add(ItemClass<TQzMathContextIndex>())
        .Add(ItemClass<TQzMathContextRoot>())
        .Add(ItemClass<TQzMathContextIntegral>())
        .Add(ItemClass<TQzMathContextSum>())
        .Add(ItemClass<TQzMathContextFenced>())
        .Add(ItemClass<TQzMathContextFunc>())
        .Add(ItemClass<TQzMathContextDiacritic>())
        .Add(ItemClass<TQzMathContextLim>())
        .Add(ItemClass<TQzMathContextMatrix>());
}

} // namespace qz
