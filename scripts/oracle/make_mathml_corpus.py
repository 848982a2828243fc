#!/usr/bin/python3
"""Writes tests/data/mathml/corpus.json: the formulas whose box relations
MathJax and Chromium are asked about, each with the relations to check.

Elements of interest carry ids. "relations" holds "kind a b" items
separated by ";":
  above, below   baseline of a above / below that of b (tokens)
  higher, lower  bottom of a above bottom of b / top of a below top of b
  smaller        a's font is smaller than b's
  over           a stands over b (a's bottom at most b's top, with slack)
  covers         a's box holds b's
  leftof         a's right edge at most b's left edge (with slack)
  reaches        a is at least nine tenths as high as b
  centred        a and b share a vertical centre line (within slack)
An "mfenced" with id F is shown to the browsers as a row whose fences are
stretchy operators F.open and F.close (browsers no longer read mfenced).

Same output on every run; run it from the repository as
scripts/oracle/make_mathml_corpus.py.
"""

import json
import os
import re

cases = []


def peer_form(mathml):
    """The formula as the browsers are shown it: fenced groups as rows."""
    def row(m):
        attrs = dict(re.findall(r"(\w+)='([^']*)'", m.group(1)))
        ident = attrs.get("id", "f")
        return ("<mrow id='%s'><mo id='%s.open' stretchy='true'>%s</mo>%s<mo id='%s.close' stretchy='true'>%s</mo>"
                "</mrow>" % (ident, ident, attrs.get("open", "("), m.group(2), ident, attrs.get("close", ")")))
    return re.sub(r"<mfenced([^>]*)>(.*?)</mfenced>", row, mathml, flags=re.S)


def add(name, mathml, relations):
    m = "<math>" + mathml + "</math>"
    cases.append({"name": name, "mathml": m, "peer": peer_form(m),
                  "relations": ";".join(" ".join(r) for r in relations)})


TOKENS = ["<mi>x</mi>", "<mi>y</mi>", "<mn>2</mn>", "<mi>ab</mi>", "<mi>e</mi>"]
SCRIPTS = ["<mn>2</mn>", "<mi>n</mi>", "<mi>k</mi>", "<mn>10</mn>"]


def with_id(token, ident):
    return token.replace(">", " id='%s'>" % ident, 1)


# Superscripts and subscripts on token bases.
i = 0
for b in TOKENS:
    for s in SCRIPTS[:2]:
        i += 1
        add("sup%02d" % i, "<msup>%s%s</msup>" % (with_id(b, "b"), with_id(s, "s")),
            [["above", "s", "b"], ["higher", "s", "b"], ["smaller", "s", "b"], ["leftof", "b", "s"]])
        add("sub%02d" % i, "<msub>%s%s</msub>" % (with_id(b, "b"), with_id(s, "s")),
            [["below", "s", "b"], ["lower", "s", "b"], ["smaller", "s", "b"], ["leftof", "b", "s"]])
for j, (b, sub, sup) in enumerate([("x", "i", "2"), ("a", "n", "k"), ("e", "0", "1"), ("y", "j", "n"),
                                   ("z", "k", "3"), ("b", "1", "m")]):
    add("subsup%02d" % (j + 1),
        "<msubsup><mi id='b'>%s</mi><mi id='sub'>%s</mi><mi id='sup'>%s</mi></msubsup>" % (b, sub, sup),
        [["above", "sup", "b"], ["below", "sub", "b"], ["above", "sup", "sub"], ["smaller", "sup", "b"],
         ["smaller", "sub", "b"], ["leftof", "b", "sup"], ["leftof", "b", "sub"]])

# Nested scripts: a script of a script is smaller again.
for j, (outer, inner) in enumerate([("msup", "msup"), ("msup", "msub"), ("msub", "msup"), ("msub", "msub"),
                                    ("msup", "msup"), ("msub", "msub")]):
    base = "<mi id='b'>%s</mi>" % "xyzwuv"[j]
    add("nested%02d" % (j + 1),
        "<%s>%s<%s><mi id='s'>n</mi><mn id='t'>2</mn></%s></%s>" % (outer, base, inner, inner, outer),
        [["smaller", "s", "b"], ["leftof", "b", "s"], ["leftof", "s", "t"],
         ["above" if outer == "msup" else "below", "s", "b"]]
        + ([["above", "t", "s"]] if inner == "msup" else []))

