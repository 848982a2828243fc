/*
 * Draws, measures and sorts tree cells whose text is HTML, and leaves plain cells to the base tree
 * where it can. BuildCellDocument prepares a document with the tree's font, styles and callbacks;
 * GetCellDocument parses a cell into it and keeps it in fDoc, a single slot, so each user must
 * finish with one cell before asking for the next. DoMeasureItem and DoTextDrawing both lay out in
 * unscaled units and multiply by fScale and fDPIScale, and have to agree on that. Sorting works on
 * cached plain-text keys. The remainder tracks a Shift-selected column range and turns a tool bar
 * into a popup menu.
 */
#include "htmlvtree/virtualtree.h"

#include <algorithm>
#include <cmath>

#include "qzeditcore/editservices.h"
#include "htmldraw/document/global.h"
#include "htmlpars/text/escaping.h"
#include "qzcanvasdx/bitmapdx.h"
#include "qzinet/inetclient.h"
#include "qzutils/colorutils.h"

namespace qz {

using namespace plat;

namespace {

// Zero counts as unset just as clNone does, so a pure black row colour is never painted.
bool HasColor(TColor C) { return C != clNone && C != 0; }

// ARGB to the platform's 0x00BBGGRR.
TColor ARGBToColor(uint32_t C) { return TColor(((C >> 16) & 0xFF) | (C & 0xFF00) | ((C & 0xFF) << 16)); }

// A text shorter than the prefix yields a shorter piece and so compares unequal.
bool StartsWith(StringView S, StringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

} // namespace

TQzVirtualTree::TQzVirtualTree(IWindowHost* AHost)
    : TVirtualStringTree(AHost)
    , fQzHint(std::make_unique<TQzFloatWindow>(&FHost))
{
    fQzHint->OnUrlClick = [this](TElement* E) { DoHintUrlClick(E); };
    fQzHint->WebLoading = false;
    HeaderOptions.Include(hoVisible).Include(hoHeaderClickAutoSort);
    MiscOptions.Include(toGridExtensions);
    // The grid lines are taken out here and put back by the next statement, so the net effect is
    // root and tree lines off, both kinds of grid line on.
    PaintOptions.Exclude(toShowHorzGridLines).Exclude(toShowRoot).Exclude(toShowTreeLines).Exclude(toShowVertGridLines);
    PaintOptions.Include(toShowHorzGridLines).Include(toShowVertGridLines);
    SelectionOptions.Include(toExtendedFocus);
    fStyles.SetText(u".virtualtreehint {padding: 5 5 5 5; font-family: \"Segoe UI\"; font-size: 10pt} img "
                    u"{vertical-align: text-bottom}");
    // Wrapped text changes its height with the column width, so nodes must be measured anew.
    // Without multiline the width has no influence on the height.
    OnAfterColumnWidthTracking = [this](TVirtualStringTree*, TColumnIndex) {
        if (fMultiline) {
            ReinitNode(nullptr, true);
            Invalidate();
        }
    };
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const String& F) { return TQzDocument::ImageFiletoBytes(F); };
}

TQzVirtualTree::~TQzVirtualTree()
{
    // Torn down by hand in this order: the menu's items point at platform menu items, and the
    // document's image callback reaches fInetClient through this object, so both go before what
    // they use.
    fShownMenu.reset();
    fDoc.reset();
    fInetClient.reset();
    fQzHint.reset();
}

void TQzVirtualTree::Loaded()
{
    TVirtualStringTree::Loaded();
    // Taken after the base class has loaded its properties. SetScale works from this unscaled
    // height.
    fInitialNodeHeight = DefaultNodeHeight();
}

void TQzVirtualTree::SetHTML(bool Value)
{
    // HTML and plain mode measure rows by different rules, so heights found under the old mode no
    // longer hold.
    fHTML = Value;
    ReinitNode(nullptr, true);
}

void TQzVirtualTree::SetHTMLMultiline(bool Value)
{
    fMultiline = Value;
    ReinitNode(nullptr, true);
}

void TQzVirtualTree::SetFilter(const String& Value)
{
    // Kept in lower case because DoTextDrawing looks for it in the lower-cased cell text.
    fFilter = LowerCase(Value);
    Invalidate();
}

void TQzVirtualTree::SetScale(float Value)
{
    fScale = Value;
    // Scaling from the initial height keeps repeated calls from compounding: 20 at 1.5 gives 30,
    // and a later 2 gives 40, not 60. While the initial height is still zero, only the factor is
    // stored.
    if (fInitialNodeHeight != 0)
        SetDefaultNodeHeight(int(std::lround(fInitialNodeHeight * Value)));
    Invalidate();
}

void TQzVirtualTree::ChangeScale(int M, int D)
{
    TVirtualStringTree::ChangeScale(M, D);
    // Successive changes multiply: going from 96 to 144 contributes 1.5, and going back to 96
    // cancels it.
    fDPIScale = fDPIScale * float(M) / float(D);
}

void TQzVirtualTree::Resize()
{
    TVirtualStringTree::Resize();
    if (fMultiline) {
        ReinitNode(nullptr, true);
        Invalidate();
    }
}

// ---- Cell documents ----

void TQzVirtualTree::SetDocTextStyle(TQzDocument& D, TFontStyles Style)
{
    // Remembers what the latest document was given, so DoTextDrawing can tell whether the canvas
    // font asks for something else.
    fDocTextStyle = Style;
    D.AddCSS(String(u"font-weight: ") + (Style.Contains(fsBold) ? u"bold" : u"normal") + u"; font-style: "
            + (Style.Contains(fsItalic) ? u"italic" : u"normal") + u"; text-decoration: "
            + (Style.Contains(fsUnderline) ? u"underline" : u"none") + u";",
        false, 0);
}

// Returns a configured document without content, owned by the caller. GetCellDocument stores it in
// fDoc, while SortKey uses one of its own and leaves fDoc alone.
std::unique_ptr<TQzDocument> TQzVirtualTree::BuildCellDocument()
{
    auto d = std::make_unique<TQzDocument>(nullptr, false);
    d->DoubleBuffered = false;
    d->Control = this;
    if (OnGetUrl)
        d->OnGetUrl = OnGetUrl;
    d->OnGetImage = [this](TQzDocument* S, const String& U, TElement* E) { return DoGetImage(S, U, E); };
    d->OnRepaint = [this](TObject* S) { DoDocumentRepaint(S); };
    d->DefaultFontName = Font.Name;
    // A negative size is already in pixels; a positive one is in points and converted at 96 pixels
    // per inch, so 9 points become 12 pixels.
    d->DefaultFontSize = Font.Size < 0 ? float(-Font.Size) : std::fabs(float(Font.Size) * 96.0f / 72.0f);
    SetDocTextStyle(*d, Font.Style);
    if (fStyles.Count())
        d->ParseStyles(fStyles.Text());
    // Single-line cells must not wrap, whatever the column width.
    if (!fMultiline)
        d->AddCSS(u"white-space: nowrap; text-overflow: ellipsis;", false, 0);
    d->SetTransparent(true);
    return d;
}

TQzDocument* TQzVirtualTree::GetCellDocument(PVirtualNode, TColumnIndex, const String& Text)
{
    // An empty text has no document: the previous cell's must not stand in
    // for it.
    if (Text.empty()) {
        fDoc.reset();
        return nullptr;
    }
    // Frees the old document before the new one is built, so the two never exist together.
    // Pointers handed out earlier are dead from here on.
    fDoc.reset();
    fDoc = BuildCellDocument();
    fDoc->Parse(Text);
    // Zero means no layout yet: DoTextDrawing compares this with the width it needs and calls
    // CalcSize when they differ.
    fDoc->ClientWidth = 0;
    return fDoc.get();
}

// Gives the lower-cased visible text of a cell, cached by its markup, so cells with the same
// markup share one entry. The reference points into the cache and is good only until a later call
// clears it.
const String& TQzVirtualTree::SortKey(const String& Html, size_t Room)
{
    if (auto it = fSortKeys.find(Html); it != fSortKeys.end())
        return it->second;
    // Checked only when a text is missing from the cache. Sorting 10000 siblings passes a Room of
    // 20000, which lifts the limit above 8192 for that sort.
    if (fSortKeys.size() > std::max<size_t>(8192, Room))
        fSortKeys.clear();
    String text;
    // Without a tag or an entity the text is its own visible form, which saves building and
    // parsing a document.
    if (Html.find(u'<') == String::npos && Html.find(u'&') == String::npos)
        text = Html;
    else {
        std::unique_ptr<TQzDocument> d = BuildCellDocument();
        d->Parse(Html);
        text = d->InnerText();
    }
    return fSortKeys.emplace(Html, plat::LowerCase(text)).first->second;
}

int TQzVirtualTree::DoCompare(PVirtualNode A, PVirtualNode B, TColumnIndex Column)
{
    // A handler takes over the comparison entirely; the cached keys serve only trees without one.
    if (OnCompareNodes)
        return TVirtualStringTree::DoCompare(A, B, Column);
    // The keys of all the siblings being sorted stay: forgotten half-way,
    // every comparison would parse its cells again. Copied all the same:
    // the second key may make the cache forget the first.
    const size_t room = A && A->Parent ? 2 * A->Parent->Children.size() : 0;
    const String a = SortKey(Text(A, Column), room);
    const String& b = SortKey(Text(B, Column), room);
    return a < b ? -1 : a > b ? 1 : 0;
}

TQzDocument* TQzVirtualTree::GetNodeDocument(PVirtualNode Node, TColumnIndex Column)
{
    return GetCellDocument(Node, Column, Text(Node, Column));
}

PVirtualNode TQzVirtualTree::GetNodebyDocument(TQzDocument* Doc) const
{
    if (!Doc)
        return nullptr;
    // The node's address travels as an integer in the tag object. The cast gives null when there
    // is no such object or it is of another type, and the caller then gets no node.
    auto* c = dynamic_cast<TTaggedObject*>(Doc->TagObject);
    return c ? reinterpret_cast<PVirtualNode>(c->Tag) : nullptr;
}

void TQzVirtualTree::DoDocumentRepaint(TObject*) { }

void TQzVirtualTree::DoHintUrlClick(TElement*) { }

TQzBytes TQzVirtualTree::GetWebBytes(const String& Url)
{
    // Created on the first download, so a tree without web images never has a client.
    if (!fInetClient)
        fInetClient = std::make_unique<TQzInetClient>();
    return fInetClient->GetBytes(Url);
}

TQzBytes TQzVirtualTree::DoGetImage(TQzDocument* Sender, const String& Url, TElement* Element)
{
    // Tries the sources in turn: the handler, the image list, the web, a form's component, then a
    // file. An empty result means no image, and an exception ends up as one too, so a bad picture
    // cannot stop the cell from being measured or drawn.
    try {
        if (OnGetImage) {
            TQzBytes b = OnGetImage(Sender, Url, Element);
            // An empty answer from the handler is not final; the built-in sources still get their
            // turn.
            if (!b.empty())
                return b;
        }
        int index = 0;
        // A source that is just a number, such as "12", is an index into the image list.
        if (Images && TryStrToInt(Url, index))
            return Images(index);
        if (StartsWith(Url, u"http:") || StartsWith(Url, u"https:")) {
            if (!fWebLoading)
                return {};
            String u = Url;
            // Each character 0x10 is replaced by its percent form, and the step of 3 moves past
            // the text just inserted.
            for (size_t i = 0; (i = u.find(char16_t(0x10), i)) != String::npos; i += 3)
                u.replace(i, 1, u"%10");
            return GetWebBytes(u);
        }
        if (StartsWith(Url, u"/form/")) {
            if (!ImageSources.Component)
                return {};
            // Drops the six characters of "/form/". "/form/Logo/3" asks for component "Logo" with
            // index 3, "/form/Logo" passes -1, and an index that is not a number gives no image.
            const String rest = Url.substr(6);
            const size_t slash = rest.find(u'/');
            if (slash == String::npos)
                return ImageSources.Component(rest, -1);
            int i = -1;
            if (!TryStrToInt(rest.substr(slash + 1), i))
                return {};
            return ImageSources.Component(rest.substr(0, slash), i);
        }
        String f = Url;
        if (StartsWith(f, u"file://"))
            f.erase(0, 7);
        // A name without a colon is taken as relative to the program folder; one with a drive
        // letter stays as it is.
        if (f.find(u':') == String::npos)
            f = ImageSources.ProgramFolder + f;
        return ImageSources.ReadFile ? ImageSources.ReadFile(f) : TQzBytes();
    } catch (...) {
        return {};
    }
}

// ---- Heights ----

void TQzVirtualTree::DoMeasureItem(TTreeCanvas& Canvas, PVirtualNode Node, int& NodeHeight)
{
    // Plain mode and filtered nodes follow the base tree's rule alone.
    if (!fHTML || Node->States.Contains(vsFiltered)) {
        TVirtualStringTree::DoMeasureItem(Canvas, Node, NodeHeight);
        return;
    }
    // The default height is the starting value, and also the final one unless variable node
    // heights are on. Below, cells can only raise it.
    NodeHeight = DefaultNodeHeight();
    if (!MiscOptions.Contains(toVariableNodeHeight))
        return;
    TVirtualStringTree::DoMeasureItem(Canvas, Node, NodeHeight);
    const float scale = fScale * fDPIScale;
    bool allEmpty = true;
    for (TColumnIndex c = 0; c < TColumnIndex(Columns.size()); ++c) {
        try {
            const String text = Text(Node, c);
            if (!text.empty())
                allEmpty = false;
            const TVirtualTreeColumn& col = Columns[size_t(c)];
            if (text.find(u'<') != String::npos) {
                TQzDocument* doc = GetCellDocument(Node, c, text);
                // The width left for text after both margins and 5 more pixels: a column of 200
                // with a margin of 4 at DPI scale 1 leaves 187.
                TRect r(0, 0, col.Width - int(std::lround(col.Margin * 2 * fDPIScale)) - 5, NodeHeight);
                // The main column also loses its indentation, with one step more when root lines
                // are shown: level 2 then takes three times Indent.
                if (c == MainColumn) {
                    const int level = GetNodeLevel(Node) + (PaintOptions.Contains(toShowRoot) ? 1 : 0);
                    r.Right -= int(std::lround(level * Indent * fDPIScale));
                }
                if (!fMultiline)
                    SetRootNoWrap(*doc, true);
                doc->Surface->SetScaleFactor(scale);
                // Layout runs in unscaled units, so the width is divided here and the height
                // multiplied back below. At a scale of 1.5, 187 pixels become 125 units.
                r.Right = r.Left + int(std::lround(r.Width() / scale));
                doc->CalcSize(TRect(r.Left, r.Top, r.Right, r.Top + 1));
                const int h = int(std::lround(doc->CalcHeight() * scale)) + col.Margin * 2;
                NodeHeight = std::max(NodeHeight, h);
            } else if (!text.empty()) {
                // Measured as the lines it has: an empty rectangle would
                // otherwise give every word a line of its own.
                TRect r;
                NodeHeight = std::max(NodeHeight, Canvas.DrawText(text, r, TDrawTextFlags { dtCalcRect, dtWordBreak }));
            }
        } catch (...) {
            // A failing cell ends the loop, and the row keeps the height reached so far.
            break;
        }
    }
    // Such a node has nothing to show yet. Clearing the flag lets it be measured again once it has
    // content.
    if (allEmpty && !Node->Data)
        Node->States.Exclude(vsHeightMeasured);
}

int TQzVirtualTree::ComputeNodeHeight(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const String& S)
{
    // In HTML mode the real height comes from DoMeasureItem; this answer also serves DoTextDrawing
    // when it centres plain text.
    if (fHTML)
        return DefaultNodeHeight();
    return TVirtualStringTree::ComputeNodeHeight(Canvas, Node, Column, S);
}

String TQzVirtualTree::DoShortenString(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const String& S,
    int Width)
{
    // A text with an entity is drawn through a document too: cut as plain
    // text it could lose half an entity ("&am...").
    if (S.find(u'<') != String::npos || S.find(u'&') != String::npos)
        return S;
    return TVirtualStringTree::DoShortenString(Canvas, Node, Column, S, Width);
}

// ---- Painting ----

void TQzVirtualTree::DoTextDrawing(TVTPaintInfo& PaintInfo, const String& Text, TRect CellRect, TDrawTextFlags DrawFormat)
{
    if (!fHTML) {
        TVirtualStringTree::DoTextDrawing(PaintInfo, Text, CellRect, DrawFormat);
        return;
    }
    // Left and right come from the text area, but top and bottom from the whole cell, so the
    // content can be centred in the full row height.
    TRect r(CellRect.Left, PaintInfo.CellRect.Top, CellRect.Right, PaintInfo.CellRect.Bottom);
    const bool markup = Text.find(u'<') != String::npos || Text.find(u'&') != String::npos;
    const bool filtered = !fFilter.empty() && LowerCase(Text).find(fFilter) != String::npos;
    TTreeCanvas& canvas = *PaintInfo.Canvas;
    if (!markup && !filtered) {
        // The canvas is shared with other cells, so its font scale is put back after drawing.
        const float fontScale = canvas.FontScale;
        if (fScale != 1)
            canvas.FontScale = fontScale * fScale;
        if (PaintInfo.Node->States.Contains(vsMultiline)) {
            // In this mode the answer is the default height: in a row of 60 with a default of 20,
            // the text starts 20 pixels lower.
            const int need = ComputeNodeHeight(canvas, PaintInfo.Node, PaintInfo.Column, Text);
            if (r.Height() > need)
                r.Top += (r.Height() - need) / 2;
        }
        TVirtualStringTree::DoTextDrawing(PaintInfo, Text, r, DrawFormat);
        canvas.FontScale = fontScale;
        return;
    }
    try {
        TQzDocument* doc = GetCellDocument(PaintInfo.Node, PaintInfo.Column, Text);
        if (!doc || !PaintInfo.Target)
            return;
        const THAlign align = DrawFormat.Contains(dtRight) ? thRight : DrawFormat.Contains(dtCenter) ? thCenter : thLeft;
        const uint32_t color = TreeColorToARGB(canvas.Font.Color);
        // The document was built with the tree's own font style, while the canvas may carry
        // another style or colour for this cell. Styles are recalculated only when something
        // really differs.
        if (fDocTextStyle != canvas.Font.Style || doc->DefaultTextColor != color || doc->DefaultTextAlign != align) {
            SetDocTextStyle(*doc, canvas.Font.Style);
            doc->DefaultTextColor = color;
            doc->DefaultTextAlign = align;
            doc->RecalcStyles();
        }
        const float scale = fScale * fDPIScale;
        const int w = int(std::lround(r.Width() / scale));
        doc->Surface->SetScaleFactor(scale);
        if (doc->ClientWidth != w)
            doc->CalcSize(TRect(0, 0, w, r.Height()));
        // Centres the content vertically: 20 units at a scale of 1.5 take 30 pixels, so a row of
        // 40 gives an offset of 5. Content taller than the row starts at its top instead of above
        // it.
        const int offset = std::max(0, int(std::lround((r.Height() - doc->ContentHeight * scale) / 2)));
        doc->Draw(PaintInfo.Target->Canvas(), r, r, 0, float(offset), 0);
        // Keeps with the document where it was drawn: the top of the content, and the distance of
        // the text from the cell's left edge.
        doc->Page = r.Top + offset;
        doc->NextRealTop = CellRect.Left - PaintInfo.CellRect.Left;
    } catch (const Exception&) {
    }
}

void TQzVirtualTree::DoBeforeCellPaint(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, TCellPaintMode Mode,
    const TRect& CellRect, TRect& ContentRect)
{
    // Colours odd rows, and every second column starting with ColorColDelta itself. With a delta
    // of 2, columns 2, 4 and 6 are coloured, 3 and 5 are not.
    if (Mode == cpmPaint && HasColor(OddRowColor) && ColorColDelta > 0) {
        const bool colored = Column >= ColorColDelta && (Column + ColorColDelta - 1) % 2 != 0;
        const bool odd = Node->Index % 2 != 0;
        if (odd || colored) {
            const TColor brush = Canvas.BrushColor;
            uint32_t c = TreeColorToARGB(OddRowColor);
            // Where a coloured column crosses an odd row, a darker shade keeps both stripes
            // visible.
            if (odd && colored)
                c = DarkenColor(c, 5);
            Canvas.FillRect(TRect(CellRect.Left, CellRect.Top - 1, CellRect.Right, CellRect.Bottom + 1), c);
            Canvas.BrushColor = brush;
        }
    }
    TVirtualStringTree::DoBeforeCellPaint(Canvas, Node, Column, Mode, CellRect, ContentRect);
    // Painted after the base class so the selection covers the stripes. Only columns inside the
    // range are filled, and none of this applies under full row selection.
    if (Mode == cpmPaint && Selected(Node) && Column >= fFirstSelectedColumn && Column <= fLastSelectedColumn
        && !SelectionOptions.Contains(toFullRowSelect)) {
        const TColor c = PaintOptions.Contains(toUseExplorerTheme) ? ExplorerSelectionColor
            : Focused()                                            ? FocusedSelectionColor
                                                                   : UnfocusedSelectionColor;
        Canvas.FillRect(CellRect, TreeColorToARGB(c));
    }
}

void TQzVirtualTree::DoBeforeItemErase(TTreeCanvas& Canvas, PVirtualNode Node, const TRect& ItemRect, TColor& Color,
    bool& DoErase)
{
    // A handler decides alone; neither row colours nor the highlight for checked nodes are then
    // applied.
    if (OnBeforeItemErase) {
        TVirtualStringTree::DoBeforeItemErase(Canvas, Node, ItemRect, Color, DoErase);
        return;
    }
    if (Node->CheckState != csCheckedNormal) {
        const TColor c = Node->Index % 2 != 0 ? OddRowColor : EvenRowColor;
        // Whole-row colours apply only with a zero ColorColDelta; a positive one leaves the
        // striping to DoBeforeCellPaint.
        if (HasColor(c) && ColorColDelta == 0) {
            Color = c;
            DoErase = true;
        }
    } else if (HighlightCheckedNodes) {
        // The shade is worked out in ARGB and then turned back into the platform's byte order,
        // where 0x3399FF becomes 0xFF9933.
        Color = ARGBToColor(LightenColor(TreeColorToARGB(FocusedSelectionColor) | 0xFF000000u, 50) & 0xFFFFFFu);
        DoErase = true;
    }
}

// ---- Column range selection ----

bool TQzVirtualTree::ShiftDown() const
{
    return FHost.KeyPressed(vk::Shift) || FHost.KeyPressed(160) || FHost.KeyPressed(161);
}

void TQzVirtualTree::DoFocusChanged(PVirtualNode Node, TColumnIndex Column)
{
    TVirtualStringTree::DoFocusChanged(Node, Column);
    // The key state is asked afresh, since the release of Shift may have gone to another window
    // and never reached KeyUp.
    if (!ShiftDown())
        fSelecting = false;
    if (fSelecting) {
        // The range runs between the anchor and the new column in either direction: from anchor 3,
        // moving to 1 selects 1 to 3, and moving to 5 selects 3 to 5.
        fFirstSelectedColumn = std::min(fStartSelectedColumn, Column);
        fLastSelectedColumn = std::max(fStartSelectedColumn, Column);
    } else {
        fStartSelectedColumn = fFirstSelectedColumn = fLastSelectedColumn = Column;
    }
    Invalidate();
}

void TQzVirtualTree::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TVirtualStringTree::KeyDown(Key, Shift);
    // A held key repeats, and without the fSelecting test each repeat would move the anchor to the
    // current column.
    if (!fSelecting && Key == vk::Shift) {
        fStartSelectedColumn = fFirstSelectedColumn = fLastSelectedColumn = FocusedColumn();
        fSelecting = true;
    }
}

