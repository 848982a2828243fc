// The vocabulary of the converter: what each control word and symbol does
// to the group state, and the readers of the colour, font, style, list and
// list override tables.

#include <algorithm>
#include <cstdlib>

#include "htmlpars/text/colors.h"
#include "qzrtf/rtfparser.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Cells a row may define; Word allows 63 columns.
constexpr int32_t kMaxCells = 1000;
// RTF lists have nine levels (0 to 8).
constexpr int32_t kMaxListLevel = 8;
constexpr size_t kMaxFontName = 128;

// Deleting a name that is not in the set does nothing; i holds a position only when Find succeeds.
void Remove(TCSSStyleSet& S, StringView Name)
{
    int i;
    if (S.Find(Name, i))
        S.DeleteAt(i);
}

// A declaration: an empty value removes it.
void Put(TCSSStyleSet& S, StringView Name, StringView Value)
{
    // An empty value stands for "was not set", which lets a saved value be put back with one call
    // whether or not there was one.
    if (Value.empty())
        Remove(S, Name);
    else
        S.SetValue(Name, Value);
}

String Px(int32_t Twips)
{
    return plat::IntToStr(TwipsToPixels(Twips)) + u"px";
}

} // namespace

// Index goes into the table unchecked. Callers test it against the table's size first, as
// ParagraphWord and CharacterWord do with entries.
plat::String TRTFParser::ColorHex(int32_t Index) const
{
    plat::String hex = u"#";
    hex += ColorToHex6(FColorTable[size_t(Index)]);
    return hex;
}

// The map holds plain pointers; the fonts belong to FFontTable, whose entries keep each font on
// the heap, so growing that table does not move them. Null for a number that was never defined.
const TRTFFont* TRTFParser::FindFont(int32_t Number) const
{
    const auto it = FFontByNumber.find(Number);
    return it == FFontByNumber.end() ? nullptr : it->second;
}

// Searches by the text key that ReadFont gives, either "fhiminor" or the number in decimal. The
// minor font can be reached only this way, as it is left out of the number map.
const TRTFFont* TRTFParser::FindFont(std::string_view Key) const
{
    for (const TFontEntry& e : FFontTable)
        if (e.Key == Key)
            return e.Font.get();
    return nullptr;
}

// The cell that FCellIndex points at, created on demand: with an empty row and index 2, the row
// grows to three cells. Null when no row is open or the index is outside 0 to 999, so callers must
// test it. The pointer goes into a vector and is good only until the row grows or is cleared.
TRTFCellProp* TRTFParser::CurrentCell()
{
    if (!FRowPara || FCellIndex < 0 || FCellIndex >= kMaxCells)
        return nullptr;
    if (FRowPara->Row.size() <= size_t(FCellIndex))
        FRowPara->Row.resize(size_t(FCellIndex) + 1);
    return &FRowPara->Row[size_t(FCellIndex)];
}

void TRTFParser::OpenRow()
{
    auto p = std::make_unique<TRTFPara>();
    p->IsRow = true;
    // The row starts from a default state, so that formatting of the group that happens to be
    // current does not reach it.
    p->Style = NewState();
    *p->Style = TRTFState();
    p->Style->InTable = true;
    // Taken before the move, which leaves p empty. FPending owns the row; FRowPara only watches it
    // and has to be reset when the row ends.
    FRowPara = p.get();
    FPending.push_back(std::move(p));
    Advance(false);
}

