#pragma once
// A tree view on the headless host whose cells read from a table of texts,
// and what its tests look at.

#include <gtest/gtest.h>

#include <map>

#include "htmlvtree/htmlvtree.h"
#include "platform/host/headless.h"

namespace qz::test {

struct TVTreeFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 800, 600);
    TQzVirtualTree Tree { &Host };
    // Texts by (root index, column); deeper nodes read "child <index>".
    std::map<std::pair<int, int>, plat::String> Cells;

    explicit TVTreeFixture(int Columns = 3, int Width = 100)
    {
        QzHtmlPanelEnsureStarted();
        Tree.SetBounds(0, 0, 500, 300);
        Tree.SetFont(u"DejaVu Sans", 9, 0xFF000000);
        for (int i = 0; i < Columns; ++i) {
            plat::TVirtualTreeColumn c;
            c.Text = u"Col" + plat::IntToStr(i);
            c.Width = Width;
            Tree.Columns.push_back(c);
        }
        Tree.OnGetText = [this](plat::TVirtualStringTree* T, plat::PVirtualNode N, plat::TColumnIndex C,
                             plat::TVSTTextType, plat::String& S) {
            if (T->GetNodeLevel(N) > 0) {
                S = u"child " + plat::IntToStr(int(N->Index));
                return;
            }
            auto it = Cells.find({ int(N->Index), C });
            S = it == Cells.end() ? plat::String() : it->second;
        };
        Tree.Styles().SetText(u"body {margin:0}");
        Tree.Loaded();
        Tree.SetParent(Form.get());
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Tree.Window()); }
    plat::PVirtualNode Root(int I) { return Tree.RootNode()->Children[size_t(I)].get(); }
    const plat::TBitmap32& Pixels() { return Tree.Window()->BackBuffer(); }
    // The colour in the middle of the cell's left part (away from text).
    uint32_t CellColor(int Node, int Column)
    {
        const plat::TRect r = Tree.GetDisplayRect(Root(Node), Column);
        return Pixels().Pixel(r.Right - 3, (r.Top + r.Bottom) / 2);
    }
    // Pixels that are not Background inside R.
    int Ink(const plat::TRect& R, uint32_t Background = 0xFFFFFFFF)
    {
        int n = 0;
        for (int y = std::max(R.Top, 0); y < std::min(R.Bottom, Pixels().Height()); ++y)
            for (int x = std::max(R.Left, 0); x < std::min(R.Right, Pixels().Width()); ++x)
                n += Pixels().Pixel(x, y) != Background;
        return n;
    }
};

} // namespace qz::test
