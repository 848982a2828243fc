/*
 * Parses text with "{{...}}" places into a tree of items and renders it over XML nodes, either as
 * text or as a query with bound parameters. Parsing happens in the constructor; for markup
 * templates a further pass notes which escaping suits the place of an item. Rendering walks the
 * tree, keeps the current node in FContext and saves it on FStack while a section runs. Values
 * meant for a query go to a list and leave a numbered mark in the text, which the functions near
 * the end turn into parameters, literals or plain text. The variable "." must be set before
 * rendering, as it is the root node.
 */
#include "qztemplates/template.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "htmlpars/text/escaping.h"
#include "qztemplates/templatesunit.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"
#include "qzutils/urlutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Lower must already be in lower case, since the text alone is folded. Pos may not exceed
// Text.size(), or the unsigned subtraction wraps round.
bool StartsWithLower(StringView Text, size_t Pos, StringView Lower)
{
    if (Text.size() - Pos < Lower.size())
        return false;
    for (size_t i = 0; i < Lower.size(); ++i)
        if (plat::LowerCharASCII(Text[Pos + i]) != Lower[i])
            return false;
    return true;
}

bool StartsWithExact(StringView Text, size_t Pos, StringView What)
{
    return Text.size() - Pos >= What.size() && Text.substr(Pos, What.size()) == What;
}

bool IsTrue(StringView V)
{
    return plat::SameTextASCIILower(V, u"true");
}

bool IsFalse(StringView V)
{
    return plat::SameTextASCIILower(V, u"false");
}

// A value headed for script: only letters, digits and a few marks stay;
// everything else is a \uXXXX escape, which neither closes a string nor
// the element or attribute around it.
String EscapeScript(StringView V)
{
    String r;
    r.reserve(V.size());
    for (char16_t c : V) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'_'
            || c == u'.' || c == u',' || c == u'-' || c > 0x7F)
            r += c;
        else {
            static const char16_t hex[] = u"0123456789abcdef";
            r += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                r += hex[(c >> shift) & 0xF];
        }
    }
    return r;
}

// Follows the markup around the items, as far as escaping needs it: inside
// a tag, which attribute's value, inside a style or script element.
class TMarkupState {
public:
    explicit TMarkupState(bool AProcessScript)
        : FProcessScript(AProcessScript)
    {
    }

    // May be called with one piece of text after another. The state lives in the members, so a tag
    // or value that starts in one piece goes on in the next, with items standing between them.
    void Feed(StringView S)
    {
        for (size_t i = 0; i < S.size(); ++i) {
            const char16_t c = S[i];
            switch (FState) {
            case kData:
                if (c == u'<') {
                    FState = kTagOpen;
                    FTagName.clear();
                }
                break;
            case kRaw:
                // Inside a raw element a "<" means nothing unless the element's own closing tag
                // follows, so a comparison such as "a < b" in a query does not open a tag.
                if (c == u'<' && i + 1 < S.size() && S[i + 1] == u'/') {
                    const String close = u"</" + FRawTag;
                    if (StartsWithLower(S, i, close)) {
                        FState = kInTag;
                        FTagName.clear();
                        FClosing = true;
                        // The loop's own ++i steps past the last character of the matched name.
                        // What follows, up to ">", is then read as the inside of a tag, and
                        // FClosing makes EndTag return to plain data.
                        i += close.size() - 1;
                    }
                }
                break;
            case kTagOpen:
                if (c == u'/' && FTagName.empty())
                    FClosing = true;
                else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
                    FTagName += plat::LowerCharASCII(c);
                else if (c == u'>')
                    EndTag();
                else if (FTagName.empty())
                    FState = kData; // "<" in text
                else
                    FState = kInTag;
                break;
            case kInTag:
                if (c == u'>')
                    EndTag();
                else if (c == u'=' && !FAttr.empty()) {
                    FState = kBeforeValue;
                } else if (c <= u' ' || c == u'/') {
                    // A space ends the name but does not clear it, so that "href = x" still finds
                    // "href" when the "=" comes. The name is dropped when the first character of
                    // another one follows.
                    FAttrDone = true;
                } else {
                    if (FAttrDone) {
                        FAttr.clear();
                        FAttrDone = false;
                    }
                    FAttr += plat::LowerCharASCII(c);
                }
                break;
            case kBeforeValue:
                FValueText.clear();
                FValueHadItem = false;
                if (c == u'"' || c == u'\'') {
                    FQuote = c;
                    FState = kValue;
                } else if (c > u' ') {
                    // An unquoted value: its first character is already part of the value and is
                    // kept. FQuote 0 tells the kValue branch to stop at a space or ">" in place of
                    // a quote.
                    FQuote = 0;
                    FState = kValue;
                    FValueText += c;
                }
                break;
            case kValue:
                if ((FQuote && c == FQuote) || (!FQuote && (c <= u' ' || c == u'>'))) {
                    FState = kInTag;
                    FAttr.clear();
                    // The ">" that ends an unquoted value ends the tag too, so it is handled here
                    // and not left to the next character.
                    if (c == u'>')
                        EndTag();
                } else
                    FValueText += c;
                break;
            }
        }
    }

    // Gives the escaping for an item standing at the present point of the text. kBeforeValue
    // counts as within the value, because an unquoted attribute may begin with the item itself, as
    // in href={{link}}.
    TQzEscapeContext Context() const
    {
        if (FState == kRaw) {
            if (FRawTag == u"sql")
                return TQzEscapeContext::ecSQL;
            return FRawTag == u"style" ? TQzEscapeContext::ecCSS : TQzEscapeContext::ecScript;
        }
        if (FState == kValue || FState == kBeforeValue) {
            if (FAttr == u"style")
                return TQzEscapeContext::ecCSS;
            // A query, and the row filter of a query, which is an expression.
            if (FAttr == u"sql" || (FAttr == u"filter" && FTagName == u"sql"))
                return TQzEscapeContext::ecSQL;
            // Event attributes such as "onclick" hold script. The name was gathered in lower case,
            // so "onClick" is found as well.
            if (FAttr.size() > 2 && FAttr[0] == u'o' && FAttr[1] == u'n')
                return TQzEscapeContext::ecScript;
            for (const char16_t* a : { u"href", u"src", u"action", u"formaction", u"background", u"cite", u"poster",
                     u"data", u"codebase", u"longdesc", u"lowsrc", u"dynsrc", u"usemap", u"xlink:href", u"ping",
                     u"manifest", u"icon", u"profile" })
                if (FAttr == a)
                    return TQzEscapeContext::ecURL;
        }
        return TQzEscapeContext::ecText;
    }

