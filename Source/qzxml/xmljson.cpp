#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "htmlpars/json/jsonparser.h"
#include "htmlpars/json/jsonutf8reader.h"
#include "htmlpars/tree/tagsets.h"
#include "htmlpars/tree/treeedits.h"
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
// Open-addressed slots of 8 bytes, grown with the document's vocabulary
// (small documents, the common case, stay at a few slots), up to a bound
// past which new names are encoded on every use, as without the cache. A
// kept name's slot leads to its entry, which holds the tag and the name as
// written side by side: the building of a large tree pushes the cache out
// of the processor's caches between two uses of a name, and a hit then
// costs the slot's line and the entry's, where a slot that led to the tag
// record, and that to its text on the heap, cost a line more.
//
// A thread's imports share one cache (TLease): documents read one after
// another mostly share their vocabulary (the replies of one service, the
// files of one schema), whose names are then looked up, not encoded and
// hashed again, in every import after the first. An import starts from an
// empty cache when the last one left it larger than a thread keeps.
class TNameCache {
public:
    class TLease {
    public:
        TLease();
        ~TLease();
        TLease(const TLease&) = delete;
        TLease& operator=(const TLease&) = delete;
        TNameCache& Cache() const { return *FCache; }

    private:
        TNameCache* FCache;
        std::unique_ptr<TNameCache> FOwn;
    };

    // The tag for a member whose value is an object or array.
    TTagRef ContainerTag(plat::StringView Name)
    {
        const uint32_t key = KeyOf(Name);
        TSlot* slot = Lookup(Name, key);
        if (slot && slot->Entry)
            return Ref(*slot);
        return Make(Name, slot, key);
    }

    // The tag lives as long as the cache, not only until the next name
    // the cache has no room for.
    bool Lasts(const TTagRef& Tag) const { return Tag.Shared || Tag.Tag != FScratch.get(); }

