/*
 * Escapes text for HTML, for attributes of HTML and XML, and for CSS. The three markup forms share
 * templates chosen by TEscapeKind: Escape settles the count of added characters, Escaped has the
 * result allocated at that size, and Fill writes it through a TEscapeWriter that refuses to go
 * past the end. Counting and filling are separate passes and have to agree character for
 * character, or room runs out or is left over. EscapeCSSText stands apart and grows its result as
 * it goes.
 */
#include "htmlpars/text/escaping.h"

#include "htmlpars/text/entities.h"

namespace qz {

namespace {

enum class TEscapeKind { HTMLText, Attribute, XMLAttribute };

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes into [o, end); every write checks the room, so that a caller's
// wrong extra length can never write past the result.
class TEscapeWriter {
public:
    TEscapeWriter(char16_t* o, char16_t* end)
        : FOut(o)
        , FEnd(end)
    {
    }
    bool Put(char16_t c)
    {
        if (FOut == FEnd)
            return false;
        *FOut++ = c;
        return true;
    }
    bool Put(plat::StringView s)
    {
        // The text goes in whole or not at all; a refused write leaves FOut where it was.
        if (size_t(FEnd - FOut) < s.size())
            return false;
        FOut = std::copy(s.begin(), s.end(), FOut);
        return true;
    }
    char16_t* Out() const { return FOut; }

private:
    char16_t* FOut;
    char16_t* FEnd;
};

// The escaped form of a code below U+0100; empty when it is copied.
template <TEscapeKind K> plat::StringView LowEscape(char16_t c)
{
    static constexpr plat::StringView kControls[]
        = { u"&#0;", u"&#1;", u"&#2;", u"&#3;", u"&#4;", u"&#5;", u"&#6;", u"&#7;", u"&#8;" };
    if (c <= 8)
        return kControls[c];
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    // Both spellings have six characters, so one length table (5 added) serves both attribute
    // kinds.
    case 0xA0: return K == TEscapeKind::XMLAttribute ? u"&#160;" : u"&nbsp;";
    default: break;
    }
    if constexpr (K != TEscapeKind::HTMLText) {
        switch (c) {
        case 9: return u"&#9;";
        case 10: return u"&#xA;";
        case u'"': return u"&quot;";
        default: break;
        }
    }
    return {};
}

template <TEscapeKind K> constexpr const std::array<uint8_t, 256>& Lengths()
{
    if constexpr (K == TEscapeKind::HTMLText)
        return HTMLTextEscapeLengths;
    else
        return AttributeEscapeLengths;
}

// "&#x" + six upper-case hex digits + ";" for the pair hi, lo.
bool PutPair(TEscapeWriter& w, char16_t hi, char16_t lo)
{
    // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as "&#x01F600;".
    const uint32_t cp = 0x10000 + ((uint32_t(hi) - 0xD800) << 10) + (uint32_t(lo) - 0xDC00);
    char16_t buf[10] = { u'&', u'#', u'x' };
    for (int i = 0; i < 6; ++i)
        buf[3 + i] = u"0123456789ABCDEF"[(cp >> (20 - 4 * i)) & 15];
    buf[9] = u';';
    return w.Put(plat::StringView(buf, 10));
}

// Fills the escaped text; false when the room ran out.
template <TEscapeKind K> bool Fill(plat::StringView s, TEscapeWriter& w)
{
    const auto& lengths = Lengths<K>();
    [[maybe_unused]] const TQzEntityReverseDictionary* reverse = nullptr;
    if constexpr (K == TEscapeKind::HTMLText)
        reverse = &EntityReverseDictionary();
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 256) {
            // The length table alone decides between copying and escaping. A code with a non-zero
            // length but no case in LowEscape would vanish from the output, so the two must be
            // changed together.
            if (lengths[c] == 0 ? !w.Put(c) : !w.Put(LowEscape<K>(c)))
                return false;
            continue;
        }
        if constexpr (K == TEscapeKind::HTMLText) {
            // Surrogates lie outside the unnamed ranges, so pairs do reach the test below.
            if (!IsUnnamedCharacter(c)) {
                // Only a whole pair makes a numeric reference; a lone
                // surrogate is copied like any other unit, so that the unit
                // after it is never taken into the reference.
                if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
                    if (!PutPair(w, c, s[i + 1]))
                        return false;
                    ++i;
                    continue;
                }
                if (const THtmlEntity* e = reverse->FindEntity(c)) {
                    if (!w.Put(u'&') || !w.Put(e->Name) || !w.Put(u';'))
                        return false;
                    continue;
                }
            }
        }
        // Unnamed characters, and for the attribute kinds everything from U+0100 up, are copied
        // here.
        if (!w.Put(c))
            return false;
    }
    return true;
}

template <TEscapeKind K> int CountExtra(plat::StringView s)
{
    if constexpr (K == TEscapeKind::HTMLText)
        return HTMLTextExtraLength(s);
    else
        return AttributeExtraLength(s);
}

