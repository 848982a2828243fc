/*
 * Reads HTML piece by piece and writes back what its lists admit. Feed separates text from tags,
 * passes the text on and hands each finished tag to Tag, which builds a new tag from the accepted
 * name and attributes instead of copying the source. FPending carries an unfinished tag or comment
 * into the next call, and FSkipUntil names the element whose content is being passed over, so one
 * object must see the pieces of a document in their order. What Tag leaves out is recorded through
 * Drop.
 */
#include "qzrtf/rtfhtmlfilter.h"

#include <algorithm>

#include "htmlpars/text/entities.h"
#include "htmlpars/text/escaping.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The comparison is exact, so callers lower their names first.
bool OneOf(StringView S, std::initializer_list<const char16_t*> L)
{
    return std::any_of(L.begin(), L.end(), [&](const char16_t* x) { return S == x; });
}

bool AllowedTag(StringView T)
{
    return OneOf(T, { u"b", u"i", u"u", u"s", u"strike", u"em", u"strong", u"small", u"big", u"sub", u"sup", u"span",
                        u"font", u"div", u"p", u"br", u"hr", u"blockquote", u"pre", u"code", u"h1", u"h2", u"h3", u"h4",
                        u"h5", u"h6", u"center", u"table", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th", u"caption",
                        u"col", u"colgroup", u"ul", u"ol", u"li", u"dl", u"dt", u"dd", u"a", u"img", u"abbr", u"cite",
                        u"q", u"tt", u"kbd", u"var", u"ins", u"del", u"mark" });
}

// Elements whose content is no text of the page.
bool ContentDropped(StringView T)
{
    return OneOf(T, { u"script", u"style", u"title", u"iframe", u"object", u"embed", u"applet", u"noframes",
                        u"noscript", u"template", u"xml", u"svg", u"math", u"textarea", u"select", u"frameset" });
}

// Admits by name alone. Tag goes on to test the values of style, href and src, and for the last
// two also the element they stand on.
bool AllowedAttribute(StringView A)
{
    return OneOf(A, { u"class", u"style", u"align", u"valign", u"width", u"height", u"colspan", u"rowspan", u"border",
                        u"cellpadding", u"cellspacing", u"bgcolor", u"color", u"face", u"size", u"dir", u"lang",
                        u"title", u"alt", u"href", u"src", u"start", u"type", u"span", u"nowrap", u"name", u"id" });
}

String Lower(StringView S)
{
    String r(S);
    for (char16_t& c : r)
        c = plat::LowerCharASCII(c);
    return r;
}

// Declarations that can load or run anything are dropped with the whole
// attribute.
bool SafeStyle(StringView V)
{
    // The search runs over a lowered copy, so capitals match too. A backslash refuses the value
    // because a CSS escape could spell one of the other words in a form this search would miss.
    const String l = Lower(V);
    for (const char16_t* bad : { u"url(", u"expression", u"behavior", u"binding", u"@import", u"javascript:", u"\\" })
        if (l.find(bad) != String::npos)
            return false;
    return true;
}

