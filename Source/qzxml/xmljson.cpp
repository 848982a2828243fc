#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "htmlpars/json/jsonparser.h"
#include "htmlpars/json/jsonutf8reader.h"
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
// The values of the parser's tokens are moved into the tree, not copied;
// member names are encoded once per document and shared. The scalar
// members of an object wait on a stack until the object ends, and then go
// into its attribute list in name order at once (a repeated name keeps its
// last value), rather than each being sorted in on arrival.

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

// A tag for the nodes and attributes of one name: the process's shared
// record, or (once those are all taken) one the import keeps, which the
// tree copies.
struct TTagRef {
    const TQzTagName* Tag = nullptr;
    bool Shared = false;
};

TTagRef MakeTag(plat::StringView Text, std::unique_ptr<TQzTagName>& Own)
{
    const int32_t hash = detail::TagHashOf(Text);
    if (const TQzTagName* r = detail::SharedTagName(Text, hash))
        return { r, true };
    Own.reset(detail::NewTagName(Text, hash));
    return { Own.get(), false };
}

// The member names of the document, each encoded and given its tag record
// once: a container's name when it first comes (its node needs the record
// anyway), a scalar's when it comes a second time, so that the keys of a
// map, each written once, take no room in the process's shared records. A
// hit hashes the name in a few steps and compares it once.
//
// Open-addressed slots of 16 bytes, grown with the document's vocabulary
// (small documents, the common case, stay at a few slots), up to a bound
// past which new names are encoded on every use, as without the cache.
class TNameCache {
public:
    // The tag for a member whose value is an object or array.
    TTagRef ContainerTag(plat::StringView Name)
    {
        const uint32_t key = KeyOf(Name);
        TSlot* slot = Lookup(Name, key);
        if (slot && slot->Tag)
            return Ref(*slot);
        return Make(Name, slot, key);
    }

    // Sets an attribute's name for a scalar member.
    void SetAttrName(TQzAttrName& To, plat::StringView Name)
    {
        const uint32_t key = KeyOf(Name);
        TSlot* slot = Lookup(Name, key);
        if (!slot || (!slot->Tag && slot->Key != key)) {
            // Seen first (only its key is kept) or not kept at all: the
            // attribute has its own copy.
            if (slot)
                Claim(*slot, key);
            if (NeedsNoEncoding(Name))
                To.Assign(Name);
            else
                To.Assign(EncodeXMLName(Name));
            return;
        }
        const TTagRef t = slot->Tag ? Ref(*slot) : Make(Name, slot, key);
        if (t.Shared)
            To.Share(t.Tag->Name);
        else
            To.Assign(t.Tag->Name);
    }

private:
    struct TSlot {
        // 0: a free slot.
        uint32_t Key = 0;
        // 0: the name is written as its tag is; else 1 + its index in FSide.
        uint32_t Side = 0;
        // Nil while the name was seen once.
        const TQzTagName* Tag = nullptr;
    };
    struct TSide {
        // The name as written, when its tag is encoded.
        plat::String Written;
        // The record when the process has no room for a shared one.
        std::unique_ptr<TQzTagName> Own;
    };
    static constexpr size_t kFirstSlots = 16;
    static constexpr size_t kMaxSlots = size_t(1) << 17;

    // Few steps for any length: the length and the first and last four
    // code units, mixed. Never 0.
    static uint32_t KeyOf(plat::StringView Name)
    {
        const size_t n = Name.size();
        const char16_t* p = Name.data();
        uint64_t a, b;
        if (n >= 4) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 4, 8);
        } else {
            a = n ? uint64_t(p[0]) | uint64_t(p[n / 2]) << 16 | uint64_t(p[n - 1]) << 32 : 0;
            b = 0;
        }
        const uint64_t h = ((a * 0x9E3779B97F4A7C15ull) ^ (b + n)) * 0xC2B2AE3D27D4EB4Full;
        return uint32_t(h >> 32) | 1;
    }

    TTagRef Ref(const TSlot& Slot) const { return { Slot.Tag, !Slot.Side || !FSide[Slot.Side - 1].Own }; }

    plat::StringView WrittenName(const TSlot& Slot) const
    {
        return Slot.Side && !FSide[Slot.Side - 1].Written.empty() ? plat::StringView(FSide[Slot.Side - 1].Written)
                                                                  : plat::StringView(Slot.Tag->Name);
    }

    // The slot of the name (kept or seen once with its key), else the
    // free slot where it would go; nil when the cache is full.
    TSlot* Lookup(plat::StringView Name, uint32_t Key)
    {
        if (FSlots.empty())
            FSlots.resize(kFirstSlots);
        const size_t mask = FSlots.size() - 1;
        for (size_t i = Key & mask;; i = (i + 1) & mask) {
            TSlot& s = FSlots[i];
            if (s.Key == Key && (!s.Tag || plat::SameUnits(WrittenName(s), Name)))
                return &s;
            if (!s.Key)
                return FUsed < FSlots.size() / 4 * 3 ? &s : nullptr;
        }
    }

    void Claim(TSlot& Slot, uint32_t Key)
    {
        Slot.Key = Key;
        ++FUsed;
        if (FUsed > FSlots.size() / 2 && FSlots.size() < kMaxSlots)
            Grow();
    }

    // Encodes the name and gives it its record, kept in Slot when there is one.
    TTagRef Make(plat::StringView Name, TSlot* Slot, uint32_t Key)
    {
        const bool plain = NeedsNoEncoding(Name);
        plat::String encoded;
        if (!plain)
            encoded = EncodeXMLName(Name);
        const plat::StringView tagText = plain ? Name : plat::StringView(encoded);
        if (!Slot)
            return MakeTag(tagText, FScratch);
        std::unique_ptr<TQzTagName> own;
        const TTagRef t = MakeTag(tagText, own);
        if (!plain || own) {
            FSide.push_back({ plain ? plat::String() : plat::String(Name), std::move(own) });
            Slot->Side = uint32_t(FSide.size());
        }
        Slot->Tag = t.Tag;
        if (Slot->Key != Key)
            Claim(*Slot, Key);
        return t;
    }

    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 4);
        old.swap(FSlots);
        const size_t mask = FSlots.size() - 1;
        for (const TSlot& s : old)
            if (s.Key) {
                size_t i = s.Key & mask;
                while (FSlots[i].Key)
                    i = (i + 1) & mask;
                FSlots[i] = s;
            }
    }

    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
    std::vector<TSide> FSide;
    std::unique_ptr<TQzTagName> FScratch;
};

