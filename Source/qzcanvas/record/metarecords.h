#pragma once
// The records of a display list: one class per kind of drawing call, each
// able to draw itself again on any canvas (with an extra opacity), to write
// itself to the list's stream and to be read back. Records keep the caller's
// paint objects as clones, or only their colour and width where a solid
// brush or a plain pen is enough; playback uses a recorded object directly
// when it is of the target canvas's class and makes an equivalent one
// otherwise.

#include <cstdint>
#include <memory>

#include "htmlcss/value/background.h"
#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/path/matrix.h"
#include "qzcanvas/path/path.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvas/paint/shadow.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

class TQzCanvas;
class TQzFontCollection;
class TQzMetaReader;
class TQzMetaWriter;

// Stream kinds. Kind 0 is written by records that the stream does not carry.
enum class TQzMetaKind : int16_t {
    mkNone = 0,
    mkText = 1,
    mkPath = 2,
    mkLine = 3,
    mkImage = 4,
    mkMatrix = 5,
    mkState = 6,
    mkClip = 7,
    mkEllipse = 8,
    mkRect = 9,
};

// What reading a record needs: the paint-object factories of CanvasClass and
// the fonts of FontCollection.
struct TQzMetaLoadContext {
    TQzCanvasClass CanvasClass = nullptr;
    TQzFontCollection* FontCollection = nullptr;
};

// A brush for one drawing call: the canvas's shared solid brush, or one made
// for the call and held in Owned.
struct TQzAdaptedBrush {
    TQzBrush* Brush = nullptr;
    std::unique_ptr<TQzBrush> Owned;
};

class TQzMetaCanvasRec : public plat::TObject {
public:
    // Reads the payload of a record of Kind (whose kind word has been read);
    // null for kind 0 and for kinds the stream does not know, which have no
    // payload. EReadError when the payload is truncated or corrupt.
    static std::unique_ptr<TQzMetaCanvasRec> LoadFromStream(
        int16_t Kind, TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    // Draws the record on Canvas, its opacity multiplied by AOpacity.
    virtual void Draw(TQzCanvas& Canvas, float AOpacity) = 0;
    // Detaches the record from objects owned by the document that recorded
    // it.
    virtual void Unify() { }
    // The kind word and the payload; the base writes kind 0 alone.
    virtual void SavetoStream(TQzMetaWriter& ST) const;

    // A brush of Canvas's class equivalent to Brush: gradients with the same
    // stops, anything else the shared solid brush of Brush's colour with its
    // alpha scaled by Opacity.
    static TQzAdaptedBrush AdaptBrush(const TQzBrush& Brush, TQzCanvas& Canvas, float Opacity);
    // The canvas's shared pen with Pen's colour (alpha scaled by Opacity),
    // width, style, joins, caps, dash offset and dashes.
    static TQzPen* AdaptPen(const TQzPen& Pen, TQzCanvas& Canvas, float Opacity);

protected:
    // No font (a null family), a null brush or pen is written as an empty
    // family, a transparent solid brush and a transparent pen without width.
    static void WriteFont(TQzMetaWriter& ST, const plat::String* Family, float Height, TQzFontStyles Style);
    static TQzFont* ReadFont(TQzMetaReader& ST, const TQzMetaLoadContext& Context);
    static void WriteBrush(TQzMetaWriter& ST, const TQzBrush* Brush);
    static std::unique_ptr<TQzBrush> ReadBrush(TQzMetaReader& ST, const TQzMetaLoadContext& Context);
    static void WritePen(TQzMetaWriter& ST, const TQzPen* Pen);
    static std::unique_ptr<TQzPen> ReadPen(TQzMetaReader& ST, const TQzMetaLoadContext& Context);
    static void WriteTextStyle(TQzMetaWriter& ST, const TQzTextStyle& S);
    static TQzTextStyle ReadTextStyle(TQzMetaReader& ST);
    // A path of the context's PathClass from SVG path data.
    static std::unique_ptr<TQzPath> ReadPath(TQzMetaReader& ST, const TQzMetaLoadContext& Context);
};

class TQzMetaTextRec : public TQzMetaCanvasRec {
public:
    // U+00A0, CR and LF in AText become spaces.
    TQzMetaTextRec(plat::String AText, const plat::TRectF& AR, TQzFont* AFont, const TQzTextStyle& ATextStyle);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    plat::String Text;
    // The font recorded with, of a collection the recording may outlive
    // (null once the collection lets it go), and what it was, to be looked
    // up by again.
    TQzFontRef Font;
    plat::String FontFamily, FontRealName;
    float FontHeight = 0;
    bool HasFont = false;
    TQzFontStyles FontStyle;
    bool RTL = false, Ellipsis = false;
    plat::TRectF R;
    uint32_t UnderlineColor;
    float Opacity;
    TQzTextStyle TextStyle;

protected:
    // The font to draw with on Canvas: Font itself when it is live and of
    // the canvas's font class, else the canvas's collection's font of the
    // same name, height and style; null when there is none.
    TQzFont* FontFor(TQzCanvas& Canvas);
};

class TQzMetaTextExRec : public TQzMetaTextRec {
public:
    TQzMetaTextExRec(plat::String AText, const plat::TRectF& AR, TQzFont* AFont, const TQzTextStyle& ATextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;

    bool HasFill = false, HasStroke = false;
    std::unique_ptr<TQzBrush> Fill; // a brush that is not solid
    std::unique_ptr<TQzPen> Stroke; // a pen that is not plain
    uint32_t FillColor = 0, StrokeColor = 0;
    float StrokeWidth = 0;
    TSingleArray Spacing;
};

class TQzMetaPathRec : public TQzMetaCanvasRec {
public:
    // Fills with a clone of ABrush when given, else strokes with a clone of
    // APen.
    TQzMetaPathRec(TQzPath* APath, TQzBrush* ABrush, TQzPen* APen);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    std::unique_ptr<TQzPath> Path;
    std::unique_ptr<TQzBrush> Brush;
    std::unique_ptr<TQzPen> Pen;
    bool Fill = false;
    plat::TRectF Bounds; // the untransformed bounds of Path

private:
    TQzMetaPathRec() = default;
};

class TQzMetaLineRec : public TQzMetaCanvasRec {
public:
    TQzMetaLineRec(TQzPen* APen, float Ax1, float Ay1, float Ax2, float Ay2);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    float x1, y1, x2, y2;
    std::unique_ptr<TQzPen> Pen; // of the base class

private:
    TQzMetaLineRec() = default;
};

class TQzMetaImageRec : public TQzMetaCanvasRec {
public:
    // Borrows AImage.
    TQzMetaImageRec(TQzImage* AImage, const plat::TRectF& AR, float AOpacity);
    ~TQzMetaImageRec() override;

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    // Keeps the image's source bytes and lets the image go.
    void Unify() override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    // The image drawn: borrowed from a cache the recording may outlive (null
    // once the cache lets it go), or the record's own (OwnImage).
    TQzImageRef Image;
    plat::TRectF RSource, RDest;
    TQzBytes ImageData;
    float Opacity;
    // Makes AImage the record's own image and the one drawn.
    void SetOwnImage(std::unique_ptr<TQzImage> AImage);
    TQzImage* OwnImage() const { return FOwnImage.get(); }

protected:
    // Image itself can be drawn on Canvas.
    bool Drawable(TQzCanvas& Canvas) const;
    // The source bytes to rebuild the image on another canvas from.
    TQzBytes SourceBytes() const;
    // An image of Canvas's image class from the source bytes; null without
    // bytes.
    std::unique_ptr<TQzImage> ForeignImage(TQzCanvas& Canvas) const;

private:
    // An image the record made itself (when read from a stream).
    std::unique_ptr<TQzImage> FOwnImage;
};

class TQzMetaFillImageRec : public TQzMetaImageRec {
public:
    TQzMetaFillImageRec(const plat::TRectF& AR, TQzImage* AImage, float AOriginDeltaX, float AOriginDeltaY,
        const TElementBackground* ABackground, float AOpacity, float ARadius);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;

