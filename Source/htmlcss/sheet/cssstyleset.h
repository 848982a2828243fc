#pragma once
// Companions of the style sheet: the style set (a style attribute taken
// apart into sorted name-value pairs), CSS extensions (extra sheets other
// units register under key class names) and the style indexer (one shared
// class per repeated font style of SVG output).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "htmlcss/cssforward.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TFastString;
class TQzStringList;

struct TCSSStyleSetRec {
    plat::String Name;
    plat::String Value;
};
using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

// Pairs kept in ascending ordinal (case-sensitive) order of Name, each name
// at most once.
struct TCSSStyleSet {
    TCSSStyleSetArray Items;

    // Binary search: True with the pair's index, or False with the index
    // where it would go.
    bool Find(plat::StringView Name, int& Index) const;
    // A present name takes Value (an empty one too); a missing one is added
    // only with a non-empty Value.
    void SetValue(plat::StringView Name, plat::StringView Value);
    // Empty when absent.
    plat::String Values(plat::StringView Name) const;
    int Count() const { return int(Items.size()); }
    void Clear() { Items.clear(); }
    void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
    // Nothing for an index outside the set.
    void DeleteAt(int Index);
    // Deletes every pair whose value equals Other's value for its name (an
    // empty value for a name Other lacks).
    void RemoveSame(const TCSSStyleSet& Other);

    // One "name:value" text: the name before the first ":", the value after
    // it without a final ";"; neither is trimmed.
    void AddDeclaration(plat::StringView Text);
    // Replaces the set by the declarations of a style attribute text, each
    // as the style sheet writes it (an important one ends in "!important").
    void Parse(const plat::String& Text);

    // "name:value;" for every pair with a non-blank value.
    plat::String AsString() const;
    // « style="..."» around AsString; empty when that is.
    plat::String AsStyleAttribute() const;
    // The value as a measure in pixels; 0 for units that need an element
    // (percentages, em, ex and the viewport units).
    float PixelValue(plat::StringView Name) const;
};
using PCSSStyleSet = TCSSStyleSet*;

// An extra sheet for documents that use one of its key classes. All
// registered extensions live until the process ends.
class TCSSExtension : public plat::TObject {
public:
    TCSSExtension(std::vector<plat::String> AKeyClasses, const plat::String& ACSS);
    ~TCSSExtension() override;

    std::vector<plat::String> KeyClasses;
    std::unique_ptr<TCSSStyleSheet> CSS;

    // Appends an extension whose sheet holds the rules of ACSS.
    static void RegisterExtension(std::span<const plat::String> AKeyClasses, const plat::String& ACSS);
    // StyleSheet takes in (Assign) the sheet of every extension, in
    // registration order, one of whose key classes is in ClassList.
    static void AddExtensions(const TQzStringList& ClassList, TCSSStyleSheet& StyleSheet);
};

class TCSSStyleIndexerItem : public plat::TObject {
public:
    plat::String Key;
    plat::String CSSText;
    plat::String ClassName;
};

// Gives each distinct font style (family, size, fill, weight, style) one
// class name: "f0", "f1" ...
class TStyleIndexer {
public:
    TStyleIndexer();
    ~TStyleIndexer();
    TStyleIndexer(const TStyleIndexer&) = delete;
    TStyleIndexer& operator=(const TStyleIndexer&) = delete;

    TQzTypedObjectDictionary<TCSSStyleIndexerItem, &TCSSStyleIndexerItem::Key> Styles;
    int32_t Counter = 0;

    // ClassName := the class of StyleSet's font style, whose five
    // properties are then emptied in StyleSet; empty (and the set left
    // alone) when it sets none of them.
    void IndexStyle(TCSSStyleSet& StyleSet, plat::String& ClassName);
    // ".f0{...}" and CR LF per class.
    void WriteStyles(TFastString& Builder) const;
    plat::String AsString() const;
};

} // namespace qz