    // Sets an attribute's name for a scalar member.
    void SetAttrName(TQzAttrName& To, plat::StringView Name)
    {
        const uint32_t key = KeyOf(Name);
        TSlot* slot = Lookup(Name, key);
        if (!slot || (!slot->Entry && slot->Key != key)) {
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
        const TTagRef t = slot->Entry ? Ref(*slot) : Make(Name, slot, key);
        if (t.Shared)
            To.Share(t.Tag->Name);
        else
            To.Assign(t.Tag->Name);
    }

private:
    struct TSlot {
        // 0: a free slot.
        uint32_t Key = 0;
        // 0 while the name was seen once; else 1 + the place of its entry
        // (EntryOf).
        uint32_t Entry = 0;
    };
    // A kept name's entry: a head of kHead units (its tag record, whether
    // that is one of FOwn, which it is when the process had no room for a
    // shared one, and the name's length), then the name as written. Heads
    // are read through memcpy, as the entries are text.
    struct THead {
        const TQzTagName* Tag;
        uint32_t Size;
        uint32_t Own;
    };
    static constexpr size_t kHead = sizeof(THead) / sizeof(char16_t);
    static_assert(sizeof(THead) == 16);
    static constexpr size_t kFirstSlots = 16;
    static constexpr size_t kMaxSlots = size_t(1) << 17;
    // What a thread keeps between imports: 128 KiB of slots, a vocabulary
    // of up to 8192 names.
    static constexpr size_t kKeptSlots = size_t(1) << 14;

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

    // An entry's place: its block, and its start in the block in heads.
    static constexpr unsigned kStartBits = 11;
    static constexpr size_t kBlockUnits = (size_t(1) << kStartBits) * kHead;
    static constexpr size_t kFirstBlockUnits = 32 * kHead;

    const char16_t* EntryOf(const TSlot& Slot) const
    {
        const uint32_t place = Slot.Entry - 1;
        return FBlocks[place >> kStartBits].get() + (place & ((1u << kStartBits) - 1)) * kHead;
    }

    THead HeadOf(const TSlot& Slot) const
    {
        THead h;
        std::memcpy(&h, EntryOf(Slot), sizeof h);
        return h;
    }

    TTagRef Ref(const TSlot& Slot) const
    {
        const THead h = HeadOf(Slot);
        return { h.Tag, !h.Own };
    }

    plat::StringView WrittenName(const TSlot& Slot) const
    {
        const char16_t* e = EntryOf(Slot);
        uint32_t size;
        std::memcpy(&size, e + offsetof(THead, Size) / sizeof(char16_t), sizeof size);
        return { e + kHead, size };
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
            if (s.Key == Key && (!s.Entry || plat::SameUnits(WrittenName(s), Name)))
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

    // A new entry for the name as written, with its tag; its place.
    // Entries start at a head's multiple, so that a head never straddles
    // two lines and the name mostly shares the head's. They go into blocks
    // that never move, each twice the last up to a bound (a name longer
    // than that has a block of its own), so that the entries take about
    // the room of their names, and growing copies none.
    uint32_t AddEntry(plat::StringView Name, const TQzTagName* Tag, bool Own)
    {
        const size_t units = kHead + (Name.size() + kHead - 1) / kHead * kHead;
        if (FBlocks.empty() || units > FBlockRoom - FBlockUsed) {
            FBlockRoom = FBlocks.empty() ? kFirstBlockUnits : std::min(2 * FBlockRoom, kBlockUnits);
            FBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(std::max(FBlockRoom, units)));
            FBlockUsed = 0;
        }
        char16_t* e = FBlocks.back().get() + FBlockUsed;
        const uint32_t place = uint32_t(FBlocks.size() - 1) << kStartBits | uint32_t(FBlockUsed / kHead);
        // A block of its own is full.
        FBlockUsed = std::min(FBlockUsed + units, FBlockRoom);
        const THead h { Tag, uint32_t(Name.size()), Own };
        std::memcpy(e, &h, sizeof h);
        std::copy(Name.begin(), Name.end(), e + kHead);
        return place + 1;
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
        if (own)
            FOwn.push_back(std::move(own));
        Slot->Entry = AddEntry(Name, t.Tag, !t.Shared);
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
    // The entries of the kept names, in the order the names came; the
    // last block has FBlockUsed of its FBlockRoom units taken.
    std::vector<std::unique_ptr<char16_t[]>> FBlocks;
    size_t FBlockUsed = 0, FBlockRoom = 0;
    std::vector<std::unique_ptr<TQzTagName>> FOwn;
    std::unique_ptr<TQzTagName> FScratch;
};

thread_local TNameCache tNameCache;
thread_local bool tNameCacheBusy = false;

TNameCache::TLease::TLease()
{
    if (tNameCacheBusy) {
        // An import inside another one's handler: a cache of its own.
        FOwn = std::make_unique<TNameCache>();
        FCache = FOwn.get();
        return;
    }
    tNameCacheBusy = true;
    FCache = &tNameCache;
    if (FCache->FSlots.size() > kKeptSlots)
        *FCache = TNameCache();
}

TNameCache::TLease::~TLease()
{
    if (!FOwn)
        tNameCacheBusy = false;
}

// What the import expects of the values met at one place of the document,
// learnt from the last value met there: the objects of an array's records,
// or the object a member of such records holds, mostly share their members,
// in one order. An object whose members come as its place's last object's
// did is read without looking up its names: each name is compared as bytes
// with the one expected, and each scalar goes straight into its sorted
// place in an attribute list made at the object's start, at its size.
struct TShape;

enum : uint8_t { kScalarMember, kObjectMember, kArrayMember };

struct TShapeMember {
    // The name as written (plain: ASCII without escapes).
    TQzJSONExpectedName Bytes;
    uint8_t Kind = kScalarMember;
    // Scalars: the attribute's place in the sorted list, and its name as
    // the list holds it, unless the name is to be asked of the name cache
    // each time (a long name the cache keeps no record of, whose copies
    // would each make a buffer).
    bool NameByCache = false;
    uint32_t Slot = 0;
    TQzAttrName Name;
    // Containers: the tag.
    TTagRef Tag;
    // The values met at this member's place.
    std::unique_ptr<TShape> Value;
};

struct TShape {
    // The members of the last object, in reading order: the first Count of
    // Members; none when there is nothing to expect. The members past them
    // stay, with the shapes below them and their names' buffers, for the
    // next object to learn: a place whose objects vary learns again and
    // again.
    std::vector<TShapeMember> Members;
    size_t Count = 0;
    // Of those, the scalars (distinct names).
    uint32_t Scalars = 0;
    // Objects that came as expected, and objects that did not; a place
    // where objects keep coming otherwise (the entries of a map, say) is
    // given up.
    uint32_t Hits = 0, Misses = 0;
    bool GivenUp = false;
    // The elements of the arrays met here, and the values of the members
    // of the objects met here that were not as expected.
    std::unique_ptr<TShape> Elements, Other;

    bool Expects() const { return Count != 0; }
    static TShape* Of(std::unique_ptr<TShape>& Slot)
    {
        if (!Slot)
            Slot = std::make_unique<TShape>();
        return Slot.get();
    }
};

// Most members a shape learns: larger objects are rarely repeated.
constexpr size_t kMaxShapeMembers = 64;

} // namespace

class TQzXMLNode::TJSONBuilder final : public TQzJSONHandler {
public:
    explicit TJSONBuilder(TQzXMLNode& Root)
        : FRoot(Root)
    {
        // Numbers become text as written.
        NumberValues = false;
    }
    // After an error, the nodes that no parent took yet.
    ~TJSONBuilder() override
    {
        for (TQzNode* n : FKids)
            delete n;
    }

