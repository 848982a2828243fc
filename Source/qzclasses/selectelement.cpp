/*
 * Turns the option children of a select into a host control and carries picks back to the markup.
 * AfterParse copies the options into parallel lists, so one index means the same entry in the
 * values, the captions and the control's items. CalcStyle measures the captions, and CalcBoxes
 * then makes the combo or list box if there is none yet and fills it. Layout reads the control's
 * size back through HasIntrinsicSize, and UpdateControls places and shows it. A pick returns
 * through ControlChange, while a document that is paged or has no host paints the chosen caption
 * through DrawInnerElements instead.
 */
#include "qzclasses/selectelement.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmlpars/tree/attributes.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzclasses/fieldcontrols.h"

namespace qz {

namespace {

int RoundInt(float V)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(V));
}

bool IsOption(TQzNode* N)
{
    return N && N->Tag() == u"option";
}

// The rows a drop-down list shows when open.
constexpr int kDropDownRows = 20;

} // namespace

TSelectElement::TSelectElement() = default;

TSelectElement::~TSelectElement() = default;

TQzNodeClass TSelectElement::ClassType() const
{
    return ElementClassOf<TSelectElement>();
}

IQzControl* TSelectElement::Control() const
{
    // Goes by the pointer that is set, not by FIsCombo: CreateControl rereads "size" on each pass
    // but keeps a control that exists. For the same reason at most one of the two pointers is set.
    if (FCombo)
        return FCombo.get();
    return FListBox ? &FListBox->Box() : nullptr;
}

std::vector<TElement*> TSelectElement::Options()
{
    // Looks at the element's own nodes alone, not at what lies deeper inside them.
    std::vector<TElement*> options;
    for (int i = 0; i < Count(); ++i)
        if (TElement* e = ElementCast(GetNode(i)); e && IsOption(e))
            options.push_back(e);
    return options;
}

int TSelectElement::Rows() const
{
    int n = 0;
    // A "size" of 1 gives 1 and so a list box; only a result of 0 makes a drop-down.
    return WholeAttribute(*this, u"size", n) && n > 0 ? n : 0;
}

// ---- Options ----

void TSelectElement::AfterParse()
{
    TBaseInputElement::AfterParse();
    // Starts from nothing, because SetInnerHTML runs this again over new options.
    FSelectedIndex = -1;
    FValues.clear();
    FTexts.clear();
    FIsCombo = Rows() == 0;
    for (TElement* o : Options()) {
        FValues.push_back(o->GetAttribute(u"value"));
        FTexts.push_back(o->InnerHTML());
        // The value is pushed first, so size - 1 is this option's index. With several marked
        // options the last one wins: marks on the second and third of three leave 2.
        if (o->HasAttribute(u"selected"))
            FSelectedIndex = int(FValues.size()) - 1;
    }
}

void TSelectElement::SetInnerHTML(const plat::String& s)
{
    TBaseInputElement::SetInnerHTML(s);
    AfterParse();
    // The width depends on the widest caption, so measuring comes before AdjustWidth. Without a
    // control there is nothing to refresh: CreateControl fills it from the same lists later.
    if (Control()) {
        MeasureItems();
        AdjustWidth();
        FillItems();
    }
}

void TSelectElement::AddString(const plat::String& AName, const plat::String& AKey)
{
    FTexts.push_back(AName);
    FValues.push_back(AKey.empty() ? AName : AKey);
    if (FCombo)
        FCombo->AddItem(AName);
    else if (FListBox)
        FListBox->Box().AddItem(AName);
    // The lists and the control hold the entry by now; only the option element needs a document to
    // create it.
    if (!Document)
        return;
    // Added last, so that the options keep the order of the lists.
    TElement* option = Document->CreateElement(u"option");
    if (!option)
        return;
    Add(option);
    option->SetAttribute(u"value", AKey);
    option->SetInnerText(AName);
}

void TSelectElement::ScrolltoBottom()
{
    // An empty list is left alone, as its last index would be -1.
    if (FListBox && !FListBox->Box().Items().empty())
        FListBox->Box().SetItemIndex(int(FListBox->Box().Items().size()) - 1);
}

