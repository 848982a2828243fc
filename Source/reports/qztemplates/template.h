#pragma once
// The template engine: "{{ }}" expressions over trees of XML nodes (a
// report's context, its data packets and their rows). A template is parsed
// once and rendered any number of times; names are bound to nodes, which
// stay the caller's and must outlive every Render.
//
//   {{name}}            value, escaped for an attribute or text
//   {{{name}}} {{&name}} value as it stands
//   {{@name}}           value of the expression that name's value is
//   {{!text}}           comment
//   {{#name}}…{{/name}} section: over a node list, or once when true
//   {{^name}}…{{/name}} inverted section
//   {{#fn}}…{{/fn}}     template function fn over the rendered body
//   {{#-first}} {{#-last}} (and ^) the first / last row of a list
//   {{#?TAG}}           once when the current node's tag is TAG
//   {{-index}} {{.}} {{%name}} {{path(format)}}
//   <template-x>…</template-x> and (unless ProcessScript) <script>…</script>
//   are copied as they stand.
//
// A template rendered for a query (RenderQuery) writes no value into the
// text: each value becomes a parameter ":_p1", ":_p2" … whose value is
// handed back beside the text, so that data never changes what a query
// does. A markup template whose text holds queries (a "sql" element or
// attribute) keeps the values that land there aside (DeferredQueryValues)
// and marks their places, so that the query run later binds them too.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/text/formatsettings.h"
#include "platform/text/ustring.h"
#include "qzutils/faststring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class EQzTemplate : public plat::Exception {
public:
    using Exception::Exception;
};

class TQzTemplate;

using TQzUpdateSectionEvent = std::function<void(TQzTemplate& Sender, const plat::String& SectionName)>;
// True when it set Res.
using TQzGetVarEvent = std::function<bool(TQzTemplate& Sender, const plat::String& AVarName, plat::String& Res)>;
using TQzTemplateFunction = std::function<plat::String(const plat::String& Text)>;

class TQzContext {
public:
    // Zero-based row of the innermost list section, and its row count.
    int IndexVar = 0;
    int IndexCount = 0;
    // The current node (not owned).
    TQzXMLNode* Context = nullptr;
};

class TQzContextStack {
public:
    // Saves CT and makes a copy of it current.
    void Push(std::unique_ptr<TQzContext>& CT);
    // EQzTemplate "Pop from empty stack".
    void Pop(std::unique_ptr<TQzContext>& CT);
    TQzContext* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
    int Count() const { return int(FItems.size()); }
    // EListError outside the saved contexts.
    TQzContext* Get(int Index) const;

private:
    std::vector<std::unique_ptr<TQzContext>> FItems;
};

enum class TQzTemplateTokenKind : uint8_t { ttkVariable, ttkVarHTML, ttkText, ttkTemplate };

struct TQzTemplateToken {
    TQzTemplateTokenKind Kind = TQzTemplateTokenKind::ttkText;
    plat::String Name;
    // 1-based positions of the token's first and last character.
    int StartPos = 0;
    int EndPos = 0;
};

class TQzTemplateTokenizer {
public:
    TQzTemplateTokenizer(plat::StringView S, bool AProcessScript);
    // False at the end of the text (Empty is then set).
    bool NextToken();

    TQzTemplateToken Token;
    bool Empty = false;
    bool ProcessScript = false;

private:
    bool AtElement() const;
    void ReadElement();
    void ReadText();
    void ReadVariable();

    plat::StringView FText;
    size_t FPos = 0;
};

// How a value is escaped where it lands in the markup around it.
// ecSQL: inside a "sql" element or attribute; ecURL: the value of an
// attribute that holds an address ("href", "src" …).
enum class TQzEscapeContext : uint8_t { ecText, ecCSS, ecScript, ecSQL, ecURL };

enum class TQzTemplateItemKind : uint8_t { tiSection, tiVariable, tiText, tiComment };

struct TQzTemplateItem {
    TQzTemplateItemKind Kind = TQzTemplateItemKind::tiText;
    bool Escape = false;
    bool Inverted = false;
    bool Nested = false;
    TQzEscapeContext EscapeContext = TQzEscapeContext::ecText;
    // ecURL: the attribute's own text before the value, and whether a value
    // came before it in the same attribute.
    bool UrlAfterValue = false;
    plat::String UrlPrefix;
    plat::String Name;
    // The function of a function section (empty otherwise).
    TQzTemplateFunction Func;
    std::vector<std::unique_ptr<TQzTemplateItem>> Items;

    void Parse(TQzTemplateTokenizer& TP);
};

class TQzTemplate {
public:
    // Parses ATemplate (an empty one renders as the empty text).
    explicit TQzTemplate(const plat::String& ATemplate, bool AProcessScript = false);
    ~TQzTemplate();
    TQzTemplate(const TQzTemplate&) = delete;
    TQzTemplate& operator=(const TQzTemplate&) = delete;

