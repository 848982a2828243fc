#include "qzeditactions/charmap.h"

#include "htmlpars/text/escaping.h"
#include "platform/platform.h"

namespace qz {

namespace {

// One cell: the character reference twice, once as the tooltip's text
// (decoded when the table is parsed) and once as the cell's content.
void AppendCell(plat::String& Html, const char16_t* Hint, char32_t Code)
{
    const plat::String ent = u"&#" + plat::IntToStr(int64_t(Code)) + u";";
    Html += u"<td class=\"x\" width=\"35\"><div class=\"";
    Html += Hint;
    Html += u"\" data-xhint=\"";
    Html += ent;
    Html += u"\">";
    Html += ent;
    Html += u"</div></td>\r\n";
}

} // namespace

const plat::String& TQzCharMap::MapStyles()
{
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
    u".xxhint:before, .xxhint:after, [data-xhint]:before, [data-xhint]:after {\r\n"
    u"position: absolute;\r\n"
    u"visibility: hidden;\r\n"
    u"opacity: 0;\r\n"
    u"z-index: 1000000;\r\n"
    u"}\r\n"
    u"\r\n"
    u".xhint:hover:before, .xhint:hover:after, .xhint:focus:before, .xhint:focus:after, [data-xhint]:hover:before, [data-xhint]:hover:after, [data-xhint]:focus:before, [data-xhint]:focus:after {\r\n"
    u"visibility: visible;\r\n"
    u"opacity: 0.9; }\r\n"
    u"\r\n"
    u".xhint:before, [data-xhint]:before {\r\n"
    u"content: '';\r\n"
    u"position: absolute;\r\n"
    u"background: transparent;\r\n"
    u"border: 6px solid transparent;\r\n"
    u"z-index: 1000001; }\r\n"
    u"\r\n"
    u".xhint:after, [data-xhint]:after {\r\n"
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
    u".xhint--top:before { border-top-color: #383838; margin-bottom: -12px;}\r\n"
    u".xhint--bottom:before { border-bottom-color: #383838; }\r\n"
    u"\r\n"
    u".xhint--top:after { margin-left: -20px; }\r\n"
    u".xhint--top:before, .xhint--top:after {\r\n"
    u"bottom: 100%;\r\n"
    u"left: 50%; }\r\n"
    u".xhint--top:hover:after, .xhint--top:hover:before, .xhint--top:focus:after, .xhint--top:focus:before {\r\n"
    u"transform: translateY(-8px); }\r\n"
    u"\r\n"
    u".xhint--bottom:before { margin-top: -12px; }\r\n"
    u".xhint--bottom:after { margin-left: -20px; }\r\n"
    u".xhint--bottom:before, .xhint--bottom:after {\r\n"
    u"top: 100%;\r\n"
    u"left: 50%; }\r\n"
    u".xhint--bottom:hover:after, .xhint--bottom:hover:before, .xhint--bottom:focus:after, .xhint--bottom:focus:before {\r\n"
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
    const plat::TFontHandle face = fonts.Resolve(FontName);
    std::vector<plat::TCharRange> ranges;
    try {
        ranges = face->Coverage();
    } catch (const plat::EFontError&) {
        // A face whose characters cannot be read shows an empty table.
    }
    for (const plat::TCharRange& r : ranges) {
        for (char32_t code = std::max<char32_t>(r.First, 33); code <= r.Last; ++code) {
            if (cells > 20) {
                html += u"</tr><tr>";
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
    if (hi >= 0xD800 && hi < 0xDC00 && Symbol.size() > 1 && Symbol[1] >= 0xDC00 && Symbol[1] < 0xE000)
        return 0x10000 + ((char32_t(hi) - 0xD800) << 10) + (char32_t(Symbol[1]) - 0xDC00);
    return hi;
}

void TQzCharMap::FontComboChange(plat::TObject* Sender)
{
    (void)Sender;
    // Filled in with the dialog.
}

void TQzCharMap::MapElementClick(TElement* Sender)
{
    // The padding of a cell (its td) chooses nothing.
    if (!Sender || Sender->Tag() != u"div" || !Sym)
        return;
    Sym->HTML().SetText(u"<div class=\"main\" style=\"font-family: '" + EscapeCSSText(SymbolFont) + u"'\">"
        + Sender->OuterHTML() + u"</div>");
    Symbol = Sender->GetAttribute(u"data-xhint");
}

void TQzCharMap::FormResize(plat::TObject* Sender)
{
    (void)Sender;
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
    return u"<span style=\"font-family: '" + EscapeCSSText(Font) + u"';\">&#" + plat::IntToStr(int64_t(code))
        + u";</span>";
}

} // namespace qz
