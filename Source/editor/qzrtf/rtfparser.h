#pragma once
// The RTF to HTML converter: reads the tokens once, keeps the RTF group
// state on a stack, turns character formatting into spans with inline CSS
// and paragraph formatting into "MsoNormal" paragraphs, lists and tables.
//
// Paragraphs are written out as soon as nothing that follows can change
// them: only an open list item (a deeper or shallower item may still come)
// and an unfinished table are held back. A long document therefore never
// keeps more than its last list run or table in memory, and the group
// states of finished paragraphs are used again.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlcss/sheet/cssstyleset.h"
#include "qzcanvas/export/docconverter.h"
#include "platform/text/ustring.h"
#include "qzrtf/rtfhtmlfilter.h"
#include "qzrtf/rtftokenizer.h"

namespace qz {

// Borders of a paragraph or cell; sides 0 top, 1 right, 2 bottom, 3 left.
struct TRTFBorder {
    int32_t BorderIndex = 0;
    int32_t BorderWidth[4] = {};
    uint32_t BorderColor[4] = {};
    plat::String BorderStyle[4];

    void Assign(const TRTFBorder& ASource);
    void Clear();
    uint32_t BRColor(int Index) const;
    void ApplyBorderStyle(TCSSStyleSet& Style) const;
};

// The formatting state of one RTF group.
struct TRTFState {
    TCSSStyleSet Para;
    TCSSStyleSet Span;
    int32_t CodePage = 0;
    // The font of the group's escapes (the tokenizer's while it is current).
    const TRTFFont* Font = nullptr;
    std::string GroupName;
    bool Deleted = false;
    bool HasPard = false;
    TRTFBorder Border;
    bool InTable = false;
    bool IsCellEnd = false;
    bool IsRowEnd = false;
    bool IsNested = false;
    bool IsLastRow = false;
    int32_t ListID = 0;
    int32_t ListLevel = 0;
    plat::String ListText;

    // Copies what a group or the next paragraph inherits; the rest starts
    // afresh.
    void Assign(const TRTFState& Source);
};

struct TRTFListLevel {
    int32_t LevelStart = 0;
    int32_t ListStyleType = 0;
    int32_t Align = 0;
    int32_t LevelFollowText = 0;
    int32_t LevelPicture = 0;
};

struct TRTFListStyle {
    int32_t ListID = 0;
    int32_t ListTemplateID = 0;
    bool IsOneLevel = false;
    int32_t ListStyleId = 0;
    std::vector<TRTFListLevel> Levels;

    // The level, or the last one past the end; nil without levels.
    const TRTFListLevel* Level(int Value) const;
};

struct TRTFListOverride {
    int32_t ID = 0;
    const TRTFListStyle* Style = nullptr;
};

struct TRTFCellProp {
    int32_t ColSpan = 0;
    int32_t RowSpan = 0;
    int32_t WidthUnit = 0; // 2: fiftieths of a percent, 3: twips
    double ColPos = 0; // right edge in pixels
    double Width = 0;
    bool VMerged = false;
    TRTFBorder Border;
    TCSSStyleSet Style;
};

struct TRTFPara {
    std::unique_ptr<TRTFState> Style;
    plat::String HTML;
    const TRTFListOverride* List = nullptr;
    int32_t ListStartType = -1;
    int32_t ListCloseCount = 0;
    bool IncListLevel = false;
    bool IsRow = false;
    bool IsLastRow = false;
    std::vector<TRTFCellProp> Row;
    plat::String TableAlign;

    plat::String CSSListType() const;
};

// The grid of one table: column positions and the cells of every row.
class TOfficeTable {
public:
    struct TCell {
        double Right = 0, Width = 0, RealWidth = 0;
        int32_t WidthUnit = 0, ColSpan = 1, RowSpan = 1;
        bool VMerged = false;
        TRTFBorder Border;
        TCSSStyleSet Style;
    };
    struct TRow {
        std::vector<TCell> Cells;
    };

    std::vector<double> Cols;
    std::vector<TRow> Rows;

