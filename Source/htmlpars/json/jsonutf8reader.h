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
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "htmlpars/json/jsonparser.h"
#include "platform/text/ustring.h"

namespace qz {

class TQzJSONUTF8Reader;

// A member's name as the reader met it, valid during the handler's call
// that it comes with.
class TQzJSONName {
public:
    // A name given as its text.
    explicit TQzJSONName(plat::StringView Text)
        : FText(Text)
        , FHasText(true)
    {
    }

    // The name's bytes as written (between its quotes, or the bare
    // identifier) when they are its text as they stand, ASCII without
    // escapes: Plain; else Plain is false and only View gives the text.
    const unsigned char* Bytes = nullptr;
    size_t Size = 0;
    bool Plain = false;
    // The name is the one the handler's ExpectedName gave (see
    // TQzJSONExpectedName).
    bool Expected = false;

    // The name's text.
    plat::StringView View() const;

private:
    friend class TQzJSONUTF8Reader;
    TQzJSONName(TQzJSONUTF8Reader* Reader)
        : FReader(Reader)
    {
    }

    TQzJSONUTF8Reader* FReader = nullptr;
    mutable plat::StringView FText;
    mutable bool FHasText = false;
};

// A member name that a handler expects to come next, as bytes of a plain
// name (ASCII without escapes). A handler that has ExpectedName(), which
// answers the one it expects of the object being read or nil, has each
// string name checked against it before the name is read, and is told by
// TQzJSONName::Expected that it came.
class TQzJSONExpectedName {
public:
    void Assign(const unsigned char* B, size_t N)
    {
        FSize = N;
        FQuotes = 0;
        for (size_t i = 0; i < N; ++i)
            FQuotes |= B[i] == '"' ? 1 : B[i] == '\'' ? 2 : 0;
        std::memset(FPadded, 0, sizeof FPadded);
        if (N <= sizeof FPadded) {
            std::memcpy(FPadded, B, N);
            FLong.clear();
        } else {
            FLong.assign(reinterpret_cast<const char*>(B), N);
        }
    }
    size_t Size() const { return FSize; }
    const unsigned char* Data() const
    {
        return FSize <= sizeof FPadded ? FPadded : reinterpret_cast<const unsigned char*>(FLong.data());
    }
    bool Equals(const unsigned char* B, size_t N) const { return N == FSize && std::memcmp(B, Data(), N) == 0; }

private:
    friend class TQzJSONUTF8Reader;
    // Short names in place, zeros after them.
    alignas(16) unsigned char FPadded[16];
    size_t FSize = 0;
    // 1: it holds a double quote, 2: a single one (a string in those quotes
    // ends before it).
    uint8_t FQuotes = 0;
    std::string FLong;
};

// The handler of Read has the operations of TQzJSONHandler with names given
// as TQzJSONName: StartContainer(bool IsArray, const TQzJSONName* Name),
// EndContainer(), and Scalar(const TQzJSONName* Name, F&& Fill), which calls
// Fill(plat::String& To) once with the (empty) string that is to receive
// the scalar's text: numbers as written, strings unescaped, true, false and
// null as those words. Fill may give the document up (raise TGiveUp).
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
    friend class TQzJSONName;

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
            ++q;
            // One blank alone (after a colon or comma) is the common run;
            // indentation goes 16 bytes at a time.
            if (q < FEnd && *q <= ' ')
                q = SkipUpToSpace(q + 1);
            FPos = q;
        }
        return q < FEnd ? *q : -1;
    }

    // The first byte at or after q that is above U+0020, or the end.
    const unsigned char* SkipUpToSpace(const unsigned char* q) const
    {
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(' ');
        for (; FEnd - q >= 16; q += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            // c <= U+0020 exactly when max(c, U+0020) is U+0020, unsigned.
            const unsigned blank = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, space), space)));
            if (blank != 0xFFFF)
                return q + __builtin_ctz(~blank);
        }
#endif
        while (q < FEnd && *q <= ' ')
            ++q;
        return q;
    }

    template <class H> void ReadContainer(H& Handler, bool IsArray, const TQzJSONName* Name)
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
            TQzJSONName name(this);
            if (c == '"' || c == '\'') {
                if constexpr (requires { Handler.ExpectedName(); }) {
                    if (!ReadExpectedName(name, Handler.ExpectedName()))
                        ReadName(name);
                } else {
                    ReadName(name);
                }
            } else if (!IsIdentStart(unsigned(c)) || ReadIdentName(name))
                GiveUp();
            if (NextByte() != ':')
                GiveUp();
            ++FPos;
            switch (NextByte()) {
            case '{': ++FPos, ReadContainer(Handler, false, &name); break;
            case '[': ++FPos, ReadContainer(Handler, true, &name); break;
            default: ReadScalar(Handler, &name, true);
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
    template <class H> void ReadScalar(H& Handler, const TQzJSONName* Name, bool Ident)
    {
        const int c = FPos < FEnd ? *FPos : -1;
        if (c == '"' || c == '\'') {
            Handler.Scalar(Name, [this](plat::String& To) { ReadString(To); });
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            Handler.Scalar(Name, [this](plat::String& To) { ReadNumber(To); });
        } else if (c >= 0 && IsIdentStart(unsigned(c))) {
            const unsigned char* b = FPos;
            const unsigned char* e = IdentEnd();
            if (!Ident && !IsValueWord(b, e))
                GiveUp();
            FPos = e;
            Handler.Scalar(Name, [b, e](plat::String& To) { AssignASCII(To, b, e); });
        } else {
            GiveUp();
        }
    }

    // The string at the position (its opening quote), decoded into To.
    void ReadString(plat::String& To);
    // A member's name string into Name: its bytes when it is plain, else
    // decoded into FNameBuffer.
    void ReadName(TQzJSONName& Name);
    // The name string at the position into Name when it is Expected (not
    // nil); false, with nothing read, when it is not.
    bool ReadExpectedName(TQzJSONName& Name, const TQzJSONExpectedName* Expected);
    // The identifier at the position into Name; true when it is true,
    // false or null (a value, not an identifier).
    bool ReadIdentName(TQzJSONName& Name);
    // The end of the identifier at the position.
    const unsigned char* IdentEnd() const;
    static bool IsValueWord(const unsigned char* b, const unsigned char* e);
    // The number at the position as written, its syntax checked, into To.
    void ReadNumber(plat::String& To);
    // To (empty) := the ASCII bytes [b, e).
    static void AssignASCII(plat::String& To, const unsigned char* b, const unsigned char* e);
    // A string with escapes or characters beyond ASCII, decoded into
    // FBuffer; its length.
    size_t DecodeString();
    char16_t* Room(size_t Units);
    // The ASCII bytes [b, e) as text, in FNameBuffer.
    plat::StringView WidenName(const unsigned char* b, const unsigned char* e);
    char16_t* NameRoom(size_t Units);

    const unsigned char* FPos;
    const unsigned char* FEnd;
    int32_t FDepth = 0;
    std::unique_ptr<char16_t[]> FBuffer, FNameBuffer;
    size_t FBufferSize = 0, FNameBufferSize = 0;
};

inline plat::StringView TQzJSONName::View() const
{
    if (!FHasText) {
        FText = FReader->WidenName(Bytes, Bytes + Size);
        FHasText = true;
    }
    return FText;
}

} // namespace qz
