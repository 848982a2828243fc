#include "qzcanvas/paint/fontcollection.h"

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

TEditCounter FontEdits;

} // namespace

uint64_t FontCollectionEdits()
{
    return FontEdits.Value();
}
void CountFontCollectionEdit()
{
    FontEdits.Count();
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