    // The events of the decoded reading.
    void StartContainer(bool IsArray, const plat::String* Name) override
    {
        if (!Name) {
            StartContainer(IsArray, static_cast<const TQzJSONName*>(nullptr));
            return;
        }
        const TQzJSONName name { plat::StringView(*Name) };
        StartContainer(IsArray, &name);
    }

    void Scalar(TQzJSONToken& Token, plat::String* Name) override
    {
        const auto fill = [&](plat::String& To) { TakeTextInto(To, Token.Text); };
        if (!Name) {
            Scalar(nullptr, fill);
            return;
        }
        const TQzJSONName name { plat::StringView(*Name) };
        Scalar(&name, fill);
    }

    // The events of the UTF-8 reader (and, through the above, of the
    // decoded reading).
    void StartContainer(bool IsArray, const TQzJSONName* Name)
    {
        TQzXMLNode* n;
        TShape* shape;
        if (FOpen.empty()) {
            n = &FRoot;
            if (n->Tag().empty())
                n->SetTag(IsArray ? u"array" : u"object");
            shape = &FRootShape;
        } else if (!Name) {
            n = NewChild(IsArray ? FArrayTag : FObjectTag);
            shape = TShape::Of(FOpen.back().Shape->Elements);
        } else {
            TOpen& parent = FOpen.back();
            const uint8_t kind = IsArray ? kArrayMember : kObjectMember;
            if (TShapeMember* m = Expected(parent, *Name, kind)) {
                n = NewChild(m->Tag);
                shape = TShape::Of(m->Value);
            } else {
                const TTagRef tag = FNames.ContainerTag(Name->View());
                n = NewChild(tag);
                // A record made for this use alone goes at the next such
                // use: no shape may keep it.
                if (FNames.Lasts(tag))
                    Note(parent, *Name, kind, tag);
                else
                    parent.Unlearnable = true;
                shape = TShape::Of(parent.Shape->Other);
            }
        }
        n->IsArray = IsArray;
        TOpen& open = FOpen.emplace_back();
        open.Node = n;
        open.Shape = shape;
        open.FirstPending = FPending.size();
        open.FirstKid = FKids.size();
        open.FirstNote = FNotes.size();
        if (!IsArray && !shape->GivenUp && shape->Expects()) {
            open.AsExpected = true;
            if (const uint32_t scalars = shape->Scalars) {
                n->FAttributes = TQzAttributes::New(true, int(scalars));
                n->FAttributes->SetOwner(n);
                open.Placed = n->FAttributes->Extend(int(scalars));
            }
        }
    }

