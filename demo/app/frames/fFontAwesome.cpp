// The icon font page: icons of the icon font written as text.

#include "app/frames/frames.h"

namespace qz {

namespace {

// Supplies the introduction, style sheet and HTML body of a page to the TPanelPageFrame base,
// which owns the panel that shows them. The body is put together from two tables of icon names, so
// an icon is added by adding its name to a table. fFontAwesomeStartup registers a factory, and a
// frame is built when that factory is called with a window host.
class TFontAwesomeFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Icon font</h3><p>The icons of Font Awesome 6 Free are characters of a font the program "
               u"carries: they take colour, size and shadows like any text (class \"fas\" for the solid icons, "
               u"\"fa far\" for the regular ones).</p>";
    }
    plat::String PageStyles() const override
    {
        return u"body {font-family: 'Segoe UI'; margin: 10px} .cell {display: inline-block; width: 110px; "
               u"height: 80px; margin: 4px; text-align: center; border: 1px solid #ddd; border-radius: 6px; "
               u"font-size: 11px; color: #555} .cell i {display: block; font-size: 28px; margin: 12px 0 8px; "
               u"color: #369} .cell:hover i {color: #c60}";
    }
    plat::String PageHTML() const override
    {
        // Names stand here without the "fa-" prefix because they serve twice: "house" becomes the
        // class "fa-house" of the icon and the caption under it.
        const char16_t* const solid[] = { u"house", u"user", u"gear", u"envelope", u"star", u"heart", u"bell",
            u"camera", u"cloud", u"music", u"magnifying-glass", u"print", u"trash", u"pen", u"lock", u"flag",
            u"truck", u"plane", u"mug-hot", u"lightbulb", u"chart-pie", u"globe", u"code", u"bug" };
        const char16_t* const regular[] = { u"star", u"heart", u"envelope", u"bell", u"file", u"folder" };
        plat::String s = u"<p style=\"font-size: 20px\">Inline: <i class=\"fas fa-house\"></i> home, "
                         u"<i class=\"fas fa-envelope\" style=\"color: #c00\"></i> mail, "
                         u"<i class=\"fas fa-star\" style=\"color: gold; text-shadow: 1px 1px 2px #000\"></i> "
                         u"favourite.</p><h4>Solid</h4>";
        // The String made from n starts the concatenation, since a literal and a raw character
        // pointer cannot be added; the second n can then be appended as it is.
        for (const char16_t* n : solid)
            s += u"<span class=\"cell\"><i class=\"fas fa-" + plat::String(n) + u"\"></i>" + n + u"</span>";
        s += u"<h4>Regular</h4>";
        for (const char16_t* n : regular)
            s += u"<span class=\"cell\"><i class=\"fa far fa-" + plat::String(n) + u"\"></i>" + n + u"</span>";
        return s;
    }
};

} // namespace

void fFontAwesomeStartup()
{
    RegisterFrame(
        [](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TFontAwesomeFrame>(H); },
        u"Font", 4);
}

} // namespace qz
