/*
 * Changes a finished chart from its own menu: a handler finds the svg it belongs to, decodes the
 * XML kept in the svg's xchart comment, edits a few attributes, renders the XML and replaces the
 * svg. The handlers share no state in memory, so the embedded XML is the record of the settings
 * and has to be embedded again on each render. Transform is their common path from lookup through
 * edit to render. Registration exposes the handlers to script under the names the menu's onclick
 * texts use.
 */
#include "qzreports/charttransformer.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/node/styledhtmlnode.h"
#include "htmlpars/text/escaping.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzreports/chart.h"
#include "qzresource/translation.h"
#include "qzscriptparse/parser.h"

namespace qz {

using plat::String;

namespace {

bool SameText(plat::StringView A, plat::StringView B)
{
    return plat::CompareText(A, B) == 0;
}

// An argument of a script call inside a double-quoted attribute: in
// apostrophes with apostrophes doubled, then escaped for the attribute.
String ScriptArg(const String& S)
{
    String q;
    for (char16_t c : S) {
        q += c;
        if (c == u'\'')
            q += c;
    }
    return EscapeAttributeValue(u"'" + q + u"'");
}

// Source itself is tested first because the walk covers the nodes below it. The pointers belong to
// Source's tree.
std::vector<TQzNode*> AllSeries(TQzNode& Source)
{
    std::vector<TQzNode*> r;
    if (Source.Tag() == u"s")
        r.push_back(&Source);
    WalkBelow(&Source, [&](TQzNode* n) {
        if (n->Tag() == u"s")
            r.push_back(n);
        return TQzWalkStep::Descend;
    });
    return r;
}

void RemoveAttr(TQzNode* N, plat::StringView Name)
{
    if (TQzAttributes* a = N->Attributes())
        a->ClearAttr(Name);
}

// Runs one edit on a parsed copy of the chart's source; without a source nothing changes. Sender
// may lie inside the markup that RenderChartInto replaces, so a caller reads what it needs from
// Sender beforehand, as Resize does.
template <class F> void Transform(TQzNode* Sender, F&& Change)
{
    TQzNode* svg = nullptr;
    std::unique_ptr<TQzXMLNode> source = TQzChartTransformer::FindChartSource(Sender, svg);
    if (!source)
        return;
    Change(*source);
    TQzChartTransformer::RenderChartInto(svg, *source);
}

} // namespace

// The ampersand is escaped too, so that a reference already in the source survives the round trip:
// "&#45;" is stored as "&amp;#45;" and comes back as "&#45;", not as a dash.
String TQzChartTransformer::EscapeComment(const String& Source)
{
    String r;
    r.reserve(Source.size() + 16);
    for (char16_t c : Source) {
        if (c == u'&')
            r += u"&amp;";
        else if (c == u'-')
            r += u"&#45;";
        else
            r += c;
    }
    return r;
}

String TQzChartTransformer::UnescapeComment(const String& Text)
{
    String r;
    r.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&') {
            // A single pass that does not rescan its output makes this the inverse of
            // EscapeComment. Adding 4 plus the loop's own step skips the five characters; other
            // references stay as text.
            if (Text.compare(i, 5, u"&amp;") == 0) {
                r += u'&';
                i += 4;
                continue;
            }
            if (Text.compare(i, 5, u"&#45;") == 0) {
                r += u'-';
                i += 4;
                continue;
            }
        }
        r += Text[i];
    }
    return r;
}

String TQzChartTransformer::EmbedSource(const String& SVG, const String& Source)
{
    const String tail = u"<xchart><!--" + EscapeComment(Source) + u"--></xchart></svg>";
    String r;
    size_t start = 0;
    for (;;) {
        const size_t at = SVG.find(u"</svg>", start);
        if (at == String::npos) {
            r.append(SVG, start, String::npos);
            return r;
        }
        r.append(SVG, start, at - start);
        r += tail;
        // Resumes after the 6 characters of the closing tag in the input, so the tag inside tail
        // is not found again. Text without a closing tag comes back unchanged, with no source in
        // it.
        start = at + 6;
    }
}

