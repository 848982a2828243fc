/*
 * Turns RTF bytes into HTML. Parse takes one token after another, Dispatch sends it to group, text
 * or control handling, and GroupStart hands known destinations to their own readers. Text passes
 * through three stages: FSection gathers escaped characters of one style, FlushText wraps them
 * into FParaHTML, and FlushParagraph queues the paragraph for Advance, which writes it to FOut.
 * The current formatting is FState, with the enclosing groups' states on FStack, so text has to be
 * flushed while the style it belongs to is still in place.
 */
#include "qzrtf/rtfparser.h"

#include <algorithm>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/entities.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/streams.h"
#include "platform/text/codepage.h"
#include "qzutils/faststring.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Empty text is blank as well. A no-break space is above 0x20 and counts as content.
bool IsBlank(StringView s)
{
    for (char16_t c : s)
        if (c > 0x20)
            return false;
    return true;
}

bool IsBlank(std::string_view s)
{
    // Read as unsigned, since a signed char would make bytes from 0x80 up negative and therefore
    // blank.
    for (unsigned char c : s)
        if (c > 0x20)
            return false;
    return true;
}

// The same declarations, blank values counting as absent.
bool SameDeclarations(const TCSSStyleSet& A, const TCSSStyleSet& B)
{
    // Both lists are walked in step, so the same declarations in another order count as different.
    // A list with "color:red" and an empty margin equals one with "color:red" alone.
    size_t i = 0, j = 0;
    const auto& a = A.Items;
    const auto& b = B.Items;
    for (;;) {
        while (i < a.size() && IsBlank(a[i].Value))
            ++i;
        while (j < b.size() && IsBlank(b[j].Value))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i].Name != b[j].Name || a[i].Value != b[j].Value)
            return false;
        ++i;
        ++j;
    }
}

// Text with its spaces kept: tabs as four spaces, and of every run of
// spaces all but the last as "&nbsp;". Markup is left alone.
void AppendPreservingSpaces(String& Out, StringView S)
{
    // Plain text reaches this point escaped, so a "<" shows that markup was added to the section.
    if (S.find(u'<') != StringView::npos) {
        Out += S;
        return;
    }
    size_t i = 0;
    const size_t n = S.size();
    while (i < n) {
        const size_t run = std::min(S.find_first_of(u" \t", i), n);
        Out.append(S.substr(i, run - i));
        i = run;
        // A tab between two letters counts as four spaces and becomes three "&nbsp;" and a plain
        // space. The plain one at the end leaves the line a place to break.
        size_t spaces = 0;
        while (i < n && (S[i] == u' ' || S[i] == u'\t')) {
            spaces += S[i] == u'\t' ? 4 : 1;
            ++i;
        }
        for (size_t k = 1; k < spaces; ++k)
            Out += u"&nbsp;";
        if (spaces > 0)
            Out.push_back(u' ');
    }
}

// Out gets S as an attribute value; style text rarely holds anything to
// escape, and then goes as it is.
void AppendEscapedAttribute(String& Out, const String& S)
{
    if (AttributeExtraLength(S) == 0)
        Out += S;
    else
        Out += EscapeAttributeValue(S);
}

} // namespace

// Borders ------------------------------------------------------------------

void TRTFBorder::Assign(const TRTFBorder& ASource)
{
    for (int i = 0; i < 4; ++i) {
        BorderWidth[i] = ASource.BorderWidth[i];
        BorderColor[i] = ASource.BorderColor[i];
        BorderStyle[i] = ASource.BorderStyle[i];
    }
}

void TRTFBorder::Clear()
{
    // Zero widths are enough to remove a border, because ApplyBorderStyle passes over sides
    // without a width. Colors and styles keep their old values.
    for (int32_t& w : BorderWidth)
        w = 0;
}

uint32_t TRTFBorder::BRColor(int Index) const
{
    // Color 0 counts as unset and gives opaque black.
    return BorderColor[Index] ? BorderColor[Index] : 0xFF000000u;
}

