#pragma once
// A measuring canvas that writes the drawing calls it receives into a log
// ("FillRect 0,0,100,50 FFFF0000"), so that painting tests assert the calls
// the painters make; documents on it lay out exactly as on the measuring
// canvas. The log and the state depth are static: one document paints at a
// time in these tests.

#include <string>
#include <vector>

#include "docs.h"
#include "qzcanvas/paint/shadow.h"
#include "qzutils/colorutils.h"
#include "qzutils/numutils.h"

namespace qz::test {

inline std::string Num(double v)
{
    std::string s = U8(FloatToStrDigits(v, 2));
    if (s[0] == '.' || (s[0] == '-' && s[1] == '.'))
        s.insert(s[0] == '-' ? 1 : 0, "0");
    return s;
}
inline std::string Hex(uint32_t c)
{
    return U8(plat::IntToHex(c, 8));
}
inline std::string Box(float x, float y, float w, float h)
{
    return Num(x) + "," + Num(y) + "," + Num(x + w) + "," + Num(y + h);
}
inline std::string Box(const plat::TRectF& r)
{
    return Box(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

inline const char* PenStyleName(TQzPenStyle s)
{
    switch (s) {
    case TQzPenStyle::qpsDot: return "dot";
    case TQzPenStyle::qpsDash: return "dash";
    case TQzPenStyle::qpsSolid: return "solid";
    default: return "other";
    }
}
inline std::string PenText(const TQzPen* p)
{
    return Hex(p->Color()) + " " + Num(p->Width()) + " " + PenStyleName(p->Style());
}

class TPaintLogCanvas : public TQzMeasureCanvas {
public:
    static inline std::vector<std::string> Log;
    static inline int Depth = 0;
    // The call that raises plat::Exception (by its log word), none when
    // empty.
    static inline std::string FailOn;

    static void Reset()
    {
        Log.clear();
        Depth = 0;
        FailOn.clear();
    }
    // The entries that start with Word.
    static std::vector<std::string> With(const std::string& Word)
    {
        std::vector<std::string> out;
        for (const std::string& s : Log)
            if (s.compare(0, Word.size() + 1, Word + " ") == 0 || s == Word)
                out.push_back(s);
        return out;
    }
    static bool Has(const std::string& Entry)
    {
        return std::find(Log.begin(), Log.end(), Entry) != Log.end();
    }
    static size_t IndexOf(const std::string& Word)
    {
        for (size_t i = 0; i < Log.size(); ++i)
            if (Log[i].compare(0, Word.size(), Word) == 0)
                return i;
        return std::string::npos;
    }

    void Add(const std::string& Word, const std::string& Rest = "")
    {
        if (Word == FailOn)
            throw plat::Exception(u"canvas error");
        Log.push_back(Rest.empty() ? Word : Word + " " + Rest);
    }

    void BeginScene(const TQzCanvasScene& AScene) override
    {
        TQzCanvas::BeginScene(AScene);
        Add("BeginScene");
    }
    void EndScene() override { Log.push_back("EndScene"); }
    void Clear(uint32_t Color) override { Add("Clear", Hex(Color)); }
    void SaveState() override
    {
        TQzCanvas::SaveState();
        ++Depth;
        Add("Save");
    }
    void RestoreState() override
    {
        TQzCanvas::RestoreState();
        --Depth;
        Log.push_back("Restore");
    }
    void MatrixTransform(const TQzMatrixData& M, bool Add_) override
    {
        Add("Matrix", Num(M.dx) + "," + Num(M.dy));
        TQzCanvas::MatrixTransform(M, Add_);
    }
    void IntersectClip(const plat::TRectF& R) override { Add("Clip", Box(R)); }
    void IntersectClip(TQzPath* P) override { Add("ClipPath", U8(P->AsString())); }
    void SetSmoothingMode(bool Smooth) override { Log.push_back(Smooth ? "Smooth on" : "Smooth off"); }
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        Add("FillRect", Box(X, Y, w, h) + " " + Hex(Brush->Color()));
    }
    using TQzCanvas::DrawRectangle;
    using TQzCanvas::FillRectangle;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Add("Rect", Box(X, Y, w, h) + " " + PenText(Pen));
    }
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Add("Ellipse", Box(X, Y, w, h) + " " + PenText(Pen));
    }
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        Add("FillEllipse", Box(X, Y, w, h) + " " + Hex(Brush->Color()));
    }
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RX, float RY) override
    {
        Add("RoundRect", Box(R) + " " + Num(RX) + "," + Num(RY) + " " + PenText(Pen));
    }
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override
    {
        Add("Line", Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2) + " " + PenText(Pen));
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        Add("FillPath", Hex(Brush->Color()) + " " + U8(Path->AsString()));
    }
    void DrawPath(TQzPen* Pen, TQzPath* Path) override
    {
        Add("DrawPath", PenText(Pen) + " " + U8(Path->AsString()));
    }
    // Where the shadow paints: an outer one moved by its offsets and grown
    // by its blur, an inset one inside the box.
    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override
    {
        plat::TRectF r = Props.R;
        if (!Props.Inset)
            r = { r.Left + Props.HOffset - Props.Blur, r.Top + Props.VOffset - Props.Blur,
                r.Right + Props.HOffset + Props.Blur, r.Bottom + Props.VOffset + Props.Blur };
        Add("Shadow", Box(r) + (Props.Inset ? " inset" : "") + (Path ? " path" : ""));
    }
    void BlurRect(const plat::TRectF& R, TQzPath*, float Radius) override { Add("Blur", Box(R) + " " + Num(Radius)); }
    void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor) override
    {
        Add(IsAnchor ? "Anchor" : "Link", Box(R) + " " + U8(Href));
    }
    void DrawString(plat::StringView s, const plat::TRectF&, TQzFont*, const TQzTextStyle&, int32_t AFirstChar,
        int32_t ALength) override
    {
        Add("DrawString", U8(plat::StringView(s).substr(size_t(AFirstChar - 1), size_t(ALength))));
    }
    void BeginLink(const plat::String& Href, const plat::String& Title) override
    {
        Add("BeginLink", U8(Href) + " " + U8(Title));
    }
    void EndLink() override { Add("EndLink"); }
};

inline TQzCanvasClass PaintLogClass()
{
    return TQzCanvasClassType::Of<TPaintLogCanvas>();
}

// Something to stand for a back end's drawing surface.
inline plat::TObject& DestSurface()
{
    static plat::TObject o;
    return o;
}

// A document in the box font at 20 px on the logging canvas, laid out for
// 800 x 600.
inline std::unique_ptr<TQzDocument> PaintDoc(plat::StringView Html, plat::StringView Css = u"")
{
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(PaintLogClass());
    doc->ParseStyles(BoxFontCss() + plat::String(Css));
    doc->Parse(plat::String(Html));
    doc->CalcSize(800, 600);
    return doc;
}

// Paints the whole view with an empty log first; the log without the scene
// frame and the background clear.
inline void Paint(TQzDocument& Doc)
{
    TPaintLogCanvas::Reset();
    Doc.Draw(&DestSurface(), { 0, 0, 800, 600 });
}

} // namespace qz::test