void TQzVirtualTree::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (Key == vk::Shift)
        fSelecting = false;
    TVirtualStringTree::KeyUp(Key, Shift);
    // Return is cleared only after the base class has seen it, so whoever called this finds the
    // key used up.
    if (Key == vk::Return)
        Key = 0;
}

void TQzVirtualTree::MouseLeave()
{
    if (fQzHint && fQzHint->Showing())
        fQzHint->Hide(true);
    TVirtualStringTree::MouseLeave();
}

// ---- Popup menu ----

void TQzVirtualTree::SetToolbar(TToolBar* Value)
{
    fToolBar = Value;
    if (Value) {
        // The menu is made once and never at design time. Its handler reads fToolBar when it pops
        // up, so changing to another tool bar needs no new menu.
        if (!fSelfPopupMenu && !Designing) {
            fSelfPopupMenu = std::make_unique<TPopupMenu>();
            fSelfPopupMenu->OnPopup = [this](TPopupMenu&) { BuildPopupMenu(fToolBar); };
            PopupMenu = fSelfPopupMenu.get();
        }
    } else {
        // The menu on screen names the items about to go.
        if (fShownMenu)
            fShownMenu->CloseMenu();
        // PopupMenu is a bare pointer to the object freed on the next line, so it is cleared
        // first.
        PopupMenu = nullptr;
        fSelfPopupMenu.reset();
    }
}

