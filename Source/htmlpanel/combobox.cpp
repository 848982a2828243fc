/*
 * Shows one HTML document as the drop-down list of an owner-drawn combo and a second one as its
 * closed field. The combo's items are mere placeholders: CreatePageDocument lays out the page and
 * picks their number and height so that the list is as high as the page. Mouse input on the list
 * goes to the page document, whose click handler stores the chosen element in Selected, a pointer
 * that must be cleared before that document is replaced. The colour combo generates both HTML
 * texts, reads Selected when the combo changes, and rewrites the swatch's background colour in the
 * field's text.
 */
#include "htmlpanel/combobox.h"

#include <cmath>

#include "htmlcss/style/elementstyle.h"
#include "htmldraw/document/global.h"
#include "platform/core/muldiv.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

using plat::MulDiv;

int CeilInt(double v) { return int(std::ceil(v - 1e-9)); }

void DrawDocInto(TQzDocument& D, TQzBitmapDX& Target, const plat::TRect& R) { DrawControlDocument(D, Target, R, R); }

} // namespace

TQzComboBox::TQzComboBox(plat::IWindowHost* AHost)
    : TQzOwnerDrawCombo(AHost)
{
    DropDownCount = 30;
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    // Images is looked up at each call, so it may be set after construction; without it the result
    // is empty.
    ImageSources.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
}

TQzComboBox::~TQzComboBox()
{
    FDestroying = true;
    // Selected points into the page document and the list windows show its picture, so the pointer
    // and the windows go before the documents.
    Selected = nullptr;
    FList.reset();
    FClosedList.reset();
    FDoc.reset();
    FComboDoc.reset();
}

TQzBytes TQzComboBox::DefaultGetImage(const plat::String& Url) { return ResolveControlImage(irComboBox, Url, ImageSources); }

// ---- Loading and DPI ----

void TQzComboBox::BindChangeEvents()
{
    fHTML.OnChange = [this] { HTMLChanged(); };
    fComboHTML.OnChange = [this] { ComboHTMLChanged(); };
}

void TQzComboBox::ApplyDPISizes()
{
    // Computed from the sizes saved in Loaded, not from the current ones, so a second call does
    // not scale twice: 100 at 144 DPI is 150 each time.
    FWidth = int(std::lround(double(FInitialWidth) * FCurrentDPI / 96));
    FDropDownWidth = MulDiv(FInitialDropDownWidth, FCurrentDPI, 96);
    // The platform's owner-drawn combo takes its height from the edit
    // part's item height, whatever Height was set to.
    int h = 0;
    MeasureItem(-1, h);
    FHeight = h + 6;
    if (FWindow) {
        FWindow->SetSize(FWidth, FHeight);
        Invalidate();
    }
}

void TQzComboBox::Loaded()
{
    // Keeps SetParent from starting a second load while this one runs.
    FInLoaded = true;
    // The unscaled sizes must be saved before ApplyDPISizes overwrites them; a saved width other
    // than 0 also tells SetParent that loading has been done.
    FInitialWidth = FWidth;
    FInitialDropDownWidth = FDropDownWidth;
    ApplyDPISizes();
    CreatePageDocument();
    CreateComboDocument();
    // Bound after the first builds, so texts set before loading are only stored and do not each
    // build a document.
    BindChangeEvents();
    FLoaded = true;
    FInLoaded = false;
}

void TQzComboBox::SetParent(plat::IHostWindow* Parent)
{
    TQzOwnerDrawCombo::SetParent(Parent);
    // Controls made in code are loaded when they get their parent.
    if (Parent && !FInLoaded && FInitialWidth == 0)
        Loaded();
}

void TQzComboBox::ChangeScale(int M, int D)
{
    TQzOwnerDrawCombo::ChangeScale(M, D);
    if (FLoaded) {
        // Documents take scale and DPI while they are built, so both are made anew after the base
        // class has handled the change.
        CreatePageDocument();
        CreateComboDocument();
        // The height follows the edit part's new item height.
        int h = 0;
        MeasureItem(-1, h);
        FHeight = h + 6;
        if (FWindow)
            FWindow->SetSize(FWidth, FHeight);
        Invalidate();
    }
}

// ---- Documents ----

