#pragma once
// The HTML and XML tokenizer: cuts markup text into tag delimiters, names,
// quoted strings, text runs with their character references decoded,
// comments, CDATA sections, processing instructions, <!...> declarations and
// the raw bodies of script and style elements. The item parser drives it.

#include <array>
#include <cstdint>
#include <memory>

#include "htmlpars/text/stringparser.h"
#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class TQzEntityDictionary;
class TQzObjectDictionary;
class TQzStringRec;

// Errors of strict (XML) reading.
class EHtmlParserException : public plat::Exception {
public:
    using Exception::Exception;
};

// The kind of a token, and of the item and node made from it.
enum class THTMLTokenType : uint8_t {
    htUnknown,
    htIdent,
    htSpace,
    htString,
    htTagStart,
    htTagEnd,
    htTagClose,
    htEq,
    htScript,
    htStyle,
    htComment,
    htDirective,
    htCData,
    htCustom,
};

struct THTMLToken {
    THTMLTokenType CType = THTMLTokenType::htUnknown;
    // The token's text; the "<", ">", "/" and "=" tokens carry their own
    // character, a blank token carries nothing.
    plat::String Name;
    // 0-based indexes of the first character and of the one after the token.
    int32_t StartPos = 0;
    int32_t EndPos = 0;
};

class THTMLTokenizer {
public:
    // Skips every leading character up to U+0020.
    THTMLTokenizer(plat::String Source, bool ACaseSensitive);
    // The same over text read where it stands.
    THTMLTokenizer(TBorrowedText Source, bool ACaseSensitive);
    THTMLTokenizer(const THTMLTokenizer&) = delete;
    THTMLTokenizer& operator=(const THTMLTokenizer&) = delete;

    // Reads the next token into Token. False at the end of the text (Eof is
    // then set) and when a blank run reaches the end. With AllowString False
    // inside a tag, quote characters are skipped instead of opening a string.
    // In XMLMode a "<" that cannot start a tag raises EHtmlParserException.
    // Inside a tag every code up to U+0020 is a blank; text and quoted
    // strings read a NUL as U+FFFD, as they read "&#0;".
    bool NextToken(bool AllowString);
    // Outside a tag, text without references or NULs up to a "<" or the
    // end, read straight into Text: True with Token as the item parser
    // leaves a text's (its text taken out, Name empty); False, nothing
    // read, at a "<" and for anything else.
    bool ReadPlainText(plat::String& Text);
    // Outside a tag, at a "<": where the plain tag readers below may find
    // their forms.
    bool AtTagOpen() const { return !InTag && Parser->p < Parser->pend && *Parser->p == u'<'; }
    // Inside a tag, an attribute in its plain form read straight from the
    // text rather than token by token: blanks, a name, "=" (blanks around
    // it allowed) and a quoted value without references or NULs. True with
    // the name and value as they stand in the text, which is then read past
    // the closing quote; False, nothing read, for anything else. Token is
    // left as it was: the tokens read on from the text after the value.
    bool ReadPlainAttribute(plat::StringView& Name, plat::StringView& Value);
    // Outside a tag, an end tag in its plain form read straight from the
    // text: "</", a name, blanks and ">". True with the name as it stands in
    // the text, which is then read past the ">", and Token and the tag state
    // as the tokens would leave them (Token the ">"); False, nothing read,
    // for anything else.
    bool ReadPlainEndTag(plat::StringView& Name);
    // Outside a tag, the "<" and name of a start tag whose name begins with
    // an ASCII character read straight from the text: True with Token the
    // name and the tag state as the tokens would leave them; False, nothing
    // read, for anything else.
    bool ReadPlainStartTag();
    // Inside a tag, blanks and ">" or "/>" read straight from the text: True
    // with Closed telling "/>", the text read past the ">" and Token and the
    // tag state as the tokens would leave them (Token the ">"); False,
    // nothing read, for anything else.
    bool ReadPlainTagEnd(bool& Closed);

    // The scanner over the source; the item parser steps it back, skips
    // byte-order marks and restarts it on re-decoded text.
    std::unique_ptr<TStringParser> Parser;
    // The last tag name read after "<"; a "/" token clears it. Only HTML
    // keeps it (it picks the raw body of a script or style element).
    plat::String CurrentTag;
    // The TagHash of the last tag name read (TQzNode::TagHash).
    int32_t TagHash = 0;
    // Its record in TagNames; nil without them.
    const TQzStringRec* TagRecord = nullptr;
    bool InTag = false;
    // False: tag names are lower-cased (A to Z only).
    bool CaseSensitive;
    THTMLToken Token;
    bool Eof = false;
    // Strict reading: "<" must start a tag, script and style bodies are not
    // read raw.
    bool XMLMode = false;
    // The item parser's dictionary of TQzStringRec in which tag names are
    // interned (not owned); without one, names are just copied.
    TQzObjectDictionary* TagNames = nullptr;

private:
    // Each reader starts at `p` (the scanner's position as a local) and
    // leaves it after what it read; NextToken stores it back.
    void ReadTagName(const char16_t*& p, const char16_t* end);
    void ReadIdent(const char16_t*& p, const char16_t* end);
    // Characters up to "<" (or `quote`) with references decoded, appended
    // to Token.Name.
    void ReadText(const char16_t*& p, const char16_t* end, char16_t stop);
    // After the "&": appends the referenced character, or "&" when the text
    // is no reference.
    void ReadReference(const char16_t*& p, const char16_t* end);
    void AppendCodePoint(uint32_t code);
    // ">" in a script or style element: the raw body up to its closing tag.
    void ReadRawBody(const char16_t*& p, const char16_t* end, bool script);
    // At "<": a comment, CDATA section, declaration, processing
    // instruction, tag start or text, by the characters after it; false for
    // "<!>", which makes no token.
    bool ReadTagOpen(const char16_t*& p, const char16_t* end);
    // A comment or CDATA section: from after its Opening characters up to a
    // ">" that follows two Close characters (which may lie in the opening
    // when IntoOpening); unterminated, up to the end less two characters.
    void ReadClosedBy(
        const char16_t*& p, const char16_t* end, int Opening, char16_t Close, bool IntoOpening, THTMLTokenType Kind);
    void ReadInstruction(const char16_t*& p, const char16_t* end);
    // The last tag read is a script or style element's, whose body the
    // ">" reads raw (HTML only).
    bool OpensRawBody() const;
    [[noreturn]] void InvalidTagName(const char16_t* p, const char16_t* end);
    // The record of the name [key, key + n) in TagNames, added when new:
    // from FRecent when it is there, else looked up (LookUpTagName).
    const TQzStringRec* InternTagName(const char16_t* key, size_t n);
    const TQzStringRec* LookUpTagName(const char16_t* key, size_t n);
    static constexpr size_t kRecentNames = 64; // a power of two
    static size_t RecentSlot(const char16_t* key, size_t n)
    {
        return (n * 7 + key[0] * 3 + key[n - 1]) & (kRecentNames - 1);
    }

    const TQzEntityDictionary* FEntities;
    // The names met lately, by length and end characters: a document uses
    // few tag names, so most are found here without hashing them or looking
    // them up. Valid for FRecentOf only.
    std::array<const TQzStringRec*, kRecentNames> FRecent {}; // indexed by RecentSlot
    const TQzObjectDictionary* FRecentOf = nullptr;
};

} // namespace qz
