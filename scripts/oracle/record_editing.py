#!/usr/bin/env python3
"""Records what Chromium's contenteditable does for the editing cases that
the editor's own rules leave open or mend: the caret is put into a text,
one execCommand runs, and the body's blocks are read back.

Run from the repository's top folder; needs chromium. Writes
tests/data/editing/chromium_edits.txt, one case a line:
name<TAB>blocks, where blocks are the body's children as tag:text joined
by "|" (the text with no-break spaces as spaces, trimmed).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

# name, body HTML, the text the caret goes into (its start), 1-based
# caret position, command. Keep in step with tests/editor/htmledit.
CASES = [
    ("delete before a table", "<p>ab</p><table><tbody><tr><td>c</td></tr></tbody></table>", "ab", 3, "forwardDelete"),
    ("delete joins paragraphs", "<p>ab</p><p>cd</p>", "ab", 3, "forwardDelete"),
    ("delete at a cell's end", "<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", "c", 2, "forwardDelete"),
    ("backspace at the document start", "<p>ab</p><p>cd</p>", "ab", 1, "delete"),
    ("backspace joins paragraphs", "<p>ab</p><p>cd</p>", "cd", 1, "delete"),
    ("backspace at a cell's start", "<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", "d", 1, "delete"),
    ("enter splits", "<p>ab</p>", "ab", 2, "insertParagraph"),
    ("enter in a heading's middle", "<h1>ab</h1>", "ab", 2, "insertParagraph"),
    ("soft break", "<p>abcd</p>", "abcd", 3, "insertLineBreak"),
    ("delete before a list", "<p>ab</p><ul><li>cd</li></ul>", "ab", 3, "forwardDelete"),
    ("delete before an empty item", "<p>ab</p><ul><li><br></li></ul><p>z</p>", "ab", 3, "forwardDelete"),
    ("delete between two lists", "<ul><li>a</li></ul><ul><li>b</li></ul>", "a", 2, "forwardDelete"),
    ("delete the only bold letter", "<p><b>x</b></p>", "x", 1, "forwardDelete"),
    ("backspace at a first item", "<p>z</p><ul><li>a</li><li>b</li></ul>", "a", 1, "delete"),
    ("backspace at an only item", "<p>z</p><ul><li>a</li></ul>", "a", 1, "delete"),
    ("backspace at a nested first item", "<ul><li>a<ul><li>b</li></ul></li></ul>", "b", 1, "delete"),
    # Pasting HTML (the value is the fragment).
    ("paste a paragraph into a paragraph", "<p>first</p>", "first", 4, "insertHTML", "<p>abc</p>"),
    ("paste two paragraphs into a paragraph", "<p>first</p>", "first", 4, "insertHTML", "<p>a</p><p>b</p>"),
    ("paste items outside a list", "<p>first</p>", "first", 4, "insertHTML", "<li>a</li><li>b</li>"),
    ("paste a table into a paragraph", "<p>first</p>", "first", 4, "insertHTML", "<table><tbody><tr><td>t</td></tr></tbody></table>"),
    ("paste two paragraphs into an empty one", "<p>a</p><p><br></p>", "a", 2, "insertHTML", "<p>x</p><p>y</p>"),
]

SCRIPT = r"""
(function (html, at, pos, cmd, value) {
  document.body.contentEditable = 'true';
  document.body.innerHTML = html;
  document.body.focus();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let node = null;
  while (walker.nextNode())
    if (walker.currentNode.data.startsWith(at)) { node = walker.currentNode; break; }
  const range = document.createRange();
  range.setStart(node, pos - 1);
  range.collapse(true);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  if (cmd === 'insertHTML' && at === 'a' && pos === 2) {
    // The empty paragraph after the text.
    range.setStart(document.body.lastChild, 0);
    range.collapse(true);
    sel.removeAllRanges();
    sel.addRange(range);
  }
  document.execCommand(cmd, false, value || null);
  return Array.from(document.body.children).map(
    e => e.tagName.toLowerCase() + ':' + e.textContent.replace(/\u00a0/g, ' ').trim()).join('|');
})
"""


def main():
    out = os.path.join("tests", "data", "editing", "chromium_edits.txt")
    lines = []
    with Browser() as c:
        c.load("about:blank", 800, 600)
        for name, html, at, pos, cmd, *value in CASES:
            args = ",".join(repr(x) if isinstance(x, str) else str(x) for x in (html, at, pos, cmd, *value))
            blocks = c.evaluate(SCRIPT + "(" + args + ")")
            lines.append(name + "\t" + blocks)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
