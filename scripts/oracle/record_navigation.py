#!/usr/bin/env python3
"""Records where Chromium's contenteditable puts the caret after the
navigation keys (Home, End, Ctrl+Left/Right, Up, Down, Ctrl+Up/Down) on a
few pages with wrapped lines and mixed inline elements. The keys go in
through the DevTools protocol as a user's key presses; the selection is
read back.

Run from the repository's top folder; needs chromium. Writes
tests/data/editing/chromium_navigation.txt, one case a line:
name<TAB>block:offset, where block is the index of the caret's block among
the body's children and offset the number of characters of that block's
text before the caret.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

# The pages: a fixed font and width, so that lines wrap at the same words
# here and in the editor; no blanks between tags.
STYLE = "margin:8px;width:260px;font:16px 'DejaVu Sans';line-height:20px"
PAGES = {
    "wrapped": "<p>alpha beta gamma delta epsilon zeta eta theta iota kappa lambda</p>"
               "<p>short one</p>"
               "<p>mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega</p>",
    "inline": "<p>plain <b>bold words</b> and <i>italic <u>under</u></i> text end</p>"
              "<p>second <span style='font-size:24px'>big</span> para here</p>",
}

# name, page, block, offset the caret starts at (characters of the block's
# text before it), keys. Keep in step with tests/editor/htmledit.
CASES = [
    ("end of a wrapped line", "wrapped", 0, 2, "End"),
    ("home of a wrapped line", "wrapped", 0, 40, "Home"),
    ("end of the last line", "wrapped", 0, 60, "End"),
    ("down keeps x", "wrapped", 0, 8, "Down"),
    ("down into a short block", "wrapped", 0, 50, "Down Down"),
    ("up from the short block", "wrapped", 1, 5, "Up"),
    ("up at the first line", "wrapped", 0, 3, "Up"),
    ("ctrl right in a word", "wrapped", 0, 2, "ctrl+Right"),
    ("ctrl right at a word end", "wrapped", 0, 5, "ctrl+Right"),
    ("ctrl left in a word", "wrapped", 0, 8, "ctrl+Left"),
    ("ctrl left at a word start", "wrapped", 0, 6, "ctrl+Left"),
    ("ctrl left at a block start", "wrapped", 1, 0, "ctrl+Left"),
    ("ctrl right at a block end", "wrapped", 1, 9, "ctrl+Right"),
    ("ctrl down", "wrapped", 0, 8, "ctrl+Down"),
    ("ctrl up", "wrapped", 2, 8, "ctrl+Up"),
    ("ctrl right into bold", "inline", 0, 1, "ctrl+Right"),
    ("ctrl right over bold", "inline", 0, 6, "ctrl+Right ctrl+Right"),
    ("ctrl left out of italic", "inline", 0, 23, "ctrl+Left ctrl+Left"),
    ("end over inline elements", "inline", 0, 3, "End"),
    ("home over inline elements", "inline", 0, 30, "Home"),
    ("down over a big span", "inline", 1, 3, "Up Down"),
]

KEYS = {
    "Home": ("Home", 36), "End": ("End", 35), "Left": ("ArrowLeft", 37), "Up": ("ArrowUp", 38),
    "Right": ("ArrowRight", 39), "Down": ("ArrowDown", 40),
}

PLACE = r"""
(function (html, style, block, offset) {
  document.body.setAttribute('style', style);
  document.body.contentEditable = 'true';
  document.body.innerHTML = html;
  document.body.focus();
  const b = document.body.children[block];
  const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
  let left = offset, node = null;
  while (walker.nextNode()) {
    node = walker.currentNode;
    if (left <= node.data.length) break;
    left -= node.data.length;
  }
  const range = document.createRange();
  range.setStart(node, left);
  range.collapse(true);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  return true;
})
"""

READ = r"""
(function () {
  const sel = window.getSelection();
  const kids = Array.from(document.body.children);
  const block = kids.findIndex(k => k.contains(sel.focusNode));
  const range = document.createRange();
  range.setStart(kids[block], 0);
  range.setEnd(sel.focusNode, sel.focusOffset);
  return block + ':' + range.toString().length;
})()
"""


def press(c, key):
    mods = 0
    name = key
    if key.startswith("ctrl+"):
        mods, name = 2, key[5:]
    k, code = KEYS[name]
    base = {"key": k, "code": k, "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code, "modifiers": mods}
    c.page("Input.dispatchKeyEvent", dict(base, type="rawKeyDown"))
    c.page("Input.dispatchKeyEvent", dict(base, type="keyUp"))


def main():
    out = os.path.join("tests", "data", "editing", "chromium_navigation.txt")
    lines = []
    with Browser() as c:
        c.load("about:blank", 800, 600)
        for name, page, block, offset, keys in CASES:
            args = ",".join(repr(x) if isinstance(x, str) else str(x) for x in (PAGES[page], STYLE, block, offset))
            c.evaluate(PLACE + "(" + args + ")")
            for key in keys.split():
                press(c, key)
            lines.append(name + "\t" + c.evaluate(READ))
    with open(out, "w", encoding="utf-8") as f:
        f.write("# Recorded by scripts/oracle/record_navigation.py with %s.\n" % c.version)
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
