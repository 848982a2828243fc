#pragma once
// A font of a font collection, with the cache of measured text widths that
// layout asks before measuring again. Back ends derive from it, realise the
// font and fill the metrics; callers construct fonts through the canvas
// class's FontClass.

#include <cstdint>
#include <memory>

#include "htmlcss/value/fontstyles.h"
#include "platform/core/cacheentry.h"
#include "platform/core/enumset.h"
#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasservices.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TQzFont;

// One cached width: the measured text is the key.
class TQzFontWidthRec : public plat::TObject {
public:
    TQzFontWidthRec(plat::String AText, float AWidth)
        : s(std::move(AText))
        , width(AWidth)
    {
    }
    plat::String s;
    float width;
};

using TQzFontWidths = TQzTypedObjectDictionary<TQzFontWidthRec, &TQzFontWidthRec::s>;

// The handle of a font class: Create(AOwner, AFamily, AHeight, AStyle).
using TQzFontClassType = TQzSimpleClassType<TQzFont, IQzFontOwner*, const plat::String&, float, TQzFontStyles>;
using TQzFontClass = const TQzFontClassType*;

// A font is an entry of its collection: whoever keeps one past a call keeps
// a TQzFontRef, which reads as null once the collection lets it go.
class TQzFont : public plat::TObject, public plat::TCacheEntry {
public:
    // AHeight in pixels at 96 DPI. RealName is AFamily as the owner's canvas
    // class decodes generic families (no owner: AFamily itself).
    TQzFont(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle);

    TQzFontClass ClassType() const { return FClassType; }

    const plat::String& FontKey() const { return FFontKey; }
    void SetFontKey(plat::String v) { FFontKey = std::move(v); }
    float Size() const { return FSize; } // points: Height × 72 / 96
    float Height() const { return FHeight; }
    const plat::String& Family() const { return FFamily; }
    float Scale() const { return FScale; }
    virtual void SetScale(float v) { FScale = v; }
    TQzFontStyles Style() const { return FStyle; }
    virtual void SetStyle(TQzFontStyles v) { FStyle = v; }
    IQzFontOwner* Owner() const { return FOwner; }
    TQzFontWidths& Widths() { return FWidths; }
    const TQzFontWidths& Widths() const { return FWidths; }

    // The cached width of the ALength characters of s from the 1-based
    // AFirstChar (the range cut to s), looked up in place. Case-sensitive.
    virtual bool GetWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength, float& W) const;
    // Caches W for s, replacing an entry with the same text.
    virtual void AddWidth(const plat::String& s, float W);
    virtual void AddWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength, float W);

    plat::String RealName;
    plat::String FontFeatureSettings;
    // Metrics, filled by the back ends when they realise the font.
    float FixedCharWidth = 0, MinCharWidth = 0, SpaceWidth = 0;
    bool Custom = false; // loaded by the program, not installed
    bool Fixed = false; // fixed pitch
    float Ascent = 0, Descent = 0, LineHeight = 0, UnderlinePosition = 0, UnderlineThikness = 0, StrikeoutPosition = 0;
    // Height of a lower-case x; 0 where the canvas does not measure it.
    float XHeight = 0;

protected:
    plat::String FFontKey;
    float FSize;
    float FHeight;
    plat::String FFamily;
    float FScale = 1.0f;
    TQzFontStyles FStyle;
    TQzFontWidths FWidths;
    IQzFontOwner* FOwner; // not owned

private:
    friend class TQzClassHandle<TQzFontClassType, TQzFont>;
    TQzFontClass FClassType;
};

using TQzFontRef = plat::TEntryRef<TQzFont>;

} // namespace qz
