#pragma once
// The process-wide translation table through which the editor, the print
// preview and the reports localise their captions, hints and dialog
// texts, and the system's own captions of the standard dialog buttons.
//
// Nothing in the library fills the table: an application that wants
// translated captions creates it and adds one node per language, whose
// children carry the attributes "name" (the caption in lower case) and
// "value" (its translation).

#include <map>
#include <memory>

#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TQzTranslationTable {
public:
    // Takes the language node; a second node for a language replaces the
    // first.
    void Add(int LanguageId, std::unique_ptr<TQzXMLNode> Node);
    // Nil when the language has no node.
    TQzXMLNode* Find(int LanguageId) const;
    int Count() const { return int(FNodes.size()); }

private:
    // Keyed by the decimal text of the id, the lookup being an exact match.
    std::map<plat::String, std::unique_ptr<TQzXMLNode>> FNodes;
};

// Nil until an application creates it; freed with its nodes at unit
// finalisation (the end of the process), or when replaced.
extern std::unique_ptr<TQzTranslationTable> QzTranslationTable;

// The language id every lookup uses: the system's ANSI code page.
int TranslationLanguageId();
// Nil without a table or a node for the language.
TQzXMLNode* FindTranslationNode(int LanguageId);
// The translation of Text for the system's language: the "value" of the
// first entry whose "name" equals the lower-cased Text (empty when the
// entry has none); Text itself when there is no table, node or entry.
plat::String Translate(const plat::String& Text);

// The caption of a standard button in the user's language; empty when the
// system has none for the id.
plat::String SysString(int Id);

class TSysTranslate {
public:
    static plat::String SOk() { return SysString(800); }
    static plat::String SCancel() { return SysString(801); }
    static plat::String SAbort() { return SysString(802); }
    static plat::String SRetry() { return SysString(803); }
    static plat::String SIgnore() { return SysString(804); }
    static plat::String SYes() { return SysString(805); }
    static plat::String SNo() { return SysString(806); }
    static plat::String SClose() { return SysString(807); }
    static plat::String SHelp() { return SysString(808); }
    static plat::String SRepeat() { return SysString(809); }
    static plat::String SContinue() { return SysString(810); }
};

} // namespace qz
