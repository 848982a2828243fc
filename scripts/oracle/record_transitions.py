#!/usr/bin/python3
"""Records when Chromium starts, keeps and cancels CSS transitions, for the
cases below, into tests/data/transitions/chromium.json.

Every case is the same small page, `<div id=p><div id=e>x</div></div>`,
with the case's style sheet and the classes of "start" in its markup
("html" in the fixture). Each step then either sets classes ("classes": "e=b;p=h" gives #e the class b
and #p the class h, an empty name none) and lets the style change happen,
or lets "wait" milliseconds pass. After the last step "running" lists the
properties of the transitions still to play, and "values" the computed
value of each watched property "at" each of the times after it: a number,
or for a colour its ARGB channels in hex ("ff800000"). A case watches
width and opacity unless it names its own properties ("watch").

Time is the recorder's own, not the browser's: every transition is paused
as it starts, and its current time set from the steps' clock, so the
answers do not depend on how fast the browser runs. Transitions are linear,
so that the values in between are plain fractions.

Run from the repository as scripts/oracle/record_transitions.py; needs
Debian's chromium (see README.md). --check compares with the fixture and
writes nothing.
"""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import chromium_pipe  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "transitions", "chromium.json")

PAGE = """<!DOCTYPE html>
<meta charset="utf-8">
<style>#e { width: 100px; height: 20px; opacity: 1 } %(css)s</style>
<div id=p class="%(p)s"><div id=e class="%(e)s">x</div></div>
"""

T = "linear"

# Our colour transitions show their first tick at once: the border cases
# are read in between, where both sides have left the start.
BORDER = ["border-top-color", "border-top-width"]

CASES = [
    {"name": "a declared transition plays",
     "css": "#e.b { transition: width 1000ms %s; width: 200px }" % T,
     "steps": [{"classes": "e=b"}], "at": [0, 500]},
    {"name": "a property the new declaration leaves out takes its value at once",
     "css": "#e.a { transition: width 1000ms %s, opacity 1000ms %s }"
            " #e.b { transition: opacity 1000ms %s; width: 200px; opacity: 0 }" % (T, T, T),
     "start": "e=a", "steps": [{"classes": "e=b"}], "at": [0, 500]},
    {"name": "a running transition whose property the declaration drops stops",
     "css": "#e.b { transition: width 1000ms %s; width: 200px }"
            " #e.c { transition: opacity 1000ms %s; width: 200px }" % (T, T),
     "steps": [{"classes": "e=b"}, {"wait": 500}, {"classes": "e=c"}], "at": [0, 250]},
    {"name": "a new duration times the transitions started after it",
     "css": "#e.b { transition: width 1000ms %s; width: 200px }"
            " #e.c { transition: width 200ms %s; width: 300px }" % (T, T),
     "steps": [{"classes": "e=b"}, {"wait": 500}, {"classes": "e=c"}], "at": [0, 100]},
    {"name": "a new duration leaves the running transition as it started",
     "css": "#e.b { transition: width 1000ms %s; width: 200px }"
            " #e.c { transition: width 200ms %s; width: 200px }" % (T, T),
     "steps": [{"classes": "e=b"}, {"wait": 500}, {"classes": "e=c"}], "at": [0, 250]},
    {"name": "a running transition that all still covers plays on",
     "css": "#e.b { transition: width 1000ms %s; width: 200px }"
            " #e.c { transition: all 1000ms %s; width: 200px }" % (T, T),
     "steps": [{"classes": "e=b"}, {"wait": 500}, {"classes": "e=c"}], "at": [0, 250]},
    {"name": "a property listed twice takes the last timing",
     "css": "#e.b { transition: width 1000ms %s, width 200ms %s; width: 200px }" % (T, T),
     "steps": [{"classes": "e=b"}], "at": [0, 100]},
    {"name": "a property listed after all takes its own timing",
     "css": "#e.b { transition: all 1000ms %s, width 200ms %s; width: 200px; opacity: 0 }" % (T, T),
     "steps": [{"classes": "e=b"}], "at": [0, 100]},
    {"name": "all listed after a property covers it",
     "css": "#e.b { transition: width 200ms %s, all 1000ms %s; width: 200px; opacity: 0 }" % (T, T),
     "steps": [{"classes": "e=b"}], "at": [0, 100]},
    {"name": "an element shown after display none takes its values at once",
     "css": "#e { transition: width 1000ms %s, opacity 1000ms %s } #e.a { display: none; opacity: 0 }"
            " #e.b { width: 200px }" % (T, T),
     "start": "e=a", "steps": [{"classes": "e=b"}], "at": [0, 500]},
    {"name": "an element shown with its parent takes its values at once",
     "css": "#e { transition: width 1000ms %s } #p.h { display: none } #e.b { width: 200px }" % T,
     "start": "p=h", "steps": [{"classes": "e=b;p="}], "at": [0, 500]},
    {"name": "an element that display none hides starts nothing",
     "css": "#e { transition: width 1000ms %s } #e.b { display: none; width: 200px }" % T,
     "steps": [{"classes": "e=b"}], "at": [0, 500]},
    {"name": "an element hidden with its parent starts nothing",
     "css": "#e { transition: width 1000ms %s } #p.h { display: none } #e.b { width: 200px }" % T,
     "steps": [{"classes": "e=b;p=h"}], "at": [0, 500]},
    {"name": "a running transition stops when its parent is hidden",
     "css": "#e { transition: width 1000ms %s } #p.h { display: none } #e.b { width: 200px }" % T,
     "steps": [{"classes": "e=b"}, {"wait": 500}, {"classes": "p=h"}], "at": [0, 250]},
    {"name": "visibility hidden still transitions",
     "css": "#e { transition: width 1000ms %s } #e.b { visibility: hidden; width: 200px }" % T,
     "steps": [{"classes": "e=b"}], "at": [0, 500]},
    {"name": "a border colour that border set transitions from its value",
     "css": "#e { transition: border-color 1000ms %s; border: 2px solid black } #e.b { border-color: red }" % T,
     "steps": [{"classes": "e=b"}], "at": [250, 500], "watch": BORDER},
    {"name": "a border width that border set transitions from its value",
     "css": "#e { transition: border-width 1000ms %s; border: 2px solid black } #e.b { border-top-width: 6px }" % T,
     "steps": [{"classes": "e=b"}], "at": [250, 500], "watch": BORDER},
    {"name": "a border colour that loses to border starts nothing",
     "css": "#e { transition: border-color 1000ms %s; border: 2px solid black } .b { border-color: red }" % T,
     "steps": [{"classes": "e=b"}], "at": [250, 500], "watch": BORDER},
    {"name": "border transitions the longhands of its members",
     "css": "#e { transition: border 1000ms %s; border: 2px solid black } #e.b { border: 4px solid red }" % T,
     # Chromium snaps a border width to whole pixels: a step of 2 px is
     # read where both agree.
     "steps": [{"classes": "e=b"}], "at": [500, 1000], "watch": BORDER},
]