// Applies a paragraph, border or cell word to whatever the caller passes: the cell being defined,
// the group state, a style, or a pair of throwaway objects. True means the word was used up, even
// if its value was out of range and changed nothing; false lets the caller try CharacterWord.
bool TRTFParser::ParagraphWord(std::string_view W, int32_t N, bool HasN, TCSSStyleSet& Style, TRTFBorder& Border)
{
    (void)HasN;
    const int entries = int(FColorTable.size());
    // Sides go in CSS order: 0 top, 1 right, 2 bottom, 3 left. The clamp keeps the index inside
    // the arrays. A word such as brdrt only selects the side; the style, width and colour words
    // that follow it write there.
    const int side = std::clamp(Border.BorderIndex, 0, 3);
    if (W.starts_with("brdr")) {
        const std::string_view k = W.substr(4);
        if (k == "s") {
            Border.BorderWidth[side] = 1;
            Border.BorderStyle[side] = u"solid";
        } else if (k == "dot") {
            Border.BorderWidth[side] = 1;
            Border.BorderStyle[side] = u"dotted";
        } else if (k == "dash" || k == "dashsm" || k == "dashd" || k == "dashdd") {
            Border.BorderWidth[side] = 1;
            Border.BorderStyle[side] = u"dashed";
        } else if (k == "th" || k == "db") {
            // Thick and double lines are both shown as a solid line of two pixels. A brdrw that
            // follows replaces the width.
            Border.BorderWidth[side] = 2;
            Border.BorderStyle[side] = u"solid";
        } else if (k == "tbl" || k == "none" || k == "nil")
            Border.BorderWidth[side] = 0;
        else if (k == "w")
            Border.BorderWidth[side] = TwipsToPixels(N);
        else if (k == "cf") {
            // An index outside the table leaves the colour as it was. Setting the top byte makes
            // even black, stored as 0 in the table, a nonzero value here.
            if (N >= 0 && N < entries)
                Border.BorderColor[side] = FColorTable[size_t(N)] | 0xFF000000u;
        } else if (k == "t")
            Border.BorderIndex = 0;
        else if (k == "r")
            Border.BorderIndex = 1;
        else if (k == "b")
            Border.BorderIndex = 2;
        else if (k == "l")
            Border.BorderIndex = 3;
        else
            return false;
        return true;
    }
    if (W == "clbrdrt" || W == "clbrdrr" || W == "clbrdrb" || W == "clbrdrl") {
        // The seventh letter, right after "clbrdr", names the side.
        Border.BorderIndex = W[6] == 't' ? 0 : W[6] == 'r' ? 1 : W[6] == 'b' ? 2 : 3;
        return true;
    }
    if (W == "cbpat") {
        // Index 0 is the automatic colour, which means no background of its own. An index beyond
        // the table changes nothing.
        if (N == 0)
            Remove(Style, u"background-color");
        else if (N > 0 && N < entries)
            Style.SetValue(u"background-color", ColorHex(N));
        return true;
    }
    if (W == "clcfpat") {
        if (N >= 0 && N < entries)
            Style.SetValue(u"background-color", ColorHex(N));
        return true;
    }
    if (W == "clcbpat") {
        // The background pattern colour only fills a gap, while clcfpat overwrites; so clcfpat
        // wins whichever of the two comes first.
        if (N > 0 && N < entries && Style.Values(u"background-color").empty())
            Style.SetValue(u"background-color", ColorHex(N));
        return true;
    }
    if (W == "fi") {
        // A point is 20 twips, so -360 gives -18pt. The division drops fractions: 30 gives 1pt.
        Style.SetValue(u"text-indent", plat::IntToStr(N / 20) + u"pt");
        return true;
    }
    if (W == "li") {
        Style.SetValue(u"margin-left", Px(N));
        return true;
    }
    if (W == "sb" || W == "sa") {
        Style.SetValue(W == "sb" ? u"margin-top" : u"margin-bottom", Px(N));
        return true;
    }
    if (W == "sl") {
        // 240 twips are one single-spaced line, so 360 gives 150%. The product is taken in 64 bits
        // because a large N times 100 does not fit in 32.
        const int64_t pct = int64_t(N) * 100 / 240;
        // Positive values below single spacing are raised to 100%: 120 would give 50. Negative
        // ones lose only their sign, so -120 does give 50%.
        if (N == 240 || N == 0 || N == 1000)
            Style.SetValue(u"line-height", u"normal");
        else if (N < 0)
            Style.SetValue(u"line-height", plat::IntToStr(std::llabs(pct)) + u"%");
        else
            Style.SetValue(u"line-height", plat::IntToStr(std::max<int64_t>(pct, 100)) + u"%");
        return true;
    }
    if (W == "qr" || W == "qc" || W == "qj" || W == "ql") {
        Style.SetValue(u"text-align", W == "qr" ? u"right" : W == "qc" ? u"center" : W == "qj" ? u"justify" : u"left");
        return true;
    }
    return false;
}

