#include "htmlpars/parse/htmlparser.h"

#include <algorithm>
#include <utility>

#include "htmlpars/text/stringrec.h"
#include "platform/text/codepage.h"
#include "platform/core/streams.h"
#include "qzdictionary/stringhash.h"

// Literals are compared as views: a view knows its length when compiled,
// where a plain char16_t literal has its length counted at each comparison.
using namespace std::string_view_literals;

namespace qz {

namespace {

using TT = THTMLTokenType;

THtmlParser::TReDecodeTreeProc gReDecodeTree = nullptr;

const plat::String& StringRecKey(const plat::TObject* Obj)
{
    return static_cast<const TQzStringRec*>(Obj)->Value;
}

void LowerInPlace(plat::String& s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
}

// Replacing a name: clear and append take the plain path of the string (no
// overlap checks) and keep its storage.
inline void SetText(plat::String& s, plat::StringView v)
{
    s.clear();
    s.append(v.data(), v.size());
}

// Stores the name in the dictionary unless it is there already.
void Intern(TQzObjectDictionary& list, const plat::String& name)
{
    const int32_t h = RSHash(name);
    if (list.FindKey(h, name) < 0) {
        auto* rec = new TQzStringRec(name);
        list.AddHashed(h, rec->Value, rec);
    }
}

inline bool IsSkippedBeforeValue(TT t, bool instructions)
{
    return t == TT::htSpace || t == TT::htComment || (instructions && t == TT::htDirective);
}

} // namespace

THtmlParser::THtmlParser(plat::String Source, bool AXMLMode)
    : THtmlParser(std::make_unique<THTMLTokenizer>(std::move(Source), AXMLMode), AXMLMode)
{
}

THtmlParser::THtmlParser(TBorrowedText Source, bool AXMLMode)
    : THtmlParser(std::make_unique<THTMLTokenizer>(Source, AXMLMode), AXMLMode)
{
}

THtmlParser::THtmlParser(std::unique_ptr<THTMLTokenizer> ATokenizer, bool AXMLMode)
    : Tokenizer(std::move(ATokenizer))
    , XMLMode(AXMLMode)
    , TagList(256, true, &StringRecKey, &RSHash)
    , AttrList(512, true, &StringRecKey, &RSHash)
    , IncorrectStack(false)
{
    TStringParser& sp = *Tokenizer->Parser;
    const plat::String& text = sp.Text();
    size_t left = text.size() - size_t(sp.Pos() - 1);
    const char16_t* p = sp.PTail();
    // The UTF-8 mark read as 8-bit text: as Windows-1251 (the form the
    // library has always known) or in the system code page.
    if (left > 3 && p[0] >= 0x80
        && (plat::StringView(p, 3) == u"\u043F\u00BB\u0457"
            || plat::StringToCodePage(plat::StringView(p, 3), plat::SystemCodePage()) == "\xEF\xBB\xBF")) {
        sp.Skip(3);
        ChangeEncoding(THtmlEncoding::heUTF8, 0);
        left = sp.Text().size() - size_t(sp.Pos() - 1);
    }
    if (left > 1 && sp.Current() == u'\uFEFF')
        sp.Skip(1);
    Tokenizer->XMLMode = XMLMode;
    if (!XMLMode)
        Intern(TagList, u"*");
    Tokenizer->TagNames = &TagList;
}

THtmlParser::~THtmlParser() = default;

THtmlParser::TReDecodeTreeProc THtmlParser::SetReDecodeTreeProc(TReDecodeTreeProc Proc)
{
    return std::exchange(gReDecodeTree, Proc);
}

THtmlParser::TReDecodeTreeProc THtmlParser::ReDecodeTreeProc()
{
    return gReDecodeTree;
}

void THtmlParser::SetCaseSensitive(bool Value)
{
    FCaseSensitive = Value;
    Tokenizer->CaseSensitive = Value;
}

bool THtmlParser::ReadToken(bool AllowString)
{
    FMore = Tokenizer->NextToken(AllowString);
    return FMore;
}

std::unique_ptr<TQzAttributes> THtmlParser::TakeAttributes()
{
    if (!Attributes || Attributes->Count() == 0)
        return nullptr;
    return Attributes->TakeCompact();
}

TQzAttributes& THtmlParser::EnsureAttributes()
{
    if (!Attributes)
        Attributes = std::make_unique<TQzAttributes>(FCaseSensitive);
    return *Attributes;
}

bool THtmlParser::NextItem()
{
    if (RepeatCurrent) {
        RepeatCurrent = false;
        return FMore;
    }
    const THTMLToken& tok = Tokenizer->Token;
    if (Attributes) {
        Attributes->Clear();
        Attributes->SetCaseSensitive(FCaseSensitive);
    }
    // A stale text would otherwise become the body of a script or style
    // element whose body is read item by item.
    Value.clear();
    TagClosed = false;
    TagRecord = nullptr;
    IsCloseTag = false;
    bool isTag = false;
    // Tags mostly come plain, and are read straight from the text as the
    // tokens would read them: start tags from "<name", end tags as
    // "</name>" (the hash is left as for any end tag: end tags are matched
    // by name). So does most text, which holds no references. XML takes
    // this way only when it keeps the case of names, HTML when the
    // tokenizer folds tag names as the items do.
    if (ReadsPlain()) {
        plat::StringView endTag;
        if (!Tokenizer->AtTagOpen()) {
            if (Tokenizer->ReadPlainText(Value)) {
                Tag.clear();
                TagType = TT::htString;
                TagClosed = true;
                StartPos = tok.StartPos;
                FMore = true;
                return true;
            }
        } else if (Tokenizer->ReadPlainStartTag()) {
            FMore = true;
            Tag = tok.Name;
            TagHash = Tokenizer->TagHash;
            if (XMLMode)
                TagRecord = Tokenizer->TagRecord;
            TagType = TT::htIdent;
            isTag = true;
        } else if (Tokenizer->ReadPlainEndTag(endTag)) {
            SetText(Tag, endTag);
            if (!FCaseSensitive)
                LowerInPlace(Tag);
            TagHash = Tokenizer->TagHash;
            TagType = TT::htIdent;
            IsCloseTag = true;
            StartPos = tok.StartPos;
            FMore = true;
            return true;
        }
    }
    if (!isTag) {
        ReadToken(true);
        Tag.clear();
    }
    while (FMore && !isTag) {
        switch (tok.CType) {
        case TT::htString:
        case TT::htScript:
        case TT::htStyle:
        case TT::htComment:
        case TT::htDirective:
        case TT::htCData:
        case TT::htCustom:
            TagType = tok.CType;
            // The token's text is read afresh for the next token.
            Value.swap(Tokenizer->Token.Name);
            TagClosed = true;
            StartPos = tok.StartPos;
            return true;
        case TT::htTagStart:
            if (!ReadToken(false))
                return false;
            if (tok.CType == TT::htTagClose) {
                IsCloseTag = true;
                if (!ReadToken(false))
                    return false;
            }
            if (tok.CType != TT::htIdent) {
                IsCloseTag = false;
                continue; // go on with this token
            }
            Tag = tok.Name;
            // Hashed as lower-cased: the same for the name lower-cased here.
            TagHash = Tokenizer->TagHash;
            if (!FCaseSensitive)
                LowerInPlace(Tag);
            TagType = TT::htIdent;
            isTag = true;
            break;
        default: ReadToken(true); break;
        }
    }
    if (!isTag)
        return false;
    ReadAttributes();
    if (!XMLMode && !IsCloseTag) {
        if (!TagClosed && plat::SameTextASCII(Tag, u"style"sv))
            ReadElementEnd(u"style"sv);
        else if (!TagClosed && plat::SameTextASCII(Tag, u"script"sv))
            ReadElementEnd(u"script"sv);
        else if (Tag == u"meta"sv && !IgnoreMetaEncoding)
            MetaCharset();
    }
    StartPos = tok.StartPos;
    return FMore;
}

void THtmlParser::ReadAttributes()
{
    const THTMLToken& tok = Tokenizer->Token;
    // Attributes mostly come as name="value": those go into the list
    // straight from the text (XML's case-sensitive list keeps names as
    // written, HTML's are folded and interned as the tokens' are), and the
    // tokens read whatever else there is from where they stop.
    if (ReadsPlain() && !IsCloseTag) {
        plat::StringView name, value;
        while (Tokenizer->ReadPlainAttribute(name, value))
            if (XMLMode)
                EnsureAttributes().AddIfAbsent(name, value);
            else
                AddAttribute(name, value);
        bool closed;
        if (Tokenizer->ReadPlainTagEnd(closed)) {
            if (closed)
                TagClosed = true;
            return;
        }
    }
    ReadToken(false);
    while (FMore) {
        switch (tok.CType) {
        case TT::htIdent:
            if (IsCloseTag)
                ReadToken(false);
            else
                ReadAttribute(); // leaves the token after the attribute
            break;
        case TT::htTagStart:
            // The "<" starts the next item.
            Tokenizer->Parser->Skip(-1);
            return;
        case TT::htTagEnd: return;
        case TT::htTagClose:
            TagClosed = true;
            ReadToken(false);
            break;
        case TT::htScript:
        case TT::htStyle:
            Value = tok.Name;
            TagType = tok.CType;
            return;
        default: ReadToken(false); break;
        }
    }
}

bool THtmlParser::ReadsPlain() const
{
    return XMLMode ? FCaseSensitive : Tokenizer->CaseSensitive == FCaseSensitive;
}

void THtmlParser::TakeAttributeName(plat::StringView Name)
{
    const size_t n = Name.size();
    const bool fold = !FCaseSensitive;
    const TQzStringRec** recent = nullptr;
    if (n > 0 && n < 16 && !XMLMode) {
        const auto key = [fold](char16_t c) { return fold ? plat::LowerCharASCII(c) : c; };
        recent = &FRecentAttrNames[(n * 7 + key(Name[0]) * 3 + key(Name[n - 1])) & (kRecentAttrNames - 1)];
        // Only names without "{" are kept here, so a folded match needs no
        // test for one: the name is the record's, and is interned already.
        if (const TQzStringRec* rec = *recent; rec && rec->Value.size() == n) {
            const char16_t* v = rec->Value.data();
            size_t i = 0;
            while (i < n && key(Name[i]) == v[i])
                ++i;
            if (i == n) {
                attrname = rec->Value;
                return;
            }
        }
    }
    SetText(attrname, Name);
    const bool braces = attrname.find(u'{') != plat::String::npos;
    if (fold && !braces)
        LowerInPlace(attrname);
    if (n >= 16 || XMLMode)
        return;
    const int32_t h = RSHash(attrname);
    const int slot = AttrList.FindKey(h, attrname);
    const TQzStringRec* rec;
    if (slot >= 0)
        rec = static_cast<const TQzStringRec*>(AttrList.Value(slot));
    else {
        auto* added = new TQzStringRec(attrname);
        AttrList.AddHashed(h, added->Value, added);
        rec = added;
    }
    if (recent && !braces)
        *recent = rec;
}

void THtmlParser::AddAttribute(plat::StringView Name, plat::StringView Value)
{
    TakeAttributeName(Name);
    EnsureAttributes().AddIfAbsent(attrname, Value);
}

void THtmlParser::ReadAttribute()
{
    const THTMLToken& tok = Tokenizer->Token;
    TakeAttributeName(tok.Name);
    while (ReadToken(false) && IsSkippedBeforeValue(tok.CType, true)) { }
    if (!FMore || tok.CType != TT::htEq) {
        EnsureAttributes().SetAttribute(attrname, attrname);
        return;
    }
    while (ReadToken(true) && IsSkippedBeforeValue(tok.CType, false)) { }
    if (!FMore)
        return;
    if (XMLMode && tok.CType != TT::htString) {
        TStringParser& sp = *Tokenizer->Parser;
        throw EHtmlParserException(u"Attribute %s value expected but %s found. Line %d position %d",
            { attrname, tok.Name, sp.Line(), sp.Pos() });
    }
    // A quoted value goes into the list straight from the token; a repeated
    // name keeps its first value.
    if (tok.CType == TT::htString) {
        EnsureAttributes().AddIfAbsent(attrname, tok.Name);
        ReadToken(false);
        return;
    }
    attrvalue.clear();
    if (tok.CType == TT::htTagClose) {
        attrvalue.assign(1, u'/');
        ReadToken(false);
    } else
        while (FMore && tok.CType == TT::htDirective)
            ReadToken(true);
    if (!FMore || (tok.CType != TT::htIdent && tok.CType != TT::htString))
        return;
    attrvalue += tok.Name;
    if (tok.CType == TT::htString)
        ReadToken(false);
    else {
        // An unquoted value runs to a blank or ">". A "<" in it opens no
        // element: the name after it must not become the tag whose raw body
        // the tokenizer reads at ">" (a body read for another tag was lost).
        bool afterOpen = false;
        while (ReadToken(false) && tok.CType != TT::htSpace && tok.CType != TT::htTagEnd && tok.CType != TT::htScript
            && tok.CType != TT::htStyle) {
            attrvalue += tok.Name;
            if (afterOpen && tok.CType == TT::htIdent)
                Tokenizer->CurrentTag = Tag;
            afterOpen = tok.CType == TT::htTagStart;
        }
        // Markup read into the value (a "<!...>" say) keeps its raw text,
        // but no value holds a NUL: it reads as U+FFFD, as in text.
        std::replace(attrvalue.begin(), attrvalue.end(), u'\0', u'\uFFFD');
    }
    EnsureAttributes().AddIfAbsent(attrname, attrvalue);
}

void THtmlParser::ReadElementEnd(plat::StringView ATag)
{
    TagClosed = true;
    const THTMLToken& tok = Tokenizer->Token;
    while (ReadToken(true) && !plat::SameTextASCII(tok.Name, ATag)) {
        if (tok.CType == TT::htString || tok.CType == TT::htStyle || tok.CType == TT::htCData)
            Value += tok.Name;
    }
    while (FMore && tok.CType != TT::htTagEnd)
        ReadToken(true);
}

void THtmlParser::MetaCharset()
{
    if (FEncodingProcessed || !Attributes || Attributes->Count() == 0)
        return;
    plat::String charset;
    if (plat::SameTextASCII(Attributes->GetAttribute(u"http-equiv"), u"content-type"))
        charset = plat::LowerCaseASCII(Attributes->GetAttribute(u"content"));
    if (charset.empty())
        charset = plat::LowerCaseASCII(Attributes->GetAttribute(u"charset"));
    if (charset.empty())
        return;
    FEncodingProcessed = true;
    if (charset.find(u"utf-8") != plat::String::npos) {
        ChangeEncoding(THtmlEncoding::heUTF8, 0);
        return;
    }
    const uint32_t cp = CharsettoCodepage(charset);
    if (cp == 0 || Encoding != THtmlEncoding::heDefault)
        return;
    Encoding = THtmlEncoding::heANSI;
    Codepage = cp;
    ReDecodeRest();
    ReDecodeAll();
}

bool THtmlParser::ReDecodeText(plat::String& S) const
{
    plat::String out;
    if (!ReDecodeTextTo(S, out))
        return false;
    S = std::move(out);
    return true;
}

bool THtmlParser::ReDecodeTextTo(plat::StringView S, plat::String& Out) const
{
    switch (Encoding) {
    case THtmlEncoding::heUTF8: return ReDecodeAnsiText(S, plat::CP_UTF8, Out);
    case THtmlEncoding::heANSI: return Codepage != 0 && ReDecodeAnsiText(S, int(Codepage), Out);
    default: return false;
    }
}

bool THtmlParser::ReDecodeRest()
{
    TStringParser& sp = *Tokenizer->Parser;
    plat::String rest;
    if (!ReDecodeTextTo(plat::StringView(sp.Text()).substr(size_t(sp.Pos() - 1)), rest))
        return false;
    sp.Init(std::move(rest));
    return true;
}

void THtmlParser::ReDecodeAll()
{
    if (Attributes)
        for (int i = 0; i < Attributes->Count(); ++i) {
            plat::String v = Attributes->GetValue(i);
            if (ReDecodeText(v))
                Attributes->SetValue(i, std::move(v));
        }
    if (Root && gReDecodeTree)
        gReDecodeTree(*Root, *this);
}

void THtmlParser::ChangeEncoding(THtmlEncoding NewEncoding, uint32_t)
{
    if (NewEncoding == Encoding || NewEncoding != THtmlEncoding::heUTF8)
        return;
    TStringParser& sp = *Tokenizer->Parser;
    const plat::StringView text = sp.Text();
    const size_t pos = size_t(sp.Pos() - 1);
    const bool utf8 = IsUTF8Reading(text.substr(pos)) || IsUTF8Reading(text.substr(0, pos));
    Encoding = THtmlEncoding::heUTF8;
    if (utf8) {
        ReDecodeRest();
        ReDecodeAll();
    }
}

uint32_t THtmlParser::CharsettoCodepage(plat::StringView ACharset)
{
    struct TRule {
        plat::StringView Text;
        uint32_t CodePage;
    };
    static constexpr TRule kRules[] = { { u"iso-8859-1", 1252 }, { u"iso-8859-2", 28592 }, { u"iso-8859-5", 28595 },
        { u"iso-8859-9", 1254 }, { u"iso-8859-8", 1255 }, { u"koi8", 20866 }, { u"windows-", 0 }, { u"gb2312", 936 },
        { u"utf-8", 65001 }, { u"big5", 950 } };
    for (const TRule& r : kRules) {
        const size_t i = ACharset.find(r.Text);
        if (i == plat::StringView::npos)
            continue;
        if (r.CodePage != 0)
            return r.CodePage;
        // "windows-": the next four characters as a number.
        const plat::StringView digits = ACharset.substr(i + r.Text.size(), 4);
        uint32_t cp = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9')
                return 0;
            cp = cp * 10 + (c - u'0');
        }
        return cp;
    }
    return 0;
}

