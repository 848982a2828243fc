// The text element's box pass: preparing the text, selecting and measuring
// with the font, sizing the white-space runs and building the blocks; and
// cutting blocks for line breaking.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_set>
#include <vector>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/fontbydeclaration.h"
#include "htmldraw/style/keptbystyle.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/fontedits.h"
#include "qzcanvas/paint/fontcollection.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

// Locale case mapping through ICU (the process's default locale) that
// keeps the length: where the full mapping would change it (German sharp
// s, say), each code point is mapped alone.
plat::String MapCase(const plat::String& S, bool Upper)
{
    plat::String r(S.size(), u'\0');
    UErrorCode err = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(S.data());
    auto* dst = reinterpret_cast<UChar*>(r.data());
    const int32_t n = Upper ? u_strToUpper(dst, int32_t(r.size()), src, int32_t(S.size()), nullptr, &err)
                            : u_strToLower(dst, int32_t(r.size()), src, int32_t(S.size()), nullptr, &err);
    if (U_SUCCESS(err) && size_t(n) == S.size())
        return r;
    r = S;
    for (size_t i = 0; i < r.size();) {
        UChar32 c;
        const size_t start = i;
        U16_NEXT(r.data(), i, r.size(), c);
        const UChar32 m = Upper ? u_toupper(c) : u_tolower(c);
        if (U16_LENGTH(m) == int32_t(i - start)) {
            size_t j = start;
            U16_APPEND_UNSAFE(r.data(), j, m);
        }
    }
    return r;
}

bool IsBlankText(plat::StringView S)
{
    return std::all_of(S.begin(), S.end(), [](char16_t c) { return c < 0x21; });
}

bool CollapsesSpaces(TWhiteSpace WS)
{
    return WS == wsNormal || WS == wsNowrap || WS == wsPreLine;
}

bool HasCJK(plat::StringView S)
{
    return std::any_of(S.begin(), S.end(),
        [](char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); });
}

} // namespace

// ---------------------------------------------------------------------------
// Preparing

namespace {

// The texts of one element ask their style one after another.
TCSSTextTransform TransformOf(const TBaseElementStyle* S)
{
    if (!S)
        return cttNone;
    thread_local TKeptByStyle<TCSSTextTransform> kept;
    const uint64_t stamp = StyleAnswerStamp(*S);
    auto& slot = kept.SlotOf(*S);
    if (!kept.Holds(slot, *S, stamp))
        kept.Keep(slot, *S, stamp, S->TextTransform());
    return slot.Answer;
}

} // namespace

void TTextElement::ApplyTextTransform()
{
    const TCSSTextTransform tt = TransformOf(FStyle.get());
    if (tt == cttLowerCase || tt == cttUpperCase) {
        plat::String t = MapCase(Content(), tt == cttUpperCase);
        if (t != Text)
            Text = std::move(t);
    } else if (Text != Content())
        Text = Content();
    TextFlags.Include(tfTransformKept);
}

void TTextElement::PrepareText()
{
    if (!Template().empty() && Document && Document->OnGetParam)
        TQzNode::SetContent(Document->OnGetParam(this, Template()));
    // ApplyTextTransform on a text just taken from the content.
    const TCSSTextTransform tt = TransformOf(FStyle.get());
    if (tt == cttLowerCase || tt == cttUpperCase)
        Text = MapCase(Content(), tt == cttUpperCase);
    else
        Text = Content();
    TextFlags.Include(tfTransformKept);
    TextFlags.Include(tfTextPrepared);
    PrepareTextRuns();
    if (Font)
        MeasureRuns();
}

