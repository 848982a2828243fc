// Text records.

#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/record/metarec_p.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/record/metastream.h"

namespace qz {

using namespace metadetail;

namespace {

plat::String Blanked(plat::String s)
{
    // One character replaces one character, so the text keeps its length.
    for (char16_t& c : s)
        if (c == u'\u00A0' || c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

} // namespace

// Keeps the font and, beside it, its family, real name, height and style. FontFor uses these to
// find a matching font for a canvas of another class, and SavetoStream writes them without
// touching the font.
TQzMetaTextRec::TQzMetaTextRec(
    plat::String AText, const plat::TRectF& AR, TQzFont* AFont, const TQzTextStyle& ATextStyle)
    : Text(Blanked(std::move(AText)))
    , Font(AFont)
    , FontFamily(AFont ? AFont->Family() : plat::String())
    , FontRealName(AFont ? AFont->RealName : plat::String())
    , FontHeight(AFont ? AFont->Height() : 0)
    , HasFont(AFont != nullptr)
    , FontStyle(AFont ? AFont->Style() : TQzFontStyles())
    , R(AR)
    , UnderlineColor(ATextStyle.DecorationColor)
    , Opacity(ATextStyle.Opacity)
    , TextStyle(ATextStyle)
{
}

TQzFont* TQzMetaTextRec::FontFor(TQzCanvas& Canvas)
{
    // The recorded font serves when its class is the one the canvas works with. Otherwise a font
    // of the same real name, height and style comes from the canvas's collection or, failing that,
    // from the shared one. With neither the result is null, and the Draw methods leave the text
    // out.
    if (TQzFont* own = Font) {
        own->SetStyle(FontStyle);
        own->SetScale(1);
        if (own->ClassType() == Canvas.ClassType()->FontClass())
            return own;
    }
    TQzFontCollection* fonts = Canvas.FontCollection();
    if (!fonts)
        fonts = Canvas.ClassType()->SharedFontCollection();
    if (!fonts)
        return nullptr;
    // Style and scale are set on whichever font is returned, so that drawing does not depend on
    // the state an earlier use left in it.
    TQzFont* f = fonts->GetFont(FontRealName, FontHeight, FontStyle);
    f->SetStyle(FontStyle);
    f->SetScale(1);
    return f;
}

void TQzMetaTextRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    if (!HasFont || !Canvas.DocumentRectInView(R))
        return;
    // Computed from the recorded Opacity and not from the last product, so replays do not
    // compound: 0.5 replayed at 0.5 gives 0.25 each time.
    TextStyle.Opacity = Opacity * AOpacity;
    if (TQzFont* f = FontFor(Canvas))
        Canvas.DrawString(Text, R, f, TextStyle, 1, int32_t(Text.size()));
}

void TQzMetaTextRec::SavetoStream(TQzMetaWriter& ST) const
{
    ST.WriteInt16(int16_t(TQzMetaKind::mkText));
    ST.WriteString(Text);
    WriteFont(ST, HasFont ? &FontFamily : nullptr, FontHeight, FontStyle);
    ST.WriteBoolean(RTL);
    ST.WriteBoolean(Ellipsis);
    ST.WriteRect(R);
    ST.WriteColor(UnderlineColor);
    // Written apart from the style, because TextStyle.Opacity may hold the product that the last
    // Draw left there.
    ST.WriteSingle(Opacity);
    WriteTextStyle(ST, TextStyle);
}

std::unique_ptr<TQzMetaCanvasRec> TQzMetaTextRec::Load(TQzMetaReader& ST, const TQzMetaLoadContext& Context)
{
    plat::String text = ST.ReadString();
    TQzFont* font = ReadFont(ST, Context);
    const bool rtl = ST.ReadBoolean();
    const bool ellipsis = ST.ReadBoolean();
    const plat::TRectF r = ST.ReadRect();
    const uint32_t underline = ST.ReadColor();
    const float opacity = ST.ReadSingle();
    // ReadTextStyle is the one read among these arguments, whose order of evaluation is
    // unspecified; the earlier fields are read into locals first to keep the stream's order.
    auto rec = std::make_unique<TQzMetaTextRec>(std::move(text), r, font, ReadTextStyle(ST));
    // The constructor took underline colour and opacity from the style, so the stored values are
    // put back over them.
    rec->RTL = rtl;
    rec->Ellipsis = ellipsis;
    rec->UnderlineColor = underline;
    rec->Opacity = opacity;
    return rec;
}

// ---- Text with spacing, fill and stroke ----

TQzMetaTextExRec::TQzMetaTextExRec(plat::String AText, const plat::TRectF& AR, TQzFont* AFont,
    const TQzTextStyle& ATextStyle, const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke)
    : TQzMetaTextRec(std::move(AText), AR, AFont, ATextStyle)
    , HasFill(AFill != nullptr)
    , HasStroke(AStroke != nullptr)
    , Spacing(ASpacing)
{
    // A solid fill is kept as a colour and a plain pen as colour and width; HasFill and HasStroke
    // tell these from no paint at all, as the pointers are null in both cases.
    if (AFill) {
        if (AFill->Kind == TQzBrushKind::qbSolid)
            FillColor = AFill->Color();
        else
            Fill = AFill->Clone();
    }
    if (AStroke) {
        if (PlainPen(*AStroke)) {
            StrokeColor = AStroke->Color();
            StrokeWidth = AStroke->Width();
        } else
            Stroke = AStroke->Clone();
    }
}

void TQzMetaTextExRec::Draw(TQzCanvas& Canvas, float AOpacity)
{
    if (!HasFont || !Canvas.DocumentRectInView(R))
        return;
    TextStyle.Opacity = Opacity * AOpacity;
    TQzFont* f = FontFor(Canvas);
    if (!f)
        return;
    // The text's opacity covers fill and stroke, so colours go unscaled.
    std::optional<TFillBrush> recordedFill;
    TQzBrush* fill = nullptr;
    if (Fill)
        fill = recordedFill.emplace(*Fill, Canvas, 1).Get();
    else if (HasFill)
        fill = Canvas.GetBrush(FillColor);
    // Both optionals last until the method ends, past the DrawStringEx call that uses their
    // pointers. A null stroke or fill means none was recorded.
    std::optional<TStrokePen> recordedStroke;
    TQzPen* stroke = nullptr;
    if (Stroke)
        stroke = recordedStroke.emplace(*Stroke, Canvas, 1).Get();
    else if (HasStroke)
        stroke = PlainPenFor(Canvas, StrokeColor, StrokeWidth);
    Canvas.DrawStringEx(Text, R, f, TextStyle, Spacing, fill, stroke, 1, int32_t(Text.size()));
}

} // namespace qz
