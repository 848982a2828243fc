// The element style: fonts and background brushes.

#include "htmldraw/style/elementstyle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/sheet/csscustomfont.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/style/fontbydeclaration.h"
#include "htmldraw/style/keptbystyle.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/fontedits.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// True when the page's @font-face font of the family is installed: a page's
// own family counts as available before any installed one after it.
bool HasCustomFont(TQzDocument& Doc, const plat::String& Family)
{
    TCSSCustomFont* f = nullptr;
    if (!Doc.FontCollection || !Doc.Styles || !Doc.Styles->CustomFonts
        || !Doc.Styles->CustomFonts->TryGetValue(plat::LowerCase(Family), f) || f->LoadedName.empty())
        return false;
    // A shared collection takes fonts from other threads too.
    const auto guard = Doc.FontCollection->LockLookups();
    TQzCustomFont* loaded = nullptr;
    return Doc.FontCollection->CustomFonts.TryGetValue(plat::LowerCase(f->LoadedName), loaded);
}

} // namespace

TElement* TElementStyle::Element() const
{
    return dynamic_cast<TElement*>(FElement);
}

void TElementStyle::SetElement(TElement* Value)
{
    BindElement(Value);
}

TQzDocument* TElementStyle::OwnerDocument() const
{
    TElement* e = Element();
    return e ? e->Document : nullptr;
}

// ---------------------------------------------------------------------------
// Fonts

plat::String TElementStyle::FontFamily()
{
    // The answer of a style's own declaration holds while no style, no tree
    // and no font collection is edited (the counts its inherited values are
    // kept by). An element asks for its font, then each of its texts asks
    // again, between the texts of other elements: a few answers are kept
    // by the style they are for.
    struct TStyleAnswer {
        const TElementStyle* Style = nullptr;
        uint64_t Stamp = 0, FontEdits = 0;
        TQzCanvasClass Class = nullptr;
        const TQzDocument* Owner = nullptr;
        plat::String Family;
    };
    thread_local std::array<TStyleAnswer, 64> byStyle;
    const uint64_t stamp = StyleAnswerStamp(*this);
    TStyleAnswer& slot = byStyle[(reinterpret_cast<uintptr_t>(this) >> 4) % byStyle.size()];
    const bool known = stamp && slot.Style == this && slot.Stamp == stamp;
    const PCSSValue E = known ? nullptr : FindProp(cspFontFamily, true);
    if (!known && (!E || E->Tokens.empty() || plat::SameTextASCII(E->Tokens[0].Name, u"inherit")))
        return FElement ? FElement->GetDefaultFontName() : plat::String(u"Times New Roman");
    TQzDocument* doc = OwnerDocument();
    TQzCanvasClass cls = doc ? doc->CanvasClass() : nullptr;
    // A page with fonts of its own answers for itself.
    const bool ownFonts = doc && doc->Styles && doc->Styles->CustomFonts && doc->Styles->CustomFonts->Count() > 0;
    const TQzDocument* owner = ownFonts ? doc : nullptr;
    const uint64_t edits = FontCollectionEdits();
    if (known && slot.FontEdits == edits && slot.Class == cls && slot.Owner == owner)
        return slot.Family;
    if (known) {
        // Kept under other fonts: the declaration is looked up again.
        slot.Style = nullptr;
        return FontFamily();
    }
    const auto keep = [&](const plat::String& Family) -> const plat::String& {
        if (!stamp)
            return Family;
        slot.Style = nullptr;
        slot.Family = Family;
        slot.Stamp = stamp;
        slot.FontEdits = edits;
        slot.Class = cls;
        slot.Owner = owner;
        slot.Style = this;
        return Family;
    };
    // The answer follows from the declaration's words, the canvas class and
    // the fonts it has. Every text asks when its font is chosen, and a page
    // names few families, so the answers are kept per thread until a font
    // is added.
    // Runs of text of one element ask one after another, so the answer
    // given last is tried first; the key is built in a buffer kept for the
    // purpose.
    struct TFamilyAnswers {
        TQzCanvasClass Class = nullptr;
        uint64_t FontEdits = 0;
        std::unordered_map<plat::String, plat::String> ByWords;
        plat::String Key;
        plat::String LastKey;
        const TQzDocument* LastOwner = nullptr;
        plat::String LastFamily;
    };
    thread_local TFamilyAnswers answers;
    if (answers.Class != cls || answers.FontEdits != edits || answers.ByWords.size() > 256) {
        answers.ByWords.clear();
        answers.LastKey.clear();
        answers.Class = cls;
        answers.FontEdits = edits;
    }
    // The key: the words, each ended by a unit separator, and the commas;
    // then the page, if it has fonts of its own.
    const auto isWord = [](const TCSSToken& t) { return t.CType != ctSpace && !t.Name.empty(); };
    const auto sameAsLast = [&]() {
        const plat::StringView last = answers.LastKey;
        size_t at = 0;
        for (const TCSSToken& t : E->Tokens)
            if (t.CType == ctComma) {
                if (at >= last.size() || last[at] != u',')
                    return false;
                ++at;
            } else if (isWord(t)) {
                const plat::StringView w = t.Name.View();
                if (last.substr(at, w.size()) != w || at + w.size() >= last.size() || last[at + w.size()] != u'\x1f')
                    return false;
                at += w.size() + 1;
            }
        return at == last.size();
    };
    if (!answers.LastKey.empty() && answers.LastOwner == owner && sameAsLast())
        return keep(answers.LastFamily);
    plat::String& key = answers.Key;
    key.clear();
    for (const TCSSToken& t : E->Tokens)
        if (t.CType == ctComma)
            key += u',';
        else if (isWord(t)) {
            key += t.Name;
            key += u'\x1f';
        }
    const size_t wordsEnd = key.size();
    if (owner)
        key += plat::UTF8ToString(std::to_string(reinterpret_cast<uintptr_t>(owner)));
    const auto remember = [&](const plat::String& family) {
        answers.LastKey.assign(key.data(), wordsEnd);
        answers.LastOwner = owner;
        answers.LastFamily = family;
    };
    if (const auto found = answers.ByWords.find(key); found != answers.ByWords.end()) {
        remember(found->second);
        return keep(found->second);
    }
    plat::String family;
    const auto tryFamily = [&]() {
        family = plat::TrimRight(family);
        if (ownFonts && HasCustomFont(*doc, family))
            return true;
        if (cls)
            cls->DecodeFontFamily(family);
        return !cls || cls->HasFont(family);
    };
    const auto answer = [&]() {
        plat::String words;
        for (const TCSSToken& t : E->Tokens) {
            if (t.CType == ctComma) {
                family = words;
                if (tryFamily())
                    return;
                words.clear();
            } else if (t.CType != ctSpace && !t.Name.empty()) {
                if (!words.empty())
                    words += u' ';
                words += t.Name;
            }
        }
        if (!words.empty()) {
            family = words;
            tryFamily();
        }
    };
    answer();
    answers.ByWords.emplace(key, family);
    remember(family);
    return keep(family);
}