void TRTFBorder::ApplyBorderStyle(TCSSStyleSet& Style) const
{
    // The order of the names must match the index order of the width and color arrays.
    static constexpr const char16_t* kSides[4] = { u"border-top", u"border-right", u"border-bottom", u"border-left" };
    for (int i = 0; i < 4; ++i)
        if (BorderWidth[i] > 0)
            Style.SetValue(kSides[i],
                u"solid " + ARGBToHTMLColor(BRColor(i)) + u" " + plat::IntToStr(BorderWidth[i]) + u"px;");
}

// Copies what a nested group inherits and resets what belongs to one group or paragraph alone: the
// name, the end marks and the list text. Pooled states come back with their old contents, so a new
// field must be copied or reset here too, or it would leak from an earlier paragraph.
void TRTFState::Assign(const TRTFState& Source)
{
    Para.Items = Source.Para.Items;
    Span.Items = Source.Span.Items;
    CodePage = Source.CodePage;
    Font = Source.Font;
    Deleted = Source.Deleted;
    InTable = Source.InTable;
    ListID = Source.ListID;
    ListLevel = Source.ListLevel;
    Border.Assign(Source.Border);
    Border.BorderIndex = 0;
    GroupName.clear();
    HasPard = IsCellEnd = IsRowEnd = IsNested = IsLastRow = false;
    ListText.clear();
}

// Parser ---------------------------------------------------------------------

TRTFParser::TRTFParser(std::string_view Rtf)
    : FRtf(Rtf)
    , FTok(Rtf)
{
    FState = NewState();
}

TRTFParser::~TRTFParser() = default;

// A pooled state is returned as it was left. The callers that reuse one run Assign on it at once.
std::unique_ptr<TRTFState> TRTFParser::NewState()
{
    if (FFreeStates.empty())
        return std::make_unique<TRTFState>();
    std::unique_ptr<TRTFState> s = std::move(FFreeStates.back());
    FFreeStates.pop_back();
    return s;
}

void TRTFParser::Recycle(std::unique_ptr<TRTFState> S)
{
    // The pool holds 64 states at most; further ones are freed, and null is ignored.
    if (S && FFreeStates.size() < 64)
        FFreeStates.push_back(std::move(S));
}

void TRTFParser::SetCodePage(int32_t Value)
{
    // The state and the tokenizer must agree on the code page. GroupEnd sets the tokenizer's again
    // from the state it restores.
    FState->CodePage = Value;
    FTok.CodePage = Value;
}

std::vector<String> TRTFParser::Notes() const
{
    std::vector<String> r = FTok.CodePages().Notes();
    r.insert(r.end(), FNotes.begin(), FNotes.end());
    for (const String& d : FHTMLFilter.Dropped())
        r.push_back(u"The encapsulated HTML's " + d + u" was left out");
    return r;
}

void TRTFParser::Parse()
{
    // Every run writes its whole style, eight characters of HTML for a
    // byte of plain formatted text: room for that spares the copies of a
    // long body outgrowing its buffer (only the pages written to are ever
    // touched).
    FOut.reserve(std::min<size_t>(8 * FRtf.size() + 1024, size_t(1) << 29));
    FOut += u"<div class=\"part docbody\">";
    while (Next())
        Dispatch();
    // The order matters: open text joins the paragraph, the paragraph joins the queue, and only
    // then does Advance write everything left and close the lists.
    FlushText();
    if (!FParaHTML.empty())
        FlushParagraph();
    Advance(true);
    // The last paragraph may have opened a border box that no later one could close.
    if (FHasBorderDiv) {
        FOut += u"</div>";
        FHasBorderDiv = false;
    }
    FOut += FBottomHTML;
    FOut += u"</div>";
}

