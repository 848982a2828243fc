// Copying out of the editor and pasting into it. A paste takes the best
// format the clipboard offers (an image, RTF, HTML, plain text, in that
// order) and inserts it at the caret as one step through AddHTMLAtCursor,
// which cleans whatever comes from another program.

#include "editor/qzrtf/rtfparser.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "qzplatform/clipboard.h"
#include "qzutils/base64.h"
#include "platform/text/ustring.h"

namespace qz {

namespace {

plat::String Replace(plat::String S, plat::StringView From, plat::StringView To)
{
    for (size_t at = S.find(From); at != plat::String::npos; at = S.find(From, at + To.size()))
        S.replace(at, From.size(), To);
    return S;
}

bool IsBlankLine(plat::StringView Line)
{
    for (char16_t c : Line)
        if (c > 0x20)
            return false;
    return true;
}


} // namespace

plat::String PlainTextToHTML(plat::String S, TQzEditorOptions Options)
{
    // Other programs here end lines with a line feed alone: each such line
    // is a line too.
    S = Replace(std::move(S), u"\r\n", u"\n");
    S = Replace(std::move(S), u"\r", u"\n");
    if (!S.empty() && S.back() == u'\n')
        S.pop_back();
    const bool asPara = Options.Contains(eoPasteTextAsPara);
    const bool blockAsPara = Options.Contains(eoPasteTextBlockAsPara);
    plat::String r;
    if (asPara || blockAsPara) {
        bool para = false;
        size_t start = 0;
        // After a run of blank lines the break before the next line is
        // the paragraph's already.
        bool first = true;
        while (start <= S.size()) {
            size_t end = S.find(u'\n', start);
            if (end == plat::String::npos)
                end = S.size();
            const plat::StringView line(S.data() + start, end - start);
            if (!first) {
                if (blockAsPara && IsBlankLine(line) && end < S.size()) {
                    // A run of blank lines between text parts paragraphs.
                    size_t next = end + 1;
                    while (true) {
                        const size_t e = S.find(u'\n', next);
                        if (e == plat::String::npos || !IsBlankLine(plat::StringView(S.data() + next, e - next)))
                            break;
                        next = e + 1;
                    }
                    r += u"</p><p>";
                    para = true;
                    first = true;
                    start = next;
                    continue;
                }
                if (asPara) {
                    r += u"</p><p>";
                    para = true;
                } else {
                    r += u"<br/>";
                }
            }
            first = false;
            r += line;
            if (end >= S.size())
                break;
            start = end + 1;
        }
        if (para)
            r = u"<p>" + r + u"</p>";
    } else {
        r = Replace(std::move(S), u"\n", u"<br/>");
    }
    return Replace(std::move(r), u"  ", u"\u00A0 ");
}

plat::String THtmlEditor::PrepareClipboardHTML(plat::String HTML)
{
    // The folder of the page it was copied from, for relative images.
    plat::String base;
    if (size_t at = HTML.find(u"SourceURL:"); at != plat::String::npos) {
        at += 10;
        const size_t cr = HTML.find(u'\r', at);
        if (cr != plat::String::npos) {
            plat::String url = plat::Trim(HTML.substr(at, cr - at));
            const size_t slash = url.find_last_of(u"/\\");
            base = slash == plat::String::npos ? plat::String() : url.substr(0, slash + 1);
        }
    }
    const size_t marker = HTML.find(u"<!--StartFragment-->");
    plat::String fragment = HTML;
    if (marker != plat::String::npos) {
        fragment = HTML.substr(marker + 20);
        if (size_t end = fragment.find(u"<!--EndFragment-->"); end != plat::String::npos)
            fragment.erase(end);
        if (fragment.starts_with(u"\r\n"))
            fragment.erase(0, 2);
        if (fragment.ends_with(u"\r\n"))
            fragment.erase(fragment.size() - 2);
    }
    if (!base.empty() && (fragment.find(u"<img ") != plat::String::npos || fragment.find(u"<IMG ") != plat::String::npos)) {
        THtmlNode tree;
        tree.SetInnerHTML(fragment);
        for (THtmlNode* n = &tree; n; n = static_cast<THtmlNode*>(n->NextNode()))
            if (plat::SameTextASCII(n->Tag(), u"img")) {
                const plat::String src = n->GetAttribute(u"src");
                if (!src.empty() && !src.starts_with(u"data:") && src.find(u":/") == plat::String::npos) {
                    plat::String joined = base;
                    plat::String rel = src;
                    while (!rel.empty() && (rel.front() == u'/' || rel.front() == u'\\'))
                        rel.erase(0, 1);
                    n->SetAttribute(u"src", joined + rel);
                }
            }
        fragment = tree.InnerHTML();
    }
    // Rows or columns alone are put back into a table: the one they were
    // copied from when its start tag came along.
    const plat::String trimmed = plat::Trim(fragment);
    if (trimmed.starts_with(u"<col ") || trimmed.starts_with(u"<tr ") || trimmed.starts_with(u"<tr>")) {
        plat::String open = u"<table style=\"border-collapse: collapse\">";
        if (marker != plat::String::npos) {
            const size_t t = HTML.rfind(u"<table ", marker);
            if (t != plat::String::npos) {
                const size_t gt = HTML.find(u'>', t);
                if (gt != plat::String::npos && gt < marker)
                    open = HTML.substr(t, gt - t + 1);
            }
        }
        fragment = open + fragment + u"</table>";
    }
    if (fEditorOptions.Contains(eoClearPastedFormatting)) {
        THtmlNode tree;
        tree.SetInnerHTML(fragment);
        std::vector<THtmlNode*> spans;
        for (THtmlNode* n = &tree; n; n = static_cast<THtmlNode*>(n->NextNode())) {
            if (n == &tree || !n->Attributes())
                continue;
            n->Attributes()->ClearAttr(u"style");
            n->Attributes()->ClearAttr(u"class");
            if (n->Tag() == u"span" && n->Attributes()->Count() == 0 && n->Parent())
                spans.push_back(n);
        }
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            THtmlNode* span = *it;
            span->MoveChildrentoParent(true);
            span->Parent()->DeleteChild(span);
        }
        fragment = tree.InnerHTML();
    }
    return fragment;
}

