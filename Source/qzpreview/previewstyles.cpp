// The style sheets of the preview's three panels: what gives the
// classes of the preview template ("page", "selected", "blended",
// body.column) and of the search results their look.

#include "qzpreview/previewstyles.h"

namespace qz {

// The header included above declares these pointers extern. Without that declaration a const at
// namespace scope would be local to this file and other files could not link to it. In the sheet,
// .blended needs !important on its shadow because ".row .page" and its hover rule are more
// specific and would otherwise keep the shadow on faded pages.
const char16_t* const PreviewPanelStyles = uR"~(html, body {background: appworkspace}
body.column {
  background: white!important;
  height: 100%;
  padding: 0px 0px !important;
 }
.page {
  display: inline-block;
  background: white;
  position: relative;
  left: 0px;
  top: 0px;
}
.column .page {
  border-right: solid silver 1px;
  margin: 10 10 10 10;
  text-align: center;
}
.column #container {
  white-space: nowrap;
  height: 100%;
  line-height:100%;
  vertical-align: middle;
  display: table-cell;
 }
.row .page {
  box-shadow: 5px 5px 6px #777;}
  transition: box-shadow 0.3s ease, left 0.3s ease, top 0.3s ease;
  draggable: true;
}
.row .page:hover {box-shadow: 5px 5px 8px #666; }
.pagenum {text-align: center; position: absolute!important; right: 2%; top: 1.5%; color: gray;
   border: solid #aaa 1px; border-radius: 5px; font-size: 26px; padding: 5 10; opacity: 0.5; background-color: #eee; transition: opacity 0.2s }
.page:hover .pagenum {opacity: 1; }
.blended {
  opacity: 0.3!important;
  box-shadow: none!important
}
)~";

// The !important on the border of .selected keeps the selected page's frame in its own colour
// under the mouse: ".page:hover" is more specific and would recolour it.
const char16_t* const ThumbPanelStyles = uR"~(body {background: appworkspace }
.page {
 border: solid #888 1px;
 display: inline-block;
 background: white;
 position: relative;
 font-family: Arial;
}
 .page:hover {border-color: #ea5; }
 .pagenum {text-align: center; position: absolute; left: 4; top: 4; background: #505050b0; afilter: blur(3);
  color: white; border: solid #888 1px; border-radius: 2px; font-size: 14px; padding: 1 6; }
 .selected {box-shadow: 0 0 5 #fa5; border: solid #fa5 1px!important;}
 .selected .pagenum {background: #ffee90; border-color: red; color: red !important;}
#title {position:fixed; top:10px; right: 5px; width:30px}
)~";

// Matches the markup built by SearchPages: an h3 with the page number, a .page box with that
// page's hits, and a span around the matched text. Links are blocks so that each hit gets its own
// row, and the last link of a box drops its separating line.
const char16_t* const SearchPanelStyles = uR"~(body {
 background: btnface;
 Color: windowtext;
 font-size: 12px;
 font-face: Arial;
 padding: 5 5;
}
a {color: windowtext; text-decoration: none; display: block; padding-bottom: 4px; padding-top: 4px; border-bottom: solid btnface 1px}
a:last-child {border-bottom: none}
a:hover {text-decoration: underline}
h3 {text-align: center; color: #aaa; margin: 8 0 4 0; }
.page {background: window; border-radius: 5px; padding: 5px 5px}
span {color: orange}
)~";

} // namespace qz