void TSelectElement::MeasureItems()
{
    // Reset before the early return, so that a missing font or document leaves 0 and not an
    // outdated width.
    FMaxItemWidth = 0;
    TElementStyle* s = Style();
    TQzFont* font = s ? s->GetFont() : nullptr;
    if (!font || !Document)
        return;
    TQzTextStyle ts;
    for (const plat::String& text : FTexts) {
        const float w = Document->CanvasClass()->MeasureString(text, font, ts, 1, 1, int32_t(text.size()));
        // Rounded up so that a fraction is not cut off: 40.2 counts as 41.
        FMaxItemWidth = std::max(FMaxItemWidth, int(std::ceil(w)));
    }
}

void TSelectElement::FillItems()
{
    if (FCombo) {
        FCombo->SetDropDownCount(kDropDownRows);
        FCombo->SetStyle(csDropDownList);
        FCombo->SetItems(FTexts);
        // A drop-down with no option selected shows its first, as in a
        // browser, and that is its value.
        if (FSelectedIndex == -1 && !FTexts.empty())
            FSelectedIndex = 0;
        if (FSelectedIndex != -1)
            FCombo->SetItemIndex(FSelectedIndex);
        return;
    }
    if (!FListBox)
        return;
    IQzListBox& box = FListBox->Box();
    box.SetItems(FTexts);
    // A multiple list marks every option that has "selected"; FSelectedIndex holds just the last
    // of them and serves the single list. The loop stops at the shorter of the two lists, so an
    // index fits both.
    if (box.MultiSelect()) {
        const std::vector<TElement*> options = Options();
        for (size_t i = 0; i < options.size() && i < FTexts.size(); ++i)
            if (options[i]->HasAttribute(u"selected"))
                box.SetSelected(int(i), true);
    } else if (FSelectedIndex != -1)
        box.SetItemIndex(FSelectedIndex);
}

// ---- Style and boxes ----

bool TSelectElement::CalcStyle(TCSSStyleSheet& Styles)
{
    bool result = TBaseInputElement::CalcStyle(Styles);
    TElementStyle* s = Style();
    if (!s)
        return result;
    if (Document && (Document->Paged || !Document->Control) && GetAttribute(u"border") != u"0" && !HasVisibleBorder(*s)) {
        AddCSS(u"border: solid gray 1px", false, 0);
        // Now, not at some later restyle: the page being printed shows it.
        result = TBaseInputElement::CalcStyle(Styles) || result;
        s = Style();
    }
    // Measured on each style pass, since the font that decides the widths comes from the style.
    MeasureItems();
    // The list box draws a border of its own only when the page's style shows none and "border" is
    // not "0"; otherwise the field would have two, or one it was told to leave out.
    if (FListBox)
        FListBox->Box().SetHasBorder(!(HasVisibleBorder(*s) || GetAttribute(u"border") == u"0"));
    return result;
}

void TSelectElement::CalcBoxes(TFlow* Flow)
{
    // Goes before the base's pass, as it sets ContentWidth and ContentHeight and makes the control
    // that HasIntrinsicSize measures.
    CreateControl();
    TBaseInputElement::CalcBoxes(Flow);
    if (TQzLineBlock* b = FirstRun())
        b->SetAscent((b->LogicalHeight() - 4) * 0.7f + 2);
}

void TSelectElement::CreateControl()
{
    FIsCombo = Rows() == 0;
    TElementStyle* s = Style();
    if (!s)
        return;
    if (s->Present(cspWidth) && !s->Width().GetAuto())
        ContentWidth = float(s->Width().AsIntPixels());
    else
        ContentWidth = float(FMaxItemWidth);
    if (!Control()) {
        if (FIsCombo)
            CreateCombo();
        else
            CreateList();
        // The order matters: items are measured in the control's font, so the font comes before
        // the items, and FitRows needs the items to add up their heights. The host's callback
        // comes last and gets a filled control.
        if (IQzControl* c = Control()) {
            SyncControlFont(*c, *this);
            FillItems();
            FitRows();
            if (Document->AfterControlCreated)
                Document->AfterControlCreated(this, c);
        }
    }
    // Also runs for a control made on an earlier pass. Its height is in device pixels: 30 at a
    // scale of 1.5 makes a ContentHeight of 20.
    if (IQzControl* c = Control()) {
        SyncFontSize();
        ContentHeight = float(RoundInt(float(c->Height()) / FieldScale(*this)));
    }
}

