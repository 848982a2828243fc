#pragma once
// JSON read straight from UTF-8 bytes, for readers whose text comes as a
// file does: the document gives the handler the events that
// TQzJSONParser::Parse gives for the decoded text, but the text is never
// decoded as a whole, and each string is decoded once, into the string the
// handler keeps.
//
// It reads what TQzJSONParser reads, and nothing else: at a fault of the
// document, at bytes that are no UTF-8 and at the rare things it leaves to
// the decoded reading (characters beyond ASCII outside strings), it raises
// TQzJSONUTF8Reader::TGiveUp. The caller then reads the decoded text with
// TQzJSONParser, which raises the fault with its message and its place
// (counted in UTF-16 code units, which this reader does not count).

#include <cstdint>
#include <memory>
#include <string_view>

#include "htmlpars/json/jsonparser.h"
#include "platform/ustring.h"

namespace qz {

// The handler of Read has the operations of TQzJSONHandler with names as
// views (valid during the call): StartContainer(bool IsArray, const
// plat::StringView* Name), EndContainer(), and Scalar(plat::String&& Text,
// const plat::StringView* Name), whose Text is the scalar's text made for
// the handler to keep (numbers as written, strings unescaped, true, false
// and null as those words).
class TQzJSONUTF8Reader {
public:
    // Raised where the reader gives the document up.
    struct TGiveUp { };

    explicit TQzJSONUTF8Reader(std::string_view Text)
        : FPos(reinterpret_cast<const unsigned char*>(Text.data()))
        , FEnd(FPos + Text.size())
    {
    }
    TQzJSONUTF8Reader(const TQzJSONUTF8Reader&) = delete;
    TQzJSONUTF8Reader& operator=(const TQzJSONUTF8Reader&) = delete;

    // Reads the whole text as one JSON value and nothing after it.
    template <class H> void Read(H& Handler)
    {
        // As the tokenizer starts: every character up to U+0020 is skipped.
        while (FPos < FEnd && *FPos <= ' ')
            ++FPos;
        if (FPos >= FEnd)
            GiveUp();
        switch (*FPos) {
        case '[': ++FPos, ReadContainer(Handler, true, nullptr); break;
        case '{': ++FPos, ReadContainer(Handler, false, nullptr); break;
        default: ReadScalar(Handler, nullptr, false);
        }
        if (NextByte() >= 0)
            GiveUp();
    }

private:
    [[noreturn]] static void GiveUp();

    static bool IsBlank(unsigned c)
    {
        constexpr uint64_t blanks = (1ull << '\t') | (1ull << '\n') | (1ull << '\r') | (1ull << ' ');
        return c <= ' ' && (blanks >> c) & 1;
    }
    static bool IsIdentStart(unsigned c) { return (c >= 'a' && c <= 'z') || c == '_'; }

    // The first byte of the next token (the position left on it), or -1 at
    // the end. As the tokenizer reads blanks: a run that starts with a
    // blank goes on over every character up to U+0020.
    int NextByte()
    {
        const unsigned char* q = FPos;
        if (q < FEnd && IsBlank(*q)) {
            do
                ++q;
            while (q < FEnd && *q <= ' ');
            FPos = q;
        }
        return q < FEnd ? *q : -1;
    }

    template <class H> void ReadContainer(H& Handler, bool IsArray, const plat::StringView* Name)
    {
        Handler.StartContainer(IsArray, Name);
        const int c = NextByte();
        if (c < 0 || FDepth >= TQzJSONParser::MaxDepth)
            GiveUp();
        ++FDepth;
        if (IsArray)
            ReadElements(Handler, c);
        else
            ReadMembers(Handler, c);
        --FDepth;
        Handler.EndContainer();
    }

    template <class H> void ReadElements(H& Handler, int c)
    {
        if (c == ']') {
            ++FPos;
            return;
        }
        for (;;) {
            switch (c) {
            case '[': ++FPos, ReadContainer(Handler, true, nullptr); break;
            case '{': ++FPos, ReadContainer(Handler, false, nullptr); break;
            default: ReadScalar(Handler, nullptr, false);
            }
            c = NextByte();
            if (c == ']') {
                ++FPos;
                return;
            }
            if (c != ',')
                GiveUp();
            ++FPos;
            c = NextByte();
            if (c < 0 || c == ']')
                GiveUp();
        }
    }

    template <class H> void ReadMembers(H& Handler, int c)
    {
        if (c == '}') {
            ++FPos;
            return;
        }
        for (;;) {
            // A name is a string or a bare identifier other than true,
            // false and null.
            if (c == '"' || c == '\'')
                ReadName();
            else if (!IsIdentStart(unsigned(c)) || ReadIdentName())
                GiveUp();
            if (NextByte() != ':')
                GiveUp();
            ++FPos;
            switch (NextByte()) {
            case '{': ++FPos, ReadContainer(Handler, false, &FName); break;
            case '[': ++FPos, ReadContainer(Handler, true, &FName); break;
            default: ReadScalar(Handler, &FName, true);
            }
            c = NextByte();
            if (c == '}') {
                ++FPos;
                return;
            }
            if (c != ',')
                GiveUp();
            ++FPos;
            c = NextByte();
            if (c < 0 || c == '}')
                GiveUp();
        }
    }

    // A string, number, true, false or null at the position; a bare
    // identifier too where Ident (a member's value).
    template <class H> void ReadScalar(H& Handler, const plat::StringView* Name, bool Ident)
    {
        const int c = FPos < FEnd ? *FPos : -1;
        if (c == '"' || c == '\'') {
            Handler.Scalar(ReadString(), Name);
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            Handler.Scalar(ReadNumber(), Name);
        } else if (c >= 0 && IsIdentStart(unsigned(c))) {
            bool value;
            plat::String text = ReadIdent(value);
            if (!value && !Ident)
                GiveUp();
            Handler.Scalar(std::move(text), Name);
        } else {
            GiveUp();
        }
    }

    // The string at the position (its opening quote), decoded.
    plat::String ReadString();
    // The same into FName.
    void ReadName();
    // The identifier at the position into FName; true when it is true,
    // false or null (a value, not an identifier).
    bool ReadIdentName();
    // The identifier at the position as a value's text; IsValue as above.
    plat::String ReadIdent(bool& IsValue);
    // The end of the identifier at the position.
    const unsigned char* IdentEnd() const;
    static bool IsValueWord(const unsigned char* b, const unsigned char* e);
    // The number at the position as written, its syntax checked.
    plat::String ReadNumber();
    // A string with escapes or characters beyond ASCII, decoded into
    // FBuffer; its length.
    size_t DecodeString();
    char16_t* Room(size_t Units);
    // FName := the ASCII bytes [b, e), in FNameBuffer.
    void SetName(const unsigned char* b, const unsigned char* e);
    char16_t* NameRoom(size_t Units);

    const unsigned char* FPos;
    const unsigned char* FEnd;
    int32_t FDepth = 0;
    // The name of the member read last, in FNameBuffer or FBuffer.
    plat::StringView FName;
    std::unique_ptr<char16_t[]> FBuffer, FNameBuffer;
    size_t FBufferSize = 0, FNameBufferSize = 0;
};

} // namespace qz