TQzFont* TElementStyle::GetFont()
{
    TElement* e = Element();
    TQzDocument* doc = e ? e->Document : nullptr;
    if (!doc || !doc->FontCollection)
        return nullptr;
    // IntFontSize is the size without the element's zoom.
    const float size = IntFontSize * Zoom * doc->ContentZoom;
    // Line breaking asks for the font of a flow's owner on every line. The
    // request (family, size, style) is the style's, and the collection's
    // answer holds until a font is added somewhere or the font is retired.
    struct TFontAnswer {
        TQzFontRef Font;
        const TQzFontCollection* Collection = nullptr;
        uint64_t FontEdits = 0;
        float Size = 0;
        TQzFontStyles Style;
    };
    thread_local TKeptByStyle<TFontAnswer> kept;
    const uint64_t stamp = StyleAnswerStamp(*this);
    const uint64_t edits = FontCollectionEdits();
    const TQzFontStyles style = FontStyle();
    auto& slot = kept.SlotOf(*this);
    TQzFont* font = nullptr;
    if (kept.Holds(slot, *this, stamp) && slot.Answer.Collection == doc->FontCollection
        && slot.Answer.FontEdits == edits && slot.Answer.Size == size && slot.Answer.Style == style)
        font = slot.Answer.Font.Get();
    if (font)
        // What the collection does for every request it answers.
        font->SetStyle(style);
    else {
        const TFontRequest request { FamilyDeclaration(*this), doc, size, style };
        font = KeptFontByDeclaration(request);
        if (font)
            font->SetStyle(style);
        else {
            const plat::String family = FontFamily();
            font = doc->FontCollection->GetFont(doc->CustomFontName(family), size, style);
            KeepFontByDeclaration(request, font);
        }
        kept.Keep(slot, *this, stamp, { font, doc->FontCollection, edits, size, style });
    }
    if (font)
        font->SetScale(e->PixelRatio());
    return font;
}

TQzBrush* TElementStyle::CreateBGColorBrush(uint32_t BGColor, float COpacity)
{
    TQzDocument* doc = OwnerDocument();
    if (!doc || !doc->Surface)
        return nullptr;
    if (COpacity != 1) {
        const double alpha = numtext::RoundHalfEven(double(BGColor >> 24) * double(COpacity));
        const uint32_t a = uint32_t(std::clamp(alpha, 0.0, 255.0));
        BGColor = (BGColor & 0x00FFFFFFu) | (a << 24);
    }
    return doc->Surface->GetBrush(BGColor);
}

void TElementStyle::RememberTransform()
{
    TTransformValues v;
    if (Present(cspTransform)) {
        TTransform t;
        GetTransform(t, false);
        if (TMeasure* m = t.TranslateX(false))
            v.X = m->AsPixels();
        if (TMeasure* m = t.TranslateY(false))
            v.Y = m->AsPixels();
        if (TMeasure* m = t.ScaleX(false))
            v.ScaleX = m->FValue;
        if (TMeasure* m = t.ScaleY(false))
            v.ScaleY = m->FValue;
        if (TMeasure* m = t.Rotate(false))
            v.Rotate = m->FValue;
        if (TMeasure* m = t.RotateX(false))
            v.RotateX = m->FValue;
    }
    if (!Present(cspTransform))
        LastTransform.reset();
    else if (LastTransform)
        *LastTransform = v;
    else
        LastTransform = std::make_unique<TTransformValues>(v);
}

} // namespace qz
