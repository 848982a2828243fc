// Drags from other programs over the editor: the drop cursor that shows
// where a drop would go, and the drop itself: markup (cleaned as pasted
// markup is), image files and plain text, each drop one undo step.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "platform/core/debuglog.h"
#include "platform/text/ustring.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

const char* const kTextHtml = "text/html";
const char* const kUriList = "text/uri-list";
const char* const kTextPlain = "text/plain";

// Markup before plain text, which a source offering both holds as the
// markup's text only.
const std::vector<std::string>& DropTypes()
{
    static const std::vector<std::string> types { kTextHtml, kUriList, kTextPlain };
    return types;
}

// UTF-8 up to a zero byte, which some sources end their markup with.
plat::String DroppedText(const plat::TBytes& Data)
{
    size_t n = 0;
    while (n < Data.size() && Data[n] != 0)
        ++n;
    return plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data.data()), n));
}

bool StartsNoCase(plat::StringView S, plat::StringView Prefix)
{
    return S.size() >= Prefix.size() && plat::SameTextASCII(S.substr(0, Prefix.size()), Prefix);
}

// Lines of a dropped text: CR LF, CR and LF each end one.
std::vector<plat::String> TextLines(const plat::String& S)
{
    std::vector<plat::String> lines(1);
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == u'\r' || S[i] == u'\n') {
            if (S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
        } else
            lines.back() += S[i];
    }
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

plat::String ImageFormatOf(const std::vector<uint8_t>& B)
{
    const plat::StringView type = editdetail::ImageMediaType(B);
    return type.empty() ? plat::String() : plat::String(type.substr(6));
}

void THtmlEditor::BindDropTarget()
{
    if (!FWindow)
        return;
    if (fReadOnly) {
        FWindow->SetDropTypes({});
        return;
    }
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnDragEnter = [this](plat::IHostWindow&, const std::vector<std::string>& m, int x, int y) {
        return DragEnter(m, x, y);
    };
    e.OnDragOver = [this](plat::IHostWindow&, const std::vector<std::string>& m, int x, int y) {
        return DragOver(m, x, y);
    };
    e.OnDragLeave = [this](plat::IHostWindow&) { DragLeave(); };
    e.OnDrop = [this](plat::IHostWindow&, int x, int y, const std::string& m, const plat::TBytes& d) {
        // A drop that fails (a picture that cannot be read) changed
        // nothing: the source is told it was refused, and no error runs
        // out through the toolkit's callback.
        try {
            return Drop(x, y, m, d);
        } catch (const plat::Exception&) {
            return false;
        }
    };
    FWindow->SetDropTypes(DropTypes());
}

bool IsImageFile(const plat::String& FileName)
{
    const plat::String name = plat::LowerCase(FileName);
    const size_t dot = name.rfind(u'.');
    if (dot == plat::String::npos || name.find(u'/', dot) != plat::String::npos)
        return false;
    const plat::StringView ext = plat::StringView(name).substr(dot);
    for (plat::StringView e : { u".jpg", u".jpeg", u".bmp", u".png", u".gif", u".wmf" })
        if (ext == e)
            return true;
    return false;
}

std::vector<plat::String> DroppedFiles(const plat::TBytes& UriList)
{
    std::vector<plat::String> files;
    const plat::String text = DroppedText(UriList);
    size_t i = 0;
    while (i <= text.size()) {
        size_t e = text.find_first_of(u"\r\n", i);
        if (e == plat::String::npos)
            e = text.size();
        const plat::StringView line = plat::StringView(text).substr(i, e - i);
        i = e + 1;
        // Only this machine's files: another host's path names something
        // else here, and another scheme is no file at all.
        plat::StringView path;
        if (StartsNoCase(line, u"file:///"))
            path = line.substr(7);
        else if (StartsNoCase(line, u"file://localhost/"))
            path = line.substr(16);
        else
            continue;
        plat::String name;
        if (PercentDecodePath(path, name) && !name.empty())
            files.push_back(std::move(name));
    }
    return files;
}

