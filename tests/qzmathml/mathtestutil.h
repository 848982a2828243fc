#pragma once
// What the MathML tests share: the box font standing in for the fonts the
// engine names (every character one em, ascent 0.8 em, no line gap, so box
// sizes are exact), formulas read and laid out on the measuring canvas, and
// a canvas that records what the engine draws.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oracle/oraclefixture.h"
#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/pen.h"
#include "qzmathml/qzmathml.h"

namespace mathtest {

inline qz::TQzCanvasClass MeasureClass() { return qz::TQzCanvasClassType::Of<qz::TQzMeasureCanvas>(); }

// Registers the box font under the names the engine asks for, once.
inline void UseBoxFont()
{
    static const bool done = [] {
        for (const char16_t* name : { u"Arial", u"Courier New", u"Cambria", u"Cambria Math", u"QzBox" })
            plat::TFontService::Default().AddFontFile(name, plat::U(qztest::BoxFontFile()));
        return true;
    }();
    (void)done;
}

// EditorMode: laid out as the equation editor does, where an empty row is a
// square for the caret; a page gives it no room.
inline std::unique_ptr<qz::TMathDocument> Laid(const std::u16string& XML, int FontSize = 26, bool EditorMode = false)
{
    UseBoxFont();
    qz::QzMathMLEnsureStarted();
    auto d = std::make_unique<qz::TMathDocument>(XML);
    d->InitialFontSize = FontSize;
    d->EditorMode = EditorMode;
    d->Calc(MeasureClass());
    return d;
}

// The element at a path of child indices from the root.
inline qz::TMathElement* At(qz::TMathElement* E, std::initializer_list<int> Path)
{
    for (int i : Path)
        E = E ? E->ChildAt(i) : nullptr;
    return E;
}

// One drawing call as the engine made it.
struct TCall {
    std::string Kind; // "line", "rect", "fill", "path", "text", "ellipse", "roundrect"
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint32_t Color = 0;
    float Width = 0;
    qz::TQzPenStyle Style = qz::TQzPenStyle::qpsSolid;
    bool Smooth = true;
    std::u16string Text;
    std::u16string PathData;
    // The translation of the canvas matrix when the call was made.
    float DX = 0, DY = 0;
};

inline TCall MakeCall(const char* Kind, float X1, float Y1, float X2, float Y2)
{
    TCall c;
    c.Kind = Kind;
    c.X1 = X1;
    c.Y1 = Y1;
    c.X2 = X2;
    c.Y2 = Y2;
    return c;
}

// Measures as the measuring canvas does and keeps every call.
class TRecordingCanvas : public qz::TQzMeasureCanvas {
public:
    std::vector<TCall> Calls;
    bool Smooth = true;

    void SetSmoothingMode(bool S) override { Smooth = S; }
    void DrawLine(qz::TQzPen* Pen, float x1, float y1, float x2, float y2) override
    {
        Add("line", Pen, x1, y1, x2, y2);
    }
    void DrawRectangle(qz::TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Add("rect", Pen, X, Y, X + w, Y + h);
    }
    using qz::TQzMeasureCanvas::DrawRectangle;
    using qz::TQzMeasureCanvas::FillRectangle;
    void FillRectangle(qz::TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        TCall c = MakeCall("fill", X, Y, X + w, Y + h);
        c.Color = Brush->Color();
        Calls.push_back(c);
    }
    void DrawEllipse(qz::TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Add("ellipse", Pen, X, Y, X + w, Y + h);
    }
    void RoundRect(qz::TQzPen* Pen, const plat::TRectF& R, float RX, float RY) override
    {
        Add("roundrect", Pen, R.Left, R.Top, R.Right, R.Bottom);
        Calls.back().Width = RX + RY;
    }
    void DrawPath(qz::TQzPen* Pen, qz::TQzPath* Path) override
    {
        plat::TRectF b {};
        Path->GetBounds(b, nullptr);
        Add("path", Pen, b.Left, b.Top, b.Right, b.Bottom);
        Calls.back().PathData = Path->AsString();
    }
    void DrawString(plat::StringView s, const plat::TRectF& R, qz::TQzFont* Font, const qz::TQzTextStyle& TS,
        int32_t AFirstChar, int32_t ALength) override
    {
        (void)Font, (void)AFirstChar, (void)ALength;
        TCall c = MakeCall("text", R.Left, R.Top, R.Right, R.Bottom);
        c.Color = TS.Color;
        c.Text = std::u16string(s);
        c.DX = CurrentMatrix()->dx;
        c.DY = CurrentMatrix()->dy;
        Calls.push_back(c);
    }

    std::vector<TCall> Of(const std::string& Kind) const
    {
        std::vector<TCall> r;
        for (const TCall& c : Calls)
            if (c.Kind == Kind)
                r.push_back(c);
        return r;
    }

private:
    void Add(const char* Kind, qz::TQzPen* Pen, float x1, float y1, float x2, float y2)
    {
        TCall c = MakeCall(Kind, x1, y1, x2, y2);
        c.Color = Pen->Color();
        c.Width = Pen->Width();
        c.Style = Pen->Style();
        c.Smooth = Smooth;
        c.DX = CurrentMatrix()->dx;
        c.DY = CurrentMatrix()->dy;
        Calls.push_back(c);
    }
};

inline std::unique_ptr<TRecordingCanvas> NewRecordingCanvas()
{
    std::unique_ptr<qz::TQzCanvas> c = qz::TQzCanvasClassType::Of<TRecordingCanvas>()->Create();
    return std::unique_ptr<TRecordingCanvas>(static_cast<TRecordingCanvas*>(c.release()));
}

// Paints the laid-out formula at the origin (a rectangle of its own size).
inline std::unique_ptr<TRecordingCanvas> Painted(qz::TMathDocument& D, uint32_t Color = 0xFF000000)
{
    auto c = NewRecordingCanvas();
    D.Color = Color;
    D.Paint(c.get(), plat::TRectF(0, 0, D.OuterRect.Right - D.OuterRect.Left, D.OuterRect.Bottom - D.OuterRect.Top));
    return c;
}

inline std::string Utf8(const std::u16string& s) { return plat::StringToUTF8(s); }

} // namespace mathtest
