/*
 * Parses the text form of a component by recursive descent into a TComponentText tree, then sets
 * the tree's properties on an object through its type information. The two steps are kept apart:
 * the whole text is parsed before a property is set or an object is made, so a syntax error
 * changes nothing. Each value is converted against the type of its property only at the moment of
 * setting, so an EReadError can leave the properties before it already set.
 */
#include "platform/text/componenttext.h"

#include <cmath>

#include "platform/typeinfo/typeinfo.h"

namespace plat {

namespace {

bool IsIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexDigit(char16_t c)
{
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

class TTextReader {
public:
    explicit TTextReader(StringView Text)
        : FText(Text)
    {
    }

    // Reads from the head word through the matching "end" and calls itself for nested components.
    // FPos is left just after "end", where the parent goes on with its next property.
    TComponentText ReadObject()
    {
        SkipBlanks();
        const String head = Ident();
        if (!SameTextASCII(head, u"object") && !SameTextASCII(head, u"inherited") && !SameTextASCII(head, u"inline"))
            Fail(u"\"object\" expected");
        TComponentText c;
        String first = Ident();
        SkipBlanks();
        // Only a colon tells a name from a class: "object Edit1: TEdit" gives both, while "object
        // TEdit" leaves Name empty and makes the first word the class.
        if (Peek() == u':') {
            ++FPos;
            c.Name = std::move(first);
            c.ClassName = Ident();
        } else
            c.ClassName = std::move(first);
        if (c.ClassName.empty())
            Fail(u"Class name expected");
        for (;;) {
            // Blanks go first so that trailing line breaks count as the end of the text and the
            // missing "end" is what gets reported.
            SkipBlanks();
            if (AtEnd())
                Fail(u"\"end\" expected");
            const size_t mark = FPos;
            String word = DottedIdent();
            if (SameTextASCII(word, u"end"))
                return c;
            if (SameTextASCII(word, u"object") || SameTextASCII(word, u"inherited") || SameTextASCII(word, u"inline")) {
                // The nested call reads its own head word, so the position goes back to before it.
                FPos = mark;
                c.Children.push_back(ReadObject());
                continue;
            }
            if (word.empty())
                Fail(u"Property name expected");
            Expect(u'=');
            // std::move only casts here; word is not emptied until Value has returned and the pair
            // is built. If Value throws, no half-made property is added.
            c.Properties.emplace_back(std::move(word), Value());
        }
    }

    void ExpectEnd()
    {
        SkipBlanks();
        if (!AtEnd())
            Fail(u"Text after \"end\"");
    }

private:
    [[noreturn]] void Fail(StringView What) const
    {
        // The line is the one FPos stands on, counted from the line feeds before it; blanks
        // already skipped therefore count towards it.
        int line = 1;
        for (size_t i = 0; i < FPos && i < FText.size(); ++i)
            line += FText[i] == u'\n';
        throw EParserError(u"Line " + IntToStr(line) + u": " + String(What));
    }

    bool AtEnd() const { return FPos >= FText.size(); }
    // The 0 at the end matches no character the callers test for, so they can compare without a
    // bounds check of their own.
    char16_t Peek() const { return AtEnd() ? 0 : FText[FPos]; }

    void SkipBlanks()
    {
        // Every code unit up to the space counts as blank, which takes in tabs and both line break
        // characters.
        while (!AtEnd() && FText[FPos] <= u' ')
            ++FPos;
    }

    void Expect(char16_t C)
    {
        SkipBlanks();
        if (Peek() != C)
            Fail(String(u"\"") + C + u"\" expected");
        ++FPos;
    }

    // An empty result means no identifier starts here; only blanks have been consumed then, and
    // the caller decides whether that is an error.
    String Ident()
    {
        SkipBlanks();
        const size_t start = FPos;
        if (!IsIdentStart(Peek()))
            return {};
        while (!AtEnd() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos])))
            ++FPos;
        return String(FText.substr(start, FPos - start));
    }

    String DottedIdent()
    {
        String s = Ident();
        while (!s.empty() && Peek() == u'.') {
            ++FPos;
            const String part = Ident();
            if (part.empty())
                Fail(u"Property name expected");
            s += u'.' + part;
        }
        return s;
    }