// Applies a character word to Span. Flush is true for body text: the text gathered so far has to
// go out under the old Span before it changes. ReadStyleSheet passes false, since it only fills a
// style and must not touch the running text or the current font.
bool TRTFParser::CharacterWord(std::string_view W, int32_t N, bool HasN, TCSSStyleSet& Span, bool Flush)
{
    // A switch without a number, or with any number but 0, turns the property on; "\b0" turns it
    // off.
    const bool on = !HasN || N != 0;
    const int entries = int(FColorTable.size());
    auto toggle = [&](StringView Name, StringView Value) {
        if (Flush)
            FlushText();
        if (on)
            Span.SetValue(Name, Value);
        else
            Remove(Span, Name);
    };
    if (W == "b")
        toggle(u"font-weight", u"bold");
    else if (W == "i")
        toggle(u"font-style", u"italic");
    else if (W == "strike")
        toggle(u"text-decoration", u"line-through");
    else if (W == "ul")
        toggle(u"text-decoration", u"underline");
    else if (W == "caps")
        toggle(u"text-transform", u"uppercase");
    else if (W == "embo")
        toggle(u"text-shadow", u"-1px -1px white");
    else if (W == "ulnone") {
        if (Flush)
            FlushText();
        Remove(Span, u"text-decoration");
    } else if (W == "cf") {
        if (Flush)
            FlushText();
        if (N == 0)
            Remove(Span, u"color");
        else if (N > 0 && N < entries && FColorTable[size_t(N)] != 0)
            Span.SetValue(u"color", ColorHex(N));
    } else if (W == "highlight") {
        if (Flush)
            FlushText();
        // Index 0 or one beyond the table means no highlight, so the property goes.
        if (N >= 1 && N < entries)
            Span.SetValue(u"background-color", ColorHex(N));
        else
            Remove(Span, u"background-color");
    } else if (W == "fs") {
        if (Flush)
            FlushText();
        // The size comes in half points: 24 gives 12pt, and 23 is cut to 11pt.
        Span.SetValue(u"font-size", plat::IntToStr(N / 2) + u"pt");
    } else if (W == "f") {
        if (Flush)
            FlushText();
        // A font number that the table lacks keeps the family in force.
        if (const TRTFFont* f = FindFont(N)) {
            Span.SetValue(u"font-family", CSSFontName(f->FontName, true));
            // In body text the tokenizer and the group state have to follow the font together with
            // the Span; while a style is being read, both stay as they are.
            if (Flush) {
                FTok.Font = f;
                FState->Font = f;
            }
        }
    } else if (W == "dn" || W == "up") {
        if (Flush)
            FlushText();
        const double v = (W == "dn" ? N : -double(N)) / 2.0;
        Span.SetValue(u"position", u"relative");
        Span.SetValue(u"top", FormatFloatDot(u"0.#", v) + u"pt;");
    } else if (W == "sub" || W == "super") {
        if (Flush)
            FlushText();
        // Saved before the two properties are overwritten below; nosupersub puts them back from
        // here.
        FFontAlignBeforeSubSuper = Span.Values(u"vertical-align");
        FFontSizeBeforeSubSuper = Span.Values(u"font-size");
        Span.SetValue(u"vertical-align", W == "sub" ? u"sub" : u"super");
        Span.SetValue(u"font-size", u".83em");
    } else if (W == "ltrch")
        Remove(Span, u"direction");
    else if (W == "rtlch")
        Span.SetValue(u"direction", u"rtl");
    else
        return false;
    return true;
}

// Returns the paragraph to its defaults. It also ends an open row definition, so later paragraph
// words go to the paragraph again and not to a cell.
void TRTFParser::Pard()
{
    // Has to come first, so that text already gathered leaves with the state it was written under.
    FlushText();
    FState->Para.Clear();
    FHasPard = true;
    // A pard that closes a row definition keeps the table flag; any other pard takes the paragraph
    // out of the table until the next intbl.
    if (!FInTRowd)
        FState->InTable = false;
    FInTRowd = false;
    FState->ListLevel = 0;
    FState->ListID = 0;
    FState->Border.Clear();
    SetCodePage(FDocCodePage);
    if (!FFontTable.empty()) {
        // The minor theme font is preferred, then the font named by deff. With neither in the
        // table, no family is set here.
        const TRTFFont* f = FindFont("fhiminor");
        if (!f)
            f = FindFont(FDefFont);
        if (f)
            FState->Para.SetValue(u"font-family", CSSFontName(f->FontName, false));
    }
    // Applied last, so these values replace a family set above if they carry the same name.
    for (const auto& [name, value] : DefaultParaStyles)
        FState->Para.SetValue(name, value);
}

