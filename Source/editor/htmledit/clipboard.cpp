// Copying out of the editor and pasting into it. A paste takes the best
// format the clipboard offers (an image, RTF, HTML, plain text, in that
// order) and inserts it at the caret as one step through AddHTMLAtCursor,
// which cleans whatever comes from another program.

#include "editor/qzrtf/rtfparser.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "htmledit/outsidehtml.h"
#include "htmlpars/text/escaping.h"
#include "qzplatform/clipboard.h"
#include "qzcanvas/export/docconverter.h"
#include "qzutils/base64.h"
#include "qzutils/urlutils.h"
#include "platform/core/debuglog.h"
#include "platform/text/ustring.h"

namespace qz {

namespace {

plat::String Replace(plat::String S, plat::StringView From, plat::StringView To)
{
    for (size_t at = S.find(From); at != plat::String::npos; at = S.find(From, at + To.size()))
        S.replace(at, From.size(), To);
    return S;
}

// The text of every style element of clipboard HTML, joined; an element
// without its end tag runs to the end of the text. Clean: each is cleaned
// as outside markup is, so that what the page would not keep from a style
// attribute it does not take from a sheet either.
plat::String PastedStyleText(const plat::String& HTML, bool Clean)
{
    plat::String css;
    const plat::String lower = plat::LowerCase(HTML);
    for (size_t at = lower.find(u"<style"); at != plat::String::npos; at = lower.find(u"<style", at)) {
        const size_t gt = lower.find(u'>', at);
        if (gt == plat::String::npos)
            break;
        size_t end = lower.find(u"</style>", gt);
        if (end == plat::String::npos)
            end = lower.size();
        plat::String piece = plat::Trim(HTML.substr(gt + 1, end - gt - 1));
        if (Clean)
            piece = CleanOutsideStyleSheet(piece);
        if (!piece.empty())
            css += (css.empty() ? u"" : u"\r\n") + piece;
        at = end;
    }
    return css;
}

// Picture bytes of a sniffed raster type as a data address of that type
// (the only data addresses the cleaning lets through).
plat::String DataAddressOf(const std::vector<uint8_t>& Bytes)
{
    return u"data:" + plat::String(editdetail::ImageMediaType(Bytes)) + u";base64," + FastBase64Encode(Bytes);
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

namespace {

// Larger pictures keep their address: a page that carries them whole would
// be too heavy to save or mail.
constexpr size_t kPastedPictureCap = size_t(16) << 20;

bool IsWebAddress(const plat::String& Url)
{
    const plat::String lower = plat::LowerCase(Url);
    return lower.starts_with(u"http://") || lower.starts_with(u"https://");
}

} // namespace

// Whether a pasted picture's (resolved) address may be read: the web's, and
// a file only where the host allows it. An address without a scheme is the
// page's own kind: the web's for a page from the web.
bool THtmlEditor::MayFetchPasted(const plat::String& Src) const
{
    if (IsWebAddress(Src))
        return true;
    const size_t colon = Src.find(u':');
    const bool hasScheme = colon != plat::String::npos && colon > 1 && Src.find_first_of(u"/\\") > colon;
    if (hasScheme && !plat::LowerCase(Src).starts_with(u"file:"))
        return false;
    if (!hasScheme && IsWebAddress(CurrentFile()))
        return true;
    return EmbedPastedLocalFiles;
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
            // The clipboard's own header carries the address escaped whole
            // ("http%3a%2f%2f…"); other programs write it as it is.
            if (url.find_first_of(u"/\\") == plat::String::npos && plat::LowerCase(url).find(u"%2f") != plat::String::npos)
                url = URLDecodeUTF8(url);
            const size_t slash = url.find_last_of(u"/\\");
            base = slash == plat::String::npos ? plat::String() : url.substr(0, slash + 1);
        }
    }
    if (fEditorOptions.Contains(eoEmbedPastedStyles)) {
        const plat::String css = PastedStyleText(HTML, CleanPastedHTML);
        if (!css.empty())
            EmbedPastedStyles(css);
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
    const bool embed = fEditorOptions.Contains(eoEmbedPastedImages);
    // A relative address is the source page's; without one it stays.
    auto resolved = [&](const plat::String& Src) {
        if (base.empty() || Src.empty() || Src.starts_with(u"data:") || Src.find(u":/") != plat::String::npos)
            return Src;
        // "/img/a.png" from a web page is on that page's host, not in its
        // folder, where joining would break the picture.
        if (Src.front() == u'/' && IsWebAddress(base))
            return CombineURL(base, Src);
        plat::String rel = Src;
        while (!rel.empty() && (rel.front() == u'/' || rel.front() == u'\\'))
            rel.erase(0, 1);
        return base + rel;
    };
    // The bytes through the page's own image source, so its policy for
    // files and the network decides what a pasted page may reach; and of
    // that, the web alone unless the host lets pasted pages name files.
    auto fetch = [&](const plat::String& Src) {
        if (!FDoc || !FDoc->OnGetImage || Src.empty() || !MayFetchPasted(Src))
            return TQzBytes();
        TQzBytes bytes;
        try {
            bytes = FDoc->OnGetImage(FDoc.get(), Src, nullptr);
        } catch (const plat::Exception&) {
            return TQzBytes();
        }
        if (bytes.size() > kPastedPictureCap) {
            plat::DebugOutput(u"QzEditor: the pasted picture " + Src + u" is too large to embed");
            return TQzBytes();
        }
        return bytes;
    };
    if ((!base.empty() || embed)
        && (fragment.find(u"<img ") != plat::String::npos || fragment.find(u"<IMG ") != plat::String::npos)) {
        THtmlNode tree;
        tree.SetInnerHTML(fragment);
        for (THtmlNode* n = &tree; n; n = static_cast<THtmlNode*>(n->NextNode())) {
            if (!SameFormatTag(n->Tag(), u"img"))
                continue;
            const plat::String src = resolved(n->GetAttribute(u"src"));
            if (src.empty())
                continue;
            n->SetAttribute(u"src", src);
            if (!embed || src.find(u"data:") != plat::String::npos)
                continue;
            TQzBytes bytes = fetch(src);
            if (bytes.empty())
                continue;
            if (OnPrepareClipboardImage)
                OnPrepareClipboardImage(*this, bytes);
            // Only the raster types the cleaning lets through a data
            // address: a picture of any other (SVG, which could run script
            // from one; WebP, which the image code does not read; bytes of
            // no known type) keeps its address, or it would have none.
            if (editdetail::ImageMediaType(bytes)[0] == 0)
                continue;
            n->SetAttribute(u"src", DataAddressOf(bytes));
        }
        fragment = tree.InnerHTML();
    }
    // Office's vector pictures: compressed metafiles become SVG.
    if (embed && fragment.find(u"<v:imagedata ") != plat::String::npos) {
        THtmlNode tree;
        tree.SetInnerHTML(fragment);
        std::vector<std::pair<THtmlNode*, plat::String>> pictures;
        for (THtmlNode* n = &tree; n; n = static_cast<THtmlNode*>(n->NextNode()))
            if (plat::SameTextASCII(n->Tag(), u"v:imagedata"))
                pictures.emplace_back(n, resolved(n->GetAttribute(u"src")));
        for (auto& [node, src] : pictures) {
            const plat::String lower = plat::LowerCase(src);
            if (!lower.ends_with(u"wmz") && !lower.ends_with(u"emz"))
                continue;
            try {
                const TQzBytes bytes = fetch(src);
                const plat::String svg = bytes.empty() ? plat::String() : CompressedMetafileToSVG(bytes);
                if (!svg.empty())
                    node->SetOuterHTML(svg);
            } catch (const plat::Exception&) {
                // A picture that does not convert stays as it came.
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
    if (OnPrepareClipboardText)
        OnPrepareClipboardText(fragment);
    return fragment;
}

plat::String THtmlEditor::CompressedMetafileToSVG(const std::vector<uint8_t>& Data)
{
    IQzImageConverterPtr converter = TQzDocumentConverter::ImageConverter();
    return converter ? converter->WMZtoSVG(this, Data, 0, 0, plat::String()) : plat::String();
}

void THtmlEditor::EmbedPastedStyles(const plat::String& CSS)
{
    if (!FDoc)
        return;
    // The text lands inside a style element: no end tag may close it early.
    const plat::String css = Replace(CSS, u"</", u"<\\/");
    TElement* style = nullptr;
    for (TElement* e = FDoc.get(); e; e = e->NextElement())
        if (e->Tag() == u"style") {
            style = e;
            break;
        }
    if (style)
        style->SetContent(style->Content() + u"\r\n" + css);
    else {
        // A page without a body element of its own (the document is its
        // body) has no place for the sheet: it is not applied either, so
        // that the page looks as it will be saved.
        TElement* body = ElementCast(FDoc->Body());
        TElement* html = body ? ElementCast(body->Parent()) : nullptr;
        if (!html || !CanInsertTag(html, u"style"))
            return;
        style = FDoc->CreateElement(u"style");
        style->SetContent(css);
        html->InsertBefore(body, style);
    }
    FDoc->ParseStyles(css);
    FDoc->RecalcStyles();
    fSheetEmbedded = true;
    SetModified(true);
    Refresh(true);
}

bool THtmlEditor::PasteOutsideHTML(const plat::String& ClipboardHTML)
{
    // Embedded sheets change the head and restyle the page: the step then
    // holds the whole document, and the insertion records no second one.
    const bool was = DisableHistory;
    struct TRestore {
        bool& Flag;
        bool Was;
        ~TRestore() { Flag = Was; }
    } restore { DisableHistory, was };
    if (!was && FDoc && fEditorOptions.Contains(eoEmbedPastedStyles)
        && !PastedStyleText(ClipboardHTML, CleanPastedHTML).empty()) {
        DocChanged(nullptr, eopOther);
        History->PushWholePage(eopOther);
        DisableHistory = true;
    }
    fSheetEmbedded = false;
    const plat::String html = PrepareClipboardHTML(ClipboardHTML);
    const bool inserted = !html.empty() && AddHTMLAtCursor(html);
    return inserted || fSheetEmbedded;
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
    // A picture goes as its own bytes, which any program that shows
    // pictures takes; one of another type (SVG) goes as markup.
    if (e->Tag() == u"img" && TQzClipboard::SetImage(FHost.Clipboard(), e->ShownImage()))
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
        TQzBytes bytes = board.GetFormat(mime);
        if (editdetail::ImageMediaType(bytes)[0] == 0)
            continue;
        bool handled = false;
        if (OnPrepareClipboardImageEx)
            OnPrepareClipboardImageEx(*this, bytes, handled);
        if (handled)
            return true;
        if (OnPrepareClipboardImage)
            OnPrepareClipboardImage(*this, bytes);
        if (bytes.empty())
            return true;
        // The event may hand back bytes of a type no data address here
        // carries: the cleaning would strip such a picture to an empty
        // box, so it is left out, and whoever watches is told why.
        if (editdetail::ImageMediaType(bytes)[0] == 0) {
            plat::DebugOutput(u"THtmlEditor: the pasted picture is left out: its bytes are of no known image type");
            return true;
        }
        AddHTMLAtCursor(u"<img src=\"" + DataAddressOf(bytes) + u"\">");
        return true;
    }
    return false;
}

bool THtmlEditor::PasteMetafile()
{
    plat::IHostClipboard& board = FHost.Clipboard();
    IQzImageConverterPtr converter = TQzDocumentConverter::ImageConverter();
    if (!converter)
        return false;
    for (const char* mime : { clipformat::EMF, clipformat::XEMF }) {
        if (!board.HasFormat(mime))
            continue;
        const TQzBytes bytes = board.GetFormat(mime);
        if (bytes.empty())
            return false;
        const plat::String svg = converter->EMFtoSVG(this, bytes, 0, 0, plat::String(), false);
        if (!svg.empty())
            AddHTMLAtCursor(svg);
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
    if (OnPrepareClipboardText)
        OnPrepareClipboardText(html);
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
    if (!board.HasFormat(clipformat::RTF)) {
        if (PasteMetafile())
            return;
        try {
            if (PasteImageFromClipboard())
                return;
        } catch (const plat::Exception&) {
            // A picture that cannot be pasted leaves the text formats.
        }
    }
    if (board.HasFormat(clipformat::RTF)) {
        const TQzBytes rtf = board.GetFormat(clipformat::RTF);
        PasteOutsideHTML(RTFToHTML(std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size())));
    } else if (board.HasFormat(clipformat::HTML))
        PasteOutsideHTML(TQzClipboard::GetHTML(board));
    else
        PasteTextfromClipboard();
}

} // namespace qz
