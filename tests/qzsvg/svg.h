#pragma once
// Test helpers: documents with inline SVG on a logging canvas that also
// notes the brushes it fills with (kind, gradient line, stops), elements by
// id, and the SVG unit started.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../htmldraw/paintlog.h"
#include "qzsvg/qzsvg.h"

namespace qz::test {

class TSVGLogCanvas : public TPaintLogCanvas {
public:
    // The last brush filled with, as the canvas saw it.
    static inline TQzBrushKind LastKind = TQzBrushKind::qbSolid;
    static inline plat::TRectF LastGradientRect {};
    static inline plat::TRectF LastFillRect {};
    static inline float LastAngle = 0;
    static inline float LastRadius = 0, LastCX = 0, LastCY = 0;
    static inline TSingleArray LastPositions;
    static inline TCardinalArray LastColors;
    static inline TQzGradientSpread LastSpread = TQzGradientSpread::gsDefault;
    static inline bool LastGradientLine = false;

    static void Note(TQzBrush* B)
    {
        LastKind = B->Kind;
        LastGradientRect = B->GradientRect;
        LastFillRect = B->FillRect;
        LastAngle = B->Angle;
        LastRadius = B->Radius;
        LastCX = B->CX;
        LastCY = B->CY;
        LastPositions = B->GradientPositions;
        LastColors = B->GradientColors;
        LastSpread = B->Spread;
        LastGradientLine = B->GradientLine;
    }
    using TQzCanvas::FillRectangle;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        Note(Brush);
        TPaintLogCanvas::FillRectangle(Brush, X, Y, w, h);
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        Note(Brush);
        TPaintLogCanvas::FillPath(Brush, Path);
    }
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        Note(Brush);
        TPaintLogCanvas::FillEllipse(Brush, X, Y, w, h);
    }
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RX, float RY) override
    {
        Note(Brush);
        Add("FillRoundRect", Box(R) + " " + Num(RX) + "," + Num(RY) + " " + Hex(Brush->Color()));
    }
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont*, const TQzTextStyle& TextStyle,
        const TSingleArray&, TQzBrush* AFill, TQzPen*, int32_t, int32_t) override
    {
        if (AFill)
            Note(AFill);
        Add("Text", U8(s) + " " + Box(R) + " " + Hex(TextStyle.Color));
    }
};

inline TQzCanvasClass SVGLogClass()
{
    return TQzCanvasClassType::Of<TSVGLogCanvas>();
}

// A page in the box font at 20 px on the logging canvas, laid out for
// 800 x 600.
inline std::unique_ptr<TQzDocument> SVGDoc(plat::StringView Html, plat::StringView Css = u"")
{
    QzSVGEnsureStarted();
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(SVGLogClass());
    doc->ParseStyles(BoxFontCss() + plat::String(Css));
    doc->Parse(plat::String(Html));
    doc->CalcSize(800, 600);
    return doc;
}

// The log of one painting of the whole view, without the scene's own
// entries before the first save of the svg content.
inline void PaintSVG(TQzDocument& Doc)
{
    Paint(Doc);
}

// A case file's name as a test's name ("-" is no letter of one).
inline std::string CaseTestName(const testing::TestParamInfo<std::string>& I)
{
    std::string name = I.param;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

template <class T = TElement> T& SVGById(TQzDocument& Doc, std::string_view Id)
{
    return dynamic_cast<T&>(ById(Doc, Id));
}

} // namespace qz::test
