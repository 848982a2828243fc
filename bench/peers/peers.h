#pragma once
// The parsers the peer benchmark sets side by side. Each entry reads one
// document from its UTF-8 bytes into a full tree and frees the tree again,
// all inside Read; Prepare runs once per process before any timing (library
// start-up, process-wide tables), so that the first timed parse measures the
// parse and the heap, not one-off set-up.

#include <string>
#include <vector>

namespace peers {

struct TParser {
    const char* Work; // "html", "json", "xml", "css"
    const char* Name;
    bool Ours;
    void (*Prepare)();
    // Returns a number that depends on the tree (nodes, members ...), so that
    // no work can be left out, and checks that the tree was built.
    size_t (*Read)(const std::string& Bytes);
};

std::vector<TParser> HtmlParsers();
std::vector<TParser> JsonParsers();
std::vector<TParser> XmlParsers();
std::vector<TParser> CssParsers();

} // namespace peers