bool IsLetter(char16_t C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// An attribute value with its character references read, as a browser
// reads it before it follows the address.
String DecodeReferences(StringView V)
{
    // One pass from left to right: what a reference yields is not read again, so "&amp;lt;"
    // becomes "&lt;" and stays that way.
    String r;
    for (size_t i = 0; i < V.size(); ++i) {
        if (V[i] != u'&') {
            r += V[i];
            continue;
        }
        size_t e = i + 1;
        uint32_t code = 0;
        if (e < V.size() && V[e] == u'#') {
            const bool hex = e + 1 < V.size() && (V[e + 1] == u'x' || V[e + 1] == u'X');
            e += hex ? 2 : 1;
            // For "&#x41;" the digits begin after the "x"; 4 and 1 make 65, and "A" is written.
            const size_t digits = e;
            for (; e < V.size(); ++e) {
                const int d = HexDigitValue(V[e]);
                if (d < 0 || (!hex && d > 9))
                    break;
                // The code stops growing once it is past the last code point, so a long row of
                // digits cannot overflow 32 bits. The digits are still consumed.
                if (code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + uint32_t(d);
            }
            if (e == digits)
                code = 0;
        } else {
            // At most 31 letters and digits are taken as a name, and it counts only if a semicolon
            // follows directly.
            while (e < V.size() && e - i < 32 && (IsLetter(V[e]) || (V[e] >= u'0' && V[e] <= u'9')))
                ++e;
            if (e < V.size() && V[e] == u';' && e > i + 1)
                code = EntityDictionary().FindEntity(V.data() + i + 1, int(e - i - 1));
        }
        // Zero means that no character was found: an unknown name, no digits, or the number zero
        // itself. The ampersand then stays as text and the scan goes on right behind it.
        if (!code) {
            r += V[i];
            continue;
        }
        if (code > 0x10FFFF)
            code = 0xFFFD;
        if (code <= 0xFFFF)
            r += char16_t(code);
        else {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, whose upper bits
            // give D83D and whose lower ten give DE00.
            code -= 0x10000;
            r += char16_t(0xD800 + (code >> 10));
            r += char16_t(0xDC00 + (code & 0x3FF));
        }
        // i must rest on the last character consumed, as the loop adds one: the semicolon if there
        // is one, otherwise the last digit.
        i = e < V.size() && V[e] == u';' ? e : e - 1;
    }
    return r;
}

bool SafeLink(StringView V)
{
    const String scheme = URLScheme(V);
    if (scheme.empty()) {
        // Within the page only: a relative address would name a file.
        for (char16_t c : V)
            if (c > u' ')
                return c == u'#';
        // Reached when the value is empty or holds nothing above a space.
        return false;
    }
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool SafePicture(StringView V)
{
    return URLScheme(V) == u"data" && IsInertURL(V);
}

} // namespace

void TRTFHTMLFilter::Drop(const String& What)
{
    if (std::find(FDropped.begin(), FDropped.end(), What) == FDropped.end())
        FDropped.push_back(What);
}

String TRTFHTMLFilter::Feed(StringView Html)
{
    // The kept tail goes in front, so a tag cut in two is scanned again from its "<" as soon as
    // the rest is here.
    String text = FPending + String(Html);
    FPending.clear();
    String out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t lt = text.find(u'<', i);
        const size_t textEnd = lt == String::npos ? text.size() : lt;
        // Inside a skipped element the text is not written, but the scan for tags continues, since
        // the closing tag has to be found.
        if (FSkipUntil.empty()) {
            // Text of HTML already: entities stay, a stray ">" is escaped.
            for (size_t k = i; k < textEnd; ++k)
                if (text[k] == u'>')
                    out += u"&gt;";
                else
                    out += text[k];
        }
        if (lt == String::npos)
            break;
        // Comments are tested before tags because they may hold quotes and ">", which would
        // mislead the search for a tag's end. They vanish without a note.
        if (text.compare(lt, 4, u"<!--") == 0) {
            const size_t e = text.find(u"-->", lt + 4);
            if (e == String::npos) {
                FPending = text.substr(lt);
                break;
            }
            i = e + 3;
            continue;
        }
        // The end of the tag, quotes respected.
        char16_t quote = 0;
        size_t gt = String::npos;
        for (size_t k = lt + 1; k < text.size(); ++k) {
            const char16_t c = text[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'>') {
                gt = k;
                break;
            }
        }
        if (gt == String::npos) {
            FPending = text.substr(lt);
            break;
        }
        const StringView tag = StringView(text).substr(lt + 1, gt - lt - 1);
        // In "a < b" a space follows the "<", so no tag begins there. Only that one character is
        // consumed, and a real tag further on is still found.
        if (tag.empty() || !(tag[0] == u'/' || tag[0] == u'!' || tag[0] == u'?' || IsLetter(tag[0]))) {
            // "<" in text.
            if (FSkipUntil.empty())
                out += u"&lt;";
            i = lt + 1;
            continue;
        }
        Tag(tag, out);
        i = gt + 1;
    }
    return out;
}

void TRTFHTMLFilter::Tag(StringView T, String& Out)
{
    // T must not be empty; Feed has tested that before the call.
    const bool closing = T[0] == u'/';
    if (T[0] == u'!' || T[0] == u'?')
        return; // declarations, conditional comments, processing instructions
    size_t p = closing ? 1 : 0;
    size_t e = p;
    // Digits, colons and hyphens belong to the name, so "h1" and "o:p" are read whole.
    while (e < T.size() && (IsLetter(T[e]) || (T[e] >= u'0' && T[e] <= u'9') || T[e] == u':' || T[e] == u'-'))
        ++e;
    const String name = Lower(T.substr(p, e - p));
    // While an element is skipped, tags inside it are neither written nor recorded; only the
    // closing tag with the awaited name has an effect.
    if (!FSkipUntil.empty()) {
        if (closing && name == FSkipUntil)
            FSkipUntil.clear();
        return;
    }
    if (ContentDropped(name)) {
        Drop(name + u" element");
        const bool selfClosed = !T.empty() && T.back() == u'/';
        if (!closing && !selfClosed)
            FSkipUntil = name;
        return;
    }
    if (!AllowedTag(name)) {
        // These names are left out like other unlisted ones, just without a note. Text between
        // such tags still passes.
        if (name != u"html" && name != u"head" && name != u"body" && name != u"meta" && name != u"link" && name != u"o:p")
            Drop(name + u" element");
        return;
    }
    if (closing) {
        Out += u"</" + name + u">";
        return;
    }
    // Built apart from Out, because an img can still be refused after its attributes have been
    // read.
    String tag = u"<" + name;
    bool pictureSource = false;
    // Attributes: name, "=" and a value quoted or not.
    size_t k = e;
    while (k < T.size()) {
        while (k < T.size() && (T[k] <= u' ' || T[k] == u'/'))
            ++k;
        const size_t ns = k;
        while (k < T.size() && T[k] > u' ' && T[k] != u'=' && T[k] != u'/')
            ++k;
        // An "=" with no name before it would hold k in place for ever; stepping over it keeps the
        // loop moving.
        if (ns == k) {
            ++k;
            continue;
        }
        const String attr = Lower(T.substr(ns, k - ns));
        while (k < T.size() && T[k] <= u' ')
            ++k;
        String value;
        // Tells a bare attribute such as "nowrap" from one with an empty value, so that each is
        // written the way it came.
        bool hasValue = false;
        if (k < T.size() && T[k] == u'=') {
            hasValue = true;
            ++k;
            while (k < T.size() && T[k] <= u' ')
                ++k;
            if (k < T.size() && (T[k] == u'"' || T[k] == u'\'')) {
                const char16_t q = T[k++];
                const size_t vs = k;
                while (k < T.size() && T[k] != q)
                    ++k;
                value = String(T.substr(vs, k - vs));
                if (k < T.size())
                    ++k;
            } else {
                const size_t vs = k;
                while (k < T.size() && T[k] > u' ')
                    ++k;
                value = String(T.substr(vs, k - vs));
            }
        }
        // Values are HTML text: their entities decoded once, to judge what a
        // browser would take.
        const String decoded = DecodeReferences(value);
        bool keep = AllowedAttribute(attr);
        if (keep && attr == u"style")
            keep = SafeStyle(decoded);
        else if (keep && attr == u"href")
            keep = name == u"a" && SafeLink(decoded);
        else if (keep && attr == u"src")
            keep = name == u"img" && SafePicture(decoded);
        if (!keep) {
            Drop(attr + u" attribute");
            continue;
        }
        if (attr == u"src")
            pictureSource = true;
        tag += u" " + attr;
        // The decoded text that passed the tests is what gets escaped and written, so the verdict
        // applies to the output and not just to the source spelling.
        if (hasValue)
            tag += u"=\"" + EscapeAttributeValue(decoded) + u"\"";
    }
    if (name == u"img" && !pictureSource) {
        Drop(u"img element");
        return; // a picture the page could not show from itself
    }
    Out += tag + u">";
}

} // namespace qz