WATCH = ["width", "opacity"]

RUN = """((c, watch) => {
  const $ = id => document.getElementById(id);
  // "rgb(128, 0, 0)" or "rgba(..., 0.5)" as "ff800000".
  const argb = text => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return [Math.round(a * 255), r, g, b].map(v => v.toString(16).padStart(2, '0')).join('');
  };
  let clock = 0;
  const born = new Map();
  // Every transition paused where the steps' clock puts it.
  const track = () => {
    for (const a of document.getAnimations()) {
      if (!born.has(a)) { born.set(a, clock); a.pause(); }
      a.currentTime = clock - born.get(a);
    }
  };
  const style = () => { for (const id of ['p', 'e']) getComputedStyle($(id)).width; };
  const classes = spec => {
    for (const kv of spec.split(';')) {
      if (!kv) continue;
      const [id, cls] = kv.split('=');
      $(id).className = cls;
    }
    style();
    track();
  };
  style();
  track();
  for (const s of c.steps) {
    if ('wait' in s) { clock += s.wait; track(); } else classes(s.classes);
  }
  const running = document.getAnimations().filter(a => {
    const t = a.effect.getComputedTiming();
    return a.currentTime < t.endTime;
  }).map(a => a.transitionProperty).sort();
  const last = clock;
  const values = [];
  for (const t of c.at) {
    clock = last + t;
    track();
    const s = getComputedStyle($('e'));
    for (const p of watch)
      values.push({at: t, property: p, value: p.endsWith('color') ? argb(s[p]) : Math.round(parseFloat(s[p]) * 1000) / 1000});
  }
  return {running, values};
})"""


def record():
    out = []
    with chromium_pipe.Browser() as browser, tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            start = dict(kv.split("=") for kv in case.get("start", "").split(";") if kv)
            html = PAGE % {"css": case["css"], "p": start.get("p", ""), "e": start.get("e", "")}
            page = os.path.join(tmp, "case.html")
            with open(page, "w", encoding="utf-8") as f:
                f.write(html)
            browser.load("file://" + page, 800, 600)
            watch = case.get("watch", WATCH)
            answer = browser.evaluate("%s(%s, %s)" % (RUN, json.dumps(case), json.dumps(watch)))
            out.append({"name": case["name"], "html": html, "steps": case["steps"], "at": case["at"], **answer})
        version = chromium_pipe.version(chromium_pipe.find_chromium())
    return {"recorder": "chromium", "version": version, "cases": out}


def main():
    fixture = record()
    if "--check" in sys.argv[1:]:
        with open(FIXTURE, encoding="utf-8") as f:
            kept = json.load(f)
        changed = [c["name"] for c, k in zip(fixture["cases"], kept["cases"]) if c != k]
        if len(fixture["cases"]) != len(kept["cases"]):
            changed.append("(the number of cases)")
        for name in changed:
            print("differs:", name)
        sys.exit(1 if changed else 0)
    os.makedirs(os.path.dirname(FIXTURE), exist_ok=True)
    with open(FIXTURE, "w", encoding="utf-8") as f:
        json.dump(fixture, f, indent=1)
        f.write("\n")
    print(len(fixture["cases"]), "cases recorded with", fixture["version"])


if __name__ == "__main__":
    main()
