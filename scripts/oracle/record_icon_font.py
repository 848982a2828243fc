#!/usr/bin/python3
"""Chromium's pictures of three icon-font glyphs, the demo's icon test cases.

    scripts/oracle/record_icon_font.py

Loads tests/data/demo/icons.html (no doctype) and icons-standards.html (the
same with one) in headless Chromium, 240 x 80, with the demo's icon style
sheet (demo/qzfontawesome/resources/fontawesome.css) and the two fonts
declared by @font-face under the families the demo registers them as, and
writes the screenshots beside them as CASE-chromium.png. Our side
(tests/demo) paints the same cases with the fonts registered in the shared
collections and compares where each glyph is inked.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_pipe  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "demo", "qzfontawesome", "resources")
CASES = os.path.join(ROOT, "tests", "data", "demo")


def main():
    css = open(os.path.join(RES, "fontawesome.css"), encoding="utf-8").read()
    faces = "".join(
        "@font-face { font-family: '%s'; src: url('file://%s'); font-weight: %s; }\n"
        % (family, os.path.join(RES, name), weight)
        for family, name, weight in (("Font Awesome 6 Free", "fa-regular-400.ttf", 400),
                                     ("Font Awesome 6 Free Solid", "fa-solid-900.ttf", 900)))
    with tempfile.TemporaryDirectory() as tmp, chromium_pipe.Browser() as browser:
        for name in ("icons", "icons-standards"):
            case = os.path.join(CASES, name + ".html")
            page = open(case, encoding="utf-8").read().replace("<head>", "<head><style>%s%s</style>" % (faces, css), 1)
            wrapped = os.path.join(tmp, name + ".html")
            with open(wrapped, "w", encoding="utf-8") as f:
                f.write(page)
            browser.load("file://" + wrapped, 240, 80)
            browser.evaluate("document.fonts.ready.then(() => true)")
            out = os.path.join(CASES, name + "-chromium.png")
            with open(out, "wb") as f:
                f.write(browser.screenshot_png())
            print("wrote", os.path.relpath(out, ROOT))


if __name__ == "__main__":
    main()
