/*
 * Checks our layout against a recorded fixture. Both public functions walk the fixture's records,
 * ask the caller's lookup for our boxes and pass each pair to SameBox, which writes the
 * differences to a stream shared by the whole run. Records the lookup has no answer for are
 * skipped before they are counted. Verdict then turns the two counters and the stream into one
 * test result.
 */
#include "oracle/geometrycompare.h"

#include <cmath>
#include <sstream>

namespace qztest {

namespace {

// Adds a line to Out for each side of Found that is off Expected by more
// than Tolerance; true when none is.
bool SameBox(const std::string& Label, const TOracleBox& Expected, const TOracleBox& Found, double Tolerance,
    std::ostringstream& Out)
{
    struct Side {
        const char* Name;
        double Expected, Found;
    } sides[] = {
        { "x", Expected.X, Found.X },
        { "y", Expected.Y, Found.Y },
        { "width", Expected.Width, Found.Width },
        { "height", Expected.Height, Found.Height },
    };
    bool same = true;
    for (const Side& s : sides)
        // Written so that a NaN from our side is a difference, not a match.
        if (!(std::fabs(s.Found - s.Expected) <= Tolerance)) {
            Out << "\n  " << Label << ": " << s.Name << " " << s.Expected << " expected, " << s.Found << " found";
            same = false;
        }
    return same;
}

testing::AssertionResult Verdict(
    const TGeometryFixture& Fixture, int Compared, int Failed, const std::ostringstream& Out)
{
    // Must come first: with nothing compared Failed is 0 as well, so a lookup that finds nothing
    // would otherwise pass.
    if (Compared == 0)
        return testing::AssertionFailure() << Fixture.FileName() << ": the lookup gave nothing to compare";
    if (Failed == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << Fixture.FileName() << ": " << Failed << " of " << Compared
                                       << " differ from Chromium" << Out.str();
}

} // namespace

testing::AssertionResult MatchesChromium(
    const TGeometryFixture& Fixture, const TElementBoxLookup& Lookup, double Tolerance)
{
    std::ostringstream out;
    int compared = 0, failed = 0;
    for (const TElementRecord& e : Fixture.Elements()) {
        if (!e.HasBox())
            continue;
        std::optional<TOracleBox> ours = Lookup(e);
        if (!ours)
            continue;
        ++compared;
        const std::string label = e.Name() + " (element " + std::to_string(e.Index) + ")";
        // Adds one for each element that differs, not for each side: a box off in both x and width
        // writes two lines but counts once.
        failed += !SameBox(label, e.Border, *ours, Tolerance, out);
    }
    return Verdict(Fixture, compared, failed, out);
}

testing::AssertionResult TextMatchesChromium(
    const TGeometryFixture& Fixture, const TTextFragmentLookup& Lookup, double Tolerance)
{
    std::ostringstream out;
    int compared = 0, failed = 0;
    for (size_t t = 0; t < Fixture.Texts().size(); ++t) {
        const TTextRecord& text = Fixture.Texts()[t];
        std::optional<std::vector<TOracleBox>> ours = Lookup(text);
        if (!ours)
            continue;
        ++compared;
        const std::string label = "text " + std::to_string(t) + " in " + Fixture.Element(text.Parent).Name();
        // The loop below uses one index for both lists, so they must be equally long; a text with
        // another number of lines fails here as a whole.
        if (ours->size() != text.Fragments.size()) {
            out << "\n  " << label << ": " << text.Fragments.size() << " lines expected, " << ours->size() << " found";
            ++failed;
            continue;
        }
        bool same = true;
        // With &= SameBox still runs after a mismatch, so the message names every line that is
        // off; && would stop at the first.
        for (size_t i = 0; i < ours->size(); ++i)
            same &= SameBox(label + " line " + std::to_string(i + 1), text.Fragments[i], (*ours)[i], Tolerance, out);
        failed += !same;
    }
    return Verdict(Fixture, compared, failed, out);
}

} // namespace qztest
