// The page loop: page size and margins from the @page rules and sections,
// the first layout, and one layout and paint per page. The line layout
// decides where a page ends; each page resumes where the previous page's
// paint left every flow, so a page costs what it prints.

#include <cmath>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/pagebreakelement.h"

namespace qz {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundPx(float V)
{
    return int(std::lround(V));
}

// A surface that reports a scale of zero or less counts as 1, so callers can divide by the result.
float SurfaceScale(const TQzCanvas& S)
{
    return S.ScaleFactor() > 0 ? S.ScaleFactor() : 1;
}

// Only the space character separates words, and a run of spaces yields no empty word: "20  10"
// gives two.
std::vector<plat::String> Words(const plat::String& Text)
{
    std::vector<plat::String> words;
    size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && Text[i] == u' ')
            ++i;
        const size_t start = i;
        while (i < Text.size() && Text[i] != u' ')
            ++i;
        if (i > start)
            words.push_back(Text.substr(start, i - start));
    }
    return words;
}

// The first element with the tag in document order after Root.
TElement* FirstByTag(TElement& Root, plat::StringView Tag)
{
    for (TQzNode* n = Root.NextNode(); n; n = n->NextNode())
        if (n->Tag() == Tag)
            if (auto* e = dynamic_cast<TElement*>(n))
                return e;
    return nullptr;
}

// Sides are numbered as the entries of PageMargins are: top, right, bottom, left.
TMeasure PageMargin(TElementStyle& S, int Side)
{
    switch (Side) {
    case 0:
        return S.MarginTop();
    case 1:
        return S.MarginRight();
    case 2:
        return S.MarginBottom();
    default:
        return S.MarginLeft();
    }
}

} // namespace

// The page rules are matched against a temporary "@page" element added to the document. TFree
// deletes it on leaving the scope, even when Fn throws, so Fn must not keep the style it is given.
void TQzDocument::WithPageStyle(const std::function<void(TElementStyle&)>& Fn)
{
    TElement* page = CreateElement(u"@page");
    Add(page);
    struct TFree {
        TQzDocument* Doc;
        TElement* Page;
        ~TFree() { Doc->DeleteChild(Page); }
    } free { this, page };
    page->CalcStyle(*Styles);
    if (TElementStyle* s = page->Style())
        Fn(*s);
}

// Returns false and leaves MM as it was when the text gives an automatic length. Otherwise pixels
// become millimetres: 96 pixels at 96 dpi and scale 1 give 25.4, or 25 when rounded.
bool TQzDocument::LengthToMM(const plat::String& Text, float Scale, bool Round, float& MM)
{
    TMeasure m;
    m.Init(Style());
    m.Parse(Text);
    if (m.GetAuto())
        return false;
    const float dpi = float(Surface && Surface->DPI() > 0 ? Surface->DPI() : 96);
    const float mm = m.AsPixels() * 25.4f * Scale / dpi;
    MM = Round ? std::round(mm) : mm;
    return true;
}

// Takes a named size or up to two lengths, then an optional orientation word. After a name, the
// orientation is looked for in the second word; after two lengths, as in "200mm 100mm landscape",
// next is 2 and it is the third. Empty text changes nothing, the orientation included.
void TQzDocument::ApplySizeText(const plat::String& Text, float Scale, bool Round)
{
    const std::vector<plat::String> words = Words(Text);
    if (words.empty())
        return;
    size_t next = 1;
    if (const TPageSize* named = FindPageSize(words[0])) {
        PageWidthMM = float(named->Width);
        PageHeightMM = float(named->Height);
    } else if (LengthToMM(words[0], Scale, Round, PageWidthMM) && words.size() > 1) {
        LengthToMM(words[1], Scale, Round, PageHeightMM);
        next = 2;
    }
    FOrientation = next < words.size() && words[next] == u"landscape" ? coLandscape : coPortrait;
}

void TQzDocument::ParsePageSize(const plat::String& Text)
{
    ApplySizeText(Text, 1, true);
}

TCSSOrientation TQzDocument::Orientation()
{
    if (!OrientationResolved) {
        // Set before the style is computed, so that a call coming back here meanwhile returns
        // FOrientation instead of starting over.
        OrientationResolved = true;
        WithPageStyle([](TElementStyle& S) { (void)S.PageSize(); });
    }
    return FOrientation;
}