// Carries out one control word. Paragraph words are tried first, then character words, then the
// words below, so a name known to an earlier step never reaches a later one. False means the word
// is unknown, which ControlSymbol uses to drop a whole "\*" group.
bool TRTFParser::ControlWord(const TRTFToken& T)
{
    const std::string_view w = T.Name;
    const int32_t n = T.Param;
    // A parameter of -1 is how the tokenizer says that the word had none.
    const bool hasN = n != -1;
    if (w.empty())
        return true;

    // Paragraph words: on the cell being defined while a row definition is
    // open.
    if (w == "line") {
        AddText(StringView(u"<br/>"));
        FParaHasText = true;
        return true;
    }
    if (w == "trqc" || w == "trql" || w == "trqr") {
        // The alignment belongs to the row being defined; outside a definition the word is used up
        // without effect.
        if (FInTRowd && FRowPara)
            FRowPara->TableAlign = w == "trqc" ? u"center" : w == "trql" ? u"left" : u"right";
        return true;
    }
    if (FInTRowd) {
        if (TRTFCellProp* c = CurrentCell()) {
            if (ParagraphWord(w, n, hasN, c->Style, c->Border))
                return true;
        } else {
            // Without a cell to write to, for instance past the limit of kMaxCells, the word is
            // read into objects that are thrown away. Otherwise a cell's borders and colours would
            // end up on the paragraph.
            TCSSStyleSet ignoredStyle;
            TRTFBorder ignoredBorder;
            if (ParagraphWord(w, n, hasN, ignoredStyle, ignoredBorder))
                return true;
        }
    } else if (ParagraphWord(w, n, hasN, FState->Para, FState->Border))
        return true;

    if (CharacterWord(w, n, hasN, FState->Span, true))
        return true;

    auto append = [this](StringView Html) { AddText(Html); };
    if (w == "ansicpg") {
        // Page numbers above 32767 may be written as signed 16-bit values: -535 & 0xFFFF gives
        // 65001.
        const int32_t cp = n < 0 ? (n & 0xFFFF) : n;
        SetCodePage(cp);
        // Kept apart from the current page because pard and plain return to it after a font or
        // language has changed the current one.
        FDocCodePage = cp;
    } else if (w == "lang")
        SetCodePage(LanguageCodePage(n, FState->CodePage));
    else if (w == "deff")
        FDefFont = n;
    else if (w == "uc")
        FTok.UnicodeSymbolTail = std::max<int32_t>(n, 0);
    else if (w == "u") {
        // The number is a signed 16-bit value: -10179 becomes 55357 (0xD83D), a high surrogate.
        const int32_t c = n < 0 ? n + 65536 : n;
        // A surrogate pair written as two words is one character.
        static constexpr size_t kNone = size_t(-1);
        // The reference for a high surrogate always has five digits, so "&#55357;" takes 8
        // characters. The pair is joined only if the section still ends right there, with nothing
        // added in between.
        if (c >= 0xDC00 && c <= 0xDFFF && FHighSurrogateAt != kNone && FHighSurrogateAt + 8 == FSection.size()) {
            const int32_t high = FHighSurrogate;
            // Cuts off the reference to the lone first half, which the joined character replaces.
            // For 0xD83D and 0xDE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
            // "&#128512;".
            FSection.resize(FHighSurrogateAt);
            append(u"&#" + plat::IntToStr(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00)) + u";");
            FHighSurrogateAt = kNone;
        } else {
            if (c >= 0xD800 && c <= 0xDBFF) {
                FHighSurrogateAt = FSection.size();
                FHighSurrogate = c;
            } else
                FHighSurrogateAt = kNone;
            append(u"&#" + plat::IntToStr(c) + u";");
        }
        FParaHasText = true;
        // The characters after the word repeat it for readers without Unicode; left in, the
        // character would show twice.
        FTok.SkipUnicodeFallback();
    } else if (w == "bullet")
        append(u"&#8226;");
    else if (w == "emdash")
        append(u"&#8212;");
    else if (w == "endash")
        append(u"&#8211;");
    else if (w == "lquote")
        append(u"&#8216;");
    else if (w == "rquote")
        append(u"&#8217;");
    else if (w == "ldblquote")
        append(u"&#8220;");
    else if (w == "rdblquote")
        append(u"&#8221;");
    else if (w == "tab") {
        append(u"<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>");
        FParaHasText = true;
    } else if (w == "objattph")
        append(u"<img src=\"_embedded\"/>");
    else if (w == "deleted")
        FState->Deleted = true;
    else if (w == "par") {
        // The last run has to join the paragraph before the paragraph is closed.
        FlushText();
        FlushParagraph();
    } else if (w == "pard")
        Pard();
    else if (w == "plain") {
        FlushText();
        SetCodePage(FDocCodePage);
        FState->Span.Clear();
    } else if (w == "s") {
        // Replaces the paragraph properties and borders with the style's. Its character part is
        // not applied here, and an unknown number changes nothing.
        const auto it = FStyles.find("s" + std::to_string(n));
        if (it != FStyles.end()) {
            FState->Para.Items = it->second->Para.Items;
            FState->Border.Assign(it->second->Border);
        }
    } else if (w == "margt")
        FBodyMargins[0] = TwipsToPixels(n);
    else if (w == "margr")
        FBodyMargins[1] = TwipsToPixels(n);
    else if (w == "margb")
        FBodyMargins[2] = TwipsToPixels(n);
    else if (w == "margl")
        FBodyMargins[3] = TwipsToPixels(n);
    else if (w == "nosupersub") {
        FlushText();
        // Only values that sub or super changed are written back; an empty saved value removes the
        // property.
        for (const auto& [name, value] : { std::pair<StringView, const String*> { u"font-size", &FFontSizeBeforeSubSuper },
                 { u"vertical-align", &FFontAlignBeforeSubSuper } })
            if (FState->Span.Values(name) != *value)
                Put(FState->Span, name, *value);
    } else if (w == "pntext")
        ; // the marker of an old-style numbered paragraph, read as its text
    else if (w == "fldinst")
        Next();
    else if (w == "htmlrtf" || w == "contextualspace")
        ;
    else if (w == "bin")
        FTok.ReadBinary(n); // data outside a picture is nothing to show
    else if (w == "ls")
        FState->ListID = n;
    else if (w == "ilvl")
        FState->ListLevel = std::clamp<int32_t>(n, 0, kMaxListLevel);
    else if (w == "trowd") {
        // From here until pard or row, paragraph words describe cells, starting with the first.
        FInTRowd = true;
        FCellIndex = 0;
        if (!FRowPara)
            OpenRow();
        else
            FRowPara->Row.clear(); // a repeated definition rewrites the cells
    } else if (w == "intbl") {
        FState->InTable = true;
        // Table text can come without a row definition before it; the row has to be in FPending
        // ahead of its cells all the same.
        if (!FRowPara)
            OpenRow();
    } else if (w == "cellx") {
        // cellx closes the definition of a cell: the words before it belong to that cell, and
        // those after it to the next. At the limit CurrentCell returns null and the index stops
        // growing.
        if (TRTFCellProp* c = CurrentCell()) {
            c->ColPos = TwipsToPixels(n);
            ++FCellIndex;
        }
    } else if (w == "clwWidth") {
        if (TRTFCellProp* c = CurrentCell())
            c->Width = n;
    } else if (w == "clftsWidth") {
        if (TRTFCellProp* c = CurrentCell())
            c->WidthUnit = n;
    } else if (w == "clvmrg") {
        if (TRTFCellProp* c = CurrentCell())
            c->VMerged = true;
    } else if (w == "cell") {
        // Set before the flush, so that the paragraph going out carries the mark.
        FState->IsCellEnd = true;
        FlushText();
        FlushParagraph();
    } else if (w == "row") {
        // Let go before the flush; the next trowd or intbl then opens a new row instead of
        // rewriting this one.
        FRowPara = nullptr;
        FState->IsRowEnd = true;
        FlushText();
        FlushParagraph();
        // Cleared only after the flush, since the paragraph that ends the row still belongs to the
        // table.
        FState->InTable = false;
        FInTRowd = false;
    } else if (w == "lastrow")
        FState->IsLastRow = true;
    else
        return false;
    return true;
}