    void EndContainer() override
    {
        TOpen& open = FOpen.back();
        TQzXMLNode& node = *open.Node;
        if (open.AsExpected) {
            if (open.Member == open.Shape->Count || EndedEarly(open))
                ++open.Shape->Hits;
            else
                Unexpected(open);
        }
        if (!open.AsExpected && !node.IsArray) {
            const TSorted sorted = SetAttributes(node, open.FirstPending);
            Learn(open, sorted);
            FNotes.resize(open.FirstNote);
        }
        if (FKids.size() > open.FirstKid) {
            node.AdoptNodes(std::span<TQzNode* const>(FKids).subspan(open.FirstKid));
            FKids.resize(open.FirstKid);
        }
        FOpen.pop_back();
        // The attribute lists were filled without counting (the tree is
        // new); its edits are counted once, as it is done.
        if (FOpen.empty())
            CountTreeEdit(&FRoot);
    }

    // The name of the member the object being read is expected to have
    // next, if any.
    const TQzJSONExpectedName* ExpectedName() const
    {
        const TOpen& open = FOpen.back();
        if (!open.AsExpected || open.Member >= open.Shape->Count)
            return nullptr;
        return &open.Shape->Members[open.Member].Bytes;
    }

    // Fill(plat::String& To) writes the scalar's text into the empty string
    // that is to keep it.
    template <class F> void Scalar(const TQzJSONName* Name, F&& Fill)
    {
        if (FOpen.empty()) {
            // The root: an empty element whose value is the text.
            Fill(FRoot.FContent);
            return;
        }
        if (!Name) {
            Fill(NewChild(FValueTag)->FContent);
            return;
        }
        TOpen& open = FOpen.back();
        if (const TShapeMember* m = Expected(open, *Name, kScalarMember)) {
            TQzAttribute& a = open.Placed[m->Slot];
            if (m->NameByCache)
                FNames.SetAttrName(a.Name, Name->View());
            else
                a.Name = m->Name;
            Fill(a.Value);
            return;
        }
        Note(open, *Name, kScalarMember, {});
        // Built in place: the value is moved once, into the list; the name
        // is the cache's.
        TQzAttribute& a = FPending.emplace_back();
        FNames.SetAttrName(a.Name, Name->View());
        Fill(a.Value);
    }

private:
    struct TOpen {
        TQzXMLNode* Node;
        TShape* Shape;
        size_t FirstPending;
        size_t FirstKid;
        size_t FirstNote;
        // The members so far came as Shape expects: Member of them; the
        // scalars among them stand in Placed (the node's attribute list,
        // made at the object's start with an entry for each scalar
        // expected), not in FPending.
        bool AsExpected = false;
        // Notes were not kept for every member: nothing to learn from.
        bool Unlearnable = false;
        size_t Member = 0;
        TQzAttribute* Placed = nullptr;
    };

    // A member of an object that did not come as expected, for learning
    // its shape at its end.
    struct TNote {
        const unsigned char* Bytes;
        size_t Size;
        uint8_t Kind;
        TTagRef Tag;
    };

    // The member the shape of Open expects next, when the member named Name
    // with a value of that kind is it; else nil, and from here on Open is
    // read as any object is.
    TShapeMember* Expected(TOpen& Open, const TQzJSONName& Name, uint8_t Kind)
    {
        if (!Open.AsExpected)
            return nullptr;
        if (Open.Member < Open.Shape->Count) {
            TShapeMember& m = Open.Shape->Members[Open.Member];
            if (m.Kind == Kind && (Name.Expected || (Name.Plain && m.Bytes.Equals(Name.Bytes, Name.Size)))) {
                ++Open.Member;
                return &m;
            }
        }
        Unexpected(Open);
        return nullptr;
    }

    // Open is read as any object from here on: its scalars so far go to
    // FPending in reading order, and its members so far stay in its
    // shape's first places, which Learn keeps.
    void Unexpected(TOpen& Open)
    {
        Open.AsExpected = false;
        if (!Open.Placed)
            return;
        const std::vector<TShapeMember>& members = Open.Shape->Members;
        for (size_t j = 0; j < Open.Member; ++j)
            if (members[j].Kind == kScalarMember)
                FPending.push_back(std::move(Open.Placed[members[j].Slot]));
        Open.Node->FAttributes->Clear();
        Open.Placed = nullptr;
    }