void TSelectElement::CreateCombo()
{
    FCombo = CreateElementControlOf<IQzComboBox>(*this, CComboBoxClass);
    if (!FCombo)
        return;
    // Stays hidden until UpdateControls has given it its place.
    FCombo->Hide();
    FCombo->OnChange = [this](IQzControl&) { ControlChange(); };
    const plat::TRectF inner = InnerRect();
    // The top moves down by a quarter of the font's pixels in whole numbers: 18 gives 4. The combo
    // keeps its own height.
    FCombo->SetBounds(RoundInt(SurfaceLeft() + inner.Left),
        RoundInt(SurfaceTop() + inner.Top) + int(FieldFontPixels(*this)) / 4, RoundInt(ContentWidth),
        FCombo->Height());
    if (GetAttribute(u"border") == u"0")
        FCombo->SetBevel(false);
}

void TSelectElement::CreateList()
{
    std::unique_ptr<IQzListBox> box = CreateElementControlOf<IQzListBox>(*this, CListBoxClass);
    if (!box)
        return;
    const float scale = FieldScale(*this);
    const float px = FieldFontPixels(*this);
    box->Hide();
    box->SetItemHeight(RoundInt(px * scale));
    box->OnClick = [this](IQzControl&) { ControlChange(); };
    box->SetMultiSelect(HasAttribute(u"multiple"));
    // With "size" 4, a 16 pixel font and a scale of 1.5, items are 24 high and the box 96. FitRows
    // may raise that once the captions are in.
    const plat::TRectF inner = InnerRect();
    box->SetBounds(RoundInt(SurfaceLeft() + inner.Left), RoundInt(SurfaceTop() + inner.Top + px / 4),
        RoundInt(ContentWidth), RoundInt(px * float(Rows()) * scale));
    if (GetAttribute(u"border") == u"0")
        box->SetHasBorder(false);
    // The box's ownership moves here, so later code reaches it through FListBox->Box().
    FListBox = std::make_unique<TInternalListBox>(std::move(box));
    // Must be set before FillItems adds items, because each measured height includes a margin that
    // grows with this scale.
    FListBox->SurfaceScale = scale;
}

void TSelectElement::FitRows()
{
    if (!FListBox)
        return;
    // The rows the size asks for show whole: the items are measured by
    // their captions, taller than the font.
    IQzListBox& box = FListBox->Box();
    const int rows = Rows(), n = int(box.Items().size());
    int h = 0;
    // Rows past the last item count as high as that item, and an empty list uses the plain item
    // height. With "size" 4 and items 20 and 30 high the sum is 20 + 30 + 30 + 30 = 110, or 112
    // with a border.
    for (int i = 0; i < rows; ++i)
        h += i < n ? box.ItemRect(i).Height() : (n > 0 ? box.ItemRect(n - 1).Height() : box.ItemHeight());
    // Captions no taller than the font keep the font's rows.
    if (h <= rows * box.ItemHeight())
        return;
    if (box.HasBorder())
        h += 2;
    if (h != box.Height())
        box.SetBounds(box.Left(), box.Top(), box.Width(), h);
}

void TSelectElement::SyncFontSize()
{
    IQzControl* c = Control();
    if (!c)
        return;
    const int points = FieldFontPoints(*this);
    if (c->FontSize() != points)
        c->SetFontSize(points);
}

