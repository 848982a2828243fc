// The record base: stream items shared by the records, the adapters for
// foreign canvases, the reader's dispatch by kind and the records without
// paint objects.

#include <cmath>

#include "qzcanvas/path/custompath.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/record/metarec_p.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/record/metastream.h"

namespace qz {

using namespace metadetail;

// The guards below ask this first. At an opacity of 1 they keep no object, so their destructors
// have nothing to put back.
bool QzOpaque(float AOpacity)
{
    return SameSingle(AOpacity, 1);
}

// ---- Opacity guards ----

TPenOpacity::TPenOpacity(TQzPen* Pen, float AOpacity)
{
    // FPen stays null on this early return, and the destructor takes that as nothing to restore.
    if (!Pen || QzOpaque(AOpacity))
        return;
    FPen = Pen;
    // The old colour must be read before SetColor overwrites it. With AOpacity 0.5, a pen alpha of
    // 200 is scaled to 100 for the call, and the destructor then sets 200 again.
    FColor = Pen->Color();
    Pen->SetColor(ScaleAlpha(FColor, AOpacity));
}

TPenOpacity::~TPenOpacity()
{
    if (FPen)
        FPen->SetColor(FColor);
}

// A solid brush has its one colour scaled, a gradient has every stop scaled, and an image brush is
// left alone, with FBrush null.
TBrushOpacity::TBrushOpacity(TQzBrush* Brush, float AOpacity)
{
    if (!Brush || QzOpaque(AOpacity))
        return;
    if (Brush->Kind == TQzBrushKind::qbSolid) {
        FBrush = Brush;
        FColor = Brush->Color();
        Brush->SetColor(ScaleAlpha(FColor, AOpacity));
    } else if (Brush->Kind != TQzBrushKind::qbImage) {
        // Radial gradients too: their stops are all their colour.
        FBrush = Brush;
        // Positions are saved although opacity does not change them, because SetGradientColors
        // takes both arrays and the destructor needs the pair.
        FPositions = Brush->GradientPositions;
        FColors = Brush->GradientColors;
        // The scaling works on a second copy, so that FColors still holds the recorded stops for
        // the destructor.
        TCardinalArray scaled = FColors;
        for (uint32_t& c : scaled)
            c = ScaleAlpha(c, AOpacity);
        Brush->SetGradientColors(FPositions, scaled);
    }
}

TBrushOpacity::~TBrushOpacity()
{
    if (!FBrush)
        return;
    // Picks the restoring call by the brush's current kind, so the kind must not change while the
    // guard lives.
    if (FBrush->Kind == TQzBrushKind::qbSolid)
        FBrush->SetColor(FColor);
    else
        FBrush->SetGradientColors(FPositions, FColors);
}

// The opacity lasts as long as this object, because the guard is a member. Keep it in scope until
// the drawing call has returned, and do not hold on to Get() beyond that.
TFillBrush::TFillBrush(TQzBrush& Brush, TQzCanvas& Canvas, float AOpacity)
{
    if (SameClass(&Brush, Canvas)) {
        FGuard.emplace(&Brush, AOpacity);
        FBrush = &Brush;
    } else {
        FAdapted = TQzMetaCanvasRec::AdaptBrush(Brush, Canvas, AOpacity);
        // For a gradient this points at the brush held in FAdapted.Owned. Moving the struct into
        // the member moves only the owning pointer, so the address stays valid.
        FBrush = FAdapted.Brush;
    }
}

// A recorded pen of the canvas's class is changed in place and restored by FGuard. Any other pen
// is replaced by the canvas's shared one, which FAdapted marks for the destructor.
TStrokePen::TStrokePen(TQzPen& Pen, TQzCanvas& Canvas, float AOpacity)
{
    if (SameClass(&Pen, Canvas)) {
        FGuard.emplace(&Pen, AOpacity);
        FPen = &Pen;
    } else {
        FPen = TQzMetaCanvasRec::AdaptPen(Pen, Canvas, AOpacity);
        FAdapted = true;
    }
}

TStrokePen::~TStrokePen()
{
    // Only the shared pen is reset. A recorded pen must keep its own style for the next playback.
    if (FAdapted)
        FPen->SetStyle(TQzPenStyle::qpsSolid);
}

std::unique_ptr<TQzPath> metadetail::CopyPath(const TQzPath& Path)
{
    // The copy takes the class of the source path, not that of a canvas, and is told at creation
    // whether it serves for clipping.
    std::unique_ptr<TQzPath> p = Path.ClassType()->Create(Path.ForClip());
    p->AddPath(Path);
    p->SetFillModeWinding(Path.FillModeWinding());
    return p;
}

// GetPen is asked for colour and width only, so a dash offset or mode set for an earlier drawing
// would otherwise show up here. The style is not touched, as TStrokePen has already made it solid
// again. The canvas keeps the pen.
TQzPen* metadetail::PlainPenFor(TQzCanvas& Canvas, uint32_t AColor, float AWidth)
{
    TQzPen* p = Canvas.GetPen(AColor, AWidth);
    p->SetDashOffset(0);
    p->SetMode(TQzLineDrawMode::ldmCopy);
    return p;
}

// Tries the cheapest answer first and parses only when neither the path nor its companion fits.
// Own is filled in that last case alone, and the caller must then keep it alive for as long as the
// result is used.
TQzPath* metadetail::PathFor(TQzCanvas& Canvas, TQzPath& Path, std::unique_ptr<TQzPath>& Own)
{
    const TQzPathClass cls = Canvas.ClassType()->PathClass();
    if (Path.ClassType() == cls)
        return &Path;
    TQzCustomPath* companion = Path.CustomPath();
    if (!companion)
        return nullptr;
    if (cls == TQzPathClassType::Of<TQzCustomPath>())
        return companion;
    Own = cls->Create(Path.ForClip());
    Own->Parse(companion->AsString());
    // Path data has no fill rule: the copy takes the recorded one.
    Own->SetFillModeWinding(Path.FillModeWinding());
    return Own.get();
}

// ---- Stream items ----

void TQzMetaCanvasRec::SavetoStream(TQzMetaWriter& ST) const
{
    // Links and shadows do not override this, so they leave just the kind word, and LoadFromStream
    // gives null for it.
    ST.WriteInt16(int16_t(TQzMetaKind::mkNone));
}

// The order is family, height, style byte, and ReadFont must follow it. Without a family the
// height is written as 0, but the style is still written as given.
void TQzMetaCanvasRec::WriteFont(TQzMetaWriter& ST, const plat::String* Family, float Height, TQzFontStyles Style)
{
    ST.WriteString(Family ? plat::StringView(*Family) : plat::StringView());
    ST.WriteSingle(Family ? Height : 0);
    ST.WriteByte(uint8_t(Style.Bits()));
}

TQzFont* TQzMetaCanvasRec::ReadFont(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    const plat::String family = ST.ReadString();
    const float height = ST.ReadSingle();
    const uint8_t style = ST.ReadByte();
    // The limit is one bit above that of qfsUltraLight, so any mix of the known styles passes and
    // a higher bit is treated as corruption.
    if (style >= 1u << (unsigned(TQzFontStyle::qfsUltraLight) + 1))
        TQzMetaReader::Corrupt(u"font style");
    TQzFontCollection* fonts = Context.FontCollection;
    if (!fonts && Context.CanvasClass)
        fonts = Context.CanvasClass->SharedFontCollection();
    // A collection is required even when the family read is empty. The font returned comes from
    // that collection, so the caller gets a plain pointer and not ownership.
    if (!fonts)
        throw plat::EReadError(u"A display list with text needs a font collection to be read");
    return fonts->GetFont(family, height, TQzFontStyles::FromBits(style));
}

// Every field is written whatever the kind, so the layout is the same for solid, gradient and
// image brushes. Any change of order here has to be made in ReadBrush too.
void TQzMetaCanvasRec::WriteBrush(TQzMetaWriter& ST, const TQzBrush* Brush)
{
    const TQzBrush none(0u);
    const TQzBrush& b = Brush ? *Brush : none;
    ST.WriteByte(uint8_t(b.Kind));
    ST.WriteColor(b.Color());
    for (float v : { b.OffsetX, b.OffsetY, b.CX, b.CY, b.FX, b.FY, b.Radius })
        ST.WriteSingle(v);
    ST.WriteMatrix(b.Matrix);
    ST.WriteSingle(b.Angle);
    ST.WriteRect(b.GradientRect);
    ST.WriteRect(b.FillRect);
    ST.WriteColors(b.GradientColors);
    ST.WriteSingles(b.GradientPositions);
}

std::unique_ptr<TQzBrush> TQzMetaCanvasRec::ReadBrush(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    const auto kind = TQzBrushKind(ST.ReadEnum(uint8_t(TQzBrushKind::qbImage) + 1, u"brush kind"));
    const uint32_t color = ST.ReadColor();
    // Filled in the order WriteBrush uses: v[0] and v[1] are the offsets, v[2] and v[3] CX and CY,
    // v[4] and v[5] FX and FY, v[6] the radius.
    float v[7];
    for (float& f : v)
        f = ST.ReadSingle();
    const TQzMatrixData m = ST.ReadMatrix();
    const float angle = ST.ReadSingle();
    const plat::TRectF gradientRect = ST.ReadRect();
    const plat::TRectF fillRect = ST.ReadRect();
    const TCardinalArray colors = ST.ReadColors();
    const TSingleArray positions = ST.ReadSingles();
    // The whole payload has been read by now, even the parts this kind does not use. Stopping
    // earlier would leave the reader in the middle of the record.
    const TQzBrushClass cls = Context.CanvasClass->BrushClass();
    std::unique_ptr<TQzBrush> b;
    switch (kind) {
    case TQzBrushKind::qbGradient:
        // The colour passed twice only fills the arguments; the stops that count are set on the
        // next line.
        b = cls->CreateGradient(gradientRect, color, color, angle, fillRect);
        b->SetGradientColors(positions, colors);
        break;
    case TQzBrushKind::qbRadial:
        b = cls->CreateRadialGradient(v[0], v[1], v[2], v[3], v[4], v[5], v[6], m);
        b->SetGradientColors(positions, colors);
        break;
    // Solid and image kinds both come back as a plain brush of the stored colour, and the gradient
    // fields read above are dropped.
    default: b = cls->Create(color); break;
    }
    return b;
}

// ReadPen reads these fields in the same order, with the dash list last.
void TQzMetaCanvasRec::WritePen(TQzMetaWriter& ST, const TQzPen* Pen)
{
    const TQzPen none(0, 0);
    const TQzPen& p = Pen ? *Pen : none;
    ST.WriteByte(uint8_t(p.LineJoin()));
    ST.WriteByte(uint8_t(p.LineCap()));
    ST.WriteColor(p.Color());
    ST.WriteSingle(p.Width());
    ST.WriteByte(uint8_t(p.Style()));
    ST.WriteSingle(p.DashOffset());
    ST.WriteByte(uint8_t(p.Mode()));
    ST.WriteSingles(p.Dashes);
}

std::unique_ptr<TQzPen> TQzMetaCanvasRec::ReadPen(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    const auto join = TQzLineJoin(ST.ReadEnum(uint8_t(TQzLineJoin::ljRound) + 1, u"line join"));
    const auto cap = TQzLineCap(ST.ReadEnum(uint8_t(TQzLineCap::lcRound) + 1, u"line cap"));
    const uint32_t color = ST.ReadColor();
    const float width = ST.ReadSingle();
    const auto style = TQzPenStyle(ST.ReadEnum(uint8_t(TQzPenStyle::qpsClear) + 1, u"pen style"));
    const float dashOffset = ST.ReadSingle();
    const auto mode = TQzLineDrawMode(ST.ReadEnum(uint8_t(TQzLineDrawMode::ldmXOR) + 1, u"line mode"));
    TSingleArray dashes = ST.ReadSingles();
    // The pen can be made only now, since colour and width come after join and cap in the stream.
    // An empty dash list leaves the pen as Create made it.
    std::unique_ptr<TQzPen> p = Context.CanvasClass->PenClass()->Create(color, width);
    // The stream holds the stored pattern, already in units of the width.
    if (!dashes.empty())
        p->Dashes = std::move(dashes);
    p->SetStyle(style);
    p->SetLineJoin(join);
    p->SetLineCap(cap);
    p->SetDashOffset(dashOffset);
    p->SetMode(mode);
    return p;
}

void TQzMetaCanvasRec::WriteTextStyle(TQzMetaWriter& ST, const TQzTextStyle& S)
{
    ST.WriteSingle(S.WordSpacing);
    ST.WriteSingle(S.LetterSpacing);
    ST.WriteSingle(S.Opacity);
    // Small values go out in groups of four bytes filled up with zeros. ReadTextStyle reads whole
    // groups and ignores the filler.
    const uint8_t flags[4] = { uint8_t(S.Overflow), uint8_t(S.Shadow), uint8_t(S.RTL), 0 };
    ST.WriteBytes(flags, 4);
    ST.WriteColor(S.Color);
    ST.WriteColor(S.ShadowColor);
    ST.WriteColor(S.DecorationColor);
    const uint8_t decoration[4] = { uint8_t(S.DecorationStyle), 0, 0, 0 };
    ST.WriteBytes(decoration, 4);
    ST.WriteSingle(S.ShadowX);
    ST.WriteSingle(S.ShadowY);
    ST.WriteSingle(S.ShadowBlur);
    const uint8_t mode[4] = { uint8_t(S.WritingMode), 0, 0, 0 };
    ST.WriteBytes(mode, 4);
    ST.WriteString(S.FontFeatures);
}

TQzTextStyle TQzMetaCanvasRec::ReadTextStyle(TQzMetaReader& ST)
{
    TQzTextStyle S;
    S.WordSpacing = ST.ReadSingle();
    S.LetterSpacing = ST.ReadSingle();
    S.Opacity = ST.ReadSingle();
    uint8_t b[4];
    ST.ReadBytes(b, 4);
    // Checked before the casts, so no value outside the enum gets into the style. The two flags
    // must be exactly 0 or 1; a 2 counts as corrupt.
    if (b[0] > toEllipsis || b[1] > 1 || b[2] > 1)
        TQzMetaReader::Corrupt(u"text style");
    S.Overflow = TCSSTextOverflow(b[0]);
    S.Shadow = b[1] != 0;
    S.RTL = b[2] != 0;
    S.Color = ST.ReadColor();
    S.ShadowColor = ST.ReadColor();
    S.DecorationColor = ST.ReadColor();
    // The buffer is used again for each group, so the values of one group must be taken out before
    // the next is read.
    ST.ReadBytes(b, 4);
    if (b[0] > tsWavy)
        TQzMetaReader::Corrupt(u"text decoration style");
    S.DecorationStyle = TCSSTextDecorationStyle(b[0]);
    S.ShadowX = ST.ReadSingle();
    S.ShadowY = ST.ReadSingle();
    S.ShadowBlur = ST.ReadSingle();
    ST.ReadBytes(b, 4);
    if (b[0] > wmSidewaysLR)
        TQzMetaReader::Corrupt(u"writing mode");
    S.WritingMode = TCSSWritingMode(b[0]);
    S.FontFeatures = ST.ReadString();
    return S;
}

// The clip flag follows the path data in the stream but is needed to create the path, so all three
// values are read before anything is built.
std::unique_ptr<TQzPath> TQzMetaCanvasRec::ReadPath(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    const plat::String data = ST.ReadString();
    const bool forClip = ST.ReadBoolean();
    const bool winding = ST.ReadBoolean();
    std::unique_ptr<TQzPath> path = Context.CanvasClass->PathClass()->Create(forClip);
    // A parser error is reported as stream corruption, so that callers handle bad path data like
    // any other damaged payload.
    try {
        path->Parse(data);
    } catch (const plat::Exception& e) {
        TQzMetaReader::Corrupt(u"path data (" + e.Message() + u")");
    }
    path->SetFillModeWinding(winding);
    return path;
}

// ---- Adapters ----

TQzAdaptedBrush TQzMetaCanvasRec::AdaptBrush(const TQzBrush& Brush, TQzCanvas& Canvas, float Opacity)
{
    TQzAdaptedBrush r;
    const TQzBrushClass cls = Canvas.ClassType()->BrushClass();
    switch (Brush.Kind) {
    case TQzBrushKind::qbGradient:
        // The zero colours are placeholders, replaced by SetGradientColors below.
        r.Owned = cls->CreateGradient(Brush.GradientRect, 0, 0, Brush.Angle, Brush.FillRect);
        break;
    case TQzBrushKind::qbRadial:
        r.Owned = cls->CreateRadialGradient(
            Brush.OffsetX, Brush.OffsetY, Brush.CX, Brush.CY, Brush.FX, Brush.FY, Brush.Radius, Brush.Matrix);
        break;
    // This brush belongs to the canvas, so Owned stays empty and nothing is freed after the call.
    default: r.Brush = Canvas.GetBrush(ScaleAlpha(Brush.Color(), Opacity)); return r;
    }
    // Neither factory call takes these two, so they have to be copied separately.
    r.Owned->GradientLine = Brush.GradientLine;
    r.Owned->Spread = Brush.Spread;
    r.Owned->SetGradientColors(Brush.GradientPositions, Brush.GradientColors);
    r.Brush = r.Owned.get();
    return r;
}

// The pen is shared, so everything that GetPen is not given must be set on each call. Finish
// drawing with the result before adapting another pen on the same canvas, which may hand out the
// same object.
TQzPen* TQzMetaCanvasRec::AdaptPen(const TQzPen& Pen, TQzCanvas& Canvas, float Opacity)
{
    TQzPen* p = Canvas.GetPen(ScaleAlpha(Pen.Color(), Opacity), Pen.Width());
    p->SetStyle(Pen.Style());
    p->SetLineJoin(Pen.LineJoin());
    p->SetLineCap(Pen.LineCap());
    p->SetDashOffset(Pen.DashOffset());
    // The shared pen keeps the mode of an earlier call otherwise.
    p->SetMode(Pen.Mode());
    // Assigned after the setters, so that the recorded pattern is the one that stands.
    p->Dashes = Pen.Dashes;
    return p;
}

// ---- Reading by kind ----

std::unique_ptr<TQzMetaCanvasRec> TQzMetaCanvasRec::LoadFromStream(
    int16_t Kind, TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    // The enum has int16_t as its fixed type, so any kind word can be cast, and an unknown one
    // ends in the default. Matrix and state records hold a single value and are built here without
    // a Load of their own.
    switch (TQzMetaKind(Kind)) {
    case TQzMetaKind::mkText: return TQzMetaTextRec::Load(ST, Context);
    case TQzMetaKind::mkPath: return TQzMetaPathRec::Load(ST, Context);
    case TQzMetaKind::mkLine: return TQzMetaLineRec::Load(ST, Context);
    case TQzMetaKind::mkImage: return TQzMetaImageRec::Load(ST, Context);
    case TQzMetaKind::mkMatrix: return std::make_unique<TQzMetaMatrixRec>(ST.ReadMatrix());
    case TQzMetaKind::mkState: return std::make_unique<TQzMetaStateRec>(ST.ReadBoolean());
    case TQzMetaKind::mkClip: return TQzMetaClipRec::Load(ST, Context);
    case TQzMetaKind::mkEllipse: return TQzMetaEllipseRec::Load(ST, Context);
    case TQzMetaKind::mkRect: return TQzMetaRectRec::Load(ST, Context);
    default: return nullptr;
    }
}

// ---- Records without paint objects ----

void TQzMetaMatrixRec::Draw(TQzCanvas& Canvas, float)
{
    Canvas.MatrixTransform(M, true);
}

void TQzMetaMatrixRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkMatrix));
    ST.WriteMatrix(M);
}