    // An item stands in the current attribute value: what came before it.
    void ItemInValue(TQzTemplateItem& Item)
    {
        // UrlPrefix holds just the template's own text before the item, as values are unknown at
        // parse time. UrlAfterValue tells that an earlier item stands in the same value;
        // URLValueAllowed is stricter then.
        Item.UrlPrefix = FState == kValue ? FValueText : String();
        Item.UrlAfterValue = FState == kValue && FValueHadItem;
        FValueHadItem = true;
    }

private:
    void EndTag()
    {
        // A query's text is read up to its closing tag, "<" comparisons
        // and all.
        if (!FClosing && (FTagName == u"style" || FTagName == u"sql" || (FProcessScript && FTagName == u"script"))) {
            // FRawTag is kept apart from FTagName, which later tags overwrite, because the raw
            // state needs the name to find its closing tag and Context needs it to choose the
            // escaping.
            FState = kRaw;
            FRawTag = FTagName;
        } else
            FState = kData;
        FClosing = false;
        FAttr.clear();
        FAttrDone = false;
    }

    enum { kData, kTagOpen, kInTag, kBeforeValue, kValue, kRaw } FState = kData;
    bool FProcessScript;
    bool FClosing = false;
    bool FAttrDone = false;
    bool FValueHadItem = false;
    char16_t FQuote = 0;
    String FTagName, FAttr, FRawTag, FValueText;
};

// Visits the items in the order of the text with a single state, going into a section's children
// where the section stands. The order matters, as the context of an item depends on the text fed
// before it.
void MarkItems(std::vector<std::unique_ptr<TQzTemplateItem>>& Items, TMarkupState& State)
{
    for (auto& item : Items) {
        switch (item->Kind) {
        case TQzTemplateItemKind::tiText:
            // An element token ("<template-…>", "<script>") is copied whole:
            // it leaves the state as it found it.
            if (!(item->Name.size() > 1 && item->Name[0] == u'<'
                    && (StartsWithLower(item->Name, 0, u"<template-") || StartsWithLower(item->Name, 0, u"<script"))))
                State.Feed(item->Name);
            break;
        case TQzTemplateItemKind::tiVariable:
            item->EscapeContext = State.Context();
            if (item->EscapeContext == TQzEscapeContext::ecURL)
                State.ItemInValue(*item);
            break;
        case TQzTemplateItemKind::tiSection:
            // A function section's result lands where the section starts.
            item->EscapeContext = State.Context();
            MarkItems(item->Items, State);
            break;
        case TQzTemplateItemKind::tiComment: break;
        }
    }
}

// The mark of a value's place in a query: U+E000, "p" (a parameter of
// RenderQuery) or "v" (a value kept aside), the 1-based index, U+E001.
constexpr char16_t kMarkOpen = 0xE000;
constexpr char16_t kMarkClose = 0xE001;

// The third value kept aside, for example, is written as U+E000, "v", "3", U+E001. Index is
// counted from 1, so callers push the value first and then pass the new size of the list.
void AddMark(TFastString& FS, char16_t Kind, size_t Index)
{
    FS.AddChar(kMarkOpen);
    FS.AddChar(Kind);
    FS.Add(int32_t(Index));
    FS.AddChar(kMarkClose);
}

// Reads the mark at S[I]; I is then past it.
bool ReadMark(StringView S, size_t& I, char16_t& Kind, size_t& Index)
{
    if (S[I] != kMarkOpen || I + 3 >= S.size())
        return false;
    size_t j = I + 2;
    size_t v = 0;
    while (j < S.size() && S[j] >= u'0' && S[j] <= u'9')
        v = v * 10 + size_t(S[j++] - u'0');
    if (j == I + 2 || j >= S.size() || S[j] != kMarkClose)
        return false;
    Kind = S[I + 1];
    Index = v;
    I = j + 1;
    return true;
}

// A value holds no mark of its own: only the engine writes them.
void DropMarkCharacters(String& V)
{
    for (char16_t& c : V)
        if (c == kMarkOpen || c == kMarkClose)
            c = 0xFFFD;
}

// Used to see whether text after a parameter name would be read as part of it. Characters above
// 0x7F count as letters.
bool IsWordChar(char16_t C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_' || C > 0x7F;
}

// Reads the string quoted with "'" at S[I] ("''" a quote within it), each
// mark in it replaced by Value's text of it; Marked tells whether it held
// one. Returns the index past the string.
template <class F> size_t ReadQuotedWithMarks(StringView S, size_t I, const F& Value, String& Text, bool& Marked)
{
    char16_t kind;
    size_t index;
    size_t j = I + 1;
    while (j < S.size()) {
        if (S[j] == u'\'') {
            // A doubled quote is one quote of the text: 'it''s' gives it's. Callers that write
            // Text out as a literal must double the quotes again.
            if (j + 1 < S.size() && S[j + 1] == u'\'') {
                Text += u'\'';
                j += 2;
                continue;
            }
            break;
        }
        if (S[j] == kMarkOpen && ReadMark(S, j, kind, index)) {
            Text += Value(kind, index);
            Marked = true;
            continue;
        }
        Text += S[j++];
    }
    // At a closing quote this is the index after it. For a string that is never closed j is
    // already S.size(), and the limit keeps the result within the text.
    return std::min(j + 1, S.size());
}

// S[From..To) without the marks in it: a comment's text.
void AppendWithoutMarks(StringView S, size_t From, size_t To, String& Out)
{
    char16_t kind;
    size_t index;
    for (size_t j = From; j < To;)
        if (S[j] == kMarkOpen && ReadMark(S, j, kind, index))
            continue;
        else
            Out += S[j++];
}

