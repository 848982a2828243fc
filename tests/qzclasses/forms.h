#pragma once
// Form documents for the tests of the forms unit: parsed with the unit
// started, laid out and painted on the logging canvas (which also logs the
// canvas's check box, radio and button glyphs), with a host or without,
// and a script adapter that records the events run.

#include "classdocs.h"

namespace qz::test {

class TFormLogCanvas : public TPaintLogCanvas {
public:
    void DrawCheck(const plat::TRectF& R, int32_t, bool Checked, bool, bool, bool) override
    {
        Add("DrawCheck", Box(R) + (Checked ? " checked" : ""));
    }
    void DrawRadio(const plat::TRectF& R, int32_t, bool Checked, bool, bool, bool) override
    {
        Add("DrawRadio", Box(R) + (Checked ? " checked" : ""));
    }
    void DrawButton(const plat::TRectF& R, int32_t, bool, bool, bool, bool) override { Add("DrawButton", Box(R)); }
};

class FormsTest : public ::testing::Test {
protected:
    ~FormsTest() override
    {
        if (Doc)
            Doc->SetScriptAdapter(nullptr);
        Doc.reset();
    }

    // Parses Html (in the box font at 20 px), with Host as the document's
    // host (nil: none), lays it out for 800 x 600 and paints it once.
    TQzDocument& Make(plat::StringView Html, TQzDocumentHost* Host, plat::StringView Css = u"")
    {
        if (Doc)
            Doc->SetScriptAdapter(nullptr);
        Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TFormLogCanvas>());
        Doc->ParseStyles(BoxFontCss() + plat::String(Css));
        Doc->Control = Host;
        Doc->SetScriptAdapter(&Adapter);
        Doc->Parse(plat::String(Html));
        Layout();
        return *Doc;
    }
    void Layout()
    {
        Doc->CalcSize(800, 600);
        Paint(*Doc);
    }
    // A press and a release of the left button at the document point.
    void Click(float X, float Y)
    {
        const int x = int(X), y = int(Y);
        Doc->OnMouseDown(x, y, true, { plat::ssLeft });
        Doc->OnMouseDown(x, y, false, {});
    }
    // Clicks the middle of the element's first line rectangle.
    void ClickOn(const char* Id)
    {
        TElement& e = ById(*Doc, Id);
        const plat::TRectF r = e.Rects(0);
        Click(e.RealLeft() + (r.Left + r.Right) / 2, e.RealTop() + (r.Top + r.Bottom) / 2);
    }
    TInputElement& Input(const char* Id) { return dynamic_cast<TInputElement&>(ById(*Doc, Id)); }
    static bool HasPC(TElement& E, TCSSPseudoClass P)
    {
        return E.Style() && (E.Style()->CurrentPC & (uint32_t(1) << unsigned(P))) != 0;
    }
    // The events run since the last call, as "<id> <event>".
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (const std::string& c : Adapter.Calls)
            if (c.compare(0, 4, "run ") == 0) {
                const size_t end = c.find(' ', c.find(' ', 4) + 1);
                out.push_back(c.substr(4, end - 4));
            }
        Adapter.Calls.clear();
        return out;
    }

    TClassesStarted Started;
    TQzDocumentHost Host;
    TRecordingAdapter Adapter;
    std::unique_ptr<TQzDocument> Doc;
};

} // namespace qz::test
