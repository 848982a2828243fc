#include <functional>
#include <gtest/gtest.h>

#include "qzcanvas/svgwriter.h"

using namespace qz;

TEST(SVGWriter, PathCommandsLeaveOutRepeatedLetters)
{
    struct Case {
        std::function<void(TQzSVGWriter&)> write;
        const char16_t* text;
    } cases[] = {
        { [](TQzSVGWriter& w) { w.Move(10, 20).LineTo(30, 40).LineTo(50, 60); }, u"M10 20 30 40 50 60" },
        { [](TQzSVGWriter& w) { w.HRel(5).HRel(7); }, u"h5 7 " },
        { [](TQzSVGWriter& w) { w.LineRel(3, 0).LineRel(0, -2).LineRel(1.23456, 2); }, u"h3 v-2 l1.2346 2 " },
        { [](TQzSVGWriter& w) { w.MoveRel(1, 2).MoveRel(3, 4); }, u"m1 2 m3 4 " }, // a second move keeps its letter
        { [](TQzSVGWriter& w) { w.Move(0, 0).Move(1.005, 2); }, u"M0 0M1 2" },
        { [](TQzSVGWriter& w) { w.Arc(10, 5, 0, false, true, 20, 0).Arc(10, 5, 0, true, false, 0, 0); },
            u"A10 5 0 0 1 20 0 10 5 0 1 0 0 0 " },
        // Literal text in between makes the next command write its letter.
        { [](TQzSVGWriter& w) { w.HRel(1).s(u"|").HRel(2); }, u"h1 |h2 " },
        { [](TQzSVGWriter& w) { w.h(1).V(2).VRel(3).Z().Z(); }, u"H1 V2 v3 z" },
        { [](TQzSVGWriter& w) { w.F(1.23456).s(u" ").F(2).s(u" ").F(-0.5).s(u" ").FS(0.00004); }, u"1.235 2 -.5 0 " },
    };
    for (const Case& c : cases) {
        TQzSVGWriter w(16);
        EXPECT_TRUE(w.Empty());
        c.write(w);
        EXPECT_EQ(w.AsString(), c.text);
    }
}