    void AddColPos(double Value);
    TRow& AddRow();
    void CreateColumns();
    void GetColIndex(double AColPos, double AWidth, int& AColIndex, int& AColSpan) const;
    const TCell* CellAt(int AColIndex, int ARow) const;
};

class TRTFParser;
// May replace a picture's bytes and extension (for example convert a
// metafile into a PNG) before it is written.
using TRTFPrepareImageEvent = std::function<void(
    TRTFParser& Sender, std::vector<uint8_t>& PictData, plat::String& Ext, int Width, int Height, int MappingMode)>;

class TRTFParser {
public:
    // Rtf: the RTF bytes, which must outlive the parser.
    explicit TRTFParser(std::string_view Rtf);
    ~TRTFParser();
    TRTFParser(const TRTFParser&) = delete;
    TRTFParser& operator=(const TRTFParser&) = delete;

    // Converts the whole text; the body HTML is then in Body().
    void Parse();
    // The style text, valid after Parse.
    plat::String Style() const;
    const plat::String& Body() const { return FOut; }
    // "<style>" CR LF style CR LF "</style>" and the body.
    plat::String HTML() const;
    // The same text, the body moved out rather than copied (a pasted
    // megabyte of RTF writes several of HTML).
    plat::String TakeHTML();

    // What the conversion could not keep as it stood (code pages read as
    // others, pictures left out), one text each.
    std::vector<plat::String> Notes() const;

    bool EmbedImages = true;
    bool LoadImages = true;
    TRTFPrepareImageEvent OnPrepareImage;
    // Turns embedded pictures no browser shows (metafiles, bitmaps) into
    // SVG and PNG; without one they are left out (and named in the notes).
    IQzImageConverter* ImageConverter = nullptr;
    plat::String ImageURL;
    std::vector<std::vector<uint8_t>> Pictures;
    // Declarations every paragraph gets after "pard".
    std::vector<std::pair<plat::String, plat::String>> DefaultParaStyles;

    int32_t CodePage() const { return FState->CodePage; }
    void SetCodePage(int32_t Value);

    // Groups nested deeper than this keep their parent's state: the depth
    // of the stack, and the memory it holds, stay bounded on any input.
    static constexpr int kMaxGroupDepth = 256;

    // Read access for tests and tools.
    int32_t ImageIndex() const { return FImageIndex; }
    const plat::String& BodyBackground() const { return FBodyBackground; }
    const int32_t* BodyMargins() const { return FBodyMargins; }

private:
    friend struct TRTFParserAccess;
    using TT = TRTFTokenType;

    // Reading.
    bool Next() { return FTok.NextToken(); }
    const TRTFToken& Tok() const { return FTok.Token; }
    void Dispatch();
    void HandleText(const TRTFToken& T);
    void GroupStart();
    void GroupEnd();
    void PushState(std::string_view Name);
    void SkipGroup(int Depth = 1);
    void FieldInstruction();
    void ReadHTMLTag();
    void ReadColorTable();
    void ReadFontTable();
    void ReadFont();
    void ReadStyleSheet();
    void ReadListTable();
    void ReadListOverrideTable();
    bool ControlWord(const TRTFToken& T);
    void ControlSymbol(const TRTFToken& T);
    bool ParagraphWord(std::string_view W, int32_t N, bool HasN, TCSSStyleSet& Style, TRTFBorder& Border);
    bool CharacterWord(std::string_view W, int32_t N, bool HasN, TCSSStyleSet& Span, bool Flush);
    void Pard();
    void OpenHyperlink(plat::String Target);
    static int32_t CharsetCodePage(int32_t N);
    // A font name of the document as a CSS value that ends neither the
    // declaration nor the attribute or style element around it: a quoted,
    // escaped string (a plain name unquoted unless Quoted).
    static plat::String CSSFontName(const plat::String& Name, bool Quoted);
    static int32_t LanguageCodePage(int32_t N, int32_t Current);

    // Pictures.
    plat::String ReadPicture(std::string_view GroupName);
    void ReadPictGroup(struct TRTFPicture& P);
    void ReadShapeInstance(struct TRTFPicture& P);
    void ReadShapeProperty(struct TRTFPicture& P);
    void ReadBackground();
    // The bytes of a metafile or bitmap made SVG or PNG through the image
    // converter; the media type, empty when it gives nothing. The
    // converter's errors pass on.
    plat::String ConvertPicture(struct TRTFPicture& P);

    // Text and paragraphs.
    void AddText(std::string_view Html);
    void AddText(plat::StringView Html);
    void AppendEscaped(plat::StringView Text);
    void FlushText();
    void FlushParagraph();
    TRTFCellProp* CurrentCell();
    void OpenRow();

