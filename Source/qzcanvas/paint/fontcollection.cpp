/*
 * Hands out fonts by a text key and drops those that a newly added family could change. GetFont
 * first retires outdated fonts, then builds the key, looks it up and, on a miss, has the canvas
 * class make the font. Added families go into one process-wide log with a counter; each collection
 * remembers the count it last saw and handles just the families logged since. In a shared
 * collection, lookups, additions, retiring and clearing hold the same recursive lock.
 */
#include "qzcanvas/paint/fontcollection.h"

#include <algorithm>
#include <bit>

#include "qzcanvas/paint/fontedits.h"
#include "qzutils/editcounter.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// The cast is unchecked, so nothing but a TQzFont may be put into the dictionary.
const plat::String& FontKeyOf(const plat::TObject* Obj)
{
    return static_cast<const TQzFont*>(Obj)->FontKey();
}

constexpr TQzFontStyles kDecorations { TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut };

} // namespace

// FEditsSeen starts at the present count: no font exists here yet, so families added earlier have
// nothing to retire.
TQzFontCollection::TQzFontCollection(TQzCanvasClass ACanvasClass, bool AShared)
    : TQzObjectDictionary(1024, true, &FontKeyOf)
    , CanvasClass(ACanvasClass)
    , Shared(AShared)
    , CustomFonts(16, true)
    , FEditsSeen(FontCollectionEdits())
{
}

TQzFontCollection::~TQzFontCollection()
{
    CustomFonts.Clear();
    // Done here because Clear uses the lock and the retired list, which are gone by the time the
    // base destructor runs.
    Clear();
}

namespace {

// "Arial" at size 12 with one feature "x" appends "arial|12|", one character holding the style
// bits, then "|x". Features are not sorted, so the same ones in another order give another key.
void AppendFontKey(
    plat::String& Key, plat::StringView Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features)
{
    const size_t at = Key.size();
    Key += Name;
    // ASCII names are lowered in place: for 'A' the difference is 0, below 26, and the XOR gives
    // 'a'; for '@' it wraps to 0xFFFF and the character stays.
    if (std::all_of(Name.begin(), Name.end(), [](char16_t c) { return c < 0x80; }))
        std::transform(Key.begin() + ptrdiff_t(at), Key.end(), Key.begin() + ptrdiff_t(at),
            [](char16_t c) { return char16_t(c ^ (char16_t(c - u'A') < 26 ? 0x20 : 0)); });
    else
        Key.replace(at, Name.size(), plat::LowerCase(Name));
    Key += u'|';
    Key += FloatToStrDigits(Size, 2);
    Key += u'|';
    // The mask clears bits 2 and 3, so 0x05 and 0x01 give the same key. GetFont compares
    // remembered requests under the same mask; change both together.
    Key += char16_t(Style.Bits() & 0xF3);
    for (const plat::String& f : Features) {
        Key += u'|';
        Key += f;
    }
}

} // namespace

plat::String TQzFontCollection::FontKey(
    plat::StringView Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features)
{
    plat::String key;
    AppendFontKey(key, Name, Size, Style, Features);
    return key;
}

// The lock is recursive because GetFont holds it while RetireAddedFamilies takes it again. A
// private collection gets a lock object that holds no mutex.
std::unique_lock<std::recursive_mutex> TQzFontCollection::LockLookups() const
{
    return Shared ? std::unique_lock<std::recursive_mutex>(FLookupLock) : std::unique_lock<std::recursive_mutex>();
}

TQzFont* TQzFontCollection::GetFont(
    const plat::String& Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features)
{
    const auto guard = LockLookups();
    RetireAddedFamilies();
    // Layout asks for a font for every run of text, nearly always one made
    // already: the key is built in the thread's own buffer, and only a new
    // font keeps a copy. Texts one after another mostly ask for the font
    // asked last, whose key (a function of the request alone) is then not
    // built again.
    struct TLastRequest {
        plat::String Name;
        uint32_t SizeBits = 0;
        uint64_t StyleBits = 0;
        bool Valid = false;
    };
    thread_local plat::String tKey;
    thread_local TLastRequest tLast;
    const uint32_t sizeBits = std::bit_cast<uint32_t>(Size);
    const uint64_t styleBits = Style.Bits() & 0xF3;
    if (!(tLast.Valid && Features.empty() && tLast.SizeBits == sizeBits && tLast.StyleBits == styleBits
            && tLast.Name == Name)) {
        // Unset before tKey changes, so an exception halfway leaves no request paired with a
        // partial key. A request with features leaves it unset, since tLast does not record
        // features.
        tLast.Valid = false;
        tKey.clear();
        AppendFontKey(tKey, Name, Size, Style, Features);
        if (Features.empty()) {
            tLast.Name = Name;
            tLast.SizeBits = sizeBits;
            tLast.StyleBits = styleBits;
            tLast.Valid = true;
        }
    }
    plat::TObject* found = nullptr;
    TQzFont* font;
    if (TryGetValue(tKey, found))
        font = static_cast<TQzFont*>(found);
    else {
        // Making the font may ask the collection again.
        const plat::String key = tKey;
        std::unique_ptr<TQzFont> made
            = CanvasClass->FontClass()->Create(this, Name.substr(0, 31), Size, Style - kDecorations);
        // The dictionary reads a font's key through FontKeyOf, so the font must carry it before
        // Add.
        made->SetFontKey(key);
        font = made.get();
        Add(key, made.release());
    }
    // Runs for found fonts too: the key ignores underline and strike-out, so the object may still
    // show those of an earlier request.
    font->SetStyle(Style);
    return font;
}

