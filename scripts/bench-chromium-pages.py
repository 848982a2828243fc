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
"""

import argparse
import os
import statistics
import sys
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
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    for path in args.pages:
        if not os.path.isfile(path):
            sys.exit("no such page: %s" % path)
        runs = []
        for _ in range(args.runs):
            first, relayout, h800, h1600 = one_run(path)
            runs.append((first, relayout))
            print("chromium   %-40s to800 %.3f  relayout1600 %.3f  height %d/%d"
                  % (os.path.basename(path), first, relayout, h800, h1600), flush=True)
        print("chromium   %-40s median to800 %.3f  relayout1600 %.3f"
              % (os.path.basename(path), statistics.median(r[0] for r in runs),
                 statistics.median(r[1] for r in runs)))


if __name__ == "__main__":
    main()
