#pragma once
// The debug output: lines of text for whoever watches the process, from any
// thread. Each line goes to the log sink, one call at a time; the default
// sink writes it to standard error in UTF-8. Tests capture the lines:
//
//     plat::TLogCapture log;
//     ... code that reports ...
//     EXPECT_EQ(log.Lines(), std::vector<plat::String>{ u"QzAnimationThread: boom" });

#include <functional>
#include <mutex>
#include <vector>

#include "platform/text/ustring.h"

namespace plat {

using TLogSink = std::function<void(const String& line)>;

void DebugOutput(StringView line);
// Replaces the sink (nullptr: lines go nowhere) and gives back the previous
// one. A sink must not write to the debug output itself.
TLogSink SetLogSink(TLogSink sink);

// Collects the lines written while it lives, in place of the previous sink,
// which it puts back at the end.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::vector<String> Lines() const;

private:
    mutable std::mutex FLock;
    std::vector<String> FLines;
    TLogSink FPrevious;
};

} // namespace plat
