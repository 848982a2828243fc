#pragma once
// The fixtures that the oracle recorders (scripts/oracle/) write beside
// their HTML cases: Chromium's geometry of every element, and WeasyPrint's
// pages. Tests lay the same case out with our engine and compare
// (geometrycompare.h, pixeldiff.h); the fixtures are committed, so no test
// needs a browser.
//
//   tests/data/oracle/<suite>/<case>.html   + .json (+ .png)  geometry
//   tests/data/paging/<suite>/<case>.html   + .json           paging
//
// Lengths are CSS pixels of a viewport at device scale 1, y downwards, the
// viewport's top left corner (0, 0) with the page not scrolled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qztest {

// A fixture that cannot be read, does not hold what its kind must, or a
// record asked for that it lacks. The message names the file.
class EOracleFixture : public plat::Exception {
public:
    using Exception::Exception;
};

struct TOracleBox {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    double Right() const { return X + Width; }
    double Bottom() const { return Y + Height; }
    friend bool operator==(const TOracleBox&, const TOracleBox&) = default;
};

struct TOracleEdges {
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    double Left = 0;
};

// One element, in document order over all elements of the page (the root
// element is 0, head and its children included), as Chromium's parser built
// the tree. Our tree may be shaped otherwise around html, head and body:
// match by Id, or by tag and position (TGeometryFixture::ByTag), inside the
// body.
struct TElementRecord {
    int Index = -1;
    plat::String Tag; // lower case
    plat::String Id; // empty without one
    int Parent = -1; // the parent's Index; -1 for the root
    plat::String Display; // the computed display
    // getBoundingClientRect(): the border box (of a transformed box, the
    // bounds of its transformed outline; of a split inline, of all its
    // fragments). Zero for an element without a box.
    TOracleBox Border;
    // Computed margins, border widths and paddings; zero without a box.
    TOracleEdges Margin;
    TOracleEdges BorderWidths;
    TOracleEdges Padding;
    // The content box: the border box less borders and paddings. Not for
    // inline boxes or boxes under a transform.
    std::optional<TOracleBox> Content;
    // getClientRects() when the box has more than one fragment (an inline
    // split over lines), one border box each; else empty.
    std::vector<TOracleBox> Fragments;
    // scrollWidth and scrollHeight of a box whose content overflows it and
    // whose overflow is not visible.
    std::optional<TOracleBox> Scroll; // X, Y zero

    bool HasBox() const { return Display != u"none" && Display != u"contents"; }
    // "div#main", "p" (for messages).
    std::string Name() const;
};

// A text node that is not blank, with one fragment a line it lies on.
struct TTextRecord {
    int Parent = -1; // the element holding the text
    plat::String Text; // as written in the case, white space not collapsed
    std::vector<TOracleBox> Fragments;
};

// document.elementsFromPoint(X, Y): element indexes, topmost first.
struct THitRecord {
    double X = 0;
    double Y = 0;
    std::vector<int> Elements;
};

// What every fixture tells of itself: its file, the case file beside it
// that it was recorded from, and the engine that recorded it.
class TOracleFixtureFile {
public:
    const std::string& FileName() const { return FFileName; }
    std::string CaseFile() const;
    // The engine's name and version.
    const plat::String& Engine() const { return FEngine; }

protected:
    void SetHead(std::string FileName, std::string Case, plat::String Engine);

private:
    std::string FFileName;
    std::string FCase;
    plat::String FEngine;
};

class TGeometryFixture : public TOracleFixtureFile {
public:
    // Reads a fixture file. EOracleFixture when it cannot be read, is no
    // JSON, is not Chromium's or lacks a member its records need.
    static TGeometryFixture Load(const std::string& FileName);
    // The fixture of tests/data/oracle/<Suite>/<Case>.json.
    static TGeometryFixture LoadCase(std::string_view Suite, std::string_view Case);

    // The recorded screenshot (viewport-sized PNG); empty when the case
    // asked for none.
    std::string ScreenshotFile() const;

    int ViewportWidth() const { return FViewportWidth; }
    int ViewportHeight() const { return FViewportHeight; }
    // The root element's clientWidth: the viewport less any scroll bar.
    int ClientWidth() const { return FClientWidth; }
    // The scroll size of the page (at least the viewport).
    int DocumentWidth() const { return FDocumentWidth; }
    int DocumentHeight() const { return FDocumentHeight; }

    const std::vector<TElementRecord>& Elements() const { return FElements; }
    // EOracleFixture for an index no element has.
    const TElementRecord& Element(int Index) const;
    // nullptr when no element has the id.
    const TElementRecord* FindById(plat::StringView Id) const;
    // EOracleFixture when no element has the id.
    const TElementRecord& ById(plat::StringView Id) const;
    // The Nth (from 0) element with the tag in document order;
    // EOracleFixture when there are fewer.
    const TElementRecord& ByTag(plat::StringView Tag, int N = 0) const;
    // The elements whose parent is Index, in order.
    std::vector<const TElementRecord*> Children(int Index) const;
    // Whether the element is Ancestor or lies inside it.
    bool IsInside(int Index, int Ancestor) const;

    const std::vector<TTextRecord>& Texts() const { return FTexts; }
    const std::vector<THitRecord>& Hits() const { return FHits; }

private:
    std::string FScreenshot;
    int FViewportWidth = 0;
    int FViewportHeight = 0;
    int FClientWidth = 0;
    int FDocumentWidth = 0;
    int FDocumentHeight = 0;
    std::vector<TElementRecord> FElements;
    std::vector<TTextRecord> FTexts;
    std::vector<THitRecord> FHits;
};

// One page as WeasyPrint made it.
struct TPageRecord {
    int Number = 0; // from 1
    double Width = 0; // CSS pixels (96 per inch)
    double Height = 0;
    // The first words of the page's text in the order they were drawn
    // (running headers and footers included), at most as many as the case
    // asked for (8 unless it says otherwise).
    std::vector<plat::String> Words;
};

class TPagingFixture : public TOracleFixtureFile {
public:
    // EOracleFixture as for TGeometryFixture::Load; the page count must
    // agree with the pages listed.
    static TPagingFixture Load(const std::string& FileName);
    // The fixture of tests/data/paging/<Suite>/<Case>.json.
    static TPagingFixture LoadCase(std::string_view Suite, std::string_view Case);

    int PageCount() const { return static_cast<int>(FPages.size()); }
    const std::vector<TPageRecord>& Pages() const { return FPages; }
    // By number, from 1; EOracleFixture for a page there is not.
    const TPageRecord& Page(int Number) const;

private:
    std::vector<TPageRecord> FPages;
};

// The folder of the recorded suites of a kind: "oracle" (geometry) or
// "paging", under the test data folder.
std::string OracleSuiteFolder(std::string_view Kind, std::string_view Suite);
// The names of the cases of a suite that have a fixture (CASE for
// CASE.json), sorted; empty for a folder that does not exist. Made for
// testing::ValuesIn, so that every recorded case becomes a test.
std::vector<std::string> GeometryCases(std::string_view Suite);
std::vector<std::string> PagingCases(std::string_view Suite);

// The generated box font (scripts/oracle/make_box_font.py), family "QzBox".
std::string BoxFontFile();

} // namespace qztest
