#!/usr/bin/python3
"""Times headless Chromium on the real pages the layout benchmark uses.

    scripts/bench-chromium-pages.py [--runs N] PAGE.html...

The peer figures for bench_real_pages, taken in the page: each run is a fresh
browser process with page scripts off (our engine runs none of them either).
"to800" is the navigation from fetch start to the end of the load event at a
viewport 800 px wide, plus the layout a forced read of the page height still
does after it; "relayout1600" is the viewport set to 1600 px and the height
read again, less the same round trip with nothing to lay out. Prints every
run and the medians.

With --whole, each page is loaded from a temporary copy whose sheet sets
"content-visibility: visible" on every element (a base URL keeps its links),
so Chromium lays out the sections it would otherwise skip until scrolled to,
as our engine does; the heights then show that the whole page was laid out.
"""

import argparse
import os
import statistics
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "oracle"))
import chromium_pipe  # noqa: E402

FORCE = ("(() => { const t = performance.now();"
         " const h = document.documentElement.scrollHeight;"
         " return [performance.now() - t, h]; })()")
NAVIGATION = ("(() => { const n = performance.getEntriesByType('navigation')[0];"
              " return n.loadEventEnd - n.fetchStart; })()")


def resize(browser, width):
    browser.page("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": 1000, "deviceScaleFactor": 1, "mobile": False})


WHOLE_SHEET = "<style>* { content-visibility: visible !important; }</style>"


def whole_copy(path):
    """A copy of the page that Chromium must lay out whole, in a temporary file."""
    with open(path, "rb") as source:
        text = source.read().decode("utf-8", "surrogateescape")
    base = '<base href="file://%s/">' % os.path.dirname(os.path.abspath(path))
    head = re.search(r"<head[^>]*>", text, re.IGNORECASE)
    at = head.end() if head else 0
    text = text[:at] + base + WHOLE_SHEET + text[at:]
    copy = tempfile.NamedTemporaryFile("wb", suffix=".html", delete=False)
    copy.write(text.encode("utf-8", "surrogateescape"))
    copy.close()
    return copy.name


def one_run(path):
    with chromium_pipe.Browser() as browser:
        browser.page("Emulation.setScriptExecutionDisabled", {"value": True})
        browser.load("file://" + os.path.abspath(path), 800, 1000)
        navigation = browser.evaluate(NAVIGATION) / 1000.0
        forced, height800 = browser.evaluate(FORCE)
        first = navigation + forced / 1000.0

        # The round trip alone: the same calls at the width already set.
        start = time.perf_counter()
        resize(browser, 800)
        browser.evaluate(FORCE)
        idle = time.perf_counter() - start

        start = time.perf_counter()
        resize(browser, 1600)
        _, height1600 = browser.evaluate(FORCE)
        relayout = max(0.0, time.perf_counter() - start - idle)
        return first, relayout, height800, height1600


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--whole", action="store_true",
                        help="make Chromium lay out sections it would skip")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    for path in args.pages:
        if not os.path.isfile(path):
            sys.exit("no such page: %s" % path)
        load = whole_copy(path) if args.whole else path
        runs = []
        try:
            for _ in range(args.runs):
                first, relayout, h800, h1600 = one_run(load)
                runs.append((first, relayout))
                print("chromium   %-40s to800 %.3f  relayout1600 %.3f  height %d/%d"
                      % (os.path.basename(path), first, relayout, h800, h1600), flush=True)
        finally:
            if load != path:
                os.unlink(load)
        print("chromium   %-40s median to800 %.3f  relayout1600 %.3f"
              % (os.path.basename(path), statistics.median(r[0] for r in runs),
                 statistics.median(r[1] for r in runs)))


if __name__ == "__main__":
    main()