void TTextElement::PrepareTextRuns()
{
    TextFlags.Exclude(tfSpacesKept);
    if (!Runs)
        Runs = std::make_unique<TQzTextRuns>();
    Runs->Clear();
    if (Document && Document->CanvasClass())
        Document->CanvasClass()->SplitString(Text, *Runs, TQzTextRunClassType::Of<TQzTextRun>());
    // A page's lines break as browsers break them: among ASCII marks between
    // words only a hyphen and a question mark offer a break, so "open/read",
    // "a,b", "100%" and "Hey!you" stay whole on a line and in the narrowest
    // width. A hyphen before a digit is a dash after a letter or a digit
    // ("Figure 4-3", "ISO-8601": a break follows it) and a minus sign
    // otherwise ("x -5": none).
    const auto alnumAt = [&](size_t i) { return i < Text.size() && Text[i] < 0x80 && std::isalnum(int(Text[i])); };
    TQzTextRun* const adjacent = Runs->Adjacent();
    for (int i = 0, n = Runs->Count(); i < n; ++i) {
        TQzTextRun* r = adjacent ? adjacent + i : Runs->GetRun(i);
        if (r->Count != 1 || r->Start < 1 || size_t(r->Start) > Text.size())
            continue;
        const size_t at = size_t(r->Start) - 1;
        const char16_t c = Text[at];
        if (c == u'/')
            r->Flags.Exclude(trfBreakBefore);
        else if (c == u',' || c == u'!' || c == u'%')
            r->Flags.Exclude(trfBreakAfter);
        else if (c == u'-' && at + 1 < Text.size() && Text[at + 1] >= u'0' && Text[at + 1] <= u'9') {
            if (at > 0 && alnumAt(at - 1))
                r->Flags.Include(trfBreakAfter);
            else
                r->Flags.Exclude(trfBreakAfter);
        }
    }
}

// ---------------------------------------------------------------------------
// Font and measuring

bool TTextElement::FontSizeIsZero() const
{
    return !Font || Font->Height() == 0;
}

float TTextElement::MeasureScale() const
{
    if (!Document)
        return 1;
    if (Document->Paged)
        return float(Document->PrintDPI()) / 96;
    return Document->Surface ? Document->Surface->ScaleFactor() : 1;
}

namespace {

// A style's font as the collection last answered it for a text.
struct TFontChoice {
    TQzFontRef Font;
    const TQzFontCollection* Collection = nullptr;
    uint64_t FontEdits = 0;
    float Size = 0;
};
thread_local TKeptByStyle<TFontChoice> tFontChoices;

} // namespace

bool TTextElement::ChoosesFont() const
{
    return TextFlags.Contains(tfFontChanged) || !Font || Font->Owner() != Document->FontCollection
        || TextFlags.Contains(tfRelativeFont);
}

TQzFont* TTextElement::RequestedFont(bool& Keep, TMeasureUnit* Unit)
{
    TQzDocument* doc = Document;
    TBaseElementStyle* s = FStyle.get();
    // Found through the style's ancestors: asked once for both answers.
    TMeasure fontSize = s->FontSize();
    if (Unit)
        *Unit = fontSize.FMUnit;
    const float size = fontSize.AsPixels() * doc->ContentZoom;
    const float fontScale = doc->Surface ? doc->Surface->ScaleFactor() * float(doc->Surface->DPI()) / 96 : 0;
    Keep = false;
    // The texts of one element share its style, and a fresh text asks
    // what the one before it asked: the collection's answer is kept by
    // the style, while no style, tree or font collection changes.
    const uint64_t stamp = StyleAnswerStamp(*s);
    const uint64_t edits = FontCollectionEdits();
    auto& slot = tFontChoices.SlotOf(*s);
    TQzFont* chosen = nullptr;
    if (!Font && tFontChoices.Holds(slot, *s, stamp) && slot.Answer.Collection == doc->FontCollection
        && slot.Answer.FontEdits == edits && slot.Answer.Size == size)
        chosen = slot.Answer.Font.Get();
    // The first text of a style: the font its family declaration got.
    const TFontRequest request { !Font && !chosen ? FamilyDeclaration(*s) : nullptr, doc, size,
        s->CalculatedTextStyle };
    if (request.Declaration) {
        chosen = KeptFontByDeclaration(request);
        if (chosen)
            tFontChoices.Keep(slot, *s, stamp, { chosen, doc->FontCollection, edits, size });
    }
    if (chosen) {
        // What the collection does for every request it answers.
        chosen->SetStyle(s->CalculatedTextStyle);
        if (doc->Surface)
            chosen->SetScale(fontScale);
        return chosen;
    }
    const plat::String family = s->FontFamily();
    TQzFontStyles plain = Font ? Font->Style() : TQzFontStyles {};
    plain.Exclude(TQzFontStyle::qfsUnderline);
    plain.Exclude(TQzFontStyle::qfsStrikeOut);
    // A font of another collection is the old canvas class's.
    Keep = Font && Font->Owner() == doc->FontCollection && SameSingle(Font->Height(), size)
        && Font->Family() == family && plain == s->FontStyle();
    if (Keep)
        return Font;
    TQzFont* f = doc->FontCollection->GetFont(doc->CustomFontName(family), size, s->CalculatedTextStyle);
    if (f && doc->Surface)
        f->SetScale(fontScale);
    if (f) {
        tFontChoices.Keep(slot, *s, stamp, { f, doc->FontCollection, edits, size });
        KeepFontByDeclaration(request, f);
    }
    return f;
}

