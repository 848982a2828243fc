#pragma once
// Metafiles as SVG: enhanced metafiles through libemf2svg, old-style
// (Windows) metafiles through libwmf, gzip-compressed ones inflated first.
// The answer is one "svg" element, without XML prolog, that scales: its
// viewBox is the picture's own size, its width and height the size asked
// for. Its ids are made unique in the process, so that several pictures
// can stand in one document.

#include <cstdint>
#include <string>

#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

// An enhanced metafile ("EMF" signature in its header record).
bool IsEMF(const TQzBytes& Data);
// An old-style metafile: with the placeable header, or a plain one (the
// form RTF and the clipboard carry).
bool IsWMF(const TQzBytes& Data);
bool IsGZip(const TQzBytes& Data);

// Width and Height below 1 keep the picture's own size; Style (CSS) goes
// into the element's style attribute, escaped.
struct TMetafileSVGOptions {
    double Width = 0;
    double Height = 0;
    std::string Style;
};

// The SVG markup (UTF-8) of the metafile. EImageError names what is wrong:
// bytes that are no metafile of the kind, a damaged one, one that inflates
// past the limit.
std::string EMFToSVGMarkup(const TQzBytes& Data, const TMetafileSVGOptions& Options);
std::string WMFToSVGMarkup(const TQzBytes& Data, const TMetafileSVGOptions& Options);

// The gzip data inflated; EImageError when it is damaged or inflates past
// Limit bytes.
TQzBytes InflateGZip(const TQzBytes& Data, size_t Limit);

// The texts an SVG picture draws, in order, as HTML (escaped, one line
// each).
std::string SVGTextAsHTML(const std::string& SVG);

} // namespace qz