namespace {

// A platform menu item's captions are text, not markup.
void MirrorItems(const std::vector<std::unique_ptr<TMenuItem>>& From, std::vector<TQzPopupItem>& To)
{
    To.clear();
    for (const auto& m : From) {
        TQzPopupItem i;
        // A lone "-" marks a separator and stays as it is; other captions are escaped, so "&"
        // shows as itself.
        i.Caption = m->Caption == u"-" ? m->Caption : EscapeHTMLText(m->Caption);
        i.ImageIndex = m->ImageIndex;
        i.Enabled = m->Enabled;
        // The click handler holds a bare pointer to the platform item, so the copy may be used
        // only while the source items live.
        TMenuItem* source = m.get();
        i.OnClick = [source](TQzPopupItem&) { source->Click(); };
        MirrorItems(m->Items, i.Items);
        To.push_back(std::move(i));
    }
}

} // namespace

void TQzVirtualTree::ShowPopupMenu(TPoint ScreenPos)
{
    // OnPopup first: it rebuilds the items from the tool bar.
    TVirtualStringTree::ShowPopupMenu(ScreenPos);
    if (!PopupMenu)
        return;
    // One menu object is reused; if it is still open, it is closed before its items are
    // overwritten.
    if (!fShownMenu)
        fShownMenu = std::make_unique<TQzPopupMenu>();
    else
        fShownMenu->CloseMenu();
    MirrorItems(PopupMenu->Items.Items, fShownMenu->Items);
    fShownMenu->Popup(ScreenPos.X, ScreenPos.Y, &Host());
}