    // Binds name to V (nil unbinds it in effect), replacing an earlier
    // binding. Names are case-sensitive.
    void SetVariable(const plat::String& Name, TQzXMLNode* V);
    TQzXMLNode* FindVariable(plat::StringView Name) const;

    plat::String Render();
    // Renders for a query: every value becomes the parameter ":_pN", its
    // text appended to Params in order (template function sections give
    // one parameter: the function of their body rendered with its values).
    plat::String RenderQuery(std::vector<plat::String>& Params);

    // A template whose escaped values are escaped for the markup they land
    // in: inside a style element or attribute for CSS, inside a script
    // (with ProcessScript) or an event attribute for script, elsewhere for
    // text and attributes. Report templates are made so.
    static std::unique_ptr<TQzTemplate> CreateForMarkup(const plat::String& ATemplate, bool AProcessScript);

    TQzContext& Context() { return *FContext; }
    const TQzContextStack& Stack() const { return FStack; }

    TQzGetVarEvent OnGetVariable;
    TQzUpdateSectionEvent OnUpdateSection;
    bool IgnoreLogicalSections = false;
    bool ProcessScript = false;
    // False: "{{name}}" writes the value as it stands, for a text that is
    // data rather than markup.
    bool EscapeValues = true;
    // Free for the caller.
    int Tag = 0;
    // Set: a value in a query context of a markup template (ecSQL) is
    // appended here and only a mark of its place is written, which
    // BindQueryText turns into a bound parameter. Nil: written as text.
    // RenderQuery also resolves the marks its text holds through it.
    std::vector<plat::String>* DeferredQueryValues = nullptr;

    // Used by the items while rendering.
    void RenderItem(const TQzTemplateItem& Item, TFastString& FS);
    void RenderChildren(const TQzTemplateItem& Item, TFastString& FS);
    plat::String GetVariable(const plat::String& Name, bool ForSection = false);

private:
    TQzTemplate(const plat::String& ATemplate, bool AProcessScript, bool AMarkupContexts);
    void ParseTemplate(const plat::String& ATemplate);
    void MarkContexts();
    void RenderSection(const TQzTemplateItem& Item, TFastString& FS);
    void RenderValue(const TQzTemplateItem& Item, TFastString& FS);
    plat::String PathValue(const plat::String& Name);
    plat::String FormatValue(const plat::String& Value, plat::StringView Format);
    // The nodes of a section; false when the name does not resolve.
    bool GetSectionNodes(const plat::String& Name, std::vector<TQzXMLNode*>& List);
    TQzXMLNode* FirstSegmentNode(plat::StringView Segment);
    plat::String DoRender();

    std::unordered_map<plat::String, TQzXMLNode*> FVars;
    TQzContextStack FStack;
    std::unique_ptr<TQzContext> FContext;
    plat::String FTemplate;
    bool FNoTemplate = false;
    bool FMarkupContexts = false;
    std::vector<std::unique_ptr<TQzTemplateItem>> FItems;
    int FTemplateSize = 0;
    std::shared_ptr<const plat::TFormatSettings> FSettings;
    std::vector<plat::String>* FQueryParams = nullptr;
    // Inside a function section of a query: values as they stand.
    bool FRawValues = false;
};

// Finishes a query text: every value mark (of RenderQuery, whose values
// Params holds on entry, or kept aside in Deferred by a markup template)
// becomes ":_pN", Params then holding the values in the order of the text. A quoted
// string holding marks ('{{name}}', 'A-{{n}}%') becomes one parameter with
// the string's text, values put in; a mark inside a comment is dropped;
// one inside a quoted name raises EQzTemplate.
plat::String BindQueryText(
    plat::StringView SQL, std::vector<plat::String>& Params, const std::vector<plat::String>* Deferred);
// An expression (a row filter) with every mark of a value kept aside as a
// string of the script language holding the value: outside a string a
// string of its own, inside one the value put into it; in a comment the
// mark is dropped. So a value is always data of the expression.
plat::String InlineExpressionValues(plat::StringView Expr, const std::vector<plat::String>* Deferred);
// The text with every mark of a value kept aside replaced by the value,
// for adapters whose source is no query (escaped for an attribute when
// ForMarkup).
plat::String ResolveDeferredValues(plat::StringView Text, const std::vector<plat::String>* Deferred, bool ForMarkup);

// The registry of template functions: lower-cased name, the function and
// the name as registered (the editor's menu shows it).
struct TQzTemplateFunctionContainer {
    plat::String Name;
    TQzTemplateFunction F;
    plat::String Caption;
};

// Adds or replaces the function under the lower-cased name.
void RegisterTemplateFunction(const plat::String& Name, TQzTemplateFunction F);
// Nil when no function has that (lower-cased) name.
const TQzTemplateFunctionContainer* FindTemplateFunction(plat::StringView LowerName);
// Every registered function, in the order of registration.
std::vector<TQzTemplateFunctionContainer> TemplateFunctions();

} // namespace qz