String TQzChartTransformer::InteractiveWrapper(const String& SVG, const String& Source)
{
    String m = u"<div class=\"chartmenubutton\"><span style=\"font-size: 16pt\">&#9881;</span><div class=\"chartmenu\">"
               u"<div class=\"chartmenu-item\">"
        + EscapeHTMLText(Translate(u"Type")) + u"<div class=\"chartsubmenu\">";
    if (TQzChartTypeList* types = ChartTypes())
        for (const TQzChartTypeContainer& c : types->Items())
            m += u"<div class=\"chartmenu-item\" onclick=\"TQzChartTransformer.SetType(this, " + ScriptArg(c.Name) + u")\">"
                + EscapeAttributeValue(Translate(c.Title)) + u"</div>";
    m += u"</div></div><div class=\"chartmenu-item\">" + EscapeHTMLText(Translate(u"Legend")) + u"<div class=\"chartsubmenu\">";
    const std::pair<const char16_t*, const char16_t*> positions[] = {
        { u"right", u"Right" }, { u"bottom", u"Bottom" }, { u"left", u"Left" }, { u"top", u"Top" } };
    for (const auto& [pos, caption] : positions)
        m += u"<div class=\"chartmenu-item\" onclick=\"TQzChartTransformer.SetLegendPos(this, '" + String(pos) + u"')\">"
            + EscapeHTMLText(Translate(caption)) + u"</div>";
    m += u"</div></div></div></div>";
    return u"<div class=\"chart\"> " + m + EmbedSource(SVG, Source) + u"</div>";
}

// SvgNode can be set although the result is null, for an svg without usable source, so callers
// must test the returned pointer.
std::unique_ptr<TQzXMLNode> TQzChartTransformer::FindChartSource(TQzNode* Node, TQzNode*& SvgNode)
{
    SvgNode = nullptr;
    if (!Node)
        return nullptr;
    SvgNode = SameText(Node->Tag(), u"svg") ? Node : Node->UpTo(u"svg");
    // Menu items lie beside the svg, not in it. Climbing from a clicked item reaches the menu
    // button's div, whose next sibling is the svg, so InteractiveWrapper must keep the two
    // adjacent.
    if (!SvgNode)
        for (TQzNode* n = Node; n && !SvgNode; n = n->Parent())
            if (TQzNode* next = n->NextSibling(); next && SameText(next->Tag(), u"svg"))
                SvgNode = next;
    if (!SvgNode)
        return nullptr;
    TQzNode* x = nullptr;
    // Looks at direct children alone, so the copy embedded in a nested svg is not taken for the
    // outer one.
    for (int i = 0; i < SvgNode->Count() && !x; ++i)
        if (SameText(SvgNode->GetNode(i)->Tag(), u"xchart"))
            x = SvgNode->GetNode(i);
    if (!x || x->Count() == 0)
        return nullptr;
    const String code = UnescapeComment(x->GetNode(0)->Content());
    if (plat::Trim(code).empty())
        return nullptr;
    return std::make_unique<TQzXMLNode>(code);
}

String TQzChartTransformer::RenderSource(const String& Code)
{
    TQzXMLNode source(Code);
    const String code = source.XML();
    TQzChartProcessor p;
    p.Element = &source;
    p.Parse(&source, code);
    return EmbedSource(p.GenerateHTML(), code);
}

