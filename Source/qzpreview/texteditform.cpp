/*
 * Runs a modal dialog in which the user edits one recorded text of a page. Edit copies the record
 * into the controls, shows the form and, on OK, writes the text, the bold, italic and underline
 * flags and the colour back into the same record. The size and family boxes set the font of the
 * memo only. While the dialog runs, the choices live in the Memo and Selected fields, from which
 * the memo's font is set again after a change.
 */
#include "qzpreview/texteditform.h"

#include <cmath>
#include <utility>

#include "platform/graphics/fonts.h"
#include "qzcanvas/record/metarecords.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;

namespace {

std::vector<String> PixelSizes()
{
    // Offers 4 to 28 pixels, 25 entries; the box is editable, so other sizes can be typed.
    std::vector<String> sizes;
    for (int i = 4; i <= 28; ++i)
        sizes.push_back(plat::IntToStr(i));
    return sizes;
}

// The record draws one line: line breaks of the memo become spaces, as
// when the text was recorded.
String OneLine(String S)
{
    // Characters are replaced one for one, so the length stays the same and a CR LF pair becomes
    // two spaces. Non-breaking spaces become plain ones too.
    for (char16_t& c : S)
        if (c == u'\r' || c == u'\n' || c == u'\u00a0')
            c = u' ';
    return S;
}

} // namespace

// Members are initialised in the order the class declares them, so Form has to be declared before
// the controls it creates.
TQzTextEditForm::TQzTextEditForm(plat::IWindowHost& AHost)
    : Form(AHost, u"QzTextEditForm", u"Text Editor", 788, 239)
    , BoldBtn(Form.AddCheck(u"BoldBtn", u"&Bold", 4, 4, 60, 21))
    , ItalicBtn(Form.AddCheck(u"ItalicBtn", u"&Italic", 66, 4, 64, 21))
    , UnderlineBtn(Form.AddCheck(u"UnderlineBtn", u"&Underline", 132, 4, 90, 21))
    , FontSizeCombo(Form.AddEditCombo(u"FontSizeCombo", 226, 2, 80, 23, PixelSizes()))
    , FontNameCombo(Form.AddEditCombo(u"FontNameCombo", 310, 2, 200, 23))
    , ColorBtn(Form.AddButton(u"ColorBtn", u"&Colour...", 514, 2, 80, 23))
    , Memo1(Form.AddMemo(u"Memo1", 4, 30, 780, 166))
    , Button1(Form.AddButton(u"Button1", u"OK", 788 - 284 + 110, 239 - 39 + 8, 75, 25, mrOk, false))
    , Button2(Form.AddButton(u"Button2", u"Cancel", 788 - 284 + 194, 239 - 39 + 8, 75, 25, mrCancel, false, true))
{
    // The handlers capture this, so the form object must stay at its address while its controls
    // can call them.
    for (TQzFormControl* c : { &BoldBtn, &ItalicBtn, &UnderlineBtn })
        c->OnClick = [this](TQzFormControl&) { BoldBtnClick(); };
    // The boxes report the user's changes and the program's alike; only
    // the user's count, so they are wired once the dialog shows.
    ColorBtn.OnClick = [this](TQzFormControl&) { ColorBtnClick(); };
    Form.SetActiveControl(&Memo1);
}

void TQzTextEditForm::GetFontNames()
{
    FontNameCombo.SetItems(plat::TFontService::Default().InstalledFamilies());
}

void TQzTextEditForm::SetColor(uint32_t Color)
{
    // Only the 24 colour bits are kept and full opacity is added on use: 0x80112233 is stored as
    // 0x112233 and shown as 0xFF112233.
    SelectedColor = Color & 0xFFFFFF;
    Memo1.Host().SetFont(MemoFontName, MemoFontSize, 0xFF000000 | SelectedColor);
}

void TQzTextEditForm::ColorBtnClick()
{
    uint32_t c = 0xFF000000 | SelectedColor;
    if (Form.Host().ChooseColor(c)) {
        SetColor(c);
        StyleChanged = true;
    }
}

void TQzTextEditForm::BoldBtnClick()
{
    StyleChanged = true;
    MemoFontStyle = {};
    if (BoldBtn.Checked())
        MemoFontStyle.Include(TQzFontStyle::qfsBold);
    if (ItalicBtn.Checked())
        MemoFontStyle.Include(TQzFontStyle::qfsItalic);
    if (UnderlineBtn.Checked())
        MemoFontStyle.Include(TQzFontStyle::qfsUnderline);
    // The box holds pixels at 96 DPI.
    double px = 0;
    // Points are pixels times 72/96, rounded: 16 gives 12, 15 gives 11. While the box is empty or
    // holds no positive number, the previous size stays.
    if (plat::TryStrToFloat(FontSizeCombo.Text(), px) && px > 0)
        MemoFontSize = int(std::lround(px * 72 / 96));
    if (!FontNameCombo.Text().empty())
        MemoFontName = FontNameCombo.Text();
    Memo1.Host().SetFont(MemoFontName, MemoFontSize, 0xFF000000 | SelectedColor);
}

bool TQzTextEditForm::Edit(TQzMetaTextRec& R)
{
    Memo1.SetText(R.Text);
    BoldBtn.SetChecked(R.FontStyle.Contains(TQzFontStyle::qfsBold));
    ItalicBtn.SetChecked(R.FontStyle.Contains(TQzFontStyle::qfsItalic));
    UnderlineBtn.SetChecked(R.FontStyle.Contains(TQzFontStyle::qfsUnderline));
    FontSizeCombo.SetText(FloatToStrDigits(R.FontHeight, 2));
    SetColor(R.TextStyle.Color);
    GetFontNames();
    FontNameCombo.SetText(R.FontRealName);
    // SetColor above still used the earlier size and family; this call reads the boxes just filled
    // and sets the memo's font from them.
    BoldBtnClick();
    FontSizeCombo.OnChange = [this](TQzFormControl&) { BoldBtnClick(); };
    FontNameCombo.OnChange = [this](TQzFormControl&) { BoldBtnClick(); };
    // Up to here the record has only been read, so cancelling leaves it as it was.
    if (Form.ShowModal() != mrOk)
        return false;
    R.Text = OneLine(Memo1.Text());
    if (StyleChanged) {
        // The record's own flags only: its font object is shared with the
        // other texts of that font, and each record sets its style on it
        // when it draws.
        const std::pair<TQzFormControl*, TQzFontStyle> flags[] = { { &BoldBtn, TQzFontStyle::qfsBold },
            { &ItalicBtn, TQzFontStyle::qfsItalic }, { &UnderlineBtn, TQzFontStyle::qfsUnderline } };
        // Flags are included or excluded one by one, so that any other style flag of the record
        // survives.
        for (const auto& [button, style] : flags)
            if (button->Checked())
                R.FontStyle.Include(style);
            else
                R.FontStyle.Exclude(style);
        R.TextStyle.Color = 0xFF000000 | SelectedColor;
        // A record filled with a plain colour takes the new text colour there as well; one that
        // has a Fill keeps it.
        if (auto* ex = dynamic_cast<TQzMetaTextExRec*>(&R); ex && ex->HasFill && !ex->Fill)
            ex->FillColor = R.TextStyle.Color;
    }
    return true;
}

} // namespace qz