bool THtmlEditor::DragEnter(const std::vector<std::string>& Mimes, int X, int Y)
{
    return DragOver(Mimes, X, Y);
}

bool THtmlEditor::DragOver(const std::vector<std::string>& Mimes, int X, int Y)
{
    if (fReadOnly || !FDoc || std::none_of(DropTypes().begin(), DropTypes().end(), [&](const std::string& T) { return std::find(Mimes.begin(), Mimes.end(), T) != Mimes.end(); }))
        return false;
    const plat::TRect r = GetDropCursorRect(X, Y);
    if (r.Left != fLastDragCursorPos.Left || r.Top != fLastDragCursorPos.Top)
        DrawDropCursor(r.IsEmpty() ? plat::TRect(-1, -1, -1, -1) : r);
    return true;
}

void THtmlEditor::DragLeave()
{
    ClearDropCursor();
}

plat::TRect THtmlEditor::CaretRectAt(TElement* E, int32_t CharPos)
{
    const plat::TPointF pf = E->CharPoint(CharPos, true);
    if (pf.X < 0)
        return {};
    const int x = int(std::lround(pf.X)) - ScaleToDocument(float(OffsetX));
    const int y = int(std::lround(pf.Y)) - ScaleToDocument(float(OffsetY));
    TBaseElementStyle* s = E->BaseStyle();
    const float h = s ? s->IntFontSize : 16;
    const int sx = ScaleToScreen(float(x)), sy = ScaleToScreen(float(y));
    return plat::TRect(sx, sy, sx + 1, sy + std::max(ScaleToScreen(h), 1));
}

plat::TRect THtmlEditor::GetDropCursorRect(int X, int Y)
{
    if (!FDoc)
        return {};
    TElement* e = FDoc->GetElementAt(X, Y, plat::String(), plat::String());
    if (e && (e->Tag() == u"td" || e->Tag() == u"th") && e->Count() == 0 && CanEditElement(e)) {
        // An empty cell gets the placeholder a caret can stand in; that is
        // a change of the tree like any other, so it can be undone.
        DocChanged(e, eopOther);
        auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(plat::String()));
        e->AppendChild(t);
        t->SetAndPrepareContent(u"\u00A0");
        FDoc->RecalcIndexes();
        FDoc->Recalc();
        return CaretRectAt(t, 1);
    }
    const float sc = FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1;
    TElement* near = nullptr;
    int32_t pos = 1;
    FDoc->GetNearestElement(int(std::lround((float(X) + float(OffsetX)) / sc)),
        int(std::lround((float(Y) + float(OffsetY)) / sc)), near, pos);
    if (!near)
        return {};
    return CaretRectAt(near, std::max(pos, 1));
}

void THtmlEditor::DrawDropCursor(const plat::TRect& R)
{
    fLastDragCursorPos = R;
    if (FWindow)
        FWindow->SetDropMarker(R.Left == -1 ? plat::TRect() : R);
}

void THtmlEditor::ClearDropCursor()
{
    DrawDropCursor(plat::TRect(-1, -1, -1, -1));
}

bool THtmlEditor::Drop(int X, int Y, const std::string& Mime, const plat::TBytes& Data)
{
    ClearDropCursor();
    if (fReadOnly || !FDoc)
        return false;
    if (Mime == kTextHtml)
        return DropHTML(X, Y, DroppedText(Data));
    if (Mime == kUriList)
        return DropFiles(DroppedFiles(Data), { X, Y });
    if (Mime != kTextPlain)
        return false;
    const plat::String text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
    SetCarettoPoint(X, Y);
    if (!fCurrent || text.empty() || !CanEditElement(fCurrent))
        return false;
    // One step for the whole drop: the lines after the first start after
    // line breaks, which record no steps of their own meanwhile.
    TElement* top = editdetail::BlockAround(fCurrent);
    DocChanged(top && top->Parent() ? top->Parent() : FDoc.get(), eopOther);
    const bool was = DisableHistory;
    DisableHistory = true;
    try {
        const std::vector<plat::String> lines = TextLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                AddLineBreak();
            if (!lines[i].empty())
                AddString(lines[i]);
        }
    } catch (...) {
        DisableHistory = was;
        throw;
    }
    DisableHistory = was;
    Refresh(true);
    UpdateCaret();
    if (AfterChange)
        AfterChange(this);
    return true;
}