    // Open, read as expected, ends before the members its shape has last:
    // true when it is taken as it stands, its shape kept for the objects
    // that have those members too (records mostly leave out their optional
    // members, written last). Its scalars stand in their sorted places in
    // the room made for all the shape's, and close up. Not when most of
    // the room would stay empty, in every such object that came.
    bool EndedEarly(TOpen& Open)
    {
        const TShape& shape = *Open.Shape;
        uint32_t filled = 0;
        for (size_t j = 0; j < Open.Member; ++j)
            filled += shape.Members[j].Kind == kScalarMember;
        if (2 * filled < shape.Scalars)
            return false;
        if (filled == shape.Scalars)
            return true;
        FSlots.assign(shape.Scalars, 0);
        for (size_t j = 0; j < Open.Member; ++j)
            if (shape.Members[j].Kind == kScalarMember)
                FSlots[shape.Members[j].Slot] = 1;
        const size_t first = FPending.size();
        for (uint32_t k = 0; k < shape.Scalars; ++k)
            if (FSlots[k])
                FPending.push_back(std::move(Open.Placed[k]));
        TQzAttributes& attrs = *Open.Node->FAttributes;
        attrs.Clear();
        for (size_t k = first; k < FPending.size(); ++k)
            attrs.AppendInOrder(std::move(FPending[k]));
        FPending.resize(first);
        Open.Placed = nullptr;
        return true;
    }

    void Note(TOpen& Open, const TQzJSONName& Name, uint8_t Kind, TTagRef Tag)
    {
        if (Open.Unlearnable)
            return;
        if (!Name.Plain || Open.Shape->GivenUp || Open.Member + (FNotes.size() - Open.FirstNote) >= kMaxShapeMembers) {
            Open.Unlearnable = true;
            return;
        }
        FNotes.push_back({ Name.Bytes, Name.Size, Kind, Tag });
    }

    // The attributes of an object just read (not as expected): their
    // count, and their order (see SetAttributes).
    struct TSorted {
        size_t Pending = 0;
        size_t Distinct = 0;
        const std::vector<uint32_t>* Order = nullptr;
    };

    // The shape of Open's place becomes that of the object Open was:
    // the members it kept as expected, then the noted ones.
    void Learn(TOpen& Open, const TSorted& Sorted)
    {
        TShape& shape = *Open.Shape;
        if (shape.GivenUp)
            return;
        ++shape.Misses;
        if (Open.Unlearnable || Sorted.Distinct != Sorted.Pending
            || (shape.Misses >= 16 && shape.Misses > 2 * shape.Hits)) {
            // Nothing to expect here; the shapes below stay for the
            // other members' values.
            shape.GivenUp = shape.Misses >= 16 && shape.Misses > 2 * shape.Hits;
            shape.Count = 0;
            shape.Scalars = 0;
            return;
        }
        std::vector<TShapeMember>& members = shape.Members;
        const size_t kept = Open.Member;
        const size_t noted = FNotes.size() - Open.FirstNote;
        // The shapes of the values below stay with their places.
        for (size_t k = 0; k < noted; ++k) {
            const TNote& note = FNotes[Open.FirstNote + k];
            const size_t at = kept + k;
            if (at == members.size())
                members.emplace_back();
            TShapeMember& m = members[at];
            m.Bytes.Assign(note.Bytes, note.Size);
            m.Kind = note.Kind;
            m.Tag = note.Tag;
        }
        shape.Count = kept + noted;
        // The scalars' places in the sorted list: the i-th scalar read
        // stands where Order puts it.
        if (Sorted.Pending) {
            FSlots.resize(Sorted.Pending);
            for (size_t k = 0; k < Sorted.Pending; ++k)
                FSlots[(*Sorted.Order)[k]] = uint32_t(k);
        }
        const TQzAttributes* attrs = Open.Node->Attributes();
        uint32_t scalar = 0;
        for (size_t k = 0; k < shape.Count; ++k) {
            TShapeMember& m = members[k];
            if (m.Kind != kScalarMember)
                continue;
            m.Slot = FSlots[scalar++];
            const TQzAttrName& name = attrs->GetItem(int(m.Slot)).Name;
            m.NameByCache = name.OwnsText();
            if (!m.NameByCache)
                m.Name = name;
        }
        shape.Scalars = scalar;
    }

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
            child->FTag = Tag.Tag;
        else
            child->SetTag(Tag.Tag->Name, Tag.Tag->Hash, Tag.Tag->Bits);
        child->TagType = THTMLTokenType::htIdent;
        FKids.push_back(child);
        return child;
    }

