#pragma once
// HTML from outside the document (a paste, a drop, a toolbar's fragment):
// the cleaning it gets before it reaches the tree, and the tag comparison
// that tells formatting the caret already has.

#include "platform/text/ustring.h"

namespace qz {

// A and B name the same formatting: "em" and "cite" are "i", "strong" is
// "b", "strike" and "del" are "s", "ins" is "u"; letter case aside.
bool SameFormatTag(plat::StringView A, plat::StringView B);

// Another program's HTML made fit to live in the edited page: what could
// run code (scripts, "on" attributes, addresses that run script), load or
// embed another page (frames, objects, plug-ins, style sheets, base
// addresses, refreshes) or reach out of the editing area (style sheets for
// the whole page, fixed or absolute boxes, styles that load or run
// something) goes; comments and a document's head go; the text, the
// formatting, the tables and the lists stay. The result is HTML text.
plat::String CleanOutsideHtml(const plat::String& Html);

// Another program's style sheet made fit for the edited page by the same
// rules: statements and at-rules that load something or style more than
// the page's content (imports, fonts, the printed page) go, and every rule
// keeps the declarations a style attribute would keep; a rule left with
// none goes. Comments go. The rules are written one to a line.
plat::String CleanOutsideStyleSheet(plat::StringView Css);

} // namespace qz