    // The first character alone picks the form. Whatever starts none of the others is left to
    // Number, which also reports it if it is no number.
    TComponentValue Value()
    {
        SkipBlanks();
        const char16_t c = Peek();
        TComponentValue v;
        if (c == u'\'' || c == u'#') {
            v.Kind = TComponentValue::cvString;
            v.Text = Str();
        } else if (c == u'[') {
            ++FPos;
            v.Kind = TComponentValue::cvSet;
            SkipBlanks();
            // At the end of the text Peek gives 0, Ident returns nothing and Fail ends the loop,
            // so an unclosed set cannot spin. "[]" gives a set without names.
            while (Peek() != u']') {
                const String name = Ident();
                if (name.empty())
                    Fail(u"Identifier expected");
                v.Names.push_back(name);
                SkipBlanks();
                if (Peek() == u',')
                    ++FPos;
                else if (Peek() != u']')
                    Fail(u"\"]\" expected");
                SkipBlanks();
            }
            ++FPos;
        } else if (c == u'(') {
            ++FPos;
            v.Kind = TComponentValue::cvList;
            // Items are separated by blanks, not commas, and may be lists themselves, as each one
            // goes through Value again.
            for (SkipBlanks(); Peek() != u')'; SkipBlanks()) {
                if (AtEnd())
                    Fail(u"\")\" expected");
                v.Items.push_back(Value());
            }
            ++FPos;
        } else if (IsIdentStart(c)) {
            v.Kind = TComponentValue::cvIdent;
            v.Text = DottedIdent();
        } else
            Number(v);
        return v;
    }