void TRTFParser::Dispatch()
{
    const TRTFToken& t = Tok();
    switch (t.CType) {
    case TT::rtGroupStart:
        GroupStart();
        break;
    case TT::rtGroupEnd:
        GroupEnd();
        break;
    case TT::rtString:
    case TT::rtUString:
    case TT::rtSemicolon:
        HandleText(t);
        break;
    case TT::rtControlword:
        ControlWord(t);
        break;
    case TT::rtControlSymbol:
        ControlSymbol(t);
        break;
    case TT::rtCRLF:
        // Line breaks in the source only lay out the file and add no text.
        break;
    }
}

void TRTFParser::HandleText(const TRTFToken& T)
{
    if (FState->Deleted)
        return;
    // Such a token carries its characters already decoded, whereas the others hold bytes that are
    // read in the state's code page.
    if (T.CType == TT::rtUString) {
        AppendEscaped(T.Text);
        if (!IsBlank(StringView(T.Text)))
            FParaHasText = true;
        return;
    }
    FScratch.clear();
    FTok.AppendText(FScratch, T, FState->CodePage);
    AppendEscaped(FScratch);
    // Tested on the raw bytes. Blank text is kept, but does not by itself make GroupEnd finish the
    // paragraph.
    if (!IsBlank(T.Name))
        FParaHasText = true;
}

// Adds Text to FSection as HTML. Characters from 0x80 to 0xFF, except the no-break space, go over
// as they are; higher ones get a named entity where the dictionary has one.
void TRTFParser::AppendEscaped(StringView Text)
{
    String& o = FSection;
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        // The common characters go over in one piece.
        while (j < n) {
            const char16_t c = Text[j];
            if (c < 0x80 ? (c <= 8 || c == u'&' || c == u'<' || c == u'>') : (c == 0xA0 || c >= 0x100))
                break;
            ++j;
        }
        o.append(Text.data() + i, j - i);
        if (j >= n)
            break;
        const char16_t c = Text[j];
        i = j + 1;
        switch (c) {
        case u'&':
            o += u"&amp;";
            continue;
        case u'<':
            o += u"&lt;";
            continue;
        case u'>':
            o += u"&gt;";
            continue;
        case 0xA0:
            o += u"&nbsp;";
            continue;
        default:
            break;
        }
        if (c <= 8) {
            o += u"&#";
            // One digit is enough here, as c is at most 8.
            o.push_back(char16_t(u'0' + c));
            o.push_back(u';');
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i < n && Text[i] >= 0xDC00 && Text[i] <= 0xDFFF) {
            // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, written with six digits as
            // "&#x01F600;".
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(Text[i]) - 0xDC00);
            o += u"&#x" + plat::IntToHex(cp, 6) + u";";
            // The low half has been used up along with the high one.
            ++i;
            continue;
        }
        if (!IsUnnamedCharacter(c))
            if (const THtmlEntity* e = EntityReverseDictionary().FindEntity(c)) {
                o.push_back(u'&');
                o += e->Name;
                o.push_back(u';');
                continue;
            }
        o.push_back(c);
    }
}

// Takes markup that is ready, unlike AppendEscaped, and leaves FParaHasText alone. Each byte
// becomes one character, which suits ASCII.
void TRTFParser::AddText(std::string_view Html)
{
    FSection.append(Html.begin(), Html.end());
}

void TRTFParser::AddText(StringView Html)
{
    FSection += Html;
}

void TRTFParser::PushState(std::string_view Name)
{
    // Groups beyond the limit get no state and are only counted. GroupEnd takes from that count
    // first, so the braces still pair up.
    if (FStack.size() >= size_t(kMaxGroupDepth)) {
        ++FOverflow;
        return;
    }
    std::unique_ptr<TRTFState> copy = NewState();
    copy->Assign(*FState);
    // The original goes on the stack and the group works on the copy, so its changes vanish when
    // GroupEnd brings the original back.
    FStack.push_back(std::move(FState));
    FState = std::move(copy);
    // Set after Assign, which clears the name.
    FState->GroupName.assign(Name);
}

