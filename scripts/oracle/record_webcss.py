#!/usr/bin/python3
"""Records what Chromium computes for the CSS of today's documentation
pages, for the cases below, into tests/data/webcss/chromium.json, which
tests/htmldraw/webcssoracle_test.cpp compares with.

Each case is a folder of files (a page and the sheets it links, their
bytes given here; "\\x" escapes stand for bytes, so that a sheet can be
saved in UTF-8 or not) and probes: an element id, and what is read of it:
a computed property ("prop"), the text of its ::before ("before"), or its
box's left edge, width, height and top in the view ("left", "width",
"height", "top"),
after the scrolling the case asks for ("scroll": an element id, or "view"
for the page, and how far down). Pages are shown
1000 x 600 CSS pixels, from file: addresses, as the tests read them with
LoadfromFile. Headless Chromium has no pointing device: "hover" and
"pointer" in the fixture say what the tests tell the style engine.

The tests read the pages under the tools' browser default sheet, as
Chromium reads them under its own. Run from the repository as
scripts/oracle/record_webcss.py; needs Debian's
chromium (see README.md). --check compares with the fixture and writes
nothing.
"""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import chromium_pipe  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "webcss", "chromium.json")

RULES = '#p::before { content: "\u2192 \u00e9" } #p { font-family: "Libert\u00e9" }'
UTF8 = RULES.encode("utf-8").decode("latin-1")
ENCODING_PROBES = [{"id": "p", "before": True}, {"id": "p", "prop": "font-family"}]


def linked(name, sheet, link="", head=""):
    return {"name": "charset: " + name,
            "files": {"page.html": "<html><head>%s<link rel=stylesheet href=s.css%s></head>"
                                   "<body><p id=p>x</p></body></html>" % (head, link),
                      "s.css": sheet},
            "probes": ENCODING_PROBES}


def page(name, css, body, probes, head="", scroll=None, body_id=""):
    case = {"name": name,
            "files": {"page.html": "<!DOCTYPE html><html><head>%s<style>%s</style></head><body%s>%s</body></html>"
                                   % (head, css, " id=" + body_id if body_id else "", body)},
            "probes": probes}
    if scroll:
        case["scroll"] = [{"id": i, "y": y} for i, y in scroll]
    return case


# A sticky box s, 50 px tall, 100 px down its 1000 px tall block, in a page
# long enough to scroll past it.
STICKY_VIEW = ("body { margin: 0 } #cb { height: 1000px } #pre { height: 100px }"
               " #s { position: sticky; height: 50px; %s } #after { height: 2000px }")
STICKY_BODY = "<div id=cb><div id=pre></div><div id=s><i id=abs></i></div></div><div id=after></div>"
TOP = [{"id": "s", "top": True}]


BOX = [{"id": "a", "left": True}, {"id": "a", "width": True}]

# A generator's page without a DOCTYPE (quirks mode): the default top
# margin of its first heading, a few empty boxes down, and of a cell's
# first paragraph, meets the top of the body or cell and is dropped; a
# margin of the page's own sheet stays, as everything does with a DOCTYPE.
QUIRKY_CSS = ("body { font: 20px/1 serif } table { border-spacing: 0 } td { padding: 0; vertical-align: top }"
              " #k { margin-top: 30px }")
QUIRKY_BODY = ("<div id=entry>%s<div><h2 id=h>Name</h2><p id=p>x</p></div></div>"
               "<table id=t><tr><td><p id=c>y</p></td><td><h3 id=k>z</h3></td><td><ul id=u><li>w</li></ul></td>"
               "</tr></table>")
QUIRKY_PROBES = [{"id": i, "top": True} for i in ("entry", "h", "p", "t", "c", "k", "u")]


# Lines of a page without a DOCTYPE take the strut (the block's own font
# and line height) only when they hold text of the block itself: a term
# made of code in a span, an image alone, code lines split by a break are
# as high as what they hold; a blank between two codes brings the strut
# back. With a DOCTYPE every line has it.
STRUT_CSS = ("body { margin: 0; font: 20px/30px serif } div { margin: 0 } code { font: 10px/12px monospace }"
             " i { display: inline-block; width: 10px; height: 10px }")