void TQzChartTransformer::RenderChartInto(TQzNode* SvgNode, TQzXMLNode& Source)
{
    auto* svg = dynamic_cast<THtmlNode*>(SvgNode);
    if (!svg)
        return;
    // Taken before the processor works on Source, so changes that parsing or rendering might make
    // to the tree do not get into the embedded text.
    const String code = Source.XML();
    String html;
    {
        TQzChartProcessor p;
        p.Element = &Source;
        p.Parse(&Source, code);
        html = p.GenerateHTML();
    }
    svg->SetOuterHTML(code.empty() ? html : EmbedSource(html, code));
    // Set after the replacement, because the new outer markup brings its own attributes. Empty
    // code gets neither source nor handler.
    if (!code.empty())
        svg->SetAttr(u"onresize", u"TQzChartTransformer.Resize(this)");
}

void TQzChartTransformer::SetType(TQzNode* Sender, const String& ChartType)
{
    // All series get the same type, so a mixed chart becomes uniform. Types other than pie and
    // donut leave the donut attribute alone.
    Transform(Sender, [&](TQzXMLNode& S) {
        for (TQzNode* s : AllSeries(S)) {
            s->SetAttr(u"type", ChartType);
            if (ChartType == u"pie")
                s->SetAttr(u"donut", u"");
            else if (ChartType == u"donut")
                s->SetAttr(u"donut", u"30");
        }
    });
}

void TQzChartTransformer::SetLegendPos(TQzNode* Sender, const String& APos)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        TQzXMLNode* legend = S.NodebyName(u"legend");
        if (!legend)
            legend = S.Add(u"LEGEND");
        legend->SetAttr(u"position", APos);
    });
}

void TQzChartTransformer::ToggleMarks(TQzNode* Sender)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        for (TQzNode* s : AllSeries(S)) {
            // Any text, "false" included, counts as set and is removed, while a missing or empty
            // value becomes "true". Series are switched one by one, so differing series stay
            // different.
            if (!s->GetAttribute(u"marks").empty())
                RemoveAttr(s, u"marks");
            else
                s->SetAttr(u"marks", u"true");
        }
    });
}

void TQzChartTransformer::Toggle3d(TQzNode* Sender)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        for (TQzNode* s : AllSeries(S)) {
            // Flat is written as an explicit "0" because the pie falls back to 30 when the
            // attribute is missing. The old depth waits in xpercent3d: 25 becomes 0 with 25 saved,
            // and the next call restores it. With nothing saved, 18 is used.
            if (s->HasAttribute(u"percent3d") && s->GetAttribute(u"percent3d") != u"0") {
                s->SetAttr(u"xpercent3d", s->GetAttribute(u"percent3d"));
                s->SetAttr(u"percent3d", u"0");
            } else {
                s->SetAttr(u"percent3d", s->HasAttribute(u"xpercent3d") ? s->GetAttribute(u"xpercent3d") : String(u"18"));
                RemoveAttr(s, u"xpercent3d");
            }
        }
    });
}

void TQzChartTransformer::ToggleSidebySide(TQzNode* Sender)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        for (TQzNode* s : AllSeries(S)) {
            // Just the exact text "true" counts as on, so "false" turns into "true".
            if (s->GetAttribute(u"sidebyside") == u"true")
                RemoveAttr(s, u"sidebyside");
            else
                s->SetAttr(u"sidebyside", u"true");
        }
    });
}

void TQzChartTransformer::ToggleStack(TQzNode* Sender)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        String lastStack;
        for (TQzNode* s : AllSeries(S)) {
            // Both values are copied before either is written, since the first write overwrites
            // stack. A series with x = month and stack = region ends with x = region and stack =
            // month.
            const String stack = s->GetAttribute(u"stack"), x = s->GetAttribute(u"x");
            s->SetAttr(u"stack", x);
            s->SetAttr(u"x", stack);
            lastStack = stack;
        }
        // The filter lists values of the old stack field, so it is emptied. The rows are then
        // sorted by the new x field, taken from the last series.
        S.SetAttr(u"stackfilter", u"");
        if (TQzXMLNode* rows = S.NodebyName(u"rowdata"))
            rows->SortbyAttr(lastStack, true);
    });
}

