#!/usr/bin/env python3
"""Records what Chromium's contenteditable does for the editing cases that
the editor's own rules leave open or mend: the caret is put into a text,
one execCommand runs, and the body's blocks are read back.

Run from the repository's top folder; needs chromium. Writes
tests/data/editing/chromium_edits.txt, one case a line:
name<TAB>blocks, where blocks are the body's children as tag:text joined
by "|" (the text with no-break spaces as spaces, trimmed);
tests/data/editing/chromium_formatting.txt for the inline formatting
commands run over a selection: name<TAB>the body's inner HTML; the same
file holds the formats set at a collapsed caret and then typed (the
pending cases), read back the same way.

Characters typed at a link's end go to tests/data/editing/chromium_typing.txt,
name<TAB>the body's inner HTML.

Pastes followed by a typed letter go to
tests/data/editing/chromium_pastes.txt, name<TAB>text: the body's text
with the letter where the caret was left (no-break spaces as spaces),
which says where the caret ends whatever blocks the paste made.
Pastes whose loose text has blanks beside inline content or blocks go to
tests/data/editing/chromium_paste_blanks.txt, name<TAB>the body's
rendered text (innerText), its line breaks as "|": which blanks show.

The inserted elements (rules, images) go to
tests/data/editing/chromium_inserts.txt, name<TAB>tree, where the tree is
the body's content with every element as <tag>...</tag> and no
attributes, texts as they stand (no-break spaces as spaces), the
whitespace-only texts left out.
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

# name, body HTML, the selection's start text and 1-based position, its
# end text and the position one past its last character, command. Keep in
# step with tests/editor/htmledit/formatting_test.cpp.
FORMAT_CASES = [
    ("bold inside a text", "<p>abcdef</p>", "abc", 3, "abc", 5, "bold"),
    ("bold across elements", "<p>ab<i>cd</i>ef</p>", "ab", 2, "ef", 2, "bold"),
    ("bold inside bold", "<p><b>abc</b></p>", "abc", 1, "abc", 4, "bold"),
    ("bold off in the middle", "<p><b>abcdef</b></p>", "abc", 3, "abc", 5, "bold"),
    ("bold off to the last character", "<p><b>abcdef</b></p>", "abc", 2, "abc", 6, "bold"),
    ("bold off on the second text of a b", "<p><b>one<span>two</span></b></p>", "two", 1, "two", 4, "bold"),
    ("strong counts as b", "<p><strong>abc</strong></p>", "abc", 1, "abc", 4, "bold"),
    ("bold off where a style sets it", '<p style="font-weight: bold">abc</p>', "abc", 2, "abc", 3, "bold"),
    ("line-through off where a style sets it", '<p style="text-decoration: line-through">abc</p>', "abc", 1,
     "abc", 3, "strikeThrough"),
    ("italic", "<p>abc</p>", "abc", 1, "abc", 4, "italic"),
    ("underline", "<p>abc</p>", "abc", 1, "abc", 4, "underline"),
    ("superscript replaces subscript", "<p>a<sub>bc</sub></p>", "bc", 1, "bc", 3, "superscript"),
]

FORMAT_SCRIPT = r"""
(function (html, from, fromPos, to, toPos, cmd) {
  document.body.contentEditable = 'true';
  document.body.innerHTML = html;
  document.body.focus();
  const find = function (start) {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode())
      if (walker.currentNode.data.startsWith(start)) return walker.currentNode;
    return null;
  };
  const range = document.createRange();
  range.setStart(find(from), fromPos - 1);
  range.setEnd(find(to), toPos - 1);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  document.execCommand(cmd, false, null);
  return document.body.innerHTML;
})
"""

# name, body HTML, caret text, 1-based caret position, the commands run at
# the collapsed caret, the text typed after them. Keep in step with
# tests/editor/htmledit/formatting_test.cpp.
PENDING_CASES = [
    ("pending bold", "<p>ab. cd</p>", "ab", 4, ["bold"], "xyz"),
    ("pending bold and italic", "<p>ab. cd</p>", "ab", 4, ["bold", "italic"], "xyz"),
    ("pending bold off inside bold", "<p><b>ab. cd</b></p>", "ab", 4, ["bold"], "xyz"),
]

# name, body HTML, caret text, 1-based caret position, the text typed
# there. Keep in step with tests/editor/htmledit/typing_test.cpp.
TYPING_CASES = [
    ("type at a link's end", '<p><a href="u">link</a></p>', "link", 5, "s"),
    ("type at a link's end before a text", '<p><a href="u">link</a> rest</p>', "link", 5, "st"),
    ("type at a link's end before a bold text", '<p><a href="u">link</a><b>bold</b></p>', "link", 5, "s"),
    ("type at a bold link's end", '<p><a href="u"><b>link</b></a> rest</p>', "link", 5, "s"),
    ("type at a link's end before a break", '<p><a href="u">link</a><br>next</p>', "link", 5, "s"),
    ("type between two links", '<p><a href="u">one</a><a href="v">two</a></p>', "one", 4, "s"),
]

# The body holds the case's HTML, editable and focused, with the caret in
# the first text that starts with `at`, before its character `pos` (from 1).
CARET_AT = r"""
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
"""

PENDING_SCRIPT = "(function (html, at, pos, cmds, typed) {" + CARET_AT + r"""
  for (const c of cmds) document.execCommand(c, false, null);
  for (const ch of typed) document.execCommand('insertText', false, ch);
  return document.body.innerHTML;
})
"""

# name, body HTML, caret text, caret position, command, its value.
INSERT_CASES = [
    ("rule in a word's middle", "<p>abcd</p>", "abcd", 3, "insertHorizontalRule", ""),
    ("rule at a word's end", "<p>ab cd</p>", "ab", 6, "insertHorizontalRule", ""),
    ("rule at a paragraph's start", "<p>x</p><p>ab</p>", "ab", 1, "insertHorizontalRule", ""),
    ("rule at the second text of a paragraph", "<p><b>ab</b>cd</p>", "cd", 1, "insertHorizontalRule", ""),
    ("image in a word's middle", "<p>abcd</p>", "abcd", 3, "insertImage", "p.png"),
    ("image at a text's start", "<p>ab</p>", "ab", 1, "insertImage", "p.png"),
    ("image at a text's end", "<p>ab</p>", "ab", 3, "insertImage", "p.png"),
]

# Each fragment pasted at a paragraph's start, middle and end, and at a
# list item's, then "Z" typed. Keep in step with
# tests/editor/htmledit/outsidehtml_test.cpp.
PASTE_FRAGMENTS = [
    ("text", "x y"),
    ("a paragraph", "<p>abc</p>"),
    ("two paragraphs", "<p>a</p><p>b</p>"),
    ("a box of paragraphs", "<div><p>a</p><p>b</p></div>"),
]
PASTE_PLACES = [
    ("a paragraph", "<p>first</p>"),
    ("an item", "<ul><li>first</li></ul>"),
]
PASTE_AT = [("start", 1), ("middle", 4), ("end", 6)]

# Blanks beside the loose text of a fragment with blocks: where a blank
# stands before or after inline content it shows, where it faces a block it
# does not. Name, body HTML, caret text, caret position, fragment. Keep in
# step with tests/editor/htmledit/outsidehtml_test.cpp.
BLANK_PASTES = [
    ("a blank before bold in a pasted paragraph", "<p>first</p>", "first", 4, "<p>with <b>bold</b> it</p><p>b</p>"),
    ("a blank before inline content at the fragment's start", "<p>first</p>", "first", 4, "lead <b>x</b><p>b</p>"),
    ("a blank after inline content at the fragment's end", "<table><tbody><tr><td>cell</td></tr></tbody></table>",
     "cell", 3, "<p>a</p><b>bold</b> it"),
    ("blanks facing blocks", "<p>first</p>", "first", 4, "x <p>b</p> y"),
]

BLANK_SCRIPT = "(function (html, at, pos, value) {" + CARET_AT + r"""
  document.execCommand('insertHTML', false, value);
  return document.body.innerText.replace(/\u00a0/g, ' ').split(/\n+/).join('|');
})
"""

PASTE_SCRIPT = "(function (html, at, pos, value) {" + CARET_AT + r"""
  document.execCommand('insertHTML', false, value);
  document.execCommand('insertText', false, 'Z');
  return document.body.textContent.replace(/\u00a0/g, ' ');
})
"""

TREE_SCRIPT = "(function (html, at, pos, cmd, value) {" + CARET_AT + r"""
  document.execCommand(cmd, false, value);
  function tree(n) {
    let s = '';
    for (const c of n.childNodes) {
      if (c.nodeType === 3) {
        if (c.data.trim() !== '') s += c.data.replace(/\u00a0/g, ' ');
      } else if (c.nodeType === 1) {
        const t = c.tagName.toLowerCase();
        s += '<' + t + '>' + tree(c) + '</' + t + '>';
      }
    }
    return s;
  }
  return tree(document.body);
})
"""

SCRIPT = "(function (html, at, pos, cmd, value) {" + CARET_AT + r"""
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
        formatted = []
        for name, html, start, start_pos, end, end_pos, cmd in FORMAT_CASES:
            args = ",".join(repr(x) if isinstance(x, str) else str(x)
                            for x in (html, start, start_pos, end, end_pos, cmd))
            formatted.append(name + "\t" + c.evaluate(FORMAT_SCRIPT + "(" + args + ")"))
        for name, html, at, pos, cmds, typed in PENDING_CASES:
            args = ",".join((repr(html), repr(at), str(pos), repr(cmds), repr(typed)))
            formatted.append(name + "\t" + c.evaluate(PENDING_SCRIPT + "(" + args + ")"))
        typed = []
        for name, html, at, pos, text in TYPING_CASES:
            args = ",".join((repr(html), repr(at), str(pos), "[]", repr(text)))
            typed.append(name + "\t" + c.evaluate(PENDING_SCRIPT + "(" + args + ")"))
        inserts = []
        for name, html, at, pos, cmd, value in INSERT_CASES:
            args = ",".join(repr(x) if isinstance(x, str) else str(x) for x in (html, at, pos, cmd, value))
            inserts.append(name + "\t" + c.evaluate(TREE_SCRIPT + "(" + args + ")"))
        pastes = []
        for what, fragment in PASTE_FRAGMENTS:
            for place, html in PASTE_PLACES:
                for where, pos in PASTE_AT:
                    args = ",".join((repr(html), repr("first"), str(pos), repr(fragment)))
                    pastes.append(what + " at " + place + "'s " + where + "\t" + c.evaluate(PASTE_SCRIPT + "(" + args + ")"))
        blanks = []
        for name, html, at, pos, fragment in BLANK_PASTES:
            args = ",".join((repr(html), repr(at), str(pos), repr(fragment)))
            blanks.append(name + "\t" + c.evaluate(BLANK_SCRIPT + "(" + args + ")"))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join("tests", "data", "editing", "chromium_formatting.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(formatted) + "\n")
    with open(os.path.join("tests", "data", "editing", "chromium_inserts.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(inserts) + "\n")
    with open(os.path.join("tests", "data", "editing", "chromium_typing.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(typed) + "\n")
    with open(os.path.join("tests", "data", "editing", "chromium_pastes.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(pastes) + "\n")
    with open(os.path.join("tests", "data", "editing", "chromium_paste_blanks.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(blanks) + "\n")


if __name__ == "__main__":
    main()