STRUT_BODY = ("<div id=t><span><code>term</code></span></div><div id=b><code>a</code> <code>b</code></div>"
              "<div id=i><i></i></div><div id=r><code>a</code><br><code>b</code></div>"
              "<div id=e><code>a</code> </div>")
STRUT_PROBES = [{"id": i, "height": True} for i in ("t", "b", "i", "r", "e")]


def struts(name, doctype):
    return {"name": name,
            "files": {"page.html": "%s<html><head><style>%s</style></head><body>%s</body></html>"
                                   % (doctype, STRUT_CSS, STRUT_BODY)},
            "probes": STRUT_PROBES}


def quirky(name, doctype, anchor):
    return {"name": name,
            "files": {"page.html": "%s<html><head><style>%s</style></head><body>%s</body></html>"
                                   % (doctype, QUIRKY_CSS, QUIRKY_BODY % anchor)},
            "probes": QUIRKY_PROBES}


CASES = [
    linked("mark", "\xef\xbb\xbf" + UTF8),
    linked("rule", '@charset "utf-8";\n' + UTF8),
    linked("late rule", '\n@charset "utf-8";\n' + UTF8),
    linked("link", UTF8, link=" charset=utf-8"),
    linked("page", UTF8, head="<meta charset=utf-8>"),
    linked("mark first", '\xef\xbb\xbf@charset "windows-1252";' + UTF8, link=" charset=windows-1252",
           head="<meta charset=windows-1252>"),
    linked("legacy page", UTF8, head="<meta charset=windows-1252>"),
    linked("legacy rule", '@charset "iso-8859-1";' + UTF8, link=" charset=utf-8"),
    page("margin-inline auto centres", "body { margin: 0 } #a { width: 400px; margin-inline: auto }",
         "<div id=a>x</div>", BOX),
    page("margin-inline-start in rtl", "body { margin: 0 } #a { width: 400px; margin-inline-start: 50px }",
         "<div dir=rtl><div id=a>x</div></div>",
         BOX + [{"id": "a", "prop": "margin-right"}, {"id": "a", "prop": "margin-left"}]),
    page("logical order in the cascade",
         "#a { margin-left: 1px; margin-inline-start: 2px } #b { margin-inline-start: 2px; margin-left: 1px }"
         " #c { padding-block: 3px 4px; border-inline-end: 5px solid; inset-inline-start: 6px; position: relative }",
         "<p id=a>x</p><p id=b>x</p><p id=c>x</p>",
         [{"id": "a", "prop": "margin-left"}, {"id": "b", "prop": "margin-left"},
          {"id": "c", "prop": "padding-top"}, {"id": "c", "prop": "padding-bottom"},
          {"id": "c", "prop": "border-right-width"}, {"id": "c", "prop": "left"}]),
    page("inline-size and max-inline-size", "body { margin: 0 } #a { inline-size: 50%; max-inline-size: 300px }",
         "<div id=a>x</div>", BOX),
    page("clamp in calc with var",
         ":root { --scale: 1.25 } body { margin: 0; font-size: calc(var(--scale) * clamp(16px, 1vw, 18px)) }"
         " #a { width: min(100% - 20px, 300px); padding-left: max(2ch, 1ex) }",
         "<p id=p>x</p><div id=a>y</div>",
         [{"id": "p", "prop": "font-size"}, {"id": "a", "prop": "width"}]),
    page("vw and clamp", "body { margin: 0 } #a { width: clamp(100px, 50vw, 800px); margin-left: 5vmin }",
         "<div id=a>x</div>", BOX),
    page("dark scheme block on a light host",
         "p { color: rgb(0, 0, 0) } @media (prefers-color-scheme: dark) { p { color: rgb(255, 255, 255) } }"
         " @media (prefers-reduced-motion: reduce) { p { margin-left: 7px } }"
         " @media (hover: hover) and (pointer: fine) { p { margin-right: 3px } }"
         " @media (400px <= width <= 1200px) { p { padding-left: 2px } }",
         "<p id=p>x</p>",
         [{"id": "p", "prop": "color"}, {"id": "p", "prop": "margin-left"}, {"id": "p", "prop": "margin-right"},
          {"id": "p", "prop": "padding-left"}]),
    page("sticky: stuck under the view's top", STICKY_VIEW % "top: 10px", STICKY_BODY, TOP, scroll=[("view", 300)]),
    page("sticky: held in its block", STICKY_VIEW % "top: 10px", STICKY_BODY, TOP, scroll=[("view", 1200)]),
    page("sticky: inset below its place at rest", STICKY_VIEW % "top: 150px", STICKY_BODY, TOP),
    page("sticky: absolute child moves along",
         STICKY_VIEW % "top: 0" + " #abs { position: absolute; top: 5px; left: 7px; width: 4px; height: 4px }",
         STICKY_BODY, TOP + [{"id": "abs", "top": True}], scroll=[("view", 500)]),
    page("sticky: bottom inset above the view's bottom",
         "body { margin: 0 } #pre { height: 900px } #s { position: sticky; bottom: 20px; height: 50px }"
         " #after { height: 2000px }",
         "<div id=pre></div><div id=s></div><div id=after></div>", TOP),
    page("sticky: in a scrolling box",
         "body { margin: 0 } #sc { overflow: auto; height: 200px; padding: 10px; border: 3px solid;"
         " margin-top: 40px } #pre { height: 50px } #s { position: sticky; top: 5px; height: 30px }"
         " #after { height: 1000px }",
         "<div id=sc><div id=pre></div><div id=s></div><div id=after></div></div>", TOP,
         scroll=[("sc", 150)]),
    page("overflow: the body's goes to the view", "body { margin: 0; overflow: hidden } #a { margin-top: 30px }",
         "<div id=a>x</div>", [{"id": "b", "top": True}, {"id": "a", "top": True}], body_id="b"),
    page("overflow: the root's goes to the view, the body keeps its own",
         "html { overflow: auto } body { margin: 0; overflow: hidden } #a { margin-top: 30px }",
         "<div id=a>x</div>", [{"id": "b", "top": True}, {"id": "a", "top": True}], body_id="b"),
    page("overflow: a scrolling box keeps its floats",
         "body { margin: 0 } #c { overflow: hidden } #f { float: left; width: 40px; height: 70px }",
         "<div id=c><div id=f></div></div>", [{"id": "c", "height": True}]),
    page("negative margin: up through the body", "body { margin: 0 } #a { margin-top: -20px; height: 50px }",
         "<div id=a>x</div>", [{"id": "b", "top": True}, {"id": "a", "top": True}], body_id="b"),
    page("negative margin: with the body's own", "body { margin: 10px } #a { margin-top: -30px; height: 50px }",
         "<div id=a>x</div>", [{"id": "b", "top": True}, {"id": "a", "top": True}], body_id="b"),
    page("negative margin: through a block inside the body",
         "body { margin: 0 } #w { margin-top: -5px } #a { margin-top: -25px; height: 50px }",
         "<div id=w><div id=a>x</div></div>", [{"id": "b", "top": True}, {"id": "a", "top": True}], body_id="b"),
    page("media: height and orientation of a 1000 x 600 view",
         "p { margin: 0 } @media (height >= 500px) { #a { margin-left: 1px } }"
         " @media (max-height: 400px) { #a { margin-right: 2px } }"
         " @media (orientation: landscape) { #a { padding-left: 3px } }"
         " @media (orientation: portrait) { #a { padding-right: 4px } }"
         " @media (min-height: 600px) and (max-height: 600px) { #a { padding-top: 5px } }"
         " @media (500px < height < 700px) and (width > 900px) { #a { padding-bottom: 6px } }"
         " @media (min-height: 40em) { #a { margin-top: 7px } }",
         "<p id=a>x</p>",
         [{"id": "a", "prop": p} for p in ("margin-left", "margin-right", "padding-left", "padding-right",
                                           "padding-top", "padding-bottom", "margin-top")]),
    page("media: not and",
         "p { margin: 0 } @media not screen and (max-width: 500px) { #a { margin-left: 1px } }"
         " @media not all and (min-width: 800px) { #a { margin-right: 2px } }"
         " @media not print and (orientation: portrait) { #a { padding-left: 3px } }"
         " @media not all and (prefers-color-scheme: light) { #a { padding-right: 4px } }"
         " @media not all and (prefers-color-scheme: dark) { #a { padding-top: 5px } }"
         " @media print, not screen and (max-height: 300px) { #a { padding-bottom: 6px } }"
         " @media (max-width: 100px), not all and (min-height: 900px) { #a { margin-top: 7px } }"
         " @media screen and (max-width: 100px), print and (min-width: 100px) { #a { margin-bottom: 8px } }",
         "<p id=a>x</p>",
         [{"id": "a", "prop": p} for p in ("margin-left", "margin-right", "padding-left", "padding-right",
                                           "padding-top", "padding-bottom", "margin-top", "margin-bottom")]),
    page("monospace named alone: 13 px of the medium keyword",
         "#d { font-family: monospace, monospace } #e { font-family: serif } #g { font-size: 1.5em }",
         "<p>x <code id=c>y</code> <code id=d>z</code> <code><span id=e>w</span></code>"
         " <span id=g>v <code id=h>u</code></span></p>",
         [{"id": i, "prop": "font-size"} for i in ("c", "d", "e", "h")]),
    page("monospace named alone: a size in pixels stays",
         "body { font-size: 20px }", "<p>x <code id=c>y</code></p>", [{"id": "c", "prop": "font-size"}]),
    page("presentational attributes below the sheet", "body { margin: 0 } hr { width: 20px; border: 0; margin: 0 }",
         "<hr id=a width=300 align=left>", [{"id": "a", "width": True}]),
    page("a positioned flex container lays its items out in a row",
         "body { margin: 0 } #bar { position: fixed; top: 0; left: 0; width: 100%; height: 40px }"
         " #row { position: absolute; top: 0; left: 0; width: 100%; height: 40px; display: flex; align-items: center;"
         " padding: 0 16px 0 45px; box-sizing: border-box } #logo { flex: 0 0 auto; width: 20px; height: 20px;"
         " margin-right: 11px } #f { flex: 1 1 auto; height: 30px; margin: 0 }",
         "<div id=bar><nav id=row><a id=logo></a><form id=f></form></nav></div>",
         [{"id": "logo", "left": True}, {"id": "logo", "top": True}, {"id": "f", "left": True},
          {"id": "f", "top": True}, {"id": "f", "width": True}]),
    quirky("quirks mode: default margins at the top of the body and of cells", "", "<a name=top></a><div></div>"),
    quirky("a DOCTYPE keeps the default margins at the top", "<!DOCTYPE html>", ""),
    struts("quirks mode: the strut only on lines with the block's own text", ""),
    struts("a DOCTYPE gives every line the strut", "<!DOCTYPE html>"),
]