TQzFont* TTextElement::FontAhead()
{
    TQzDocument* doc = Document;
    if (!doc || !FStyle || !doc->FontCollection || !ChoosesFont())
        return Font;
    bool keep = false;
    return RequestedFont(keep);
}

bool TTextElement::ApplyFont(float COpacity, bool ApplyColor)
{
    TQzDocument* doc = Document;
    TBaseElementStyle* s = FStyle.get();
    if (!doc || !s || !doc->FontCollection)
        return false;
    const float surfaceScale = doc->Surface ? doc->Surface->ScaleFactor() : 1;
    const bool remeasure = Runs && !SameSingle(Runs->FontScale, surfaceScale)
        && !doc->CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfCacheTextWidth);
    TQzFont* old = Font;
    bool result = false;
    if (ChoosesFont()) {
        TextFlags.Exclude(tfFontChanged);
        bool keep = false;
        TMeasureUnit u = muNone;
        TQzFont* chosen = RequestedFont(keep, &u);
        if (!keep) {
            Font = chosen;
            if (u == muPercent || u == muVW || u == muVH)
                TextFlags.Include(tfRelativeFont);
            else
                TextFlags.Exclude(tfRelativeFont);
            result = Font != nullptr;
        }
    }
    if (Font != old || remeasure)
        MeasureRuns();
    if (ApplyColor && Font) {
        TextStyle.Opacity = COpacity;
        if (doc->SubscribedtoAnimation && !doc->DefaultColorOnly) {
            TextStyle.Color = s->TextColor();
            TextStyle.DecorationColor = s->TextDecorationColor();
        }
        Font->SetStyle(s->TextStyle());
        TextStyle.DecorationStyle = s->TextDecorationStyle();
    }
    return result;
}

void TTextElement::MeasureRuns()
{
    TextFlags.Exclude(tfSpacesKept);
    if (!Runs || !Document)
        return;
    const float scale = MeasureScale();
    TQzCanvasClass cls = Document->CanvasClass();
    // Measuring lets no font go: the handle is read once for all the runs.
    TQzFont* font = Font.Get();
    const bool zero = !font || font->Height() == 0;
    const int n = Runs->Count();
    if (!zero && cls == TQzCanvasClassType::Of<TQzMeasureCanvas>())
        // What MeasureString answers each run, with the font's face and
        // features found once for the text.
        TQzMeasureCanvas::MeasureTextRuns(Text, font, TextStyle, *Runs);
    else
        for (int i = 0; i < n; ++i) {
            TQzTextRun* r = Runs->GetRun(i);
            if (r->Flags.Contains(trfSpace))
                continue;
            r->LogicalWidth = zero ? 0 : cls->MeasureString(Text, font, TextStyle, scale, r->Start, r->Count);
        }
    Runs->FontScale = Document->Surface ? Document->Surface->ScaleFactor() : 1;
}