void TQzVirtualTree::BuildPopupMenu(TToolBar* ToolBar)
{
    if (!PopupMenu || !ToolBar)
        return;
    TPopupMenu& menu = *PopupMenu;
    // Rebuilt from nothing at each popup, so captions and enabled states follow the tool bar as it
    // is now.
    menu.Items.Items.clear();
    menu.Images = ToolBar->Images;
    for (TToolBarControl* c : ToolBar->Controls) {
        // Only tool buttons become items, which is also what makes the cast below valid.
        if (!c || !c->IsToolButton())
            continue;
        auto* b = static_cast<TToolButton*>(c);
        TMenuItem* item
            = menu.Items.Add(b->Style == tbsSeparator || b->Style == tbsDivider ? String(u"-") : b->Caption);
        item->ImageIndex = b->ImageIndex;
        item->OnClick = b->OnClick;
        item->Enabled = b->Enabled;
        if (TPopupMenu* drop = b->DropdownMenu) {
            // A drop-down may fill itself only when it pops up, so its handler runs before its
            // items are copied, one level deep.
            if (drop->OnPopup)
                drop->OnPopup(*drop);
            for (auto& sub : drop->Items.Items) {
                TMenuItem* s = item->Add(sub->Caption);
                s->OnClick = sub->OnClick;
                s->ImageIndex = sub->ImageIndex;
                s->Enabled = sub->Enabled;
            }
        }
    }
}

// ---- Preview ----

void TQzVirtualTree::PrintPreview(const String& Caption)
{
    // The document is owned here and passed on as a bare pointer, so it lives only until this
    // method returns.
    auto doc = std::make_unique<TQzDocument>(QzDefaultCanvasClass, false);
    doc->Parse(AsHTML());
    // The preview window's size when nothing else asks for one.
    ShowDocumentPreview(doc.get(), String(), Caption, 1200, 800);
}

} // namespace qz