class TXMLFromJSON final : public TQzJSONHandler {
public:
    explicit TXMLFromJSON(TQzXMLNode& Root)
        : FRoot(Root)
    {
        // Numbers become text as written.
        NumberValues = false;
    }
    // After an error, the nodes that no parent took yet.
    ~TXMLFromJSON() override
    {
        for (TQzNode* n : FKids)
            delete n;
    }

    void StartContainer(bool IsArray, const plat::String* Name) override
    {
        const plat::StringView name = Name ? plat::StringView(*Name) : plat::StringView();
        StartContainer(IsArray, Name ? &name : nullptr);
    }

    // The same for the UTF-8 reader, which gives names as views.
    void StartContainer(bool IsArray, const plat::StringView* Name)
    {
        TQzXMLNode* n;
        if (FOpen.empty()) {
            n = &FRoot;
            if (n->Tag().empty())
                n->SetTag(IsArray ? u"array" : u"object");
        } else {
            n = NewChild(Name ? FNames.ContainerTag(*Name) : IsArray ? FArrayTag : FObjectTag);
        }
        n->IsArray = IsArray;
        FOpen.push_back({ n, FPending.size(), FKids.size() });
    }

    void EndContainer() override
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        if (FPending.size() > open.FirstPending)
            SetAttributes(*open.Node, open.FirstPending);
        if (FKids.size() > open.FirstKid) {
            open.Node->AdoptNodes(std::span<TQzNode* const>(FKids).subspan(open.FirstKid));
            FKids.resize(open.FirstKid);
        }
    }

    void Scalar(TQzJSONToken& Token, plat::String* Name) override
    {
        if (FOpen.empty()) {
            FRoot.SetValue(Token.Text);
            return;
        }
        if (!Name) {
            NewChild(FValueTag)->SetContent(TakeText(Token.Text));
            return;
        }
        // Built in place: the value is moved once here and once into the
        // list; the name is the cache's.
        TQzAttribute& a = FPending.emplace_back();
        FNames.SetAttrName(a.Name, *Name);
        TakeTextInto(a.Value, Token.Text);
    }

    // The same for the UTF-8 reader, whose text is made for the tree.
    void Scalar(plat::String&& Text, const plat::StringView* Name)
    {
        if (FOpen.empty()) {
            FRoot.SetValue(Text);
            return;
        }
        if (!Name) {
            NewChild(FValueTag)->SetContent(std::move(Text));
            return;
        }
        TQzAttribute& a = FPending.emplace_back();
        FNames.SetAttrName(a.Name, *Name);
        a.Value = std::move(Text);
    }

private:
    struct TOpen {
        TQzXMLNode* Node;
        size_t FirstPending;
        size_t FirstKid;
    };

    // What TQzXMLNode::Add does for one step, for the tree this builder
    // makes (every node of it is a TQzXMLNode), but the parent takes its
    // children at its end, all at once.
    TQzXMLNode* NewChild(TTagRef Tag)
    {
        // Default-initialised: every member has its initialiser, and
        // value-initialising would clear the whole block first.
        auto* child = new TQzXMLNode;
        // A kept name's record comes from the cache, not from the shared
        // table, which the building of a large tree has pushed out of the
        // processor's caches.
        if (Tag.Shared)
            child->SetSharedTag(Tag.Tag);
        else
            child->SetTag(Tag.Tag->Name, Tag.Tag->Hash, Tag.Tag->Bits);
        child->TagType = THTMLTokenType::htIdent;
        FKids.push_back(child);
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
            // Shared names are one text.
            if (name.data() != sorted.data() ? !plat::SameUnits(name, sorted) : name.size() != sorted.size())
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
    TNameCache FNames;
    // Tags that are no member names.
    std::unique_ptr<TQzTagName> FOwnArray, FOwnObject, FOwnValue;
    const TTagRef FArrayTag = MakeTag(u"array", FOwnArray);
    const TTagRef FObjectTag = MakeTag(u"object", FOwnObject);
    const TTagRef FValueTag = MakeTag(u"value", FOwnValue);
    std::vector<TOpen> FOpen;
    // The children of the open containers, innermost last.
    std::vector<TQzNode*> FKids;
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

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromUTF8JSON(std::string_view JSON)
{
    {
        const TBlockPool::TScope pooled(TBlockPool::TScope::WorthIt(JSON.size()));
        auto node = std::make_unique<TQzXMLNode>();
        try {
            TQzJSONUTF8Reader reader(JSON);
            TXMLFromJSON builder(*node);
            reader.Read(builder);
            return node;
        } catch (const TQzJSONUTF8Reader::TGiveUp&) {
            // Read decoded below, which raises the fault where it lies.
        }
    }
    return CreatefromJSON(plat::UTF8ToString(JSON));
}

} // namespace qz