void TQzComboBox::CreatePageDocument()
{
    // The element belongs to the document freed on the next line.
    Selected = nullptr;
    FDoc.reset();
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->OnClick = [this](plat::TObject* Sender) {
        if (auto* e = dynamic_cast<TElement*>(Sender))
            PageElementClick(e);
    };
    d->OnElementEnter = [this](TElement* e) { PageElementEnter(e); };
    d->OnGetImage = [this](TQzDocument*, const plat::String& u, TElement*) { return DefaultGetImage(u); };
    d->DefaultBackgroundColor = 0xFFFFFFFF;
    d->Control = this;
    d->Parse(fHTML.Text());
    d->OnRepaint = [this](plat::TObject*) {
        FListMode = true;
        if (FList)
            FList->Invalidate();
    };
    const float sf = float(FCurrentDPI) / 96.0f;
    d->Surface->SetScaleFactor(sf);
    d->SetDPI(FCurrentDPI);
    d->CalcSize(plat::TRect(0, 0, 1000, 0));
    // The list is never narrower than the closed field.
    FDropDownWidth = std::max(FWidth, FDropDownWidth);
    d->CalcSize(plat::TRect(0, 0, MulDiv(FDropDownWidth, FCurrentDPI, 96), 0));
    // The document's height is unscaled, the item height is in pixels: 140 at 144 DPI gives 210.
    const int a = CeilInt(d->CalcHeight() * FCurrentDPI / 96.0);
    FDoc = std::move(d);
    // A page over 210 pixels is spread over two items, each half as high and rounded up: 301 gives
    // two of 151, so the list may be a pixel too high but never cuts the page. A lower page gets
    // one item of its full height.
    if (a > 210) {
        FListItemHeight = CeilInt(a / 2.0);
        // Texts and heights are removed and added in pairs, since both vectors are read by the
        // same index.
        while (Count() > 2)
            FItems.erase(FItems.begin()), FItemHeights.erase(FItemHeights.begin());
        while (Count() < 2)
            FItems.push_back(u"z"), FItemHeights.push_back(-1);
    } else {
        while (Count() > 1)
            FItems.erase(FItems.begin() + 1), FItemHeights.erase(FItemHeights.begin() + 1);
        if (Count() < 1)
            FItems.push_back(u"z"), FItemHeights.push_back(-1);
        FListItemHeight = a;
    }
    // Going from two items to one would leave index 1 pointing past the end.
    if (FItemIndex >= Count())
        FItemIndex = -1;
    // Must follow the choice of FListItemHeight, which MeasureItem answers for each list item.
    RemeasureItems();
}

void TQzComboBox::CreateComboDocument()
{
    FComboDoc.reset();
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->Control = this;
    d->OnGetImage = [this](TQzDocument*, const plat::String& u, TElement*) { return DefaultGetImage(u); };
    d->DefaultBackgroundColor = 0xFFFFFFFF;
    d->Parse(fComboHTML.Text());
    d->OnRepaint = [this](plat::TObject*) { Invalidate(); };
    d->Surface->SetScaleFactor(float(FCurrentDPI) / 96.0f);
    d->SetDPI(FCurrentDPI);
    // No size is calculated here; DrawItem lays the field out once it knows the width.
    FComboDoc = std::move(d);
}

void TQzComboBox::HTMLChanged()
{
    CreatePageDocument();
    if (FList) {
        // The new page may have changed the number and height of the items, so an open list is
        // resized from them before it is redrawn.
        FList->SetSize(ListScreenRect().Width(), ListScreenRect().Height());
        FList->Invalidate();
    }
}

void TQzComboBox::ComboHTMLChanged()
{
    CreateComboDocument();
    Invalidate();
}

bool TQzComboBox::IsSelectable(TElement* Element) { return Element && !Element->GetAttribute(u"id").empty(); }

void TQzComboBox::PageElementClick(TElement* Element)
{
    // A click on an element without an id leaves an earlier choice as it was.
    if (Element && !Element->GetAttribute(u"id").empty())
        Selected = Element;
}

void TQzComboBox::PageElementEnter(TElement*) { }

// ---- Measuring and drawing ----

void TQzComboBox::MeasureItem(int Index, int& Height)
{
    // List items share the height found from the page; a negative index asks for the closed field,
    // whose height follows the font.
    if (Index >= 0) {
        Height = FListItemHeight;
        return;
    }
    int n;
    // Up to 96 DPI the font height counts, above it the font size. A height of -12 at 96 DPI gives
    // 13, plus 35 percent rounded to 5, so 18; a size of 9 at 144 DPI gives 18 plus 6, so 24.
    if (FCurrentDPI <= 96) {
        const int fh = MulDiv(FontHeight(), 96, FCurrentDPI);
        n = fh < 0 ? -fh + 1 : fh;
    } else
        n = int(std::lround(std::abs(FFontSize) * FCurrentDPI / 72.0));
    Height = n + MulDiv(n, 35, 100);
}

