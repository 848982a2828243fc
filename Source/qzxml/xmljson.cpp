#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "htmlpars/json/jsonparser.h"
#include "htmlpars/tree/tagsets.h"
#include "qzxml/xmlnames.h"
#include "qzxml/xmlnode.h"

// Reading JSON into XML nodes: an object is an element whose scalar members
// are attributes and whose object and array members are child elements
// named after the members; an array is an element whose elements are
// children named "array", "object" or "value". Member names that are no XML
// names are written through EncodeXMLName, so the document stays
// well-formed (and the names can be read back with DecodeXMLName).
//
// The values of the parser's tokens are moved into the tree, not copied. The
// scalar members of an object wait on a stack until the object ends, and
// then go into its attribute list in name order at once (a repeated name
// keeps its last value), rather than each being sorted in on arrival.

namespace qz {

namespace {

// Names of letters, digits, "_", "." and "-" that start with a letter or
// "_" are XML names as they stand, unless they hold "_x" (the start of an
// escape) or are "xmlns"; only other names need EncodeXMLName.
constexpr uint8_t kNameStart = 1, kNameChar = 2;

constexpr std::array<uint8_t, 128> MakeNameChars()
{
    std::array<uint8_t, 128> t {};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = t[size_t(c - 32)] = kNameStart | kNameChar;
    t['_'] = kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = kNameChar;
    t['.'] = t['-'] = kNameChar;
    return t;
}

constexpr std::array<uint8_t, 128> kNameChars = MakeNameChars();

inline uint8_t NameCharKind(char16_t c)
{
    return c < 128 ? kNameChars[c] : 0;
}

bool NeedsNoEncoding(plat::StringView s)
{
    static constexpr plat::StringView kXmlns = u"xmlns";
    if (s.empty() || !(NameCharKind(s[0]) & kNameStart) || s == kXmlns)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (!(NameCharKind(c) & kNameChar) || (c == u'_' && i + 1 < s.size() && s[i + 1] == u'x'))
            return false;
    }
    return true;
}

// The text for the tree: the parser's strings pass their buffers on from
// token to token, so one may hold a short text in the room of a long
// earlier one (a member's value in its name's buffer, say). Such a text is
// copied to a string of its own size, leaving the buffer for the next
// token; one that fits its buffer (within the heap's rounding) moves.
constexpr size_t kSlack = 8;

inline bool FitsBuffer(const plat::String& Text)
{
    return Text.capacity() <= Text.size() + kSlack;
}

inline plat::String TakeText(plat::String& Text)
{
    if (FitsBuffer(Text))
        return std::move(Text);
    return plat::String(Text);
}

inline void TakeTextInto(plat::String& To, plat::String& Text)
{
    if (FitsBuffer(Text))
        To = std::move(Text);
    else
        To.assign(Text);
}

// The tags of container nodes, kept per distinct member name once it comes
// a second time: the encoded name, its hash and its tag-table entry, so that
// a document that repeats its member names (most do) encodes, hashes and
// looks each up once, while one with many names seen once (a service
// description's shape names) pays no copies for keeping them. A small
// direct-mapped table by the name's hash.
class TTagCache {
public:
    struct TEntry {
        plat::String Name; // as the member was written
        plat::String Tag;
        int32_t Hash = 0;
        uint32_t Bits = 0;
        // The process's shared record of Tag; nil once those are all taken.
        const TQzTagName* Record = nullptr;
    };

    // Tags that are no member names ("array", "object", "value").
    static TEntry Fixed(plat::StringView Tag)
    {
        TEntry e;
        Fill(e, plat::String(Tag), detail::TagHashOf(Tag));
        return e;
    }

    // Valid until the next call.
    const TEntry& Get(const plat::String& Name)
    {
        const int32_t hash = detail::TagHashOf(Name);
        TSlot& slot = FSlots[uint32_t(hash) % kSlots];
        if (slot.Filled && slot.Entry.Name == Name)
            return slot.Entry;
        // The second name of this hash in a row takes the slot over.
        const bool keep = slot.SeenHash == hash;
        slot.SeenHash = hash;
        TEntry& e = keep ? slot.Entry : FScratch;
        slot.Filled = slot.Filled || keep;
        if (keep)
            e.Name = Name;
        if (NeedsNoEncoding(Name))
            Fill(e, Name, hash);
        else {
            plat::String tag = EncodeXMLName(Name);
            const int32_t tagHash = detail::TagHashOf(tag);
            Fill(e, std::move(tag), tagHash);
        }
        return e;
    }

private:
    static constexpr size_t kSlots = 64;

    struct TSlot {
        TEntry Entry;
        int32_t SeenHash = 0;
        bool Filled = false;
    };

    static void Fill(TEntry& e, plat::String Tag, int32_t Hash)
    {
        const detail::TTagInfo t = detail::kTagTable.Find(Tag, Hash);
        e.Tag = std::move(Tag);
        e.Hash = Hash;
        e.Bits = uint32_t(uint8_t(t.Id)) | (uint32_t(t.Sets) << 8);
        e.Record = detail::SharedTagName(e.Tag, Hash);
    }

    TSlot FSlots[kSlots];
    TEntry FScratch;
};

class TXMLFromJSON : public TQzJSONHandler {
public:
    explicit TXMLFromJSON(TQzXMLNode& Root)
        : FRoot(Root)
    {
        // Numbers become text as written.
        NumberValues = false;
    }

