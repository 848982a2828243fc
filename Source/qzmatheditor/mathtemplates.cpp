/*
 * Holds the formula parts the toolbar offers and renders them as the HTML of a submenu. Build
 * makes one table per family, as rows of choices; MathChoices builds the whole set at its first
 * call and hands out references to it from then on. RenderMathChoices joins a family's style sheet
 * from Look with one box per choice, in table order. The same markup serves as the picture in the
 * list and as the part that is inserted, so changing a choice changes both. Empty rows in the
 * markup mark the places still to be filled in.
 */
#include "qzmatheditor/mathtemplates.h"

#include <array>

namespace qz {

namespace {

using C = TQzMathChoice;
using Rows = TQzMathChoiceRows;

// The function application sign between a function's name and its argument.
const plat::String Apply = u"\u2061";

// Gives the name in upright letters, the invisible application sign and an empty row for the
// argument. Name goes in unescaped, so it has to be valid markup.
plat::String Func(const plat::String& Name)
{
    return uR"(<mi mathvariant="normal">)" + Name + u"</mi><mo>" + Apply + u"</mo><mrow/>";
}

// Like Func, but the name is the base of a superscript -1, so sin becomes the inverse sine. The
// script has a row of its own, which keeps it apart from the application sign.
plat::String InverseFunc(const plat::String& Name)
{
    return uR"(<mrow><msup><mi mathvariant="normal">)" + Name
        + uR"(</mi><mrow><mo>-</mo><mn>1</mn></mrow></msup></mrow><mo>)" + Apply + u"</mo><mrow/>";
}

Rows Symbols()
{
    static const char16_t* const texts[] = { u"&#177;", u"&infin;", u"=", u"&ne;", u"~", u"&#215;", u"&#247;", u"!",
        u"&prop;", u"&lt;", u"&ll;", u"&gt;", u"&le;", u"&ge;", u"&MinusPlus;", u"&cong;", u"&ap;", u"&bnequiv;",
        u"&ForAll;", u"&comp;", u"&npart;", u"&radic;", u"&#8731;", u"&#8732;", u"&cup;", u"&cap;", u"&empty;", u"%",
        u"\u00B0", u"&#8457;", u"&#8451;", u"&#8710;", u"&Del;", u"&exist;", u"&Element;", u"&ni;", u"&larr;",
        u"&ShortUpArrow;", u"&rarr;", u"&darr;", u"&harr;", u"&there4;", u"+", u"-", u"\u00AC", u"&#945;", u"&#946;",
        u"&#947;", u"&#948;", u"&#949;", u"&#952;", u"&#977;", u"&#956;", u"&#960;", u"&#961;", u"&#963;", u"&#964;",
        u"&#966;", u"&#969;", u"*", u"&#8729;", u"&vellip;", u"&ctdot;", u"&utdot;", u"&dtdot;", u"&alefsym;",
        u"&beth;", u"&#8718;" };
    // One long row: the boxes wrap by the submenu's width, not by line breaks. These entries are
    // plain text or character references without any MathML tag, because they are inserted as
    // text.
    std::vector<C> row;
    for (const char16_t* t : texts)
        row.push_back({ t, 20 });
    return { row };
}

Rows Integrals()
{
    Rows r;
    // Each sign gives a row of three forms: bare, with limits as scripts at its side, and with
    // limits below and above. Six signs and the row of differentials below make seven rows.
    for (const char16_t* sign : { u"&int;", u"&Int;", u"&iiint;", u"&conint;", u"&Conint;", u"&Cconint;" }) {
        // Stretching is turned off so that the sign keeps its size whatever stands beside it.
        const plat::String mo = uR"(<mo stretchy="false">)" + plat::String(sign) + u"</mo>";
        r.push_back({ { mo + u"<mrow/>" }, { u"<msubsup>" + mo + u"<mrow/><mrow/></msubsup><mrow/>" },
            { u"<mrow><munderover>" + mo + u"<mrow/><mrow/></munderover><mrow/></mrow>" } });
    }
    r.push_back({ { u"<mi>d</mi><mi>x</mi>" }, { u"<mi>d</mi><mi>y</mi>" }, { u"<mi>d</mi><mi>&theta;</mi>" } });
    return r;
}

Rows Sums()
{
    Rows r;
    for (const char16_t* op :
        { u"&Sum;", u"&prod;", u"&coprod;", u"&bigcup;", u"&bigcap;", u"&bigvee;", u"&bigwedge;" }) {
        const plat::String mo = uR"(<mo stretchy="false">)" + plat::String(op) + u"</mo>";
        // Five forms per operator: bare, limits below and above, limits as scripts, then the last
        // two again with a lower limit only. There the empty element none fills the upper place,
        // because munderover and msubsup need exactly three children.
        r.push_back({ { mo + u"<mrow/>" }, { u"<munderover>" + mo + u"<mrow/><mrow/></munderover><mrow/>" },
            { u"<msubsup>" + mo + u"<mrow/><mrow/></msubsup><mrow/>" },
            { u"<munderover>" + mo + u"<mrow/><none/></munderover><mrow/>" },
            { u"<msubsup>" + mo + u"<mrow/><none/></msubsup><mrow/>" } });
    }
    // Ready-made sums and a product with their contents filled in. The values after the markup are
    // the box width, where 0 means the family's, and attributes for the math element. The third
    // sum needs both: a box 136 wide, and smaller type for its two-line lower limit.
    r.push_back({
        { uR"(<mrow><msub><mo stretchy="false">&Sum;</mo><mrow><mi>k</mi></mrow></msub><mrow><mfenced separators="|"><mrow><mfrac linethickness="0pt"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac></mrow></mfenced></mrow></mrow>)" },
        { uR"(<mrow><munderover><mo stretchy="false">&Sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>0</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow/></mrow>)" },
        { uR"(<mrow><munderover><mo stretchy="false">&Sum;</mo><mrow><mtable><mtr><mtd><mrow><mn>0</mn><mo>&le;</mo><mi>&nbsp;</mi><mi>i</mi><mi>&nbsp;</mi><mo>&le;</mo><mi>&nbsp;</mi><mi>m</mi></mrow></mtd></mtr><mtr><mtd><mrow><mn>0</mn><mo>&lt;</mo><mi>j</mi><mo>&lt;</mo><mi>n</mi><mi>&nbsp;</mi></mrow></mtd></mtr></mtable></mrow><none/></munderover><mrow><mi>P</mi><mfenced separators="|"><mrow><mi>i</mi><mo>,</mo><mi>j</mi></mrow></mfenced></mrow></mrow>)",
            136, uR"(style="font-size: 14px; max-height: 30px ")" },
        // The product's outer row is closed as it was opened.
        { uR"(<mrow><munderover><mo stretchy="false">&prod;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow><msub><mrow><mi>A</mi></mrow><mrow><mi>k</mi></mrow></msub></mrow></mrow>)",
            0, uR"(style="font-size: 16px")" },
    });
    return r;
}

plat::String Fence(const plat::String& Attributes, const plat::String& Inner = u"<mrow/>")
{
    // Attributes is joined straight to the tag name, so a text that is not empty must begin with a
    // space.
    return u"<mfenced" + Attributes + u">" + Inner + u"</mfenced>";
}

Rows Fences()
{
    // Makes the bar the separator in place of MathML's default comma, and begins with a space like
    // any other attribute text.
    const char16_t* sep = uR"( separators="|")";
    // Takes the closing sign first, then the opening one. The call with "[" and "]" therefore
    // gives a fence that opens with "]" and closes with "[", as for an open interval.
    auto pair = [&](const char16_t* Close, const char16_t* Open) {
        return C { Fence(plat::String(uR"( close=")") + Close + uR"(" open=")" + Open + u"\"" + sep) };
    };
    // The first entry names no signs and gets MathML's default parentheses.
    return {
        { { Fence(u"") }, { Fence(uR"( open="[" close="]")") }, { Fence(uR"( open="{" close="}")") },
            pair(u"&#9002;", u"&#9001;") },
        { pair(u"&#8971;", u"&#8970;"), pair(u"&#8969;", u"&#8968;"), pair(u"|", u"|"), pair(u"&#8214;", u"&#8214;") },
        { pair(u"[", u"["), pair(u"]", u"]"), pair(u"[", u"]"), pair(u"&#10215;", u"&#10214;") },
    };
}

Rows Functions()
{
    // Makes a row of choices from names, so the table below lists names alone; inverse does the
    // same through InverseFunc.
    auto plain = [](std::initializer_list<const char16_t*> Names) {
        std::vector<C> row;
        for (const char16_t* n : Names)
            row.push_back({ Func(n) });
        return row;
    };
    auto inverse = [](std::initializer_list<const char16_t*> Names) {
        std::vector<C> row;
        for (const char16_t* n : Names)
            row.push_back({ InverseFunc(n) });
        return row;
    };
    return { plain({ u"sin", u"cos", u"tan" }), plain({ u"csc", u"sec", u"cot" }), inverse({ u"sin", u"cos", u"tan" }),
        inverse({ u"csc", u"sec", u"cot" }), plain({ u"sinh", u"cosh", u"tanh" }),
        plain({ u"csch", u"sech", u"coth" }), inverse({ u"sinh", u"cosh", u"tanh" }) };
}

plat::String Accent(const plat::String& Mark)
{
    // Puts Mark over an empty row. As an accent it is drawn close to its base, unlike the braces
    // in Diacritics, which turn this off.
    return uR"(<mover accent="true"><mrow/><mo>)" + Mark + u"</mo></mover>";
}

plat::String Enclose(const plat::String& Notation)
{
    return uR"(<menclose notation=")" + Notation + uR"("/>)";
}

Rows Diacritics()
{
    // Most marks stand over an empty row. The last two entries of the third row nest a brace
    // inside a second mover or munder, whose empty row is the place for a label beyond the brace.
    // The final row holds finished samples, wider than the family's 50, so they carry widths of
    // 183 and 115.
    return {
        { { Accent(u"&DiacriticalDot;") }, { Accent(u"&#xa8;") }, { Accent(u"&#x20DB;") }, { Accent(u"^") },
            { Accent(u"&caron;") } },
        { { Accent(u"&#180;") }, { Accent(u"`") }, { Accent(u"&Breve;") }, { Accent(u"~") }, { Accent(u"-") } },
        { { Accent(u"&#831;") }, { uR"(<mover accent="false"><mrow/><mo>&OverBrace;</mo></mover>)" },
            { uR"(<munder accentunder="false"><mrow/><mo>&UnderBrace;</mo></munder>)" },
            { uR"(<mover><mrow><mover accent="false"><mrow/><mo>&OverBrace;</mo></mover></mrow><mrow/></mover>)" },
            { uR"(<munder><mrow><munder accentunder="false"><mrow/><mo>&UnderBrace;</mo></munder></mrow><mrow/></munder>)" } },
        { { Accent(u"&larr;") }, { Accent(u"&rarr;") }, { Accent(u"&#8417;") }, { Accent(u"&#8400;") },
            { Accent(u"&#8401;") } },
        { { Enclose(u"box") }, { Enclose(u"roundedbox") }, { Enclose(u"circle") }, { Enclose(u"phasorangle") },
            { Enclose(u"actuarial") } },
        { { Enclose(u"left") }, { Enclose(u"right") }, { Enclose(u"top") }, { Enclose(u"bottom") },
            { Enclose(u"updiagonalstrike") } },
        { { uR"(<menclose notation="box"><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>=</mo><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow><mi>c</mi></mrow><mrow><mn>2</mn></mrow></msup></menclose>)",
              183 },
            { uR"(<mover accent="false"><mrow><mi>x</mi><mo>&CirclePlus;</mo><mi>y</mi></mrow><mo>&#175;</mo></mover>)",
                115 } },
    };
}

plat::String Named(const plat::String& Name, bool Under, const plat::String& Below = u"<mrow/>")
{
    // The name is wrapped in a row so that it forms a single child, as munder takes exactly two:
    // the base and what stands below it.
    const plat::String mi = uR"(<mrow><mi mathvariant="normal">)" + Name + u"</mi></mrow>";
    // Without Under the Below text is not used: ln becomes name, application sign and argument,
    // while lim also gets a place beneath it.
    if (!Under)
        return mi + u"<mo>" + Apply + u"</mo><mrow/>";
    return u"<mrow><munder>" + mi + Below + u"</munder></mrow><mo>" + Apply + u"</mo><mrow/>";
}

Rows Limits()
{
    // The logarithm with a base is written out here because its place is a subscript, and Named
    // can only put something underneath. The two finished samples at the end are 128 wide instead
    // of the family's 80.
    return {
        { { uR"(<mrow><msub><mrow><mi mathvariant="normal">log</mi></mrow><mrow/></msub></mrow><mo>)" + Apply
              + u"</mo><mrow/>" },
            { Named(u"log", false) }, { Named(u"lim", true) } },
        { { Named(u"min", true) }, { Named(u"max", true) }, { Named(u"ln", false) } },
        { { uR"(<mrow><mrow><munder><mrow><mi mathvariant="normal">lim</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo><mi>&infin;</mi></mrow></munder></mrow><mo>)"
                + Apply
                + uR"(</mo><mrow><msup><mrow><mfenced separators="|"><mrow><mn>1</mn><mo>+</mo><mfrac><mrow><mn>1</mn></mrow><mrow><mi>n</mi></mrow></mfrac></mrow></mfenced></mrow><mrow><mi>n</mi></mrow></msup></mrow></mrow>)",
              128 },
            { uR"(<mrow><mrow><munder><mrow><mi mathvariant="normal">max</mi></mrow><mrow><mn>0</mn><mo>&le;</mo><mi>x</mi><mo>&le;</mo><mn>1</mn></mrow></munder></mrow><mo>)"
                    + Apply
                    + uR"(</mo><mrow><mi>x</mi><msup><mrow><mi>e</mi></mrow><mrow><mo>-</mo><msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow></msup></mrow></mrow>)",
                128 } },
    };
}

// An empty table of R rows and K columns.
plat::String Table(int R, int K)
{
    // Table(1, 2) gives one row with two empty cells, Table(2, 1) two rows with one each. A count
    // of 0 gives no rows or no cells.
    plat::String s = u"<mtable>";
    for (int i = 0; i < R; ++i) {
        s += u"<mtr>";
        for (int j = 0; j < K; ++j)
            s += u"<mtd/>";
        s += u"</mtr>";
    }
    return s + u"</mtable>";
}

// The identity of size N, with the zeros written or left empty.
plat::String Identity(int N, bool Zeros)
{
    plat::String s = u"<mtable>";
    for (int i = 0; i < N; ++i) {
        s += u"<mtr>";
        // Identity(2, false) gives a first row of 1 and an empty cell and a second row of an empty
        // cell and 1; with Zeros the empty cells hold 0. The empty ones stay as cells, or the ones
        // would slip out of the diagonal.
        for (int j = 0; j < N; ++j)
            s += i == j ? u"<mtd><mn>1</mn></mtd>" : Zeros ? u"<mtd><mn>0</mn></mtd>" : u"<mtd/>";
        s += u"</mtr>";
    }
    return s + u"</mtable>";
}

Rows Matrices()
{
    const plat::String sep = uR"( separators="|")";
    // A three by three pattern with empty corners to fill in and dots in the middle row and middle
    // column, standing for a matrix of any size.
    const plat::String dots = uR"(<mtable><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr><mtr><mtd><mo>&vellip;</mo></mtd><mtd><mo>&dtdot;</mo></mtd><mtd><mo>&vellip;</mo></mtd></mtr><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr></mtable>)";
    // The parameter hides the function Table inside this lambda; it is the finished markup that
    // goes between the signs. The enclosing row makes it one child of the fence, so no separator
    // is drawn.
    auto fenced = [&](const plat::String& Attrs, const plat::String& Table) {
        return Fence(Attrs + sep, u"<mrow>" + Table + u"</mrow>");
    };
    return {
        { { Table(1, 2) }, { Table(2, 1) }, { Table(1, 3) }, { Table(3, 1) } },
        { { Table(2, 2) }, { Table(2, 3) }, { Table(3, 2) }, { Table(3, 3) } },
        { { u"<mo>&ctdot;</mo>" }, { u"<mo>\u2026</mo>" }, { u"<mo>&vellip;</mo>" }, { u"<mo>&dtdot;</mo>" } },
        { { Identity(2, true) }, { Identity(2, false) }, { Identity(3, true) }, { Identity(3, false) } },
        { { fenced(u"", Table(2, 2)) }, { fenced(uR"( close="]" open="[")", Table(2, 2)) },
            { fenced(uR"( close="|" open="|")", Table(2, 2)) },
            { fenced(uR"( close="&#8214;" open="&#8214;")", Table(2, 2)) } },
        { { fenced(u"", dots), 152 }, { fenced(uR"( close="]" open="[")", dots), 152 } },
    };
}

Rows Build(TQzMathFamily F)
{
    // Small families are written out here, the larger ones have a function each. Values listed in
    // braces follow the order markup, width, math attributes, OwnMath; those left out keep their
    // defaults.
    switch (F) {
    case mfChar:
        return Symbols();
    case mfFrac:
        return { { { u"<mfrac><mrow/><mrow/></mfrac>" }, { uR"(<mfrac bevelled="true"><mrow/><mrow/></mfrac>)" },
                     { u"<mrow/><mo>/</mo><mrow/>" } },
            { { u"<mfrac><mi>dy</mi><mi>dx</mi></mfrac>" }, { u"<mfrac><mi>&Delta;y</mi><mi>&Delta;x</mi></mfrac>" },
                { u"<mfrac><mi>&delta;y</mi><mi>&delta;x</mi></mfrac>" } } };
    case mfIndex:
        // In mmultiscripts the children after mprescripts stand before the base, lower one first:
        // the sample with Y has 1 at its lower left and n at its upper left.
        return { { { u"<msup><mrow/><mrow/></msup>" }, { u"<msub><mrow/><mrow/></msub>" },
                     { u"<msubsup><mrow/><mrow/><mrow/></msubsup>" },
                     { u"<mmultiscripts><mrow/><mprescripts/><mrow/><mrow/></mmultiscripts>" } },
            { { u"<msub><mi>x</mi><mrow><msup><mi>y</mi><mn>2</mn></msup></mrow></msub>" },
                { u"<msup><mi>e</mi><mrow><mo>-</mo><mi>i</mi><mi>&#x3c9;</mi><mi>t</mi></mrow></msup>" },
                { u"<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup>" },
                { u"<mmultiscripts><mrow><mi>Y</mi></mrow><mprescripts/><mrow><mn>1</mn></mrow><mrow><mi>n</mi></mrow></mmultiscripts>" } } };
    case mfRoot:
        // The second row's samples bring their own math element and say so with the final true, so
        // RenderChoice does not wrap them in another. Their width is left at 0 because boxes of
        // that kind have a fixed size.
        return { { { u"<msqrt><mrow/></msqrt>" }, { u"<mroot><mrow/><mrow/></mroot>" },
                     { u"<mroot><mrow/><mn>2</mn></mroot>" }, { u"<mroot><mrow/><mn>3</mn></mroot>" } },
            { { uR"(<math style="font-size: 14px"><mfrac><mrow><mo>-</mo><mi>b</mi><mo>±</mo><msqrt><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac></math>)",
                  0, {}, true },
                { u"<math><msqrt><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup></msqrt></math>",
                    0, {}, true } } };
    case mfIntegral:
        return Integrals();
    case mfSum:
        return Sums();
    case mfFenced:
        return Fences();
    case mfFunc:
        return Functions();
    case mfDiacritic:
        return Diacritics();
    case mfLim:
        return Limits();
    case mfMatrix:
        return Matrices();
    }
    // A value outside the listed families gives an empty table, and so an empty list.
    return {};
}

// Width is the box width in pixels for choices that name none; Style is a style sheet written once
// ahead of the family's boxes.
struct TFamilyLook {
    int Width;
    const char16_t* Style;
};

TFamilyLook Look(TQzMathFamily F)
{
    // The math styles centre a formula of unknown size: its corner goes to the middle of the box,
    // then it moves back by half its own size. A formula 30 wide in a box 50 wide starts at 25 and
    // moves back 15, which leaves 10 on each side. This relies on the relative position that Box
    // sets. Symbols have no math element, so their style addresses the box itself.
    switch (F) {
    case mfChar:
        return { 20, u"<style>div {font-size: 18px; font-family: 'Cambria'; margin: 2px 3px !important;}</style>" };
    case mfFrac:
        return { 50, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%);}</style>" };
    case mfIndex:
    case mfRoot:
        return { 50, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 20px}</style>" };
    case mfSum:
    case mfFenced:
        // Both families share the style and differ in width alone.
        return { F == mfSum ? 60 : 50, u"<style>math {position: absolute; top: 50%; left: 50%; transform: "
                                       u"translate(-50%, -50%); font-size: 20px}</style>" };
    case mfIntegral:
        return { 60, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 18px}</style>" };
    case mfDiacritic:
        return { 50, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 20px;}</style>" };
    case mfFunc:
        return { 50, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 12px}</style>" };
    case mfLim:
        return { 80, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 16px}</style>" };
    case mfMatrix:
        return { 68, u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                     u"font-size: 13px}</style>" };
    }
    return { 50, u"" };
}

plat::String Box(const plat::String& Width, const plat::String& Height, bool Hidden)
{
    // Opens the box and leaves closing it to the caller. The id is what a click handler checks to
    // know a choice from the rest of the submenu, so the two must change together. Width and
    // Height are bare numbers, as the unit is added here.
    return uR"(<div id="math" class="eclistbox fade" style="width: )" + Width + u"px; height: " + Height
        + u"px; position: relative; " + (Hidden ? u"overflow: hidden; " : u"") + u"text-align: center; \">";
}

plat::String RenderChoice(TQzMathFamily F, const TQzMathChoice& Ch, int FamilyWidth)
{
    // A choice's own width wins over the family's: the matrix of dots gets 152, a plain table the
    // 68 from Look.
    const plat::String w = plat::IntToStr(Ch.Width ? Ch.Width : FamilyWidth);
    if (F == mfChar)
        return Box(w, u"20", false) + Ch.MathML + u"</div>";
    // Comes before the general case, which would nest one math element in another. The box is 115
    // by 50 whatever width the choice names.
    if (Ch.OwnMath)
        return Box(u"115", u"50", false) + Ch.MathML + u"</div>";
    // In these families, content larger than the box is clipped instead of running over its
    // neighbours.
    const bool hidden = F == mfSum || F == mfFenced || F == mfDiacritic;
    const plat::String head = Box(w, F == mfMatrix ? u"60" : u"50", hidden);
    // Attributes are written for sums alone; a choice of another family that had them would be
    // shown without.
    if (F == mfSum && !Ch.MathAttributes.empty())
        return head + u"<math " + Ch.MathAttributes + u">" + Ch.MathML + u"</math></div>";
    return head + u"<math>" + Ch.MathML + u"</math></div>";
}

} // namespace

const TQzMathChoiceRows& MathChoices(TQzMathFamily Family)
{
    // Built once, at the first call, and safely so when several threads call at the same time. The
    // array is indexed by the enum's value, so the families must run from 0 to QzMathFamilyCount -
    // 1 without gaps.
    static const std::array<Rows, QzMathFamilyCount> all = [] {
        std::array<Rows, QzMathFamilyCount> a;
        for (int i = 0; i < QzMathFamilyCount; ++i)
            a[size_t(i)] = Build(TQzMathFamily(i));
        return a;
    }();
    // Raises std::out_of_range for a value past the last family; a negative one becomes a huge
    // index and raises as well. The reference stays valid until the program ends.
    return all.at(size_t(Family));
}

plat::String RenderMathChoices(TQzMathFamily Family)
{
    const TFamilyLook look = Look(Family);
    plat::String s = look.Style;
    const Rows& rows = MathChoices(Family);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The break goes before each row but the first, so three rows get two breaks and the list
        // does not end in an empty line.
        if (r > 0)
            s += u"<br>";
        for (const TQzMathChoice& c : rows[r])
            s += RenderChoice(Family, c, look.Width);
    }
    return s;
}

} // namespace qz
