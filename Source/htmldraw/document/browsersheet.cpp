/*
 * Holds a complete style sheet as UTF-16 text in one raw literal and hands it out as a shared
 * string; nothing is parsed here. The cascade settles which rule wins, so both the weight and the
 * place of a rule in the text count. The general form control rule gives textarea a sans-serif
 * font, and the textarea rule of equal weight at the end turns it back to monospace, which works
 * only because it comes later. The link colours rely on order in the same way: a:visited follows
 * the pair that colours both link states. List markers rely on weight instead: "ol ul" has two
 * type selectors and "ol ol ul" three, so the third level gets squares.
 */
#include "htmldraw/document/browsersheet.h"

namespace qz {

namespace {

// Rules of one weight keep their order: a later, more particular rule
// (nested lists) follows the general one. Where the library's built-in
// sheet, which stays under this one, sets what a browser leaves alone, a
// rule here sets it back (blockquote and dd paddings, li heights).
constexpr char16_t kSheet[] = uR"css(
[hidden], area, base, basefont, datalist, head, link, meta, noembed, noframes, param, rp, script, style, template,
title { display: none }
html, body, address, blockquote, center, dialog, div, figure, figcaption, footer, form, header, hr, legend, listing,
main, p, plaintext, pre, search, xmp, article, aside, h1, h2, h3, h4, h5, h6, hgroup, nav, section, dir, dd, dl, dt,
menu, ol, ul, details, summary, fieldset, optgroup { display: block }
li { display: list-item; min-height: 0 }
body { margin: 8px }
blockquote, figure, listing, p, plaintext, pre, xmp { margin-top: 1em; margin-bottom: 1em }
blockquote, figure { margin-left: 40px; margin-right: 40px; padding-left: 0 }
address { font-style: italic }
listing, plaintext, pre, xmp { font-family: monospace; white-space: pre }
center { text-align: center }
h1 { margin-top: 0.67em; margin-bottom: 0.67em; font-size: 2em }
h2 { margin-top: 0.83em; margin-bottom: 0.83em; font-size: 1.5em }
h3 { margin-top: 1em; margin-bottom: 1em; font-size: 1.17em }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-size: 1em }
h5 { margin-top: 1.67em; margin-bottom: 1.67em; font-size: 0.83em }
h6 { margin-top: 2.33em; margin-bottom: 2.33em; font-size: 0.67em }
h1, h2, h3, h4, h5, h6, th, b, strong { font-weight: bold }
dir, dl, menu, ol, ul { margin-top: 1em; margin-bottom: 1em }
dir dir, dir dl, dir menu, dir ol, dir ul, dl dir, dl dl, dl menu, dl ol, dl ul, menu dir, menu dl, menu menu,
menu ol, menu ul, ol dir, ol dl, ol menu, ol ol, ol ul, ul dir, ul dl, ul menu, ul ol, ul ul
{ margin-top: 0; margin-bottom: 0 }
dd { margin-inline-start: 40px; padding-left: 0 }
dir, menu, ol, ul { padding-inline-start: 40px }
ol { list-style-type: decimal }
dir, menu, ul { list-style-type: disc }
ol ul, ul ul, ol menu, ul menu, ol dir, ul dir { list-style-type: circle }
ol ol ul, ol ul ul, ul ol ul, ul ul ul { list-style-type: square }
table { display: table; box-sizing: border-box; border-spacing: 2px; border-collapse: separate; text-indent: 0 }
caption { text-align: center }
td, th { padding: 1px; vertical-align: inherit }
th { text-align: center }
thead, tbody, tfoot { vertical-align: middle }
table, td, th { border-color: gray }
hr { color: gray; border-style: inset; border-width: 1px; margin: 0.5em auto }
fieldset { margin: 0 2px; border: 2px groove ThreeDFace;
  padding: 0.35em 0.75em 0.625em }
legend { padding-left: 2px; padding-right: 2px }
i, cite, em, var, dfn { font-style: italic }
code, kbd, samp, tt { font-family: monospace }
big { font-size: larger }
small { font-size: smaller }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
mark { background-color: yellow; color: black }
a:link, a:visited { color: #0000EE; text-decoration: underline; cursor: pointer }
a:visited { color: #551A8B }
input, select, button, textarea { letter-spacing: normal; word-spacing: normal; text-transform: none;
  text-indent: 0; font-family: sans-serif; font-size: 13.333px }
input, select, textarea { text-align: left }
textarea { white-space: pre-wrap; font-family: monospace }
)css";

} // namespace

const plat::String& BrowserDefaultStyleSheet()
{
    // Made from the literal on the first call and kept until the process ends, so the returned
    // reference stays valid for callers that hold it and later calls copy nothing. The language
    // runs this initialisation once, even when several threads make the first call together.
    static const plat::String sheet(kSheet);
    return sheet;
}

} // namespace qz
