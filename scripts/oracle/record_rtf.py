#!/usr/bin/python3
"""Records unrtf's reading of real RTF files as fixtures for the RTF reader.

The RTF files are written by LibreOffice (headless) from the HTML sources in
tests/data/rtf/sources/, so that nobody here wrote them; each one is then read
by `unrtf --html` and what it keeps is stored beside it as <case>.json:

  words       the text, word by word, in order
  paragraphs  the text of each paragraph (table cells and list items too)
  bold        the words set in bold, in order
  italic      the words set in italic, in order
  cells       the text of each non-empty table cell, in order
  markers     list markers unrtf writes as text ("1.", a bullet)

tests/editor/qzrtf/oracle_test.cpp reads the same features from our HTML and
compares. Run from the repository (developers only; CI reads the fixtures):

    apt-get install -y unrtf libreoffice-writer-nogui
    scripts/oracle/record_rtf.py            # sources -> .rtf -> .json
    scripts/oracle/record_rtf.py --keep-rtf # only re-read the committed .rtf
"""

import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = os.path.join(ROOT, "tests", "data", "rtf", "sources")
CASES = os.path.join(ROOT, "tests", "data", "rtf", "cases")

MARKER = re.compile(r"^\s*(\u2022|\d+\.|[a-z]\.|[ivx]+\.)[\s\u00a0]+")


def words(text):
    return text.replace("\u00a0", " ").split()


class UnrtfReader(html.parser.HTMLParser):
    """Collects the features from unrtf's HTML."""

    BREAKS = {"br", "p", "div", "center", "table", "tr", "td", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.in_body = False
        self.bold = 0
        self.italic = 0
        self.cell = None
        self.para = []
        self.out = {"words": [], "paragraphs": [], "bold": [], "italic": [], "cells": [], "markers": []}

    def flush(self):
        text = " ".join(words("".join(self.para)))
        self.para = []
        if not text:
            return
        m = MARKER.match(text)
        if m:
            self.out["markers"].append(m.group(1))
            text = text[m.end():]
        self.out["paragraphs"].append(text)
        self.out["words"].extend(words(text))

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
        if tag in self.BREAKS:
            self.flush()
        if tag == "td":
            self.cell = []
        if tag in ("b", "strong"):
            self.bold += 1
        if tag in ("i", "em"):
            self.italic += 1

    def handle_endtag(self, tag):
        if tag in self.BREAKS:
            self.flush()
        if tag == "td" and self.cell is not None:
            text = " ".join(words("".join(self.cell)))
            if text:
                self.out["cells"].append(text)
            self.cell = None
        if tag in ("b", "strong"):
            self.bold -= 1
        if tag in ("i", "em"):
            self.italic -= 1

    def handle_data(self, data):
        if not self.in_body:
            return
        self.para.append(data)
        if self.cell is not None:
            self.cell.append(data)
        w = words(data)
        if self.bold > 0:
            self.out["bold"].extend(w)
        if self.italic > 0:
            self.out["italic"].extend(w)


def to_rtf(sources, out_dir):
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                        "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", out_dir] + sources,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    os.makedirs(CASES, exist_ok=True)
    if "--keep-rtf" not in sys.argv:
        sources = sorted(os.path.join(SOURCES, f) for f in os.listdir(SOURCES) if f.endswith(".html"))
        to_rtf(sources, CASES)
    for name in sorted(f for f in os.listdir(CASES) if f.endswith(".rtf")):
        path = os.path.join(CASES, name)
        result = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True)
        reader = UnrtfReader()
        reader.feed(result.stdout.decode("utf-8", "replace"))
        reader.flush()
        fixture = dict(reader.out)
        fixture["unrtf"] = subprocess.run(["unrtf", "--version"], capture_output=True, text=True).stderr.strip().split("\n")[0] \
            or "unrtf"
        with open(path[:-4] + ".json", "w", encoding="utf-8") as f:
            json.dump(fixture, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(name, len(fixture["words"]), "words")


if __name__ == "__main__":
    main()
