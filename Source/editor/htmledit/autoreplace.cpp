// What happens at the end of a typed word: correction, a typed address
// made a link, the capital of a line's first word and the autoreplace list.

#include <algorithm>

#include "htmldraw/element/textelement.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "platform/text/ustring.h"

namespace qz {

namespace {

bool IsSeparator(char16_t C)
{
    static const plat::StringView seps = u"\t\n\r \u00A0+-,.:;/\\=[]()!~`<>\"'|?\u2026*";
    return seps.find(C) != plat::StringView::npos;
}

// The schemes a typed word must start with (letter case counts) to become
// a link.
bool IsTypedAddress(plat::StringView W)
{
    for (plat::StringView scheme : { u"http://", u"https://", u"file://" })
        if (W.size() > scheme.size() && W.substr(0, scheme.size()) == scheme)
            return true;
    return false;
}

bool IsBlank(char16_t C)
{
    return C == u' ' || C == u'\t' || C == 0xA0;
}

} // namespace

std::vector<TQzAutoreplaceItem> THtmlEditor::DefaultAutoreplaceList()
{
    std::vector<TQzAutoreplaceItem> r;
    auto add = [&r](plat::String T, plat::String V, plat::String B = {}, plat::String A = {}) {
        const char16_t key = T.back();
        r.push_back({ key, std::move(T), std::move(V), std::move(B), std::move(A) });
    };
    add(u"(c)", u"\u00A9");
    add(u"(r)", u"\u00AE");
    add(u"(tm)", u"\u2122");
    add(u"... ", u"\u2026");
    add(u"-- ", u"\u2014");
    add(u"html ", u"HTML ");
    add(u"* ", u" ", u"ul");
    add(u"1. ", u"\u00A0", u"ol");
    add(u"> ", u"  ", u"blockquote", u"type=\"cite\"");
    add(u"---\r", u"", u"hr");
    return r;
}

void THtmlEditor::RegisterAutoreplace(
    const plat::String& ATemplate, const plat::String& AValue, const plat::String& ABlock, const plat::String& AAttributes)
{
    if (ATemplate.empty())
        throw EHtmlEditorException(u"RegisterAutoreplace: empty template");
    TQzAutoreplaceItem item { ATemplate.back(), ATemplate, AValue, ABlock, AAttributes };
    for (auto it = AutoreplaceList.rbegin(); it != AutoreplaceList.rend(); ++it)
        if (it->Template == ATemplate) {
            *it = std::move(item);
            return;
        }
    AutoreplaceList.push_back(std::move(item));
}

bool THtmlEditor::ProcessWordEnd(char16_t Key, plat::String& Text, int32_t& Pos, bool AtLineStart)
{
    // Enter is not in the text: its carriage return counts as standing at
    // Pos, where the caret may also be past the last character.
    const bool enter = Key == u'\r';
    fWordEndTookKey = false;
    if (!fCurrent || !fCurrent->IsText() || Pos < 1 || Pos > int32_t(Text.size()) + (enter ? 1 : 0))
        return false;
    auto* text = static_cast<TTextElement*>(fCurrent);
    bool changed = false;
    // Stores what was typed as its own step first: undo then gives back
    // the typed text, not the text before the key.
    auto stepBefore = [&](TQzEditorOperation Op, TElement* Scope) {
        text->SetAndPrepareContent(Text);
        DocChanged(Scope ? Scope : text->Parent(), Op);
    };
    if (Key == u' ' && WordCorrection) {
        int32_t start = Pos - 1;
        while (start > 0 && !IsSeparator(Text[size_t(start - 1)]))
            --start;
        const plat::String word = Text.substr(size_t(start), size_t(Pos - 1 - start));
        plat::String better;
        if (!word.empty() && DoWordCorrection(fCurrent, word, better) && !better.empty() && better != word) {
            stepBefore(eopAutocorrect, nullptr);
            Text.replace(size_t(start), word.size(), better);
            Pos = start + int32_t(better.size()) + 1;
            changed = true;
        }
    }
    if (Key == u' ' && fEditorOptions.Contains(eoUrlDetection) && MakeTypedLink(Text, Pos))
        return true;
    if ((Key == u' ' || Key == u'\r') && AtLineStart && WordCorrection) {
        const plat::StringView before(Text.data(), size_t(Pos - 1));
        if (!before.empty() && before.find(u' ') == plat::StringView::npos
            && before.find(u'\u00A0') == plat::StringView::npos && Text[0] >= u'a' && Text[0] <= u'z') {
            stepBefore(eopOther, nullptr);
            Text[0] = char16_t(Text[0] - 32);
            changed = true;
        }
    }
    for (const TQzAutoreplaceItem& item : AutoreplaceList) {
        if (item.Key != Key || item.Template.empty())
            continue;
        // The part of the template in Text: all of it, or for Enter all
        // but its carriage return.
        const int32_t len = int32_t(item.Template.size()) - (enter ? 1 : 0);
        if (!item.Block.empty() && !AtLineStart)
            continue;
        // Text up to and with the key.
        if (Pos - (enter ? 1 : 0) < len)
            continue;
        const int32_t start = Pos - (enter ? 1 : 0) - len;
        const plat::StringView typed(Text.data() + start, size_t(len));
        const plat::StringView wanted(item.Template.data(), size_t(len));
        if (!plat::SameTextASCII(typed, wanted) && plat::LowerCase(typed) != plat::LowerCase(wanted))
            continue;
        if (!item.Block.empty()) {
            // Block items only where the line holds nothing else, the caret
            // at its end.
            if (Pos < int32_t(Text.size()) + (enter ? 1 : 0))
                continue;
            bool blank = true;
            for (int32_t i = 0; i < start && blank; ++i)
                blank = IsBlank(Text[size_t(i)]);
            if (!blank)
                continue;
        }
        // A block item's step holds the block it makes too: one undo
        // gives back the typed text.
        stepBefore(eopOther, item.Block.empty() ? nullptr : UndoScopeOf(editdetail::BlockAround(text)));
        Text.replace(size_t(start), size_t(len), item.Value);
        Pos += int32_t(item.Value.size()) - len;
        changed = true;
        if (!item.Block.empty()) {
            text->SetAndPrepareContent(Text);
            if (Pos < 1)
                Pos = 1;
            Caret.CurrentChar = Pos;
            TElement* block = editdetail::BlockAround(text);
            const bool history = DisableHistory;
            DisableHistory = true;
            struct TRestore {
                bool& Flag;
                bool Was;
                ~TRestore() { Flag = Was; }
            } restore { DisableHistory, history };
            if (item.Block == u"ul" || item.Block == u"ol") {
                if (block && block->Tag() == u"li")
                    IncreaseIdent();
                SetListStyle(item.Block, {});
            } else if (item.Block == u"hr") {
                // The rule stands for the line that Enter would have ended:
                // the emptied line stays for the text after it.
                if (Text.empty()) {
                    Text = u"\u00A0";
                    text->SetAndPrepareContent(Text);
                }
                AddHR();
                fWordEndTookKey = true;
            } else if (item.Block == u"blockquote") {
                if (!block || block->Tag() != u"blockquote")
                    IncreaseIdent();
                block = editdetail::BlockAround(text);
                if (block && block != FDoc.get() && !item.Attributes.empty()) {
                    // Added to what the block has (the quote's own style
                    // stays).
                    THtmlNode parsed;
                    parsed.ParseAttributes(plat::StringView(item.Attributes));
                    if (const TQzAttributes* a = parsed.Attributes())
                        for (int i = 0; i < a->Count(); ++i)
                            block->SetAttribute(a->GetName(i), a->GetValue(i));
                    block->RefreshStyle();
                }
            }
        }
        break;
    }
    return changed;
}

bool THtmlEditor::MakeTypedLink(plat::String& Text, int32_t& Pos)
{
    auto* text = static_cast<TTextElement*>(fCurrent);
    TElement* parent = text->Parent();
    // The word ends before the typed space (at Pos) and starts after the
    // plain space before it; no-break spaces belong to the word.
    const size_t key = size_t(Pos - 1);
    const size_t start = Text.rfind(u' ', key == 0 ? plat::String::npos : key - 1);
    const size_t from = start == plat::String::npos || key == 0 ? 0 : start + 1;
    if (key == 0 || Text[key] != u' ' || from >= key || !parent)
        return false;
    const plat::String url = Text.substr(from, key - from);
    if (!IsTypedAddress(url) || !CanInsertTag(parent, u"a"))
        return false;
    // A step of its own after the typed text: undo gives back the address
    // as typed, the space after it.
    text->SetAndPrepareContent(Text);
    DocChanged(parent, eopAutocorrect);
    const plat::String left = Text.substr(0, from);
    plat::String rest = Text.substr(key);
    // A space alone at the end of a line would not show, nor hold the caret.
    if (rest == u" ")
        rest = u"\u00A0";
    TElement* link = FDoc->CreateElement(u"a");
    link->SetAttribute(u"href", url);
    TTextElement* after = nullptr;
    if (left.empty()) {
        parent->InsertBefore(text, link);
        text->SetAndPrepareContent(rest);
        after = text;
    } else {
        parent->InsertAfter(text, link);
        text->SetAndPrepareContent(left);
        after = AddTextElement(nullptr, link, rest);
    }
    auto* inside = static_cast<TTextElement*>(FDoc->CreateTextNode(plat::String()));
    link->AppendChild(inside);
    inside->SetAndPrepareContent(url);
    parent->RefreshStyle();
    fCurrent = after;
    Caret.CurrentChar = 1;
    Text = after->Content();
    Pos = 1;
    SetModified(true);
    FDoc->RecalcIndexes();
    FDoc->Recalc();
    if (OnURLDetected)
        OnURLDetected(link);
    Repaint();
    return true;
}

} // namespace qz
