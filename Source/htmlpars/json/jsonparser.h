#pragma once
// The JSON pull parser: the tokenizer plus the step that object members need
// (name, colon, value), and the reading of a whole document into events for
// a builder such as the XML node's JSON import.

#include <cstdint>
#include <memory>

#include "htmlpars/json/jsontokenizer.h"
#include "platform/text/ustring.h"

namespace qz {

// Receives a document from TQzJSONParser::Parse, in text order.
class TQzJSONHandler {
public:
    virtual ~TQzJSONHandler() = default;
    // An object or array opens: the top-level value and array elements have
    // no Name (nullptr), object members have theirs. The name is valid only
    // during the call.
    virtual void StartContainer(bool IsArray, const plat::String* Name) = 0;
    virtual void EndContainer() = 0;
    // A scalar: Token.Kind is jtString, jtNumber, jtValue (true, false,
    // null) or, as a member value only, jtIdent (a bare identifier);
    // Token.Text holds its text (numbers as written, strings unescaped).
    // The handler may take Token.Text and *Name over (move them out).
    virtual void Scalar(TQzJSONToken& Token, plat::String* Name) = 0;

    // False for a handler that reads numbers by their text only: the parser
    // then leaves Token.Number uncomputed (see TQzJSONTokenizer).
    bool NumberValues = true;
};

class TQzJSONParser {
public:
    // Most containers that nest: deeper documents raise "JSON contains too
    // many nested nodes".
    static constexpr int32_t MaxDepth = 1025;

    // Without text there is no tokenizer.
    explicit TQzJSONParser(plat::String Text);
    // The same over text read where it stands (it must outlive the parser).
    explicit TQzJSONParser(TBorrowedText Text);
    TQzJSONParser(const TQzJSONParser&) = delete;
    TQzJSONParser& operator=(const TQzJSONParser&) = delete;

    // The name of the member NextNameValue read last.
    plat::String Name;
    // Nesting counter of the document reader (0 outside every container).
    int32_t Depth = 0;

    // nullptr for an empty text.
    TQzJSONTokenizer* Tokenizer() const { return FTokenizer.get(); }

    // The current token is a member name (a string or a bare identifier,
    // else "Name expected"); reads the colon ("Name expected" when missing)
    // and the value token ("Value expected" when missing or not a value).
    // Returns jtIdent for a string, identifier, true, false or null value
    // (its text in Token.Text), jtNumber, jtObjectStart or jtArrayStart; the
    // tokenizer stays on the value token. The name's text moves from
    // Token.Text into Name (Token.Text of a "{" or "[" value is not the name).
    TQzJSONTokenType NextNameValue();

    // Reads the whole text as one JSON value and nothing after it, reporting
    // it to Handler. Raises EQzJSONParserException: "JSON is empty", "JSON is
    // not terminated properly", "Incorrect JSON, token expected.", "JSON
    // contains too many nested nodes", "Name/Value expected after comma" and
    // the tokenizer's and NextNameValue's errors.
    void Parse(TQzJSONHandler& Handler);

private:
    // The current token opened a container; reads it up to its closing token.
    void ReadContainer(TQzJSONHandler& Handler, bool IsArray, const plat::String* Name);
    void ReadElements(TQzJSONHandler& Handler);
    void ReadMembers(TQzJSONHandler& Handler);
    // The next non-blank token; MsgAtEnd is raised at the end of the text.
    const TQzJSONToken& ExpectToken(plat::StringView MsgAtEnd);
    // Raises at the current token, or at the end of the text when the tokenizer reached it.
    [[noreturn]] void ErrorAtToken(plat::StringView Msg) const;

    std::unique_ptr<TQzJSONTokenizer> FTokenizer;
};

} // namespace qz