// CustomPageSize replaces the size of the page rules, and CustomOrientation, applied last,
// overrides the orientation either of them gave.
void TQzDocument::GetPageBounds(TCSSOrientation CustomOrientation, const plat::String& CustomPageSize, float)
{
    // The page rules must be read with the print styles in force. BeginPaging has set the medium
    // already and skips this.
    if (Media() != cmPrint) {
        SetMedia(cmPrint);
        Paged = true;
        RecalcStyles();
    }
    WithPageStyle([&](TElementStyle& S) {
        const plat::String size = CustomPageSize.empty() ? plat::Trim(S.PageSize()) : CustomPageSize;
        if (!size.empty()) {
            ApplySizeText(size, Surface ? SurfaceScale(*Surface) : 1, false);
            if (!CustomPageSize.empty() && CustomOrientation == coDefault
                && S.RunningBlock().find(u"landscape") != plat::String::npos)
                FOrientation = coLandscape;
            if (plat::Trim(size) == u"fit")
                FitInOnePage = true;
        }
    });
    if (CustomOrientation != coDefault)
        FOrientation = CustomOrientation;
    // Swaps only a size that is still upright: 210 x 297 becomes 297 x 210, while a size already
    // given as 297 x 210 stays.
    if (FOrientation == coLandscape && PageHeightMM > PageWidthMM)
        std::swap(PageWidthMM, PageHeightMM);
    ReserveRunningRoom(false);
}

void TQzDocument::CalcPageMargins()
{
    // Each page starts again from the defaults, which undoes what running elements, footnotes or
    // TopOffset added to the margins of the page before.
    for (int& m : PageMargins)
        m = 15;
    WithPageStyle([&](TElementStyle& S) {
        const int props[4] = { cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft };
        // Only a margin the page style holds itself replaces the default.
        for (int i = 0; i < 4; ++i)
            if (S.Present(props[i]) && S.FindOwnProp(props[i])) {
                TMeasure m = PageMargin(S, i);
                PageMargins[i] = m.AsIntPixels();
            }
    });
    // The section's list overrides the page rules word by word from the top margin clockwise.
    // Missing words are not filled in as in CSS shorthand: two words set top and right only.
    if (CurrentSection && CurrentSection->HasAttribute(u"margins")) {
        const std::vector<plat::String> words = Words(CurrentSection->GetAttribute(u"margins"));
        for (size_t i = 0; i < 4 && i < words.size(); ++i) {
            TMeasure m;
            m.Init(Style());
            m.Parse(words[i]);
            PageMargins[i] = m.AsIntPixels();
        }
    }
    // Must come last, since it only raises margins: a header 60 pixels high turns a top margin of
    // 15 into 60, and an assignment after it would lose that room.
    ReserveRunningRoom(true);
}

void TQzDocument::BeginPaging(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int)
{
    SetMedia(cmPrint);
    PagedBoxes = {};
    FitInOnePage = AFitInOnePage;
    // NextPage counts up before it does anything else, so the first page becomes 0.
    Page = -1;
    ForcedPage = 0;
    ForcedBreaks = 0;
    PageWidthMM = APageWidthMM;
    PageHeightMM = APageHeightMM;
    Styles->Parse(u".footnote:before {display: inline}");
    Styles->TestMediaSets(Media(), ClientWidth, DeviceWidth, ClientHeight);

    CurrentSection = FirstByTag(*this, u"doc-section");
    if (auto* section = dynamic_cast<TPageBreakElement*>(CurrentSection))
        section->FirstPage = 0;
    GetPageBounds(coDefault, CurrentSection ? CurrentSection->GetAttribute(u"size") : plat::String(), 4);
    // A width given by the caller wins over the sizes GetPageBounds found, but the orientation
    // found there still turns the page.
    if (APageWidthMM != 0) {
        PageWidthMM = APageWidthMM;
        PageHeightMM = APageHeightMM;
        if (FOrientation == coLandscape && PageWidthMM < PageHeightMM)
            std::swap(PageWidthMM, PageHeightMM);
    }
    // With no size from the caller, the section or the page rules, the page is A4.
    if (PageWidthMM == 0) {
        const bool landscape = FOrientation == coLandscape;
        PageWidthMM = landscape ? 297 : 210;
        PageHeightMM = landscape ? 210 : 297;
    }

    const float scale = SurfaceScale(*Surface);
    const float dpi = float(Surface->DPI() > 0 ? Surface->DPI() : 96);
    // At 96 dpi and scale 1, 210 mm is 793.7 and becomes 794 pixels; at scale 2 it becomes 397.
    PageWidthPixels = float(RoundPx(PageWidthMM * dpi / (scale * 25.4f)));
    PageHeightPixels = float(RoundPx(PageHeightMM * dpi / (scale * 25.4f)));
    Paged = true;
    ClientWidth = RoundPx(PageWidthPixels - float(PageMargins[1] + PageMargins[3]));
    ClientHeight = RoundPx(PageHeightPixels - float(PageMargins[0] + PageMargins[2]));

    RecalcStyles();
    CalcSize(plat::TRect { 0, 0, RoundPx(float(DPI()) * float(ClientWidth) / 96),
        RoundPx(float(DPI()) * float(ClientHeight) / 96) });

    Surface->BeginPaging(PageWidthMM, PageHeightMM, Surface->DPI() > 0 ? Surface->DPI() : 96);
    // The size the surface reports replaces the one computed above, and FitOnePage and the page
    // layouts work from it.
    TakeSurfacePageSize();
    if (FitInOnePage)
        FitOnePage();
    PageOrientation = coDefault;
    PrepareFirstPage();
}