void TRTFParser::ControlSymbol(const TRTFToken& T)
{
    if (T.Name == "*") {
        if (!Next())
            return;
        // "\*" marks a group that a reader may ignore. If its first token is a word known here,
        // reading goes on inside the group; otherwise the group is skipped to its end.
        if (Tok().CType != TT::rtControlword || !ControlWord(Tok()))
            SkipGroup();
        return;
    }
    if (T.Name == "\r" || T.Name == "\n")
        AddText(StringView(u"<br/>"));
    else if (T.Name == "~")
        AddText(StringView(u"&nbsp;"));
}

// Tables of the document head -------------------------------------------------

void TRTFParser::ReadColorTable()
{
    // A leading ";" stands for the automatic colour.
    bool more = Next();
    // Each token before the first control word takes a slot of value 0, so that index 1 is the
    // first colour written out.
    while (more && Tok().CType != TT::rtControlword && Tok().CType != TT::rtGroupEnd) {
        FColorTable.push_back(0);
        more = Next();
    }
    // Entries are packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000 at the
    // semicolon.
    int32_t r = 0, g = 0, b = 0;
    int depth = 0;
    for (; more; more = Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart)
            ++depth;
        else if (t.CType == TT::rtGroupEnd) {
            // With no inner group open, this is the brace that closes the table itself.
            if (depth-- == 0)
                break;
        } else if (t.CType == TT::rtControlword) {
            // Limits each part to one byte, so that it cannot spill into its neighbour; a missing
            // number counts as 0.
            const int32_t v = std::clamp<int32_t>(t.Param, 0, 255);
            if (t.Name == "red")
                r = v;
            else if (t.Name == "green")
                g = v;
            else if (t.Name == "blue")
                b = v;
        } else if (t.CType == TT::rtSemicolon || (t.IsText() && t.Name.find(';') != std::string_view::npos))
            FColorTable.push_back(uint32_t(r << 16) + uint32_t(g << 8) + uint32_t(b));
    }
    // The loop has already taken the table's closing brace, so the group is ended here by hand.
    // The other table readers do the same.
    GroupEnd();
}

