// The library's own text, HTML and DOM services for scripts, and the node,
// XML, internet client and parser classes.

#include <cstdio>

#include "htmlpars/text/escaping.h"
#include "htmlpars/tree/htmlnode.h"
#include "qzinet/inetclient.h"
#include "qzscriptparse/library/library.h"
#include "qzutils/base64.h"
#include "qzutils/checksum.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"
#include "qzutils/strutils.h"
#include "qzxml/xmlnode.h"

namespace qz {

using namespace plat;

namespace {

// Gives scripts text, URL, colour, date and byte routines, and the classes for nodes, node lists,
// XML, internet access and nested parsers. RegisterLibraryFunctions is the entry point: it
// registers the routines, calls DescribeNodes to build the class descriptions, and then registers
// those classes with the global. The descriptions must exist before the class registrations, which
// look them up through ClassInfo. Two enumerators let scripts loop over the nodes of a node or a
// list, reading them through borrowed pointers.
String EncodeUrl(const String& S)
{
    String r;
    // Works on UTF-8 bytes, so one character can give several escapes: U+00E9 becomes "%c3%a9".
    // The unsigned type keeps bytes from 0x80 up positive, so each formats as two digits.
    for (unsigned char c : StringToUTF8(S)) {
        // The length 9 must match the number of characters in the literal. A space becomes "+",
        // and a real plus sign is escaped as "%2b", so the two stay distinct.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::char_traits<char>::find("!()*-.\\_~", 9, char(c)))
            r += char16_t(c);
        else if (c == ' ')
            r += u'+';
        else
            r += LowerCaseASCII(Format(u"%%%.2X", { int(c) }));
    }
    return r;
}

String Escaped(const String& S, int32_t NewLength, bool Attribute)
{
    // The cut is made before escaping, so it cannot split an entity, but the escaped result can be
    // longer than NewLength. A negative length, or one not below the size, keeps the whole text,
    // and 0 gives an empty one.
    String s = NewLength >= 0 && size_t(NewLength) < S.size() ? S.substr(0, size_t(NewLength)) : S;
    return Attribute ? EscapeAttributeValue(s) : EscapeHTMLText(s);
}

// Keeps the low byte of each UTF-16 unit and drops the high one, so the result has one byte per
// unit and is not UTF-8. U+0041 gives 0x41, but U+0416 gives 0x16.
std::vector<uint8_t> LowBytes(const String& S)
{
    std::vector<uint8_t> r;
    r.reserve(S.size());
    for (char16_t c : S)
        r.push_back(uint8_t(c));
    return r;
}

std::unique_ptr<TQzScriptEnumerator> NodesEnumerator(TObject* O);
std::unique_ptr<TQzScriptEnumerator> NodeListEnumerator(TObject* O);

// Walks the nodes of FNode by index. It does not own the node, which must outlive the enumerator.
// The count is read again at each step, so changes made during a loop affect what is visited.
class TNodeEnumerator : public TQzScriptEnumerator {
public:
    TNodeEnumerator(const TQzNode* N)
        : FNode(N)
    {
    }
    // Must be called before each GetCurrent. With two nodes it returns True at index 0 and 1 and
    // False at 2. A null node ends the loop at once.
    bool Next() override { return FNode && ++FIndex < FNode->Count(); }
    void GetCurrent(Variant& Value) override { Value = ObjectToVariant(FNode->GetNode(FIndex)); }

private:
    const TQzNode* FNode;
    // Starts one before the first node, because Next moves forward before it tests.
    int FIndex = -1;
};

// Works as TNodeEnumerator does, but over the items of a script node list, which it also only
// borrows.
class TListEnumerator : public TQzScriptEnumerator {
public:
    TListEnumerator(const TQzScriptNodeList* L)
        : FList(L)
    {
    }
    bool Next() override { return FList && ++FIndex < FList->List.GetCount(); }
    void GetCurrent(Variant& Value) override { Value = ObjectToVariant(FList->List.GetNode(FIndex)); }

private:
    const TQzScriptNodeList* FList;
    int FIndex = -1;
};

std::unique_ptr<TQzScriptEnumerator> NodesEnumerator(TObject* O)
{
    // An object of another class casts to null, which the enumerator treats as having no nodes.
    return std::make_unique<TNodeEnumerator>(dynamic_cast<TQzNode*>(O));
}

std::unique_ptr<TQzScriptEnumerator> NodeListEnumerator(TObject* O)
{
    // The same null rule holds here: a wrong or nil object gives an empty loop, not an error.
    return std::make_unique<TListEnumerator>(dynamic_cast<TQzScriptNodeList*>(O));
}

// Builds the descriptions that the class registrations use later. Properties are given as a getter
// and a setter, with nullptr in the setter's place where scripts may only read, as for Parent and
// Count.
void DescribeNodes()
{
    // Described before THtmlNode and TQzXMLNode, which name it as their parent and add only their
    // own members.
    DescribeClass<TQzNode>(u"TQzNode", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzNode; })
            .Property(u"Tag", [](const TQzNode& n) { return n.Tag(); }, [](TQzNode& n, const String& t) { n.SetTag(t); },
                nullptr, TMemberVisibility::mvPublic)
            .Property(u"Content", [](const TQzNode& n) { return n.Content(); },
                [](TQzNode& n, const String& c) { n.SetContent(c); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"Parent", [](const TQzNode& n) { return n.Parent(); }, nullptr, nullptr,
                TMemberVisibility::mvPublic)
            .Property(u"Count", [](const TQzNode& n) { return int32_t(n.Count()); }, nullptr, nullptr,
                TMemberVisibility::mvPublic)
            .Method(u"Attr", [](const TQzNode& n, const String& a) { return n.GetAttribute(a); }, { u"Name" })
            .Method(u"SetAttr", [](TQzNode& n, const String& a, const String& v) { n.SetAttr(a, v); }, { u"Name", u"Value" })
            .Method(u"HasAttribute", [](const TQzNode& n, const String& a) { return n.HasAttribute(a); }, { u"Name" })
            .Method(u"FindNode", [](const TQzNode& n, const String& t) { return n.FindNode(t); }, { u"NodeName" })
            .Method(u"TextContent", [](TQzNode& n) { return n.TextContent(); })
            .Method(u"Path", [](const TQzNode& n) { return n.Path(); })
            .IndexedProperty(u"Nodes", [](const TQzNode& n, int32_t i) { return n.GetNode(i); }, nullptr, true);
    });
    // The getters receive a const node, while InnerHTML, OuterHTML and InnerText are not const
    // methods, hence the casts. OuterHTML has no setter.
    DescribeClass<THtmlNode, TQzNode>(u"THtmlNode", [](auto& r) {
        r.Constructor(u"Create", [] { return new THtmlNode; })
            .Property(u"InnerHTML", [](const THtmlNode& n) { return const_cast<THtmlNode&>(n).InnerHTML(); },
                [](THtmlNode& n, const String& v) { n.SetInnerHTML(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"OuterHTML", [](const THtmlNode& n) { return const_cast<THtmlNode&>(n).OuterHTML(); },
                nullptr, nullptr, TMemberVisibility::mvPublic)
            .Property(u"InnerText", [](const THtmlNode& n) { return const_cast<THtmlNode&>(n).InnerText(); },
                [](THtmlNode& n, const String& v) { n.SetInnerText(v); }, nullptr, TMemberVisibility::mvPublic);
    });
    // Unlike the other node classes, this one is created from a text argument. XML can be read but
    // not assigned.
    DescribeClass<TQzXMLNode, TQzNode>(u"TQzXMLNode", [](auto& r) {
        r.Constructor(u"Create", [](const String& xml) { return new TQzXMLNode(xml); }, { u"XML" })
            .Property(u"XML", &TQzXMLNode::XML, nullptr, nullptr, TMemberVisibility::mvPublic);
    });
    // Scripts know this class as TQzNodeList, although the C++ type is TQzScriptNodeList. The
    // members forward to the inner List, and JQueryBuiltin returns objects of this type.
    DescribeClass<TQzScriptNodeList>(u"TQzNodeList", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzScriptNodeList; })
            .Property(u"Count", [](const TQzScriptNodeList& l) { return int32_t(l.List.GetCount()); }, nullptr,
                nullptr, TMemberVisibility::mvPublic)
            .Method(u"Attr", [](const TQzScriptNodeList& l, const String& a) { return l.List.GetAttr(a); }, { u"Name" })
            .Method(
                u"SetAttr", [](TQzScriptNodeList& l, const String& a, const String& v) { l.List.SetAttr(a, v); },
                { u"Name", u"Value" })
            .Method(u"CSS", [](const TQzScriptNodeList& l, const String& a) { return l.List.GetCSS(a); }, { u"Name" })
            .Method(
                u"SetCSS", [](TQzScriptNodeList& l, const String& a, const String& v) { l.List.SetCSS(a, v); },
                { u"Name", u"Value" })
            .Property(u"HTML", [](const TQzScriptNodeList& l) { return l.List.GetHTML(); },
                [](TQzScriptNodeList& l, const String& v) { l.List.SetHTML(v); }, nullptr, TMemberVisibility::mvPublic)
            .Property(u"Text", [](const TQzScriptNodeList& l) { return l.List.GetText(); },
                [](TQzScriptNodeList& l, const String& v) { l.List.SetText(v); }, nullptr, TMemberVisibility::mvPublic)
            .Method(u"AddClass", [](TQzScriptNodeList& l, const String& c) { l.List.AddClass(c); }, { u"ClassName" })
            .Method(
                u"RemoveClass", [](TQzScriptNodeList& l, const String& c) { l.List.RemoveClass(c); }, { u"ClassName" })
            .Method(
                u"ToggleClass", [](TQzScriptNodeList& l, const String& c) { l.List.ToggleClass(c); }, { u"ClassName" })
            .Method(u"Remove", [](TQzScriptNodeList& l) { l.List.Remove(); })
            .IndexedProperty(
                u"Items", [](const TQzScriptNodeList& l, int32_t i) { return l.List.GetNode(i); }, nullptr, true);
    });
    DescribeClass<TQzInetClient>(u"TQzInetClient", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzInetClient; })
            .Method(u"Get", [](TQzInetClient& c, const String& url) { return c.Get(url); }, { u"AURL" })
            .Method(
                u"Post",
                [](TQzInetClient& c, const String& url, const String& q, const String& t) {
                    // The query is turned into UTF-8 bytes before sending, while the address and
                    // content type are passed as they are.
                    return c.Post(url, StringToUTF8(q), t);
                },
                { u"AURL", u"Query", u"AContentType" })
            .Property(u"TimeOut", &TQzInetClient::TimeOut, &TQzInetClient::SetTimeOut, nullptr,
                TMemberVisibility::mvPublic);
    });
    // Lets a script create and drive another parser: the constructor takes the script text, and
    // SetVar and GetVar pass values in and out.
    DescribeClass<TQzScriptParser>(u"TQzScriptParser", [](auto& r) {
        r.Constructor(u"Create", [](const String& s) { return new TQzScriptParser(s); }, { u"Script" })
            .Method(u"Parse", [](TQzScriptParser& p) { p.Parse(); })
            .Method(u"Run", [](TQzScriptParser& p) { p.Run(); })
            .Method(u"Evaluate", [](TQzScriptParser& p, const String& e) { return p.Evaluate(e); }, { u"Expression" })
            .Method(u"GetVar", [](TQzScriptParser& p, const String& n) { return p.GetVar(n); }, { u"VarName" })
            .Method(
                u"SetVar", [](TQzScriptParser& p, const String& n, const Variant& v) { p.SetVar(n, v); },
                { u"VarName", u"Value" });
    });
}

} // namespace