    // Output.
    void Advance(bool AtEnd);
    void EmitParagraph(TRTFPara& P);
    size_t EmitTable(size_t Index);
    void FoldIndent(TCSSStyleSet& Para);
    void WriteP(const char16_t* Tag, const TRTFPara& P, plat::StringView Content, bool Close);
    // S as declaration text in FDecl (what a sub or sup element says by
    // its tag left out when SubSup is set), returned.
    const plat::String& Declarations(const TCSSStyleSet& S, bool SubSup = false);
    // Out gets S's declarations escaped as an attribute value.
    void AppendDeclarations(plat::String& Out, const TCSSStyleSet& S);
    std::unique_ptr<TRTFState> NewState();
    void Recycle(std::unique_ptr<TRTFState> S);

    plat::String ColorHex(int32_t Index) const;
    const TRTFFont* FindFont(std::string_view Key) const;
    const TRTFFont* FindFont(int32_t Number) const;

    std::string_view FRtf;
    TRTFTokenizer FTok;

    std::vector<uint32_t> FColorTable;
    struct TFontEntry {
        std::string Key;
        std::unique_ptr<TRTFFont> Font;
    };
    std::vector<TFontEntry> FFontTable;
    std::unordered_map<int32_t, const TRTFFont*> FFontByNumber; // first of each number
    std::unordered_map<std::string, std::unique_ptr<TRTFState>> FStyles;
    bool FParaHasText = false;
    int32_t FImageIndex = 0;
    int32_t FDefFont = 0;
    plat::String FSection; // pending text, already HTML
    plat::String FHyperlink;
    plat::String FParaHTML; // the pieces of the open paragraph, joined
    size_t FLastPiece = 0; // where the last piece starts in FParaHTML
    int32_t FBodyMargins[4] = { 96, 120, 96, 120 };
    plat::String FBodyBackground;
    int32_t FDocCodePage = 0;
    plat::String FBottomHTML;
    plat::String FFontSizeBeforeSubSuper;
    plat::String FFontAlignBeforeSubSuper;
    std::vector<std::unique_ptr<TRTFState>> FStack;
    int FOverflow = 0; // groups past kMaxGroupDepth that pushed nothing
    std::vector<std::unique_ptr<TRTFState>> FFreeStates;
    bool FHasBorderDiv = false;
    std::unordered_map<int32_t, std::unique_ptr<TRTFListStyle>> FListTable;
    std::unordered_map<int32_t, std::unique_ptr<TRTFListOverride>> FListOverrideTable;
    int32_t FCellIndex = 0;
    plat::String FListText;
    bool FHasPard = false;
    bool FInTRowd = false;
    TCSSStyleSet FShapeProps;
    TRTFPara* FRowPara = nullptr;
    plat::String FOut;
    // Reused for every style attribute the reader writes: one per run of
    // text, so no allocation of its own.
    plat::String FDecl;
    std::unique_ptr<TRTFState> FState;
    std::vector<plat::String> FNotes;
    TRTFHTMLFilter FHTMLFilter;

    // Paragraphs not yet written, and the list run that the last of them
    // may still change.
    std::deque<std::unique_ptr<TRTFPara>> FPending;
    TRTFPara* FRunLast = nullptr; // the last item of the open list run
    int32_t FRunListID = 0;
    int32_t FRunLevel = 0;
    plat::String FScratch;
    size_t FHighSurrogateAt = size_t(-1); // where a "\\u" high surrogate's reference starts
    int32_t FHighSurrogate = 0;
    int FOpenLists = 0; // "ul" elements written and not yet closed
};

// The entry points convert pictures through the process's image converter
// (TQzDocumentConverter) when one is registered and none is given.

// The whole conversion of RTF bytes: style element and body.
plat::String RTFToHTML(std::string_view Rtf, const TRTFPrepareImageEvent& PrepareImage = nullptr);
// RTF handed over as text: every character stands for one byte (characters
// above U+00FF, which only a wrong decoding makes, go back through the
// system code page).
plat::String RTFToHTML(plat::StringView Rtf, const TRTFPrepareImageEvent& PrepareImage = nullptr);
// A file's bytes converted; EFOpenError and the stream errors reach the
// caller.
plat::String RTFFileToHTML(const plat::String& FileName, const TRTFPrepareImageEvent& PrepareImage = nullptr,
    IQzImageConverter* AImageConverter = nullptr);

} // namespace qz
