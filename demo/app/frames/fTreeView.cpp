// The tree page: a tree view whose cells are HTML, its root nodes read from
// XML that the page keeps in a hidden list: each child of the XML's root
// is a row, its attributes f1, f2 and f3 the three columns.

#include "app/frames/pages.h"

namespace qz {

TTreeFrame::~TTreeFrame()
{
    // The nodes point into the XML: the tree goes first.
    Tree.reset();
    TreeData.reset();
}

plat::String TTreeFrame::Introduction() const
{
    return u"<h3>Tree view with HTML cells</h3><p>Every cell of this tree is a small HTML document: "
           u"pictures, colours, links. The rows come from XML data kept with the page.</p>";
}

void TTreeFrame::TreeGetText(plat::TVirtualStringTree*, plat::PVirtualNode Node, plat::TColumnIndex Column,
    plat::TVSTTextType TextType, plat::String& CellText)
{
    if (TextType == plat::ttStatic || Column < 0 || Column > 2)
        return;
    if (auto* x = static_cast<TQzXMLNode*>(Node->Data))
        CellText = x->GetAttribute(Column == 0 ? u"f1" : Column == 1 ? u"f2" : u"f3");
}

void TTreeFrame::Loaded()
{
    plat::String text;
    for (const plat::String& line : TreeXML)
        text += line + u"\r\n";
    TreeData = std::make_unique<TQzXMLNode>(text);
    Tree->Clear();
    {
        // The update bracket ends whatever happens.
        struct TEndUpdate {
            TQzVirtualTree& T;
            ~TEndUpdate() { T.EndUpdate(); }
        };
        Tree->BeginUpdate();
        TEndUpdate end { *Tree };
        for (int i = 0; i < TreeData->Count(); ++i)
            Tree->AddChild(nullptr, TreeData->GetNode(i));
    }
    Tree->UpdateVerticalScrollBar();
}

void TTreeFrame::CreateControls()
{
    // Rows in the hidden list: an icon and a name, a coloured state, a
    // link.
    struct TRow {
        int Image;
        const char16_t *Name, *Note, *State, *Colour;
    };
    const TRow rows[] = { { 0, u"Canvas", u"painting without a panel", u"done", u"#080" },
        { 1, u"Label", u"captions in <i>HTML</i>", u"done", u"#080" },
        { 5, u"Tree", u"cells in <b>HTML</b>", u"in work", u"#c60" },
        { 6, u"Map", u"SVG with hover styles", u"done", u"#080" },
        { 7, u"Panel", u"the whole viewer", u"review", u"#06c" },
        { 9, u"Metro", u"tiles that move", u"in work", u"#c60" },
        { 10, u"Scripts", u"pages that compute", u"planned", u"#888" } };
    // Attribute values are XML: markup inside them is escaped.
    auto esc = [](plat::String s) {
        plat::String r;
        for (char16_t c : s)
            r += c == u'<' ? plat::String(u"&lt;") : c == u'>' ? plat::String(u"&gt;") : c == u'"' ? plat::String(u"&quot;") : plat::String(1, c);
        return r;
    };
    TreeXML.clear();
    TreeXML.push_back(u"<rows>");
    for (const TRow& r : rows)
        TreeXML.push_back(u"<row f1=\"" + esc(u"<img src=\"" + plat::IntToStr(r.Image)
                                             + u"\" style=\"background: #555; border-radius: 3px; vertical-align: "
                                               u"middle\"> <b>"
                                             + r.Name + u"</b>")
            + u"\" f2=\"" + esc(r.Note) + u"\" f3=\""
            + esc(u"<span style=\"color: " + plat::String(r.Colour) + u"\">" + r.State + u"</span>") + u"\"/>");

    TreeXML.push_back(u"</rows>");

    Tree = std::make_unique<TQzVirtualTree>(&FHost);
    Tree->Images = [](int Index) { return SideBarIcon(Index); };
    const char16_t* const heads[] = { u"Page", u"What it shows", u"State" };
    const int widths[] = { 180, 300, 120 };
    for (int i = 0; i < 3; ++i) {
        plat::TVirtualTreeColumn c;
        c.Text = heads[i];
        c.Width = widths[i];
        Tree->Columns.push_back(c);
    }
    Tree->HeaderOptions.Include(plat::hoVisible);
    Tree->OnGetText = [this](plat::TVirtualStringTree* S, plat::PVirtualNode N, plat::TColumnIndex C,
                          plat::TVSTTextType T, plat::String& Text) { TreeGetText(S, N, C, T, Text); };
    Tree->Styles().SetText(u"body {margin: 0; font: 13px sans-serif}");
    Tree->SetBounds(10, 10, 620, 300);
    Tree->Loaded();
    Tree->SetParent(FWindow.get());
    Loaded();
}

void TTreeFrame::Arrange(const plat::TRect& Area)
{
    Tree->SetBounds(Area.Left + 10, Area.Top + 10, std::max(1, Area.Width() - 20), std::max(1, Area.Height() - 20));
}

void fTreeViewStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TTreeFrame>(H); },
        u"Tree", 5);
}

} // namespace qz