bool THtmlEditor::DropHTML(int X, int Y, const plat::String& HTML)
{
    if (fReadOnly || !FDoc)
        return false;
    SetCarettoPoint(X, Y);
    if (!fCurrent || !CanEditElement(fCurrent))
        return false;
    // As pasted markup: the fragment only, its images against its page,
    // cleaned where it lands, and one step with the sheets it brings into
    // the page's head.
    return PasteOutsideHTML(HTML);
}

bool THtmlEditor::DropFiles(const std::vector<plat::String>& Files, plat::TPoint Point)
{
    if (fReadOnly || !FDoc)
        return false;
    std::vector<plat::String> images;
    for (const plat::String& f : Files)
        if (IsImageFile(f))
            images.push_back(f);
    if (images.empty())
        return false;
    const bool embed = fEditorOptions.Contains(eoEmbedDroppedImages);
    // Every picture is read before anything changes: a file that cannot be
    // read stops the drop whole instead of leaving an empty picture.
    std::vector<TQzBytes> bytes;
    if (embed)
        for (const plat::String& f : images) {
            bytes.push_back(TQzDocument::ImageFiletoBytes(f));
            if (bytes.back().empty())
                throw EHtmlEditorException(u"DropFiles: cannot read the image file \"" + f + u"\"");
        }
    if (embed) {
        // The application sees each picture as it sees a pasted one; a
        // handler that takes one over takes the rest of the drop with it.
        std::vector<TQzBytes> shown;
        for (TQzBytes& b : bytes) {
            if (OnPrepareClipboardImage)
                OnPrepareClipboardImage(*this, b);
            bool handled = false;
            if (OnPrepareClipboardImageEx)
                OnPrepareClipboardImageEx(*this, b, handled);
            if (handled)
                break;
            // A data address of no image type shows nothing (a metafile's
            // bytes, or what the event made of a picture).
            if (editdetail::ImageMediaType(b)[0] == 0) {
                plat::DebugOutput(u"THtmlEditor: a dropped picture is left out: its bytes are of no known image type");
                continue;
            }
            shown.push_back(std::move(b));
        }
        bytes = std::move(shown);
        if (bytes.empty())
            return false;
    }
    SetCarettoPoint(Point.X, Point.Y);
    if (!fCurrent || !CanEditElement(fCurrent) || !fCurrent->Parent() || !CanInsertTag(fCurrent->Parent(), u"img"))
        return false;
    // Near the edges a picture floats to that side.
    const int w = Width();
    const plat::String align = Point.X * 5 < w ? u"left" : Point.X * 5 > w * 4 ? u"right" : u"";
    TElement* top = editdetail::BlockAround(fCurrent);
    DocChanged(top && top->Parent() ? top->Parent() : FDoc.get(), eopOther);
    bool any = false;
    {
        const bool was = DisableHistory;
        DisableHistory = true;
        struct TRestore {
            bool& Flag;
            bool Was;
            ~TRestore() { Flag = Was; }
        } restore { DisableHistory, was };
        for (size_t i = 0; i < (embed ? bytes.size() : images.size()); ++i) {
            TElement* img = embed ? AddImageAtCursor(bytes[i], {}, ImageFormatOf(bytes[i]), {})
                                  : AddImageAtCursor(FileURL(images[i]), 0, 0, align);
            // The next file goes after this one, as the files were listed.
            if (img) {
                any = true;
                CarettoElement(img, 2, true, false);
            }
        }
    }
    Refresh(true);
    UpdateCaret();
    return any;
}

} // namespace qz