float TTextElement::LineHeight()
{
    TBaseElementStyle* s = FStyle.get();
    if (s) {
        TMeasure m;
        if (Font && s->ExplicitLineHeight(m)) {
            const float v = m.FMUnit == muNone ? Font->LineHeight * m.FValue : std::round(m.AsPixels() * 64) / 64;
            return std::max(v, Font->LineHeight);
        }
    }
    if (Font)
        return Font->LineHeight;
    return s ? s->FontSize().AsPixels() : 0;
}

float TTextElement::TextWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength)
{
    if (ALength == -1)
        ALength = int32_t(s.size()) - AFirstChar + 1;
    if (s.empty() || ALength <= 0 || FontSizeIsZero())
        return 0;
    if (Font->Fixed && !HasCJK(s))
        return Font->FixedCharWidth * float(ALength);
    const float scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1;
    return Document->CanvasClass()->MeasureString(s, Font, TextStyle, scale, AFirstChar, ALength);
}

// ---------------------------------------------------------------------------
// The box pass

namespace {

// The blocks of an earlier pass from First on, which this one does not fill.
bool OnlyBlankRuns(const TQzTextRuns& Runs)
{
    for (int i = 0; i < Runs.Count(); ++i)
        if (!Runs.GetRun(i)->Flags.Contains(trfBlank))
            return false;
    return true;
}

void DropBlocksFrom(TTextElement& T, TFlow& Flow, int First)
{
    while (T.LineBlocks.Count() > First) {
        Flow.Unlink(T.LineBlocks.Last());
        T.LineBlocks.Delete(T.LineBlocks.Count() - 1);
    }
}

} // namespace

void TTextElement::CalcBoxes(TFlow* Flow)
{
    if (!Template().empty() && Document && Document->OnGetParam) {
        plat::String v = Document->OnGetParam(this, Template());
        if (v != Content()) {
            const plat::String keep = Template();
            SetContent(std::move(v));
            SetTemplate(keep);
        }
    }
    Empty = Content().empty();
    if (!Flow)
        return;
    if (Empty) {
        // The blocks of the text it had stood where nothing is now.
        DropBlocksFrom(*this, *Flow, 0);
        return;
    }
    // A text prepared here has its transform already.
    const bool prepared = !TextFlags.Contains(tfTextPrepared);
    if (prepared) {
        PrepareText();
        Empty = Text.empty();
    }
    const TWhiteSpace ws = WhiteSpace();
    const bool blank = IsBlankText(Text);
    if (TextFlags.Contains(tfNearBlock)) {
        if (ws == wsNormal && blank)
            TextFlags.Include(tfSpaceElement);
        else
            TextFlags.Exclude(tfSpaceElement);
    }
    // A relayout finds the text as the last one left it, unless restyled.
    if (!prepared && !TextFlags.Contains(tfTransformKept))
        ApplyTextTransform();
    if ((ws == wsNormal || ws == wsNowrap) && TextFlags.Contains(tfNearBlock) && blank) {
        Empty = !Flags.Contains(efLineBreak);
        DropBlocksFrom(*this, *Flow, 0);
        return;
    }
    ApplyFont(1, false);
    // Blanks that the last layout collapsed away kept no runs (BuildBlocks).
    if (!Runs) {
        PrepareTextRuns();
        if (Font)
            MeasureRuns();
    }
    // The container restyled alone may set other tab stops: they are the
    // one input here no restyle of the text follows.
    const bool tabStops = TabStopsOfContainer();
    MeasureSpaces(ws, tabStops);
    BuildBlocks(*Flow, ws, tabStops);
    Empty = LineBlocks.Count() == 0;
}

bool TTextElement::TabStopsOfContainer() const
{
    TBaseElementStyle* cs = FContainer ? FContainer->BaseStyle() : nullptr;
    return cs && cs->FindOwnProp(cspTabStops);
}

