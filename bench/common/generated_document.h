/*
 * Builds one HTML page in memory: a fixed head, then numbered div blocks until the text is long
 * enough, then a fixed tail. All random choices draw from one engine with a fixed seed, so a build
 * gives the same page for the same target on every run. The draws form a single sequence, so
 * adding, removing or moving one changes everything generated after it.
 */
#pragma once
// The generated HTML document the markup benchmarks read: a page shaped like
// real ones, a head with style and script, then many articles with links,
// images, lists, tables, forms, comments, quoted and unquoted attributes,
// references and non-ASCII text, grown to about `targetBytes` of UTF-8.

#include <iterator>
#include <random>
#include <string>

namespace benchdoc {

// The target is a lower bound: the size is checked only before a block, so the last block may pass
// it, and the tail comes on top. A target of 0 gives just head and tail.
inline std::string MakeDocument(size_t targetBytes)
{
    // The standard fixes this engine's output but not that of its distributions, hence the plain
    // remainders below.
    std::mt19937 rng(2024);
    auto pick = [&](auto& items) -> const char* { return items[rng() % std::size(items)]; };
    // Entries go in unescaped, also into quoted values and the unquoted tag links, so a new one
    // must hold no raw quote, blank or angle bracket. The split literals end a hex escape before a
    // letter that would otherwise be read as another hex digit.
    static const char* const words[] = { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
        "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "magna", "aliqua", "caf&eacute;", "na&iuml;ve",
        "&amp;", "&mdash;", "&#8212;", "&#x2013;", "&nbsp;", "&lt;code&gt;",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\xBC\xD0\xB8\xD1\x80", "\xE4\xB8\xAD\xE6\x96\x87",
        "\xC3\xBC"
        "ber",
        "stra\xC3\x9F"
        "e",
        "2024", "&quot;quoted&quot;", "x&lt;y" };
    static const char* const classes[]
        = { "post", "meta", "nav-item", "btn btn-primary", "col-md-6", "hidden-xs", "text-muted", "card" };
    // Joins n words with single blanks, one draw per word.
    auto sentence = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            s += pick(words);
        }
        return s;
    };
    std::string doc = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=viewport content=\"width=device-width, initial-scale=1\">\n"
                      "<title>Generated page</title>\n<link rel=stylesheet href=\"/css/site.css?v=3\">\n"
                      "<style>\nbody { margin: 0; font: 14px/1.4 sans-serif }\n.nav > li + li { color: #333 }\n"
                      "</style>\n<script type=\"text/javascript\">\nvar items = [1, 2, 3];\n"
                      "if (items.length < 4 && window.x) { document.write(\"<div>\" + items + \"</div>\"); }\n"
                      "</script>\n</head>\n<body class=\"home page\">\n";
    for (int id = 1; doc.size() < targetBytes; ++id) {
        const std::string n = std::to_string(id);
        doc += "<div class=\"" + std::string(pick(classes)) + "\" id=\"post-" + n + "\" data-id=" + n + ">\n";
        doc += "  <h2><a href=\"/posts/" + n + "?ref=home&amp;page=2\" title='" + sentence(3) + "'>" + sentence(5)
            + "</a></h2>\n";
        doc += "  <p class=meta>By <span class=\"author\">" + sentence(2) + "</span> &middot; <time datetime=\"2024-01-"
            + n.substr(0, 1) + "\">" + sentence(2) + "</time></p>\n";
        // The start value is drawn once, giving 1 to 3 paragraphs, each of 40 to 79 picked words.
        for (int k = int(rng() % 3) + 1; k > 0; --k)
            doc += "  <p>" + sentence(20 + int(rng() % 40)) + " <b>" + sentence(2) + "</b> <em>" + sentence(3)
                + "</em> " + sentence(15) + ".</p>\n";
        doc += "  <img src=\"/img/" + n + ".jpg\" alt=\"" + sentence(3) + "\" width=640 height=480>\n";
        // The optional parts depend on the block number, not on a draw: block 12 has a list and a
        // comment, block 15 a list and a table, and block 420 is the first with all four.
        if (id % 3 == 0) {
            doc += "  <ul class=\"list\">\n";
            for (int k = 0; k < 4; ++k)
                doc += "    <li><a href=/tags/" + std::string(pick(words)) + ">" + sentence(2) + "</a></li>\n";
            doc += "  </ul>\n";
        }
        if (id % 5 == 0) {
            doc += "  <table class=\"data\" border=0 cellpadding=2>\n";
            for (int r = 0; r < 3; ++r)
                doc += "    <tr><td>" + sentence(1) + "</td><td align=right>" + std::to_string(rng() % 1000)
                    + "</td><td>" + sentence(2) + "</td></tr>\n";
            doc += "  </table>\n";
        }
        if (id % 7 == 0)
            doc += "  <form action=\"/search\" method=get><input type=text name=q value=\"" + sentence(1)
                + "\"><input type=checkbox checked disabled><button type=submit>Go</button></form>\n";
        if (id % 4 == 0)
            doc += "  <!-- post " + n + " end -->\n";
        // Closes the div opened at the top of the block, so optional parts must be added before
        // it.
        doc += "  <br/>\n</div>\n";
    }
    doc += "<script>track(\"page\");</script>\n</body>\n</html>\n";
    return doc;
}

} // namespace benchdoc