// Pairing is left to the order of the records: a list that saves twice and restores once leaves
// the canvas one state deep.
void TQzMetaStateRec::Draw(TQzCanvas& Canvas, float)
{
    if (Save)
        Canvas.SaveState();
    else
        Canvas.RestoreState();
}

void TQzMetaStateRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkState));
    ST.WriteBoolean(Save);
}

void TQzMetaLinkRec::Draw(TQzCanvas& Canvas, float)
{
    Canvas.DrawLink(R, Href, IsAnchor);
}

// Text in place of a clone frees the record from the caller's path and its class. A null path is
// kept as empty data.
TQzMetaShadowRec::TQzMetaShadowRec(TQzPath* APath, const TQzShadowProps& AProps)
    : PathData(APath ? APath->AsString() : plat::String())
    , Props(AProps)
{
}

void TQzMetaShadowRec::Draw(TQzCanvas& Canvas, float)
{
    // Empty data stands both for a missing path and for one without content, and both are drawn
    // with a null path.
    if (PathData.empty()) {
        Canvas.DrawShadow(nullptr, Props);
        return;
    }
    // Built anew on each playback in the class of the target canvas, and destroyed when Draw
    // returns.
    std::unique_ptr<TQzPath> path = Canvas.ClassType()->PathClass()->Create(false);
    path->Parse(PathData);
    path->EndPath();
    Canvas.DrawShadow(path.get(), Props);
}

} // namespace qz
