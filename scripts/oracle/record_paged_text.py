#!/usr/bin/python3
"""Records the body lines WeasyPrint prints of real documentation pages.

    scripts/oracle/record_paged_text.py [--check] [NAME]...

The pages are files of Debian documentation packages (rust-doc,
nodejs-doc, python3-doc), read where the packages put them, with their own style and
print sheets. Each page NAME gets tests/data/pagedtext/NAME.txt: the
lines of WeasyPrint's A4 PDF, as pdftotext reads them, that hold eight
words or more (the running text; short lines, list markers and the
columns of code listings are left out, as two engines may order or break
them differently). The test pages the same document and finds every such
line, its white space left out, in the text of its own PDF: a line lost at
a page break is missing there. --check reports fixtures that no longer
match, writing nothing.
Needs the Debian packages weasyprint and poppler-utils.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import fixturefiles

DOC = "/usr/share/doc"
FOLDER = os.path.join(fixturefiles.DATA, "pagedtext")
MIN_WORDS = 8

# name: (package, file under the documentation folder)
PAGES = {
    "rust-book-ownership": ("rust-doc", "rust-doc/html/book/ch04-01-what-is-ownership.html"),
    "rust-book-references": ("rust-doc", "rust-doc/html/book/ch04-02-references-and-borrowing.html"),
    "nodejs-path": ("nodejs-doc", "nodejs/api/path.html"),
    "python-textwrap": ("python3-doc", "python3-doc/html/library/textwrap.html"),
}


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise SystemExit("%s not found: install the Debian package %s" % (name, package))
    return path


def record(name):
    package, rel = PAGES[name]
    page = os.path.join(DOC, rel)
    if not os.path.exists(page):
        raise SystemExit("%s not found: install the Debian package %s" % (page, package))
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, name + ".pdf")
        subprocess.run([tool("weasyprint", "weasyprint"), "--quiet", page, pdf], check=True)
        text = subprocess.run([tool("pdftotext", "poppler-utils"), pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
    lines = [l.strip() for l in text.split("\n") if len(l.split()) >= MIN_WORDS]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    names = args.names or sorted(PAGES)
    stale = 0
    for name in names:
        text = record(name)
        path = os.path.join(FOLDER, name + ".txt")
        if args.check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    print("stale:", path)
                    stale += 1
            continue
        os.makedirs(FOLDER, exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote", path)
    sys.exit(1 if stale else 0)


if __name__ == "__main__":
    main()