void TTextElement::MeasureSpaces(TWhiteSpace WS, bool TabStops)
{
    // Widths are kept only for a text with no block edge beside it, and
    // for the tab stops they were measured with.
    const bool tabStops = TabStops;
    if (Runs && TextFlags.Contains(tfSpacesKept) && TextFlags.Contains(tfSpacesTabStops) == tabStops
        && !TextFlags.Contains(tfLeftIsBlock) && !TextFlags.Contains(tfRightIsBlock))
        return;
    FirstRunIndex = 0;
    if (!Runs) {
        LastRunIndex = -1;
        return;
    }
    const int n = Runs->Count();
    LastRunIndex = n - 1;
    TQzTextRun* const adjacent = Runs->Adjacent();
    const auto run = [&](int i) { return adjacent ? adjacent + i : Runs->GetRun(i); };
    // What an earlier pass hid under another white-space is back.
    for (int i = 0; i < n; ++i)
        run(i)->Flags.Exclude(trfHidden);
    // The handle is read once: each read asks whether the font still lives.
    const TQzFont* font = Font.Get();
    const float spaceWidth = (font ? font->SpaceWidth : 0) + TextStyle.LetterSpacing + TextStyle.WordSpacing;
    const bool collapses = CollapsesSpaces(WS);
    if (collapses) {
        if (TextFlags.Contains(tfLeftIsBlock))
            while (FirstRunIndex <= LastRunIndex && run(FirstRunIndex)->Flags.Contains(trfBlank))
                ++FirstRunIndex;
        if (TextFlags.Contains(tfRightIsBlock))
            while (LastRunIndex >= FirstRunIndex && run(LastRunIndex)->Flags.Contains(trfBlank))
                --LastRunIndex;
    }
    const bool zero = !font || font->Height() == 0;
    const auto isTabStop = [&](const TQzTextRun* r) { return tabStops && r->Flags.Contains(trfTab); };
    for (int i = FirstRunIndex; i <= LastRunIndex; ++i) {
        TQzTextRun* r = run(i);
        if (!r->Flags.Contains(trfSpace))
            continue;
        const float perRun = isTabStop(r) ? 24.0f * float(r->Count) : spaceWidth;
        if (!r->Flags.Contains(trfBlank) || !collapses) {
            r->LogicalWidth = zero ? 0 : (isTabStop(r) ? perRun : spaceWidth * float(r->Count));
            continue;
        }
        // One collapsible run stands for all the blanks that follow it. A
        // line end under pre-line is kept: it breaks the line.
        r->LogicalWidth = zero ? 0 : perRun;
        if (isTabStop(r))
            continue;
        while (i + 1 < n) {
            TQzTextRun* next = run(i + 1);
            if (!next->Flags.Contains(trfBlank) || isTabStop(next)
                || (WS == wsPreLine && next->Flags.Contains(trfLineBreak)))
                break;
            next->LogicalWidth = 0;
            next->Flags.Include(trfHidden);
            ++i;
        }
    }
    if (!TextFlags.Contains(tfLeftIsBlock) && !TextFlags.Contains(tfRightIsBlock)) {
        TextFlags.Include(tfSpacesKept);
        if (tabStops)
            TextFlags.Include(tfSpacesTabStops);
        else
            TextFlags.Exclude(tfSpacesTabStops);
    }
}

TTextElement::TBlockLook TTextElement::BlockLook()
{
    TBlockLook l;
    // The handle is read once: each read asks whether the font still lives.
    const TQzFont* font = Font.Get();
    l.LogicalHeight = font ? font->LineHeight : 0;
    l.Ascent = font ? font->Ascent : 0;
    l.VAlign = FStyle && FStyle->Display() == dsInline ? FStyle->VerticalAlign() : vaBaseLine;
    // The line height is found only for a raise that reads it (a
    // percentage): lengths raise by themselves.
    if (FStyle && FStyle->Display() == dsInline && l.VAlign == vaBaseLine)
        l.Raise = FStyle->VerticalAlignRaise(FStyle->VerticalAlignReadsLineHeight() ? LineHeight() : 0);
    return l;
}