void TQzChartTransformer::ToggleLegend(TQzNode* Sender, const String& AStackValue)
{
    Transform(Sender, [&](TQzXMLNode& S) {
        std::vector<String> lines;
        // f refers to the attribute's own text, so it must be fully split before the SetAttr at
        // the end rewrites it.
        const String& f = S.GetAttribute(u"stackfilter");
        for (size_t start = 0; !f.empty();) {
            const size_t at = f.find(u"~#~", start);
            lines.push_back(f.substr(start, at == String::npos ? String::npos : at - start));
            if (at == String::npos)
                break;
            start = at + 3;
        }
        // Case is ignored: with "A~#~B", the value b removes B and leaves "A", while C gives
        // "A~#~B~#~C".
        auto found = std::find_if(lines.begin(), lines.end(), [&](const String& l) { return SameText(l, AStackValue); });
        if (found == lines.end())
            lines.push_back(AStackValue);
        else
            lines.erase(found);
        String joined;
        for (const String& l : lines) {
            if (!joined.empty())
                joined += u"~#~";
            joined += l;
        }
        S.SetAttr(u"stackfilter", plat::Trim(joined));
    });
}

void TQzChartTransformer::Resize(TQzNode* Sender)
{
    auto* styled = dynamic_cast<TStyledHTMLNode*>(Sender);
    if (!styled)
        return;
    // Read before Transform replaces the node's markup. A size of 0 leaves the stored one in
    // place.
    const int w = styled->UserWidth(), h = styled->UserHeight();
    Transform(Sender, [&](TQzXMLNode& S) {
        if (w != 0)
            S.SetAttr(u"width", plat::IntToStr(w));
        if (h != 0)
            S.SetAttr(u"height", plat::IntToStr(h));
    });
}

void RegisterChartTransformerClass()
{
    TQzScriptGlobal& g = GetScriptGlobal();
    if (!plat::ClassInfo<TQzChartTransformer>()) {
        // Sender arrives as a variant: elements of classes the class registry does
        // not describe (the SVG elements) pass as objects all the same.
        const auto node = [](const plat::Variant& O) { return dynamic_cast<TQzNode*>(O.ObjectOrNil()); };
        // The method names must match those in the onclick and onresize texts. A value that is no
        // node becomes null, which the handlers ignore.
        plat::RegisterClass<TQzChartTransformer>(u"TQzChartTransformer")
            .Constructor(u"create", [] { return new TQzChartTransformer; })
            .ClassMethod(u"SetType", [node](const plat::Variant& S, const String& T) { TQzChartTransformer::SetType(node(S), T); },
                { u"Sender", u"ChartType" })
            .ClassMethod(u"SetLegendPos",
                [node](const plat::Variant& S, const String& P) { TQzChartTransformer::SetLegendPos(node(S), P); },
                { u"Sender", u"APos" })
            .ClassMethod(u"ToggleMarks", [node](const plat::Variant& S) { TQzChartTransformer::ToggleMarks(node(S)); },
                { u"Sender" })
            .ClassMethod(u"Toggle3d", [node](const plat::Variant& S) { TQzChartTransformer::Toggle3d(node(S)); }, { u"Sender" })
            .ClassMethod(u"ToggleSidebySide",
                [node](const plat::Variant& S) { TQzChartTransformer::ToggleSidebySide(node(S)); }, { u"Sender" })
            .ClassMethod(u"ToggleStack", [node](const plat::Variant& S) { TQzChartTransformer::ToggleStack(node(S)); },
                { u"Sender" })
            .ClassMethod(u"ToggleLegend",
                [node](const plat::Variant& S, const String& V) { TQzChartTransformer::ToggleLegend(node(S), V); },
                { u"Sender", u"AStackValue" })
            .ClassMethod(u"Resize", [node](const plat::Variant& S) { TQzChartTransformer::Resize(node(S)); }, { u"Sender" });
    }
    g.RegisterClass(u"create()", plat::ClassInfo<TQzChartTransformer>());
}

} // namespace qz