// Whether a value may stand in an address attribute: with the text before
// it, it may not make a scheme that runs code; after another value it may
// not end a scheme at all.
bool URLValueAllowed(const TQzTemplateItem& Item, StringView Value)
{
    if (Item.UrlAfterValue) {
        // Example: "x:y" is refused, as "x" could complete a scheme begun by the value before it.
        // "a/b:c" passes, because the slash before the colon shows that no scheme ends there.
        const size_t colon = Value.find(u':');
        if (colon != StringView::npos && Value.substr(0, colon).find_first_of(u"/?#") == StringView::npos)
            return false;
    }
    if (!Item.UrlPrefix.empty() && Item.UrlPrefix.find_first_of(u":/?#") != String::npos)
        return true; // the template's own text fixed the scheme
    // The template's text and the value are judged as one address, since either half alone may
    // look harmless: the prefix "java" and a value "script:..." make a scheme only together.
    return IsInertURL(Item.UrlPrefix + String(Value));
}

// Items is keyed by the lower-case name, and Order keeps those keys in the order they were first
// registered, which the map's sorting would lose. Both are used under Lock and must hold the same
// keys.
struct TFunctionRegistry {
    std::mutex Lock;
    std::map<String, TQzTemplateFunctionContainer> Items;
    std::vector<String> Order;
};

TFunctionRegistry& Registry()
{
    static TFunctionRegistry r;
    return r;
}

} // namespace

// --- context stack ---------------------------------------------------------

void TQzContextStack::Push(std::unique_ptr<TQzContext>& CT)
{
    // The copy must be made before CT is moved from. The original object goes on the stack and the
    // caller carries on with the copy, so a section may change node and index freely and Pop
    // brings the old ones back.
    auto copy = std::make_unique<TQzContext>(*CT);
    FItems.push_back(std::move(CT));
    CT = std::move(copy);
}

// CT's present object is destroyed and replaced by the one saved last, so changes made since the
// matching Push are gone.
void TQzContextStack::Pop(std::unique_ptr<TQzContext>& CT)
{
    if (FItems.empty())
        throw EQzTemplate(u"Pop from empty stack");
    CT = std::move(FItems.back());
    FItems.pop_back();
}

// Index 0 is the outermost saved context and Count() - 1 the nearest. PathValue relies on the
// exception when a path goes up further than there are levels.
TQzContext* TQzContextStack::Get(int Index) const
{
    if (Index < 0 || Index >= int(FItems.size()))
        throw plat::EListError(u"List index out of bounds (%d)", { Index });
    return FItems[size_t(Index)].get();
}

// --- tokenizer -------------------------------------------------------------

TQzTemplateTokenizer::TQzTemplateTokenizer(StringView S, bool AProcessScript)
    : ProcessScript(AProcessScript)
    , FText(S)
{
}

// FPos must be inside the text; NextToken has checked that. Script elements count as one opaque
// token only when ProcessScript is off.
bool TQzTemplateTokenizer::AtElement() const
{
    return FText[FPos] == u'<'
        && (StartsWithLower(FText, FPos, u"<template-") || (!ProcessScript && StartsWithLower(FText, FPos, u"<script")));
}

bool TQzTemplateTokenizer::NextToken()
{
    if (FPos >= FText.size()) {
        Empty = true;
        return false;
    }
    // Positions are counted from 1 and include both ends. In "ab{{x}}" the text token runs from 1
    // to 2 and the variable from 3 to 7.
    Token.StartPos = int(FPos) + 1;
    if (AtElement())
        ReadElement();
    else if (FText[FPos] == u'{' && FPos + 1 < FText.size() && FText[FPos + 1] == u'{')
        ReadVariable();
    else
        ReadText();
    Token.EndPos = int(std::min(FPos, FText.size()));
    return true;
}

// Takes the element whole, from its opening to the first matching closing tag, so "{{" inside it
// is not seen as a variable. Nested elements of the same name are not counted, and an element
// without a closing tag takes the rest of the text.
void TQzTemplateTokenizer::ReadElement()
{
    const size_t start = FPos;
    size_t e = FPos + 1;
    while (e < FText.size() && FText[e] != u' ' && FText[e] != u'>')
        ++e;
    String close = u"</";
    for (size_t i = FPos + 1; i < e; ++i)
        close += plat::LowerCharASCII(FText[i]);
    close += u'>';
    size_t p = e;
    while (p < FText.size() && !StartsWithLower(FText, p, close))
        ++p;
    FPos = p < FText.size() ? p + close.size() : FText.size();
    Token.Kind = TQzTemplateTokenKind::ttkTemplate;
    Token.Name.assign(FText.substr(start, FPos - start));
}

void TQzTemplateTokenizer::ReadText()
{
    const size_t start = FPos;
    // The first character is taken without a test, since NextToken has already ruled out a
    // variable or element there. This also means a text token is never empty and the tokenizer
    // moves on.
    size_t p = FPos + 1;
    while (p < FText.size()) {
        const char16_t c = FText[p];
        if (c == u'{' && p + 1 < FText.size() && FText[p + 1] == u'{')
            break;
        if (c == u'<'
            && (StartsWithExact(FText, p, u"<template-") || (!ProcessScript && StartsWithExact(FText, p, u"<script"))))
            break;
        ++p;
    }
    FPos = p;
    Token.Kind = TQzTemplateTokenKind::ttkText;
    Token.Name.assign(FText.substr(start, p - start));
}

void TQzTemplateTokenizer::ReadVariable()
{
    FPos += 2;
    Token.Kind = TQzTemplateTokenKind::ttkVariable;
    if (FPos < FText.size() && FText[FPos] == u'{') {
        Token.Kind = TQzTemplateTokenKind::ttkVarHTML;
        ++FPos;
    }
    // The name ends at the first "}", so it cannot contain one. Without any "}" it runs to the end
    // of the text.
    const size_t e = std::min(FText.find(u'}', FPos), FText.size());
    Token.Name.assign(FText.substr(FPos, e - FPos));
    // Steps over as many closing braces as there were opening ones. In "{{{a}}}" the first "}" is
    // at index 4, and 4 + 3 = 7 is the end of the text.
    FPos = std::min(FText.size(), e + (Token.Kind == TQzTemplateTokenKind::ttkVarHTML ? 3 : 2));
}

// --- items -------------------------------------------------------------------