// Reads ahead to the token that names the group, pushes a state and picks the reader. The readers
// seen here, such as SkipGroup and ReadHTMLTag, consume the closing brace and call GroupEnd
// themselves; where the method merely returns, the group's content goes on through Dispatch.
void TRTFParser::GroupStart()
{
    if (!Next())
        return;
    bool ignorable = false;
    for (;;) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart) {
            // One state for every brace, so that each "}" finds its own.
            PushState({});
            ignorable = false;
        } else if (t.CType == TT::rtGroupEnd)
            return; // "{}" changes nothing
        else if (t.CType == TT::rtControlSymbol && t.Name == "*" && !ignorable)
            ignorable = true;
        else
            break;
        if (!Next())
            return;
    }
    const TRTFToken& t = Tok();
    const std::string_view name = t.CType == TT::rtControlword ? t.Name : std::string_view();
    PushState(name);
    if (t.CType != TT::rtControlword) {
        if (t.IsText() || t.CType == TT::rtSemicolon)
            HandleText(t);
        else if (t.CType == TT::rtControlSymbol)
            ControlSymbol(t);
        return;
    }
    if (name == "rtf")
        return;
    if (name == "colortbl") {
        ReadColorTable();
        return;
    }
    if (name == "fonttbl") {
        ReadFontTable();
        return;
    }
    if (name == "listtable") {
        ReadListTable();
        return;
    }
    if (name == "listoverridetable") {
        ReadListOverrideTable();
        return;
    }
    if (name == "stylesheet") {
        ReadStyleSheet();
        return;
    }
    if (name == "shp" || name == "shppict" || name == "pict") {
        const String html = ReadPicture(name);
        AddText(StringView(html));
        return;
    }
    if (name == "background") {
        ReadBackground();
        return;
    }
    if (name == "rtlch") {
        FState->Span.SetValue(u"direction", u"rtl");
        return;
    }
    if (name == "ltrch") {
        int i;
        if (FState->Span.Find(u"direction", i))
            FState->Span.DeleteAt(i);
        return;
    }
    if (name == "field" || name == "fldrslt")
        return;
    if (name == "fldinst") {
        FieldInstruction();
        return;
    }
    // "pn" and "pnseclvl": the numbering definitions of old-style lists,
    // whose markers "pntext" carries; older writers leave out their "*".
    if (name == "nonshppict" || name == "generator" || name == "info" || name == "footerr" || name == "headerr"
        || name == "pn" || name == "pnseclvl") {
        SkipGroup();
        return;
    }
    if (name == "htmltag") {
        ReadHTMLTag();
        return;
    }
    // Tested after the known names, so that a group marked "\*" is still read if there is a reader
    // for it, as with "htmltag". Only unknown ones are skipped.
    if (ignorable) {
        SkipGroup();
        return;
    }
    // An ordinary word at the start of a group, as in "{\b text}", takes effect inside the state
    // just pushed.
    ControlWord(t);
}

// Finishes what depends on the group's formatting, then restores the enclosing state. The order is
// fixed: flushing needs the inner styles, which are gone after the swap.
void TRTFParser::GroupEnd()
{
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    // A closing brace without an open group is ignored.
    if (FStack.empty())
        return;
    TRTFState& top = *FStack.back();
    const bool listText = FState->GroupName == "listtext";
    if (!listText) {
        // If the styles agree, the text stays in FSection and joins what follows, which saves a
        // span.
        if (!FSection.empty() && !SameDeclarations(FState->Span, top.Span))
            FlushText();
    } else {
        // A list marker is kept out of the paragraph and stored until FlushParagraph attaches it.
        FListText = u"<span style=\"";
        AppendDeclarations(FListText, FState->Span);
        FListText += u"\">";
        AppendPreservingSpaces(FListText, FSection);
        FListText += u"</span>";
        FSection.clear();
    }
    // The link closes with the whole field, not with the instruction that opened it. A non-empty
    // FHyperlink is the sign that a link is open.
    if (FState->GroupName == "field" && !FHyperlink.empty()) {
        FlushText();
        FLastPiece = FParaHTML.size();
        FParaHTML += u"</a>";
        FHyperlink.clear();
    }
    if (!listText && FParaHasText && !SameDeclarations(FState->Para, top.Para))
        FlushParagraph();
    Recycle(std::move(FState));
    FState = std::move(FStack.back());
    FStack.pop_back();
    FTok.CodePage = FState->CodePage;
    // The restored group reads its escapes in its own font again.
    FTok.Font = FState->Font;
}

