#pragma once
// One CSS rule: its selectors, its declarations as written and the same
// declarations compiled into longhands (what style computation reads), its
// lookup and editing operations and its text forms; and the completion of a
// freshly read declaration.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "htmlcss/selector/cssselector.h"
#include "htmlcss/sheet/cssvalue.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

class TCSSMediaSet;

// What the calc() expressions of a declaration's measures point into: its
// value tokens, held for as long as the rule lives (a rule's borrowed runs
// need no holding: the rule holds their block itself).
class TCSSCalcValueObject : public plat::TObject {
public:
    QZ_POOLED_CLASS

    TCSSValueTokens Tokens;
    // What the declaration's measures point at.
    TCSSCalcLists Lists;

private:
    friend class TCSSSection;
    // Made for a longhand by Compile: the next Compile frees it.
    bool FForLonghand = false;
};

class TCSSSection : public plat::TObject {
public:
    // Rules, selectors and their arrays come from the block pool.
    QZ_POOLED_CLASS

    explicit TCSSSection(bool OwnsSelectors);
    ~TCSSSection() override;
    TCSSSection(const TCSSSection&) = delete;
    TCSSSection& operator=(const TCSSSection&) = delete;

    // The compound selector chains of the rule, in the order written, with
    // the source range of the selector list; owning for rules read from
    // text.
    TCSSSelectors Selectors;
    // The declarations as written, in order, and (CompiledValues) compiled
    // into longhands. Compile notes whether their records hold anything
    // that needs freeing (nearly all hold borrowed runs of the rule's tokens
    // and nothing else), so that a rule freed as compiled frees its arrays
    // without reading them again; a record changed in place afterwards must
    // be followed by Compile or Edited.
    TCSSValues Values;
    // A rule read from a sheet compiles when its longhands are first asked
    // for (CompileLater): most rules of a large sheet never match an
    // element. They are then compiled from the declarations as read; the
    // rule's own operations that change those compile what is due first,
    // and so must a caller that changes Values itself without compiling
    // afterwards. Safe to ask on several threads at once.
    TCSSValues& CompiledValues()
    {
        if (FCompileDue.load(std::memory_order_acquire))
            CompileDue();
        return FCompiledValues;
    }
    const TCSSValues& CompiledValues() const { return const_cast<TCSSSection*>(this)->CompiledValues(); }

private:
    // Beside Values and MediaSet, which matching reads with them.
    TCSSValues FCompiledValues;
    std::atomic<bool> FCompileDue { false };

public:
    // Source range: first selector character to the closing "}".
    int32_t BlockStartPos = 0;
    int32_t BlockEndPos = 0;
    // From an author sheet.
    bool Custom = false;
    // An "@font-face" rule.
    bool FontFace = false;
    // Not owned.
    TCSSMediaSet* MediaSet = nullptr;
    // The address of the sheet the rule came from.
    plat::String URL;

    // Rebuilds CompiledValues from Values.
    void Compile();
    // Compile, when CompiledValues are first asked for.
    void CompileLater();
    // Records of Values or CompiledValues were changed in place.
    void Edited() { FInert = false; }
    // S belongs to this rule from now on (Section set) and joins Selectors.
    void AddSelector(TCSSSelector* S);

    // The value tokens of the first declaration whose name token text is
    // Name (A-Z ignored); empty when there is none.
    TCSSTokens ValuebyName(plat::StringView Name) const;
    TCSSTokens CompiledValuebyName(plat::StringView Name) const;
    // That declaration of Values; null when there is none.
    PCSSValue ItembyName(plat::StringView Name);
    // Appends a copy of V belonging to this rule; does not compile.
    void AddValue(const TCSSValue& V);
    // Removes the declaration at Index (nothing outside the list), then
    // compiles.
    void DeleteValue(int Index);

    // The selector texts joined by ", ", CR LF, "{", each declaration on a
    // line of its own after two blanks, "}".
    plat::String AsString() const;
    // Every declaration as CSSValueAsString, concatenated and trimmed.
    plat::String AsInlineString() const;
    // Four equal border sides, and four equal padding sides, become one
    // "border" or "padding" declaration.
    void Minify();

    // The calc() copies the rule keeps (the style sheet keeps a rule alive
    // while other rules' declarations point into them).
    bool HasCalcValues() const { return !FCalcValues.empty(); }
    // Keeps the tokens that the calc() expressions of a declaration's
    // measures point into, and the lists of those expressions.
    TCSSCalcLists& AddCalcValue(const TCSSValueTokens& Tokens);

    // Takes over the parser's hold of the block that the declarations it
    // has just added to Values lie in (borrowed runs): the rule holds the
    // block for them and for their longhands, which then count nothing. A
    // rule holds one such block; the runs of a second one count as holders
    // each.
    void TakeTokens(TCSSTokenStore* Store);

private:
    std::vector<std::unique_ptr<TCSSCalcValueObject>, TPoolAllocator<std::unique_ptr<TCSSCalcValueObject>>>
        FCalcValues;
    // The block the rule's borrowed runs lie in.
    TCSSTokenStore* FTokens = nullptr;
    // As last compiled, no record of the arrays (of these places and sizes)
    // holds anything to free.
    bool FInert = false;
    const TCSSValue* FInertValues = nullptr;
    const TCSSValue* FInertCompiled = nullptr;
    size_t FInertValueCount = 0;
    size_t FInertCompiledCount = 0;
    void NoteInert();
    void CompileDue();
    bool FOwnsSelectors;
    bool FCompiling = false;
    // FCalcValues holds copies made for longhands, which the next Compile
    // drops: a rule compiled for the first time has none to look for.
    bool FLonghandCalcs = false;
};

// Some token is a var() function.
bool HasVarReference(std::span<const TCSSToken> Tokens);

// Completes a declaration whose NameText, Tokens and Important are set:
// its name, property record, applier, resolved hash colours, the keyword
// ordinal or colour in the first token, its measures. False when a colour
// or keyword cannot be read, or there is no value: the caller drops the
// declaration. A calc() length keeps its tokens in Section; without a
// section it reads as 0 pixels.
bool CompileDeclaration(TCSSValue& V, TCSSSection* Section);
// The same for a declaration whose name as written is NameText (the
// parser's, whose name is copied only when the declaration keeps it).
bool CompileDeclaration(TCSSValue& V, plat::StringView NameText, TCSSSection* Section);
// The same for a declaration whose Name() is set already (lower case) and
// whose registry record Prop (null: not registered) is known, as the
// longhands of a rule are: nothing is looked up again.
bool CompileNamedDeclaration(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop);

// The same for a longhand that a rule's Compile made from one of its
// shorthands: Prop is its record, and its value tokens come from a
// compiled declaration, whose hash colours are resolved already. Ordinal
// is the keyword ordinal of the first token in Prop's enumeration where
// the shorthand's rules looked it up, -2 when they found it is none, and
// -1 to have it looked up.
bool CompileLonghand(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop, int Ordinal);

// The declaration as CSS text: «margin:0 auto;», «color: #fff;»,
// «font-family:'Times New Roman', serif;», «color:red!important;».
plat::String CSSValueAsString(const TCSSValue& V);

// The CRCs of the value token texts, mixed in order (one token: its CRC):
// notices changed values.
uint32_t CSSValueHash(const TCSSValue& V);

} // namespace qz
