/*
 * Keeps a script unit's name, warnings, line table and breakpoints, and cuts single lines out of
 * its text. MarkLine has to record a line as code before AddBreakPoint accepts it. Breakpoints
 * live in a map of their own and are merged with the line table only in the copy that
 * GetLinesAttributes returns.
 */
#include "qzscriptparse/scriptunit.h"

namespace qz {

void TQzScriptUnit::SetScriptUnitName(StringView Name)
{
    FUnitName = String(Name);
    fUnitNameLower = plat::LowerCase(Name);
}

void TQzScriptUnit::AddWarning(StringView AMessage, int ASourceLine, int ASourcePos, int AEndPos, TQzWarningType AType)
{
    FWarnings.push_back({ String(AMessage), ASourceLine, ASourcePos, AEndPos, AType });
}

String TQzScriptUnit::GetLine(int Line) const
{
    if (Line < 0)
        return String();
    int n = 0;
    size_t start = 0;
    const size_t len = UnitText.size();
    for (size_t i = 0; i <= len; ++i) {
        const bool end = i == len;
        const char16_t c = end ? 0 : UnitText[i];
        if (end || c == u'\r' || c == u'\n') {
            if (n == Line)
                return UnitText.substr(start, i - start);
            if (end)
                break;
            if (c == u'\r' && i + 1 < len && UnitText[i + 1] == u'\n')
                ++i;
            ++n;
            start = i + 1;
        }
    }
    return String();
}

void TQzScriptUnit::MarkLine(int Line, uint8_t Value)
{
    if (Line < 0)
        return;
    if (size_t(Line) >= fCodeLines.size())
        fCodeLines.resize(size_t(Line) + 100, 0);
    fCodeLines[size_t(Line)] = Value;
}

bool TQzScriptUnit::HasCodeAt(int Line) const
{
    return Line >= 0 && size_t(Line) < fCodeLines.size() && fCodeLines[size_t(Line)] == claCode;
}

std::vector<uint8_t> TQzScriptUnit::GetLinesAttributes() const
{
    // Works on a copy because HasCodeAt compares for exactly claCode; a code line with a
    // breakpoint reads 3 here but stays 1 in the table.
    std::vector<uint8_t> r = fCodeLines;
    for (const auto& [line, bp] : fBreakpoints)
        if (line >= 0 && size_t(line) < r.size())
            r[size_t(line)] |= claBreakpoint;
    return r;
}

TQzBreakpoint* TQzScriptUnit::AddBreakPoint(int ALine, int APassCount, StringView ACondition)
{
    if (HasBreakpointAt(ALine) || !HasCodeAt(ALine))
        return nullptr;
    auto bp = std::make_unique<TQzBreakpoint>();
    bp->ScriptUnitName = FUnitName;
    bp->Line = ALine;
    bp->PassCount = APassCount;
    bp->Condition = String(ACondition);
    // The map keeps ownership; the returned pointer is valid until the breakpoint is removed or
    // the unit destroyed.
    TQzBreakpoint* r = bp.get();
    fBreakpoints[ALine] = std::move(bp);
    return r;
}

void TQzScriptUnit::RemoveBreakpoint(int ALine)
{
    fBreakpoints.erase(ALine);
}

void TQzScriptUnit::ToggleBreakpoint(int ALine)
{
    // Toggling off and on again loses the old condition and pass count.
    if (HasBreakpointAt(ALine))
        RemoveBreakpoint(ALine);
    else
        AddBreakPoint(ALine, 0, u"");
}

TQzBreakpoint* TQzScriptUnit::GetBreakpointAt(int ALine) const
{
    auto it = fBreakpoints.find(ALine);
    return it == fBreakpoints.end() ? nullptr : it->second.get();
}

} // namespace qz