void TSelectElement::AdjustWidth()
{
    IQzControl* c = Control();
    TElementStyle* s = Style();
    // An explicit width belongs to the page and is not overruled by the captions.
    if (!c || !s || (s->Present(cspWidth) && !s->Width().GetAuto()))
        return;
    const auto scaled = [&](float V) {
        return Document && Document->Surface ? Document->Surface->Scale(V) : RoundInt(V);
    };
    // A toolkit's combo takes more than the platform's 24 pixels for its
    // button and the padding of its entry; the widest item must still show.
    const auto* combo = dynamic_cast<const IQzComboBox*>(c);
    const int room = combo ? combo->ButtonRoom() : 24;
    // The 24 is in CSS pixels and is scaled along with the text, while any other button room is
    // added unscaled. At a scale of 2 and a widest caption of 100, 24 gives 248 and a room of 40
    // gives 240.
    int w = room == 24 ? scaled(float(FMaxItemWidth + 24)) : scaled(float(FMaxItemWidth)) + room;
    // The limit counts when it is no percentage or the container's width is
    // known (else MaxWidth has no limit).
    const float maxW = MaxWidth();
    if (s->Present(cspMaxWidth) && maxW < 1e9f)
        w = std::min(w, scaled(maxW));
    if (w == c->Width())
        return;
    c->SetBounds(c->Left(), c->Top(), w, c->Height());
    // Item heights depend on the width the captions are laid out in, so a list that ends up
    // narrower than its widest caption has its window recreated, after the new bounds are set.
    if (FListBox && !FListBox->Box().Items().empty() && w < FMaxItemWidth)
        FListBox->Box().RecreateWnd();
}

bool TSelectElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    HasRatio = false;
    if (IQzControl* c = Control()) {
        // Asking for the size may resize the control: the width is settled first, then read back
        // and divided by the scale.
        AdjustWidth();
        const float scale = FieldScale(*this);
        Width = RoundInt(float(c->Width()) / scale);
        Height = RoundInt(float(c->Height()) / scale) + 2;
        return true;
    }
    if (Document && (Document->Paged || !Document->Control)) {
        // Printing makes no control, nor does a document without a window
        // host: the field keeps the size it would have on screen, the widest
        // caption and room for the button, one line (or its rows) high.
        const float px = FieldFontPixels(*this);
        Width = std::min(FMaxItemWidth + 24, int(MaxWidth()));
        // With a 16 pixel font a drop-down is 16 + 4 + 2 = 22 high, and a list of 4 rows is 64 + 2
        // = 66.
        Height = FIsCombo ? int(px) + 4 + 2 : RoundInt(px * float(Rows())) + 2;
        return true;
    }
    // The document has a host but the control does not exist yet: take the container's width and
    // no height for now.
    TElement* container = ElementCast(FContainer);
    Width = container ? RoundInt(container->InnerWidth) : 0;
    Height = 0;
    return true;
}

// ---- Placement and painting ----

void TSelectElement::UpdateControls()
{
    IQzControl* c = Control();
    // Without line blocks the element has no place to follow, so the control stays as it is.
    if (!c || LineBlocks.Count() == 0)
        return;
    const plat::TRectF inner = InnerRect();
    const plat::TPoint p = ClientToDestCanvas({ RoundInt(inner.Left), RoundInt(inner.Top) });
    // The font goes first, since the item height below is read from the control's font. Visibility
    // goes last, so that the control appears at its new bounds.
    SyncFontSize();
    if (FListBox)
        FListBox->Box().SetItemHeight(ControlFontPixels(*c));
    FollowContentBox(*c, *this, p);
    FollowVisibility(*c, Visible());
}

void TSelectElement::HideControls()
{
    if (IQzControl* c = Control())
        FollowVisibility(*c, false);
}

void TSelectElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    // On screen the control shows the choice; the options never paint.
    // Without a window host there is no control: the choice paints, as on
    // paper.
    if (!Document || (!Document->Paged && Document->Control) || !Document->Surface)
        return;
    TElementStyle* s = Style();
    TQzFont* font = s ? s->GetFont() : nullptr;
    if (!font)
        return;
    const plat::String text = DisplayValue();
    if (text.empty())
        return;
    plat::TRectF r = InnerRect();
    // Moves the whole box by the drawing offset and one pixel, without shrinking it: 10 to 110
    // with a CX of 5 becomes 16 to 116.
    r.Left += DI.CX + 1;
    r.Right += DI.CX + 1;
    r.Top += DI.CY + 1;
    r.Bottom += DI.CY + 1;
    TQzTextStyle ts;
    ts.Color = s->TextColor();
    ts.RTL = s->Direction() == cdRTL;
    Document->Surface->DrawString(text, r, font, ts, 1, int32_t(text.size()));
}