    // 'ab''c'#13'd' + 'e'
    String Str()
    {
        String s;
        for (;;) {
            SkipBlanks();
            if (Peek() == u'\'') {
                ++FPos;
                for (;;) {
                    // A string may not run over a line feed, so a forgotten quote is reported on
                    // its own line.
                    if (AtEnd() || FText[FPos] == u'\n')
                        Fail(u"Unterminated string");
                    if (FText[FPos] == u'\'') {
                        // Two quotes in a row stand for one in the string; a single one closes the
                        // piece.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
                            s += u'\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    s += FText[FPos++];
                }
            } else if (Peek() == u'#') {
                ++FPos;
                const size_t start = FPos;
                while (IsDigit(Peek()))
                    ++FPos;
                int32_t code = 0;
                // A code is one UTF-16 unit, hence the limit of 0xFFFF; #13 adds a single carriage
                // return. A bare "#" has no digits and is refused.
                if (start == FPos || !TryStrToInt(FText.substr(start, FPos - start), code) || code < 0 || code > 0xFFFF)
                    Fail(u"Invalid character code");
                s += char16_t(code);
            } else if (Peek() == u'+' && !s.empty()) {
                ++FPos;
                SkipBlanks();
                if (Peek() != u'\'' && Peek() != u'#')
                    Fail(u"String expected");
            } else
                return s;
        }
    }

    void Number(TComponentValue& V)
    {
        // The start includes the sign, so the decimal conversions below see it too.
        const size_t start = FPos;
        if (Peek() == u'-' || Peek() == u'+')
            ++FPos;
        if (Peek() == u'$') {
            ++FPos;
            const size_t digits = FPos;
            uint64_t v = 0;
            // Sixteen hex digits fill 64 bits, so v cannot overflow; a seventeenth is caught by
            // the check below. "$1F" gives 1 * 16 + 15 = 31, and "-$1F" gives -31.
            for (; !AtEnd() && HexDigit(FText[FPos]) >= 0 && FPos - digits < 16; ++FPos)
                v = v * 16 + uint64_t(HexDigit(FText[FPos]));
            if (digits == FPos || (!AtEnd() && HexDigit(FText[FPos]) >= 0))
                Fail(u"Invalid number");
            V.Kind = TComponentValue::cvInteger;
            V.Int = FText[start] == u'-' ? -int64_t(v) : int64_t(v);
            return;
        }
        bool isFloat = false;
        // A sign is taken only right after the exponent letter, as in "1e-5". Looking one
        // character back stays in range because a value comes after at least the "=".
        while (!AtEnd() && (IsDigit(FText[FPos]) || FText[FPos] == u'.' || FText[FPos] == u'e' || FText[FPos] == u'E'
                   || ((FText[FPos] == u'-' || FText[FPos] == u'+') && (FText[FPos - 1] == u'e' || FText[FPos - 1] == u'E')))) {
            isFloat |= !IsDigit(FText[FPos]);
            ++FPos;
        }
        const String text(FText.substr(start, FPos - start));
        // Digits alone try the integer first; if they do not fit 64 bits they fall through and are
        // read as a float.
        if (!isFloat && TryStrToInt64(text, V.Int)) {
            V.Kind = TComponentValue::cvInteger;
            return;
        }
        if (!TryStrToFloat(text, V.Float))
            Fail(u"Invalid property value");
        V.Kind = TComponentValue::cvFloat;
    }

    StringView FText;
    size_t FPos = 0;
};

// The value of V for a property of type T; EReadError when it does not fit.
TValue ToValue(const TTypeInfo& T, const TComponentValue& V, const String& Where)
{
    using enum TTypeKind;
    // It always throws; the TValue return type is there so that it can stand in the conditional
    // expressions below.
    auto bad = [&]() -> TValue { throw EReadError(u"Error reading " + Where + u": Invalid property value"); };
    switch (T.Kind()) {
    case tkInteger:
        if (V.Kind != TComponentValue::cvInteger || V.Int < INT32_MIN || V.Int > INT32_MAX)
            return bad();
        return TValue::FromOrdinal(&T, V.Int);
    case tkInt64: return V.Kind == TComponentValue::cvInteger ? TValue::FromOrdinal(&T, V.Int) : bad();
    case tkFloat:
        // Whole numbers are accepted for float properties, so "20" need not be written "20.0".
        if (V.Kind == TComponentValue::cvInteger)
            return TValue::FromFloat(&T, double(V.Int));
        return V.Kind == TComponentValue::cvFloat ? TValue::FromFloat(&T, V.Float) : bad();
    case tkString: return V.Kind == TComponentValue::cvString ? TValue::FromString(&T, V.Text) : bad();
    case tkBoolean:
        if (V.Kind == TComponentValue::cvIdent && (SameTextASCII(V.Text, u"True") || SameTextASCII(V.Text, u"False")))
            return TValue::FromOrdinal(&T, SameTextASCII(V.Text, u"True") ? 1 : 0);
        return bad();
    case tkEnumeration: {
        // Anything but an identifier, or a type without enumeration data, becomes -1 and is
        // refused like an unknown name.
        const int o = V.Kind == TComponentValue::cvIdent && T.AsEnum() ? T.AsEnum()->ValueOf(V.Text) : -1;
        return o >= 0 ? TValue::FromOrdinal(&T, o) : bad();
    }
    // Sets and lists parse, but no case above accepts them.
    default: return bad();
    }
}

void ReadProperties(TObject& Obj, const TComponentText& C)
{
    const TClassInfo* ci = ClassInfoOf(Obj);
    const String who = C.Name.empty() ? C.ClassName : C.Name;
    // Checked before the loop, so a text with nested components sets no property at all.
    if (!C.Children.empty())
        throw EReadError(u"Error reading " + who + u": Nested components are not supported");
    for (const auto& [name, value] : C.Properties) {
        const String where = who + u"." + name;
        // A dotted name is looked up whole, not followed part by part. Unpublished and read-only
        // properties get the same error as unknown ones.
        const TMemberInfo* m = ci ? ci->FindMember(name) : nullptr;
        if (!m || m->Kind() != TMemberKind::mkProperty || m->Visibility() != TMemberVisibility::mvPublished
            || !m->IsWritable() || !m->Type())
            throw EReadError(u"Error reading " + where + u": Property " + name + u" does not exist");
        m->SetValue(Obj, ToValue(*m->Type(), value, where));
    }
}

} // namespace

TComponentText ParseComponentText(StringView Text)
{
    TTextReader r(Text);
    TComponentText c = r.ReadObject();
    r.ExpectEnd();
    return c;
}

void ReadComponent(StringView Text, TObject& Instance)
{
    // The class named in the text is not compared with the class of Instance.
    ReadProperties(Instance, ParseComponentText(Text));
}

std::unique_ptr<TObject> ReadNewComponent(StringView Text, const TComponentResolver& Resolve)
{
    const TComponentText c = ParseComponentText(Text);
    // An empty Resolve counts as a refusal. If setting a property throws later, the unique_ptr
    // destroys the new object.
    std::unique_ptr<TObject> made = Resolve ? Resolve(c.ClassName) : nullptr;
    if (made)
        ReadProperties(*made, c);
    return made;
}

} // namespace plat