void TQzScriptGlobal::RegisterLibraryFunctions()
{
    // An empty prefix gives False here, although the StartsWith method of the string helper gives
    // True for it.
    RegisterRoutine(u"AnsiStartsWith(s, start: string): boolean",
        +[](const String& s, const String& p) { return !p.empty() && StrStartsWith(s, p); });
    RegisterRoutine(u"StartsWith(s, start: string): boolean",
        +[](const String& s, const String& p) { return !p.empty() && StrStartsWith(s, p); });
    // An empty suffix gives True, the opposite of the rule for an empty prefix above.
    RegisterRoutine(u"AnsiEndsWith(s, start: string): boolean",
        +[](const String& s, const String& p) { return p.empty() || StrEndsWith(s, p); });
    RegisterRoutine(u"EndsWith(s, start: string): boolean",
        +[](const String& s, const String& p) { return p.empty() || StrEndsWith(s, p); });
    RegisterRoutine(u"FindChar(c: char; s: string; Start: integer = 1): integer", +[](char16_t c, const String& s, int32_t start) {
        // Positions are one-based and a start below 1 counts as 1. Searching "banana" for "a" from
        // 3 passes "n" and returns 4. A start past the end skips the loop and gives 0, the value
        // for not found.
        for (size_t i = size_t(start < 1 ? 1 : start); i <= s.size(); ++i)
            if (s[i - 1] == c)
                return int32_t(i);
        return int32_t(0);
    });
    RegisterRoutine(u"BlankString(s: hstring): boolean", +[](const String& s) {
        // Blank means that there is nothing but spaces and control characters, all below 0x21. An
        // empty string is blank, but a no-break space (U+00A0) is not.
        for (char16_t c : s)
            if (c >= 0x21)
                return false;
        return true;
    });
    RegisterRoutine(u"QzEncodeUrl(s: hstring): hstring", &EncodeUrl);
    // The default of -1 turns the length limit off, so the whole text is encoded.
    RegisterRoutine(u"HTMLEncode(s: hstring; NewLength : integer = -1): string",
        +[](const String& s, int32_t n) { return Escaped(s, n, false); });
    RegisterRoutine(u"HTMLEncodeAttr(s: hstring; NewLength : integer = -1): string",
        +[](const String& s, int32_t n) { return Escaped(s, n, true); });
    // The top byte is masked off and no "#" is added: 0xFF00FF80 gives "00ff80".
    RegisterRoutine(u"HTMLColortoHex(Color: cardinal): string",
        +[](uint32_t c) { return LowerCaseASCII(Format(u"%.6X", { int64_t(c & 0xFFFFFF) })); });
    RegisterRoutine(u"HTMLColortoStr(Color: cardinal): string", +[](uint32_t c) {
        // A top byte of 0xFF is left out, which gives the short six-digit form.
        if ((c >> 24) == 0xFF)
            return LowerCaseASCII(Format(u"#%.6X", { int64_t(c & 0xFFFFFF) }));
        // Any other top byte moves behind the colour digits, so 0x80FF0000 gives "#ff000080".
        return LowerCaseASCII(Format(u"#%.6X%.2X", { int64_t(c & 0xFFFFFF), int64_t(c >> 24) }));
    });
    RegisterRoutine(u"CalcStrCrc32(s: string): cardinal", +[](const String& s) { return StrCRC32(s.c_str()); });
    RegisterRoutine(u"iStrToFloat(s: string): double", +[](const String& s) { return FastStrToFloat(s); });
    RegisterRoutine(u"StrToDateFmt(s: string; format : string ='dd.mm.yyyy hh:nn:ss'): TDateTime",
        +[](const String& s, const String& f) { return StrToDateTimeMask(s, f); });
    RegisterRoutine(u"MonthNameEn(Month: integer): string;", +[](int32_t m) {
        static const char16_t* const names[] = { u"January", u"February", u"March", u"April", u"May", u"June", u"July",
            u"August", u"September", u"October", u"November", u"December" };
        // Month 1 reads names[0] and month 12 reads names[11]. Anything outside that range gives
        // an empty string instead of reading past the table.
        return m >= 1 && m <= 12 ? String(names[m - 1]) : String();
    });
    RegisterRoutine(u"DayNameEn(Month: integer): string;", +[](int32_t d) {
        static const char16_t* const names[] = { u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" };
        // The argument is a day number, with Monday as 1 and Sunday as 7. Pascal's DayOfWeek
        // counts from Sunday, so its result does not fit here unchanged.
        return d >= 1 && d <= 7 ? String(names[d - 1]) : String();
    });
    // Goes through LowBytes, so characters above U+00FF lose their high byte.
    RegisterRoutine(u"StringtoBytes(const s: string): TBytes", +[](const String& s) { return LowBytes(s); });
    RegisterRoutine(u"Base64DecodetoBytes(const s: string): TBytes", +[](const String& s) { return Base64ToBytes(s); });
    // Must run before the registrations at the end of this method, which look up the descriptions
    // made here.
    DescribeNodes();
    RegisterFunc(u"ObjecttoXML(O: TObject; ClassProp: boolean = false; Node: TQzXMLNode = nil; UpperCaseName: boolean = true): TQzXMLNode",
        plat::MakeRoutine(String(), +[](TObject* o, bool classProp, TQzXMLNode* node, bool upper) {
            // The object is dereferenced in both branches below, so nil is refused first.
            if (!o)
                throw EQzScriptException(u"Object instance expected");
            // A node given by the caller is filled and returned, so no new one is created.
            if (node)
                return ObjectToXMLNode(*o, classProp, *node, upper);
            // The new node is held by a smart pointer. Releasing it passes ownership to the
            // receiver of the result and makes both branches return a plain pointer.
            return ObjectToXMLNode(*o, classProp, upper).release();
        }),
        nullptr, nullptr, true, true);
    // The enumerator lets a script loop over the nodes of a node directly. The parent class is
    // registered before TQzXMLNode and THtmlNode.
    RegisterLibraryClass(*this, ClassInfo<TQzNode>(), u"Create()", NodesEnumerator);
    RegisterLibraryClass(*this, ClassInfo<TQzScriptNodeList>(), u"Create()", NodeListEnumerator);
    // This is the one registration here that passes a trust group, so the methods of the internet
    // client are marked tgSystem. No enumerator is given.
    RegisterLibraryClass(*this, ClassInfo<TQzInetClient>(), u"Create()", nullptr, tgSystem);
    // The parameter in this text matches the one in the description, where the constructor takes
    // the XML as a string.
    RegisterLibraryClass(*this, ClassInfo<TQzXMLNode>(), u"Create(XML: hstring)");
    RegisterLibraryClass(*this, ClassInfo<THtmlNode>(), u"Create()");
    RegisterLibraryClass(*this, ClassInfo<TQzScriptParser>(), u"Create(Script: hstring)");
}

} // namespace qz
