// Markup reading on arbitrary input: the tokenizer, the item parser, the
// tree builder and the writers. The first byte chooses how the rest is read
// (UTF-8, Windows-1252 bytes, UTF-16LE code units), XML or HTML mode,
// tag-name case, whether meta charset declarations are followed and how the
// tree is read; the rest is the text. HTML reading must never raise, every
// token must move forward inside the text, and a tree built from any text is
// linked consistently, nested boundedly deep and written back without fault.
// What is written reads back into a tree that is written the same: at once
// for a tree that Parse read (but for blanks at the very start of the text,
// which reading drops on purpose), after one more round for trees the
// editing calls built, whose confined rules can nest what reading a whole
// text does not. Left out: trees with a "/" kept in a tag name (dropped on
// purpose, one a round) and documents with a meta element (its charset
// re-decodes the text after it by a guess on that text).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "htmlpars/htmlpars.h"
#include "platform/text/codepage.h"

namespace {

plat::String Text(uint8_t mode, std::string_view bytes)
{
    switch (mode & 3) {
    case 0: return plat::UTF8ToString(bytes);
    case 1: return plat::CodePageToString(bytes, 1252);
    default: {
        plat::String s(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
        return s;
    }
    }
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Tokens(const plat::String& text, bool xml, bool caseSensitive, bool allowString)
{
    qz::THTMLTokenizer t(text, caseSensitive);
    t.XMLMode = xml;
    int32_t last = 0;
    while (t.NextToken(allowString)) {
        Check(t.Token.StartPos >= last && t.Token.EndPos > t.Token.StartPos);
        Check(size_t(t.Token.EndPos) <= text.size());
        last = t.Token.EndPos;
    }
}

void Items(const plat::String& text, bool xml, bool caseSensitive, bool ignoreMeta)
{
    qz::THtmlParser hp(text, xml);
    hp.SetCaseSensitive(caseSensitive);
    hp.IgnoreMetaEncoding = ignoreMeta;
    while (hp.NextItem()) {
        if (hp.Attributes)
            for (int i = 0; i < hp.Attributes->Count(); ++i)
                Check(!hp.Attributes->GetName(i).empty());
        if (hp.TagType == qz::THTMLTokenType::htIdent)
            Check(!hp.Tag.empty());
    }
}

// Every node names its parent and is found among its parent's children at
// its own place; the deepest nesting stays within the builder's limit.
void CheckTree(qz::TQzNode* root)
{
    int depth = 0;
    for (qz::TQzNode* n = root; n;) {
        for (int i = 0; i < n->Count(); ++i)
            Check(n->GetNode(i)->Parent() == n
                && (i + 1 == n->Count() ? !n->GetNode(i)->NextSibling()
                                        : n->GetNode(i)->NextSibling() == n->GetNode(i + 1)));
        if (n->Count() > 0) {
            n = n->GetNode(0);
            ++depth;
            Check(depth <= 600);
            continue;
        }
        while (n != root && !n->NextSibling()) {
            n = n->Parent();
            --depth;
        }
        n = n == root ? nullptr : n->NextSibling();
    }
}

bool HasTag(qz::TQzNode* root, bool (*Test)(const plat::String&))
{
    for (qz::TQzNode* n = root; n; n = n->NextNode())
        if (Test(n->Tag()))
            return true;
    return false;
}

bool HasSlash(const plat::String& Tag)
{
    return Tag.find(u'/') != plat::String::npos;
}

bool IsMeta(const plat::String& Tag)
{
    return Tag == u"meta";
}

// The tree read from `html`, checked, written.
plat::String ReadWrite(const plat::String& html)
{
    qz::THtmlNode again;
    again.Parse(html);
    CheckTree(&again);
    return again.OuterHTML();
}

void Writes(qz::THtmlNode& root, bool parsed)
{
    const plat::String html = root.OuterHTML();
    (void)root.InnerHTML();
    (void)root.InnerText();
    (void)root.RawInnerText();
    (void)root.TextContent();
    qz::TFastString fs(4096);
    root.FastInnerText(fs);
    bool afterBlock = false;
    root.FastFormattedHTML(fs, 0, 2, afterBlock);
    const plat::String second = ReadWrite(html);
    // A "/" kept in a tag name goes one round at a time; a meta element's
    // charset re-decodes the text after it by a guess on that text, which
    // each round changes.
    if (HasTag(&root, HasSlash) || HasTag(&root, IsMeta))
        return;
    if (parsed && !(html.empty() || html[0] <= u' '))
        Check(second == html);
    else
        Check(ReadWrite(second) == second);
}

void Tree(const plat::String& text, uint8_t mode)
{
    qz::THtmlNode root;
    switch ((mode >> 6) & 3) {
    case 0: root.Parse(text); break;
    case 1: {
        root.Parse(u"<div><ul><li>a</ul><table><tr><td>b</table></div>");
        auto* div = root.GetNode(0);
        if (div)
            div->SetInnerHTML(text);
        break;
    }
    case 2: {
        root.Parse(u"<div><p>a</p><b>c</b></div>");
        if (auto* div = root.GetNode(0))
            if (auto* p = div->GetNode(0))
                p->SetOuterHTML(text);
        break;
    }
    default:
        root.Parse(u"<ul><li>a</ul>");
        if (auto* ul = root.GetNode(0))
            ul->AddHTML(text);
        else
            root.AddHTML(text);
        break;
    }
    CheckTree(&root);
    Writes(root, ((mode >> 6) & 3) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const plat::String text = Text(mode, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const bool xml = mode & 4, caseSensitive = mode & 8;
    try {
        Tokens(text, xml, caseSensitive, mode & 16);
        Items(text, xml, caseSensitive, mode & 32);
        if (!xml)
            Tree(text, mode);
    } catch (const qz::EHtmlParserException&) {
        Check(xml);
    }
    return 0;
}
