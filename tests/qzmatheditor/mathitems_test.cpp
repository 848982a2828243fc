// The equation toolbar as the user clicks it: buttons open their family's
// submenu, a choice inserts its part at the caret as one undo step, the
// symbols type text; and every part is well-formed MathML.

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "htmldraw/element/element.h"
#include "htmlpanel/panel.h"
#include "htmlpars/text/entities.h"
#include "matheditortest.h"
#include "qzeditcontext/contextpanel.h"
#include "platform/text/numfmt.h"
#include "qz_test_data.h"
#include "qzplatform/clipboard.h"
#include "qzxml/xmlnode.h"

using namespace qz;
using namespace qz::test;

namespace {

struct TToolbarFixture : TMathEditorFixture {
    // The default formula is one empty row, a single placeholder for the first choice to fill. The
    // base constructor runs first, so the editor already exists when the panel library is started.
    explicit TToolbarFixture(const plat::String& MathML = u"<math><mrow/></math>")
        : TMathEditorFixture(MathML)
    {
        QzHtmlPanelEnsureStarted();
    }
    TQzEditContextPanel& Bar() { return *Ed->ToolBar(); }
    // The family's number is its index in the bar. The cast is to a reference, so an item of
    // another type throws std::bad_cast instead of giving a null that could be used later.
    TQzMathContextItem& Item(TQzMathFamily F) { return dynamic_cast<TQzMathContextItem&>(*Bar().GetItem(int(F))); }
    // Walks the panel's document in element order and returns the first match, or null when no
    // element has the id.
    static TElement* ById(TQzEditContextPanel& P, const plat::String& Id)
    {
        for (TElement* e = P.Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    }
    // Opens (or closes) the family's submenu as a click on its button does.
    void Press(TQzMathFamily F)
    {
        TElement* b = ById(Bar(), Item(F).Id);
        // A failed assert returns from Press only, not from the test that called it, so the test
        // goes on with the submenu unchanged.
        ASSERT_TRUE(b) << int(F);
        Bar().OnElementClick(b, plat::mbLeft, {});
    }
    // The choices share one id, so a choice is known by its place in this list, counted from 0
    // across the rows. The pointers belong to the submenu's current document: fetch them again
    // after a Press that shows it.
    std::vector<TElement*> Choices(TQzMathFamily F)
    {
        std::vector<TElement*> r;
        for (TElement* e = Item(F).Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"math")
                r.push_back(e);
        return r;
    }
};

TEST(MathToolbar, ElevenButtonsInOrderEachOpeningItsSubmenu)
{
    TToolbarFixture f;
    ASSERT_TRUE(f.Ed->ToolBar());
    const char16_t* ids[] = { u"char", u"mfrac", u"mindex", u"mroot", u"mintegral", u"msum", u"mfenced", u"mfunc",
        u"diacritic", u"lim", u"matrix" };
    // Stops here on a wrong count, because the loop asks the bar for each index below
    // QzMathFamilyCount. The order of the ids matters, since Item() finds a family by its index.
    ASSERT_EQ(f.Bar().Count(), QzMathFamilyCount);
    for (int i = 0; i < QzMathFamilyCount; ++i)
        EXPECT_EQ(f.Bar().GetItem(i)->Id, ids[i]);
    // The toolbar sits along the bottom edge, below the formula's area.
    ASSERT_TRUE(f.Bar().OwnPanel() && f.Bar().OwnPanel()->Window());
    EXPECT_TRUE(f.Bar().OwnPanel()->Window()->Visible());
    EXPECT_GT(f.Ed->ToolBarHeight(), 20);
    // The fixture makes the editor 260 high, so the bar's lower edge is expected at 260 as well.
    EXPECT_EQ(f.Bar().OwnPanel()->Window()->BoundsRect().Bottom, f.Ed->Height());

    // The same button toggles: the first press shows the submenu and the second hides it.
    f.Press(mfFrac);
    EXPECT_TRUE(f.Item(mfFrac).SubmenuShown());
    f.Press(mfFrac);
    EXPECT_FALSE(f.Item(mfFrac).SubmenuShown());
    // Opened a third time so that pressing the root button has a shown submenu to close.
    f.Press(mfFrac);
    f.Press(mfRoot);
    EXPECT_FALSE(f.Item(mfFrac).SubmenuShown());
    EXPECT_TRUE(f.Item(mfRoot).SubmenuShown());
    // A click into the formula closes it.
    f.Win().Click(10, 10);
    EXPECT_FALSE(f.Item(mfRoot).SubmenuShown());
}

// The loops start at mfFrac because the symbols of mfChar type text and leave their submenu open,
// which the checks here would reject; they have a test of their own.
TEST(MathToolbar, EveryChoiceInsertsItsPartAsOneUndoStep)
{
    for (int fam = mfFrac; fam < QzMathFamilyCount; ++fam) {
        const auto F = TQzMathFamily(fam);
        // Each family gets a new editor, so the formula and the undo states of one cannot affect
        // the next.
        TToolbarFixture f(u"<math><mi>a</mi></math>");
        f.Win().KeyDown(plat::vk::End);
        f.Press(F);
        // The submenu shows one element for each choice of each row, so rows of 3 and 2 choices
        // would make 5 elements.
        size_t expected = 0;
        for (const auto& row : MathChoices(F))
            expected += row.size();
        ASSERT_EQ(f.Choices(F).size(), expected) << "family " << fam;
        for (size_t i = 0; i < expected; ++i) {
            const plat::String before = f.XML();
            // Read again on each pass, so the comparison below holds whatever the Undo of the pass
            // before left in the stack.
            const size_t states = f.Ed->StateStack().size();
            // Showing a submenu again builds its document anew.
            if (!f.Item(F).SubmenuShown())
                f.Press(F);
            // Choices() is called here and not before the loop, because the document it points
            // into may just have been rebuilt.
            f.Item(F).Submenu()->OnElementClick(f.Choices(F)[i], plat::mbLeft, {});
            const std::string label = "family " + std::to_string(fam) + " choice " + std::to_string(i);
            EXPECT_NE(f.XML(), before) << label;
            EXPECT_EQ(f.Ed->StateStack().size(), states + 1) << label;
            EXPECT_TRUE(f.Ed->Current()) << label;
            EXPECT_FALSE(f.Item(F).SubmenuShown()) << label;
            // A single Undo must bring back the exact MathML. That proves the insertion was one
            // step, and it gives the next choice the same formula to start from.
            f.Ed->Undo();
            EXPECT_EQ(f.XML(), before) << label;
        }
    }
}

TEST(MathToolbar, PartsGoWhereTheCaretIs)
{
    TToolbarFixture f(u"<math><mi>a</mi></math>");
    f.Win().KeyDown(plat::vk::End);
    f.Press(mfFrac);
    f.Item(mfFrac).Submenu()->OnElementClick(f.Choices(mfFrac)[0], plat::mbLeft, {});
    // The bare fraction after "a", the caret in its numerator.
    EXPECT_EQ(f.Ed->InnerCode(), u"<mi>a</mi><mfrac><mrow/><mrow/></mfrac>");
    // Asserted because the next two lines go through the pointer. They show that the caret is in
    // child 0 of the mfrac, its numerator.
    ASSERT_TRUE(f.Ed->Current());
    EXPECT_EQ(f.Ed->Current()->Parent()->Tag(), u"mfrac");
    EXPECT_EQ(f.Ed->Current()->Parent()->ChildAt(0), f.Ed->Current());
    // Typing fills the numerator's row, Down moves to the denominator and the second digit goes
    // there. Typed digits become mi tokens, not mn, and the rows of the template stay around them.
    f.Win().KeyPress(u'1');
    f.Win().KeyDown(plat::vk::Down);
    f.Win().KeyPress(u'2');
    EXPECT_EQ(f.Ed->InnerCode(), u"<mi>a</mi><mfrac><mrow><mi>1</mi></mrow><mrow><mi>2</mi></mrow></mfrac>");

    // Several parts at the root go in as one row: the bare integral.
    TToolbarFixture g(u"<math><mrow/></math>");
    g.Press(mfIntegral);
    g.Item(mfIntegral).Submenu()->OnElementClick(g.Choices(mfIntegral)[0], plat::mbLeft, {});
    // Searched for as a part of the code, so the test does not fix what stands around the inserted
    // row, only that the sign and its placeholder share one.
    EXPECT_NE(g.Ed->InnerCode().find(u"<mrow><mo stretchy=\"false\">\u222B</mo><mrow/></mrow>"), plat::String::npos)
        << plat::StringToUTF8(g.Ed->InnerCode());
}

TEST(MathToolbar, SymbolsTypeTextAndKeepTheSubmenuOpen)
{
    TToolbarFixture f(u"<math><mi>a</mi></math>");
    f.Win().KeyDown(plat::vk::End);
    f.Press(mfChar);
    std::vector<TElement*> symbols = f.Choices(mfChar);
    // Compares all the symbols with the first row alone, so it also requires this family to have
    // just one row.
    ASSERT_EQ(symbols.size(), MathChoices(mfChar)[0].size());
    // Both clicks use elements fetched once, which relies on the first click leaving the submenu
    // and its document in place.
    f.Item(mfChar).Submenu()->OnElementClick(symbols[0], plat::mbLeft, {}); // plus-minus
    f.Item(mfChar).Submenu()->OnElementClick(symbols[1], plat::mbLeft, {}); // infinity
    EXPECT_TRUE(f.Item(mfChar).SubmenuShown());
    EXPECT_EQ(f.Ed->Doc()->ChildAt(0)->Text(), u"a\u00B1\u221E");
    // Each click is an undo step of its own, so the Undo below takes back the infinity sign and
    // keeps the plus-minus.
    EXPECT_EQ(f.Ed->StateStack().size(), 2u);
    f.Ed->Undo();
    EXPECT_EQ(f.Ed->Doc()->ChildAt(0)->Text(), u"a\u00B1");
}

TEST(MathToolbar, WithoutACaretAChoiceDoesNothing)
{
    TToolbarFixture f(u"<math><mi>a</mi></math>");
    // Pasting is the way this test gets an editor that has a formula but no caret; the assert
    // after it checks that precondition.
    const std::string pasted = "<math><mn>7</mn></math>";
    f.Host.Clipboard().SetFormats({ { clipformat::MathML, plat::TBytes(pasted.begin(), pasted.end()) } });
    f.Ed->PastefromClipboard();
    ASSERT_FALSE(f.Ed->Current());
    // Taken after the paste, so that the paste's own change and undo state are not counted against
    // the clicks.
    const plat::String xml = f.XML();
    const size_t states = f.Ed->StateStack().size();
    // One family that inserts parts and the one that types text, as the two act on the caret
    // differently.
    for (TQzMathFamily F : { mfFrac, mfChar }) {
        f.Press(F);
        f.Item(F).Submenu()->OnElementClick(f.Choices(F)[0], plat::mbLeft, {});
        f.Press(F);
    }
    EXPECT_EQ(f.XML(), xml);
    EXPECT_EQ(f.Ed->StateStack().size(), states);
}

// Named references as numeric ones, which any XML reader takes.
std::string NumericEntities(const plat::String& S)
{
    std::string out = plat::StringToUTF8(S);
    // The name must begin with a letter, so references that are numeric already, such as "&#960;",
    // do not match and are copied as they are. Static, so the pattern is compiled once.
    static const std::regex named("&([A-Za-z][A-Za-z0-9]*);");
    std::string r;
    // The iterator points into out, which must therefore stay unchanged during the walk; the
    // result grows in r instead.
    std::sregex_iterator it(out.begin(), out.end(), named), end;
    // End of the previous match. For "a&pi;b" the match is at 1 with length 4: "a" is copied, last
    // becomes 5, "&#960;" is added, and the "b" from 5 on follows after the loop.
    size_t last = 0;
    for (; it != end; ++it) {
        const std::string name = (*it)[1];
        r += out.substr(last, size_t(it->position()) - last);
        last = size_t(it->position() + it->length());
        // These five are predefined in XML and need no DTD, so they stay as they are.
        if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") {
            r += it->str();
            continue;
        }
        const plat::String n = plat::UTF8ToString(name);
        // A result of 0 means the dictionary does not have the name.
        const uint32_t code = EntityDictionary().FindEntity(n.data(), int(n.size()));
        r += code ? "&#" + std::to_string(code) + ";" : "&" + name + ";"; // unknown stays: xmllint names it
    }
    // With no match at all last is still 0, and the whole text is returned.
    return r + out.substr(last);
}

TEST(MathTemplates, EveryPartIsWellFormedXML)
{
    const std::string file = testing::TempDir() + "qz_math_template.xml";
    int checked = 0;
    for (int fam = mfFrac; fam < QzMathFamilyCount; ++fam)
        for (const auto& row : MathChoices(TQzMathFamily(fam)))
            for (const TQzMathChoice& c : row) {
                // A choice with OwnMath brings its own root element. The others may be several
                // siblings, which need a root around them to be a document.
                const plat::String doc = c.OwnMath ? c.MathML : u"<math>" + c.MathML + u"</math>";
                {
                    // The inner block ends the stream's life, which flushes and closes the file
                    // before xmllint opens it.
                    std::ofstream out(file, std::ios::binary);
                    out << NumericEntities(doc);
                }
                // popen reads standard output only, so the parser's messages on standard error are
                // redirected there to appear in the failure text.
                const std::string cmd = "xmllint --noout '" + file + "' 2>&1";
                FILE* p = popen(cmd.c_str(), "r");
                ASSERT_TRUE(p);
                std::string msg;
                char buf[512];
                while (fgets(buf, sizeof buf, p))
                    msg += buf;
                // Not 0 for malformed XML, and also when the shell cannot find xmllint.
                const int rc = pclose(p);
                EXPECT_EQ(rc, 0) << plat::StringToUTF8(c.MathML) << "\n" << msg;
                ++checked;
            }
    std::remove(file.c_str());
    // Without this, empty tables of choices would let the test pass with nothing checked.
    EXPECT_GT(checked, 0);
}

// Inserted parts, their placeholders typed into, laid out as MathJax lays
// the same formula out (tests/data/mathml/templates.json, recorded by
// scripts/oracle/record_mathml_mathjax.js into templates-mathjax.json):
// relations of the typed tokens, not pixels.
struct TBox {
    // The y axis points down, so a smaller Top or Baseline is higher on the page.
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Optional, so that a relation which needs an unknown value fails instead of comparing with 0.
    std::optional<double> Baseline, Size;
};

std::unique_ptr<TQzXMLNode> ReadJSON(const char* Name)
{
    std::ifstream f(std::string(QZ_TEST_DATA) + "/mathml/" + Name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return TQzXMLNode::CreatefromUTF8JSON(s.str());
}

// An attribute that is missing and one that is not a number both give nullopt. The caller turns
// that into 0 for edges but keeps it for the baseline and the size.
std::optional<double> Number(const TQzXMLNode& N, const char16_t* Name)
{
    double v = 0;
    if (!N.HasAttribute(Name) || !plat::ParseDecimal(plat::StringToUTF8(N.GetAttribute(Name)), v))
        return std::nullopt;
    return v;
}

// How far two boxes may overlap and still count as "over" or "leftof": a right edge at 12.5 passes
// against a left edge at 10, one at 12.7 does not.
constexpr double kSlack = 2.6;

// "higher" and "lower" compare one edge each and allow any overlap, while "over" and "leftof" need
// the boxes apart within kSlack. The 0.01 keeps equal baselines or sizes from passing through
// rounding.
bool Holds(const std::string& Kind, const TBox& A, const TBox& B)
{
    if (Kind == "above" || Kind == "below")
        return A.Baseline && B.Baseline
            && (Kind == "above" ? *A.Baseline < *B.Baseline - 0.01 : *A.Baseline > *B.Baseline + 0.01);
    if (Kind == "higher")
        return A.Bottom < B.Bottom;
    if (Kind == "lower")
        return A.Top > B.Top;
    if (Kind == "smaller")
        return A.Size && B.Size && *A.Size < *B.Size - 0.01;
    if (Kind == "over")
        return A.Bottom <= B.Top + kSlack;
    if (Kind == "leftof")
        return A.Right <= B.Left + kSlack;
    // The centres may differ by 0.15 of the wider box plus 1. For widths 10 and 20 that is 4, so
    // centres at 5 and 10 fail.
    if (Kind == "centred")
        return std::abs((A.Left + A.Right) / 2 - (B.Left + B.Right) / 2)
            <= 0.15 * std::max(A.Right - A.Left, B.Right - B.Left) + 1;
    // A misspelt relation in the test data fails the test instead of being skipped.
    ADD_FAILURE() << "unknown relation " << Kind;
    return false;
}

// The empty rows and cells of the inserted part, in the order they show.
void Placeholders(TMathElement* E, std::vector<TMathElement*>& Out)
{
    for (int i = 0; i < E->Count(); ++i)
        if (TMathElement* c = E->ChildAt(i)) {
            // An empty row or cell is taken and not searched further. Going depth first puts the
            // numerator of a fraction before its denominator, the order in which the fill
            // characters are given.
            if ((c->Tag() == u"mrow" || c->Tag() == u"mtd") && c->Count() == 0)
                Out.push_back(c);
            else
                Placeholders(c, Out);
        }
}

TEST(MathTemplates, InsertedPartsLieAsMathJaxLaysThemOut)
{
    auto corpus = ReadJSON("templates.json");
    auto mathjax = ReadJSON("templates-mathjax.json");
    ASSERT_TRUE(corpus && mathjax);
    ASSERT_GT(corpus->Count(), 0);
    for (int i = 0; i < corpus->Count(); ++i) {
        const TQzXMLNode& c = *corpus->Nodes(i);
        const std::string name = plat::StringToUTF8(c.GetAttribute(u"name"));
        const auto F = TQzMathFamily(std::stoi(plat::StringToUTF8(c.GetAttribute(u"family"))));
        const size_t choice = size_t(std::stoi(plat::StringToUTF8(c.GetAttribute(u"choice"))));
        TToolbarFixture f(u"<math><mrow/></math>");
        f.Press(F);
        // Checked before the index is used, since family and choice come from the data file.
        ASSERT_LT(choice, f.Choices(F).size()) << name;
        f.Item(F).Submenu()->OnElementClick(f.Choices(F)[choice], plat::mbLeft, {});
        std::vector<TMathElement*> holes;
        Placeholders(f.Ed->Doc(), holes);
        const plat::String fill = c.GetAttribute(u"fill");
        // The fill has one character for each placeholder, so a template that gains or loses one
        // is reported here.
        ASSERT_EQ(holes.size(), fill.size()) << name << ": " << plat::StringToUTF8(f.Ed->InnerCode());
        // Typed last to first: a typed token takes the place of its row.
        for (size_t k = holes.size(); k-- > 0;) {
            // Going backwards keeps the remaining pointers valid, because only rows already
            // handled have been replaced.
            f.Ed->CarettoStartOf(holes[k]);
            f.Ed->InsertText(plat::String(1, fill[k]));
        }
        // Our boxes of the tokens, named by their text (or an alias).
        std::map<plat::String, std::string> alias;
        // Each typed character is its own name unless an alias below changes it.
        for (char16_t ch : fill)
            alias[plat::String(1, ch)] = plat::StringToUTF8(plat::String(1, ch));
        const plat::String aliases = c.GetAttribute(u"alias");
        if (const size_t eq = aliases.find(u'='); eq != plat::String::npos)
            alias[aliases.substr(eq + 1)] = plat::StringToUTF8(aliases.substr(0, eq));
        std::map<std::string, TBox> ours;
        WalkBelow(f.Ed->Doc(), [&](TQzNode* n) {
            auto* e = dynamic_cast<TMathElement*>(n);
            if (!e || !e->IsText() || !e->Font || !alias.count(e->Text()))
                return TQzWalkStep::Descend;
            // The box leaves out the margins: with Left 0, MarginLeft 1 and InnerWidth 26 it runs
            // from 1 to 27.
            plat::TRectF R(e->OuterRect.Left + e->MarginLeft, e->OuterRect.Top,
                e->OuterRect.Left + e->MarginLeft + e->InnerWidth, e->OuterRect.Top + e->InnerHeight);
            // OuterRect is relative to the parent, so the parent moves the box into document
            // coordinates; only then can tokens of different parents be compared.
            if (TMathElement* p = e->Parent())
                p->OffsetToDocument(R);
            TBox b { R.Left, R.Top, R.Right, R.Bottom, {}, {} };
            // Without an ascent the baseline stays unset, and "above" or "below" then fails for
            // this token.
            if (e->Ascent > 0)
                b.Baseline = R.Top + e->Ascent;
            b.Size = e->Font->Height();
            // A second token with the same text overwrites the first, so names used in relations
            // need texts that occur once.
            ours[alias[e->Text()]] = b;
            return TQzWalkStep::Descend;
        });
        std::map<std::string, TBox> peer;
        // When the recording has no such formula peer stays empty, and each relation below is
        // reported as missing an element.
        if (const TQzXMLNode* m = mathjax->NodebyName(c.GetAttribute(u"name")))
            for (int k = 0; k < m->Count(); ++k) {
                const TQzXMLNode& e = *m->Nodes(k);
                peer[plat::StringToUTF8(e.Tag())] = { Number(e, u"left").value_or(0), Number(e, u"top").value_or(0),
                    Number(e, u"right").value_or(0), Number(e, u"bottom").value_or(0), Number(e, u"baseline"),
                    Number(e, u"size") };
            }
        // Relations are separated by semicolons, each a kind and two names, such as "above a b".
        // Reading by words skips a space after the semicolon.
        std::stringstream list(plat::StringToUTF8(c.GetAttribute(u"relations")));
        std::string item;
        while (std::getline(list, item, ';')) {
            std::stringstream parts(item);
            std::string kind, a, b;
            parts >> kind >> a >> b;
            const std::string label = name + " " + item;
            if (!ours.count(a) || !ours.count(b) || !peer.count(a) || !peer.count(b)) {
                // Goes on with the next relation, as at() below would throw for a missing name.
                ADD_FAILURE() << label << ": an element is missing";
                continue;
            }
            // The recorded MathJax boxes must satisfy the relation too, so a relation wrongly
            // stated in the data shows up as such and not as a fault of our layout.
            EXPECT_TRUE(Holds(kind, peer.at(a), peer.at(b))) << label << " (MathJax)";
            EXPECT_TRUE(Holds(kind, ours.at(a), ours.at(b))) << label;
        }
    }
}

} // namespace
