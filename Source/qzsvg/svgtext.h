#pragma once
// SVG text and tspan. A text element lays its text out in runs, one per text
// node, at the current text position: x and y set it (the text's y is the
// baseline of its first run), dx and dy shift it, a tspan with x starts a new
// chunk, and text-anchor moves each chunk back by all or half of its width.
// Runs are measured by the document's canvas class with the element's font
// and drawn with the fill brush and stroke pen, so text can be filled with
// gradients and outlined. SVG text never wraps.

#include <vector>

#include "qzsvg/svgbase.h"

namespace qz {

class TQzFont;

class TSVGTextElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;

    // Per-character advances of a "dx" list, passed to the canvas as the
    // spacing of DrawStringEx.
    std::vector<float> Spacing;
    // The runs were laid out; cleared when the text changes.
    bool BoxesReady = false;

    // One text node placed: the element whose style paints it, its text,
    // its box (left, baseline minus ascent, width, ascent plus descent).
    struct TRun {
        TSVGTextElement* Owner = nullptr;
        plat::String Text;
        plat::TRectF R {};
    };
    // The runs of a text element (a tspan has none of its own).
    std::vector<TRun> Runs;

    // Lays the runs out (a text element; a tspan asks its text).
    void CalcRuns();
    TSVGTextElement* TextRoot();

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void SetInnerText(const plat::String& Value) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    void GetStats(TSVGStats& Stats) override;

private:
    struct TPen {
        float X = 0, Y = 0;
        bool Space = true; // the last character laid out was a blank
        size_t ChunkStart = 0;
    };
    void LayOut(TSVGTextElement& Root, TPen& P, std::vector<TRun>& Out);
    void EndChunk(std::vector<TRun>& Out, size_t From, TQzTextAnchor Anchor);
    void DrawRuns(TSVGTextElement& Root);
};

} // namespace qz