# Fractions.
NUMS = ["<mi id='n'>a</mi>", "<mn id='n'>1</mn>", "<mrow id='n'><mi>x</mi><mo>+</mo><mn>1</mn></mrow>",
        "<msup id='n'><mi>x</mi><mn>2</mn></msup>"]
DENS = ["<mi id='d'>b</mi>", "<mn id='d'>2</mn>", "<mrow id='d'><mi>y</mi><mo>-</mo><mn>1</mn></mrow>"]
j = 0
for n in NUMS:
    for d in DENS:
        j += 1
        add("frac%02d" % j, "<mfrac id='f'>%s%s</mfrac>" % (n, d),
            [["over", "n", "d"], ["covers", "f", "n"], ["covers", "f", "d"], ["centred", "n", "d"]])
add("frac13", "<mfrac><mfrac id='n'><mi>a</mi><mi>b</mi></mfrac><mi id='d'>c</mi></mfrac>",
    [["over", "n", "d"], ["centred", "n", "d"]])
add("frac14", "<mfrac><mi id='n'>a</mi><mfrac id='d'><mi>b</mi><mi>c</mi></mfrac></mfrac>",
    [["over", "n", "d"], ["centred", "n", "d"]])
add("frac15", "<mi id='x'>x</mi><mo>=</mo><mfrac id='f'><mn>1</mn><mn>2</mn></mfrac>",
    [["leftof", "x", "f"], ["higher", "x", "f"]])

# Radicals.
RADICANDS = ["<mi id='b'>x</mi>", "<mn id='b'>2</mn>", "<mrow id='b'><mi>a</mi><mo>+</mo><mi>b</mi></mrow>",
             "<mfrac id='b'><mi>a</mi><mi>b</mi></mfrac>", "<msup id='b'><mi>x</mi><mn>2</mn></msup>",
             "<mrow id='b'><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo><mn>1</mn></mrow>",
             "<msqrt id='b'><mi>y</mi></msqrt>", "<mi id='b'>abc</mi>"]
for j, r in enumerate(RADICANDS):
    add("sqrt%02d" % (j + 1), "<msqrt id='r'>%s</msqrt>" % r, [["covers", "r", "b"]])
for j, (b, n) in enumerate([("x", "3"), ("y", "n"), ("2", "3"), ("ab", "4"), ("z", "10"), ("x", "k")]):
    add("root%02d" % (j + 1), "<mroot id='r'><mi id='b'>%s</mi><mn id='i'>%s</mn></mroot>" % (b, n),
        [["covers", "r", "b"], ["smaller", "i", "b"], ["leftof", "i", "b"], ["higher", "i", "b"]])

# Fences around tall content.
TALL = ["<mfrac id='c'><mi>a</mi><mi>b</mi></mfrac>",
        "<mfrac id='c'><mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow><mn>2</mn></mfrac>",
        "<mfrac id='c'><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>c</mi></mfrac>",
        "<mtable id='c'><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr>"
        "<mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable>",
        "<msqrt id='c'><mfrac><mi>x</mi><mi>y</mi></mfrac></msqrt>"]
j = 0
for open_, close in [("(", ")"), ("[", "]")]:
    for t in TALL:
        j += 1
        add("fence%02d" % j, "<mfenced id='f' open='%s' close='%s'>%s</mfenced>" % (open_, close, t),
            [["reaches", "f.open", "c"], ["reaches", "f.close", "c"], ["leftof", "f.open", "c"],
             ["leftof", "c", "f.close"]])

# Matrices.
def matrix(rows, cols, cell):
    out = "<mtable id='m'>"
    for r in range(rows):
        out += "<mtr>"
        for c in range(cols):
            out += "<mtd id='c%d%d'>%s</mtd>" % (r, c, cell(r, c))
        out += "</mtr>"
    return out + "</mtable>"