void TQzTemplateItem::Parse(TQzTemplateTokenizer& TP)
{
    // A triple-brace variable keeps Escape false from here, as its branch below leaves the switch
    // at once. Ordinary variables set it to true before their prefix character is examined.
    Escape = Inverted = Nested = false;
    Func = nullptr;
    Items.clear();
    Name = TP.Token.Name;
    switch (TP.Token.Kind) {
    case TQzTemplateTokenKind::ttkVarHTML: Kind = TQzTemplateItemKind::tiVariable; break;
    case TQzTemplateTokenKind::ttkText:
    case TQzTemplateTokenKind::ttkTemplate: Kind = TQzTemplateItemKind::tiText; return;
    case TQzTemplateTokenKind::ttkVariable:
        if (Name.empty()) {
            // "{{}}" renders nothing.
            Kind = TQzTemplateItemKind::tiComment;
            return;
        }
        Escape = true;
        switch (Name[0]) {
        case u'!': Kind = TQzTemplateItemKind::tiComment; return;
        case u'#': {
            Kind = TQzTemplateItemKind::tiSection;
            Name = plat::Trim(StringView(Name).substr(1));
            // The function is looked up while parsing, so it must be registered before the
            // template is created. If none has the name, Func stays null and the item is rendered
            // as an ordinary section.
            if (const TQzTemplateFunctionContainer* f = FindTemplateFunction(plat::LowerCase(Name)))
                Func = f->F;
            break;
        }
        case u'^':
            Kind = TQzTemplateItemKind::tiSection;
            Inverted = true;
            Name = plat::Trim(StringView(Name).substr(1));
            break;
        case u'&':
            Kind = TQzTemplateItemKind::tiVariable;
            // A name that starts with the entity "&lt;" is no request for unescaped output,
            // although its first character is "&". It stays whole and escaped.
            if (!StartsWithExact(Name, 0, u"&lt;")) {
                Escape = false;
                Name = plat::Trim(StringView(Name).substr(1));
            }
            break;
        default: Kind = TQzTemplateItemKind::tiVariable; break;
        }
        break;
    }
    if (Kind == TQzTemplateItemKind::tiSection) {
        // Compared with the token as it stands: "{{# rows}}" is trimmed and closed by "{{/rows}}",
        // but not by "{{/ rows}}".
        const String closing = u"/" + Name;
        while (TP.NextToken()) {
            if (TP.Token.Kind == TQzTemplateTokenKind::ttkVariable && TP.Token.Name == closing)
                break;
            auto child = std::make_unique<TQzTemplateItem>();
            // The child takes its own tokens from the same tokenizer, including its closing one,
            // so sections of the same name pair up from the inside out. A section that is never
            // closed takes all items to the end of the text.
            child->Parse(TP);
            Items.push_back(std::move(child));
        }
    } else if (Kind == TQzTemplateItemKind::tiVariable && !Name.empty() && Name[0] == u'@') {
        // The name found here gives the name to read: RenderValue looks up twice. If "field" holds
        // "price", then "{{@field}}" writes the value of "price".
        Nested = true;
        Name.erase(0, 1);
    }
}

// --- the template --------------------------------------------------------------

TQzTemplate::TQzTemplate(const String& ATemplate, bool AProcessScript)
    : TQzTemplate(ATemplate, AProcessScript, false)
{
}

TQzTemplate::TQzTemplate(const String& ATemplate, bool AProcessScript, bool AMarkupContexts)
    : ProcessScript(AProcessScript)
    , FContext(std::make_unique<TQzContext>())
    , FMarkupContexts(AMarkupContexts)
{
    // The flags are already set in the initialiser list, which matters because parsing reads
    // ProcessScript and FMarkupContexts. An empty template has nothing to parse, and Render
    // returns the empty FTemplate.
    if (!ATemplate.empty())
        ParseTemplate(ATemplate);
    else
        FNoTemplate = true;
}

// Turns on the context pass that the two-argument constructor leaves off, so that values are
// escaped for the place they stand in.
std::unique_ptr<TQzTemplate> TQzTemplate::CreateForMarkup(const String& ATemplate, bool AProcessScript)
{
    return std::unique_ptr<TQzTemplate>(new TQzTemplate(ATemplate, AProcessScript, true));
}

TQzTemplate::~TQzTemplate() = default;

void TQzTemplate::ParseTemplate(const String& ATemplate)
{
    // Text without "{{" has nothing to fill in and is kept as it is, with no items made.
    if (ATemplate.find(u"{{") == String::npos) {
        FNoTemplate = true;
        FTemplate = ATemplate;
        return;
    }
    // Serves as a size hint: DoRender starts its buffer at twice this length, but at least 4096.
    FTemplateSize = int(ATemplate.size());
    TQzTemplateTokenizer tp(ATemplate, ProcessScript);
    while (tp.NextToken()) {
        auto item = std::make_unique<TQzTemplateItem>();
        item->Parse(tp);
        FItems.push_back(std::move(item));
    }
    if (FMarkupContexts)
        MarkContexts();
}

void TQzTemplate::MarkContexts()
{
    TMarkupState state(ProcessScript);
    MarkItems(FItems, state);
}

// Stores the pointer alone, so the node must outlive the renderings that use it. A second call
// with the same name replaces the first node.
void TQzTemplate::SetVariable(const String& Name, TQzXMLNode* V)
{
    FVars[Name] = V;
}

// Null means either an unknown name or one set to null. GetVariable searches FVars itself because
// it has to tell the two apart.
TQzXMLNode* TQzTemplate::FindVariable(StringView Name) const
{
    auto it = FVars.find(String(Name));
    return it == FVars.end() ? nullptr : it->second;
}

String TQzTemplate::Render()
{
    if (FNoTemplate)
        return FTemplate;
    return DoRender();
}

String TQzTemplate::RenderQuery(std::vector<String>& Params)
{
    // Even a text without "{{" may hold marks, left by an outer template that kept its query
    // values aside, so it is bound like a rendered one.
    if (FNoTemplate)
        return BindQueryText(FTemplate, Params, DeferredQueryValues);
    String text;
    {
        FQueryParams = &Params;
        // While FQueryParams is set, values are collected and not written. The destructor clears
        // it even when rendering throws; otherwise a later Render would go on writing marks into a
        // list that may be gone.
        struct TReset {
            std::vector<String>*& P;
            ~TReset() { P = nullptr; }
        } reset { FQueryParams };
        text = DoRender();
    }
    return BindQueryText(text, Params, DeferredQueryValues);
}