// The surface counts in its own pixels; dividing by the scale gives layout pixels.
void TQzDocument::TakeSurfacePageSize()
{
    const float scale = SurfaceScale(*Surface);
    PageWidthPixels = float(Surface->PageWidthPixels()) / scale;
    PageHeightPixels = float(Surface->PageHeightPixels()) / scale;
}

// A paged layout stops at the page's bottom, so the height that must fit
// is measured by unpaged layouts of the whole document.
void TQzDocument::FitOnePage()
{
    const float dpi = float(Surface->DPI() > 0 ? Surface->DPI() : 96);
    // At 96 dpi a document 1200 pixels high measures 317.5 mm, too tall for a page of 297 mm.
    const auto tooTall = [&] { return float(DocumentHeight) * 25.4f / dpi > PageHeightMM; };
    Paged = false;
    CalcSize(Surface->PageWidthPixels(), Surface->PageHeightPixels());
    // Each step takes 5% off the zoom, and styles and layout are redone to measure again. Starting
    // from 1, at most 14 steps are made, ending near 0.49; a document still too tall then simply
    // runs on to further pages.
    while (ContentZoom > 0.5f && tooTall()) {
        ContentZoom *= 0.95f;
        RecalcStyles();
        CalcSize(Surface->PageWidthPixels(), Surface->PageHeightPixels());
    }
    Paged = true;
}

// The layout state every page starts from: the root flow holds the boxes,
// and nothing is printed yet.
void TQzDocument::PrepareFirstPage()
{
    ViewRect.Top = MarginTop;
    ViewRect.Bottom = ViewRect.Top + float(ClientHeight);
    CalcStyle(*Styles);
    if (RootFlow)
        RootFlow->Reset();
    else
        RootFlow = std::make_unique<TFlow>(this);
    SetPageInnerSize();
    CalcBoxes(RootFlow.get());
    BeforeCalcLayout();
    // What was noted before CalcBoxes ran is dropped.
    PagedBoxes = {};
}

void TQzDocument::SetPageInnerSize()
{
    InnerWidth = PageWidthPixels - OuterDeltaX() - InnerDeltaX() - float(PageMargins[1] + PageMargins[3]);
    InnerHeight = PageHeightPixels - OuterDeltaY() - InnerDeltaY() - float(PageMargins[0] + PageMargins[2]);
}

// Lays out and paints one page, and tells whether another must follow. BeginPaging has to run
// first.
bool TQzDocument::NextPage(int TopOffset)
{
    // Breaks are counted on from the last page's total, but reach ForcedPage only at the end, so
    // MatchesPage sees one value throughout the page.
    ForcedBreaks = ForcedPage;
    ++Page;
    // The first page needs no NewPage. For later ones the wanted size is handed over first, then
    // read back as the surface settled it.
    if (Page > 0) {
        Surface->SetPageWidthMM(PageWidthMM);
        Surface->SetPageHeightMM(PageHeightMM);
        Surface->NewPage(PageOrientation);
        TakeSurfacePageSize();
        PageWidthMM = Surface->PageWidthMM();
        PageHeightMM = Surface->PageHeightMM();
        ClientWidth = RoundPx(PageWidthPixels - float(PageMargins[1] + PageMargins[3]));
        ClientHeight = RoundPx(PageHeightPixels);
    }
    if (OnNewPage && !OnNewPage(this, Page))
        return false;
    CalcPageMargins();
    // Added to freshly computed margins, so it does not pile up from page to page.
    PageMargins[2] += TopOffset;
    // The page's footnotes raise its bottom as the layout meets them; those
    // of an earlier layout (the first one of BeginPaging) are not this
    // page's.
    FootNotes.clear();

    // Everything starts out marked as drawn, and the layout takes the mark from what does not fit.
    // A mark still on the document afterwards means that nothing is left to print.
    if (PagingMarksAll)
        SetFlag(efCompletelyDrawn, true, false, true, nullptr);
    else
        MarkPageDrawn(*this);
    PageOverflow = false;
    PageHasContent = false;
    LayOutPage();
    // PaintFixedElements paints only boxes noted here, so the list must hold those of this page's
    // painting alone.
    FixedDue.clear();
    PaintPage();
    FixedDue.clear();

    if (Flags.Contains(efCompletelyDrawn) || !PageOverflow)
        return false;
    ForcedPage = ForcedBreaks;
    // A bottom margin larger than the page leaves no room for content, so paging ends: a height of
    // 1123 with a margin of 1200 gives -77.
    return RoundPx(PageHeightPixels) - PageMargins[2] >= 0;
}

