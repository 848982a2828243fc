/*
 * Draws a toolbar button and its gallery of nine list samples, and applies a sample to the list at
 * the caret. Each sample carries its CSS list type in a "listtype" attribute, and the handlers
 * read that and the sample's own ol or ul back instead of searching the table. Resting on a sample
 * changes the document inside the preview opened by the live item, while a click first closes that
 * preview and then runs the same code again.
 */
#include "qzeditcontext/listitems.h"

#include "htmldraw/document/docselection.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"

namespace qz {

namespace {

struct TListSample {
    const char16_t* Type;
    const char16_t* Tag;
};

constexpr TListSample kSamples[] = {
    { u"none", u"ul" },
    { u"circle", u"ul" },
    { u"disc", u"ul" },
    { u"square", u"ul" },
    { u"decimal", u"ol" },
    { u"lower-alpha", u"ol" },
    { u"lower-roman", u"ol" },
    { u"upper-alpha", u"ol" },
    { u"upper-roman", u"ol" },
};

} // namespace

bool TQzEditContextListStyle::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    if (auto* ed = dynamic_cast<THtmlEditor*>(E))
        if (TDocSelection* sel = ed->Selection(); sel && sel->CellMode)
            return false;
    return TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

plat::String TQzEditContextListStyle::Render()
{
    Id = u"list";
    FSubmenuClass = ItemClass<TQzEditContextList>();
    FDefaultSubmenuWidth = 300;
    return u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\""
        + EscapeAttributeValue(Localize(u"List style"))
        + u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
          u"d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/>"
          u"<circle x=\"2\" y=\"3\" r=\"1.4\" fill=\"windowtext\"/>"
          u"<circle x=\"2\" y=\"8.5\" r=\"1.4\" fill=\"windowtext\"/>"
          u"<circle x=\"2\" y=\"14\" r=\"1.4\" fill=\"windowtext\"/></svg></div>";
}

TQzEditorState* TQzEditContextListStyle::SaveState()
{
    THtmlEditor& ed = Editor();
    // Without a caret there is no snapshot, and a null FLastState also keeps BeginPreview from
    // taking one of the whole document.
    if (!ed.Current()) {
        FLastState.reset();
        return nullptr;
    }
    // A caret inside a list item gets the whole list as its snapshot, not just the item's block,
    // since a choice can change the list's own tag.
    if (auto* list = dynamic_cast<TElement*>(ed.Current()->UpTo({ u"ol", u"ul" }))) {
        FLastState = std::make_unique<TQzEditorState>(ed, list);
        return FLastState.get();
    }
    return TQzEditContextLiveItem::SaveState();
}

bool TQzEditContextListStyle::IsPreviewElement(TQzNode* Node) const
{
    return Node && !Node->GetAttribute(u"listtype").empty();
}

void TQzEditContextListStyle::OnSubmenuElementEnter(TElement* Sender)
{
    const plat::String type = Sender->GetAttribute(u"listtype");
    if (type.empty())
        return;
    MarkDocumentChanged();
    THtmlEditor& ed = Editor();
    // The kind comes from the sample's markup: "decimal" sits in an ol and passes "ol", while
    // "square" has no ol child and passes "ul".
    ed.SetListStyle(Sender->NodebyName(u"ol") ? u"ol" : u"ul", type);
    ed.Repaint();
}

void TQzEditContextListStyle::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!IsPreviewElement(Sender))
        return;
    // The preview goes back first, so that the choice is recorded as an
    // ordinary change: one undo step.
    HideSubmenu();
    // Sender is read again after the list is hidden, so hiding must leave the sample's element
    // alive.
    OnSubmenuElementEnter(Sender);
}

plat::String TQzEditContextList::Render()
{
    plat::String s;
    for (const TListSample& l : kSamples) {
        const plat::String tag = l.Tag;
        s += u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"" + plat::String(l.Type) + u"\"><"
            + tag + u" style=\"list-style-type: " + l.Type + u"\"><li>- - -</li><li>- - -</li><li>- - -</li></" + tag
            + u"></div>";
    }
    return s;
}

} // namespace qz
