// The combo page: colour combos that colour a sample, a combo whose
// drop-down is a page of HTML, a combo list of HTML items, check box and
// radio buttons with HTML captions, speed buttons and a popup menu whose
// items are HTML (a right click on the page opens it).

#include "app/frames/pages.h"

namespace qz {

// The menu closes first because its items call back into this frame. The controls are released
// here, while the base class still holds the window they sit in; the sample goes last because the
// other controls' handlers write to it.
TComboFrame::~TComboFrame()
{
    PopupMenu1.CloseMenu();
    SpeedButtons.clear();
    Checks.clear();
    TextColorCombo.reset();
    BackColorCombo.reset();
    QzComboBox1.reset();
    QzComboList1.reset();
    Sample.reset();
}

plat::String TComboFrame::Introduction() const
{
    return u"<h3>Combo boxes, buttons and menus</h3><p>The two colour combos colour the sample's text and "
           u"background; the next combo drops down a whole HTML page, the combo list shows HTML items. Check "
           u"boxes, radio buttons and speed buttons take HTML captions; a right click on the page opens a popup "
           u"menu whose items are HTML.</p>";
}

// Rebuilds the sample's whole page from the two colour combos and LastAction. Handlers change that
// state and then call this, so nothing is patched in place.
void TComboFrame::UpdateSample()
{
    // Setting the combos' first colours may already fire OnChange, and at that point
    // CreateControls has not yet made the sample.
    if (!Sample)
        return;
    const uint32_t text = TextColorCombo ? TextColorCombo->SelectedColor() : 0xFF000000;
    const uint32_t back = BackColorCombo ? BackColorCombo->SelectedColor() : 0xFFFFFFFF;
    // Nothing picked yet (alpha 0) and "Auto" (opaque black) leave the
    // sample's own colours.
    auto chosen = [](uint32_t C) { return (C >> 24) != 0 && C != 0xFF000000; };
    // For example 0xFFCC0000 is opaque and not black, so it goes through ColorText, while
    // 0xFF000000 gives plain "black".
    const plat::String fg = chosen(text) ? TQzColorCombo::ColorText(text) : plat::String(u"black");
    const plat::String bg = chosen(back) ? TQzColorCombo::ColorText(back) : plat::String(u"white");
    plat::String last = LastAction.empty() ? plat::String(u"nothing yet") : LastAction;
    Sample->SetHTML(u"<div id=\"sample\" style=\"color: " + fg + u"; background-color: " + bg
        + u"; padding: 8px; border: 1px solid #888\">Sample <b>text</b> in the chosen colours</div>"
          u"<p id=\"last\">Last action: "
        + last + u"</p>");
}

void TComboFrame::FramePopup(int X, int Y)
{
    // Mouse events carry coordinates relative to the window, but the menu is placed on the screen.
    const plat::TPoint p = FWindow->ClientToScreen(plat::TPoint(X, Y));
    PopupMenu1.Popup(p.X, p.Y, &FHost);
}

void TComboFrame::CreateControls()
{
    // The reference C is used only during the call; the handler that stays behind captures just
    // the frame, so it doesn't depend on this local helper.
    auto colourCombo = [this](std::unique_ptr<TQzColorCombo>& C) {
        C = std::make_unique<TQzColorCombo>(&FHost);
        C->SetParent(FWindow.get());
        C->OnChange = [this](plat::TObject*) { UpdateSample(); };
    };
    colourCombo(TextColorCombo);
    colourCombo(BackColorCombo);
    // The swatches start on the sample's own colours.
    TextColorCombo->SetSelectedColor(0xFF000000);
    BackColorCombo->SetSelectedColor(0xFFFFFFFF);

    QzComboBox1 = std::make_unique<TQzComboBox>(&FHost);
    QzComboBox1->SetBounds(0, 0, 200, 24);
    QzComboBox1->SetDropDownWidth(260);
    // Only the choices carry an id, so the div[id] rules give them padding and a hover colour and
    // leave the heading alone. The id is also the name that OnChange reports.
    QzComboBox1->SetHTML(u"<style>body {margin: 0; font: 13px sans-serif} div[id] {padding: 4px 8px} "
                         u"div[id]:hover {background: #cde} .group {padding: 4px; color: gray; "
                         u"border-bottom: 1px solid #ccc}</style>"
                         u"<div class=\"group\">Pick a <b>fruit</b></div>"
                         u"<div id=\"apple\"><span style=\"color: #c00\">&#9679;</span> Apple</div>"
                         u"<div id=\"pear\"><span style=\"color: #6a0\">&#9679;</span> Pear</div>"
                         u"<div id=\"plum\"><span style=\"color: #639\">&#9679;</span> Plum</div>");
    QzComboBox1->SetComboHTML(u"<span style=\"color: gray; font: 13px sans-serif\">Pick a fruit</span>");
    QzComboBox1->SetParent(FWindow.get());
    QzComboBox1->OnChange = [this](plat::TObject*) {
        // With nothing selected the caption and the last action stay as they were. Picking the
        // pear shows a bold "pear" and records "picked pear".
        if (TElement* e = QzComboBox1->Selected) {
            QzComboBox1->SetComboHTML(u"<b style=\"font: bold 13px sans-serif\">" + e->GetAttribute(u"id") + u"</b>");
            LastAction = u"picked " + e->GetAttribute(u"id");
            UpdateSample();
        }
    };

    QzComboList1 = std::make_unique<TQzComboList>(&FHost);
    QzComboList1->SetBounds(0, 0, 200, 24);
    QzComboList1->SetParent(FWindow.get());
    const char16_t* const items[] = { u"<b>Bold</b> item", u"<i>Italic</i> item",
        u"<span style=\"color: #c00\">Red</span> item", u"Item with <sup>superscript</sup>" };
    for (const char16_t* item : items)
        QzComboList1->AddItem(item);
    QzComboList1->SetItemIndex(0);

    // Checks holds the check box at index 0 and the three radio buttons at 1 to 3, in the order
    // they are stacked on the page.
    auto check = std::make_unique<TQzCheckBox>(&FHost);
    check->SetCaption(u"Check box with <b>bold</b> and <span style=\"color: #c00\">red</span> text");
    check->SetChecked(true);
    Checks.push_back(std::move(check));
    const char16_t* const radios[]
        = { u"<i>First</i> choice", u"Second choice with a <span style=\"background: #ff0\">mark</span>",
              u"Third <sup>choice</sup>" };
    for (const char16_t* caption : radios) {
        auto r = std::make_unique<TQzRadioButton>(&FHost);
        r->SetCaption(caption);
        Checks.push_back(std::move(r));
    }
    // The cast is not checked at run time: it relies on index 1 being the first radio button, so
    // anything put in front of it means changing this index.
    static_cast<TQzRadioButton*>(Checks[1].get())->SetChecked(true);
    for (auto& c : Checks) {
        // A starting size only; Arrange gives the final places, as it does for the buttons below.
        c->SetBounds(10, 10, 400, 24);
        c->SetParent(FWindow.get());
    }

    // Two buttons of one group (one stays down) and a plain one.
    const char16_t* const captions[] = { u"<b>B</b>old", u"<i>I</i>talic", u"<span style=\"color: #06c\">Go</span>" };
    for (size_t i = 0; i < std::size(captions); ++i) {
        auto b = std::make_unique<TQzSpeedButton>(&FHost);
        b->SetCaption(captions[i]);
        b->Flat = true;
        if (i < 2)
            b->GroupIndex = 1;
        b->SetBounds(10, 10, 70, 26);
        b->SetParent(FWindow.get());
        // The index is captured by value because the loop variable is gone by the time of a click;
        // the third button records "button 3".
        b->OnClick = [this, i](plat::TObject*) {
            LastAction = u"button " + plat::IntToStr(int(i) + 1);
            UpdateSample();
        };
        SpeedButtons.push_back(std::move(b));
    }
    // Starts the group with Bold pressed, once all the buttons exist.
    SpeedButtons[0]->SetDown(true);

    // Each pair is the caption to show and a plain name. The handler records the name, so
    // LastAction reads "menu cut" without the caption's markup.
    const char16_t* const menu[][2] = { { u"<b>Cut</b> <span style=\"color: gray\">Ctrl+X</span>", u"cut" },
        { u"<b>Copy</b> <span style=\"color: gray\">Ctrl+C</span>", u"copy" }, { u"-", u"" },
        { u"Paste <i style=\"color: #06c\">as HTML</i>", u"paste" } };
    for (const auto& m : menu) {
        TQzPopupItem item;
        item.Caption = m[0];
        item.Name = m[1];
        item.OnClick = [this](TQzPopupItem& It) {
            LastAction = u"menu " + It.Name;
            UpdateSample();
        };
        PopupMenu1.Items.push_back(std::move(item));
    }
    // Set on the frame's own window, with the position passed on relative to it.
    FWindow->Events.OnMouseDown = [this](plat::IHostWindow&, plat::TMouseButton Button, plat::TShiftState, int X, int Y) {
        if (Button == plat::mbRight)
            FramePopup(X, Y);
    };

    Sample = std::make_unique<TQzPanel>(&FHost);
    Sample->SetBounds(300, 80);
    Sample->SetParent(FWindow.get());
    // The first fill, possible only now that the panel exists; the last action reads "nothing
    // yet".
    UpdateSample();
}

// Stacks the rows from the top of the area. With Area.Top = 60 the combos are at 70, the buttons
// at 110, the four check and radio buttons at 150, 180, 210 and 240, and the sample at 280.
void TComboFrame::Arrange(const plat::TRect& Area)
{
    const int x = Area.Left + 10;
    int y = Area.Top + 10;
    TextColorCombo->SetBounds(x, y, TextColorCombo->Width(), TextColorCombo->Height());
    BackColorCombo->SetBounds(x + TextColorCombo->Width() + 10, y, BackColorCombo->Width(), BackColorCombo->Height());
    // The fruit combo ends at x + 350, which leaves 20 pixels before the list.
    QzComboBox1->SetBounds(x + 150, y, 200, QzComboBox1->Height());
    QzComboList1->SetBounds(x + 370, y, 200, QzComboList1->Height());
    y += 40;
    for (auto& b : SpeedButtons) {
        // The vector's storage is contiguous, so the address difference is the button's index: 70
        // pixels of button and a gap of 6 put them at x, x + 76 and x + 152.
        b->SetBounds(x + int(&b - &SpeedButtons[0]) * 76, y, 70, 26);
    }
    y += 40;
    for (auto& c : Checks) {
        c->SetBounds(x, y, 400, 24);
        y += 30;
    }
    PlacePanel(*Sample, x, y + 10, 400, 90);
}

void fComboFrameStartup()
{
    // Registers only the factory; the frame and its controls are made on the first click. Image 3
    // is the "square-caret-down" glyph.
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TComboFrame>(H); },
        u"Combo", 3);
}

} // namespace qz