    void StartContainer(bool IsArray, const plat::String* Name) override
    {
        TQzXMLNode* n;
        if (FOpen.empty()) {
            n = &FRoot;
            if (n->Tag().empty())
                n->SetTag(IsArray ? u"array" : u"object");
        } else {
            n = NewChild(*FOpen.back().Node, Name ? FTags.Get(*Name) : IsArray ? FArrayTag : FObjectTag);
        }
        n->IsArray = IsArray;
        FOpen.push_back({ n, FPending.size() });
    }

    void EndContainer() override
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        if (FPending.size() > open.FirstPending)
            SetAttributes(*open.Node, open.FirstPending);
    }

    void Scalar(TQzJSONToken& Token, plat::String* Name) override
    {
        if (FOpen.empty()) {
            FRoot.SetValue(Token.Text);
            return;
        }
        TQzXMLNode* n = FOpen.back().Node;
        if (!Name) {
            NewChild(*n, FValueTag)->SetContent(TakeText(Token.Text));
            return;
        }
        // Built in place: each text is moved once here and once into the list.
        TQzAttribute& a = FPending.emplace_back();
        if (NeedsNoEncoding(*Name))
            a.Name.Assign(*Name);
        else
            a.Name.Assign(EncodeXMLName(*Name));
        TakeTextInto(a.Value, Token.Text);
    }

private:
    struct TOpen {
        TQzXMLNode* Node;
        size_t FirstPending;
    };

    // What TQzXMLNode::Add does for one step, for the tree this builder
    // makes: every node of it is a TQzXMLNode.
    static TQzXMLNode* NewChild(TQzXMLNode& Parent, const TTagCache::TEntry& Tag)
    {
        auto* child = new TQzXMLNode();
        // A kept name's record comes from its entry, which this thread
        // touched lately, not from the shared table, which the building
        // of a large tree has pushed out of the processor's caches.
        if (Tag.Record)
            child->SetSharedTag(Tag.Record);
        else
            child->SetTag(Tag.Tag, Tag.Hash, Tag.Bits);
        child->TagType = THTMLTokenType::htIdent;
        Parent.AddNode(child);
        return child;
    }

    // The last object of n members, all names distinct, and their order:
    // it sorts the next object of n members too when its sorted names match
    // them. The records of an array mostly share their shapes (an object
    // in each record, say), so most objects are checked, not sorted.
    struct TShape {
        const TQzAttributes* Attrs = nullptr;
        std::vector<uint32_t> Order;
    };
    static constexpr size_t kShapes = 16;

    bool OrderFits(const TShape& Shape, size_t First, size_t n) const
    {
        if (!Shape.Attrs || size_t(Shape.Attrs->Count()) != n)
            return false;
        for (size_t k = 0; k < n; ++k) {
            const plat::StringView name = FPending[First + Shape.Order[k]].Name;
            const plat::StringView sorted = Shape.Attrs->GetName(int(k));
            if (name.size() != sorted.size() || !std::equal(name.begin(), name.end(), sorted.begin()))
                return false;
        }
        return true;
    }

    // The pending scalars from First on become Node's attributes.
    void SetAttributes(TQzXMLNode& Node, size_t First)
    {
        const size_t n = FPending.size() - First;
        TShape& shape = FShapes[n % kShapes];
        const bool fits = OrderFits(shape, First, n);
        if (!fits)
            SortPending(First, n);
        const std::vector<uint32_t>& order = fits ? shape.Order : FOrder;
        // An empty string is a value too: the list is made for it. Only
        // here does an object get attributes, so the list starts empty.
        Node.CreateAttributes();
        TQzAttributes& attrs = *Node.Attributes();
        attrs.Reserve(int(n));
        for (size_t k = 0; k < n; ++k) {
            TQzAttribute& a = FPending[First + order[k]];
            // Of equal names, the last one read gives the value.
            if (!fits && k + 1 < n && FPending[First + order[k + 1]].Name == a.Name)
                continue;
            attrs.AppendInOrder(std::move(a));
        }
        FPending.resize(First);
        // The tree keeps the list unchanged until the import ends.
        if (fits)
            shape.Attrs = &attrs;
        else if (size_t(attrs.Count()) == n) {
            shape.Attrs = &attrs;
            shape.Order = FOrder;
        }
    }

    // FOrder: the positions of the pending scalars in name order, by
    // insertion (objects have few members, often in order already); equal
    // names keep reading order.
    void SortPending(size_t First, size_t n)
    {
        FOrder.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const plat::StringView name = FPending[First + i].Name;
            size_t j = i;
            for (; j > 0 && name < FPending[First + FOrder[j - 1]].Name.View(); --j)
                FOrder[j] = FOrder[j - 1];
            FOrder[j] = uint32_t(i);
        }
    }

    TQzXMLNode& FRoot;
    TTagCache FTags;
    const TTagCache::TEntry FArrayTag = TTagCache::Fixed(u"array");
    const TTagCache::TEntry FObjectTag = TTagCache::Fixed(u"object");
    const TTagCache::TEntry FValueTag = TTagCache::Fixed(u"value");
    std::vector<TOpen> FOpen;
    // The scalar members of the open objects, innermost last.
    std::vector<TQzAttribute> FPending;
    std::vector<uint32_t> FOrder;
    TShape FShapes[kShapes];
};

} // namespace

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromJSON(const plat::String& JSON)
{
    const TBlockPool::TScope pooled(TBlockPool::TScope::WorthIt(JSON.size()));
    auto node = std::make_unique<TQzXMLNode>();
    TQzJSONParser parser(TBorrowedText { JSON });
    TXMLFromJSON builder(*node);
    parser.Parse(builder);
    return node;
}

} // namespace qz
