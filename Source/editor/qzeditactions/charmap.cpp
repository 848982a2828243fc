/*
 * Lets the user pick one character of a font in a modal dialog and turns the choice into markup.
 * The font's coverage becomes an HTML table shown in a panel; a click on a cell carries the
 * character back through the cell's own attribute into Symbol and the preview. ShowModal holds the
 * form, panels and font list as locals and lends them to the handlers through member pointers that
 * are null outside the call, which is why these are tested before use. A new font rebuilds the
 * whole table, while a resize only runs Layout.
 */
#include "qzeditactions/charmap.h"

#include <cmath>

#include "htmledit/editcombo.h"
#include "htmlpars/text/escaping.h"
#include "htmlpanel/runform.h"
#include "platform/platform.h"
#include "qzresource/translation.h"

namespace qz {

namespace {

// One cell: the character reference twice, once as the tooltip's text
// (decoded when the table is parsed) and once as the cell's content.
void AppendCell(plat::String& Html, const char16_t* Hint, char32_t Code)
{
    // Numeric references need no further escaping: a quote goes out as reference 34 and a
    // less-than sign as 60, so neither can end the attribute or open a tag.
    const plat::String ent = u"&#" + plat::IntToStr(int64_t(Code)) + u";";
    Html += u"<td class=\"x\" width=\"35\"><div class=\"";
    Html += Hint;
    Html += u"\" data-xhint=\"";
    Html += ent;
    Html += u"\">";
    Html += ent;
    Html += u"</div></td>\r\n";
}

TQzCharMap* gShowing = nullptr;

// A panel's place in its parent window.
void Place(TQzPanel& P, int L, int T, int W, int H)
{
    P.SetBounds(W, H);
    if (P.Window())
        P.Window()->SetPosition(L, T);
}

} // namespace

// Built on the first call and shared by reference afterwards. The selectors depend on the markup
// of AppendCell: the tooltip's text is read from data-xhint, and the two xhint classes decide
// whether its box opens above or below the cell.
const plat::String& TQzCharMap::MapStyles()
{
    // A tooltip is only ever seen over the hovered (or focused) cell, and
    // nothing fades it in: its two generated boxes are made for that cell
    // alone. Hidden boxes for every cell of a large font were most of the
    // table's styling and layout.
    static const plat::String styles =
    u"body {\r\n"
    u"font-size: 18px;\r\n"
    u"margin: 10px;\r\n"
    u"}\r\n"
    u"table {\r\n"
    u"border-collapse: collapse;\r\n"
    u"background: window;\r\n"
    u"}\r\n"
    u"td {\r\n"
    u"border: solid btnface 1px;\r\n"
    u"text-align: center;\r\n"
    u"}\r\n"
    u"\r\n"
    u"td div {\r\n"
    u"width: 25px;\r\n"
    u"height: 25px;\r\n"
    u"}\r\n"
    u"\r\n"
    u"td div:hover {color: white; background: blue; }\r\n"
    u".xhint, [data-xhint] {\r\n"
    u"position: relative;\r\n"
    u"display: inline-block;\r\n"
    u"}\r\n"
    u"\r\n"
    u".xhint:hover:before, .xhint:hover:after, .xhint:focus:before, .xhint:focus:after, [data-xhint]:hover:before, [data-xhint]:hover:after, [data-xhint]:focus:before, [data-xhint]:focus:after {\r\n"
    u"position: absolute;\r\n"
    u"z-index: 1000000;\r\n"
    u"visibility: visible;\r\n"
    u"opacity: 0.9; }\r\n"
    u"\r\n"
    u".xhint:hover:before, .xhint:focus:before, [data-xhint]:hover:before, [data-xhint]:focus:before {\r\n"
    u"content: '';\r\n"
    u"position: absolute;\r\n"
    u"background: transparent;\r\n"
    u"border: 6px solid transparent;\r\n"
    u"z-index: 1000001; }\r\n"
    u"\r\n"
    u".xhint:hover:after, .xhint:focus:after, [data-xhint]:hover:after, [data-xhint]:focus:after {\r\n"
    u"content: attr(data-xhint);\r\n"
    u"background: #383838;\r\n"
    u"color: white;\r\n"
    u"padding: 10px 12px;\r\n"
    u"font-size: 28px;\r\n"
    u"line-height: 28px;\r\n"
    u"white-space: nowrap;\r\n"
    u"min-width: 30px;\r\n"
    u"min-height: 30px;\r\n"
    u"border-radius: 4px;\r\n"
    u"}\r\n"
    u"\r\n"
    u".xhint--top:hover:before, .xhint--top:focus:before { border-top-color: #383838; margin-bottom: -12px;}\r\n"
    u".xhint--bottom:hover:before, .xhint--bottom:focus:before { border-bottom-color: #383838; }\r\n"
    u"\r\n"
    u".xhint--top:hover:after, .xhint--top:focus:after { margin-left: -20px; }\r\n"
    u".xhint--top:hover:before, .xhint--top:hover:after, .xhint--top:focus:before, .xhint--top:focus:after {\r\n"
    u"bottom: 100%;\r\n"
    u"left: 50%;\r\n"
    u"transform: translateY(-8px); }\r\n"
    u"\r\n"
    u".xhint--bottom:hover:before, .xhint--bottom:focus:before { margin-top: -12px; }\r\n"
    u".xhint--bottom:hover:after, .xhint--bottom:focus:after { margin-left: -20px; }\r\n"
    u".xhint--bottom:hover:before, .xhint--bottom:hover:after, .xhint--bottom:focus:before, .xhint--bottom:focus:after {\r\n"
    u"top: 100%;\r\n"
    u"left: 50%;\r\n"
    u"transform: translateY(8px); }";
    return styles;
}

plat::String TQzCharMap::GenerateMapHTML(const plat::String& FontName)
{
    SymbolFont = FontName;
    plat::String html = u"<style>.x {font-family: '" + EscapeCSSText(FontName) + u"'}</style> <table><tr>";
    const char16_t* hint = u"xhint--bottom";
    int rows = 0, cells = 0;
    plat::TFontService& fonts = plat::TFontService::Default();
    // Resolve stays outside the try, so its error reaches the caller; only a failing Coverage is
    // turned into an empty table.
    const plat::TFontHandle face = fonts.Resolve(FontName);
    std::vector<plat::TCharRange> ranges;
    try {
        ranges = face->Coverage();
    } catch (const plat::EFontError&) {
        // A face whose characters cannot be read shows an empty table.
    }
    for (const plat::TCharRange& r : ranges) {
        // Codes below 33 are skipped: a range of 32 to 126 starts at 33, and a range that ends
        // below 33 makes no pass at all.
        for (char32_t code = std::max<char32_t>(r.First, 33); code <= r.Last; ++code) {
            // The row is broken before the 22nd cell, not after the 21st, so a full last row
            // leaves no empty row behind it. The count runs on across ranges, so one row can hold
            // characters of several.
            if (cells > 20) {
                html += u"</tr><tr>";
                // The second to fourth rows bring rows to 1, 2 and 3 and keep the tooltip below;
                // the fifth brings it to 4, and from there on tooltips open upwards, over the rows
                // already written.
                if (++rows > 3)
                    hint = u"xhint--top";
                cells = 0;
            }
            AppendCell(html, hint, code);
            ++cells;
        }
    }
    return html + u"</tr></table>";
}

char32_t TQzCharMap::SymbolCode() const
{
    if (Symbol.empty())
        return 0;
    const char16_t hi = Symbol[0];
    // A valid pair is joined: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
    // lone surrogate fails the test and comes back as its own value. Anything after the first
    // character is ignored.
    if (hi >= 0xD800 && hi < 0xDC00 && Symbol.size() > 1 && Symbol[1] >= 0xDC00 && Symbol[1] < 0xE000)
        return 0x10000 + ((char32_t(hi) - 0xD800) << 10) + (char32_t(Symbol[1]) - 0xDC00);
    return hi;
}

// The host is kept by reference, so it must outlive this object.
TQzCharMap::TQzCharMap(plat::IWindowHost* AHost)
    : FHost(AHost ? *AHost : plat::WindowHost())
{
}

bool TQzCharMap::ShowModal()
{
    // Unscaled: the sizes below are screen pixels, the scaled ones taken
    // by s as the form's own.
    const plat::TRect screen = FHost.ScreenRect();
    const double s = FHost.ScreenDPI() / 96.0;
    auto px = [s](double v) { return int(std::lround(v * s)); };
    // Half the screen, with a floor: a width of 1920 gives 960, while 1366 gives 683 and so 900.
    const int w = std::max(int(std::lround(screen.Width() / 2.0)), 900);
    const int h = std::max(screen.Height() / 2, 700);
    TQzForm form(FHost, u"TQzCharMapForm", u"Symbol", w, h, false);
    // Clears the lent pointers on every way out, an exception included, and before form is
    // destroyed, since it is declared after it. Outer copies gShowing when forget is created, so
    // that must happen before gShowing is set to this.
    struct TForget {
        TQzCharMap& M;
        TQzCharMap* Outer = gShowing;
        ~TForget()
        {
            M.Map = M.Sym = nullptr;
            M.FontCombo = nullptr;
            M.FForm = nullptr;
            gShowing = Outer;
        }
    } forget { *this };
    gShowing = this;
    FForm = &form;
    FClientWidth = w;
    FClientHeight = h;

    TQzPanel map(&FHost);
    map.SetVerticalScrollBar(qsbAlways);
    map.SetStyles(MapStyles());
    map.OnElementClick = [this](TElement* E) { MapElementClick(E); };
    map.SetParent(&form.Window());
    Map = &map;

    FBottomHeight = 60;
    const int okWidth = px(75), buttonHeight = px(25);
    // The position 0, 0 is provisional: Layout finds both buttons by these names and places them.
    TQzFormControl& ok = form.AddButton(u"OKBtn", TSysTranslate::SOk(), 0, 0, okWidth, buttonHeight, mrOk);
    form.AddButton(u"CancelBtn", TSysTranslate::SCancel(), 0, 0, okWidth, buttonHeight, mrCancel, false, true);
    (void)ok;

    TQzPanel sym(&FHost);
    sym.SetStyles(u".main {border: solid gray 1px; border-radius: 3px; text-align: center; position: absolute; "
                  u"font-size: 38px; width: 48px; height: 48px; vertical-align: center;}");
    sym.SetParent(&form.Window());
    Place(sym, w - px(25), 0, px(52), px(50));
    Sym = &sym;

    TQzFontCombo combo(&FHost);
    combo.SetParent(&form.Window());
    combo.SetBounds(14, 10, px(350), combo.Height());
    FTopHeight = combo.Height() + 16;
    combo.LoadFonts();
    const plat::String first = FirstFont();
    int index = -1;
    for (int i = 0; i < combo.Count() && index < 0; ++i)
        if (combo.Item(i) == first)
            index = i;
    // The opening font may be missing from the list; it is then put at the top so that there is an
    // item to select.
    if (index < 0) {
        combo.InsertItem(0, first);
        index = 0;
    }
    combo.SetItemIndex(index);
    combo.SelectedFont = first;
    FontCombo = &combo;

    // The first fill reads SelectedFont, not the item index, and does nothing unless Map and
    // FontCombo are set, so it comes after all three.
    FontComboChange(&combo);
    form.OnResize = [this](TQzForm&) { FormResize(nullptr); };
    combo.OnChange = [this](plat::TObject* Sender) { FontComboChange(Sender); };
    Layout();
    // OK with nothing chosen counts as no choice. After Cancel, Symbol can still hold a clicked
    // character, so callers must go by the result.
    return form.ShowModal() == mrOk && !Symbol.empty();
}

TQzCharMap* TQzCharMap::Showing() { return gShowing; }

void TQzCharMap::Layout()
{
    if (!FForm)
        return;
    // A window not shown yet may not know its size: the form's own then.
    const plat::IHostWindow& win = FForm->Window();
    const int cw = win.ClientWidth() > 0 ? win.ClientWidth() : FClientWidth;
    const int ch = win.ClientHeight() > 0 ? win.ClientHeight() : FClientHeight;
    const double s = FHost.ScreenDPI() / 96.0;
    auto px = [s](double v) { return int(std::lround(v * s)); };
    const int bottom = ch - FBottomHeight;
    // The table takes what the top and bottom strips leave: a client height of 700 and a top of 40
    // give 640 - 40 = 600. A window too low for both strips gives 0, not a negative height.
    if (Map)
        Place(*Map, 0, FTopHeight, cw, std::max(bottom - FTopHeight, 0));
    // The buttons stand in a frame of 220 x s at the right of the bottom.
    const int frameLeft = cw - px(220);
    TQzFormControl& ok = FForm->Control(u"OKBtn");
    TQzFormControl& cancel = FForm->Control(u"CancelBtn");
    const int okWidth = ok.Bounds().Width(), height = ok.Bounds().Height();
    // At 96 DPI and a client width of 900 the frame starts at 680, OK spans 705 to 780 and Cancel
    // 790 to 865.
    ok.SetBounds(plat::TRect(frameLeft + px(25), bottom + px(22), frameLeft + px(25) + okWidth, bottom + px(22) + height));
    const int cancelLeft = frameLeft + px(25) + okWidth + px(10);
    cancel.SetBounds(plat::TRect(cancelLeft, bottom + px(22), cancelLeft + okWidth, bottom + px(22) + height));
    if (Sym)
        Place(*Sym, cw / 2 - 25, bottom + px(5), Sym->Width(), Sym->Height());
}

void TQzCharMap::FontComboChange(plat::TObject* Sender)
{
    (void)Sender;
    if (!FontCombo || !Map)
        return;
    Map->HTML().SetText(GenerateMapHTML(FontCombo->SelectedFont));
    // The panel lays a new text out as it takes it: a second layout of
    // the table is only for what changed since (the view's size).
    if (TQzDocument* d = Map->Doc(); d && !d->LayoutStands())
        d->Recalc();
}

void TQzCharMap::MapElementClick(TElement* Sender)
{
    // The padding of a cell (its td) chooses nothing.
    if (!Sender || Sender->Tag() != u"div" || !Sym)
        return;
    // The preview panel's own styles lack the table's x class, so the family is written inline
    // around the copy of the cell.
    Sym->HTML().SetText(u"<div class=\"main\" style=\"font-family: '" + EscapeCSSText(SymbolFont) + u"'\">"
        + Sender->OuterHTML() + u"</div>");
    Symbol = Sender->GetAttribute(u"data-xhint");
}

void TQzCharMap::FormResize(plat::TObject* Sender)
{
    (void)Sender;
    // The panels follow the form; the preview stays centred below.
    Layout();
}

plat::String TQzCharMap::FirstFont()
{
    return plat::TFontService::Default().Resolve(u"Symbol")->FamilyName();
}

plat::String QzSymbolSpanHTML(const plat::String& Font, const plat::String& Symbol)
{
    TQzCharMap m;
    m.Symbol = Symbol;
    const char32_t code = m.SymbolCode();
    if (!code)
        return {};
    // The code point is written in decimal: 0x1F600 becomes the single reference 128512, not one
    // for each UTF-16 unit.
    return u"<span style=\"font-family: '" + EscapeCSSText(Font) + u"';\">&#" + plat::IntToStr(int64_t(code))
        + u";</span>";
}

} // namespace qz
