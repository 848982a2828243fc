#include <vector>

#include "platform/text/codepage.h"
#include "qzutils/faststring.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"
#include "qzxml/xmlescaping.h"
#include "qzxml/xmlescaping_p.h"
#include "qzxml/xmlnames.h"
#include "qzxml/xmlnode.h"
#include "qzxml/xmlunit.h"

// Writing XML nodes as text: the plain and indented writers in UTF-16 and
// UTF-8. One walk serves all four; it keeps the open elements on its own
// stack.

namespace qz {

namespace {

using TT = THTMLTokenType;

// The first block of every writer's builder, in characters (bytes).
constexpr int kBlock = 65536;

constexpr plat::StringView kHeader = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

class TUTF16Sink {
public:
    void Put(plat::StringView s) { FS.Add(s); }
    void Spaces(int n) { FS.AddSpaces(n); }
    plat::String Take() const { return FS.AsString(); }

private:
    TFastString FS { kBlock };
};

class TUTF8Sink {
public:
    void Put(plat::StringView s) { FS.AddUTF8(s); }
    void Spaces(int n) { FS.AddSpaces(n); }
    std::string Take() const { return FS.AsString(); }

private:
    TFastRawString FS { kBlock };
};

struct TWriteMode {
    bool Formatted = false;
    // An element's own blank content is left out when it has children.
    bool OmitBlankContent = false;
    // A text node's blank content is left out when it has children.
    bool OmitBlankText = false;
    // The indented root starts on a new line as well.
    bool BreakAtRoot = false;
};

constexpr TWriteMode kCode { false, true, true, false };
constexpr TWriteMode kFormattedCode { true, false, true, false };
constexpr TWriteMode kUTF8Code { false, false, false, false };
constexpr TWriteMode kUTF8FormattedCode { true, false, false, true };

template <class Sink> void PutText(Sink& out, plat::StringView s)
{
    int extra;
    if (detail::TextEscapeNeeded(s, extra))
        out.Put(detail::EscapeText(s, extra));
    else
        out.Put(s);
}

// A tag or attribute name that is no XML name (made by a program, not
// read) goes out in its reversible encoded form rather than breaking the
// document.
template <class Sink> void PutName(Sink& out, plat::StringView name)
{
    if (IsXMLName(name, true))
        out.Put(name);
    else
        out.Put(EncodeXMLName(name));
}

template <class Sink> void PutAttributes(Sink& out, const TQzAttributes* a)
{
    if (!a)
        return;
    for (int i = 0; i < a->Count(); ++i) {
        out.Put(u" ");
        PutName(out, a->GetName(i));
        out.Put(u"=\"");
        const plat::String& v = a->GetValue(i);
        if (detail::AttributeEscapeNeeded(v))
            out.Put(detail::AttributeText(v));
        else
            out.Put(v);
        out.Put(u"\"");
    }
}

// A processing instruction; one that cannot stand as such in XML (no
// target, or an xml declaration past the start) keeps its text in a comment.
template <class Sink> void PutInstruction(Sink& out, const plat::String& text, bool atDocumentStart)
{
    if (!IsXMLInstruction(text, atDocumentStart)) {
        out.Put(u"<!--");
        out.Put(XMLCommentText(text));
        out.Put(u"-->");
        return;
    }
    out.Put(u"<?");
    out.Put(XMLInstructionText(text));
    out.Put(u"?>");
}

template <class Sink> void Indent(Sink& out, int depth)
{
    out.Put(u"\r\n");
    out.Spaces(2 * depth);
}

template <class Sink> void WriteTree(Sink& out, const TQzNode& root, const TWriteMode& m)
{
    struct TOpen {
        const TQzNode* Node;
        bool HasElementChild;
    };
    std::vector<TOpen> open;
    const TQzNode* n = &root;
    for (;;) {
        if (!open.empty() && n->TagType == TT::htIdent)
            open.back().HasElementChild = true;
        const plat::String& content = n->Content();
        bool descend = false;
        switch (n->TagType) {
        case TT::htComment:
            out.Put(u"<!--");
            out.Put(XMLCommentText(content));
            out.Put(u"-->");
            break;
        case TT::htDirective: PutInstruction(out, content, false); break;
        case TT::htCData:
            out.Put(u"<![CDATA[");
            out.Put(XMLCDataText(content));
            out.Put(u"]]>");
            break;
        default:
            if (n->Tag().empty()) {
                if (!(m.OmitBlankText && n->Count() > 0 && IsBlankStr(content)))
                    PutText(out, content);
                break;
            }
            if (m.Formatted && (!open.empty() || m.BreakAtRoot))
                Indent(out, int(open.size()));
            out.Put(u"<");
            PutName(out, n->Tag());
            PutAttributes(out, n->Attributes());
            if (n->Count() == 0 && content.empty()) {
                out.Put(u"/>");
                break;
            }
            out.Put(u">");
            // Blank content is kept where the element asks for it.
            if (!(m.OmitBlankContent && n->Count() > 0 && IsBlankStr(content)
                    && n->GetAttribute(u"xml:space") != u"preserve"))
                PutText(out, content);
            if (n->Count() > 0) {
                descend = true;
                break;
            }
            out.Put(u"</");
            PutName(out, n->Tag());
            out.Put(u">");
            break;
        }
        if (descend) {
            open.push_back({ n, false });
            n = n->GetNode(0);
            continue;
        }
        // The next node: a sibling, or the end tags of the elements that
        // are finished.
        for (;;) {
            if (open.empty())
                return;
            if (const TQzNode* s = n->NextSibling()) {
                n = s;
                break;
            }
            const TOpen e = open.back();
            open.pop_back();
            if (m.Formatted && e.HasElementChild)
                Indent(out, int(open.size()));
            out.Put(u"</");
            PutName(out, e.Node->Tag());
            out.Put(u">");
            n = e.Node;
        }
    }
}

template <class Sink> void PutInstructions(Sink& out, const plat::TStringList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        PutInstruction(out, list->Get(i), i == 0);
        out.Put(u"\r\n");
    }
}

} // namespace