// Reads one font, starting behind its opening brace, and adds it to FFontTable. It stops at the
// matching brace or at the end of the input, which ReadFontTable relies on for definitions without
// braces.
void TRTFParser::ReadFont()
{
    auto font = std::make_unique<TRTFFont>();
    int32_t number = 0;
    bool minor = false;
    String name;
    const TRTFFont* saved = FTok.Font;
    int depth = 1;
    while (depth > 0 && Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart) {
            // Panose, alternative names and the like.
            for (int d = 1; d > 0 && Next();)
                d += Tok().CType == TT::rtGroupStart ? 1 : Tok().CType == TT::rtGroupEnd ? -1 : 0;
        } else if (t.CType == TT::rtGroupEnd)
            --depth;
        else if (t.CType == TT::rtControlword) {
            if (t.Name == "f")
                number = std::max<int32_t>(t.Param, 0);
            else if (t.Name == "fcharset") {
                font->Codepage = CharsetCodePage(std::max<int32_t>(t.Param, 0));
                // The name itself is written in the font's code page.
                FTok.Font = font.get();
            } else if (t.Name == "fhiminor")
                minor = true;
        } else if (t.IsText()) {
            name.clear();
            // The name of a Symbol font is written in ordinary letters; decoded through page 2, it
            // would turn into symbols.
            FTok.AppendText(name, t, font->Codepage == 2 ? 0 : font->Codepage);
        }
    }
    // Put back so that text after the table is not read in the last font's code page.
    FTok.Font = saved;
    name.erase(std::remove(name.begin(), name.end(), u';'), name.end());
    const size_t b = name.find_first_not_of(u" \t\r\n");
    const size_t e = name.find_last_not_of(u" \t\r\n");
    // A name of nothing but blanks and semicolons becomes empty; the test also keeps substr from
    // being called with npos.
    font->FontName = b == String::npos ? String() : name.substr(b, e - b + 1);
    // Font names are short (31 characters on the systems that write RTF);
    // every span repeats its font's, so a longer one is cut.
    if (font->FontName.size() > kMaxFontName)
        font->FontName.resize(kMaxFontName);
    const std::string key = minor ? std::string("fhiminor") : std::to_string(number);
    // Registered before the move below empties the pointer. If a number is defined twice, the map
    // keeps the first font.
    if (!minor)
        FFontByNumber.emplace(number, font.get());
    FFontTable.push_back({ key, std::move(font) });
}