// Fills `r` with `s` escaped at `extra` added characters; false when that
// was too few.
template <TEscapeKind K> bool TryEscape(plat::StringView s, int extra, plat::String& r)
{
    // The string is sized before the writer takes its pointers; resizing it while the writer is in
    // use could leave those pointers dangling.
    r.assign(s.size() + size_t(extra), u'\0');
    TEscapeWriter w(r.data(), r.data() + r.size());
    if (!Fill<K>(s, w))
        return false;
    // Cuts off the unused end when `extra` was larger than needed.
    r.resize(size_t(w.Out() - r.data()));
    return true;
}

// No character adds more than this; a caller's count above it is not
// trusted with an allocation.
constexpr size_t kMaxExtraPerUnit = 40;

template <TEscapeKind K> plat::String Escaped(plat::StringView s, int extra)
{
    plat::String r;
    // `extra` is positive here, since both Escape overloads deal with negative and zero counts
    // first. Ten characters of input accept a count of up to 400; a larger one goes straight to
    // the recount below.
    if (size_t(extra) <= s.size() * kMaxExtraPerUnit && TryEscape<K>(s, extra, r))
        return r;
    TryEscape<K>(s, CountExtra<K>(s), r); // a counted length always fits
    return r;
}

template <TEscapeKind K> plat::String Escape(const plat::String& s, int extra)
{
    if (s.empty())
        return {};
    if (extra < 0)
        extra = CountExtra<K>(s);
    return extra == 0 ? s : Escaped<K>(s, extra);
}

template <TEscapeKind K> plat::String Escape(plat::String&& s, int extra)
{
    if (s.empty())
        return {};
    if (extra < 0)
        extra = CountExtra<K>(s);
    // Only the zero case moves from `s`; the other branch still has to read it.
    return extra == 0 ? std::move(s) : Escaped<K>(s, extra);
}

} // namespace

// Mirrors the decisions of Fill for HTML text: any character that Fill starts or stops escaping
// must be counted the same way here.
int HTMLTextExtraLength(plat::StringView S)
{
    // Fetched only at the first character that needs a lookup, so plain text is counted without
    // touching the dictionary.
    const TQzEntityReverseDictionary* reverse = nullptr;
    int n = 0;
    const size_t len = S.size();
    for (size_t i = 0; i < len; ++i) {
        const char16_t c = S[i];
        if (c < 256) {
            n += HTMLTextEscapeLengths[c];
            continue;
        }
        if (IsUnnamedCharacter(c))
            continue;
        if (IsHighSurrogate(c)) {
            if (i + 1 < len && IsLowSurrogate(S[i + 1])) {
                // Ten characters replace the two units of the pair, which adds 8.
                n += 8;
                ++i;
            }
            continue;
        }
        if (!reverse)
            reverse = &EntityReverseDictionary();
        // "&", the name and ";" replace one character, so a five-letter name adds 6.
        if (const THtmlEntity* e = reverse->FindEntity(c))
            n += int(e->Name.size()) + 1;
    }
    return n;
}

plat::String EscapeHTMLText(const plat::String& S, int ExtraLength)
{
    return Escape<TEscapeKind::HTMLText>(S, ExtraLength);
}
plat::String EscapeHTMLText(plat::String&& S, int ExtraLength)
{
    return Escape<TEscapeKind::HTMLText>(std::move(S), ExtraLength);
}
plat::String EscapeAttributeValue(const plat::String& S, int ExtraLength)
{
    return Escape<TEscapeKind::Attribute>(S, ExtraLength);
}
plat::String EscapeAttributeValue(plat::String&& S, int ExtraLength)
{
    return Escape<TEscapeKind::Attribute>(std::move(S), ExtraLength);
}
plat::String EscapeXMLAttributeValue(const plat::String& S, int ExtraLength)
{
    return Escape<TEscapeKind::XMLAttribute>(S, ExtraLength);
}
plat::String EscapeXMLAttributeValue(plat::String&& S, int ExtraLength)
{
    return Escape<TEscapeKind::XMLAttribute>(std::move(S), ExtraLength);
}

plat::String EscapeCSSText(plat::StringView V)
{
    plat::String r;
    // This is only a lower bound, as each escaped character takes at least three.
    r.reserve(V.size());
    for (char16_t c : V) {
        if (c < 0x20 || c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'' || c == u'<' || c == u'>'
            || c == u'&' || c == u'\\' || c == u'@' || c == u'/' || c == u'*' || c == 0x7F) {
            static const char16_t hex[] = u"0123456789abcdef";
            r += u'\\';
            bool started = false;
            for (int shift = 12; shift >= 0; shift -= 4) {
                const int d = (c >> shift) & 0xF;
                // Leading zeros are dropped: ";" is 0x003B, so shifts 12 and 8 write nothing and
                // shifts 4 and 0 write "3b". The test for shift 0 makes U+0000 give one digit
                // instead of none.
                if (d || started || shift == 0) {
                    r += hex[d];
                    started = true;
                }
            }
            // The space ends the escape. Without it a following hex digit would be read as part of
            // the code: "a;b" becomes "a\3b b", not "a\3bb".
            r += u' ';
        } else
            r += c;
    }
    return r;
}

} // namespace qz