// Only what an earlier page's layout reached can have lost the mark: the
// elements of the blocks from each unfinished flow's first block not yet
// printed up to the furthest block that layout examined. A table pages its
// rows its own way and is marked whole.
void TQzDocument::MarkPageDrawn(TElement& E)
{
    const TBaseElementStyle* s = E.BaseStyle();
    if (s && (s->Display() == dsTable || s->Display() == dsInlineTable)) {
        E.SetFlag(efCompletelyDrawn, true, false, true, nullptr);
        return;
    }
    E.Flags.Include(efCompletelyDrawn);
    TFlow* f = E.SelfFlow.get();
    if (!f)
        return;
    // The end block itself is not visited, and the walk never passes the flow's last block.
    // Skipping E's own blocks prevents endless recursion, and elements that still carry the mark
    // are not entered.
    for (TQzLineBlock *b = f->FirstNonPrintedBlock, *end = f->WalkedEnd(); b && b != end;
         b = b == f->LastBlock ? nullptr : b->NextBlock())
        if (b->E && b->E != &E && !b->E->Flags.Contains(efCompletelyDrawn))
            MarkPageDrawn(*b->E);
}

void TQzDocument::LayOutPage()
{
    // The lock is recursive, so layout code on the same thread may take it again.
    std::lock_guard<std::recursive_mutex> guard(LayoutLock);
    // The root's top margin, with the first child's it took in, is the
    // first page's: a later page is the root going on, from its top. A
    // negative one kept would lift every later page's first lines out of
    // it.
    if (Page > 0 && MarginTop != 0) {
        MarginTop = 0;
        if (TBaseElementStyle* s = BaseStyle())
            s->GeneralProps.Include(cgMargin);
    }
    SetPageInnerSize();
    // The box starts at 0, 0; PaintPage brings in the left and top margins.
    FOuterRect = { 0, 0, PageWidthPixels - float(PageMargins[1] + PageMargins[3]),
        PageHeightPixels - float(PageMargins[0] + PageMargins[2]) };
    CalcRects();
    FContainer = this;
    LayOutAndPosition();
    SetChanged(false);
    SetNeedRecalc(false);
}

void TQzDocument::PaintPage()
{
    const float scale = SurfaceScale(*Surface);
    // The first rectangle is the area inside the margins in layout pixels, the second the whole
    // page in surface pixels: a width of 794 at scale 2 gives 1588.
    Draw(nullptr,
        plat::TRect { PageMargins[3], PageMargins[0], RoundPx(PageWidthPixels) - PageMargins[1],
            RoundPx(PageHeightPixels) - PageMargins[2] },
        plat::TRect { 0, 0, RoundPx(PageWidthPixels * scale), RoundPx(PageHeightPixels * scale) }, 0, 0, 0);
}

void TQzDocument::EndPaging()
{
    PagedBoxes = {};
    Surface->EndPaging();
}

// Selector 0 matches every page and 1 the page numbered FirstPage. Other positive values are
// compared with ForcedPage + 1, not with the printed page number: 3 matches while ForcedPage is 2.
bool TElement::MatchesPage(int FirstPage)
{
    TElementStyle* s = Style();
    const int sel = s ? s->Page() : 0;
    TQzDocument* doc = Document;
    if (sel == 0 || !doc)
        return true;
    const int page = doc->Page;
    if (sel == 1)
        return page == FirstPage;
    if (sel == doc->ForcedPage + 1)
        return true;
    // Answers by the mark as the latest layout or marking left it.
    const bool last = doc->Flags.Contains(efCompletelyDrawn);
    switch (sel) {
    case -9991:
        return last;
    case -9994:
        return !last;
    case -9992:
        // Counted from FirstPage as 1, so with FirstPage 0 page 0 is odd and page 1 even.
        return (page - FirstPage + 1) % 2 != 0;
    case -9993:
        return (page - FirstPage + 1) % 2 == 0;
    default:
        // Other negative values match from that forced page on: -3 holds once ForcedPage is 2 or
        // more. A positive one that got here matches nothing.
        return sel < 0 && doc->ForcedPage + 1 >= -sel;
    }
}

} // namespace qz