void TTextElement::FillBlock(TQzLineBlock& B, const TQzTextRun& R, TWhiteSpace WS, bool TabStops)
{
    const bool lineBreak = Flags.Contains(efLineBreak);
    const bool blankRun = R.Flags.Contains(trfBlank);
    B.LogicalWidth = R.LogicalWidth;
    B.Start = R.Start;
    B.Count = R.Count;
    B.Bidi = R.Bidi;
    TQzTextRunFlags f = R.Flags;
    f.Include(trfText);
    switch (WS) {
    case wsNowrap:
        if (lineBreak) {
            f = { trfLineBreak, trfText };
            B.LogicalWidth = 1;
        } else {
            f.Exclude(trfBreakBefore);
            f.Exclude(trfBreakAfter);
            f.Exclude(trfLineBreak);
            if (blankRun) {
                B.Count = 1;
                f.Include(trfCollapsible);
            }
        }
        break;
    case wsPre:
        f.Exclude(trfBreakBefore);
        f.Exclude(trfBreakAfter);
        if (f.Contains(trfLineBreak))
            B.LogicalWidth = 0;
        break;
    default:
        if (lineBreak) {
            f.Include(trfLineBreak);
            B.LogicalWidth = 1;
        } else if (WS == wsNormal)
            f.Exclude(trfLineBreak); // a line end acts as a space
        if (blankRun && WS != wsPreWrap) {
            if (TabStops && f.Contains(trfTab))
                f.Include(trfCollapsible);
            else {
                B.Count = 1;
                f.Exclude(trfTab);
                if (!lineBreak)
                    f.Include(trfCollapsible);
            }
        }
        if (WS == wsPreWrap && f.Contains(trfLineBreak))
            B.LogicalWidth = 1;
        break;
    }
    B.Flags = f;
}

void TTextElement::BuildBlocks(TFlow& Flow, TWhiteSpace WS, bool TabStops)
{
    int i = 0;
    const bool tabStops = TabStops;
    const bool keepsBreaks = WS == wsPre || WS == wsPreWrap;
    // The same for every block of the text.
    const TBlockLook look = BlockLook();
    BlockVAlign = look.VAlign;
    BlockRaise = look.Raise;
    const auto skipped = [keepsBreaks](const TQzTextRun& r) {
        return r.Flags.Contains(trfHidden) && !(r.Flags.Contains(trfLineBreak) && keepsBreaks);
    };
    // A block a shown run at most: one allocation for the list, not one per
    // few words as it grows, and no room for the collapsed blanks (a page
    // has about one for every ten words, and many texts of blanks alone).
    if (Runs) {
        int shown = 0;
        for (int ri = FirstRunIndex; ri <= LastRunIndex; ++ri)
            shown += !skipped(*Runs->GetRun(ri));
        if (shown > LineBlocks.Capacity())
            LineBlocks.SetCapacity(shown);
    }
    const TTextBlocksScope adding(this, WordsBreakAnywhere(FStyle.get()));
    for (int ri = FirstRunIndex; ri <= LastRunIndex && Runs; ++ri) {
        const TQzTextRun& r = *Runs->GetRun(ri);
        if (skipped(r))
            continue;
        // Blocks of the previous pass are filled again.
        TQzLineBlock* b = i < LineBlocks.Count() ? LineBlocks[i] : LineBlocks.CreateBlock(this);
        // Every block takes the text's height and ascent, which its list
        // keeps for the first block and for all the others: the first two
        // blocks set them for the rest.
        if (i < 2)
            b->SetSize({ look.LogicalHeight, look.Ascent });
        FillBlock(*b, r, WS, tabStops);
        if (Flow.AddBlock(b))
            ++i;
    }
    DropBlocksFrom(*this, Flow, i);
    if (i > 0) {
        // A page laid out for print keeps its blocks, which hold all that
        // the runs gave them: the runs, a third of what a long text's
        // layout takes, are let go and split again if it is laid out anew.
        // The whole-document layout that starts paging comes before the
        // surface pages, and was the peak of a long print with every run
        // kept beside its blocks.
        if (Document && (Document->Paged || (Document->Surface && Document->Surface->Paged()))) {
            Runs.reset();
            FirstRunIndex = 0;
            LastRunIndex = -1;
            TextFlags.Exclude(tfSpacesKept);
        }
        return;
    }
    // Collapsed away, as blanks at a box's start or after a break are (a
    // large page has tens of thousands): the text keeps no room for blocks,
    // and blanks alone keep no runs either, since splitting them again is
    // cheap.
    LineBlocks.Clear();
    if (Runs && OnlyBlankRuns(*Runs)) {
        Runs.reset();
        FirstRunIndex = 0;
        LastRunIndex = -1;
    }
}

