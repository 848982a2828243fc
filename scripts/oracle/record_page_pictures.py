#!/usr/bin/python3
"""Records Chromium's screenshots of real documentation pages as fixtures.

    scripts/oracle/record_page_pictures.py [NAME]...

The pages are files of Debian documentation packages (python3-doc,
python3-aiosmtpd, libsecret-1-dev, libxslt1-dev, which
scripts/install-deps.sh installs), read where the packages put them, as a
browser shows them: with their own fonts and sheets, and their scripts
run. Each page NAME gets tests/data/realpages/NAME.png, the top 1000 x 1400
CSS pixels of the page (device scale 1), its colours reduced to a palette
(the layout figure of tests/qzimage/realpages_test.cpp counts ink, not
shades). What differs because Chromium runs the page's scripts is listed
in that test with its reason.
"""

import argparse
import io
import os

from PIL import Image

import chromium_pipe
import fixturefiles

DOC = "/usr/share/doc"
FOLDER = os.path.join(fixturefiles.DATA, "realpages")
VIEWPORT = (1000, 1400)

# name: (package, file under the documentation folder); the test has the
# same table.
PAGES = {
    "python-textwrap": ("python3-doc", "python3-doc/html/library/textwrap.html"),
    "sphinx-aiosmtpd": ("python3-aiosmtpd", "python3-aiosmtpd/html/intro.html"),
    "gidocgen-secret-item": ("libsecret-1-dev", "libsecret-1/class.Item.html"),
    "docbook-xsltproc": ("libxslt1-dev", "libxslt1-dev/html/xsltproc.html"),
}


def record(browser, name):
    package, page = PAGES[name]
    path = os.path.join(DOC, page)
    if not os.path.exists(path):
        raise SystemExit("%s: %s is missing (apt-get install %s)" % (name, path, package))
    browser.load("file://" + path, *VIEWPORT)
    # Fonts the sheets name, and what scripts change, settle first.
    browser.evaluate("document.fonts.ready.then(() => new Promise(r => requestAnimationFrame(() => r(1))))")
    picture = Image.open(io.BytesIO(browser.screenshot_png())).convert("RGB")
    out = io.BytesIO()
    picture.quantize(64).save(out, "PNG", optimize=True)
    return out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*", help="pages to record (default: all)")
    args = parser.parse_args()
    names = args.names or sorted(PAGES)
    for name in names:
        if name not in PAGES:
            raise SystemExit("unknown page %r (known: %s)" % (name, ", ".join(sorted(PAGES))))
    with chromium_pipe.Browser() as browser:
        for name in names:
            with open(os.path.join(FOLDER, name + ".png"), "wb") as f:
                f.write(record(browser, name))


if __name__ == "__main__":
    main()
