#pragma once
// The tag sets the HTML tree builder and the HTML writers consult, as one
// table made at compile time: every tag either side names gets its own id
// (where a rule names the tag alone) and the bits of the sets it belongs to.
// A tag is looked up by its RSHash of the A-Z lower-cased text (what a
// node keeps as TagHash) and compared exactly afterwards, so "TABLE" read
// case-sensitively is in no set.

#include <array>
#include <cstdint>
#include <string_view>

#include "htmlpars/tree/node.h"
#include "platform/text/ustring.h"
#include "qzdictionary/stringhash.h"

namespace qz::detail {

enum class THtmlTag : uint8_t {
    Other,
    A,
    Body,
    Br,
    Dd,
    Div,
    Dl,
    Dt,
    Head,
    Html,
    Img,
    Li,
    Meta,
    Noscript,
    Ol,
    P,
    Script,
    Span,
    Style,
    Table,
    Tbody,
    Td,
    Text,
    Tfoot,
    Th,
    Thead,
    Tr,
    Ul,
    Xbody,
};

enum TTagSet : uint16_t {
    // Written self-closed; the builder reads no content for them.
    tsVoid = 1 << 0,
    // Inline formatting that a closing tag cutting through it re-opens.
    tsReopen = 1 << 1,
    // Where the closing-tag walk and the walks "stopping at table elements" end.
    tsTableElement = 1 << 2,
    // What a row keeps rather than ending its table.
    tsRowContent = 1 << 3,
    // What a head keeps rather than ending.
    tsHeadTag = 1 << 4,
    // Start tags that end an open paragraph.
    tsParagraphClosing = 1 << 5,
    // Own line in indented HTML.
    tsFormatBlock = 1 << 6,
    // Own line in InnerText, and the parents under which a first block
    // needs no line break before it.
    tsTextBlock = 1 << 7,
    tsTextBlockParent = 1 << 8,
    // Followed by a line break in FastInnerText.
    tsFastTextLine = 1 << 9,
};

struct TTagInfo {
    THtmlTag Id = THtmlTag::Other;
    uint16_t Sets = 0;

    bool In(uint16_t set) const { return (Sets & set) != 0; }
    // Unpacked from TQzNode::TagBits.
    static constexpr TTagInfo FromBits(uint32_t b) { return { THtmlTag(b & 0xFF), uint16_t(b >> 8) }; }
    bool Is(THtmlTag a) const { return Id == a; }
    template <class... T> bool IsAny(THtmlTag a, T... more) const { return Id == a || ((Id == more) || ...); }
};

class TTagTable {
public:
    static constexpr size_t kSlots = 512;

    // The entry of `Tag`, whose TagHash is `Hash`; the empty info when the
    // tag is in no set.
    TTagInfo Find(plat::StringView Tag, int32_t Hash) const
    {
        if (Tag.empty())
            return {};
        for (size_t i = SlotOf(Hash);; i = (i + 1) & (kSlots - 1)) {
            const TSlot& s = FSlots[i];
            if (s.Length == 0)
                return {};
            if (s.Hash == Hash && s.Length == Tag.size() && std::u16string_view(s.Name, s.Length) == Tag)
                return s.Info;
        }
    }

    constexpr void Add(std::u16string_view Name, uint16_t Sets, THtmlTag Id)
    {
        const int32_t h = RSHash(Name.data(), int(Name.size()));
        size_t i = SlotOf(h);
        while (FSlots[i].Length != 0 && std::u16string_view(FSlots[i].Name, FSlots[i].Length) != Name)
            i = (i + 1) & (kSlots - 1);
        TSlot& s = FSlots[i];
        s.Name = Name.data();
        s.Length = uint8_t(Name.size());
        s.Hash = h;
        s.Info.Sets |= Sets;
        if (Id != THtmlTag::Other)
            s.Info.Id = Id;
    }

private:
    static constexpr size_t SlotOf(int32_t Hash) { return (uint32_t(Hash) * 0x9E3779B1u) >> (32 - 9); }