MEASURE = """(() => {
  for (const s of %s) {
    if (s.id === "view") window.scrollTo(0, s.y);
    else document.getElementById(s.id).scrollTop = s.y;
  }
  const probes = %s;
  return probes.map(p => {
    const e = document.getElementById(p.id);
    if (p.before) return getComputedStyle(e, '::before').content;
    if (p.prop) return getComputedStyle(e).getPropertyValue(p.prop);
    const r = e.getBoundingClientRect();
    return String(p.left ? r.left : p.top ? r.top : p.height ? r.height : r.width);
  });
})()"""


def write_case(folder, case):
    for name, text in case["files"].items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode("latin-1") if name.endswith(".css") else text.encode("utf-8"))


def record():
    out = []
    with chromium_pipe.Browser() as browser:
        for case in CASES:
            folder = tempfile.mkdtemp(prefix="qz-webcss-")
            try:
                write_case(folder, case)
                browser.load("file://" + os.path.join(folder, "page.html"), 1000, 600)
                values = browser.evaluate(MEASURE % (json.dumps(case.get("scroll", [])), json.dumps(case["probes"])))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            probes = [dict(p, value=v) for p, v in zip(case["probes"], values)]
            files = [{"name": n, "text": t} for n, t in case["files"].items()]
            entry = {"name": case["name"], "files": files, "probes": probes}
            if "scroll" in case:
                entry["scroll"] = case["scroll"]
            out.append(entry)
    return {"recorder": "chromium", "chromium": chromium_pipe.version(chromium_pipe.find_chromium()),
            "hover": "none", "pointer": "none", "cases": out}


def main():
    result = record()
    text = json.dumps(result, indent=1, ensure_ascii=True) + "\n"
    if "--check" in sys.argv:
        with open(FIXTURE) as f:
            same = json.load(f)["cases"] == result["cases"]
        print("same" if same else "differs")
        return 0 if same else 1
    os.makedirs(os.path.dirname(FIXTURE), exist_ok=True)
    with open(FIXTURE, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