// Passes over the rest of the current group and then closes it. Braces inside are only counted and
// push no state, so the single GroupEnd below matches the one state pushed for the group. The
// exception is text that starts with HYPERLINK, which still opens a link.
void TRTFParser::SkipGroup(int Depth)
{
    while (Depth > 0 && Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart)
            ++Depth;
        else if (t.CType == TT::rtGroupEnd)
            --Depth;
        else if (t.IsText()) {
            String text;
            FTok.AppendText(text, t, FState->CodePage);
            const size_t b = text.find_first_not_of(u" \t\r\n");
            if (b != String::npos && StringView(text).substr(b).starts_with(u"HYPERLINK")) {
                // The rest of the instruction may come in further tokens.
                while (std::count(text.begin(), text.end(), u'"') < 2 && Depth > 0 && Next()) {
                    const TRTFToken& u = Tok();
                    if (u.CType == TT::rtGroupStart)
                        ++Depth;
                    else if (u.CType == TT::rtGroupEnd)
                        --Depth;
                    else if (u.IsText())
                        FTok.AppendText(text, u, FState->CodePage);
                }
                OpenHyperlink(text);
            }
        }
    }
    GroupEnd();
}

namespace {

// The target of a HYPERLINK field instruction: its first argument, with a
// bookmark ("\l") as the fragment. Other switches (tooltip, frame) are left.
String HyperlinkTarget(StringView Instruction)
{
    StringView s = Instruction;
    const size_t b = s.find(u"HYPERLINK");
    // 9 is the length of the word HYPERLINK; the arguments begin behind it.
    s = b == StringView::npos ? StringView() : s.substr(b + 9);
    String url, fragment;
    bool haveUrl = false, bookmark = false;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] <= u' '))
            ++i;
        if (i >= s.size())
            break;
        String arg;
        if (s[i] == u'"') {
            const size_t e = s.find(u'"', i + 1);
            arg = String(s.substr(i + 1, e == StringView::npos ? StringView::npos : e - i - 1));
            // An argument whose closing quote is absent takes the rest of the instruction.
            i = e == StringView::npos ? s.size() : e + 1;
        } else {
            size_t e = i;
            while (e < s.size() && s[e] > u' ')
                ++e;
            arg = String(s.substr(i, e - i));
            i = e;
        }
        // For the arguments "page.htm" \l "top" the switch marks the next argument as the
        // bookmark, and the result is page.htm#top. A bookmark alone gives #top.
        if (arg.size() == 2 && arg[0] == u'\\') {
            bookmark = arg[1] == u'l';
            // Switches that take an argument: skip it.
            if (!bookmark && (arg[1] == u'o' || arg[1] == u't' || arg[1] == u'm')) {
                while (i < s.size() && s[i] <= u' ')
                    ++i;
                if (i < s.size() && s[i] == u'"') {
                    const size_t e = s.find(u'"', i + 1);
                    i = e == StringView::npos ? s.size() : e + 1;
                }
            }
            continue;
        }
        // The first plain argument is the address; later ones are ignored.
        if (bookmark) {
            fragment = arg;
            bookmark = false;
        } else if (!haveUrl) {
            url = arg;
            haveUrl = true;
        }
    }
    if (!fragment.empty())
        url += u"#" + fragment;
    url.erase(std::remove(url.begin(), url.end(), u'"'), url.end());
    return url;
}

// Addresses that would run code or reach local files when clicked.
bool IsActiveTarget(StringView Url)
{
    return !IsInertURL(Url) || URLScheme(Url) == u"file";
}

} // namespace