// ---------------------------------------------------------------------------
// Cutting blocks

TQzLineBlock* TTextElement::SplitAfter(TQzLineBlock* LB, int32_t A, float HeadWidth)
{
    TQzLineBlock* n = LineBlocks.CreateBlock(this);
    FBlocksUnordered = true;
    if (Document)
        ++Document->BlockCuts;
    n->Start = LB->Start + A;
    n->Count = LB->Count - A;
    n->LogicalWidth = LB->LogicalWidth - HeadWidth;
    n->Flags = LB->Flags;
    n->SetSize(LB->Size());
    n->SetNextBlock(LB->NextBlock());
    n->SetPreviousBlock(LB);
    LB->Count = A;
    LB->LogicalWidth = HeadWidth;
    // The flow's end moves with the tail.
    if (TElement* c = ElementCast(FContainer); c && c->SelfFlow && c->SelfFlow->LastBlock == LB)
        c->SelfFlow->LastBlock = n;
    return n;
}

void TTextElement::OrderSplitBlocks()
{
    if (!FBlocksUnordered)
        return;
    FBlocksUnordered = false;
    const int n = LineBlocks.Count();
    // Each new block was linked after the one it was cut from, so the chain
    // from the first block holds them all in order.
    std::vector<TQzLineBlock*> order;
    order.reserve(size_t(n));
    for (TQzLineBlock* b = n > 0 ? LineBlocks[0] : nullptr; b && b->E == this && int(order.size()) < n;
         b = b->NextBlock())
        order.push_back(b);
    if (int(order.size()) < n) {
        // Blocks off the chain (hidden ones at a flow's end) follow in the
        // order they had.
        const std::unordered_set<TQzLineBlock*> chained(order.begin(), order.end());
        for (int i = 0; i < n; ++i)
            if (!chained.count(LineBlocks[i]))
                order.push_back(LineBlocks[i]);
    }
    if (int(order.size()) != n)
        return;
    TQzLineBlock** list = LineBlocks.List();
    for (int i = 0; i < n; ++i)
        list[i] = order[size_t(i)];
}

TQzLineBlock* TTextElement::SplitBlock(TQzLineBlock* LB, float Offset)
{
    if (!LB || LB->Count < 2 || LB->LogicalWidth < 8)
        return LB;
    int32_t a = int32_t(std::lround(Offset / (LB->LogicalWidth / float(LB->Count))));
    a = std::clamp(a, 1, LB->Count - 1);
    float c = TextWidth(Text, LB->Start, a);
    if (c > Offset) {
        while (c > Offset) {
            if (--a == 0)
                return LB;
            c = TextWidth(Text, LB->Start, a);
        }
    } else
        while (a + 1 < LB->Count - 1) {
            const float w = TextWidth(Text, LB->Start, a + 1);
            if (w > Offset)
                break;
            ++a;
            c = w;
        }
    return SplitAfter(LB, a, c);
}

TQzLineBlock* TTextElement::SplitBlockAtChar(TQzLineBlock* LB, int32_t CharPos)
{
    // A cut at or past the end would leave an empty tail.
    if (!LB || CharPos <= 0 || CharPos >= LB->Count)
        return LB;
    const float tail = LB->LogicalWidth - TextWidth(Text, LB->Start, CharPos);
    return SplitAfter(LB, CharPos, LB->LogicalWidth - tail);
}

} // namespace qz