    // The last object of n members read as any object is, all names
    // distinct, and their order: it sorts the next such object of n
    // members too when its sorted names match them.
    struct TOrder {
        const TQzAttributes* Attrs = nullptr;
        std::vector<uint32_t> Order;
    };
    static constexpr size_t kOrders = 16;

    bool OrderFits(const TOrder& Known, size_t First, size_t n) const
    {
        if (!Known.Attrs || size_t(Known.Attrs->Count()) != n)
            return false;
        for (size_t k = 0; k < n; ++k) {
            const plat::StringView name = FPending[First + Known.Order[k]].Name;
            const plat::StringView sorted = Known.Attrs->GetName(int(k));
            // Shared names are one text.
            if (name.data() != sorted.data() ? !plat::SameUnits(name, sorted) : name.size() != sorted.size())
                return false;
        }
        return true;
    }

    // The pending scalars from First on become Node's attributes (in the
    // list Node has, else a new one); none leave it without a list.
    TSorted SetAttributes(TQzXMLNode& Node, size_t First)
    {
        const size_t n = FPending.size() - First;
        if (n == 0) {
            Node.FAttributes.reset();
            return {};
        }
        TOrder& known = FOrders[n % kOrders];
        const bool fits = OrderFits(known, First, n);
        if (!fits)
            SortPending(First, n);
        const std::vector<uint32_t>& order = fits ? known.Order : FOrder;
        // An empty string is a value too: the list is made for it. Only
        // here does an object get attributes, so the list starts empty.
        if (!Node.FAttributes)
            Node.FAttributes = TQzAttributes::New(true, int(n));
        Node.FAttributes->SetOwner(&Node);
        TQzAttributes& attrs = *Node.FAttributes;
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
            known.Attrs = &attrs;
        else if (size_t(attrs.Count()) == n) {
            known.Attrs = &attrs;
            known.Order = FOrder;
        }
        return { n, size_t(attrs.Count()), &order };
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
    const TNameCache::TLease FNamesLease;
    TNameCache& FNames = FNamesLease.Cache();
    // Tags that are no member names.
    std::unique_ptr<TQzTagName> FOwnArray, FOwnObject, FOwnValue;
    const TTagRef FArrayTag = MakeTag(u"array", FOwnArray);
    const TTagRef FObjectTag = MakeTag(u"object", FOwnObject);
    const TTagRef FValueTag = MakeTag(u"value", FOwnValue);
    TShape FRootShape;
    std::vector<TOpen> FOpen;
    // The children of the open containers, innermost last.
    std::vector<TQzNode*> FKids;
    // The scalar members of the open objects read as any object is,
    // innermost last, and the members noted for learning shapes.
    std::vector<TQzAttribute> FPending;
    std::vector<TNote> FNotes;
    std::vector<uint32_t> FOrder, FSlots;
    TOrder FOrders[kOrders];
};

// The pooled nodes of a document of long strings (whose texts are held on
// the heap) take about two bytes per character.
constexpr size_t kJSONBytesPerCharacter = 2;

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromJSON(const plat::String& JSON)
{
    const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(JSON.size(), kJSONBytesPerCharacter);
    auto node = std::make_unique<TQzXMLNode>();
    TQzJSONParser parser(TBorrowedText { JSON });
    TJSONBuilder builder(*node);
    parser.Parse(builder);
    return node;
}

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromUTF8JSON(std::string_view JSON)
{
    {
        const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(JSON.size(), kJSONBytesPerCharacter);
        auto node = std::make_unique<TQzXMLNode>();
        try {
            TQzJSONUTF8Reader reader(JSON);
            TJSONBuilder builder(*node);
            reader.Read(builder);
            return node;
        } catch (const TQzJSONUTF8Reader::TGiveUp&) {
            // Read decoded below, which raises the fault where it lies.
        }
    }
    return CreatefromJSON(plat::UTF8ToString(JSON));
}

} // namespace qz
