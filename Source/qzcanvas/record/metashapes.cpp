// Path, line, clip, ellipse and rectangle records.

#include "qzcanvas/record/metarec_p.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/record/metastream.h"

namespace qz {

using namespace metadetail;

// ---- Path ----

TQzMetaPathRec::TQzMetaPathRec(TQzPath* APath, TQzBrush* ABrush, TQzPen* APen)
    : Path(APath ? CopyPath(*APath) : nullptr)
    , Fill(ABrush != nullptr)
{
    // A brush wins when both are given, and Fill records which of the two paints the path. The
    // clones belong to the record, so it can be replayed after the caller's objects are gone.
    if (ABrush)
        Brush = ABrush->Clone();
    else if (APen)
        Pen = APen->Clone();
    // Measured once here, so that Draw can test visibility on each replay without asking the path
    // again.
    if (Path)
        Path->GetBounds(Bounds, nullptr);
}

void TQzMetaPathRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    // Fill decides which paint must exist, Brush or Pen, so the dereferences below cannot meet
    // null. The view test comes last and spares making paint objects for a path out of sight.
    if (!Path || (Fill ? !Brush : !Pen) || !Canvas.DocumentRectInView(Bounds))
        return;
    // Declared at this level so that a path PathFor places in it lives until the drawing call has
    // returned.
    std::unique_ptr<TQzPath> own;
    TQzPath* path = PathFor(Canvas, *Path, own);
    if (!path)
        return;
    if (Fill) {
        const TFillBrush brush(*Brush, Canvas, AOpacity);
        Canvas.FillPath(brush.Get(), path);
    } else {
        const TStrokePen pen(*Pen, Canvas, AOpacity);
        Canvas.DrawPath(pen.Get(), path);
    }
}

void TQzMetaPathRec::SavetoStream(TQzMetaWriter& ST) const
{
    // The order of these writes is the format. Load starts after the kind and takes the rest in
    // the same sequence, so a field added here must be added there at the same place. A record
    // without a path writes an empty string and two false flags.
    ST.WriteInt16(int16_t(TQzMetaKind::mkPath));
    ST.WriteString(Path ? Path->AsString() : plat::String());
    ST.WriteBoolean(Path && Path->ForClip());
    ST.WriteBoolean(Path && Path->FillModeWinding());
    ST.WriteBoolean(Fill);
    if (Fill)
        WriteBrush(ST, Brush.get());
    else
        WritePen(ST, Pen.get());
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaPathRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    std::unique_ptr<TQzMetaPathRec> rec(new TQzMetaPathRec);
    rec->Path = ReadPath(ST, Context);
    rec->Fill = ST.ReadBoolean();
    if (rec->Fill)
        rec->Brush = ReadBrush(ST, Context);
    else
        rec->Pen = ReadPen(ST, Context);
    // Bounds are not in the stream, so they are measured again from the path; Draw would otherwise
    // test an unset rectangle.
    rec->Path->GetBounds(rec->Bounds, nullptr);
    return rec;
}

// ---- Line ----

TQzMetaLineRec::TQzMetaLineRec(TQzPen* APen, float Ax1, float Ay1, float Ax2, float Ay2)
    : x1(Ax1)
    , y1(Ay1)
    , x2(Ax2)
    , y2(Ay2)
    , Pen(TQzPenClassType::Of<TQzPen>()->Create(APen ? APen->Color() : 0, APen ? APen->Width() : 0))
{
    // Create takes just colour and width, and Assign carries over the rest. Without a pen the
    // record keeps one of colour 0 and width 0, so that Draw can dereference Pen without a test.
    if (APen)
        Pen->Assign(*APen);
}

void TQzMetaLineRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    Canvas.DrawLine(AdaptPen(*Pen, Canvas, AOpacity), x1, y1, x2, y2);
}

void TQzMetaLineRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkLine));
    for (float v : { x1, y1, x2, y2 })
        ST.WriteSingle(v);
    WritePen(ST, Pen.get());
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaLineRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    std::unique_ptr<TQzMetaLineRec> rec(new TQzMetaLineRec);
    rec->x1 = ST.ReadSingle();
    rec->y1 = ST.ReadSingle();
    rec->x2 = ST.ReadSingle();
    rec->y2 = ST.ReadSingle();
    rec->Pen = ReadPen(ST, Context);
    return rec;
}

// ---- Clip ----

TQzMetaClipRec::TQzMetaClipRec(const plat::TRectF& AClip, TQzPath* APath)
    : Clip(AClip)
    , Path(APath ? CopyPath(*APath) : nullptr)
{
}

void TQzMetaClipRec::Draw(TQzCanvas& Canvas, float)
{
    // A path takes precedence: the rectangle is applied only when no path was recorded. Opacity is
    // ignored, as a clip paints nothing.
    if (!Path) {
        Canvas.IntersectClip(Clip);
        return;
    }
    std::unique_ptr<TQzPath> own;
    if (TQzPath* path = PathFor(Canvas, *Path, own))
        Canvas.IntersectClip(path);
}

void TQzMetaClipRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkClip));
    ST.WriteRect(Clip);
    // Tells Load whether the path's text and two flags follow; a clip by rectangle alone ends
    // here.
    ST.WriteBoolean(Path != nullptr);
    if (Path) {
        ST.WriteString(Path->AsString());
        ST.WriteBoolean(Path->ForClip());
        ST.WriteBoolean(Path->FillModeWinding());
    }
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaClipRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    std::unique_ptr<TQzMetaClipRec> rec(new TQzMetaClipRec);
    rec->Clip = ST.ReadRect();
    if (ST.ReadBoolean())
        rec->Path = ReadPath(ST, Context);
    return rec;
}

// ---- Ellipse ----

TQzMetaEllipseRec::TQzMetaEllipseRec(TQzBrush* ABrush, TQzPen* APen, float AX, float AY, float Aw, float Ah)
    : X(AX)
    , Y(AY)
    , w(Aw)
    , h(Ah)
{
    // The brush wins here too, but no flag is kept: Draw goes by which pointer is set, and paints
    // nothing when both are null.
    if (ABrush)
        Brush = ABrush->Clone();
    else if (APen)
        Pen = APen->Clone();
}

void TQzMetaEllipseRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    if (Brush) {
        const TFillBrush brush(*Brush, Canvas, AOpacity);
        Canvas.FillEllipse(brush.Get(), X, Y, w, h);
    } else if (Pen) {
        const TStrokePen pen(*Pen, Canvas, AOpacity);
        Canvas.DrawEllipse(pen.Get(), X, Y, w, h);
    }
}

void TQzMetaEllipseRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkEllipse));
    for (float v : { X, Y, w, h })
        ST.WriteSingle(v);
    // A record made without either fills with a transparent brush.
    ST.WriteBoolean(Brush || !Pen);
    // This condition must match the flag just written, as Load goes by that flag alone when it
    // chooses between ReadBrush and ReadPen.
    if (Brush || !Pen)
        WriteBrush(ST, Brush.get());
    else
        WritePen(ST, Pen.get());
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaEllipseRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    std::unique_ptr<TQzMetaEllipseRec> rec(new TQzMetaEllipseRec);
    rec->X = ST.ReadSingle();
    rec->Y = ST.ReadSingle();
    rec->w = ST.ReadSingle();
    rec->h = ST.ReadSingle();
    if (ST.ReadBoolean())
        rec->Brush = ReadBrush(ST, Context);
    else
        rec->Pen = ReadPen(ST, Context);
    return rec;
}

// ---- Rectangle ----