    float OriginDeltaX, OriginDeltaY;
    float Radius;
    std::unique_ptr<TElementBackground> Background;
};

class TQzMetaMatrixRec : public TQzMetaCanvasRec {
public:
    explicit TQzMetaMatrixRec(const TQzMatrixData& AM)
        : M(AM)
    {
    }
    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;

    TQzMatrixData M;
};

class TQzMetaStateRec : public TQzMetaCanvasRec {
public:
    explicit TQzMetaStateRec(bool ASave)
        : Save(ASave)
    {
    }
    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;

    bool Save;
};

class TQzMetaClipRec : public TQzMetaCanvasRec {
public:
    // Clones APath when given.
    TQzMetaClipRec(const plat::TRectF& AClip, TQzPath* APath);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    plat::TRectF Clip;
    std::unique_ptr<TQzPath> Path;

private:
    TQzMetaClipRec() = default;
};

class TQzMetaEllipseRec : public TQzMetaCanvasRec {
public:
    // A clone of ABrush when given, else of APen.
    TQzMetaEllipseRec(TQzBrush* ABrush, TQzPen* APen, float AX, float AY, float Aw, float Ah);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    float X, Y, w, h;
    std::unique_ptr<TQzBrush> Brush;
    std::unique_ptr<TQzPen> Pen;

private:
    TQzMetaEllipseRec() = default;
};

class TQzMetaRectRec : public TQzMetaCanvasRec {
public:
    // Fills with ABrush when given, else strokes with APen; a solid brush
    // keeps only its colour, a plain pen only its colour and width.
    TQzMetaRectRec(TQzBrush* ABrush, TQzPen* APen, float AX, float AY, float Aw, float Ah);

    void Draw(TQzCanvas& Canvas, float AOpacity) override;
    void SavetoStream(TQzMetaWriter& ST) const override;
    static std::unique_ptr<TQzMetaCanvasRec> Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context);

    float X = 0, Y = 0, w = 0, h = 0, Rx = 0, Ry = 0;
    bool Rounded = false, Fill = false, Stroke = false;
    std::unique_ptr<TQzPen> Pen;
    std::unique_ptr<TQzBrush> Brush;
    uint32_t BrushColor = 0, PenColor = 0;
    float PenWidth = 0;

private:
    TQzMetaRectRec() = default;
};

class TQzMetaLinkRec : public TQzMetaCanvasRec {
public:
    TQzMetaLinkRec(const plat::TRectF& AR, plat::String AHref, bool AIsAnchor)
        : R(AR)
        , Href(std::move(AHref))
        , IsAnchor(AIsAnchor)
    {
    }
    void Draw(TQzCanvas& Canvas, float AOpacity) override;

    plat::TRectF R;
    plat::String Href;
    bool IsAnchor;
};

class TQzMetaShadowRec : public TQzMetaCanvasRec {
public:
    // Keeps APath as SVG path data.
    TQzMetaShadowRec(TQzPath* APath, const TQzShadowProps& AProps);
    void Draw(TQzCanvas& Canvas, float AOpacity) override;

    plat::String PathData;
    TQzShadowProps Props;
};

// True when an opacity leaves colours as they are.
bool QzOpaque(float AOpacity);

} // namespace qz
