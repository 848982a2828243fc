#!/usr/bin/python3
"""Records Chromium's boxes of the elements with ids in the MathML corpus
(tests/data/mathml/corpus.json) into tests/data/mathml/chromium.json.

Each formula is shown in a page of its own at 26 px in the installed
OpenType math font (DejaVu Math TeX Gyre, of fonts-dejavu-extra), whose
size variants let operators stretch. Lengths are CSS pixels, y
downwards, relative to the math element's box (its left edge and the
baseline of its line). A token's box is its ink; tokens also get
"baseline": the bottom of their text's box less the descent of their font,
as the canvas measures it; "size" is the computed font size.

Run from the repository as scripts/oracle/record_mathml_chromium.py; needs
Debian's chromium (see README.md).
"""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import chromium_pipe  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "mathml")

PAGE = """<!DOCTYPE html>
<meta charset="utf-8">
<style>body { margin: 0; font-size: 26px; } p { margin: 40px; line-height: normal; }
math { font-family: "DejaVu Math TeX Gyre"; }
span.mark { display: inline-block; width: 0; height: 0; }</style>
<p><span class="mark" id="mark"></span>%s</p>
"""

MEASURE = """(() => {
  const math = document.querySelector('math');
  const m = math.getBoundingClientRect();
  const base = document.getElementById('mark').getBoundingClientRect().bottom;
  const ctx = document.createElement('canvas').getContext('2d');
  const tokens = new Set(['MI', 'MN', 'MO', 'MTEXT', 'MS']);
  const out = {};
  for (const e of math.querySelectorAll('[id]')) {
    const r = e.getBoundingClientRect();
    const rec = {left: r.left - m.left, right: r.right - m.left, top: r.top - base, bottom: r.bottom - base,
                 size: parseFloat(getComputedStyle(e).fontSize)};
    if (tokens.has(e.tagName.toUpperCase())) {
      const s = getComputedStyle(e);
      ctx.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
      // The box of a token is its ink; its text's box is the font's.
      const range = document.createRange();
      range.selectNodeContents(e);
      rec.baseline = range.getBoundingClientRect().bottom - base
        - ctx.measureText(e.textContent).fontBoundingBoxDescent;
    }
    for (const k in rec) rec[k] = Math.round(rec[k] * 1000) / 1000;
    out[e.id] = rec;
  }
  return out;
})()"""


def main():
    with open(os.path.join(ROOT, "corpus.json"), encoding="utf-8") as f:
        corpus = json.load(f)
    result = {}
    with chromium_pipe.Browser() as browser, tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "formula.html")
        for case in corpus:
            with open(page, "w", encoding="utf-8") as f:
                f.write(PAGE % case["peer"])
            browser.load("file://" + page, 800, 600)
            result[case["name"]] = browser.evaluate(MEASURE)
        version = chromium_pipe.version(browser.binary) if hasattr(browser, "binary") else ""
    with open(os.path.join(ROOT, "chromium.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1, sort_keys=True)
        f.write("\n")
    print(len(result), "formulas recorded with Chromium", version)


if __name__ == "__main__":
    main()
