// Queries over the document's tree: elements by id, attribute and a stable
// ordinal, the head and the style elements, the restyle-and-relayout entry
// point, the highlighted text, the table of contents and the reference
// table of the CSS properties the style engine knows.

#include <vector>

#include "htmlcss/property/cssregistry.h"
#include "htmldraw/document/document.h"
#include "htmlpars/text/escaping.h"
#include "htmlpars/tree/nodelist.h"
#include "qzutils/casefold.h"
#include "qzutils/faststring.h"
#include "qzxml/xmlnode.h"

namespace qz {

namespace {

// Visits the elements after the document in document order until Visit
// answers True; the element it stopped at, or nil.
template <class F> TElement* FindAfter(const TQzDocument& Doc, F&& Visit)
{
    for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
        if (Visit(e))
            return e;
    return nullptr;
}

TElement* DirectChildTagged(const TElement* Parent, plat::StringView Tag)
{
    for (int i = 0; i < Parent->Count(); ++i)
        if (TElement* e = ElementCast(Parent->GetNode(i)); e && e->Tag() == Tag)
            return e;
    return nullptr;
}

} // namespace

TElement* TQzDocument::GetElementbyId(plat::StringView AId) const
{
    return FindAfter(*this, [&](TElement* e) { return e->Id() == AId; });
}

void TQzDocument::GetElementsbyID(plat::StringView AId, IQzNodeList& List) const
{
    GetElementsbyAttr(u"id", AId, List);
}

void TQzDocument::GetElementsbyAttr(plat::StringView AttrName, plat::StringView AttrValue, IQzNodeList& List) const
{
    FindAfter(*this, [&](TElement* e) {
        if (e->GetAttribute(AttrName) == AttrValue)
            List.AddNode(e);
        return false;
    });
}

TElement* TQzDocument::ElementbyAbsoluteTagIndex(int AIndex) const
{
    const TElement* e = this;
    while (AIndex > 0) {
        e = e->NextElement();
        if (!e)
            return nullptr;
        if (!e->Tag().empty())
            --AIndex;
    }
    return const_cast<TElement*>(e);
}

TElement* TQzDocument::Head()
{
    if (TElement* h = DirectChildTagged(this, u"head"))
        return h;
    if (BodyElement && BodyElement->Parent() && BodyElement->Parent() != this)
        if (TElement* h = DirectChildTagged(BodyElement->Parent(), u"head"))
            return h;
    if (TElement* h = ElementCast(NodebyName(u"html/head")))
        return h;
    TElement* html = DirectChildTagged(this, u"html");
    auto* head = new TElement();
    head->SetTag(u"head");
    return (html ? html : static_cast<TElement*>(this))->InsertAfter(nullptr, head);
}

plat::IPtr<IQzNodeList> TQzDocument::StyleSheets()
{
    return XPath(u"//style");
}

void TQzDocument::Refresh()
{
    RecalcIndexes();
    RecalcStyles();
    Recalc();
    if (NeedRecalc())
        Recalc();
    Repaint();
}

void TQzDocument::SetHighlightText(const plat::String& Value)
{
    // The painter compares against the same lower-casing of the text.
    HighlightText = LowerCaseKeepingPositions(Value);
    ResetCache();
}

plat::String TQzDocument::CreateTableofContents()
{
    TFastString FS(1024);
    for (TElement* e = this; e; e = e->NextElement()) {
        const plat::String& tag = e->Tag();
        if (tag.size() != 2 || tag[0] != u'h' || tag[1] < u'1' || tag[1] > u'5')
            continue;
        // Without the line ends that set a block's text apart.
        const plat::String text = plat::Trim(e->InnerText());
        // The heading text goes into an attribute too: there a quote of
        // the text must not end the attribute.
        FS.Add(u"<").Add(tag).Add(u" content=\"").Add(EscapeAttributeValue(text)).Add(u"\">");
        FS.Add(EscapeHTMLText(text)).Add(u"</").Add(tag).Add(u">");
    }
    return FS.AsString();
}

// The reference pages of the property names: one page per property.
plat::String TQzDocument::SupportedCSSReference = u"https://developer.mozilla.org/docs/Web/CSS/";

namespace {

plat::String PropertyKindName(TCSSPropertyType T)
{
    static constexpr plat::StringView kNames[] = { u"length", u"number", u"color", u"string", u"enum", u"complex" };
    return unsigned(T) < std::size(kNames) ? plat::String(kNames[T]) : plat::String();
}

void AddPropertyRow(TFastString& FS, const TCSSPropRec& P, const plat::String& Reference)
{
    const plat::String name = EscapeAttributeValue(P.Name);
    FS.Add(u"<tr name=\"").Add(name).Add(u"\"><td><a href=\"").Add(EscapeAttributeValue(Reference)).Add(name);
    FS.Add(u"\">").Add(EscapeHTMLText(P.Name)).Add(u"</a></td>");
    FS.Add(u"<td>").Add(PropertyKindName(P.PropType)).Add(u"</td>");
    FS.Add(P.Inherited ? u"<td>yes</td>" : u"<td>no</td>");
    FS.Add(u"<td>");
    if (P.EnumType)
        for (const plat::String& v : P.EnumType->ValueNames()) {
            const bool prefixed = v.compare(0, P.EnumPrefix.size(), P.EnumPrefix) == 0;
            FS.Add(EscapeHTMLText(prefixed ? v.substr(P.EnumPrefix.size()) : v)).Add(u" ");
        }
    FS.Add(u"</td></tr>");
}

} // namespace

plat::String TQzDocument::SupportedCSSProperties()
{
    TFastString FS(65535);
    FS.Add(u"<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th><th>Inherited</th>"
           u"<th>Values</th></tr></thead><tbody>");
    int index = 0;
    while (const TCSSPropRec* p = CSSPropRegistry().Dictionary().GetNext(index))
        AddPropertyRow(FS, *p, SupportedCSSReference);
    FS.Add(u"</tbody></table>");
    TQzXMLNode xml(FS.AsString());
    if (TQzXMLNode* body = xml.NodebyName(u"tbody"))
        body->SortbyAttr(u"name", true);
    return xml.FormattedCode();
}

} // namespace qz