void TRTFParser::OpenHyperlink(String Instruction)
{
    // The field must stay non-empty even without a target, because GroupEnd writes "</a>" only
    // then.
    FHyperlink = HyperlinkTarget(Instruction);
    if (FHyperlink.empty())
        FHyperlink = u"#";
    // Text gathered before the field has to be written first, or it would end up inside the link.
    FlushText();
    FLastPiece = FParaHTML.size();
    if (IsActiveTarget(FHyperlink)) {
        // Written inert: the text stays a link without its target.
        FNotes.push_back(u"A link to \"" + FHyperlink + u"\" was written without its target");
        FParaHTML += u"<a>";
        return;
    }
    FParaHTML += u"<a href=\"" + EscapeAttributeValue(FHyperlink) + u"\">";
}

void TRTFParser::FieldInstruction()
{
    // The instruction's text, nested groups included (Word puts it in one),
    // but not the data of ignorable groups inside it.
    String text;
    // Starts at 1 for the group already open. As in SkipGroup, inner braces are only counted, and
    // one GroupEnd closes the whole.
    int depth = 1;
    int skipAt = 0; // the depth of an ignorable group being passed over
    // True only straight after an opening brace, the one place where "\*" marks a group as
    // ignorable.
    bool groupOpened = false;
    while (depth > 0 && Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart) {
            ++depth;
            groupOpened = true;
        } else if (t.CType == TT::rtGroupEnd) {
            // If a group at depth 3 is being skipped, groups nested in it leave skipAt at 3, and
            // reading resumes only when depth 3 closes.
            if (skipAt == depth)
                skipAt = 0;
            --depth;
        } else if (t.CType == TT::rtControlSymbol && t.Name == "*" && groupOpened && !skipAt)
            skipAt = depth;
        else if (t.IsText() && !skipAt)
            FTok.AppendText(text, t, FState->CodePage);
        if (t.CType != TT::rtGroupStart)
            groupOpened = false;
    }
    const size_t b = text.find_first_not_of(u" \t\r\n");
    const StringView s = b == String::npos ? StringView() : StringView(text).substr(b);
    if (s.starts_with(u"SYMBOL")) {
        StringView code = s.substr(6);
        while (!code.empty() && code[0] == u' ')
            code.remove_prefix(1);
        const size_t e = code.find_first_of(u" \t");
        code = code.substr(0, e);
        int32_t v = 0;
        // The number has to lie in the range of Unicode, 1 to 0x10FFFF. "SYMBOL 183" becomes the
        // reference "&#183;" in the Symbol font.
        if (plat::TryStrToInt(code, v) && v > 0 && v < 0x110000) {
            AddText(StringView(u"<span style=\"font-family: Symbol\">&#" + plat::IntToStr(v) + u";</span>"));
            // Set by hand, because AddText does not mark the paragraph as having text.
            FParaHasText = true;
        }
    } else if (s.starts_with(u"HYPERLINK"))
        OpenHyperlink(String(s));
    GroupEnd();
}

void TRTFParser::ReadHTMLTag()
{
    // Earlier text is written first, since the kept HTML goes straight to FParaHTML and would
    // otherwise overtake it.
    FlushText();
    int depth = 1;
    String html;
    while (depth > 0 && Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart)
            ++depth;
        else if (t.CType == TT::rtGroupEnd)
            --depth;
        else if (t.IsText())
            FTok.AppendText(html, t, FState->CodePage);
        else if (t.IsWord("tab"))
            html.push_back(u'\t');
    }
    // Mail clients' HTML, which the editor pastes into its own page: only
    // what the allow-list keeps.
    const String kept = FHTMLFilter.Feed(html);
    // Nothing may come back although text was fed, for instance while a tag is still unfinished;
    // the filter holds on to it for the next group.
    if (!kept.empty()) {
        FLastPiece = FParaHTML.size();
        FParaHTML += kept;
    }
    GroupEnd();
}

