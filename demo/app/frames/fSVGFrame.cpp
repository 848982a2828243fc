// The SVG page: a (much simplified) world map drawn as inline SVG; the
// continents change colour under the pointer and name themselves in hints.

#include "app/frames/frames.h"

namespace qz {

namespace {

// Hands the TPanelPageFrame base a page that consists of one inline SVG picture and the CSS that
// colours it. Hover effects and hints need no C++ code: the rules select the shapes by class, and
// a shape's title element holds its hint text. A new shape joins in by carrying the class "land"
// and a title.
class TSVGFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>SVG map</h3><p>An SVG picture inside the page, styled by the page's CSS: move the pointer "
               u"over a continent.</p>";
    }
    plat::String PageStyles() const override
    {
        // The transition names fill alone, so under the pointer the fill fades over 0.2 seconds
        // while the stroke changes at once.
        return u"body {margin: 10px; font-family: 'Segoe UI'} .sea {fill: #bfdcf0} "
               u".land {fill: #9c9; stroke: #575; stroke-width: 1.5; transition: fill 0.2s} "
               u".land:hover {fill: #f93; stroke: #a50} .label {font: 14px 'Segoe UI'; fill: #345}";
    }
    plat::String PageHTML() const override
    {
        // The view box equals the width and height, so path coordinates are CSS pixels at normal
        // zoom. SVG paints in document order: the sea rectangle must come first or it would cover
        // the continents. The raw string lets the attributes keep their quotes unescaped.
        return uR"svg(<svg width="1000" height="520" viewBox="0 0 1000 520">
<rect class="sea" x="0" y="0" width="1000" height="520" rx="12"/>
<path class="land" id="north-america" d="M60 70 L300 45 L345 110 L295 170 L255 232 L205 252 L165 205 L105 155 L50 115 Z"><title>North America</title></path>
<path class="land" id="greenland" d="M335 25 L425 18 L405 62 L352 74 Z"><title>Greenland</title></path>
<path class="land" id="south-america" d="M252 262 L322 272 L352 322 L312 422 L282 478 L262 402 L240 322 Z"><title>South America</title></path>
<path class="land" id="europe" d="M452 72 L562 62 L572 122 L522 152 L462 142 L442 112 Z"><title>Europe</title></path>
<path class="land" id="africa" d="M452 172 L562 162 L612 232 L582 332 L542 402 L502 382 L472 282 L432 222 Z"><title>Africa</title></path>
<path class="land" id="asia" d="M575 52 L902 52 L952 122 L882 202 L802 242 L722 232 L652 202 L602 152 L575 112 Z"><title>Asia</title></path>
<path class="land" id="australia" d="M802 332 L902 322 L932 382 L882 422 L812 402 Z"><title>Australia</title></path>
<path class="land" id="antarctica" d="M120 492 L880 492 L840 512 L160 512 Z"><title>Antarctica</title></path>
<text class="label" x="20" y="30">The world, roughly</text>
</svg>)svg";
    }
};

} // namespace

void fSVGFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TSVGFrame>(H); },
        u"SVG Map", 6);
}

} // namespace qz
