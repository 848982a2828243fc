#pragma once
// A toolbar on an editor of the headless host, and items that record
// what the toolbar tells them.

#include <string>
#include <vector>

#include "editortest.h"
#include "htmlpanel/floatwindow.h"
#include "qzeditcontext/qzeditcontext.h"

namespace qz::test {

// What the recording items were told, as "item:event:id" lines.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline std::string IdOf(TElement* E)
{
    return plat::StringToUTF8(E->GetAttribute(u"id"));
}

// Items that record their events; ids "a", "b" and a submenu of their own.
template <int N> class TRecordItem : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TRecordItem)
    std::string Name() const { return std::string(1, char('a' + N)); }
    plat::String Render() override
    {
        Id = plat::UTF8ToString(Name());
        return u"<div class=\"ecbutton\" id=\"" + Id + u"\">" + Id + u"</div>";
    }
    void OnClick(TElement* S, plat::TMouseButton, plat::TShiftState) override
    {
        Calls().push_back(Name() + ":click:" + IdOf(S));
    }
    void OnAnyClick(TElement* S, plat::TMouseButton, plat::TShiftState) override
    {
        Calls().push_back(Name() + ":any:" + IdOf(S));
    }
    void OnSubmenuClick(TElement* S, plat::TMouseButton, plat::TShiftState) override
    {
        Calls().push_back(Name() + ":subclick:" + IdOf(S));
    }
    void OnSubmenuElementEnter(TElement* S) override { Calls().push_back(Name() + ":subenter:" + IdOf(S)); }
    void OnElementEnter(TElement* S) override { Calls().push_back(Name() + ":enter:" + IdOf(S)); }
};

// The single item of a submenu: entries told apart by their own ids.
class TListItem : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TListItem)
    plat::String Render() override
    {
        return u"<div id=\"one\">one</div><div id=\"two\">two</div><div class=\"plain\">plain</div>";
    }
};

// Never shown.
class THiddenItem : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(THiddenItem)
    static bool IsApplicable(plat::TObject*, bool) { return false; }
    plat::String Render() override { return u"<i>hidden</i>"; }
};

struct TToolbarFixture : TEditorFixture {
    std::unique_ptr<TQzEditContextPanel> Bar;
    explicit TToolbarFixture(int W = 400)
        : TEditorFixture(W, 300)
    {
        QzHtmlPanelEnsureStarted();
        Calls().clear();
        Show(u"<p>first line here</p><p>second</p>");
        Bar = std::make_unique<TQzEditContextPanel>(Ed.get(), nullptr);
    }
    // The element of a toolbar document with the id.
    static TElement* ById(TQzEditContextPanel& P, const plat::String& Id)
    {
        for (TElement* e = P.Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    }
    void Click(TQzEditContextPanel& P, TElement* E) { P.OnElementClick(E, plat::mbLeft, {}); }
    void Select(const plat::String& From, int32_t FromPos, const plat::String& To, int32_t ToPos)
    {
        TDocSelection& s = *Ed->Selection();
        Ed->CarettoElement(Text(From), FromPos, true, false);
        s.SetStartElement(Text(From));
        s.StartPos = FromPos;
        s.SetEndElement(Text(To));
        s.EndPos = ToPos;
    }
};

} // namespace qz::test