String TQzTemplate::DoRender()
{
    // Without a "." variable the root is null, and names can then be found only through the
    // handler or the other variables.
    TQzXMLNode* root = FindVariable(u".");
    FContext->Context = root;
    SetVariable(u"context", root);
    FSettings = plat::FormatSettings();
    TFastString fs(std::max(4096, 2 * FTemplateSize));
    for (const auto& item : FItems)
        RenderItem(*item, fs);
    return fs.AsString();
}

void TQzTemplate::RenderChildren(const TQzTemplateItem& Item, TFastString& FS)
{
    for (const auto& child : Item.Items)
        RenderItem(*child, FS);
}

void TQzTemplate::RenderItem(const TQzTemplateItem& Item, TFastString& FS)
{
    switch (Item.Kind) {
    case TQzTemplateItemKind::tiText: FS.Add(Item.Name); break;
    case TQzTemplateItemKind::tiComment: break;
    case TQzTemplateItemKind::tiVariable: RenderValue(Item, FS); break;
    case TQzTemplateItemKind::tiSection:
        if (Item.Func) {
            TFastString body(4096);
            // A function's body is rendered with its values in place: in a
            // query the function's result is the one parameter.
            std::vector<String>* params = FQueryParams;
            std::vector<String>* deferred = DeferredQueryValues;
            // True when the result is to become a query value. Inside the body of such a function
            // both lists are null, so for a function nested in it this is false, and its result is
            // added as text to the outer body.
            const bool query = params || (deferred && Item.EscapeContext == TQzEscapeContext::ecSQL);
            const bool raw = FRawValues;
            FQueryParams = nullptr;
            if (query) {
                // The body's values are data of the one parameter: as they stand.
                DeferredQueryValues = nullptr;
                FRawValues = true;
            }
            try {
                RenderChildren(Item, body);
            } catch (...) {
                // These members steer every later value, so they are put back before the exception
                // goes on. The template can then be rendered again.
                FQueryParams = params;
                DeferredQueryValues = deferred;
                FRawValues = raw;
                throw;
            }
            FQueryParams = params;
            DeferredQueryValues = deferred;
            FRawValues = raw;
            // The members are restored by now, so an exception from the function itself needs no
            // handling here.
            String r = Item.Func(body.AsString());
            if (FQueryParams) {
                FQueryParams->push_back(std::move(r));
                AddMark(FS, u'p', FQueryParams->size());
            } else if (query) {
                DeferredQueryValues->push_back(std::move(r));
                AddMark(FS, u'v', DeferredQueryValues->size());
            } else
                FS.Add(r);
        } else
            RenderSection(Item, FS);
        break;
    }
}

// Decides where a value goes, in this order: parameter of the query being rendered, list of values
// kept aside, raw text of a function body, and last the escaped output. The first two write a mark
// and leave the value unescaped, as it is data and not text there.
void TQzTemplate::RenderValue(const TQzTemplateItem& Item, TFastString& FS)
{
    String value = GetVariable(Item.Name);
    if (Item.Nested)
        value = GetVariable(value);
    if (FQueryParams) {
        FQueryParams->push_back(std::move(value));
        AddMark(FS, u'p', FQueryParams->size());
        return;
    }
    // "{{%name}}" writes a template expression, which the query's own
    // rendering binds.
    if (DeferredQueryValues && Item.EscapeContext == TQzEscapeContext::ecSQL && !StartsWithExact(Item.Name, 0, u"%")) {
        DeferredQueryValues->push_back(std::move(value));
        AddMark(FS, u'v', DeferredQueryValues->size());
        return;
    }
    if (FRawValues) {
        FS.Add(value);
        return;
    }
    // Data holds no marks of its own; a value written as it stands is markup
    // that other templates made (a packet's rows) and keeps theirs.
    if (DeferredQueryValues && Item.Escape && EscapeValues)
        DropMarkCharacters(value);
    if (Item.EscapeContext == TQzEscapeContext::ecURL && !URLValueAllowed(Item, value))
        value = u"#"; // an address that would run code is written inert
    // Values asked for unescaped skip this step, but the address check above still applied to
    // them. An address is escaped like any attribute text, since passing the check says nothing
    // about quotes in it.
    if (Item.Escape && EscapeValues) {
        switch (Item.EscapeContext) {
        case TQzEscapeContext::ecText:
        case TQzEscapeContext::ecSQL:
        case TQzEscapeContext::ecURL: value = EscapeAttributeValue(std::move(value)); break;
        case TQzEscapeContext::ecCSS: value = EscapeCSSText(value); break;
        case TQzEscapeContext::ecScript: value = EscapeScript(value); break;
        }
    }
    FS.Add(value);
}

