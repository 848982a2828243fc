#!/usr/bin/python3
"""Records Chromium's geometry of real documentation pages as JSON fixtures.

    scripts/oracle/record_real_pages.py [--check] [NAME]...

The pages are files of Debian documentation packages (rust-doc, nodejs-doc,
which scripts/install-deps.sh installs), read where the packages put them,
with their own style sheets and every font forced to the box font by the
user sheet tests/data/realpages/boxfont.css. Page scripts do not run (our
engine runs none of them either). Each page NAME gets
tests/data/realpages/NAME.json: the element boxes, as the geometry
recorder writes them, of the boxes that are not inline (index, tag, id,
parent, display and the border box), without text fragments. --check records into
memory and reports fixtures that no longer match, writing nothing.
"""

import argparse
import json
import os

import chromium_pipe
import fixturefiles

DOC = "/usr/share/doc"
FOLDER = os.path.join(fixturefiles.DATA, "realpages")
VIEWPORT = (1000, 800)

# name: (package, file under the documentation folder)
PAGES = {
    "rust-book-ownership": ("rust-doc", "rust-doc/html/book/ch04-01-what-is-ownership.html"),
    "nodejs-fs": ("nodejs-doc", "nodejs/api/fs.html"),
}


def user_sheet():
    with open(os.path.join(FOLDER, "boxfont.css"), encoding="utf-8") as f:
        sheet = f.read()
    font = os.path.join(fixturefiles.DATA, "fonts", "QzBox.ttf")
    return "@font-face { font-family: QzBox; src: url(file://%s); }\n%s" % (font, sheet)


def record(browser, name, measure_js):
    package, page = PAGES[name]
    path = os.path.join(DOC, page)
    if not os.path.exists(path):
        raise SystemExit("%s: %s is missing (apt-get install %s)" % (name, path, package))
    # The page's scripts stay out of the load; the measuring script needs
    # them on again (animation frames).
    browser.page("Emulation.setScriptExecutionDisabled", {"value": True})
    browser.load("file://" + path, *VIEWPORT)
    browser.page("Emulation.setScriptExecutionDisabled", {"value": False})
    sheet = user_sheet()
    browser.evaluate(
        "(() => { const s = document.createElement('style'); s.textContent = %s;"
        " (document.head || document.documentElement).appendChild(s); })()" % json.dumps(sheet))
    measured = browser.evaluate("(%s)([])" % measure_js)
    # What a closed details holds is not rendered, yet Chromium measures
    # it as laid out when asked (the user sheet keeps content visible):
    # such an element is recorded with no box, as one under display: none.
    hidden = set(browser.evaluate(
        "[...document.getElementsByTagName('*')].flatMap((e, i) =>"
        " e.checkVisibility() || getComputedStyle(e).display === 'none' ? [] : [i])"))
    for e in measured["elements"]:
        if e["index"] in hidden:
            e.update(x=0, y=0, width=0, height=0)
    return {
        "case": name,
        "page": page,
        "package": package,
        "recorder": "chromium",
        "engine": browser.version,
        "viewport": measured["viewport"],
        "document": measured["document"],
        "elements": [compact(e) for e in measured["elements"] if boxed(e)],
    }


def boxed(element):
    # Block-level boxes only: a documentation page has thousands of inline
    # spans, whose boxes follow from the lines their blocks hold.
    return element["display"] not in ("inline", "none", "contents")


def compact(element):
    return {key: element[key] for key in ("index", "tag", "id", "parent", "display", "x", "y", "width", "height")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*", help="pages to record (default: all)")
    parser.add_argument("--check", action="store_true", help="compare with the committed fixtures, write nothing")
    args = parser.parse_args()
    names = args.names or sorted(PAGES)
    for name in names:
        if name not in PAGES:
            raise SystemExit("unknown page %r (known: %s)" % (name, ", ".join(sorted(PAGES))))
    with open(os.path.join(fixturefiles.HERE, "geometry.js"), encoding="utf-8") as f:
        measure_js = f.read()
    same = True
    with chromium_pipe.Browser() as browser:
        for name in names:
            try:
                fixture = record(browser, name, measure_js)
            except chromium_pipe.ChromiumError as e:
                raise SystemExit("%s: %s" % (name, e))
            target = os.path.join(FOLDER, name + ".json")
            same &= fixturefiles.write_or_check(target, fixturefiles.dumps(fixture), args.check)
    raise SystemExit(0 if same else 1)


if __name__ == "__main__":
    main()
