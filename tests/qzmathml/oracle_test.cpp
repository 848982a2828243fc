// Box relations of the formula corpus (tests/data/mathml/corpus.json) as
// MathJax and Chromium lay the formulas out (their answers recorded by
// scripts/oracle/record_mathml_mathjax.js and record_mathml_chromium.py)
// and as we do. Relations, not pixels: the three engines use other fonts
// and other rules, but a superscript stands above its base in all of them.
// Where our rules make a relation fail on purpose, the case is listed; the
// test fails when a listed case starts to hold, so the list only shrinks.

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "mathtestutil.h"
#include "platform/text/numfmt.h"
#include "qz_test_data.h"

using namespace qz;
using namespace mathtest;

namespace {

struct TBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::optional<double> Baseline, Size;
};

using TBoxes = std::map<std::string, TBox>;

std::string DataFile(const char* Name) { return std::string(QZ_TEST_DATA) + "/mathml/" + Name; }

std::unique_ptr<TQzXMLNode> ReadJSON(const char* Name)
{
    std::ifstream f(DataFile(Name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return TQzXMLNode::CreatefromUTF8JSON(s.str());
}

std::optional<double> Number(const TQzXMLNode& N, const char16_t* Name)
{
    if (!N.HasAttribute(Name))
        return std::nullopt;
    double v = 0;
    if (!plat::ParseDecimal(plat::StringToUTF8(N.GetAttribute(Name)), v))
        return std::nullopt;
    return v;
}

// The boxes of one formula in a peer's fixture.
TBoxes PeerBoxes(const TQzXMLNode& Fixture, const std::u16string& Case)
{
    TBoxes r;
    const TQzXMLNode* c = Fixture.NodebyName(Case);
    if (!c)
        return r;
    for (int i = 0; i < c->Count(); ++i) {
        const TQzXMLNode* e = c->Nodes(i);
        TBox b;
        b.Left = Number(*e, u"left").value_or(0);
        b.Right = Number(*e, u"right").value_or(0);
        b.Top = Number(*e, u"top").value_or(0);
        b.Bottom = Number(*e, u"bottom").value_or(0);
        b.Baseline = Number(*e, u"baseline");
        b.Size = Number(*e, u"size");
        r[plat::StringToUTF8(e->Tag())] = b;
    }
    return r;
}

// Our boxes: each element's content box in formula coordinates; a fenced
// group's fences are its margins.
TBoxes OurBoxes(TMathDocument& D)
{
    TBoxes r;
    WalkBelow(&D, [&](TQzNode* n) {
        auto* e = dynamic_cast<TMathElement*>(n);
        if (!e || !e->Font)
            return TQzWalkStep::Descend;
        const std::string id = plat::StringToUTF8(e->GetAttribute(u"id"));
        if (id.empty())
            return TQzWalkStep::Descend;
        plat::TRectF R(e->OuterRect.Left + e->MarginLeft, e->OuterRect.Top, e->OuterRect.Left + e->MarginLeft + e->InnerWidth,
            e->OuterRect.Top + e->InnerHeight);
        if (TMathElement* p = e->Parent())
            p->OffsetToDocument(R);
        TBox b { R.Left, R.Top, R.Right, R.Bottom, {}, {} };
        if (e->IsText() && e->Ascent > 0)
            b.Baseline = R.Top + e->Ascent;
        b.Size = e->IsText() ? e->Font->Height() : e->Font->Height() * e->ScriptScale();
        r[id] = b;
        if (dynamic_cast<TMathFencedElement*>(e)) {
            r[id + ".open"] = { R.Left - e->MarginLeft, R.Top, R.Left, R.Bottom, {}, {} };
            r[id + ".close"] = { R.Right, R.Top, R.Right + e->MarginRight, R.Bottom, {}, {} };
        }
        return TQzWalkStep::Descend;
    });
    return r;
}

// Slack for the relations: a tenth of the font size.
constexpr double kSlack = 2.6;

std::optional<bool> Holds(const std::string& Kind, const TBox& A, const TBox& B)
{
    if (Kind == "above" || Kind == "below") {
        if (!A.Baseline || !B.Baseline)
            return std::nullopt;
        return Kind == "above" ? *A.Baseline < *B.Baseline - 0.01 : *A.Baseline > *B.Baseline + 0.01;
    }
    if (Kind == "higher")
        return A.Bottom < B.Bottom;
    if (Kind == "lower")
        return A.Top > B.Top;
    if (Kind == "smaller") {
        if (!A.Size || !B.Size)
            return std::nullopt;
        return *A.Size < *B.Size - 0.01;
    }
    if (Kind == "over")
        return A.Bottom <= B.Top + kSlack;
    if (Kind == "covers")
        return A.Left <= B.Left + kSlack / 4 && A.Top <= B.Top + kSlack / 4 && A.Right >= B.Right - kSlack
            && A.Bottom >= B.Bottom - kSlack;
    if (Kind == "leftof")
        return A.Right <= B.Left + kSlack;
    if (Kind == "reaches")
        return A.Bottom - A.Top >= 0.9 * (B.Bottom - B.Top);
    if (Kind == "centred")
        return std::abs((A.Left + A.Right) / 2 - (B.Left + B.Right) / 2)
            <= 0.15 * std::max(A.Right - A.Left, B.Right - B.Left) + 1;
    ADD_FAILURE() << "unknown relation " << Kind;
    return std::nullopt;
}

// "case kind a b" of the relations our rules make fail, each with why.
const std::set<std::string>& Deliberate()
{
    // munderover raises its under-script one unit into the base's box.
    static const std::set<std::string> cases = {
        "limits01 over b u",
        "limits02 over b u",
        "limits03 over b u",
        "limits04 over b u",
        "limits08 over b u",
        "limits10 over b u",
    };
    return cases;
}

TEST(MathOracle, RelationsHoldAsInMathJaxAndChromium)
{
    auto corpus = ReadJSON("corpus.json");
    auto mathjax = ReadJSON("mathjax.json");
    auto chromium = ReadJSON("chromium.json");
    ASSERT_GE(corpus->Count(), 100);
    int checked = 0;
    std::set<std::string> failing;
    for (int i = 0; i < corpus->Count(); ++i) {
        const TQzXMLNode* c = corpus->Nodes(i);
        const std::u16string name = c->GetAttribute(u"name");
        auto d = Laid(c->GetAttribute(u"mathml"));
        const TBoxes ours = OurBoxes(*d);
        const TBoxes mj = PeerBoxes(*mathjax, name);
        const TBoxes cr = PeerBoxes(*chromium, name);
        std::stringstream list(plat::StringToUTF8(c->GetAttribute(u"relations")));
        std::string item;
        while (std::getline(list, item, ';')) {
            std::stringstream parts(item);
            std::string kind, a, b;
            parts >> kind >> a >> b;
            const std::string label = plat::StringToUTF8(name) + " " + item;
            if (!ours.count(a) || !ours.count(b) || !mj.count(a) || !mj.count(b) || !cr.count(a) || !cr.count(b)) {
                ADD_FAILURE() << label << ": an element is missing";
                continue;
            }
            const auto inMathJax = Holds(kind, mj.at(a), mj.at(b));
            const auto inChromium = Holds(kind, cr.at(a), cr.at(b));
            const auto inOurs = Holds(kind, ours.at(a), ours.at(b));
            // The corpus asks only what both peers agree on.
            EXPECT_TRUE(inMathJax.value_or(false)) << label << " (MathJax)";
            EXPECT_TRUE(inChromium.value_or(false)) << label << " (Chromium)";
            ASSERT_TRUE(inOurs.has_value()) << label;
            ++checked;
            if (!*inOurs)
                failing.insert(label);
        }
    }
    EXPECT_GT(checked, 300);
    for (const std::string& f : failing)
        EXPECT_TRUE(Deliberate().count(f)) << f << ": fails with us but holds in MathJax and Chromium";
    for (const std::string& f : Deliberate())
        EXPECT_TRUE(failing.count(f)) << f << ": listed as different but holds now";
}

} // namespace