void TQzTemplate::RenderSection(const TQzTemplateItem& Item, TFastString& FS)
{
    const String& name = Item.Name;
    // Restores the context on any way out, including exceptions from the children. Active is set
    // after the stack has accepted the context, so Pop never runs without its Push.
    struct TPushed {
        TQzTemplate& T;
        bool Active = false;
        void Push()
        {
            T.FStack.Push(T.FContext);
            Active = true;
        }
        ~TPushed()
        {
            if (Active)
                T.FStack.Pop(T.FContext);
        }
    } pushed { *this };

    if (name == u"-first" || name == u"-last") {
        const TQzContext& c = *FContext;
        // Tests the position in the innermost list. With IndexCount 3 the last pass has IndexVar
        // 2, and 3 == 2 + 1 holds. An inverted section takes the opposite result.
        const bool hit = name == u"-first" ? c.IndexVar == 0 : c.IndexCount == c.IndexVar + 1;
        if (hit != Item.Inverted) {
            pushed.Push();
            RenderChildren(Item, FS);
        }
        return;
    }
    const String value = GetVariable(name, true);
    // A section over "true" or "false" is a mere condition. It does not push a context, so it adds
    // no level that a ".." path inside it would have to count.
    const bool logical = IsTrue(value) || IsFalse(value);
    if (IsFalse(value) && !Item.Inverted && !IgnoreLogicalSections)
        return;
    // "?row" asks whether the current node's own tag is "row". The body is rendered once at most,
    // on that same node.
    if (!name.empty() && name[0] == u'?' && !IgnoreLogicalSections) {
        TQzXMLNode* cur = FContext->Context;
        if (cur && StringView(cur->Tag()) == StringView(name).substr(1)) {
            if (!logical)
                pushed.Push();
            RenderChildren(Item, FS);
        }
        return;
    }
    std::vector<TQzXMLNode*> list;
    const bool resolved = GetSectionNodes(name, list);
    if (!IgnoreLogicalSections) {
        // An ordinary section needs nodes or the value "true", an inverted one needs the absence
        // of both. IgnoreLogicalSections switches both tests off, so the body is rendered whatever
        // the value.
        if (!Item.Inverted && !resolved && !IsTrue(value))
            return;
        if (Item.Inverted && (resolved || IsTrue(value)))
            return;
    }
    const bool isList = !list.empty();
    // Without nodes, as for a "true" value or an inverted section, the body is rendered a single
    // time on the node that is current already.
    const int count = isList ? int(list.size()) : 1;
    if (!logical)
        pushed.Push();
    if (isList) {
        FContext->Context = list[0];
        FContext->IndexCount = count;
    }
    for (int i = 0; i < count; ++i) {
        if (isList) {
            // Counted from 0; "{{-index}}" adds one for the reader, while "-first" and "-last" use
            // the raw number.
            FContext->IndexVar = i;
            FContext->Context = list[size_t(i)];
        }
        RenderChildren(Item, FS);
    }
}

String TQzTemplate::GetVariable(const String& Name, bool ForSection)
{
    // The handler is asked before anything else and may replace any name, even "." or "-index".
    // When it returns true its result is final, also if it is empty.
    if (OnGetVariable) {
        String res;
        if (OnGetVariable(*this, Name, res))
            return res;
    }
    // "%id" becomes the text "{{id}}", to be filled in when the output is itself rendered as a
    // template.
    if (!Name.empty() && Name[0] == u'%')
        return u"{{" + Name.substr(1) + u"}}";
    if (Name == u"-index")
        return plat::IntToStr(FContext->IndexVar + 1);
    if (Name == u".") {
        TQzXMLNode* cur = FContext->Context;
        if (!cur)
            return String();
        // A node with children is written as XML, a leaf as its bare value.
        if (cur->Count() > 0)
            // A section only tests the value for "true" and "false", which
            // XML text never is.
            return ForSection ? String(u"<>") : cur->XML();
        return cur->Value();
    }
    // Names with a dot are paths and go to PathValue, which tries a variable for the first step. A
    // plain name that is a variable wins over a child of the current node, and one set to null
    // gives empty text without a further search.
    if (Name.find(u'.') == String::npos) {
        auto it = FVars.find(Name);
        if (it != FVars.end()) {
            if (!it->second)
                return String();
            return ForSection ? String(u"<>") : it->second->XML();
        }
    }
    return PathValue(Name);
}

String TQzTemplate::PathValue(const String& Name)
{
    StringView path = Name;
    StringView format;
    bool hasFormat = false;
    if (!path.empty() && path.back() == u')') {
        const size_t open = path.find(u'(');
        if (open != StringView::npos) {
            // The format is cut off before the path is split, because it may hold dots itself. In
            // "price(0.00)" the bracket is at 5 and the length is 11, so 11 - 5 - 2 = 4 characters
            // remain: "0.00".
            format = path.substr(open + 1, path.size() - open - 2);
            path = path.substr(0, open);
            hasFormat = true;
        }
    }
    TQzXMLNode* node = FContext->Context;
    bool consumed = false;
    int level = FStack.Count();
    String value;
    bool done = false;
    while (!done && path.find(u'.') != StringView::npos) {
        if (path.size() >= 2 && path[0] == u'.' && path[1] == u'.') {
            // Each ".." takes the next saved context, starting with the nearest. In a section
            // directly under the root one context is saved, so "..title" reads "title" from
            // Get(0), the root node. One more ".." would ask for index -1 and raise EListError.
            node = FStack.Get(--level)->Context;
            path.remove_prefix(2);
            consumed = true;
        } else if (path[0] == u'.') {
            // A leading dot stays on the current node. It also sets consumed, so in ".order.total"
            // the step "order" has to be a child and is not searched among the variables.
            path.remove_prefix(1);
            consumed = true;
        } else {
            const size_t dot = path.find(u'.');
            const StringView seg = path.substr(0, dot);
            path.remove_prefix(dot + 1);
            TQzXMLNode* next = node ? node->NodebyName(seg) : nullptr;
            // A variable can stand for the first step only. In "order.total" the name "order" may
            // be one, but a later step that is missing must not jump to an unrelated variable.
            if (!next && !consumed)
                next = FindVariable(seg);
            consumed = true;
            node = next;
            // Stops on a missing step or a path ending in a dot. The value then stays empty, which
            // is no error.
            if (!node || path.empty())
                done = true;
        }
    }
    if (!done && node) {
        String seg(path);
        if (!seg.empty() && seg[0] == u'@') {
            TQzXMLNode* cur = FContext->Context;
            // The name comes from the data: with the attribute field="price" on the current node,
            // "order.@field" reads "price" of the node "order". The attribute is taken from the
            // current node, not from the one the path reached.
            seg = cur ? cur->GetAttribute(StringView(seg).substr(1)) : String();
        }
        // A child element is preferred, so an attribute of the same name is read only when there
        // is no such child.
        if (TQzXMLNode* child = node->NodebyName(seg))
            value = child->Value();
        else
            value = node->GetAttribute(seg);
    }
    if (hasFormat)
        return FormatValue(value, format);
    return value;
}

String TQzTemplate::FormatValue(const String& Value, StringView Format)
{
    // Normally set by DoRender. This covers a call made before the first rendering.
    if (!FSettings)
        FSettings = plat::FormatSettings();
    try {
        // The first character decides the kind of format: "0.00" or "#,##0" is a number, while
        // "dd.mm.yyyy" starts with a letter and is taken as a date.
        if (!Format.empty() && ((Format[0] >= u'0' && Format[0] <= u'9') || Format[0] == u'#' || Format[0] == u','
                                   || Format[0] == u'.'))
            return plat::FormatFloat(Format, FastStrToFloat(Value), *FSettings);
        return plat::FormatDateTime(Format, StrToDateTimeMask(Value, u""), *FSettings);
    } catch (const plat::Exception&) {
        // A value that is no number or date, an empty one for instance, is shown unformatted, so
        // that one bad field does not stop the whole rendering.
        return Value;
    }
}