void TRTFParser::ReadFontTable()
{
    // Either font groups in braces, or one definition without them.
    std::string braceless;
    size_t start = 0, end = 0;
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart) {
            ReadFont();
            continue;
        }
        if (t.CType == TT::rtGroupEnd)
            break;
        // The text from the first loose token to the last is only measured here and read
        // afterwards. If there was none, start and end both stay 0 and the second reading is left
        // out.
        if (start == 0)
            start = size_t(t.StartPos - 1);
        end = size_t(t.EndPos);
    }
    if (start < end) {
        // Read again as if it stood in braces.
        const std::string_view def = FRtf.substr(start, end - start);
        TRTFParser inner(def);
        // The inner parser knows nothing of the document, so it has to be told the code page in
        // force, in its tokenizer and in its state alike.
        inner.FTok.CodePage = FTok.CodePage;
        inner.FState->CodePage = FTok.CodePage;
        inner.ReadFont();
        for (TFontEntry& e : inner.FFontTable) {
            // Keys other than "fhiminor" were written from a number, so atoi gets that number
            // back. Moving the entry hands over ownership but leaves the font in place, so the
            // pointer in the map stays good.
            if (e.Key != "fhiminor")
                FFontByNumber.emplace(std::atoi(e.Key.c_str()), e.Font.get());
            FFontTable.push_back(std::move(e));
        }
    }
    GroupEnd();
}

void TRTFParser::ReadStyleSheet()
{
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupEnd)
            break;
        if (t.CType != TT::rtGroupStart)
            continue;
        auto style = std::make_unique<TRTFState>();
        std::string key;
        for (int depth = 1; depth > 0 && Next();) {
            const TRTFToken& u = Tok();
            if (u.CType == TT::rtGroupStart) {
                for (int d = 1; d > 0 && Next();)
                    d += Tok().CType == TT::rtGroupStart ? 1 : Tok().CType == TT::rtGroupEnd ? -1 : 0;
            } else if (u.CType == TT::rtGroupEnd)
                --depth;
            else if (u.CType == TT::rtControlword) {
                const bool hasN = u.Param != -1;
                // Paragraph and character styles share one map; the prefix keeps "s10" and "cs10"
                // apart.
                if (u.Name == "s" || u.Name == "cs")
                    key = std::string(u.Name) + std::to_string(u.Param);
                else if (u.Name == "u")
                    FTok.SkipUnicodeFallback();
                else if (!ParagraphWord(u.Name, u.Param, hasN, style->Para, style->Border))
                    CharacterWord(u.Name, u.Param, hasN, style->Span, false);
            }
        }
        // A style without a number of its own cannot be referred to and is dropped.
        if (!key.empty())
            FStyles.emplace(key, std::move(style)); // the first definition wins
    }
    GroupEnd();
}

void TRTFParser::ReadListTable()
{
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupEnd)
            break;
        if (t.CType != TT::rtGroupStart)
            continue;
        auto list = std::make_unique<TRTFListStyle>();
        for (int depth = 1; depth > 0 && Next();) {
            const TRTFToken& u = Tok();
            if (u.CType == TT::rtGroupEnd) {
                --depth;
                continue;
            }
            if (u.CType == TT::rtGroupStart) {
                // The first token inside the group decides whether it is a list level or something
                // to skip.
                if (!Next())
                    break;
                if (Tok().IsWord("listlevel")) {
                    TRTFListLevel level;
                    for (int d = 1; d > 0 && Next();) {
                        const TRTFToken& v = Tok();
                        // Inner groups of a level are passed over whole, so their words cannot be
                        // taken for the level's own.
                        if (v.CType == TT::rtGroupStart)
                            for (int e = 1; e > 0 && Next();)
                                e += Tok().CType == TT::rtGroupStart ? 1 : Tok().CType == TT::rtGroupEnd ? -1 : 0;
                        else if (v.CType == TT::rtGroupEnd)
                            --d;
                        else if (v.Name == "levelstartat")
                            level.LevelStart = v.Param;
                        else if (v.Name == "levelnfc" || v.Name == "levelnfcn")
                            level.ListStyleType = v.Param;
                        else if (v.Name == "leveljc")
                            level.Align = v.Param;
                        else if (v.Name == "levelfollow")
                            level.LevelFollowText = v.Param;
                        else if (v.Name == "levelpicture")
                            level.LevelPicture = v.Param;
                    }
                    // Levels past the ninth are still read to their end, but not kept.
                    if (list->Levels.size() <= size_t(kMaxListLevel))
                        list->Levels.push_back(level);
                } else {
                    // One token of the group has been taken already, so the count depends on it: 0
                    // if it closed the group, 2 if it opened another inside, 1 for anything else.
                    // A wrong start would swallow the braces of the list around it.
                    for (int d = Tok().CType == TT::rtGroupEnd ? 0 : Tok().CType == TT::rtGroupStart ? 2 : 1;
                         d > 0 && Next();)
                        d += Tok().CType == TT::rtGroupStart ? 1 : Tok().CType == TT::rtGroupEnd ? -1 : 0;
                }
                continue;
            }
            if (u.IsWord("listid"))
                list->ListID = u.Param;
            else if (u.IsWord("listtemplateid"))
                list->ListTemplateID = u.Param;
            else if (u.IsWord("listsimple"))
                list->IsOneLevel = u.Param == 1;
            else if (u.IsWord("liststyleid"))
                list->ListStyleId = u.Param;
        }
        // Copied out first, because list gives up its object in the call below. A repeated id
        // keeps the first list.
        const int32_t id = list->ListID;
        FListTable.emplace(id, std::move(list));
    }
    GroupEnd();
}