THtmlEncoding THtmlParser::GetFileEncoding(const plat::String& AFileName, uint32_t& ACodePage)
{
    ACodePage = 0;
    std::string bytes(4096, '\0');
    {
        plat::TFileStream f(AFileName, plat::fmOpenRead | plat::fmShareDenyNone);
        size_t n = 0;
        while (n < bytes.size()) {
            const int64_t got = f.Read(bytes.data() + n, int64_t(bytes.size() - n));
            if (got <= 0)
                break;
            n += size_t(got);
        }
        bytes.resize(n);
    }
    if (bytes.empty())
        return THtmlEncoding::heDefault;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return THtmlEncoding::heUTF8;
    if (bytes.starts_with("\xFF\xFE"))
        return THtmlEncoding::heUTF16;
    const plat::String text = plat::LowerCaseASCII(plat::CodePageToString(bytes, plat::SystemCodePage()));
    if (text.find(plat::StringView(u"\0<", 2)) != plat::String::npos)
        return THtmlEncoding::heUTF16;
    if (IsUTF8(bytes))
        return THtmlEncoding::heUTF8;
    size_t i = text.find(u"charset");
    if (i == plat::String::npos || (i = text.find(u'=', i)) == plat::String::npos)
        return THtmlEncoding::heDefault;
    ++i;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'"'))
        ++i;
    size_t e = i;
    while (e < text.size() && text[e] != 0 && text[e] != u'"' && text[e] != u'>')
        ++e;
    ACodePage = CharsettoCodepage(plat::StringView(text).substr(i, e - i));
    return THtmlEncoding::heDefault;
}

} // namespace qz