void THtmlEditor::CopySelectiontoClipboard()
{
    if (!FDoc)
        return;
    if (FDoc->Selection && !FDoc->Selection->Empty()) {
        TQzPanel::CopySelectiontoClipboard();
        return;
    }
    // Without a selection the caret's picture or block is what is copied;
    // a caret in plain text copies nothing.
    TElement* e = fCurrent;
    if (!e || e->IsText())
        return;
    const bool blockLike = e->BaseStyle()
        && (e->BaseStyle()->Display() == dsBlock || e->BaseStyle()->Display() == dsTable
            || e->BaseStyle()->Display() == dsTableRow || e->BaseStyle()->Display() == dsTableRowGroup
            || e->BaseStyle()->Display() == dsListItem || e->BaseStyle()->Display() == dsFlex);
    if (e->IsReplacedElement() || blockLike)
        TQzClipboard::SetHTML(FHost.Clipboard(), e->OuterHTML(), e->InnerText(), Location());
}

void THtmlEditor::CutSelectiontoClipboard()
{
    // A read-only editor still copies what is selected.
    if (!Selected())
        return;
    CopySelectiontoClipboard();
    if (!CanEdit())
        return;
    DeleteSelection();
    UpdateCaret();
}

bool THtmlEditor::PasteImageFromClipboard()
{
    plat::IHostClipboard& board = FHost.Clipboard();
    for (const char* mime : { clipformat::PNG, clipformat::JPEG, clipformat::GIF, clipformat::BMP }) {
        if (!board.HasFormat(mime))
            continue;
        const TQzBytes bytes = board.GetFormat(mime);
        // The type the bytes are, not the one they were offered under.
        const plat::String type = editdetail::ImageMediaType(bytes);
        if (type.empty())
            continue;
        AddHTMLAtCursor(u"<img src=\"data:" + type + u";base64," + BytesToBase64(bytes) + u"\">");
        return true;
    }
    return false;
}

void THtmlEditor::PasteTextfromClipboard()
{
    if (!CanEdit())
        return;
    if (!fCurrent)
        CaretEnd();
    if (!fCurrent)
        return;
    plat::String html = EscapeHTMLText(TQzClipboard::GetText(FHost.Clipboard()));
    const TBaseElementStyle* s = fCurrent->BaseStyle();
    if (!s || (s->WhiteSpace != wsPre && s->WhiteSpace != wsPreWrap))
        html = PlainTextToHTML(std::move(html), fEditorOptions);
    if (!html.empty())
        AddHTMLAtCursor(html);
}

void THtmlEditor::PastefromClipboard()
{
    if (!CanEdit())
        return;
    if (!fCurrent)
        CaretEnd();
    if (!fCurrent)
        return;
    plat::IHostClipboard& board = FHost.Clipboard();
    // Word processors put a picture of the text beside their RTF: the
    // text wins then.
    if (!board.HasFormat(clipformat::RTF) && PasteImageFromClipboard())
        return;
    plat::String html;
    if (board.HasFormat(clipformat::RTF)) {
        const TQzBytes rtf = board.GetFormat(clipformat::RTF);
        html = PrepareClipboardHTML(
            RTFToHTML(std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size())));
    } else if (board.HasFormat(clipformat::HTML))
        html = PrepareClipboardHTML(TQzClipboard::GetHTML(board));
    else {
        PasteTextfromClipboard();
        return;
    }
    if (!html.empty())
        AddHTMLAtCursor(html);
}

} // namespace qz