    struct TSlot {
        const char16_t* Name = nullptr;
        int32_t Hash = 0;
        uint8_t Length = 0;
        TTagInfo Info;
    };
    std::array<TSlot, kSlots> FSlots {};
};

constexpr TTagTable MakeTagTable()
{
    TTagTable t;
    struct TNamed {
        std::u16string_view Name;
        THtmlTag Id;
    };
    constexpr TNamed named[] = { { u"a", THtmlTag::A }, { u"body", THtmlTag::Body }, { u"br", THtmlTag::Br },
        { u"dd", THtmlTag::Dd }, { u"div", THtmlTag::Div }, { u"dl", THtmlTag::Dl }, { u"dt", THtmlTag::Dt },
        { u"head", THtmlTag::Head }, { u"html", THtmlTag::Html }, { u"img", THtmlTag::Img }, { u"li", THtmlTag::Li },
        { u"meta", THtmlTag::Meta }, { u"noscript", THtmlTag::Noscript }, { u"ol", THtmlTag::Ol },
        { u"p", THtmlTag::P }, { u"script", THtmlTag::Script }, { u"span", THtmlTag::Span },
        { u"style", THtmlTag::Style }, { u"table", THtmlTag::Table }, { u"tbody", THtmlTag::Tbody },
        { u"td", THtmlTag::Td }, { u"text", THtmlTag::Text }, { u"tfoot", THtmlTag::Tfoot }, { u"th", THtmlTag::Th },
        { u"thead", THtmlTag::Thead }, { u"tr", THtmlTag::Tr }, { u"ul", THtmlTag::Ul },
        { u"xbody", THtmlTag::Xbody } };
    for (const TNamed& n : named)
        t.Add(n.Name, 0, n.Id);
    struct TSet {
        uint16_t Set;
        std::u16string_view Names[48];
    };
    constexpr TSet sets[] = {
        { tsVoid, { u"br", u"img", u"link", u"col", u"hr", u"frame", u"input", u"meta", u"wbr" } },
        { tsReopen,
            { u"a", u"b", u"big", u"code", u"em", u"font", u"i", u"nobr", u"s", u"small", u"strike", u"strong", u"tt",
                u"u" } },
        { tsTableElement, { u"td", u"th", u"tr", u"table", u"tbody", u"thead" } },
        { tsRowContent, { u"tr", u"tbody", u"thead", u"tfoot", u"caption", u"td", u"th", u"font" } },
        { tsHeadTag,
            { u"base", u"basefont", u"bgsound", u"link", u"meta", u"script", u"style", u"title", u"noscript" } },
        { tsParagraphClosing,
            { u"address", u"article", u"aside", u"blockquote", u"center", u"details", u"dir", u"div", u"dl",
                u"fieldset", u"figcaption", u"figure", u"footer", u"header", u"hgroup", u"menu", u"nav", u"ol", u"p",
                u"pre", u"section", u"summary", u"ul", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" } },
        { tsFormatBlock,
            { u"html", u"address", u"blockquote", u"head", u"body", u"xbody", u"dd", u"div", u"dl", u"dt", u"fieldset",
                u"form", u"meta", u"link", u"title", u"frame", u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6",
                u"noframes", u"ol", u"p", u"ul", u"center", u"dir", u"hr", u"menu", u"pre", u"datapacket", u"li",
                u"table", u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"col", u"colgroup", u"caption",
                u"foreignobject", u"xhtml" } },
        { tsTextBlock | tsTextBlockParent,
            { u"p", u"pre", u"blockquote", u"li", u"tr", u"div", u"h1", u"h2", u"h3", u"h4", u"h5" } },
        { tsTextBlockParent, { u"body" } },
        { tsFastTextLine,
            { u"p", u"pre", u"blockquote", u"li", u"tr", u"div", u"h1", u"h2", u"h3", u"h4", u"h5", u"td", u"th",
                u"text" } },
    };
    for (const TSet& s : sets)
        for (std::u16string_view name : s.Names)
            if (!name.empty())
                t.Add(name, s.Set, THtmlTag::Other);
    return t;
}

inline constexpr TTagTable kTagTable = MakeTagTable();

// The hash a node keeps for `Tag` (TQzNode::SetTag): RSHash of the tag with
// A-Z lower-cased, folded on the stack for tags of usual length. A longer
// tag (a JSON member name, say) is hashed a unit at a time as it is folded,
// with no folded copy made for it.
inline int32_t TagHashOf(plat::StringView Tag)
{
    char16_t folded[32];
    if (Tag.size() <= std::size(folded)) {
        for (size_t i = 0; i < Tag.size(); ++i)
            folded[i] = plat::LowerCharASCII(Tag[i]);
        return RSHash(folded, int(Tag.size()));
    }
    // RSHash's steps one by one: h := h x a + c, a := a x 378551.
    uint32_t h = 0, a = 63689;
    for (const char16_t c : Tag) {
        h = h * a + plat::LowerCharASCII(c);
        a *= 378551u;
    }
    return int32_t(h);
}

inline TTagInfo TagInfoOf(plat::StringView Tag)
{
    return Tag.empty() ? TTagInfo {} : kTagTable.Find(Tag, TagHashOf(Tag));
}

inline TTagInfo TagInfoOf(const TQzNode* Node)
{
    return TTagInfo::FromBits(Node->TagBits());
}

} // namespace qz::detail