// Moves FSection into FParaHTML, wrapped in the current character style. It must run before that
// style changes, and it does nothing for an empty section.
void TRTFParser::FlushText()
{
    if (FSection.empty())
        return;
    TCSSStyleSet& span = FState->Span;
    const TCSSStyleSet& para = FState->Para;
    // A declaration the paragraph already makes with the same value is redundant on the span.
    // Going backwards keeps the remaining indexes valid while items are deleted.
    for (int i = span.Count() - 1; i >= 0; --i) {
        int k;
        if (para.Find(span.Items[size_t(i)].Name, k) && para.Items[size_t(k)].Value == span.Items[size_t(i)].Value)
            span.DeleteAt(i);
    }
    StringView text = FSection;
    if (text.starts_with(u'\u0301') && !FParaHTML.empty()) {
        // A combining accent belongs to the letter of the previous piece.
        const StringView last = StringView(FParaHTML).substr(FLastPiece);
        if (last.ends_with(u"</span>"))
            FParaHTML.insert(FParaHTML.size() - 7, 1, u'\u0301');
        else
            FParaHTML.push_back(u'\u0301');
        text.remove_prefix(1);
        if (text.empty()) {
            FSection.clear();
            return;
        }
    }
    FLastPiece = FParaHTML.size();
    const String valign = span.Values(u"vertical-align");
    if (valign == u"sub" || valign == u"super") {
        const StringView tag = valign.starts_with(u"sup") ? u"sup" : u"sub";
        FParaHTML += u'<';
        FParaHTML += tag;
        // Declarations fills FDecl, which the lines below read. The tag itself expresses position
        // and size, so those two declarations are left out.
        if (!Declarations(span, true).empty()) {
            FParaHTML += u" style=\"";
            AppendEscapedAttribute(FParaHTML, FDecl);
            FParaHTML += u'"';
        }
        FParaHTML += u'>';
        AppendPreservingSpaces(FParaHTML, text);
        FParaHTML += u"</";
        FParaHTML += tag;
        FParaHTML += u'>';
    } else if (!Declarations(span).empty()) {
        FParaHTML += u"<span style=\"";
        AppendEscapedAttribute(FParaHTML, FDecl);
        FParaHTML += u"\">";
        AppendPreservingSpaces(FParaHTML, text);
        FParaHTML += u"</span>";
    } else
        AppendPreservingSpaces(FParaHTML, text);
    FSection.clear();
}

// Hands the current state over to the finished paragraph and continues with a copy. Assign clears
// the cell and row marks in that copy, so they stay with the paragraph that ended. FSection is not
// touched here.
void TRTFParser::FlushParagraph()
{
    auto p = std::make_unique<TRTFPara>();
    p->Style = std::move(FState);
    p->ListStartType = -1;
    p->Style->ListText = std::move(FListText);
    FListText.clear();
    // Must be set before Advance runs, which uses it to end a border box and to open a new one.
    p->Style->HasPard = FHasPard;
    p->IsLastRow = p->Style->IsLastRow;
    FState = NewState();
    FState->Assign(*p->Style);
    // An empty paragraph outside a table gets a space, as a block without content would collapse
    // to no height.
    if (FParaHTML.empty() && !p->Style->InTable)
        p->HTML = u"&nbsp;";
    else
        p->HTML = FParaHTML;
    FParaHTML.clear();
    FLastPiece = 0;
    FParaHasText = false;
    FHasPard = false;
    FPending.push_back(std::move(p));
    Advance(false);
}

plat::String TRTFParser::CSSFontName(const String& Name, bool Quoted)
{
    // A name of ASCII letters, digits, spaces, hyphens and underscores can stand without quotes.
    // An empty name or one with other characters is escaped and quoted in any case.
    bool plain = !Name.empty();
    for (char16_t c : Name)
        plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'_');
    if (plain && !Quoted)
        return Name;
    return u"'" + EscapeCSSText(Name) + u"'";
}

plat::String TRTFParser::HTML() const
{
    const String style = Style();
    String r;
    r.reserve(style.size() + FOut.size() + 24);
    r += u"<style>\r\n";
    r += style;
    r += u"\r\n</style>";
    r += FOut;
    return r;
}

