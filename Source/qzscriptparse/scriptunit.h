#pragma once
// One source unit of a script: its name, text, the per-line table of what
// the lines hold (the debugger's stoppable lines), its breakpoints and the
// warnings found while compiling it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "qzscriptparse/scripttypes.h"

namespace qz {

enum TQzWarningType : uint8_t { swtError, swtWarning, swtHint };

struct TQzScriptWarning {
    String Message;
    int SourceLine = 0;
    int SourcePos = 0;
    int EndPos = 0;
    TQzWarningType WarningType = swtWarning;
};

class TQzBreakpoint {
public:
    String ScriptID;
    String ScriptUnitName;
    int Line = 0;
    int PassCount = 0;
    int Counter = 0;
    String Condition;
    String LogMessage;
};

// Line attribute values.
enum : uint8_t { claCode = 1, claBreakpoint = 2 };

class TQzScriptUnit {
public:
    explicit TQzScriptUnit(StringView Name = u"") { SetScriptUnitName(Name); }

    const String& ScriptUnitName() const { return FUnitName; }
    const String& UnitNameLower() const { return fUnitNameLower; }
    void SetScriptUnitName(StringView Name);

    bool Processed = false;
    String UnitText;

    const std::vector<TQzScriptWarning>& Warnings() const { return FWarnings; }
    void AddWarning(StringView AMessage, int ASourceLine, int ASourcePos, int AEndPos, TQzWarningType AType);

    // The line at a 0-based index (CR LF, CR or LF end lines); "" outside.
    String GetLine(int Line) const;

    // Writes a line attribute (replacing the old one); the table grows to
    // the line + 100 entries.
    void MarkLine(int Line, uint8_t Value);
    bool HasCodeAt(int Line) const;
    std::vector<uint8_t> GetLinesAttributes() const;
    size_t CodeLineCount() const { return fCodeLines.size(); }

    // nullptr when the line has a breakpoint already or holds no code.
    TQzBreakpoint* AddBreakPoint(int ALine, int APassCount, StringView ACondition);
    void RemoveBreakpoint(int ALine);
    void ToggleBreakpoint(int ALine);
    bool HasBreakpointAt(int ALine) const { return fBreakpoints.count(ALine) != 0; }
    TQzBreakpoint* GetBreakpointAt(int ALine) const;
    int BreakpointCount() const { return int(fBreakpoints.size()); }

private:
    String FUnitName;
    String fUnitNameLower;
    std::vector<uint8_t> fCodeLines;
    std::map<int, std::unique_ptr<TQzBreakpoint>> fBreakpoints;
    std::vector<TQzScriptWarning> FWarnings;
};

} // namespace qz
