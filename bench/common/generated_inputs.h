#pragma once
// The generated JSON, XML and CSS documents the benchmarks read, as UTF-8
// (the way files come): each exercises every construct its reader knows,
// with non-ASCII text and references, shaped like real data.

#include <cstdio>
#include <string>

namespace benchdoc {

// About 8 MB: records with every token kind, strings with escapes and
// non-ASCII text, integers and floats, nested arrays and objects, indented
// as JSON writers usually indent.
inline std::string MakeJSONDocument()
{
    std::string s = "[\n";
    char buf[512];
    for (int i = 0; i < 26000; ++i) {
        std::snprintf(buf, sizeof buf,
            "%s  {\n    \"id\": %d,\n    \"name\": \"Item number %d\",\n    \"price\": %d.%02d,\n"
            "    \"ratio\": -%d.%de-%d,\n    \"active\": %s,\n    \"owner\": null,\n"
            "    \"tags\": [\"red\", \"green\", \"blue \\u00e9\\u4e2d\"],\n"
            "    \"note\": \"Line one\\nLine two \\\"quoted\\\" caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 and a longer tail "
            "of "
            "plain text to copy\",\n"
            "    \"size\": {\"w\": %d, \"h\": %d, \"unit\": \"px\"},\n    \"history\": [[1, 2], [3, 4.5], []]\n  }",
            i ? ",\n" : "", i, i, i % 1000, i % 100, i % 7 + 1, i % 997, i % 9, i % 2 ? "true" : "false", i % 640,
            i % 480);
        s += buf;
    }
    s += "\n]\n";
    return s;
}

// About 4 MB: records with attributes, text with references and non-ASCII
// characters, comments and empty elements, indented.
inline std::string MakeXMLDocument()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
    char buf[640];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(buf, sizeof buf,
            "  <item id=\"i%d\" price=\"%d.%02d\" kind=\"%s\">\n"
            "    <name>Item number %d &amp; friends</name>\n"
            "    <note>caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 a longer line of plain text to copy, %d &lt; %d</note>\n"
            "    <!-- entry %d -->\n"
            "    <tags><tag>red</tag><tag>green</tag><empty/></tags>\n"
            "  </item>\n",
            i, i % 1000, i % 100, i % 3 ? "plain" : "special", i, i, i + 1, i);
        s += buf;
    }
    s += "</catalog>\n";
    return s;
}

// `rules` rules of varied, realistic CSS. Heavy sheets add shorthands that
// compile into many longhands, calc() lengths, media blocks and key frames.
inline std::string MakeStyleSheet(int rules, bool heavy)
{
    std::string s;
    for (int i = 0; i < rules;) {
        const std::string n = std::to_string(i);
        s += ".card-" + n + " > .title, #main .item-" + n + ":hover a[href^=\"http\"] {\n";
        s += "  color: #336699; display: block; width: " + n + "px; opacity: .5;\n";
        if (heavy) {
            s += "  margin: 0 auto " + n + "px; padding: 1.5em 2em .25rem;\n";
            s += "  font: italic bold 12px/1.4 \"Segoe UI\", Arial, sans-serif;\n";
            s += "  background: url(img/bg" + n + ".png) no-repeat 50% 0 rgb(0, 0, 0);\n";
            s += "  border: 1px solid #ccc !important; border-radius: 4px / 2px;\n";
            s += "  height: calc(100% - " + n + "px); text-decoration: underline red;\n";
        }
        s += "}\n";
        ++i;
        if (heavy && i % 10 == 0) {
            s += "@media screen and (max-width: 600px) { .col-" + n + " { width: 50vw; flex: 1 1 auto } }\n";
            s += "@keyframes k" + n + " { from { opacity: 0 } to { opacity: 1 } }\n";
            i += 3;
        }
    }
    return s;
}

} // namespace benchdoc