void TQzComboBox::DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates, TQzBitmapDX& Target)
{
    if (!FDropped || Index < 0) {
        if (!FComboDoc)
            return;
        // Compares in pixels and lays out again only when the field's width differs, so ordinary
        // repaints reuse the layout.
        if (int(std::lround(FComboDoc->CalcWidth() * FComboDoc->Surface->ScaleFactor())) != Rect.Width())
            FComboDoc->CalcSize(plat::TRect(0, 0, Rect.Width(), Rect.Height()));
        DrawDocInto(*FComboDoc, Target, Rect);
        return;
    }
    // The page shows also while no item is selected: the platform's list
    // would draw nothing then, and an unpainted page takes no clicks.
    // The page spans both items: the first one draws it whole.
    if (!FDoc || Index > 0)
        return;
    // Uses the page's height, not the item's, and starts at 0: a page of 301 pixels drawn for the
    // first item of 151 reaches over the second as well.
    const plat::TRect r(Rect.Left, 0, Rect.Right, int(std::lround(FDoc->CalcHeight() * FCurrentDPI / 96.0)));
    DrawDocInto(*FDoc, Target, r);
    FListMode = false;
}

void TQzComboBox::Resize()
{
    if (FComboDoc)
        FComboDoc->SetChanged(true);
    Invalidate();
}

void TQzComboBox::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    TQzOwnerDrawCombo::MouseMove(Shift, X, Y);
    if (!FComboDoc)
        return;
    // The field document is drawn from the edit part's corner, so its coordinates start there.
    const plat::TRect r = EditRect();
    FComboDoc->OnMouseMove(X - r.Left, Y - r.Top, Shift);
    if (FComboDoc->NeedRepaint)
        Invalidate();
}

void TQzComboBox::MouseLeave()
{
    TQzOwnerDrawCombo::MouseLeave();
    if (FComboDoc)
        FComboDoc->OnMouseMove(-1000, -1000, {});
    Invalidate();
}

// ---- The list window ----

void TQzComboBox::DropDown()
{
    // A choice left from an earlier opening must not be applied to this one.
    Selected = nullptr;
    // No point in the list equals -1, so the first move reaches the document even at 0, 0.
    LastX = LastY = -1;
    TQzOwnerDrawCombo::DropDown();
}

void TQzComboBox::ListCreated(plat::IHostWindow& List) { AddHook(List); }

void TQzComboBox::AddHook(plat::IHostWindow&) { FHooked = true; }

TElement* TQzComboBox::PageElementAt(int X, int Y)
{
    if (!FDoc)
        return nullptr;
    TElement* e = FDoc->GetElementAt(X, Y, u"", u"");
    // Hit testing can end at a text node, but ids sit on elements, so the text's parent stands for
    // it.
    if (e && e->IsText())
        e = e->Parent();
    return e;
}

bool TQzComboBox::ListMouseMove(plat::TShiftState Shift, int X, int Y)
{
    if (!FHooked)
        return false;
    // Moves reported again at the same point are not passed on, though they still count as
    // handled.
    if (FDoc && (X != LastX || Y != LastY)) {
        FDoc->OnMouseMove(X, Y, Shift);
        if (FDoc->NeedRepaint && FList)
            FList->Invalidate();
    }
    LastX = X, LastY = Y;
    return true;
}

bool TQzComboBox::ListMouseButton(bool Down, bool Double, plat::TShiftState Shift, int X, int Y)
{
    if (!FHooked || !FDoc)
        return false;
    // The document gets the left button as held for presses and releases alike.
    Shift.Include(plat::ssLeft);
    // A click handler may destroy this control. The local copy keeps the flag readable afterwards,
    // and it is checked before any member is used again.
    const std::shared_ptr<bool> alive = FAlive;
    // A double click is passed on as one complete press and release.
    if (Double) {
        FDoc->OnMouseDown(X, Y, true, Shift);
        FDoc->OnMouseDown(X, Y, false, Shift);
    } else
        FDoc->OnMouseDown(X, Y, Down, Shift);
    if (!*alive)
        return true;
    LastX = X, LastY = Y;
    TElement* e = PageElementAt(X, Y);
    if (FList && FDoc->NeedRepaint)
        FList->Invalidate();
    // True only over an element without an id; a choice and an empty spot both give false.
    return e && !IsSelectable(e);
}

