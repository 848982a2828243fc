#pragma once
// Interactive charts: a chart marked active="true" keeps its own source in
// its SVG (inside a comment of an "xchart" element) and carries a menu and
// clickable parts that call the script class TQzChartTransformer. Each
// call finds the source of the chart it was clicked in, changes one
// setting, renders the source again and puts the new SVG in place of the
// old one. The source in the comment is escaped so that it cannot end the
// comment early.

#include <memory>

#include "htmlpars/tree/node.h"
#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TQzChartTransformer : public plat::TObject {
public:
    static void SetType(TQzNode* Sender, const plat::String& ChartType);
    static void SetLegendPos(TQzNode* Sender, const plat::String& APos);
    static void ToggleMarks(TQzNode* Sender);
    static void Toggle3d(TQzNode* Sender);
    static void ToggleSidebySide(TQzNode* Sender);
    static void ToggleStack(TQzNode* Sender);
    static void ToggleLegend(TQzNode* Sender, const plat::String& AStackValue);
    static void Resize(TQzNode* Sender);

    // The chart source of the chart Node belongs to (and its svg node), nil
    // when Node is in no interactive chart.
    static std::unique_ptr<TQzXMLNode> FindChartSource(TQzNode* Node, TQzNode*& SvgNode);
    static void RenderChartInto(TQzNode* SvgNode, TQzXMLNode& Source);
    // The SVG of a fresh render of a chart source, with its source embedded.
    static plat::String RenderSource(const plat::String& Code);

    // The menu and the SVG with its source embedded, as the element's new
    // outer HTML.
    static plat::String InteractiveWrapper(const plat::String& SVG, const plat::String& Source);
    // The SVG text with Source kept in a comment before each "</svg>".
    static plat::String EmbedSource(const plat::String& SVG, const plat::String& Source);
    // The comment's text for Source and back: "&" and "-" are written as
    // character references, so the text holds no "--" and cannot end in "-".
    static plat::String EscapeComment(const plat::String& Source);
    static plat::String UnescapeComment(const plat::String& Text);
};

// Registers the script class with the global script parser.
void RegisterChartTransformerClass();

} // namespace qz
