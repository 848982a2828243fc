#pragma once
// The style sheets the preview's panels show the preview template and the
// search results with. The preview sheet's ".row .page" rule closes after
// its shadow: the two declarations after it stand outside any rule and the
// style parser drops them.

namespace qz {

extern const char16_t* const PreviewPanelStyles;
extern const char16_t* const ThumbPanelStyles;
extern const char16_t* const SearchPanelStyles;

} // namespace qz
