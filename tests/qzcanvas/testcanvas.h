/*
 * A TLogScope makes its TCallLog current, and the canvases and bitmaps reach it through
 * CurrentLog, mostly by way of Write. Some canvas overrides log and then call TQzCanvas, so the
 * simpler calls the base makes of a shape can follow in the log; others log and stop there. The
 * scope has to exist before the canvas, because a canvas takes its number in its constructor. The
 * current log is a plain static pointer without a lock, so logging belongs on one thread.
 */
#pragma once
// A canvas class that draws nothing and writes every call it receives into a
// log, so that tests assert the geometry the base canvas hands on instead of
// pixels. The canvases made while a log is current (the drawing canvas and
// the temporary ones over shadow bitmaps) share it; each entry starts with
// the canvas's number ("c0", "c1" ...). Numbers have at most 3 fraction
// digits.

#include <string>
#include <vector>

#include "pathdump.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/shadow.h"
#include "qzutils/numutils.h"

namespace qz::test {

inline std::string N(double v)
{
    return plat::StringToUTF8(FloatToStrDigits(v, 3));
}
// Padded to eight digits, so a colour with zero alpha keeps its leading zeros: 0xFF gives
// 000000FF.
inline std::string Hex(uint32_t c)
{
    return plat::StringToUTF8(plat::IntToHex(c, 8));
}
inline std::string Rect(const plat::TRectF& r)
{
    return N(r.Left) + "," + N(r.Top) + "," + N(r.Right) + "," + N(r.Bottom);
}
inline std::string Rect(const plat::TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + ","
        + std::to_string(r.Bottom);
}

// Calls and Bitmaps grow in the order things happen, so a test can check sequence as well as
// content.
struct TCallLog {
    std::vector<std::string> Calls;
    int Canvases = 0;
    // Sizes of the bitmaps made, "w x h".
    std::vector<std::string> Bitmaps;