TQzMetaRectRec::TQzMetaRectRec(TQzBrush* ABrush, TQzPen* APen, float AX, float AY, float Aw, float Ah)
    : X(AX)
    , Y(AY)
    , w(Aw)
    , h(Ah)
    , Fill(ABrush != nullptr)
    , Stroke(APen != nullptr)
{
    // A solid brush is reduced to its colour and leaves Brush null. Whether to fill must therefore
    // be read from Fill, and Brush tells only how.
    if (ABrush) {
        if (ABrush->Kind == TQzBrushKind::qbSolid)
            BrushColor = ABrush->Color();
        else
            Brush = ABrush->Clone();
    }
    // Pens are split the same way: one that PlainPen accepts becomes a colour and a width, another
    // is cloned. Fill and Stroke are independent, so Draw can do both.
    if (APen) {
        if (PlainPen(*APen)) {
            PenColor = APen->Color();
            PenWidth = APen->Width();
        } else
            Pen = APen->Clone();
    }
}

void TQzMetaRectRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    const plat::TRectF r = BoundsF(X, Y, w, h);
    if (!Canvas.DocumentRectInView(r))
        return;
    if (Fill) {
        // The optional is filled only for a cloned brush and outlives the fill calls below, so the
        // pointer from Get stays usable. A bare colour gets its brush from the canvas, with the
        // replay's opacity already scaled into its alpha.
        std::optional<TFillBrush> recorded;
        TQzBrush* brush;
        if (Brush) {
            recorded.emplace(*Brush, Canvas, AOpacity);
            brush = recorded->Get();
        } else
            brush = Canvas.GetBrush(ScaleAlpha(BrushColor, AOpacity));
        if (Rounded)
            Canvas.FillRoundRect(brush, r, Rx, Ry);
        else
            Canvas.FillRectangle(brush, X, Y, w, h);
    }
    // Stroked after filling, so that the outline lies on top of the fill.
    if (Stroke) {
        std::optional<TStrokePen> recorded;
        TQzPen* pen;
        if (Pen) {
            recorded.emplace(*Pen, Canvas, AOpacity);
            pen = recorded->Get();
        } else
            pen = PlainPenFor(Canvas, ScaleAlpha(PenColor, AOpacity), PenWidth);
        if (Rounded)
            Canvas.RoundRect(pen, r, Rx, Ry);
        else
            Canvas.DrawRectangle(pen, X, Y, w, h);
    }
}

void TQzMetaRectRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkRect));
    for (float v : { X, Y, w, h, Rx, Ry })
        ST.WriteSingle(v);
    ST.WriteBoolean(Rounded);
    ST.WriteBoolean(Fill);
    if (Fill) {
        ST.WriteBoolean(Brush != nullptr);
        if (Brush)
            WriteBrush(ST, Brush.get());
        else
            ST.WriteColor(BrushColor);
    } else {
        ST.WriteBoolean(Pen != nullptr);
        if (Pen)
            WritePen(ST, Pen.get());
        else {
            ST.WriteColor(PenColor);
            ST.WriteSingle(PenWidth);
        }
    }
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaRectRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    std::unique_ptr<TQzMetaRectRec> rec(new TQzMetaRectRec);
    rec->X = ST.ReadSingle();
    rec->Y = ST.ReadSingle();
    rec->w = ST.ReadSingle();
    rec->h = ST.ReadSingle();
    rec->Rx = ST.ReadSingle();
    rec->Ry = ST.ReadSingle();
    rec->Rounded = ST.ReadBoolean();
    rec->Fill = ST.ReadBoolean();
    rec->Stroke = !rec->Fill;
    // True means a whole brush or pen follows, depending on Fill. False means a bare colour, with
    // a width after it in the case of a pen.
    const bool object = ST.ReadBoolean();
    if (rec->Fill) {
        if (object)
            rec->Brush = ReadBrush(ST, Context);
        else
            rec->BrushColor = ST.ReadColor();
    } else if (object)
        rec->Pen = ReadPen(ST, Context);
    else {
        rec->PenColor = ST.ReadColor();
        rec->PenWidth = ST.ReadSingle();
    }
    return rec;
}

} // namespace qz