// ---- The colour combo ----

namespace {

// Each row becomes one line of ten cells in the page. The digits are RRGGBB without the #, which
// PaletteHTML adds.
constexpr const char16_t* kPalette[6][10] = {
    { u"FFFFFF", u"000000", u"EEECE1", u"1F497D", u"4F81BD", u"C0504D", u"9BBB59", u"8064A2", u"4BACC6", u"F79646" },
    { u"F2F2F2", u"7F7F7F", u"DDD9C3", u"C6D9F0", u"DBE5F1", u"F2DCDB", u"EBF1DD", u"E5E0EC", u"DBEEF3", u"FDEADA" },
    { u"D8D8D8", u"595959", u"C4BD97", u"8DB3E2", u"B8CCE4", u"E5B9B7", u"D7E3BC", u"CCC1D9", u"B7DDE8", u"FBD5B5" },
    { u"BFBFBF", u"3F3F3F", u"938953", u"548DD4", u"95B3D7", u"D99694", u"C3D69B", u"B2A2C7", u"92CDDC", u"FAC08F" },
    { u"A5A5A5", u"262626", u"494429", u"17365D", u"366092", u"953734", u"76923C", u"5F497A", u"31859B", u"E36C09" },
    { u"7F7F7F", u"0C0C0C", u"1D1B10", u"0F243E", u"244061", u"632423", u"4F6128", u"3F3151", u"205867", u"974806" },
};
constexpr const char16_t* kStandard[10]
    = { u"C00000", u"FF0000", u"FFC000", u"FFFF00", u"92D050", u"00B050", u"00B0F0", u"0070C0", u"002060", u"7030C0" };

constexpr const char16_t* kCRLF = u"\r\n";

} // namespace

plat::String TQzColorCombo::PaletteHTML()
{
    plat::String s;
    auto line = [&s](const plat::String& l) { s += l + kCRLF; };
    // The ids tie this page to ApplySelection, which tells "auto", "c" and "other" apart. All
    // colour cells share "c", as their colour is read from the style. Without an id an element
    // cannot be chosen.
    line(u"<div class=\"colors auto\" id=\"auto\"><div style=\"width: 14px; height: 14px; background-color: #000\"/>Auto</div>");
    line(u"<div class=\"title\">Theme colors</div>");
    for (int row = 0; row < 6; ++row) {
        line(u"<div class=\"colors colors2\">");
        for (const char16_t* c : kPalette[row])
            line(u"<div style=\"background-color: #" + plat::String(c) + u"\" id=\"c\"" + (row == 0 ? u"></div>" : u"/>"));
        line(row == 0 ? u" </div>" : u"</div>");
    }
    line(u"<div class=\"title\">Standard colors</div>");
    line(u"<div class=\"colors colors2\">");
    for (const char16_t* c : kStandard)
        line(u"<div style=\"background-color: #" + plat::String(c) + u"\" id=\"c\"/>");
    line(u"</div>");
    line(u"<br/>");
    line(u"<div class=\"auto colors2\" id=\"other\" style=\"border: solid #eee 1px; border-radius: 3px\">Other colors...</div>");
    return s;
}

plat::String TQzColorCombo::PaletteCSS()
{
    // The dead "aborder-width" stays: pages written for the palette may
    // have copied it, and it changes nothing.
    return plat::String(u".colors div {float: left; border: solid silver 1px; width: 12px; height: 12px; margin: 0px 2px;}")
        + kCRLF
        + u" .colors div:hover {z-index: 2; border-color: orange; aborder-width: 2px; box-shadow: 0px 0px 2px orange; }"
        + kCRLF + u" .colors2 div {margin-top: -1px; margin-bottom: -1px}" + kCRLF + u" .colors2 {clear: both}" + kCRLF
        + u" .title {clear: both; background: #dde7ee; color: navy; font-size: 13px; font-family: 'Arial'; padding: 2px 3px; "
          u"margin: 2px 0px}"
        + kCRLF + u" .auto {color: navy; font-size: 13px; font-family: 'Arial'; padding: 3px 3px}" + kCRLF
        + u" .auto:hover {background: linear-gradient(to bottom, #fff6d4, #ffe08c)}";
}