    // The calls that start with `prefix` after the canvas number.
    std::vector<std::string> With(const std::string& prefix) const
    {
        // The text is compared from just after the first space: in "c0 DrawLine 1,2 3,4" that is
        // index 3. The entries returned keep their canvas number, and an empty prefix matches
        // every call.
        std::vector<std::string> out;
        for (const std::string& c : Calls)
            if (c.compare(c.find(' ') + 1, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    // Canvases is left alone, so canvases made after a Clear go on with new numbers and are not
    // mistaken for earlier ones.
    void Clear()
    {
        Calls.clear();
        Bitmaps.clear();
    }
};

// The log of the running test; set by TLogScope.
inline TCallLog*& CurrentLog()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header sees the same log.
    static TCallLog* log = nullptr;
    return log;
}

// The end of a scope sets the pointer to null and not to an earlier log, so scopes must not be
// nested.
struct TLogScope {
    TCallLog Log;
    TLogScope() { CurrentLog() = &Log; }
    ~TLogScope() { CurrentLog() = nullptr; }
};

// Without a current log the call is dropped, so a test canvas also works outside a scope.
inline void Write(int id, const std::string& call)
{
    if (TCallLog* log = CurrentLog())
        log->Calls.push_back("c" + std::to_string(id) + " " + call);
}

// A null path and a path without a custom path both give "?".
inline std::string PathText(const TQzPath* path)
{
    const TQzCustomPath* p = path ? path->CustomPath() : nullptr;
    return p ? DumpPath(*p) : "?";
}

// Holds a size and no pixels; what is drawn into it shows only as log entries.
class TTestBitmap : public TQzBitmap {
public:
    TTestBitmap(int32_t AWidth, int32_t AHeight, bool DIB)
        : TQzBitmap(AWidth, AHeight, DIB)
        , FW(AWidth)
        , FH(AHeight)
    {
        VerticalInverted = 0;
        if (TCallLog* log = CurrentLog())
            log->Bitmaps.push_back(std::to_string(AWidth) + "x" + std::to_string(AHeight));
    }
    int32_t Width() const override { return FW; }
    int32_t Height() const override { return FH; }
    // The bitmap stands in for its own canvas. The cast is needed because the method is const and
    // the result is not.
    plat::TObject* Canvas() const override { return const_cast<TTestBitmap*>(this); }
    // Bitmaps have no number of their own and log as -1, so their entries start with "c-1".
    void FillRect(const plat::TRect& R, uint32_t Color) override
    {
        Write(-1, "Bitmap.FillRect " + Rect(R) + " " + Hex(Color));
    }
    // A new size goes to Calls; Bitmaps keeps only the size given at construction.
    void SetSize(int32_t w, int32_t h) override
    {
        FW = w;
        FH = h;
        Write(-1, "Bitmap.SetSize " + std::to_string(w) + "x" + std::to_string(h));
    }

private:
    int32_t FW, FH;
};

class TTestCanvas : public TQzCanvas {
public:
    // The first canvas of a scope gets 0. Without a log every canvas is 0.
    TTestCanvas()
        : Id(CurrentLog() ? CurrentLog()->Canvases++ : 0)
    {
    }

    const int Id;
    // What GetFonts lists; InstalledFonts is filled from it on first use.
    static std::vector<plat::String>& Fonts()
    {
        static std::vector<plat::String> fonts;
        return fonts;
    }

    static TQzStringList& InstalledFonts(TQzCanvasClass)
    {
        // A static list outlives the test that filled it, so later tests in the process find the
        // same names.
        static TQzStringList set(64);
        return set;
    }
    static void GetFonts(TQzCanvasClass, plat::TStringList& List)
    {
        for (const plat::String& f : Fonts())
            List.Add(f);
    }
    // Bitmaps made through this class are test bitmaps too, which is how their sizes reach the
    // log.
    static TQzBitmapClass BitmapClass(TQzCanvasClass) { return TQzBitmapClassType::Of<TTestBitmap>(); }

    void Log(const std::string& call) const { Write(Id, call); }

    // Here the base runs first, so anything it logs through the overrides stands before the
    // BeginScene entry.
    void BeginScene(const TQzCanvasScene& AScene) override
    {
        TQzCanvas::BeginScene(AScene);
        Log("BeginScene " + Rect(AScene.ViewPort));
    }
    void EndScene() override { Log("EndScene"); }
    void DrawPath(TQzPen* Pen, TQzPath* Path) override
    {
        Log("DrawPath " + Hex(Pen->Color()) + " " + N(Pen->Width()) + " " + PathText(Path));
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        Log("FillPath " + Hex(Brush->Color()) + " " + PathText(Path));
    }
    // The entry comes before the base call, so what the base makes of the line follows it in the
    // log.
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override
    {
        Log("DrawLine " + N(x1) + "," + N(y1) + " " + N(x2) + "," + N(y2));
        TQzCanvas::DrawLine(Pen, x1, y1, x2, y2);
    }
    void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override
    {
        Log("DrawArc " + N(X) + "," + N(Y) + " " + N(w) + "x" + N(h) + " " + N(StartAngle) + " " + N(SweepAngle));
        TQzCanvas::DrawArc(Pen, X, Y, w, h, StartAngle, SweepAngle);
    }
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Log("DrawEllipse " + N(X) + "," + N(Y) + " " + N(w) + "x" + N(h));
        TQzCanvas::DrawEllipse(Pen, X, Y, w, h);
    }
    // The font is not logged, and the text is not measured or broken into lines here; the range is
    // written as first:length.
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont*, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override
    {
        Log("DrawString " + plat::StringToUTF8(s) + " " + Rect(R) + " " + Hex(TextStyle.Color) + " "
            + std::to_string(AFirstChar) + ":" + std::to_string(ALength));
    }
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override
    {
        Log("DrawImage " + Rect(R) + " " + N(Opacity));
        TQzCanvas::DrawImage(Image, R, Opacity);
    }
    void DrawBitmap(TQzBitmap*, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity) override
    {
        Log("DrawBitmap " + Rect(DestR) + " " + Rect(SrcR) + " " + N(Opacity));
    }
    void BlurRect(const plat::TRectF& R, TQzPath*, float BlurRadius) override
    {
        Log("BlurRect " + Rect(R) + " " + N(BlurRadius));
    }
    // Declaring this overload hides the base's other ones of the same name; the using-declaration
    // brings them back.
    void IntersectClip(const plat::TRectF& R) override { Log("IntersectClip " + Rect(R)); }
    using TQzCanvas::IntersectClip;
    void SetSmoothingMode(bool Smooth) override { Log(std::string("Smoothing ") + (Smooth ? "on" : "off")); }
    void SetCompositingMode(bool ModeOver) override { Log(std::string("Compositing ") + (ModeOver ? "over" : "copy")); }
    // The entry shows the matrix as passed, not the combined result. The base still has to run,
    // since it does the actual matrix work.
    void MatrixTransform(const TQzMatrixData& M, bool Add) override
    {
        Log("Matrix " + N(M.m11) + " " + N(M.m12) + " " + N(M.m21) + " " + N(M.m22) + " " + N(M.dx) + " " + N(M.dy)
            + (Add ? " add" : " set"));
        TQzCanvas::MatrixTransform(M, Add);
    }
    // Saving and restoring go on to the base so that its state stays in step with the log.
    void SaveState() override
    {
        Log("SaveState");
        TQzCanvas::SaveState();
    }
    void RestoreState() override
    {
        Log("RestoreState");
        TQzCanvas::RestoreState();
    }
};

inline TQzCanvasClass TestCanvasClass()
{
    return TQzCanvasClassType::Of<TTestCanvas>();
}

// A test canvas in a scene of the view.
inline std::unique_ptr<TQzCanvas> NewTestCanvas(const plat::TRect& view = plat::TRect(0, 0, 800, 600))
{
    // The scene has begun on return, so with a log current the canvas already has a BeginScene
    // entry; a test that counts calls must allow for it or clear the log.
    std::unique_ptr<TQzCanvas> c = TestCanvasClass()->Create();
    TQzCanvasScene scene;
    scene.Init(view, nullptr);
    c->BeginScene(scene);
    return c;
}

} // namespace qz::test