plat::String TQzXMLNode::Code() const
{
    QzXMLEnsureStarted();
    TUTF16Sink out;
    PutInstructions(out, ProcessingInstructins());
    WriteTree(out, *this, kCode);
    return out.Take();
}

plat::String TQzXMLNode::InnerCode() const
{
    if (Tag().empty())
        return {};
    QzXMLEnsureStarted();
    TUTF16Sink out;
    PutText(out, FContent);
    if (FNodes)
        for (const TQzNode* c : *FNodes)
            WriteTree(out, *c, kCode);
    return out.Take();
}

plat::String TQzXMLNode::FormattedCode() const
{
    QzXMLEnsureStarted();
    TUTF16Sink out;
    PutInstructions(out, ProcessingInstructins());
    WriteTree(out, *this, kFormattedCode);
    return out.Take();
}

std::string TQzXMLNode::UTF8Code(bool AddHeader) const
{
    QzXMLEnsureStarted();
    TUTF8Sink out;
    if (AddHeader) {
        out.Put(kHeader);
        out.Put(u"\n");
    }
    WriteTree(out, *this, kUTF8Code);
    return out.Take();
}

std::string TQzXMLNode::UTF8FormattedCode(bool AddHeader) const
{
    QzXMLEnsureStarted();
    TUTF8Sink out;
    if (AddHeader)
        out.Put(kHeader);
    WriteTree(out, *this, kUTF8FormattedCode);
    return out.Take();
}

void TQzXMLNode::SaveToFileANSI(const plat::String& FileName) const
{
    SaveRawStringToFile(plat::StringToAnsi(Code()), FileName);
}

void TQzXMLNode::SaveToFileUTF8(const plat::String& FileName) const
{
    SaveRawStringToFile("\xEF\xBB\xBF" + UTF8Code(true), FileName);
}

void TQzXMLNode::SaveToFileUTF8Format(const plat::String& FileName) const
{
    SaveRawStringToFile("\xEF\xBB\xBF" + UTF8FormattedCode(true), FileName);
}

} // namespace qz