plat::String TQzColorCombo::SwatchHTML()
{
    // The swatch's inline style holds the text's only "background-color". SetSelectedColor
    // replaces the first one it finds, so adding another in the style block above it would turn
    // the change on that rule instead.
    return plat::String(u"<style>") + kCRLF
        + u".colors div {float: left; border: solid silver 1px; width: 12px; height: 12px; margin: -2px 2px 0px 2px;}" + kCRLF
        + u".auto {color: navy; font-size: 13px; font-family: 'Arial'; padding: 3px 3px}" + kCRLF + u"</style>" + kCRLF
        + u"<div class=\"colors auto\"><div style=\"width: 14px; height: 13px; background-color: lime; margin-right: "
          u"5px;\"></div>Color</div>";
}

plat::String TQzColorCombo::ColorText(uint32_t C)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    plat::String s = u"#";
    auto byte = [&s](uint32_t b) {
        s += hex[(b >> 4) & 15];
        s += hex[b & 15];
    };
    // CSS puts alpha last, while the value holds it first: 0xFF1F497D becomes #1f497d and
    // 0x801F497D becomes #1f497d80. An opaque colour leaves the alpha out.
    byte(C >> 16), byte(C >> 8), byte(C);
    if ((C >> 24) != 0xFF)
        byte(C >> 24);
    return s;
}

TQzColorCombo::TQzColorCombo(plat::IWindowHost* AHost)
    : TQzComboBox(AHost)
    , FColorCSS(PaletteCSS())
    , FColorHTML(PaletteHTML())
{
    FDropDownWidth = int(std::lround(190.0 * FCurrentDPI / 96));
    FWidth = int(std::lround(60.0 * FCurrentDPI / 96));
    TabStop = false;
    SetHTML(u"<style>" + FColorCSS + u"</style>" + FColorHTML);
    SetComboHTML(SwatchHTML());
}

void TQzColorCombo::EnsureItem()
{
    if (Count() == 0)
        AddItem(u"Z");
    // Building the page can leave the index at -1, so it is put back to the first item after
    // loading and after each new parent.
    FItemIndex = 0;
}

void TQzColorCombo::Loaded()
{
    TQzComboBox::Loaded();
    EnsureItem();
}

void TQzColorCombo::SetParent(plat::IHostWindow* Parent)
{
    TQzComboBox::SetParent(Parent);
    if (Parent && !FDestroying)
        EnsureItem();
}

void TQzColorCombo::Change()
{
    // The colour is stored before the base class reports the change, so a handler already reads
    // the new one. Without a clicked element the colour stays.
    if (Selected)
        ApplySelection(Selected);
    TQzComboBox::Change();
}

void TQzColorCombo::ApplySelection(TElement* Element)
{
    const plat::String id = Element->GetAttribute(u"id");
    if (id == u"c") {
        // The cell's computed background is the colour, so the page needs no separate table of
        // values.
        if (TElementStyle* s = Element->Style())
            SetSelectedColor(s->BackgroundColor());
    } else if (id == u"auto")
        SetSelectedColor(0xFF000000);
    else if (id == u"other") {
        // The dialog starts from the current colour. Cancelling keeps it, and a picked colour is
        // made opaque.
        uint32_t c = FSelectedColor;
        if (FHost.ChooseColor(c))
            SetSelectedColor(c | 0xFF000000u);
    }
    // Cleared once used, so a later change does not apply the same element again.
    Selected = nullptr;
}

void TQzColorCombo::SetSelectedColor(uint32_t Value)
{
    if (Value == FSelectedColor)
        return;
    FSelectedColor = Value;
    plat::String s = fComboHTML.Text();
    const size_t at = s.find(u"background-color");
    // A field text without the declaration keeps its look, but the new colour is already stored.
    if (at == plat::String::npos)
        return;
    // Replaces the declaration up to and including its semicolon, or to the end of the text if
    // there is none. For 0xFFFF0000, "background-color: lime;" becomes
    // "background-color:#ff0000;", which the next call finds again.
    const size_t semi = s.find(u';', at);
    const size_t end = semi == plat::String::npos ? s.size() : semi + 1;
    s.replace(at, end - at, u"background-color:" + ColorText(Value) + u";");
    fComboHTML.SetText(s);
    // After loading, the text's change event rebuilds the field document; before that the event is
    // not bound, so it is built here.
    if (!FLoaded)
        CreateComboDocument();
    Invalidate();
}

} // namespace qz
