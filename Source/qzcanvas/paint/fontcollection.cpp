#include "qzcanvas/paint/fontcollection.h"

#include <algorithm>

#include "qzcanvas/paint/fontedits.h"
#include "qzutils/editcounter.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

const plat::String& FontKeyOf(const plat::TObject* Obj)
{
    return static_cast<const TQzFont*>(Obj)->FontKey();
}

constexpr TQzFontStyles kDecorations { TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut };

} // namespace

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
    Clear();
}

plat::String TQzFontCollection::FontKey(
    plat::StringView Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features)
{
    plat::String key = plat::LowerCase(Name);
    key += u'|';
    key += FloatToStrDigits(Size, 2);
    key += u'|';
    key += char16_t(Style.Bits() & 0xF3);
    for (const plat::String& f : Features) {
        key += u'|';
        key += f;
    }
    return key;
}

std::unique_lock<std::recursive_mutex> TQzFontCollection::LockLookups() const
{
    return Shared ? std::unique_lock<std::recursive_mutex>(FLookupLock) : std::unique_lock<std::recursive_mutex>();
}

TQzFont* TQzFontCollection::GetFont(
    const plat::String& Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features)
{
    const auto guard = LockLookups();
    RetireAddedFamilies();
    const plat::String key = FontKey(Name, Size, Style, Features);
    plat::TObject* found = nullptr;
    TQzFont* font;
    if (TryGetValue(key, found))
        font = static_cast<TQzFont*>(found);
    else {
        std::unique_ptr<TQzFont> made
            = CanvasClass->FontClass()->Create(this, Name.substr(0, 31), Size, Style - kDecorations);
        made->SetFontKey(key);
        font = made.get();
        Add(key, made.release());
    }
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
    edits.Families.push_back(plat::LowerCase(Family));
    edits.Count.Count();
}

std::vector<plat::String> FontFamiliesAddedBetween(uint64_t From, uint64_t Until)
{
    TFontEdits& edits = FontEdits();
    std::lock_guard<std::mutex> guard(edits.Lock);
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
    if (seen >= now)
        return;
    const std::vector<plat::String> families = FontFamiliesAddedBetween(seen, now);
    std::vector<plat::String> gone;
    int index = 0;
    while (plat::TObject* obj = GetNext(index)) {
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
    }
}

void TQzFontCollection::Clear(int ACapacity)
{
    const auto guard = LockLookups();
    TQzObjectDictionary::Clear(ACapacity);
    FRetired.clear();
}

void TQzFontCollection::AddFontFile(const plat::String& FontName, const plat::String& FileName)
{
    if (!plat::FileExists(FileName))
        return;
    plat::TFileStream stream(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
    AddFontStream(FontName, stream);
}

void TQzFontCollection::AddFontStream(const plat::String&, plat::TStream&) { }

void TQzFontCollection::CopyCustomFonts(TQzFontCollection&) { }

TQzBytes TQzFontCollection::GetFontData()
{
    return {};
}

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
