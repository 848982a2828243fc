// The character map page: a table of characters generated as HTML.

#include <cstdio>

#include "app/frames/frames.h"

namespace qz {

namespace {

// Supplies only texts; the base frame's CreateControls asks once for the styles and the HTML and
// hands them to the panel.
class TCharMapFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Character map</h3><p>A table of the characters from U+0020 to U+04FF, made as HTML; the "
               u"cell under the pointer grows. Hover a cell for its code.</p>";
    }
    plat::String PageStyles() const override
    {
        return u"body {font-family: 'Segoe UI'; margin: 8px} table {border-collapse: collapse} "
               u"td {width: 32px; height: 32px; text-align: center; border: 1px solid #ccc; font-size: 18px; "
               u"transition: background-color 0.2s} td:hover {background: #369; color: white} "
               u"th {font: 11px monospace; color: gray; padding-right: 6px; text-align: right}";
    }
    plat::String PageHTML() const override
    {
        plat::String s = u"<table>";
        // From 0x20 to 0x4F0 in steps of 16: 78 rows, 1248 cells.
        for (int row = 0x20; row < 0x500; row += 16) {
            char code[16];
            // The buffer is used again for each cell, so the row's code is appended before the
            // inner loop overwrites it.
            std::snprintf(code, sizeof code, "%04X", row);
            s += u"<tr><th>U+" + plat::UTF8ToString(code) + u"</th>";
            for (int c = row; c < row + 16; ++c) {
                std::snprintf(code, sizeof code, "%04X", c);
                s += u"<td title=\"U+" + plat::UTF8ToString(code) + u"\">";
                // 0x7F to 0x9F are control characters with nothing to show, so a no-break space
                // fills the cell. A raw < or & would be read as the start of a tag or an entity,
                // hence their escapes.
                if (c >= 0x7F && c < 0xA0)
                    s += u"&nbsp;";
                else if (c == u'<')
                    s += u"&lt;";
                else if (c == u'&')
                    s += u"&amp;";
                else
                    s += char16_t(c);
                s += u"</td>";
            }
            s += u"</tr>";
        }
        return s + u"</table>";
    }
};

} // namespace

void fCharmapStartup()
{
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // TFrameClass. Image 4 is the "font" glyph.
    RegisterFrame(
        [](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TCharMapFrame>(H); },
        u"Char Map", 4);
}

} // namespace qz
