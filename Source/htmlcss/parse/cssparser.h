#pragma once
// The CSS parser: turns a style sheet into rules, one per ReadRule, with the
// at-rules "@charset", "@font-face", "@page", "@import", "@keyframes" and
// "@media"; reads the declaration list of a style attribute; and hands out
// all tokens of a text. Malformed CSS never raises: what cannot be used is
// skipped.

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "htmlcss/sheet/cssmedia.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/parse/csstoken.h"
#include "htmlcss/selector/cssselectorreader.h"
#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class TCSSTokenizer;

// Raised with "Unknown token type" for a token kind the tokenizer never
// produces.
class ECSSParserError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

struct TCSSImport {
    // The address: a url or string token.
    TCSSToken Token;
    // The identifier, string and function tokens after it up to the ";".
    TCSSTokens Media;
};
using TCSSImports = std::vector<TCSSImport>;

class TCSSParser {
public:
    // Reads nothing when Text is empty.
    TCSSParser(plat::String Text, bool ReadNumbers);
    // The same over text read where it stands (it must outlive the parser).
    TCSSParser(TBorrowedText Text, bool ReadNumbers);
    ~TCSSParser();
    TCSSParser(const TCSSParser&) = delete;
    TCSSParser& operator=(const TCSSParser&) = delete;

    // Reads the next rule into a new Section. True while more may follow:
    // the text is not at its end, or the rule got selectors or declarations.
    bool ReadRule();
    // Reads declarations into the Section the caller made, up to "}" or the
    // end of the text.
    void ReadDeclarationBlock();
    // Appends every remaining token of the text.
    TCSSTokens& ReadTokens(TCSSTokens& Tokens);

    // The rule being built: the parser owns it until the caller takes it
    // (release()); one left here is freed by the next ReadRule.
    std::unique_ptr<TCSSSection> Section;
    // The media set of the "@media" block being read; null outside one.
    TCSSMediaSet* CurrentMediaSet = nullptr;
    TCSSImports Imports;
    plat::String Charset;
    // The name of the "@keyframes" block being read; empty outside one.
    plat::String KeyFramesName;
    // Every media set made while reading; the style sheet takes them over.
    std::vector<std::unique_ptr<TCSSMediaSet>> MediaSets;

private:
    // The next token into the tokenizer's Token; false at the end (Eof).
    bool Next();
    bool Eof() const;
    const TCSSToken& Current() const;

    void SkipBlock();
    // Skips to the ";" or "}" at the current level, blocks met on the way
    // whole, and with `blockEnds` also to the "}" that closes the first of
    // them; that token stays current. True when it is the skipped text's
    // own (";" or the "}" of its block), false for a "}" that closes an
    // enclosing block or at the end of the text.
    bool SkipNested(bool blockEnds);
    // Up to the ";" or "}" that ends the declaration (which stays current),
    // blocks inside it whole.
    void SkipDeclaration();
    // An at-rule the parser does not know, or a malformed one: up to its ";"
    // or through its block, nested blocks and all.
    void SkipAtRule();
    // At ";", "{" or "}": the end of an at-rule statement.
    bool AtStatementEnd() const;
    // Consumes the ";" of a statement, or skips a block that stands where
    // the ";" should.
    void FinishStatement();
    void ReadAtRule();
    void ReadMediaQuery();
    void ReadSelector();
    // Reads a declaration block into Section; a declaration replaces an
    // earlier one of the same name (compared with case), which goes.
    void ReadDeclarations();
    void ReadDeclarationList();
    void ReadDeclaration();
    // Adds the compiled chain of the collected tokens to the rule; nothing
    // when they are all blank.
    void AddSelector(std::span<const TCSSToken> tokens);

    std::unique_ptr<TCSSTokenizer> FTokenizer;
    // The value tokens of the block being read, from the heap: its
    // declarations hold borrowed runs of them until the block is read, when
    // those kept move into a block of the rule's own of their exact size.
    TCSSTokenStore* FScratch = nullptr;
    // Room for one token more in FScratch.
    void GrowScratch();
    // The name of the declaration being read.
    plat::String FNameText;
    // The tokens of the selector being read are the first ones; the rest
    // are slots kept from longer selectors, strings and all.
    TCSSTokens FSelectorTokens;
    // The same for selectors read from the characters.
    std::vector<TCSSSelectorTextToken> FTextTokens;
    // While a block is read: its declarations (moved into Section->Values
    // at the end, those replaced left out), the index in them of the last
    // declaration of each name, and the declarations replaced since.
    TCSSValueList FValues;
    // Keyed by views of the declarations' own names, which stay where they
    // are while the block is read.
    std::unordered_map<plat::StringView, size_t> FNameIndex;
    // The ids of the registered properties written as registered in the
    // block: a declaration of an id not in it has no namesake before it.
    uint64_t FSeenProps[4] = {};
    // Notes V's id; false when it was not noted before (V has no namesake).
    // Inline: asked for every declaration, and nearly always false.
    bool SeenProp(const TCSSValue& V)
    {
        if (!V.WrittenAsRegistered())
            return true;
        const uint8_t id = V.Prop->ID;
        uint64_t& word = FSeenProps[id >> 6];
        const uint64_t bit = uint64_t(1) << (id & 63);
        const bool seen = word & bit;
        word |= bit;
        return seen;
    }
    // Bytes, not bits: read and written for every declaration.
    std::vector<uint8_t> FReplaced;
    bool FIndexed = false; // FNameIndex is in use for the block
    // The index among the first N of FValues of the declaration written
    // with V's name that is not replaced; N when there is none. V's id was
    // noted before (SeenProp).
    size_t LiveDeclaration(const TCSSValue& V, size_t N);
};

} // namespace qz
