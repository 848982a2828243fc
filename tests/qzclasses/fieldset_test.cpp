#include "classes.h"

namespace qz::test {
namespace {

using Log = TPaintLogCanvas;

class FieldSet : public ::testing::Test {
protected:
    TClassesStarted Started;
};

TEST_F(FieldSet, Explore)
{
    auto doc = PaintDoc(u"<div style=\"height:30px\"></div><fieldset id=f style=\"margin-left:40px\"><legend id=l style=\"border:1px solid red\">Name</legend>text</fieldset>");
    Paint(*doc);
    for (auto& s : Log::Log) std::cout << s << "\n";
    TElement& l = ById(*doc, "l");
    TElement& f = ById(*doc, "f");
    std::cout << Box(DocRect(f)) << " legend " << Box(DocRect(l)) << " w " << l.CalcWidth() << "\n";
}

} // namespace
} // namespace qz::test
