/*
 * Keeps fonts per thread in a small table, so styles that share a font-family declaration, size
 * and font style share one lookup. GetFont first asks FamilyDeclaration for the key, then
 * KeptFontByDeclaration. On a miss it resolves the font in full and hands it to
 * KeepFontByDeclaration.
 */
#include "htmldraw/style/fontbydeclaration.h"

#include <array>
#include <bit>
#include <typeinfo>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/tree/treeedits.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/fontedits.h"

namespace qz {

namespace {

struct TKept {
    TFontRequest Request;
    uint64_t Stamp = 0;
    TQzCanvasClass Class = nullptr;
    const TQzFontCollection* Collection = nullptr;
    uint64_t FontEdits = 0;
    TQzFontRef Font;
};
thread_local std::array<TKept, 64> tKept;

// Both counts only grow, so their sum moves when either does.
uint64_t EditStamp()
{
    return TreeEditCount() + StyleEditCount();
}

// Each request has one slot: two that hash alike evict each other, which costs a new lookup but
// gives no wrong font, as the whole request is compared.
TKept& SlotOf(const TFontRequest& R)
{
    uint64_t h = reinterpret_cast<uintptr_t>(R.Declaration) >> 4;
    h = (h ^ std::bit_cast<uint32_t>(R.Size)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ R.Style.Bits()) * 0x9E3779B97F4A7C15ull;
    return tKept[(h >> 32) % tKept.size()];
}

bool SameRequest(const TFontRequest& A, const TFontRequest& B)
{
    return A.Declaration == B.Declaration && A.Document == B.Document && A.Size == B.Size && A.Style == B.Style;
}

} // namespace

const TCSSValue* FamilyDeclaration(const TBaseElementStyle& S)
{
    // The family answer of this class of style is the one described above.
    if (typeid(S) != typeid(TElementStyle))
        return nullptr;
    const TCSSValue* v = S.FindProp(cspFontFamily, true);
    // The same test as in FontFamily, where these cases give the element's default font name,
    // which does not follow from the declaration.
    if (!v || v->Tokens.empty() || plat::SameTextASCII(v->Tokens[0].Name, u"inherit"))
        return nullptr;
    return v;
}

TQzFont* KeptFontByDeclaration(const TFontRequest& Request)
{
    // An unused slot has a null Declaration, so this also keeps it from matching.
    if (!Request.Declaration || !Request.Document)
        return nullptr;
    const TKept& k = SlotOf(Request);
    const TQzDocument& doc = *Request.Document;
    // Declarations are compared by address, not by words, so an answer must lapse with any edit.
    if (!SameRequest(k.Request, Request) || k.Stamp != EditStamp() || k.Class != doc.CanvasClass()
        || k.Collection != doc.FontCollection || k.FontEdits != FontCollectionEdits())
        return nullptr;
    return k.Font.Get();
}

void KeepFontByDeclaration(const TFontRequest& Request, TQzFont* Font)
{
    // A failed lookup is not kept, so the next request tries again.
    if (!Request.Declaration || !Request.Document || !Font)
        return;
    const TQzDocument& doc = *Request.Document;
    SlotOf(Request) = { Request, EditStamp(), doc.CanvasClass(), doc.FontCollection, FontCollectionEdits(), Font };
}

} // namespace qz
