#pragma once
// The process-wide element-class registry: which element class a tag gets.
// The empty tag names the class of text nodes, "*" the class of tags
// without an entry; with neither, TElement. Tags are stored and looked up
// with A-Z folded to a-z. The registry is made once, on first use, with the
// default classes; every other unit registers its own classes the same way
// at its start-up. Registration and lookup may run on any thread.

#include "htmlpars/tree/nodeclass.h"
#include "platform/text/ustring.h"

namespace qz {

// Makes the registry when it is missing and registers the classes of the
// document model: text nodes and "br" (TTextElement), "*" (TElement).
void RegisterDefaultElementClasses();
// Adds (or replaces) the class of a tag; "*" also sets the class of unknown
// tags and the empty tag that of text nodes.
void RegisterElementClass(plat::StringView Tag, TQzNodeClass ElementClass);
// Removes the entry of a tag (a unit's shutdown takes back its classes);
// the tag then gets the "*" class again. The text and "*" entries stay.
void UnregisterElementClass(plat::StringView Tag);
// The class for Tag: the text class for the empty tag; else the entry of the
// lower-cased tag, the "*" class, or TElement.
TQzNodeClass GetElementClass(plat::StringView Tag);
// Frees the registry (the document unit's finalisation); the next use makes
// it again with the default classes.
void FreeElementClasses();

} // namespace qz
