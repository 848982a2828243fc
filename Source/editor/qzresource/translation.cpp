/*
 * Supplies captions from two separate sources: Translate searches the application's table,
 * SysString the desktop toolkit's message catalogue. Neither consults the other. Without a
 * translation, Translate hands back its argument and SysString its built-in English caption.
 */
#include "qzresource/translation.h"

#include <libintl.h>

#include "platform/text/codepage.h"

namespace qz {

std::unique_ptr<TQzTranslationTable> QzTranslationTable;

void TQzTranslationTable::Add(int LanguageId, std::unique_ptr<TQzXMLNode> Node)
{
    FNodes[plat::IntToStr(LanguageId)] = std::move(Node);
}

TQzXMLNode* TQzTranslationTable::Find(int LanguageId) const
{
    const auto it = FNodes.find(plat::IntToStr(LanguageId));
    return it == FNodes.end() ? nullptr : it->second.get();
}

int TranslationLanguageId()
{
    // Languages that share a code page also share one node in the table.
    return plat::SystemCodePage();
}

TQzXMLNode* FindTranslationNode(int LanguageId)
{
    return QzTranslationTable ? QzTranslationTable->Find(LanguageId) : nullptr;
}

plat::String Translate(const plat::String& Text)
{
    TQzXMLNode* language = FindTranslationNode(TranslationLanguageId());
    if (!language)
        return Text;
    // Only the text looked up is lowered; an entry whose "name" holds capitals does not match.
    const plat::String key = plat::LowerCase(Text);
    for (int i = 0; i < language->Count(); ++i) {
        const TQzNode* entry = language->GetNode(i);
        if (!entry->Tag().empty() && entry->GetAttribute(u"name") == key)
            return entry->GetAttribute(u"value");
    }
    return Text;
}

namespace {

struct TButtonCaption {
    int Id;
    const char* English; // "&" before the access key
    const char* Gtk; // the toolkit's message of the same button, or nullptr
};

constexpr TButtonCaption kButtons[] = {
    { 800, "OK", "_OK" },
    { 801, "Cancel", "_Cancel" },
    { 802, "&Abort", nullptr },
    { 803, "&Retry", nullptr },
    { 804, "&Ignore", nullptr },
    { 805, "&Yes", "_Yes" },
    { 806, "&No", "_No" },
    { 807, "&Close", "_Close" },
    { 808, "Help", "_Help" },
    { 809, "&Try Again", nullptr },
    { 810, "&Continue", nullptr },
};

} // namespace

plat::String SysString(int Id)
{
    for (const TButtonCaption& b : kButtons) {
        if (b.Id != Id)
            continue;
        // The desktop's own translation where its toolkit's catalogue is
        // installed; the access-key mark becomes "&" as in the captions.
        if (b.Gtk) {
            const char* t = dgettext("gtk30", b.Gtk);
            // dgettext returns the very pointer it was given when it finds nothing. The text
            // comparison also rejects a translation equal to its message: a catalogue giving "_OK"
            // for "_OK" yields "OK", not "&OK". A real one such as "_Abbrechen" becomes
            // "&Abbrechen".
            if (t && t != b.Gtk && std::string_view(t) != b.Gtk) {
                plat::String s = plat::UTF8ToString(t);
                for (char16_t& c : s)
                    if (c == u'_')
                        c = u'&';
                return s;
            }
        }
        return plat::UTF8ToString(b.English);
    }
    return {};
}

} // namespace qz
