#pragma once
// Comparing our layout with a recorded Chromium fixture. The layout tests
// supply the seam: a function that finds our box for a recorded element (or
// our line fragments for a recorded text), typically by walking our tree in
// document order beside the fixture's records, or by id. What it answers
// nothing for (nullopt) is not compared: elements our tree lacks (head,
// for one) and the cases where our engine deliberately differs, which the
// test lists beside the lookup.
//
//   EXPECT_TRUE(MatchesChromium(fixture, [&](const TElementRecord& r) {
//       return OurBorderBox(doc, r); // std::optional<TOracleBox>
//   }));

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "oracle/oraclefixture.h"

namespace qztest {

// Chromium lays out in 1/64 px and rounds ascent and descent to whole
// pixels: half a pixel covers both.
constexpr double OracleTolerance = 0.5;

using TElementBoxLookup = std::function<std::optional<TOracleBox>(const TElementRecord&)>;
using TTextFragmentLookup = std::function<std::optional<std::vector<TOracleBox>>(const TTextRecord&)>;

// Every element with a box whose border box the lookup gives must match
// Chromium's within Tolerance on x, y, width and height. Fails naming each
// element that does not ("div#a (element 7): x 10 expected, 12 found"),
// and fails when the lookup answered for no element at all.
testing::AssertionResult MatchesChromium(
    const TGeometryFixture& Fixture, const TElementBoxLookup& Lookup, double Tolerance = OracleTolerance);

// The same for the line fragments of texts: as many fragments, each within
// Tolerance.
testing::AssertionResult TextMatchesChromium(
    const TGeometryFixture& Fixture, const TTextFragmentLookup& Lookup, double Tolerance = OracleTolerance);

} // namespace qztest
