// The hints page: "data-hint" tooltips of the hint style sheet in every
// direction, size and colour.

#include "app/frames/frames.h"

namespace qz {

namespace {

// Generates a page of buttons whose tooltips depend on class names and a "data-hint" attribute,
// with no pointer handling in C++. PageHTML turns tables of class suffixes into rows of spans and
// ends with a fixed row of further variants. PageStyles has no rules for the "hint--" classes, so
// their look comes from outside this frame.
class THintsFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Hints</h3><p>Tooltips made by a style sheet alone: rest the pointer on a button. The sheet "
               u"is added to any document that uses one of its direction classes.</p>";
    }
    plat::String PageStyles() const override
    {
        return u"body {font-family: 'Segoe UI'; margin: 20px 60px} .b {margin: 34px 18px; padding: 8px 14px; "
               u"background: #eee; border: 1px solid #aaa; border-radius: 4px}";
    }
    plat::String PageHTML() const override
    {
        // These are suffixes of class names as well as visible text, so their spelling must match
        // the style sheet: "top-left" yields the class "hint--top-left", the hint "Hint on the
        // top-left" and the button text "top-left".
        const char16_t* const directions[]
            = { u"top-left", u"top", u"top-right", u"left", u"right", u"bottom-left", u"bottom", u"bottom-right" };
        const char16_t* const colours[] = { u"error", u"warning", u"info", u"success" };
        const char16_t* const sizes[] = { u"small", u"medium", u"large" };
        plat::String s = u"<h4>Directions</h4><p>";
        for (const char16_t* d : directions)
            s += u"<span class=\"b hint--" + plat::String(d) + u"\" data-hint=\"Hint on the " + d + u"\">" + d
                + u"</span>";
        s += u"</p><h4>Colours</h4><p>";
        // A colour class is joined to "hint--top", as it says nothing about the side on which the
        // bubble opens.
        for (const char16_t* c : colours)
            s += u"<span class=\"b hint--top hint--" + plat::String(c) + u"\" data-hint=\"An " + c + u" hint\">" + c
                + u"</span>";
        s += u"</p><h4>Sizes</h4><p>";
        // The sizes differ in the width of the bubble, which shows only with a text long enough to
        // wrap.
        for (const char16_t* z : sizes)
            s += u"<span class=\"b hint--bottom hint--" + plat::String(z)
                + u"\" data-hint=\"A longer hint text that wraps inside the bubble's width\">" + z + u"</span>";
        s += u"</p><h4>Always shown, rounded, bouncing, without shadow</h4><p>"
             u"<span class=\"b hint--right hint--always\" data-hint=\"Always\">always</span>"
             u"<span class=\"b hint--top hint--rounded\" data-hint=\"Rounded\">rounded</span>"
             u"<span class=\"b hint--top hint--bounce\" data-hint=\"Bounce\">bounce</span>"
             u"<span class=\"b hint--top hint--no-shadow\" data-hint=\"No shadow\">no shadow</span></p>";
        return s;
    }
};

} // namespace

void fHintsStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<THintsFrame>(H); },
        u"Hints", 11);
}

} // namespace qz
