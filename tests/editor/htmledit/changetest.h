#pragma once
// A table case for commands that change the page: the page, the caret or
// selection, the change and the body it should give; the change must be one
// undo step that gives back the page byte for byte.

#include <functional>

#include "editortest.h"

namespace qz::test {

inline plat::String Body(TEditorFixture& F)
{
    const plat::String h = F.Html();
    const size_t a = h.find(u"<body>"), b = h.rfind(u"</body>");
    return a == plat::String::npos || b == plat::String::npos ? h : h.substr(a + 6, b - a - 6);
}

inline std::string U8(const plat::String& S) { return plat::StringToUTF8(S); }

struct TChangeCase {
    const char* Name;
    const char16_t* Page;
    // The caret's text and position; with To, the selection runs from
    // there to To's position.
    const char16_t* From;
    int FromPos;
    const char16_t* To;
    int ToPos;
    std::function<void(TEditorFixture&)> Change;
    // nullptr: the page does not change and no undo step is left.
    const char16_t* Want;
};

// Each change is one undo step that gives back the page byte for byte.
inline void Check(const TChangeCase& c)
{
    TEditorFixture f;
    f.Show(c.Page);
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(c.From), c.FromPos, true, false);
    if (c.To) {
        TDocSelection& s = *f.Ed->Selection();
        s.SetStartElement(f.Text(c.From));
        s.StartPos = c.FromPos;
        s.SetEndElement(f.Text(c.To));
        s.EndPos = c.ToPos;
    }
    c.Change(f);
    if (!c.Want) {
        EXPECT_EQ(U8(f.Html()), U8(before)) << c.Name;
        EXPECT_FALSE(f.Ed->CanUndo()) << c.Name;
        return;
    }
    EXPECT_EQ(U8(Body(f)), U8(plat::String(c.Want) + u"\r\n")) << c.Name;
    ASSERT_TRUE(f.Ed->CanUndo()) << c.Name;
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before)) << c.Name;
}


} // namespace qz::test
