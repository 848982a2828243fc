#!/usr/bin/python3
"""Records Chromium's geometry of HTML case files as JSON fixtures.

    scripts/oracle/record_geometry.py [--check] [CASE.html | SUITE_FOLDER]...

With no names, every suite folder under tests/data/oracle/ is recorded.
Each case CASE.html gets CASE.json beside it (and CASE.png when it asks for
a screenshot). --check records into memory and reports fixtures that no
longer match, writing nothing.

A case sets its own recording in its head:
    <meta name="qz-oracle-viewport" content="320x240">   default 800x600
    <meta name="qz-oracle-points" content="10,10 40,52">  elementsFromPoint
    <meta name="qz-oracle-screenshot" content="png">      CASE.png, viewport-sized
The device scale factor is always 1. See README.md beside this script.
"""

import argparse
import os
import sys

import chromium_pipe
import fixturefiles

DEFAULT_VIEWPORT = (800, 600)
SUITES = os.path.join(fixturefiles.DATA, "oracle")


def parse_points(text, case):
    points = []
    for item in text.split():
        try:
            x, y = item.split(",")
            points.append([float(x), float(y)])
        except ValueError:
            raise SystemExit("%s: points are X,Y separated by blanks, found %r" % (case, item))
    return points


def record(browser, case, measure_js):
    settings = fixturefiles.case_settings(case)
    width, height = fixturefiles.parse_size(settings.get("viewport", "%dx%d" % DEFAULT_VIEWPORT), case)
    points = parse_points(settings.get("points", ""), case)
    browser.load("file://" + case, width, height)
    measured = browser.evaluate("(%s)(%s)" % (measure_js, points))
    fixture = {
        "case": os.path.basename(case),
        "recorder": "chromium",
        "engine": browser.version,
        "viewport": measured["viewport"],
        "document": measured["document"],
    }
    png = None
    if "screenshot" in settings:
        png = browser.screenshot_png()
        fixture["screenshot"] = os.path.basename(fixturefiles.fixture_name(case, ".png"))
    fixture["elements"] = measured["elements"]
    fixture["texts"] = measured["texts"]
    fixture["hits"] = measured["hits"]
    return fixture, png


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="*", help="case files or suite folders")
    parser.add_argument("--check", action="store_true", help="compare with the committed fixtures, write nothing")
    args = parser.parse_args()

    cases = fixturefiles.find_cases(args.paths, SUITES)
    with open(os.path.join(fixturefiles.HERE, "geometry.js"), encoding="utf-8") as f:
        measure_js = f.read()
    same = True
    with chromium_pipe.Browser() as browser:
        for case in cases:
            try:
                fixture, png = record(browser, case, measure_js)
            except chromium_pipe.ChromiumError as e:
                raise SystemExit("%s: %s" % (fixturefiles.rel(case), e))
            same &= fixturefiles.write_or_check(fixturefiles.fixture_name(case), fixturefiles.dumps(fixture), args.check)
            if png is not None and not args.check:
                with open(fixturefiles.fixture_name(case, ".png"), "wb") as f:
                    f.write(png)
            print(("checked " if args.check else "recorded ") + fixturefiles.rel(case))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