namespace {

// The count moves after the family is logged: whoever reads a count finds
// the families of every edit up to it.
struct TFontEdits {
    std::mutex Lock;
    std::vector<plat::String> Families;
    TEditCounter Count;
};

TFontEdits& FontEdits()
{
    // Never destroyed: collections in statics look at it when they go.
    static TFontEdits* edits = new TFontEdits;
    return *edits;
}

} // namespace

uint64_t FontCollectionEdits()
{
    return FontEdits().Count.Value();
}

void CountFontCollectionEdit(plat::StringView Family)
{
    TFontEdits& edits = FontEdits();
    std::lock_guard<std::mutex> guard(edits.Lock);
    // Lower case, to compare with the lower-case names that begin the font keys.
    edits.Families.push_back(plat::LowerCase(Family));
    edits.Count.Count();
}

std::vector<plat::String> FontFamiliesAddedBetween(uint64_t From, uint64_t Until)
{
    TFontEdits& edits = FontEdits();
    std::lock_guard<std::mutex> guard(edits.Lock);
    // From 3 and Until 5 give the entries at 3 and 4; with just 4 logged, Until drops to 4 and
    // entry 3 alone comes back.
    Until = std::min<uint64_t>(Until, edits.Families.size());
    if (From >= Until)
        return {};
    return { edits.Families.begin() + ptrdiff_t(From), edits.Families.begin() + ptrdiff_t(Until) };
}

void TQzFontCollection::RetireAddedFamilies()
{
    const uint64_t now = FontCollectionEdits();
    if (now == FEditsSeen.load(std::memory_order_relaxed))
        return;
    const auto guard = LockLookups();
    const uint64_t seen = FEditsSeen.exchange(now);
    // Another thread dealt with these edits while this one waited for the lock.
    if (seen >= now)
        return;
    const std::vector<plat::String> families = FontFamiliesAddedBetween(seen, now);
    // Keys are copied first and extracted afterwards, so the dictionary does not change while
    // GetNext walks it.
    std::vector<plat::String> gone;
    int index = 0;
    while (plat::TObject* obj = GetNext(index)) {
        // The match is by prefix: adding "noto" also retires a font keyed "noto sans|12|". An
        // empty family would match every key and is skipped.
        const plat::String& key = static_cast<const TQzFont*>(obj)->FontKey();
        for (const plat::String& family : families)
            if (!family.empty() && plat::StringView(key).starts_with(family)) {
                gone.push_back(key);
                break;
            }
    }
    for (const plat::String& key : gone) {
        std::unique_ptr<TQzFont> font(static_cast<TQzFont*>(Extract(key)));
        font->Retire();
        FRetired.push_back(std::move(font));
        FRetiredCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void TQzFontCollection::Clear(int ACapacity)
{
    const auto guard = LockLookups();
    TQzObjectDictionary::Clear(ACapacity);
    FRetired.clear();
    FRetiredCount.fetch_add(1, std::memory_order_relaxed);
}

void TQzFontCollection::AddFontFile(
    const plat::String& FontName, const plat::String& FileName, const plat::TFaceTraits* Traits)
{
    if (!plat::FileExists(FileName))
        return;
    // The stream lives only for this call, so an AddFontStream override must read what it needs
    // before returning.
    plat::TFileStream stream(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
    AddFontStream(FontName, stream, Traits);
}

void TQzFontCollection::AddFontStream(const plat::String&, plat::TStream&, const plat::TFaceTraits*) { }

void TQzFontCollection::CopyCustomFonts(TQzFontCollection&) { }

TQzBytes TQzFontCollection::GetFontData()
{
    return {};
}

// Retired fonts have left the dictionary and are not listed; a family already in List is not added
// again.
void TQzFontCollection::GetUsedFamilies(plat::TStringList& List) const
{
    const auto guard = LockLookups();
    int index = 0;
    while (plat::TObject* obj = GetNext(index)) {
        const plat::String& family = static_cast<const TQzFont*>(obj)->Family();
        if (List.IndexOf(family) < 0)
            List.Add(family);
    }
}

void TQzFontCollection::DecodeFontFamily(plat::String& Family) const
{
    if (CanvasClass)
        CanvasClass->DecodeFontFamily(Family);
}

} // namespace qz