// Links the numbers used by ls to lists. The list table has to be read before this one, since
// listid is looked up at once.
void TRTFParser::ReadListOverrideTable()
{
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupEnd)
            break;
        if (t.CType != TT::rtGroupStart)
            continue;
        auto ov = std::make_unique<TRTFListOverride>();
        for (int depth = 1; depth > 0 && Next();) {
            const TRTFToken& u = Tok();
            if (u.CType == TT::rtGroupStart)
                for (int d = 1; d > 0 && Next();)
                    d += Tok().CType == TT::rtGroupStart ? 1 : Tok().CType == TT::rtGroupEnd ? -1 : 0;
            else if (u.CType == TT::rtGroupEnd)
                --depth;
            else if (u.IsWord("listid")) {
                const auto it = FListTable.find(u.Param);
                // Points into FListTable, which keeps ownership; null if no list has that id.
                ov->Style = it == FListTable.end() ? nullptr : it->second.get();
            } else if (u.IsWord("ls"))
                ov->ID = u.Param;
        }
        const int32_t id = ov->ID;
        FListOverrideTable.emplace(id, std::move(ov));
    }
    GroupEnd();
}

// Code pages -------------------------------------------------------------------

int32_t TRTFParser::CharsetCodePage(int32_t N)
{
    // Turns a font's charset number into a code page. 0, the system code page, is the answer both
    // for charset 1 and for numbers not listed; 2 stands for the Symbol font.
    switch (N) {
    case 0: return 1252;
    case 1: return 0;
    case 2: return 2;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

int32_t TRTFParser::LanguageCodePage(int32_t N, int32_t Current)
{
    struct TRow {
        int32_t CodePage;
        std::initializer_list<int32_t> Languages;
    };
    // Static, so that the arrays behind the initializer lists live as long as the table.
    static const TRow kRows[] = {
        { 1250, { 1029, 1038, 1045, 1048, 1050, 1051, 1052, 1060, 2074 } },
        { 1251, { 1026, 1049, 1058, 1059, 1071, 1087, 1088, 1092, 1104, 2092, 2115, 3098 } },
        { 1253, { 1032 } },
        { 1254, { 1055, 1068, 1091 } },
        { 1255, { 1037 } },
        { 1257, { 1061, 1062, 1063 } },
        { 1258, { 1066 } },
        { 932, { 1041 } },
        { 949, { 1042 } },
        { 950, { 1028 } },
        { 20936, { 2052 } },
        { 1256, { 1025, 1056, 1065, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337,
                    15361, 16385 } },
        { 1252, { 1027, 1030, 1031, 1033, 1034, 1035, 1036, 1039, 1040, 1043, 1044, 1046, 1053, 1057, 1069, 1078, 1080,
                    1086, 1089, 1110, 2055, 2057, 2058, 2060, 2064, 2067, 2068, 2070, 2077, 2110, 3079, 3081, 3084, 4103,
                    4105, 4106, 4108, 5127, 5129, 5130, 5132, 6153, 6154, 6156, 7177, 7178, 8201, 8202, 9225, 9226,
                    10249, 10250, 11273, 11274, 12297, 12298, 13321, 13322, 14346, 15370, 16393, 16394, 17418, 18442,
                    19466, 20490 } },
    };
    // The first row that names the language decides: 1049 gives 1251.
    for (const TRow& r : kRows)
        for (int32_t l : r.Languages)
            if (l == N)
                return r.CodePage;
    // Languages without an ANSI code page (Indic scripts, Georgian ...)
    // keep the page in force.
    return Current;
}

} // namespace qz
