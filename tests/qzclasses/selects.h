#pragma once
// Test helpers: documents with selects and text areas on the measuring
// canvas in the box font (every glyph one em wide), hosted by a host that
// makes headless controls, and the elements by id.

#include <memory>

#include "classdocs.h"

namespace qz::test {

// Tests that start the forms unit for their length (and stop it after, so
// that every test of the program leaves the unit as it found it).
class TFormsUnitTest : public ::testing::Test {
protected:
    TClassesStarted Started;
};

// A parsed document at Px pixels, hosted by Host (nil: no host), laid out
// at 800 x 600.
inline std::unique_ptr<TQzDocument> FormDoc(plat::StringView Html, TQzDocumentHost* Host, int Px = 16,
    plat::StringView Css = u"")
{
    auto doc = MakeDoc(Html, BoxFontCss(Px) + plat::String(Css));
    doc->Control = Host;
    doc->CalcSize(800, 600);
    return doc;
}

template <class T> T& FieldById(TQzDocument& Doc, std::string_view Id)
{
    return dynamic_cast<T&>(ById(Doc, Id));
}

inline THeadlessComboBox& ComboOf(TSelectElement& S)
{
    return dynamic_cast<THeadlessComboBox&>(*S.Combo());
}

inline THeadlessListBox& ListOf(TSelectElement& S)
{
    return dynamic_cast<THeadlessListBox&>(S.ListBox()->Box());
}

// The intrinsic size of a field as "W x H".
inline std::string IntrinsicSize(TElement& E)
{
    int w = -1, h = -1;
    bool ratio = true;
    E.HasIntrinsicSize(w, h, ratio);
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace qz::test