plat::String TRTFParser::TakeHTML()
{
    // The body's buffer has grown by doubling and mostly has room for the
    // head: moved along in place, no second body is written.
    FOut.insert(0, u"<style>\r\n" + Style() + u"\r\n</style>");
    return std::move(FOut);
}

// The result refers to FDecl and is valid until the next call, which overwrites it.
const plat::String& TRTFParser::Declarations(const TCSSStyleSet& S, bool SubSup)
{
    FDecl.clear();
    for (const TCSSStyleSetRec& r : S.Items) {
        if (IsBlankStr(r.Value) || (SubSup && (r.Name == u"vertical-align" || r.Name == u"font-size")))
            continue;
        FDecl += r.Name;
        FDecl += u':';
        FDecl += r.Value;
        FDecl += u';';
    }
    return FDecl;
}

void TRTFParser::AppendDeclarations(plat::String& Out, const TCSSStyleSet& S)
{
    AppendEscapedAttribute(Out, Declarations(S));
}

plat::String TRTFParser::Style() const
{
    // The four margins follow the order of CSS: top, right, bottom, left.
    String s = u"@page {margin: " + plat::IntToStr(FBodyMargins[0]) + u"px " + plat::IntToStr(FBodyMargins[1])
        + u"px " + plat::IntToStr(FBodyMargins[2]) + u"px " + plat::IntToStr(FBodyMargins[3]) + u"px;}";
    // The index comes from the document and may lie outside the font table.
    if (FDefFont >= 0 && size_t(FDefFont) < FFontTable.size()) {
        s += u".docbody {font-family: " + CSSFontName(FFontTable[size_t(FDefFont)].Font->FontName, true);
        if (!FBodyBackground.empty())
            s += u";background: " + FBodyBackground;
        s += u"}";
    }
    s += u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: "
         u"1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";
    return s;
}

// Entry points ---------------------------------------------------------------

plat::String RTFToHTML(std::string_view Rtf, const TRTFPrepareImageEvent& PrepareImage)
{
    // Held here for the whole conversion, because the parser receives just the plain pointer.
    const IQzImageConverterPtr converter = TQzDocumentConverter::ImageConverter();
    TRTFParser p(Rtf);
    p.OnPrepareImage = PrepareImage;
    p.ImageConverter = converter.get();
    p.Parse();
    return p.TakeHTML();
}

// Turns the text back into bytes. A character below 0x100 stands for the byte of that value, so
// 0xE9 becomes the byte E9; the others are converted to the system code page.
plat::String RTFToHTML(plat::StringView Rtf, const TRTFPrepareImageEvent& PrepareImage)
{
    std::string bytes;
    bytes.reserve(Rtf.size());
    size_t i = 0;
    while (i < Rtf.size()) {
        size_t j = i;
        while (j < Rtf.size() && Rtf[j] < 0x100)
            bytes.push_back(char(Rtf[j++]));
        if (j == Rtf.size())
            break;
        size_t k = j;
        // Converted as a whole run, which keeps the two halves of a surrogate pair together.
        while (k < Rtf.size() && Rtf[k] >= 0x100)
            ++k;
        bytes += plat::StringToCodePage(Rtf.substr(j, k - j), plat::SystemCodePage());
        i = k;
    }
    return RTFToHTML(std::string_view(bytes), PrepareImage);
}

plat::String RTFFileToHTML(
    const plat::String& FileName, const TRTFPrepareImageEvent& PrepareImage, IQzImageConverter* AImageConverter)
{
    const std::string bytes = plat::ReadFileBytes(FileName);
    // The registered converter is fetched only if the caller brings none. A converter passed in
    // stays the caller's and has to live until the call returns.
    const IQzImageConverterPtr registered = AImageConverter ? nullptr : TQzDocumentConverter::ImageConverter();
    TRTFParser p(bytes);
    p.OnPrepareImage = PrepareImage;
    p.ImageConverter = AImageConverter ? AImageConverter : registered.get();
    p.Parse();
    return p.TakeHTML();
}

} // namespace qz