TQzXMLNode* TQzTemplate::FirstSegmentNode(StringView Segment)
{
    // The node itself is tried before its children, so a section may name the node it is already
    // on. Variables come last, which lets the data nearest to the section win.
    TQzXMLNode* cur = FContext->Context;
    if (cur && StringView(cur->Tag()) == Segment)
        return cur;
    if (cur)
        if (TQzXMLNode* child = cur->NodebyName(Segment))
            return child;
    return FindVariable(Segment);
}

// The result tells whether the name led to something, and List holds the nodes to repeat over.
// RenderSection needs both, because the list may be empty although the name was resolved.
bool TQzTemplate::GetSectionNodes(const String& Name, std::vector<TQzXMLNode*>& List)
{
    List.clear();
    const size_t slash = Name.find(u'/');
    if (slash != String::npos) {
        const StringView first = StringView(Name).substr(0, slash);
        TQzXMLNode* cur = FContext->Context;
        TQzXMLNode* start = nullptr;
        // Everything before the first slash picks the starting node and the rest is an XPath below
        // it. "orders/row" starts at "orders" and searches "row"; "./row" and "/row" both start at
        // the current node.
        if (first.empty() || first == u"." || (cur && StringView(cur->Tag()) == first))
            start = cur;
        else if (cur && (start = cur->NodebyName(first)))
            ;
        else
            start = FindVariable(first);
        if (!start)
            return false;
        plat::IPtr<IQzNodeList> matches = start->XPath(StringView(Name).substr(slash + 1));
        if (!matches)
            return true;
        const int n = matches->GetCount();
        List.reserve(size_t(n));
        // Matches that are not TQzXMLNode objects are left out, so the list may be shorter than n.
        for (int i = 0; i < n; ++i)
            if (auto* x = dynamic_cast<TQzXMLNode*>(matches->GetNode(i)))
                List.push_back(x);
        return true;
    }
    TQzXMLNode* node = nullptr;
    const size_t paren = Name.find(u'(');
    if (paren != String::npos && OnUpdateSection) {
        // The handler sees the full name with its arguments and must run before the lookup, so
        // that a variable it sets is found. For "rows(5)" the variable "rows" is read afterwards.
        OnUpdateSection(*this, Name);
        node = FindVariable(StringView(Name).substr(0, paren));
    } else {
        StringView path = Name;
        const size_t dot = path.find(u'.');
        node = FirstSegmentNode(path.substr(0, dot));
        if (dot != StringView::npos) {
            path.remove_prefix(dot + 1);
            // Later steps are children only. A missing one makes node null, ends the loop and
            // leaves the name unresolved.
            while (node && !path.empty()) {
                const size_t d = path.find(u'.');
                node = node->NodebyName(path.substr(0, d));
                path = d == StringView::npos ? StringView() : path.substr(d + 1);
            }
        }
    }
    if (!node)
        return false;
    // In a data packet the records sit below ROWDATA, so the section repeats over them and not
    // over the packet's direct children. Without ROWDATA the packet node itself is used.
    if (node->Tag() == u"DATAPACKET")
        if (TQzXMLNode* rows = node->NodebyName(u"ROWDATA"))
            node = rows;
    const int n = node->Count();
    // A section normally repeats over the children of the node it names. A node without children
    // stands for itself, which lets a section enter a single leaf.
    if (n == 0) {
        List.push_back(node);
        return true;
    }
    List.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        List.push_back(node->GetNode(i));
    return true;
}

// --- query text ------------------------------------------------------------------------

