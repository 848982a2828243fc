#pragma once
// The font collection: one shared font object per family, size, style and
// feature list, made through the canvas class's FontClass on first request,
// with the program's own ("custom") fonts beside the installed ones.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/lists.h"
#include "platform/core/streams.h"
#include "platform/graphics/fonts.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/canvas/canvasservices.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/paint/font.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

// A font file the program loaded, kept for collections that copy it.
class TQzCustomFont : public plat::TObject {
public:
    plat::String FontNameLower; // the key
    plat::String FontName;
    TQzBytes FontData; // the font file's bytes
    // What the page's style sheet said the face is, when it said so.
    std::optional<plat::TFaceTraits> Traits;
};

using TQzCustomFonts = TQzTypedObjectDictionary<TQzCustomFont, &TQzCustomFont::FontNameLower>;

// Owns its fonts, keyed by their FontKey.
class TQzFontCollection : public TQzObjectDictionary, public IQzFontOwner {
public:
    TQzFontCollection(TQzCanvasClass ACanvasClass, bool AShared);
    ~TQzFontCollection() override;

    // The font for the request, made on first use and owned by the
    // collection. The key is the lower-case name, the size with at most 2
    // fraction digits (12 and 12.001 share a font), the style without
    // underline and strike-out, and the features; the font gets the full
    // Style asked for, so fonts that differ only in decorations are one
    // object showing the latest request. A new font's family is Name cut
    // to 31 characters; Size is its height in pixels.
    virtual TQzFont* GetFont(
        const plat::String& Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features = {});
    // Reads an existing file (others may read it meanwhile) into
    // AddFontStream; a missing file is ignored.
    virtual void AddFontFile(
        const plat::String& FontName, const plat::String& FileName, const plat::TFaceTraits* Traits = nullptr);
    // Nothing in the base: back ends register the font with their platform.
    // Traits, when given, are what the page says the face is (its
    // "@font-face" descriptors); back ends that match faces themselves
    // take them instead of the font's own.
    virtual void AddFontStream(
        const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits = nullptr);
    // Nothing in the base: back ends add the custom fonts of Source they lack.
    virtual void CopyCustomFonts(TQzFontCollection& Source);
    // Empty in the base.
    virtual TQzBytes GetFontData();

    // Adds the family of every font made so far, each once.
    void GetUsedFamilies(plat::TStringList& List) const;

    // The canvas class's decoding of generic family names.
    void DecodeFontFamily(plat::String& Family) const override;

    const TQzCanvasClass CanvasClass;
    // A back end's process-wide collection, which documents never free.
    const bool Shared;
    // Set by a threaded document that records (its canvas class is the
    // recording canvas or one derived from it); what it changes is the back
    // end's business.
    bool RecordingCanvas = false;
    TQzCustomFonts CustomFonts;

    // A shared collection is used from several threads (the GUI thread and
    // the image loader's markup documents): its lookups and additions hold
    // this lock. A private collection belongs to one document and skips it.
    std::unique_lock<std::recursive_mutex> LockLookups() const;

    // The key GetFont files a request under.
    static plat::String FontKey(
        plat::StringView Name, float Size, TQzFontStyles Style, std::span<const plat::String> Features);

    // A font added to any collection since the last look (the process's
    // FontCollectionEdits moved) may answer a family that fell back to
    // another face here: the fonts made for a name that starts with an
    // added family leave the collection, so that the next request makes
    // them anew. They are retired, not freed: their handles read as gone,
    // while a caller that is measuring with one on another thread may
    // finish; they are freed with the collection or when it is cleared.
    // GetFont looks first; documents look before they lay out.
    void RetireAddedFamilies();

    // Frees every font, retired ones too.
    void Clear(int ACapacity = 0);
    // Counts the fonts retired and the clears: while it stays, every font
    // handed out since is still the one a request would make.
    uint64_t RetiredCount() const { return FRetiredCount.load(std::memory_order_relaxed); }

private:
    mutable std::recursive_mutex FLookupLock;
    std::atomic<uint64_t> FEditsSeen;
    std::vector<std::unique_ptr<TQzFont>> FRetired;
    std::atomic<uint64_t> FRetiredCount { 0 };
};

} // namespace qz
