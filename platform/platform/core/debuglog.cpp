/*
 * Passes lines of text from any thread to one replaceable sink, kept with its lock in a shared
 * TLog made on first use. TLogCapture swaps its own sink in and puts the old one back at its end,
 * so nested captures must end in reverse order.
 */
#include "platform/core/debuglog.h"

#include <cstdio>

namespace plat {

namespace {

void WriteToStderr(const String& line)
{
    const std::string text = StringToUTF8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

struct TLog {
    std::mutex Lock; // held while the sink runs, so lines never interleave
    TLogSink Sink = WriteToStderr;
};

// Never freed: threads may still report while the process ends.
TLog& Log()
{
    static TLog* log = new TLog;
    return *log;
}

} // namespace

void DebugOutput(StringView line)
{
    TLog& log = Log();
    const String text(line);
    std::lock_guard<std::mutex> g(log.Lock);
    if (log.Sink)
        log.Sink(text);
}

TLogSink SetLogSink(TLogSink sink)
{
    TLog& log = Log();
    std::lock_guard<std::mutex> g(log.Lock);
    TLogSink previous = std::move(log.Sink);
    log.Sink = std::move(sink);
    return previous;
}

TLogCapture::TLogCapture()
    : FPrevious(SetLogSink([this](const String& line) {
        std::lock_guard<std::mutex> g(FLock);
        FLines.push_back(line);
    }))
{
}

TLogCapture::~TLogCapture()
{
    // Takes the log's lock and so waits for a running sink call; no line reaches this object once
    // its members go.
    SetLogSink(std::move(FPrevious));
}

std::vector<String> TLogCapture::Lines() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FLines;
}

} // namespace plat
