#pragma once
// Tag-to-node-class registries: trees whose nodes are specialised by tag
// (the rendered document, MathML, reports) answer their GetElementClass from
// one. Each owner keeps its own registry; there is no shared instance.
// Keys compare exactly, so tags are lower-cased when registered and when
// looked up.

#include "htmlpars/tree/nodeclass.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

// One entry, owned by its registry; the class itself is never owned.
class TQzElementClassContainer : public plat::TObject {
public:
    TQzElementClassContainer(plat::String ATag, TQzNodeClass AElementClass)
        : Tag(std::move(ATag))
        , ElementClass(AElementClass)
    {
    }

    plat::String Tag;
    TQzNodeClass ElementClass;
};

class TElementClasses : public TQzTypedObjectDictionary<TQzElementClassContainer, &TQzElementClassContainer::Tag> {
public:
    // Capacity 127, owning its entries, DefaultStringHash; BaseClass is
    // THtmlNode.
    TElementClasses();

    // The class of tags without an entry; nil until "*" is registered.
    TQzNodeClass AnyTagClass = nullptr;
    // The class of text items (the empty tag); nil until it is registered.
    TQzNodeClass TextClass = nullptr;
    // The last resort for tags without an entry when AnyTagClass is nil; the
    // owner sets its own base class.
    TQzNodeClass BaseClass;

    // The empty tag gives TextClass as it is (nil included); any other tag,
    // with A-Z folded to a-z, its entry's class, else AnyTagClass, else
    // BaseClass.
    TQzNodeClass GetElementClass(plat::StringView Tag) const;
    // Registers `ElementClass` for `Tag` with A-Z folded to a-z, replacing
    // (and freeing) an entry of that tag; "*" also becomes AnyTagClass and
    // the empty tag TextClass. Owners that fold case otherwise fold first.
    void RegisterElementClass(plat::StringView Tag, TQzNodeClass ElementClass);
};

} // namespace qz
