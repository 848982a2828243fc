// Plain-text search over the text elements of a document: the next (or
// previous) occurrence of a text, and an HTML page of every occurrence of
// a list of words with a snippet around each.

#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmlpars/text/escaping.h"
#include "qzutils/casefold.h"
#include "qzutils/faststring.h"

namespace qz {

namespace {

TTextElement* AsText(TElement* E)
{
    return E && E->IsText() ? dynamic_cast<TTextElement*>(E) : nullptr;
}

// The 1-based position of the first occurrence of Pattern in Text at or
// after Offset; upwards the last one that starts at or before Last (the
// occurrence ends before the position the search started from); 0 when
// none.
int32_t FindDown(const plat::String& Text, const plat::String& Pattern, int32_t Offset)
{
    const size_t from = size_t(std::max(Offset, 1) - 1);
    if (from > Text.size())
        return 0;
    const size_t q = Text.find(Pattern, from);
    return q == plat::String::npos ? 0 : int32_t(q) + 1;
}

int32_t FindUp(const plat::String& Text, const plat::String& Pattern, int32_t Last)
{
    if (Last < 1)
        return 0;
    const size_t q = Text.rfind(Pattern, size_t(Last - 1));
    return q == plat::String::npos ? 0 : int32_t(q) + 1;
}

} // namespace

TElement* TQzDocument::FindText(
    const plat::String& Text, int32_t& TextPos, TElement* StartElement, bool Down, bool CaseSensitive)
{
    if (!StartElement)
        return nullptr;
    const plat::String pattern = CaseSensitive ? Text : LowerCaseKeepingPositions(Text);
    const int32_t plen = int32_t(pattern.size());
    // The offset counts from the search's own start: from the text's end
    // upwards (as in the reversed text). Upwards from a text element it is
    // where TextPos stands; from any other node it is TextPos as given.
    int32_t offset = TextPos;
    if (!Down)
        if (TTextElement* t = AsText(StartElement))
            offset = int32_t(t->Text.size()) - TextPos + 1;
    bool searched = false;
    for (TElement* e = StartElement; e; e = Down ? e->NextElement() : e->PreviousElement()) {
        TTextElement* t = AsText(e);
        if (!t)
            continue;
        searched = true;
        const plat::String text = CaseSensitive ? t->Text : LowerCaseKeepingPositions(t->Text);
        const int32_t len = int32_t(text.size());
        int32_t found = 0;
        if (plen > 0)
            found = Down ? FindDown(text, pattern, offset) : FindUp(text, pattern, len - std::max(offset, 1) - plen + 2);
        if (found > 0) {
            TextPos = found;
            return t;
        }
        offset = 1;
    }
    if (searched)
        TextPos = 0;
    return nullptr;
}

namespace {

constexpr int32_t kSnippetBefore = 30, kSnippetReach = 59, kSnippetAfter = 50;

// Trimmed, one word per blank or line end; empty words dropped.
std::vector<plat::String> SearchWords(const plat::String& s)
{
    std::vector<plat::String> words;
    const plat::String t = plat::Trim(s);
    size_t i = 0;
    while (i <= t.size()) {
        size_t j = t.find_first_of(u" \r\n", i);
        if (j == plat::String::npos)
            j = t.size();
        if (j > i)
            words.push_back(LowerCaseKeepingPositions(plat::StringView(t).substr(i, j - i)));
        i = j + 1;
    }
    return words;
}

// Where the snippet of an occurrence at A (1-based) starts: after the
// nearest word delimiter up to 60 characters before it, else at the text's
// start (or 60 characters before).
int32_t SnippetStart(const plat::String& Text, int32_t A)
{
    int32_t k = A >= kSnippetBefore + 1 ? A - kSnippetBefore : 1;
    while (k >= 2 && A - k <= kSnippetReach && !IsWordDelimiter(Text[size_t(k - 1)]))
        --k;
    return IsWordDelimiter(Text[size_t(k - 1)]) ? k + 1 : k;
}

void AddHit(TFastString& FS, int N, int32_t P, const plat::String& Text, int32_t A, size_t WordLength)
{
    const int32_t from = SnippetStart(Text, A);
    const plat::StringView t(Text);
    const size_t at = size_t(A - 1);
    FS.Add(u"<p>").Add(int32_t(N)).Add(u". <a href=\"").Add(int32_t(N - 1)).Add(u"\" pos=\"").Add(P);
    FS.Add(u"\" charpos=\"").Add(A).Add(u"\">");
    FS.Add(EscapeHTMLText(plat::String(t.substr(size_t(from - 1), at - size_t(from - 1)))));
    FS.Add(u"<span>").Add(EscapeHTMLText(plat::String(t.substr(at, WordLength)))).Add(u"</span>");
    FS.Add(EscapeHTMLText(plat::String(t.substr(at + WordLength, kSnippetAfter))));
    FS.Add(u"</a></p>\r\n");
}

} // namespace

plat::String TQzDocument::CreateSearchResult(const plat::String& s, bool AllWords)
{
    (void)AllWords;
    const std::vector<plat::String> words = SearchWords(s);
    TFastString FS(65535);
    plat::String heading;
    int hits = 0;
    // The position of each element is summed up along the walk: asking
    // each hit's element for it would walk the document once per hit.
    int32_t position = AbsolutePositionDelta();
    for (TElement* e = NextElement(); e; e = e->NextElement()) {
        const int32_t p = position;
        position += e->AbsolutePositionDelta();
        if (e->Tag() == u"h2") {
            heading = u"<h2>" + EscapeHTMLText(plat::Trim(e->InnerText())) + u"</h2>\r\n";
            continue;
        }
        TTextElement* t = AsText(e);
        if (!t || t->Text.empty())
            continue;
        const plat::String lower = LowerCaseKeepingPositions(t->Text);
        for (const plat::String& w : words)
            for (size_t q = lower.find(w); q != plat::String::npos; q = lower.find(w, q + w.size())) {
                if (!heading.empty()) {
                    FS.Add(heading);
                    heading.clear();
                }
                AddHit(FS, ++hits, p, t->Text, int32_t(q) + 1, w.size());
            }
    }
    return hits == 0 ? plat::String(u"<h3>-</h3>") : FS.AsString();
}

} // namespace qz
