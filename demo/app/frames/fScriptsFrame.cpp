// The scripts page: the page's own script keeps a counter of the table
// rows selected by clicks; the rows, the select-all buttons and the picture
// chooser call the frame's published methods.

#include "app/frames/frames.h"
#include "htmldraw/element/element.h"
#include "htmlpanel/control.h"
#include "platform/typeinfo/rttiregister.h"

namespace qz {

class TScriptsFrame : public TPanelPageFrame {
public:
    using TPanelPageFrame::TPanelPageFrame;

    // Selects or unselects a row; answers the change of the count.
    int ToggleRow(TElement* Row)
    {
        if (!Row)
            return 0;
        const bool on = Row->StyleClass() != u"selected";
        Mark(Row, on);
        Changed();
        return on ? 1 : -1;
    }
    // Every row selected (or none); answers the count.
    int SelectAll(bool Value)
    {
        int n = 0;
        for (TElement* row : Rows()) {
            Mark(row, Value);
            ++n;
        }
        Changed();
        return Value ? n : 0;
    }
    void ShowCount(int Count)
    {
        if (TElement* e = ById(u"counter"))
            e->SetInnerText(plat::IntToStr(Count) + (Count == 1 ? u" row selected" : u" rows selected"));
        Changed();
    }
    void ShowPicture(int Index)
    {
        if (TElement* e = ById(u"picture"))
            e->SetInnerHTML(u"<img src=\"" + plat::IntToStr(Index) + u"\" style=\"background: #555; padding: 8px; "
                            u"border-radius: 6px; width: 48px; height: 48px\">");
        Changed();
    }

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Scripts</h3><p>The page below carries its own script: clicking a row selects it and the "
               u"script keeps count; the buttons select all rows or none; the links choose a picture.</p>";
    }
    plat::String PageStyles() const override
    {
        return u"body {font-family: 'Segoe UI'; font-size: 14px; margin: 10px} table {border-collapse: collapse; "
               u"width: 420px} td {border: 1px solid #ccc; padding: 4px 8px} tr {cursor: pointer} "
               u"tr.selected td {background: #369; color: white} .button {display: inline-block; padding: 4px 10px; "
               u"margin: 8px 6px 8px 0; border: 1px solid #888; border-radius: 3px; background: #eee; color: black; "
               u"text-decoration: none} #counter {font-weight: bold; color: #369}";
    }
    plat::String PageHTML() const override
    {
        plat::String s = u"<script type=\"text/zeradidez\">var count: integer; begin count := 0 end</script>"
                         u"<p id=\"counter\">0 rows selected</p><table>";
        const char16_t* const fruits[] = { u"Apples", u"Pears", u"Plums", u"Cherries", u"Grapes", u"Lemons" };
        int n = 0;
        for (const char16_t* f : fruits)
            s += u"<tr onclick=\"count := count + form.ToggleRow(this); form.ShowCount(count)\"><td>"
                + plat::IntToStr(++n) + u"</td><td>" + f + u"</td></tr>";
        s += u"</table><a class=\"button\" href=\"#\" onclick=\"count := form.SelectAll(true); form.ShowCount(count)\">"
             u"Select all</a><a class=\"button\" href=\"#\" onclick=\"count := form.SelectAll(false); "
             u"form.ShowCount(count)\">Select none</a>"
             u"<p>Choose a picture: ";
        for (int i = 0; i < 6; ++i)
            s += u"<a href=\"#\" onclick=\"form.ShowPicture(" + plat::IntToStr(i) + u")\">" + plat::IntToStr(i + 1)
                + u"</a> ";
        return s + u"</p><div id=\"picture\"></div>";
    }
    void CreateControls() override
    {
        QzPanel1.Images = [](int Index) { return SideBarIcon(Index); };
        TPanelPageFrame::CreateControls();
    }

private:
    TElement* ById(plat::StringView Id)
    {
        TQzDocument* doc = QzPanel1.Document();
        for (TQzNode* n = doc ? doc->NextNode() : nullptr; n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    }
    std::vector<TElement*> Rows()
    {
        std::vector<TElement*> rows;
        TQzDocument* doc = QzPanel1.Document();
        for (TQzNode* n = doc ? doc->NextNode() : nullptr; n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == u"tr")
                rows.push_back(e);
        return rows;
    }
    void Mark(TElement* Row, bool On)
    {
        Row->SetStyleClass(On ? u"selected" : u"");
        RestyleTree(*Row);
    }
    void Changed()
    {
        if (TQzDocument* doc = QzPanel1.Document()) {
            doc->RecalcStyles();
            doc->SetNeedRecalc(true);
        }
        QzPanel1.Repaint();
    }
};

void fScriptsFrameStartup()
{
    static const bool described = [] {
        plat::RegisterClass<TScriptsFrame>(u"TScriptsFrame")
            .Method(u"ToggleRow", &TScriptsFrame::ToggleRow, { u"Row" })
            .Method(u"SelectAll", &TScriptsFrame::SelectAll, { u"Value" })
            .Method(u"ShowCount", &TScriptsFrame::ShowCount, { u"Count" })
            .Method(u"ShowPicture", &TScriptsFrame::ShowPicture, { u"Index" });
        return true;
    }();
    (void)described;
    RegisterFrame(
        [](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TScriptsFrame>(H); },
        u"Scripts", 10);
}

} // namespace qz
