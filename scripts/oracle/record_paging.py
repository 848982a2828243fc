#!/usr/bin/python3
"""Records how WeasyPrint pages HTML case files, as JSON fixtures.

    scripts/oracle/record_paging.py [--check] [--keep-pdf] [CASE.html | SUITE_FOLDER]...

With no names, every suite folder under tests/data/paging/ is recorded.
Each case CASE.html gets CASE.json beside it: the page count and, for every
page, its size in CSS pixels and its first words as pdftotext -raw reads
them: in the order WeasyPrint drew them, running headers and footers
included.
--check records into memory and reports fixtures that no longer match;
--keep-pdf leaves CASE.pdf beside the case for a look.

A case may set how many first words are kept (default 8):
    <meta name="qz-oracle-words" content="12">
Needs the Debian packages weasyprint and poppler-utils. See README.md.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import fixturefiles

SUITES = os.path.join(fixturefiles.DATA, "paging")
DEFAULT_WORDS = 8
PX_PER_PT = 96 / 72


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise SystemExit("%s not found: install the Debian package %s" % (name, package))
    return path


def weasyprint_version(binary):
    out = subprocess.run([binary, "--version"], capture_output=True, text=True, check=True).stdout
    return out.strip()


def render(weasyprint, case, pdf):
    done = subprocess.run([weasyprint, "--quiet", case, pdf], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("weasyprint failed on %s:\n%s" % (case, done.stderr))


def page_sizes(pdf):
    """[(width, height)] of every page in CSS pixels."""
    out = subprocess.run([tool("pdfinfo", "poppler-utils"), "-f", "1", "-l", "100000", pdf],
                         capture_output=True, text=True, check=True).stdout
    sizes = re.findall(r"^Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts", out, re.M)
    if not sizes:  # one page: pdfinfo prints the size without a number
        sizes = re.findall(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", out, re.M)
    return [(round(float(w) * PX_PER_PT, 2), round(float(h) * PX_PER_PT, 2)) for w, h in sizes]


def page_words(pdf, number, count):
    out = subprocess.run([tool("pdftotext", "poppler-utils"), "-raw", "-enc", "UTF-8", "-f", str(number), "-l", str(number),
                          pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")
    return out.split()[:count]


def record(weasyprint, version, case, keep_pdf):
    settings = fixturefiles.case_settings(case)
    try:
        words = int(settings.get("words", DEFAULT_WORDS))
    except ValueError:
        raise SystemExit("%s: qz-oracle-words must be a number" % case)
    with tempfile.TemporaryDirectory(prefix="qz-paging-") as tmp:
        pdf = os.path.join(tmp, "case.pdf")
        render(weasyprint, case, pdf)
        sizes = page_sizes(pdf)
        pages = [{"page": n, "width": w, "height": h, "words": page_words(pdf, n, words)}
                 for n, (w, h) in enumerate(sizes, start=1)]
        if keep_pdf:
            shutil.copyfile(pdf, fixturefiles.fixture_name(case, ".pdf"))
    return {
        "case": os.path.basename(case),
        "recorder": "weasyprint",
        "engine": version,
        "pageCount": len(pages),
        "pages": pages,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="*", help="case files or suite folders")
    parser.add_argument("--check", action="store_true", help="compare with the committed fixtures, write nothing")
    parser.add_argument("--keep-pdf", action="store_true", help="leave CASE.pdf beside each case")
    args = parser.parse_args()

    weasyprint = tool("weasyprint", "weasyprint")
    version = weasyprint_version(weasyprint)
    same = True
    for case in fixturefiles.find_cases(args.paths, SUITES):
        fixture = record(weasyprint, version, case, args.keep_pdf)
        same &= fixturefiles.write_or_check(fixturefiles.fixture_name(case), fixturefiles.dumps(fixture), args.check)
        print(("checked " if args.check else "recorded ") + fixturefiles.rel(case))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