// ---- Values ----

plat::String TSelectElement::Value()
{
    if (FCombo) {
        const int i = FCombo->ItemIndex();
        const plat::String v = i >= 0 && size_t(i) < FValues.size() ? FValues[size_t(i)] : plat::String();
        // An option with an empty value, or an index outside the list, answers with the text the
        // combo shows.
        return v.empty() ? FCombo->Text() : v;
    }
    if (!FListBox)
        return {};
    IQzListBox& box = FListBox->Box();
    if (box.MultiSelect()) {
        plat::String joined;
        for (int i = 0; i < int(box.Items().size()) && size_t(i) < FValues.size(); ++i) {
            if (!box.Selected(i))
                continue;
            // Empty entries before the first value leave no separator.
            joined = joined.empty() ? FValues[size_t(i)] : joined + u"," + FValues[size_t(i)];
        }
        return joined;
    }
    const int i = box.ItemIndex();
    if (i < 0)
        return {};
    // As with the combo, an empty value falls back to the item's caption.
    if (size_t(i) < FValues.size() && !FValues[size_t(i)].empty())
        return FValues[size_t(i)];
    return size_t(i) < box.Items().size() ? box.Items()[size_t(i)] : plat::String();
}

void TSelectElement::SetValue(const plat::String& AValue)
{
    // With duplicate values the first match is chosen. An unknown value gives -1, which is passed
    // on to the control as well. A multiple list keeps its marks, and the "selected" attributes
    // are not touched here.
    const auto it = std::find(FValues.begin(), FValues.end(), AValue);
    FSelectedIndex = it == FValues.end() ? -1 : int(it - FValues.begin());
    if (FCombo)
        FCombo->SetItemIndex(FSelectedIndex);
    else if (FListBox && !FListBox->Box().MultiSelect())
        FListBox->Box().SetItemIndex(FSelectedIndex);
}

plat::String TSelectElement::DisplayValue()
{
    if (FSelectedIndex < 0 || size_t(FSelectedIndex) >= FTexts.size())
        return {};
    return FTexts[size_t(FSelectedIndex)];
}

bool TSelectElement::Disabled()
{
    IQzControl* c = Control();
    return c && !c->Enabled();
}

void TSelectElement::SetDisabled(bool AValue)
{
    if (IQzControl* c = Control())
        c->SetEnabled(!AValue);
}

void TSelectElement::ControlChange()
{
    // Runs before the attributes move: a handler that calls Value() gets the new choice from the
    // control, but the "selected" attributes still show the previous one. Value and options are
    // read after it, so that changes it makes to them count.
    RunImmediateEvent(u"change");
    StyleChanged(true);
    const plat::String value = Value();
    // A list that holds several choices marks each chosen option (its
    // joined value equals no option's).
    IQzListBox* multi = FListBox && FListBox->Box().MultiSelect() ? &FListBox->Box() : nullptr;
    const std::vector<TElement*> options = Options();
    for (size_t i = 0; i < options.size(); ++i) {
        TElement* o = options[i];
        if (TQzAttributes* a = o->Attributes())
            a->ClearAttr(u"selected");
        // A single choice is matched by value, so options that share the value are all marked; a
        // multiple list is matched by index, which relies on options and items having the same
        // order.
        if (multi ? multi->Selected(int(i)) : o->GetAttribute(u"value") == value)
            o->SetAttribute(u"selected", u"true");
    }
    if (Document)
        Document->Repaint();
}

void TSelectElement::Focus()
{
    TBaseInputElement::Focus();
    if (IQzControl* c = Control())
        c->SetFocus();
}

} // namespace qz