String BindQueryText(StringView SQL, std::vector<String>& Params, const std::vector<String>* Deferred)
{
    // Text without marks is returned unchanged, and Params then keeps whatever the caller put in
    // it.
    if (SQL.find(kMarkOpen) == StringView::npos)
        return String(SQL);
    // Parameters are numbered anew in the order they stand in the text.
    const std::vector<String> given = std::move(Params);
    // A moved-from vector has no promised content, so it is emptied before the new parameters are
    // added.
    Params.clear();
    // Indexes start at 1, so 0 and numbers past the end are refused. Throwing stops a query whose
    // text and parameters no longer agree.
    auto value = [&](char16_t Kind, size_t Index) -> String {
        if (Kind == u'p' && Index >= 1 && Index <= given.size())
            return given[Index - 1];
        if (Kind == u'v' && Deferred && Index >= 1 && Index <= Deferred->size())
            return (*Deferred)[Index - 1];
        throw EQzTemplate(u"A query names a template value that is not there");
    };
    String out;
    out.reserve(SQL.size());
    auto param = [&](size_t Index, size_t Next) {
        out += u":_p";
        out += plat::IntToStr(int(Index));
        // ":_p1" directly followed by a word would name another parameter.
        if (Next < SQL.size() && (IsWordChar(SQL[Next]) || SQL[Next] == kMarkOpen))
            out += u' ';
    };
    size_t i = 0;
    while (i < SQL.size()) {
        const char16_t c = SQL[i];
        char16_t kind;
        size_t index;
        if (c == kMarkOpen && ReadMark(SQL, i, kind, index)) {
            // With given values "a" and "b", text naming parameter 2 and then parameter 1 becomes
            // ":_p1 ... :_p2", and Params becomes "b", "a". A value named twice is pushed twice.
            Params.push_back(value(kind, index));
            param(Params.size(), i);
            continue;
        }
        if (c == u'\'') {
            // A string: one parameter of its text when a value stands in it.
            String text;
            bool marked = false;
            // Placeholders are not read inside a string, so the whole string becomes the
            // parameter. '%' + mark + '%' with the value "ab" is bound as "%ab%", and ":_p1" is
            // written without quotes. A string without marks is copied from the source, doubled
            // quotes included.
            const size_t end = ReadQuotedWithMarks(SQL, i, value, text, marked);
            if (marked) {
                Params.push_back(std::move(text));
                param(Params.size(), end);
            } else
                out.append(SQL.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == u'"' || c == u'`') {
            const size_t close = SQL.find(c, i + 1);
            const size_t end = close == StringView::npos ? SQL.size() : close + 1;
            // A name cannot be a bound parameter, and putting the value in as text would make it
            // part of the query itself, so this is an error.
            if (SQL.substr(i, end - i).find(kMarkOpen) != StringView::npos)
                throw EQzTemplate(u"A template value cannot stand in a quoted name of a query");
            out.append(SQL.substr(i, end - i));
            i = end;
            continue;
        }
        const bool line = c == u'-' && i + 1 < SQL.size() && SQL[i + 1] == u'-';
        const bool block = c == u'/' && i + 1 < SQL.size() && SQL[i + 1] == u'*';
        if (line || block) {
            // A value in a comment is no part of the query.
            size_t end = line ? SQL.find_first_of(u"\r\n", i) : SQL.find(u"*/", i + 2);
            // The line break after a "--" comment is not taken, so the main loop copies it and the
            // next line stays outside the comment. The end of a block comment is taken with it. An
            // unclosed comment reaches to the end of the text.
            end = end == StringView::npos ? SQL.size() : end + (line ? 0 : 2);
            AppendWithoutMarks(SQL, i, end, out);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

String InlineExpressionValues(StringView Expr, const std::vector<String>* Deferred)
{
    if (Expr.find(kMarkOpen) == StringView::npos)
        return String(Expr);
    auto value = [&](char16_t Kind, size_t Index) -> String {
        // Accepts values kept aside only. A parameter mark belongs to a query text and has no list
        // here to be read from.
        if (Kind != u'v' || !Deferred || Index < 1 || Index > Deferred->size())
            throw EQzTemplate(u"An expression names a template value that is not there");
        String v = (*Deferred)[Index - 1];
        for (char16_t& c : v)
            if (c == 0)
                c = 0xFFFD; // would end the expression's text
        return v;
    };
    // Writes a string literal with quotes doubled, so a value cannot end it early: O'Neil becomes
    // 'O''Neil'.
    auto quoted = [](StringView Text) {
        String r = u"'";
        for (char16_t c : Text) {
            r += c;
            if (c == u'\'')
                r += c;
        }
        return r + u"'";
    };
    String out;
    char16_t kind;
    size_t index;
    size_t i = 0;
    while (i < Expr.size()) {
        const char16_t c = Expr[i];
        if (c == kMarkOpen && ReadMark(Expr, i, kind, index)) {
            out += quoted(value(kind, index));
            continue;
        }
        if (c == u'\'') {
            // A string holding values: the same string, values put in.
            String text;
            bool marked = false;
            i = ReadQuotedWithMarks(Expr, i, value, text, marked);
            // Reading has undoubled the quotes, so the text is quoted anew whether or not it held
            // a mark. A literal without marks comes out as it went in.
            out += quoted(text);
            continue;
        }
        const bool line = c == u'/' && i + 1 < Expr.size() && Expr[i + 1] == u'/';
        const bool paren = c == u'(' && i + 1 < Expr.size() && Expr[i + 1] == u'*';
        if (line || paren || c == u'{') {
            // A value in a comment is no part of the expression.
            size_t end = line ? Expr.find_first_of(u"\r\n", i) : Expr.find(paren ? u"*)" : u"}", i + 1);
            // Skips the closing sign as well: two characters for "*)", one for "}". A "//" comment
            // leaves its line break to the main loop.
            end = end == StringView::npos ? Expr.size() : end + (line ? 0 : paren ? 2 : 1);
            AppendWithoutMarks(Expr, i, end, out);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

String ResolveDeferredValues(StringView Text, const std::vector<String>* Deferred, bool ForMarkup)
{
    if (Text.find(kMarkOpen) == StringView::npos)
        return String(Text);
    String out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        char16_t kind;
        size_t index;
        if (Text[i] == kMarkOpen && ReadMark(Text, i, kind, index)) {
            // A mark with no matching value is dropped without an error, unlike in the two
            // functions above, as the result here is text to show and not a query to run. Values
            // are escaped for markup on request.
            if (kind == u'v' && Deferred && index >= 1 && index <= Deferred->size())
                out += ForMarkup ? EscapeAttributeValue((*Deferred)[index - 1]) : (*Deferred)[index - 1];
            continue;
        }
        out += Text[i++];
    }
    return out;
}

// --- the function registry ---------------------------------------------------------

void RegisterTemplateFunction(const String& Name, TQzTemplateFunction F)
{
    TFunctionRegistry& r = Registry();
    const String key = plat::LowerCase(Name);
    std::lock_guard<std::mutex> g(r.Lock);
    // Registering a name again replaces the function but keeps its place in Order, as the key is
    // added there just the first time. The name's original spelling is stored beside the key.
    auto [it, added] = r.Items.insert_or_assign(key, TQzTemplateFunctionContainer { key, std::move(F), Name });
    (void)it;
    if (added)
        r.Order.push_back(key);
}

const TQzTemplateFunctionContainer* FindTemplateFunction(StringView LowerName)
{
    // Called before the lock is taken: RegisterTemplateFunction locks the same mutex, which a
    // thread may not lock twice.
    QzTemplatesEnsureStarted();
    TFunctionRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Items.find(String(LowerName));
    // Points into the map, whose entries stay where they are when others are added.
    // ClearTemplateFunctions ends its life, and registering the name again overwrites the object
    // it points to.
    return it == r.Items.end() ? nullptr : &it->second;
}

std::vector<TQzTemplateFunctionContainer> TemplateFunctions()
{
    QzTemplatesEnsureStarted();
    TFunctionRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // Returns copies in the order of registration, so the caller can go through them without the
    // lock and later changes do not affect them.
    std::vector<TQzTemplateFunctionContainer> all;
    for (const String& k : r.Order)
        all.push_back(r.Items.at(k));
    return all;
}

void ClearTemplateFunctions()
{
    TFunctionRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // Both are emptied under one lock, since TemplateFunctions looks up each key of Order with
    // at(), which throws for a missing one.
    r.Items.clear();
    r.Order.clear();
}

} // namespace qz