MATRICES = [
    (2, 2, lambda r, c: "<mi>%s</mi>" % "abcd"[2 * r + c]),
    (3, 3, lambda r, c: "<mn>%d</mn>" % (3 * r + c)),
    (2, 3, lambda r, c: "<mi>%s</mi>" % ("x" * (c + 1))),
    (3, 2, lambda r, c: "<mfrac><mn>1</mn><mn>%d</mn></mfrac>" % (r + 2) if c else "<mi>a</mi>"),
    (2, 2, lambda r, c: "<msup><mi>x</mi><mn>%d</mn></msup>" % (r + c)),
    (2, 2, lambda r, c: "<mn>%s</mn>" % ("1" if r == c else "100")),
    (3, 3, lambda r, c: "<mi>%s</mi>" % ("x" if r == c else "0")),
    (2, 4, lambda r, c: "<mn>%d</mn>" % (r * 10 + c)),
]
for j, (rows, cols, cell) in enumerate(MATRICES):
    rel = [["leftof", "c00", "c01"], ["over", "c00", "c10"], ["centred", "c00", "c10"], ["covers", "m", "c00"],
           ["covers", "m", "c%d%d" % (rows - 1, cols - 1)]]
    add("matrix%02d" % (j + 1), matrix(rows, cols, cell), rel)

# Accents.
ACCENTS = [("\u00AF", "true"), ("\u2192", "true"), ("^", "true"), ("~", "true"), ("\u02D9", "true"),
           ("\u00AF", "false"), ("\u2190", "true"), ("\u02C7", "true")]
for j, (a, acc) in enumerate(ACCENTS):
    add("accent%02d" % (j + 1), "<mover accent='%s'><mi id='b'>%s</mi><mo id='a'>%s</mo></mover>"
        % (acc, "xyab"[j % 4] if j % 3 else "AB", a), [["over", "a", "b"]])

# Limits.
LIMITS = [("munderover", "\u2211", "i=1", "n"), ("munderover", "\u220F", "k=0", "m"),
          ("munderover", "\u222B", "0", "1"), ("munderover", "\u22C3", "i", "N"),
          ("munder", "lim", "n\u2192\u221E", None), ("munder", "max", "x", None),
          ("mover", "\u2211", None, "n"), ("munderover", "\u2211", "j", "\u221E"),
          ("munder", "\u2211", "i", None), ("munderover", "\u2211", "a", "bcd")]
for j, (tag, op, under, over) in enumerate(LIMITS):
    parts = "<mo id='b' movablelimits='false'>%s</mo>" % op if op not in ("lim", "max") else "<mi id='b'>%s</mi>" % op
    rel = []
    if tag in ("munderover", "munder"):
        parts += "<mrow id='u'><mi>%s</mi></mrow>" % under
        rel += [["over", "b", "u"], ["centred", "u", "b"], ["smaller", "u", "b"]]
    if tag in ("munderover", "mover"):
        parts += "<mrow id='o'><mi>%s</mi></mrow>" % over
        rel += [["over", "o", "b"], ["centred", "o", "b"], ["smaller", "o", "b"]]
    add("limits%02d" % (j + 1), "<%s>%s</%s>" % (tag, parts, tag), rel)

# Mixed.
add("mixed01", "<msup><mfenced id='f'><mfrac id='c'><mi>a</mi><mi>b</mi></mfrac></mfenced><mn id='s'>2</mn></msup>",
    [["reaches", "f.open", "c"], ["higher", "s", "c"]])
add("mixed02", "<msqrt id='r'><mfrac id='b'><msup><mi>x</mi><mn>2</mn></msup><mn>2</mn></mfrac></msqrt>",
    [["covers", "r", "b"]])
add("mixed03", "<mfrac><msub id='n'><mi>x</mi><mi>i</mi></msub><msqrt id='d'><mi>n</mi></msqrt></mfrac>",
    [["over", "n", "d"]])
add("mixed04", "<mi id='a'>a</mi><mo>+</mo><msup><mi id='b'>b</mi><mn id='s'>2</mn></msup>",
    [["leftof", "a", "b"], ["above", "s", "b"]])
add("mixed05", "<munderover><mo id='b' movablelimits='false'>\u2211</mo><mrow id='u'><mi>i</mi></mrow>"
    "<mrow id='o'><mi>n</mi></mrow></munderover><msup><mi id='x'>x</mi><mi id='s'>i</mi></msup>",
    [["leftof", "b", "x"], ["above", "s", "x"], ["over", "o", "b"]])
add("mixed06", "<mroot id='r'><mfrac id='b'><mi>a</mi><mi>b</mi></mfrac><mn id='i'>3</mn></mroot>",
    [["covers", "r", "b"], ["smaller", "i", "b"]])

out = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "mathml", "corpus.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(cases, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(len(cases), "formulas")
