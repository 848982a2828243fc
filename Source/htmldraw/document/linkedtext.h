#pragma once
// The encodings of text files: a page's own byte-order mark, and the style
// sheets and scripts a page links, decoded as browsers decode them: the
// byte-order mark first, then (sheets only) a leading "@charset" rule, then
// the linking element's charset, then the page's encoding, then UTF-8.

#include <string_view>

#include "htmlpars/parse/htmlencoding.h"
#include "platform/text/ustring.h"
#include "qzutils/textfiles.h"

namespace qz {

inline constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";

// The text of bytes by their byte-order mark (Found heUTF8 or heUTF16,
// the mark left out); without one, Found is heDefault and Fallback
// decodes them.
template <class F> plat::String DecodeByMark(std::string_view Bytes, THtmlEncoding& Found, F&& Fallback)
{
    if (Bytes.starts_with(kUTF8Mark)) {
        Found = THtmlEncoding::heUTF8;
        return plat::UTF8ToString(Bytes.substr(3));
    }
    if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF")) {
        Found = THtmlEncoding::heUTF16;
        return UTF16BytesToString(Bytes.substr(2), Bytes[0] == '\xFE');
    }
    Found = THtmlEncoding::heDefault;
    return Fallback(Bytes);
}

// The code page of a charset label ("utf-8", "ISO-8859-1", "windows-1251"
// ...); 0 for a label not known. UTF-16 labels give UTF-8: a file that an
// 8-bit rule could be read from is not UTF-16.
int CharsetLabelCodePage(plat::StringView Label);

// The code page a linked file is read in when nothing in the file says:
// the linking element's charset attribute when it names one, else the
// page's encoding (UTF-8 for a page given as text, and for a page in
// UTF-16, whose encoding no 8-bit file shares).
int LinkedFileCodePage(plat::StringView Charset, THtmlEncoding PageEncoding, int PageCodePage);

// A style sheet's text from its bytes.
plat::String DecodeStyleSheetBytes(std::string_view Bytes, int FallbackCodePage);
// A script's text from its bytes (no "@charset" here).
plat::String DecodeScriptBytes(std::string_view Bytes, int FallbackCodePage);

} // namespace qz
