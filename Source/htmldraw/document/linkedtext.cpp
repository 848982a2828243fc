#include "htmldraw/document/linkedtext.h"

#include "htmlpars/parse/htmlparser.h"
#include "platform/text/codepage.h"

namespace qz {

namespace {

plat::String DecodeIn(std::string_view Bytes, int CodePage)
{
    if (CodePage == plat::CP_UTF8 || CodePage == 0 || !plat::IsCodePageSupported(CodePage))
        return plat::UTF8ToString(Bytes);
    return plat::CodePageToString(Bytes, CodePage);
}

// The label of a leading `@charset "label";`, written exactly so (as CSS
// has it: the rule counts only as the first bytes of the file); empty
// without one.
std::string_view CharsetRuleLabel(std::string_view Bytes)
{
    constexpr std::string_view kStart = "@charset \"";
    if (!Bytes.starts_with(kStart))
        return {};
    // The label ends at the first quote; the rule is looked for in the
    // first 1024 bytes.
    const std::string_view head = Bytes.substr(0, 1024);
    const size_t end = head.find("\";", kStart.size());
    if (end == std::string_view::npos)
        return {};
    return head.substr(kStart.size(), end - kStart.size());
}

} // namespace

int CharsetLabelCodePage(plat::StringView Label)
{
    const plat::String label = plat::LowerCaseASCII(plat::Trim(Label));
    if (label.empty())
        return 0;
    if (label == u"utf8" || label.starts_with(u"utf-16") || label == u"unicode")
        return plat::CP_UTF8;
    // Labels of windows-1252 to browsers.
    if (label == u"latin1" || label == u"ascii" || label == u"us-ascii" || label == u"l1")
        return 1252;
    return int(THtmlParser::CharsettoCodepage(label));
}

int LinkedFileCodePage(plat::StringView Charset, THtmlEncoding PageEncoding, int PageCodePage)
{
    if (const int cp = CharsetLabelCodePage(Charset))
        return cp;
    switch (PageEncoding) {
    case THtmlEncoding::heANSI: return PageCodePage != 0 ? PageCodePage : plat::SystemCodePage();
    // Read in the system's code page, as its page was.
    case THtmlEncoding::heDefault: return plat::SystemCodePage();
    default: return plat::CP_UTF8;
    }
}

plat::String DecodeStyleSheetBytes(std::string_view Bytes, int FallbackCodePage)
{
    THtmlEncoding found;
    return DecodeByMark(Bytes, found, [&](std::string_view b) {
        const std::string_view label = CharsetRuleLabel(b);
        const int cp = label.empty() ? 0 : CharsetLabelCodePage(plat::UTF8ToString(label));
        return DecodeIn(b, cp != 0 ? cp : FallbackCodePage);
    });
}

plat::String DecodeScriptBytes(std::string_view Bytes, int FallbackCodePage)
{
    THtmlEncoding found;
    return DecodeByMark(Bytes, found, [&](std::string_view b) { return DecodeIn(b, FallbackCodePage); });
}

} // namespace qz
